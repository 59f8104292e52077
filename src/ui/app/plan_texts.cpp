#include "ui/app/plan_texts.hpp"

#include <map>
#include <unordered_map>
#include <utility>

namespace velto::ui {

// The shared copies of the long texts shown since the lists last changed, by the address of the
// text in the lists and the form made from it ("" for the text itself). While `plan_changes`
// stays, the lists are unchanged, so an address still holds the text it held.
struct KeptPlanTexts {
  uint64_t plan_changes = 0;
  std::map<std::pair<const std::string*, std::string>, std::shared_ptr<const std::string>, std::less<>> held;
  // The texts themselves that were held before the lists last changed, by length: a text found
  // again with the same letters takes its buffer back instead of a new copy (a tick or a capture
  // leaves the other titles as they were). Kept until the lists change again.
  std::unordered_multimap<size_t, std::shared_ptr<const std::string>> earlier;
};

namespace {

KeptPlanTexts& kept_texts(const VeltoApp& app) {
  if (!app.kept_plan_texts || app.kept_plan_texts->plan_changes != app.plan_changes) {
    auto next = std::make_shared<KeptPlanTexts>();
    next->plan_changes = app.plan_changes;
    if (app.kept_plan_texts) {
      for (const auto& [key, text] : app.kept_plan_texts->held) {
        if (key.second.empty()) next->earlier.emplace(text->size(), text);
      }
    }
    app.kept_plan_texts = std::move(next);
  }
  return *app.kept_plan_texts;
}

// The buffer held before the lists changed whose letters are `field`'s; null when none is.
std::shared_ptr<const std::string> earlier_copy(const KeptPlanTexts& kept, const std::string& field) {
  const auto [from, to] = kept.earlier.equal_range(field.size());
  for (auto it = from; it != to; ++it) {
    if (*it->second == field) return it->second;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const std::string> shared_plan_text(const VeltoApp& app, const std::string& field) {
  return shared_plan_text(app, field, {}, [](const std::string& text) { return text; });
}

std::shared_ptr<const std::string> shared_plan_text(
    const VeltoApp& app, const std::string& field, std::string_view form,
    const std::function<std::string(const std::string&)>& make) {
  if (field.size() < kKeptPlanTextBytes) return std::make_shared<const std::string>(make(field));
  KeptPlanTexts& kept = kept_texts(app);
  auto key = std::make_pair(&field, std::string(form));
  auto it = kept.held.find(key);
  if (it == kept.held.end()) {
    std::shared_ptr<const std::string> text = form.empty() ? earlier_copy(kept, field) : nullptr;
    if (!text) text = std::make_shared<const std::string>(make(field));
    it = kept.held.emplace(std::move(key), std::move(text)).first;
  }
  return it->second;
}

}  // namespace velto::ui
