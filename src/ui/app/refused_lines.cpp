#include "ui/app/refused_lines.hpp"

#include <algorithm>

#include "ui/app/app_texts.hpp"

namespace velto::ui {

namespace {

bool among(const std::vector<EntityId>& ids, EntityId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void watch_fields(VeltoApp& app, AppContext& cx);

// Puts back every waiting line whose fields are empty and wanted by no earlier waiting line.
void bring_back(VeltoApp& app, AppContext& cx) {
  auto& waiting = app.refused_lines->waiting;
  std::vector<EntityId> taken;  // fields an earlier line still waits for
  bool brought = false;
  for (auto line = waiting.begin(); line != waiting.end();) {
    const bool free = std::all_of(line->texts.begin(), line->texts.end(), [&](const auto& typed) {
      return !among(taken, typed.first.id()) && input_text(typed.first).empty();
    });
    if (!free) {
      for (const auto& typed : line->texts) taken.push_back(typed.first.id());
      ++line;
      continue;
    }
    for (const auto& [input, text] : line->texts) set_input(input, text);
    line = waiting.erase(line);
    brought = true;
  }
  watch_fields(app, cx);
  if (brought) cx.notify();
}

void on_field_event(VeltoApp& app, const Entity<TextInput>&, const TextInputEvent& event, AppContext& cx) {
  if (event.kind == TextInputEvent::Changed && event.text.empty() && app.refused_lines) bring_back(app, cx);
}

void watch_fields(VeltoApp& app, AppContext& cx) {
  RefusedLines& lines = *app.refused_lines;
  lines.watches.clear();
  std::vector<EntityId> watched;
  for (const auto& line : lines.waiting) {
    for (const auto& typed : line.texts) {
      if (among(watched, typed.first.id())) continue;
      watched.push_back(typed.first.id());
      lines.watches.push_back(cx.subscribe<TextInputEvent>(typed.first, on_field_event));
    }
  }
}

}  // namespace

void give_back_lines(VeltoApp& app, AppContext& cx, uint64_t change, const TypedTexts& texts) {
  RefusedLines::Line line{change, {}};
  for (const auto& typed : texts) {
    if (!typed.second.empty()) line.texts.push_back(typed);
  }
  if (line.texts.empty()) return;
  if (!app.refused_lines) app.refused_lines = std::make_shared<RefusedLines>();
  auto& waiting = app.refused_lines->waiting;
  const auto later =
      std::find_if(waiting.begin(), waiting.end(), [&](const auto& l) { return l.change > change; });
  waiting.insert(later, std::move(line));
  bring_back(app, cx);
}

bool lines_waiting(const VeltoApp& app) { return app.refused_lines && !app.refused_lines->waiting.empty(); }

std::string could_not_save_notice(const VeltoApp& app) {
  const TextPair& text = lines_waiting(app) ? kCouldNotSaveLinesWaitNotice : kCouldNotSaveNotice;
  return std::string(text.pick(is_persian(app)));
}

}  // namespace velto::ui
