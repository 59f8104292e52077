// The task editor dialog pressed by id: headings and the day pill, the clock and duration
// chips, the overlap warning, checklist rows, saving, closing, and a short window.
#include <gtest/gtest.h>

#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/modals/task_modal.hpp"
#include "ui/views/task_editor/task_editor_fixture.hpp"

namespace velto::test {
namespace {

// Today by the fixture's clock: Saturday 2025-12-06.

void english(AppPreferences& p) {
  // The theme is left as stored; only the language, calendar and digits change.
  p.locale = Locale::En;
  p.calendar_system = CalendarSystem::Gregorian;
  p.numeral_system = NumeralSystem::Latin;
}
// Jalali dates and Persian digits, so the texts and the layout come out mirrored.
void persian(AppPreferences& p) {
  p.locale = Locale::Fa;
  p.calendar_system = CalendarSystem::Jalali;
  p.numeral_system = NumeralSystem::Persian;
}

// Adds nothing: every helper from the fixture redraws after it acts, so each check reads the
// current frame.
class TaskEditor : public TaskEditorFixture {};

TEST_F(TaskEditor, ClosedEditorDrawsNothing) {
  mount(english);
  // With no editor open, neither the backdrop nor the card is in the tree.
  EXPECT_FALSE(shown("task-modal-backdrop"));
  EXPECT_FALSE(shown("task-modal-card"));
}

TEST_F(TaskEditor, HeadingAndDayPillFollowTheEditorItem) {
  mount(english);
  open_new(kToday, 600, 60);
  // The heading is the card's text up to its first newline.
  EXPECT_EQ(text("task-modal-card").substr(0, text("task-modal-card").find('\n')), "Add to your day");
  EXPECT_NE(text("task-modal-card").find("◷ Sat, Dec 6 · Today"), std::string::npos)
      << text("task-modal-card");
  EXPECT_NE(text("task-modal-card").find("Start time (HH:MM):"), std::string::npos);
  EXPECT_FALSE(shown("modal-del-task"));

  open_stored();
  const std::string card = text("task-modal-card");
  EXPECT_EQ(card.substr(0, card.find('\n')), "Edit task");
  // The newline right after the date shows that no "· Today" suffix follows it.
  EXPECT_NE(card.find("◷ Mon, Dec 8\n"), std::string::npos) << card;
  EXPECT_EQ(card.find("Today"), std::string::npos);
  EXPECT_EQ(text("modal-del-task"), "Delete");

  // A typed date changes neither the pill nor anything else until saved.
  press("modal-toggle-date");
  EXPECT_EQ(text("modal-toggle-date"), "Hide date");
  // The pill still reads Mon, Dec 8, because it follows the editor's item rather than the typed
  // field.
  type(app().item_date_input, kToday);
  EXPECT_NE(text("task-modal-card").find("◷ Mon, Dec 8\n"), std::string::npos);

  // The suffix compares with today as the app knows it.
  change([](ui::VeltoApp& a, ui::AppContext&) { a.today = "2025-12-08"; });
  EXPECT_NE(text("task-modal-card").find("◷ Mon, Dec 8 · Today"), std::string::npos);
}

TEST_F(TaskEditor, PersianTextsAndMirroredHeading) {
  mount(persian);
  open_stored();
  const std::string card = text("task-modal-card");
  EXPECT_EQ(card.substr(0, card.find('\n')), "ویرایش کار");
  // The count is written in Persian digits, and the word holds a zero-width non-joiner (U+200C).
  EXPECT_NE(card.find("چک\u200cلیست زیرکارها (۰)"), std::string::npos);
  EXPECT_EQ(text("modal-del-task"), "حذف کار");
  EXPECT_EQ(text("dur-60"), "۱ ساعت");
  // The close button stands left of the heading in Persian, right of it in English.
  EXPECT_LT(box("close-task-modal").x, box("modal-toggle-date").x);
  // Switching only the locale mirrors the row back on the next draw.
  change([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
  EXPECT_GT(box("close-task-modal").x, box("modal-toggle-date").x);
}

TEST_F(TaskEditor, SetTimeShowsTheRowWithFourPm) {
  mount(english);
  open_new(kToday);
  EXPECT_EQ(text("modal-toggle-clock"), "+ Set time");
  EXPECT_FALSE(selected("modal-toggle-clock"));
  EXPECT_EQ(text("task-modal-card").find("Start time"), std::string::npos);
  press("modal-toggle-clock");
  EXPECT_TRUE(editor().has_start_time);
  EXPECT_EQ(text("modal-toggle-clock"), "Clear clock");
  EXPECT_NE(text("task-modal-card").find("Start time (HH:MM):"), std::string::npos);
  // The new item had no start, so setting the clock fills the field with 16:00.
  EXPECT_EQ(text_of(app().item_time_input), "16:00");
}

TEST_F(TaskEditor, DurationChips) {
  mount(english);
  // 50 minutes matches no chip, so none is selected; selected() compares a chip's background with
  // the accent colour.
  open_new(kToday, std::nullopt, 50);
  for (int m : {15, 30, 45, 60, 90, 120}) EXPECT_FALSE(selected("dur-" + std::to_string(m))) << m;
  EXPECT_EQ(text("dur-90"), "1h 30m");
  press("dur-45");
  EXPECT_EQ(editor().item.duration_minutes, 45);
  EXPECT_TRUE(selected("dur-45"));
  press("kind-Routine");
  EXPECT_EQ(editor().item.kind, ItemKind::Routine);
  EXPECT_TRUE(selected("kind-Routine"));
  press("modal-pin-chip");
  EXPECT_TRUE(editor().item.is_pinned);
}

// Each case replaces the blocks, reopens the stored Monday item, sets its duration and then types
// its start. A block that only touches the item at an end does not warn: 17:00 plus 60 starts as
// the block ends. 08:50 with 5 minutes does warn, because the row comment shows 5 minutes taken as
// 15, ending at 09:05.
TEST_F(TaskEditor, OverlapWarningWithFixedBlocks) {
  auto block = [](std::string id, bool fixed, bool enabled, std::vector<uint8_t> days, int32_t start,
                  int32_t end) {
    DailyTimeBlock b;
    b.id = id;
    b.title = "Work " + id;
    b.is_fixed = fixed;
    b.is_enabled = enabled;
    b.weekdays = std::move(days);
    b.start_minute = start;
    b.end_minute = end;
    return b;
  };
  struct Case {
    std::vector<DailyTimeBlock> blocks;
    const char* start;
    int32_t duration;
    std::optional<std::string> warning;
  };
  // The stored item is on Monday (weekday 1).
  const Case cases[] = {
      {{block("a", true, true, {1}, 540, 1020)},
       "16:30",
       60,
       "🔒 Overlaps fixed block «\u2068Work a\u2069» (09:00–17:00)"},
      {{block("a", true, true, {1}, 540, 1020)}, "17:00", 60, std::nullopt},  // starts as the block ends
      {{block("a", true, true, {1}, 540, 1020)}, "08:00", 60, std::nullopt},  // ends as the block starts
      {{block("a", true, true, {1}, 540, 1020)},
       "08:00",
       61,
       "🔒 Overlaps fixed block «\u2068Work a\u2069» (09:00–17:00)"},
      {{block("a", true, true, {1}, 540, 1020)}, "08:50", 5, "🔒 Overlaps fixed block «\u2068Work a\u2069» (09:00–17:00)"},
      {{block("a", true, true, {1}, 540, 1020)}, "08:40", 5, std::nullopt},    // 15 minutes end at 08:55
      {{block("a", true, true, {2}, 540, 1020)}, "10:00", 60, std::nullopt},   // another weekday
      {{block("a", false, true, {1}, 540, 1020)}, "10:00", 60, std::nullopt},  // not fixed
      {{block("a", true, false, {1}, 540, 1020)}, "10:00", 60, std::nullopt},  // disabled
      {{block("a", true, true, {1}, 540, 1020), block("b", true, true, {1}, 600, 1440)},
       "nonsense",
       60,
       "🔒 Overlaps fixed block «\u2068Work a\u2069» (09:00–17:00)"},  // unreadable time counts as 16:00
      {{block("b", true, true, {1}, 1380, 1440)},
       "۲۳:۳۰",
       60,
       "🔒 Overlaps fixed block «\u2068Work b\u2069» (23:00–24:00)"},
  };
  mount(english);
  for (const Case& c : cases) {
    // Labels each failure with the case's start and duration.
    SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.duration));
    // The blocks must be replaced and planned before the item opens, so the warning is computed
    // against them.
    change([&](ui::VeltoApp& a, ui::AppContext&) {
      a.daily_blocks = c.blocks;
      ui::plan_lists_edited(a);
    });
    open_stored();
    change([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::set_editor_duration(a, cx, c.duration); });
    // The start is typed last, so the warning checked is the one that follows the typed text.
    type(app().item_time_input, c.start);
    if (c.warning) {
      EXPECT_EQ(text("modal-overlap"), *c.warning);
    } else {
      EXPECT_FALSE(shown("modal-overlap"));
    }
  }
  // Without a start time there is no warning.
  press("modal-toggle-clock");
  EXPECT_FALSE(shown("modal-overlap"));
}

TEST_F(TaskEditor, PersianWarningUsesPersianDigitsUnlessLatin) {
  mount(persian);
  change([](ui::VeltoApp& a, ui::AppContext&) {
    DailyTimeBlock b;
    b.title = "کار";
    b.is_fixed = true;
    b.weekdays = {1};
    b.start_minute = 540;
    b.end_minute = 1020;
    a.daily_blocks = {b};
    ui::plan_lists_edited(a);
  });
  open_stored();
  // The times use Persian digits here and switch to Latin ones with numeral_system alone, while
  // the locale stays Persian.
  EXPECT_EQ(text("modal-overlap"), "🔒 تداخل با زمان ثابت «\u2068کار\u2069» (۰۹:۰۰–۱۷:۰۰)");
  change([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.numeral_system = NumeralSystem::Latin; });
  EXPECT_EQ(text("modal-overlap"), "🔒 تداخل با زمان ثابت «\u2068کار\u2069» (09:00–17:00)");
}

TEST_F(TaskEditor, ChecklistRowsShiftAfterARemoval) {
  mount(english);
  open_new(kToday);
  // Each step is typed and then added with the button, giving rows m-sub-tog-0 to 2 in that order.
  for (const char* step : {"one", "two", "three"}) {
    type(app().subtask_input, step);
    press("m-sub-add-btn");
  }
  EXPECT_NE(text("task-modal-card").find("Subtasks Checklist (3)"), std::string::npos);
  press("m-sub-tog-1");
  EXPECT_TRUE(editor().subtasks[1].is_done);
  // Row ids follow position: deleting row 0 renumbers "two" and "three" as 0 and 1, and the tick
  // set on "two" moves with it.
  press("m-sub-del-0");
  ASSERT_EQ(editor().subtasks.size(), 2u);
  EXPECT_EQ(text("m-sub-tog-0"), "✓\ntwo");
  EXPECT_EQ(text("m-sub-tog-1"), "three");
  EXPECT_FALSE(shown("m-sub-tog-2"));
}

TEST_F(TaskEditor, SavingStoresAndClosesOrStaysOpenWithItsReason) {
  mount(english);
  open_new(kToday);
  // A blank title keeps the card open and shows no message.
  press("modal-save-task");  // blank title
  EXPECT_TRUE(shown("task-modal-card"));
  EXPECT_FALSE(shown("modal-save-message"));

  type(app().item_title_input, "Dentist");
  press("modal-toggle-date");
  type(app().item_date_input, "2024-02-30");
  press("modal-save-task");
  EXPECT_TRUE(shown("task-modal-card"));
  EXPECT_EQ(text("modal-save-message"), std::string(ui::kEditorDateInvalid.en));
  // The message sits just above the footer.
  EXPECT_LT(box("modal-save-message").y, box("modal-save-task").y);

  // A date in Persian digits is accepted and stored as 2024-03-01 in Latin digits.
  type(app().item_date_input, "۲۰۲۴-۰۳-۰۱");
  // The id is read before saving, because a successful save closes the editor.
  const std::string id = editor().item.id;
  press("modal-save-task");
  EXPECT_FALSE(shown("task-modal-card"));
  const auto stored =
      std::find_if(app().items.begin(), app().items.end(), [&](const PlannerItem& i) { return i.id == id; });
  ASSERT_NE(stored, app().items.end());
  EXPECT_EQ(stored->scheduled_date, "2024-03-01");
  EXPECT_EQ(stored->title, "Dentist");
}

TEST_F(TaskEditor, BackdropClosesWithoutStoringButThePressInTheCardDoesNot) {
  mount(english);
  open_stored();
  type(app().item_title_input, "Renamed");
  press("dur-120");
  const ui::Bounds card = box("task-modal-card");
  // A press 4 pixels above the card's bottom edge is inside the card, so the editor stays open.
  window_->pointer_down({card.x + 40, card.y + card.height - 4}, ui::MouseButton::Left);
  window_->pointer_up({card.x + 40, card.y + card.height - 4}, ui::MouseButton::Left);
  window_->draw();
  EXPECT_TRUE(shown("task-modal-card"));
  // A press at (10, 10) lands on the backdrop and closes the editor. The typed title and the
  // 120-minute duration are dropped, and nothing reaches the outbox.
  window_->pointer_down({10, 10}, ui::MouseButton::Left);
  window_->pointer_up({10, 10}, ui::MouseButton::Left);
  window_->draw();
  EXPECT_FALSE(shown("task-modal-card"));
  EXPECT_FALSE(app().item_editor.has_value());
  EXPECT_EQ(app().items.front().title, "Stored task");
  EXPECT_EQ(app().items.front().duration_minutes, 60);
  EXPECT_TRUE(outbox().empty());

  open_stored();
  press("modal-cancel-task");
  EXPECT_FALSE(app().item_editor.has_value());
  open_stored();
  press("close-task-modal");
  EXPECT_FALSE(app().item_editor.has_value());
}

TEST_F(TaskEditor, DeleteRemovesTheStoredItem) {
  mount(english);
  open_stored();
  press("modal-del-task");
  EXPECT_FALSE(app().item_editor.has_value());
  EXPECT_TRUE(app().items.empty());
}

TEST_F(TaskEditor, ShortWindowScrollsTheCardToItsFooter) {
  // A 960x640 window, with the date, notes and five steps shown, makes the card's content taller
  // than the room it has.
  mount(english, {960, 640});
  open_stored();
  change([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::toggle_editor_date(a, cx);
    ui::toggle_editor_notes(a, cx);
  });
  for (const char* step : {"one", "two", "three", "four", "five"}) {
    type(app().subtask_input, step);
    press("m-sub-add-btn");
  }
  const ui::Bounds card = box("task-modal-card");
  // The card keeps a 16-pixel margin above and below, so its height is at most 640 − 32 = 608.
  EXPECT_LE(card.height, 640 - 32 + 0.01);
  EXPECT_GE(card.y, 16 - 0.01);
  window_->scroll(card.center(), 0, 4000);
  window_->draw();
  const ui::Bounds save = box("modal-save-task");
  // After the 4000-pixel scroll the save button lies wholly inside the card, and pressing it still
  // saves.
  EXPECT_LE(save.y + save.height, card.y + card.height + 0.01);
  EXPECT_GE(save.y, card.y);
  type(app().item_title_input, "Kept");
  press("modal-save-task");
  EXPECT_FALSE(app().item_editor.has_value());
  EXPECT_EQ(app().items.front().title, "Kept");
}

}  // namespace
}  // namespace velto::test
