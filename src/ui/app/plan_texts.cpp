#include "ui/app/plan_texts.hpp"

#include <map>
#include <utility>

namespace velto::ui {

// The shared copies of the long texts shown since the lists last changed, by the address of the
// text in the lists and the form made from it ("" for the text itself). While `plan_changes`
// stays, the lists are unchanged, so an address still holds the text it held.
struct KeptPlanTexts {
  uint64_t plan_changes = 0;
  std::map<std::pair<const std::string*, std::string>, std::shared_ptr<const std::string>, std::less<>> held;
};

namespace {

KeptPlanTexts& kept_texts(const VeltoApp& app) {
  if (!app.kept_plan_texts || app.kept_plan_texts->plan_changes != app.plan_changes) {
    app.kept_plan_texts = std::make_shared<KeptPlanTexts>();
    app.kept_plan_texts->plan_changes = app.plan_changes;
  }
  return *app.kept_plan_texts;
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
    it = kept.held.emplace(std::move(key), std::make_shared<const std::string>(make(field))).first;
  }
  return it->second;
}

}  // namespace velto::ui
