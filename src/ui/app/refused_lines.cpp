#include "ui/app/refused_lines.hpp"

#include <algorithm>

#include "ui/app/app_texts.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/quick_capture.hpp"

namespace velto::ui {

namespace {

constexpr TypedForm kTypedForms[] = {TypedForm::QuickCapture, TypedForm::Goal,        TypedForm::GoalStep,
                                     TypedForm::Board,        TypedForm::BoardColumn, TypedForm::BoardCard,
                                     TypedForm::DailyBlock};

bool among(const std::vector<EntityId>& ids, EntityId id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool erase_one(std::vector<EntityId>& ids, EntityId id) {
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end()) return false;
  ids.erase(found);
  return true;
}

RefusedLines& lines_of(VeltoApp& app) {
  if (!app.refused_lines) app.refused_lines = std::make_shared<RefusedLines>();
  return *app.refused_lines;
}

// A change of a form's field: the person's, unless it tells of the program's own emptying.
void on_field_event(VeltoApp& app, const Entity<TextInput>& input, const TextInputEvent& event, AppContext&) {
  if (event.kind != TextInputEvent::Changed || !app.refused_lines) return;
  RefusedLines& lines = *app.refused_lines;
  if (event.text.empty() && erase_one(lines.clears_to_come, input.id())) return;
  if (!among(lines.touched, input.id())) lines.touched.push_back(input.id());
}

void watch_fields(VeltoApp& app, AppContext& cx, const std::vector<Entity<TextInput>>& fields) {
  RefusedLines& lines = lines_of(app);
  for (const auto& field : fields) {
    if (among(lines.watched, field.id())) continue;
    lines.watched.push_back(field.id());
    lines.watches.push_back(cx.subscribe<TextInputEvent>(field, on_field_event));
  }
}

// Empties a field as the program does: not the person's edit.
void empty_field(RefusedLines& lines, const Entity<TextInput>& field) {
  lines.clears_to_come.push_back(field.id());
  clear_input(field);
  erase_one(lines.touched, field.id());
}

bool fields_untouched(const RefusedLines& lines, const std::vector<Entity<TextInput>>& fields) {
  return std::none_of(fields.begin(), fields.end(),
                      [&](const auto& f) { return among(lines.touched, f.id()); });
}

bool fields_empty(const std::vector<Entity<TextInput>>& fields) {
  return std::all_of(fields.begin(), fields.end(), [](const auto& f) { return input_text(f).empty(); });
}

// Puts `line` among the waiting ones in the order the changes were made.
void wait_in_order(RefusedLines& lines, RefusedLines::Line line) {
  const auto later = std::find_if(lines.waiting.begin(), lines.waiting.end(),
                                  [&](const auto& l) { return l.change > line.change; });
  lines.waiting.insert(later, std::move(line));
}

// A line that came back into `form` and still stands there as it came, untouched, waits again
// (its fields emptied) unless the form is shown for its record `keep_for`.
void take_back_returned(VeltoApp& app, TypedForm form, const std::optional<std::string>& keep_for) {
  RefusedLines& lines = *app.refused_lines;
  const auto found = std::find_if(lines.returned.begin(), lines.returned.end(),
                                  [&](const auto& l) { return l.typed.form == form; });
  if (found == lines.returned.end() || (keep_for && found->typed.record == *keep_for)) return;
  const auto fields = form_fields(app, form);
  const bool as_it_came = fields_untouched(lines, fields) &&
                          std::all_of(found->typed.texts.begin(), found->typed.texts.end(),
                                      [](const auto& t) { return input_text(t.first) == t.second; });
  if (!as_it_came) return;
  RefusedLines::Line line = std::move(*found);
  lines.returned.erase(found);
  for (const auto& field : fields) empty_field(lines, field);
  wait_in_order(lines, std::move(line));
}

// The lines typed under the records one line's change made belong to those its new change makes.
void move_to_made(RefusedLines& lines, const std::vector<std::string>& before,
                  const std::vector<std::string>& now) {
  const std::size_t n = std::min(before.size(), now.size());
  for (std::size_t i = 0; i < n; ++i) {
    for (auto& line : lines.waiting) {
      if (line.typed.record == before[i]) line.typed.record = now[i];
    }
    for (auto& line : lines.returned) {
      if (line.typed.record == before[i]) line.typed.record = now[i];
    }
  }
}

template <class T>
bool listed(const std::vector<T>& list, const std::string& id) {
  return std::any_of(list.begin(), list.end(), [&](const T& r) { return r.id == id; });
}

bool record_kept(const VeltoApp& app, const FormLine& line) {
  if (line.record.empty()) return true;
  const auto made_by = [&](const RefusedLines::Line& other) {
    const auto& made = other.typed.made;
    return std::find(made.begin(), made.end(), line.record) != made.end();
  };
  const RefusedLines& lines = *app.refused_lines;
  if (std::any_of(lines.waiting.begin(), lines.waiting.end(), made_by) ||
      std::any_of(lines.returned.begin(), lines.returned.end(), made_by))
    return true;
  switch (line.form) {
    case TypedForm::GoalStep:
      return listed(app.goals, line.record);
    case TypedForm::BoardColumn:
      return listed(app.boards, line.record);
    case TypedForm::BoardCard:
      return listed(app.board_columns, line.record);
    case TypedForm::QuickCapture:
    case TypedForm::Goal:
    case TypedForm::Board:
    case TypedForm::DailyBlock:
      break;
  }
  return true;
}

// Whether `record` is made by a line a close leaves as it is: one that came back into its form,
// or one refused at a close before. The lines typed under it stay with it.
bool made_by_line_left(const RefusedLines& lines, const std::string& record) {
  if (record.empty()) return false;
  const auto makes = [&](const RefusedLines::Line& line) {
    return std::find(line.typed.made.begin(), line.typed.made.end(), record) != line.typed.made.end();
  };
  return std::any_of(lines.returned.begin(), lines.returned.end(), makes) ||
         std::any_of(lines.waiting.begin(), lines.waiting.end(),
                     [&](const auto& line) { return line.refused_at_close && makes(line); });
}

// Stores `line` as its form's submit would.
void submit_line(VeltoApp& app, AppContext& cx, FormLine line) {
  switch (line.form) {
    case TypedForm::QuickCapture:
      quick_capture_line(app, cx, std::move(line), false);
      return;
    case TypedForm::Goal:
      add_goal_line(app, cx, std::move(line), false);
      return;
    case TypedForm::GoalStep:
      add_goal_step_line(app, cx, std::move(line), false);
      return;
    case TypedForm::Board:
      add_board_line(app, cx, std::move(line), false);
      return;
    case TypedForm::BoardColumn:
      add_board_column_line(app, cx, std::move(line), false);
      return;
    case TypedForm::BoardCard:
      add_board_card_line(app, cx, std::move(line), false);
      return;
    case TypedForm::DailyBlock:
      add_daily_block_line(app, cx, std::move(line), false);
      return;
  }
}

// Whether the store still has to take a line that was refused: one waits or stands in its form
// as it came back, or a change that submitted one again has not been stored.
bool lines_unstored(const RefusedLines& lines) {
  return !lines.waiting.empty() || !lines.returned.empty() || !lines.resubmitted.empty();
}

}  // namespace

std::vector<Entity<TextInput>> form_fields(const VeltoApp& app, TypedForm form) {
  switch (form) {
    case TypedForm::QuickCapture:
      return {app.quick_capture_input};
    case TypedForm::Goal:
      return {app.goal_title_input, app.goal_description_input};
    case TypedForm::GoalStep:
      return {app.goal_step_input};
    case TypedForm::Board:
      return {app.board_name_input};
    case TypedForm::BoardColumn:
      return {app.column_name_input};
    case TypedForm::BoardCard:
      return {app.card_title_input};
    case TypedForm::DailyBlock:
      return {app.block_title_input};
  }
  return {};
}

std::optional<std::string> form_shown_for(const VeltoApp& app, TypedForm form) {
  switch (form) {
    case TypedForm::GoalStep:
      return app.goal_step_form;
    case TypedForm::BoardColumn:
      return app.selected_board;
    case TypedForm::BoardCard:
      return app.card_form_column;
    case TypedForm::QuickCapture:
    case TypedForm::Goal:
    case TypedForm::Board:
    case TypedForm::DailyBlock:
      break;
  }
  return std::string();
}

FormLine read_form(const VeltoApp& app, TypedForm form, std::string record) {
  FormLine line{form, std::move(record), {}, {}};
  for (const auto& field : form_fields(app, form)) line.texts.emplace_back(field, input_text(field));
  return line;
}

void form_submitted(VeltoApp& app, AppContext& cx, uint64_t change, const FormLine& line, bool from_fields) {
  RefusedLines& lines = lines_of(app);
  const auto fields = form_fields(app, line.form);
  watch_fields(app, cx, fields);
  if (!from_fields) {
    if (!lines.resubmitting.empty()) move_to_made(lines, std::exchange(lines.resubmitting, {}), line.made);
    return;
  }
  // What stood in the form is this submit's now, a line that came back too (perhaps edited).
  const auto came_back = std::find_if(lines.returned.begin(), lines.returned.end(),
                                      [&](const auto& l) { return l.typed.form == line.form; });
  if (came_back != lines.returned.end()) {
    move_to_made(lines, came_back->typed.made, line.made);
    lines.returned.erase(came_back);
    lines.resubmitted.push_back(change);
  }
  for (const auto& field : fields) empty_field(lines, field);
  offer_lines(app, cx, line.form);
}

void typed_change_stored(VeltoApp& app, uint64_t change) {
  if (!app.refused_lines) return;
  RefusedLines& lines = *app.refused_lines;
  if (std::erase(lines.resubmitted, change) == 0 || lines_unstored(lines)) return;
  const bool waited =
      app.notice == kCouldNotSaveLinesWaitNotice.en || app.notice == kCouldNotSaveLinesWaitNotice.fa;
  if (waited) app.notice.reset();
}

void give_back_line(VeltoApp& app, uint64_t change, FormLine line, bool by_close) {
  const bool typed =
      std::any_of(line.texts.begin(), line.texts.end(), [](const auto& t) { return !t.second.empty(); });
  if (!typed) return;
  RefusedLines& lines = lines_of(app);
  wait_in_order(lines, {change, std::move(line), by_close});
}

void offer_lines_after_refusal(VeltoApp& app, AppContext& cx) {
  if (!app.refused_lines) return;
  // Back at once only into a form nobody typed in since its submit emptied it (or since a line
  // came back into it); the refusal may also have set a form back to the record it showed.
  for (const TypedForm form : kTypedForms) {
    if (fields_untouched(*app.refused_lines, form_fields(app, form))) offer_lines(app, cx, form);
  }
}

void offer_lines(VeltoApp& app, AppContext& cx, TypedForm form) {
  if (!app.refused_lines) return;
  RefusedLines& lines = *app.refused_lines;
  const std::optional<std::string> shown = form_shown_for(app, form);
  // A line that came back for another record does not stay to be taken for this one.
  take_back_returned(app, form, shown);
  if (!shown) return;
  const auto fields = form_fields(app, form);
  if (!fields_empty(fields)) return;
  const auto next = std::find_if(lines.waiting.begin(), lines.waiting.end(), [&](const auto& l) {
    return l.typed.form == form && l.typed.record == *shown;
  });
  if (next == lines.waiting.end()) return;
  for (const auto& [field, text] : next->typed.texts) {
    set_input(field, text);
    erase_one(lines.touched, field.id());
  }
  // One that came back before and was emptied by hand is the person's to drop.
  std::erase_if(lines.returned, [&](const auto& l) { return l.typed.form == form; });
  lines.returned.push_back(std::move(*next));
  lines.waiting.erase(next);
  cx.notify();
}

void quote_lines_of_gone_records(VeltoApp& app) {
  if (!app.refused_lines) return;
  RefusedLines& lines = *app.refused_lines;
  std::vector<RefusedLines::Line> gone;
  for (auto line = lines.waiting.begin(); line != lines.waiting.end();) {
    if (record_kept(app, line->typed)) {
      ++line;
      continue;
    }
    gone.push_back(std::move(*line));
    line = lines.waiting.erase(line);
  }
  if (gone.empty()) return;
  const bool persian = is_persian(app);
  std::string quoted;
  for (const auto& line : gone) {
    for (const auto& typed : line.typed.texts) {
      if (typed.second.empty()) continue;
      if (!quoted.empty()) quoted += kQuotedLinesSeparator.pick(persian);
      quoted += kQuoteOpen.pick(persian);
      quoted += typed.second;
      quoted += kQuoteClose.pick(persian);
    }
  }
  show_notice(app, fill_text(kLinesRecordGoneNotice.pick(persian), quoted), NoticeKind::Failure);
}

bool submit_waiting_texts(VeltoApp& app, AppContext& cx) {
  if (!app.refused_lines) return true;
  RefusedLines& lines = *app.refused_lines;
  const std::size_t waiting = lines.waiting.size();
  quote_lines_of_gone_records(app);
  const bool all = lines.waiting.size() == waiting;
  bool submitted = false;
  for (;;) {
    // One at a time, in the order made: a line submitted again moves the lines typed under
    // what it made to what it makes now, before their turn.
    const auto next = std::find_if(lines.waiting.begin(), lines.waiting.end(), [&](const auto& line) {
      return !line.refused_at_close && !made_by_line_left(lines, line.typed.record);
    });
    if (next == lines.waiting.end()) break;
    RefusedLines::Line line = std::move(*next);
    lines.waiting.erase(next);
    lines.resubmitting = line.typed.made;
    submit_line(app, cx, std::move(line.typed));
    lines.resubmitting.clear();
    submitted = true;
  }
  if (submitted) cx.notify();
  return all;
}

bool lines_waiting(const VeltoApp& app) { return app.refused_lines && !app.refused_lines->waiting.empty(); }

std::string could_not_save_notice(const VeltoApp& app) {
  const TextPair& text = lines_waiting(app) ? kCouldNotSaveLinesWaitNotice : kCouldNotSaveNotice;
  return std::string(text.pick(is_persian(app)));
}

}  // namespace velto::ui
