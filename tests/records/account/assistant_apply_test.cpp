/*
 * Checks how assistant_proposal turns one AssistantAction, an optional slot candidate, the loaded
 * items, the preferences and an apply context into a BusyDay, a Goal or a PlannerItem. The
 * action's type string picks which of the three records comes back. Each field is then filled from
 * a priority chain of action fields, slot fields, context values and defaults, with dates checked
 * for validity and minute values clamped. The fixture gives every preference, context value and
 * loaded-item field its own value, so a test can tell where each result field came from. It can
 * also compare a whole edited item against a copy of the original.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calendar/assistant_apply.hpp"

namespace velto {
namespace {

constexpr int64_t kNow = 1736899200000;  // 2025-01-15 00:00 UTC

// Every loaded-item field gets its own value, so a whole-record comparison shows exactly which
// fields an edit touched.
class AssistantApply : public ::testing::Test {
 protected:
  AssistantApply() {
    prefs.locale = Locale::En;
    prefs.daily_capacity_minutes = 300;
    prefs.busy_day_capacity_minutes = 90;
    context.today = "2025-01-15";
    context.now_ms = kNow;
    context.owner_id = "user-1";
    context.new_id = "new-id";

    existing.id = "item-1";
    existing.owner_id = "user-1";
    existing.title = "Old title";
    existing.notes = "old notes";
    existing.kind = ItemKind::Event;
    existing.status = ItemStatus::InProgress;
    existing.scheduled_date = "2025-01-10";
    existing.start_minute = 600;
    existing.duration_minutes = 50;
    existing.is_pinned = true;
    existing.priority = 3;
    existing.sort_order = 7;
    existing.created_at = 11;
    existing.updated_at = 12;
    existing.version = 4;
  }

  // Builds an action that carries only a type; each test then sets just the fields it exercises.
  static AssistantAction action(std::string type) {
    AssistantAction a;
    a.type = std::move(type);
    return a;
  }

  // Runs the proposal against a list holding only `existing`. If the variant holds another record,
  // it records a failure and returns a default T instead of throwing bad_variant_access, so the
  // remaining checks still run.
  template <class T>
  T apply(const AssistantAction& a, const std::optional<AssistantSlotCandidate>& candidate = std::nullopt) {
    const std::vector<PlannerItem> items = {existing};
    AssistantProposal p = assistant_proposal(a, candidate, items, prefs, context);
    EXPECT_TRUE(std::holds_alternative<T>(p));
    return std::holds_alternative<T>(p) ? std::get<T>(p) : T{};
  }

  AppPreferences prefs;
  AssistantApplyContext context;
  PlannerItem existing;
};

// Matching is exact and case-sensitive, and only three strings pick a busy day or a goal. Any
// other type, including the empty string, produces an item.
TEST_F(AssistantApply, TypeChoosesTheRecord) {
  EXPECT_EQ(assistant_action_road("busy_day"), AssistantRoad::BusyDay);
  EXPECT_EQ(assistant_action_road("set_busy_day"), AssistantRoad::BusyDay);
  EXPECT_EQ(assistant_action_road("create_goal"), AssistantRoad::Goal);
  for (std::string_view t : {"create_item", "update_item", "reschedule_item", "delete_item", "", "Create_Goal", "BUSY_DAY"}) {
    EXPECT_EQ(assistant_action_road(t), AssistantRoad::Item) << t;
  }
}

// Tries the action's date, then from_date, then context.today. A candidate is skipped if it is
// absent, empty, not zero-padded, not a date, or a day that does not exist. A leap day in a leap
// year is accepted. The id is the chosen date with a busy- prefix.
TEST_F(AssistantApply, BusyDayDateFallsThroughToTheFirstRealDate) {
  struct Case {
    std::optional<std::string> date;
    std::optional<std::string> from_date;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"2025-03-01", "2025-04-01", "2025-03-01"},
      {std::nullopt, "2025-04-01", "2025-04-01"},
      {"", "2025-04-01", "2025-04-01"},
      {"2025-02-30", "2025-04-01", "2025-04-01"},
      {"2025-3-1", std::nullopt, "2025-01-15"},
      {"tomorrow", "", "2025-01-15"},
      {std::nullopt, std::nullopt, "2025-01-15"},
      {"2024-02-29", std::nullopt, "2024-02-29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    AssistantAction a = action("set_busy_day");
    a.date = c.date;
    a.from_date = c.from_date;
    BusyDay day = apply<BusyDay>(a);
    EXPECT_EQ(day.date, c.expected);
    EXPECT_EQ(day.id, "busy-" + c.expected);
  }
}

// The level is matched without case but with no trimming, so a leading space gives the Busy
// default. Off and unavailable both map to Unavailable. Without minutes, Busy takes
// busy_day_capacity (90), Normal takes daily capacity (300), Reduced takes half of daily (150) and
// Unavailable takes 0. Given minutes win over any level.
TEST_F(AssistantApply, BusyDayWithoutMinutesGetsTheLevelsCapacity) {
  struct Case {
    std::optional<std::string> level;
    std::optional<int32_t> minutes;
    BusyLevel expected_level;
    int32_t expected_minutes;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, BusyLevel::Busy, 90},
      {"busy", std::nullopt, BusyLevel::Busy, 90},
      {"normal", std::nullopt, BusyLevel::Normal, 300},
      {"Reduced", std::nullopt, BusyLevel::Reduced, 150},
      {"OFF", std::nullopt, BusyLevel::Unavailable, 0},
      {"unavailable", std::nullopt, BusyLevel::Unavailable, 0},
      {" normal", std::nullopt, BusyLevel::Busy, 90},  // no trimming
      {"swamped", std::nullopt, BusyLevel::Busy, 90},
      {"normal", 45, BusyLevel::Normal, 45},
      {"off", 30, BusyLevel::Unavailable, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level.value_or("<none>"));
    AssistantAction a = action("busy_day");
    a.date = "2025-02-02";
    a.level = c.level;
    a.available_minutes = c.minutes;
    a.label = "Trip";
    BusyDay day = apply<BusyDay>(a);
    EXPECT_EQ(day.level, c.expected_level);
    EXPECT_EQ(day.available_minutes, c.expected_minutes);
    EXPECT_EQ(day.label, "Trip");
  }
  // A reduced day never holds more than a normal one, and at least an hour otherwise.
  prefs.daily_capacity_minutes = 100;
  AssistantAction a = action("busy_day");
  a.level = "reduced";
  EXPECT_EQ(apply<BusyDay>(a).available_minutes, 60);
  prefs.daily_capacity_minutes = 40;
  EXPECT_EQ(apply<BusyDay>(a).available_minutes, 40);
}

// With nothing set, the goal gets the English default title, no description, a month period,
// active status, a week pin and the mint color. The target is context.today plus thirty days. Sort
// order is now_ms and version starts at 1.
TEST_F(AssistantApply, GoalTakesTitleNotesAndAThirtyDayTarget) {
  AssistantAction a = action("create_goal");
  Goal goal = apply<Goal>(a);
  EXPECT_EQ(goal.id, "new-id");
  EXPECT_EQ(goal.owner_id, "user-1");
  EXPECT_EQ(goal.title, "Suggested Goal");
  EXPECT_FALSE(goal.description);
  EXPECT_EQ(goal.period_type, GoalPeriod::Month);
  EXPECT_EQ(goal.status, GoalStatus::Active);
  EXPECT_TRUE(goal.is_pinned_to_week);
  EXPECT_EQ(goal.color_token, "mint");
  EXPECT_EQ(goal.target_date, "2025-02-14");
  EXPECT_EQ(goal.sort_order, kNow);
  EXPECT_EQ(goal.version, 1);

  // With the year's last day as today, the thirty-day target rolls into the next month and year.
  // An unset owner stays unset. Title and notes fill title and description, and without a title
  // the Farsi default is used.
  prefs.locale = Locale::Fa;
  context.today = "2025-12-31";
  context.owner_id.reset();
  a.title = "Learn";
  a.notes = "weekly";
  goal = apply<Goal>(a);
  EXPECT_EQ(goal.title, "Learn");
  EXPECT_EQ(goal.description, "weekly");
  EXPECT_EQ(goal.target_date, "2026-01-30");
  EXPECT_FALSE(goal.owner_id);
  a.title.reset();
  EXPECT_EQ(apply<Goal>(a).title, "هدف پیشنهادی");
}

// The four source fields are listed in the order they are tried. The two expectations differ only
// when every source is unusable.
struct DateCase {
  std::optional<std::string> candidate;
  std::optional<std::string> to_date;
  std::optional<std::string> scheduled_date;
  std::optional<std::string> date;
  std::string new_item_date;       // a new item
  std::string existing_item_date;  // the loaded item, dated 2025-01-10
};

// Each row is checked twice: once as a new item, and once with item_id naming the loaded item.
// Invalid or empty sources are skipped, including a February 29 in a non-leap year. When all are
// unusable, a new item takes context.today and an edit keeps the item's own date.
TEST_F(AssistantApply, ItemDateIsTheFirstRealDateInOrder) {
  const std::vector<DateCase> cases = {
      {"2025-05-01", "2025-06-01", "2025-07-01", "2025-08-01", "2025-05-01", "2025-05-01"},
      {std::nullopt, "2025-06-01", "2025-07-01", "2025-08-01", "2025-06-01", "2025-06-01"},
      {std::nullopt, std::nullopt, "2025-07-01", "2025-08-01", "2025-07-01", "2025-07-01"},
      {std::nullopt, std::nullopt, std::nullopt, "2025-08-01", "2025-08-01", "2025-08-01"},
      {"", "", "2025-07-01", std::nullopt, "2025-07-01", "2025-07-01"},
      {"2025-13-01", "31/12/2025", "", "2025-08-01", "2025-08-01", "2025-08-01"},
      {"2025-02-29", std::nullopt, std::nullopt, std::nullopt, "2025-01-15", "2025-01-10"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "2025-01-15", "2025-01-10"},
      {"", "", "", "", "2025-01-15", "2025-01-10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.new_item_date + " / " + c.existing_item_date);
    AssistantAction a = action("reschedule_item");
    a.to_date = c.to_date;
    a.scheduled_date = c.scheduled_date;
    a.date = c.date;
    // from_date feeds busy days only. Setting it on every row shows that items ignore it.
    a.from_date = "2025-09-09";  // never a date for items
    std::optional<AssistantSlotCandidate> slot;
    if (c.candidate) slot = AssistantSlotCandidate{*c.candidate};
    EXPECT_EQ(apply<PlannerItem>(a, slot).scheduled_date, c.new_item_date);
    a.item_id = "item-1";
    EXPECT_EQ(apply<PlannerItem>(a, slot).scheduled_date, c.existing_item_date);
  }
}

// A slot start wins over the action start even when it is out of range: -30 is clamped to 0 rather
// than falling back to 480. A slot without a start falls through to the action. Results are
// clamped to 0..1439 with no overflow at the int32 limits. With no start at all, a new item has
// none and an edit keeps 600.
TEST_F(AssistantApply, StartPrefersTheSlotAndIsClamped) {
  struct Case {
    std::optional<int32_t> slot_start;  // with a slot when set or when `with_slot`
    bool with_slot;
    std::optional<int32_t> action_start;
    std::optional<int32_t> new_item;
    std::optional<int32_t> existing_item;  // loaded item starts at 600
  };
  const std::vector<Case> cases = {
      {std::nullopt, false, std::nullopt, std::nullopt, 600},
      {std::nullopt, false, 480, 480, 480},
      {std::nullopt, true, 480, 480, 480},
      {540, true, 480, 540, 540},
      {-30, true, 480, 0, 0},
      {std::nullopt, false, 1440, 1439, 1439},
      {std::nullopt, false, 2147483647, 1439, 1439},
      {std::nullopt, false, -2147483647 - 1, 0, 0},
      {0, true, std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action_start.value_or(-1));
    AssistantAction a = action("create_item");
    a.start_minute = c.action_start;
    std::optional<AssistantSlotCandidate> slot;
    if (c.with_slot) {
      slot = AssistantSlotCandidate{"2025-05-05"};
      slot->start_minute = c.slot_start;
    }
    EXPECT_EQ(apply<PlannerItem>(a, slot).start_minute, c.new_item);
    a.item_id = "item-1";
    EXPECT_EQ(apply<PlannerItem>(a, slot).start_minute, c.existing_item);
  }
}

// Given durations are clamped to 15..720, so 14 becomes 15 and 721 becomes 720. Without one, a new
// item lasts 60 minutes and an edit keeps its 50.
TEST_F(AssistantApply, DurationIsClamped) {
  struct Case {
    std::optional<int32_t> given;
    int32_t new_item;
    int32_t existing_item;  // loaded item lasts 50
  };
  const std::vector<Case> cases = {
      {std::nullopt, 60, 50}, {90, 90, 90},   {15, 15, 15},   {14, 15, 15},        {0, 15, 15},
      {-60, 15, 15},          {720, 720, 720}, {721, 720, 720}, {2147483647, 720, 720},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.value_or(-1));
    AssistantAction a = action("create_item");
    a.duration_minutes = c.given;
    EXPECT_EQ(apply<PlannerItem>(a).duration_minutes, c.new_item);
    a.item_id = "item-1";
    EXPECT_EQ(apply<PlannerItem>(a).duration_minutes, c.existing_item);
  }
}

// The title is tried from title, then item_title, then the slot label; the locale default is used
// only when there is no slot. An empty slot label still gives an empty title. Notes come from
// notes, then the slot reason, but an empty reason gives no notes. An empty title or notes in the
// action is held as given.
TEST_F(AssistantApply, NewItemTitleAndNotesChains) {
  struct Case {
    std::optional<std::string> title;
    std::optional<std::string> item_title;
    std::optional<std::string> notes;
    bool with_slot;
    std::string slot_label;
    std::string slot_reason;
    std::string expected_title;
    std::optional<std::string> expected_notes;
  };
  const std::vector<Case> cases = {
      {"T", "IT", "N", true, "L", "R", "T", "N"},
      {std::nullopt, "IT", std::nullopt, true, "L", "R", "IT", "R"},
      {std::nullopt, std::nullopt, std::nullopt, true, "L", "R", "L", "R"},
      {std::nullopt, std::nullopt, std::nullopt, true, "", "", "", std::nullopt},
      {"", std::nullopt, "", true, "L", "R", "", ""},
      {std::nullopt, std::nullopt, std::nullopt, false, "", "", "AI Suggested Task", std::nullopt},
      {std::nullopt, "IT", "N", false, "", "", "IT", "N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected_title);
    AssistantAction a = action("create_item");
    a.title = c.title;
    a.item_title = c.item_title;
    a.notes = c.notes;
    // The action's label names busy days; setting it here proves item titles never read it.
    a.label = "busy label, not an item title";
    std::optional<AssistantSlotCandidate> slot;
    if (c.with_slot) {
      slot = AssistantSlotCandidate{"2025-05-05"};
      slot->label = c.slot_label;
      slot->reason = c.slot_reason;
    }
    PlannerItem item = apply<PlannerItem>(a, slot);
    EXPECT_EQ(item.title, c.expected_title);
    EXPECT_EQ(item.notes, c.expected_notes);
  }
  prefs.locale = Locale::Fa;
  EXPECT_EQ(apply<PlannerItem>(action("create_item")).title, "کار پیشنهادی دستیار");
}

// Kind is matched without case, and an unknown or missing kind gives Task. Done sets Done status
// but leaves completed_at empty. Priority starts at 1, and sort order and both timestamps are
// now_ms. Every optional link stays empty.
TEST_F(AssistantApply, NewItemTakesTheRestOfTheAction) {
  AssistantAction a = action("create_item");
  a.kind = "TRIP";
  a.done = true;
  a.is_pinned = true;
  PlannerItem item = apply<PlannerItem>(a);
  EXPECT_EQ(item.id, "new-id");
  EXPECT_EQ(item.owner_id, "user-1");
  EXPECT_EQ(item.kind, ItemKind::Trip);
  EXPECT_EQ(item.status, ItemStatus::Done);
  EXPECT_FALSE(item.completed_at);
  EXPECT_TRUE(item.is_pinned);
  EXPECT_EQ(item.priority, 1);
  EXPECT_EQ(item.sort_order, kNow);
  EXPECT_EQ(item.created_at, kNow);
  EXPECT_EQ(item.updated_at, kNow);
  EXPECT_EQ(item.version, 1);
  EXPECT_FALSE(item.end_date || item.due_at || item.reminder_at || item.goal_id || item.board_id ||
               item.board_column_id || item.recurrence_rule);

  struct KindCase {
    std::optional<std::string> text;
    ItemKind kind;
  };
  for (const auto& k : std::vector<KindCase>{{"event", ItemKind::Event},
                                             {"Routine", ItemKind::Routine},
                                             {"task", ItemKind::Task},
                                             {"meeting", ItemKind::Task},
                                             {std::nullopt, ItemKind::Task}}) {
    a.kind = k.text;
    EXPECT_EQ(apply<PlannerItem>(a).kind, k.kind) << k.text.value_or("<none>");
  }
  a.done = false;
  EXPECT_EQ(apply<PlannerItem>(a).status, ItemStatus::Todo);

  // An itemId that is not loaded names the new item.
  a.item_id = "remote-7";
  context.owner_id.reset();
  item = apply<PlannerItem>(a);
  EXPECT_EQ(item.id, "remote-7");
  EXPECT_FALSE(item.owner_id);
}

// When editing, title wins over item_title. Kind, done and notes are not applied, and version
// stays at 4. Only updated_at moves to now_ms besides the named fields.
TEST_F(AssistantApply, EditKeepsWhatTheActionDoesNotName) {
  AssistantAction a = action("update_item");
  a.item_id = "item-1";
  a.title = "New title";
  a.item_title = "ignored";
  a.kind = "trip";
  a.done = true;
  a.notes = "ignored notes";
  PlannerItem item = apply<PlannerItem>(a);
  PlannerItem expected = existing;
  expected.title = "New title";
  expected.updated_at = kNow;
  EXPECT_EQ(item, expected);

  // Any other type edits the loaded item the same way: no status change, nothing deleted.
  AssistantAction other = action("toggle_item_done");
  other.item_id = "item-1";
  other.to_date = "2025-03-03";
  other.is_pinned = false;
  item = apply<PlannerItem>(other);
  expected = existing;
  expected.scheduled_date = "2025-03-03";
  expected.is_pinned = false;
  expected.updated_at = kNow;
  EXPECT_EQ(item, expected);
}

}  // namespace
}  // namespace velto
