/*
 * Tests the plan records: their JSON writers, their readers and the helpers that create or change
 * records. Writers must produce exact compact text, with camelCase keys in member declaration
 * order and optional members written as null. Readers accept an object keyed by name or a
 * positional array. They check types and presence only, and on failure they return an error whose
 * message names the first problem found. Helpers that stamp times run under a FixedClock installed
 * by ScopedClock, so timestamps and the time prefix of new UUIDs can be predicted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/clock.hpp"
#include "core/uuid.hpp"
#include "records/plan_records.hpp"

namespace velto {
namespace {

// Folds a ReadResult into "ok" or its bare error message, so each table case compares one string.
// Assertion messages elsewhere use error().text() instead.
template <class R>
std::string outcome(const ReadResult<R>& r) {
  return r ? "ok" : r.error().message;
}

// Fully populated samples: every optional member set, every default changed.
PlannerItem sample_item() {
  // The values sit at the edges: a negative duration, INT64_MAX and INT64_MIN, and quote, control
  // and non-Latin characters in strings. A round trip then proves the full 64-bit range and all
  // escaping survive, with no validation stripping anything.
  PlannerItem i;
  i.id = "0193b7e0-7c1a-7000-8000-000000000001";
  i.owner_id = "user-1";
  i.title = "طراحی\u200Cصفحه \"home\"";
  i.notes = "line1\nline2\t/";
  i.kind = ItemKind::Routine;
  i.status = ItemStatus::Cancelled;
  i.scheduled_date = "2024-12-01";
  i.end_date = "2024-12-02";
  i.start_minute = 540;
  i.duration_minutes = -10;
  i.due_at = -1;
  i.reminder_at = INT64_MAX;
  i.is_pinned = true;
  i.priority = 2;
  i.goal_id = "g";
  i.board_id = "b";
  i.board_column_id = "c";
  i.recurrence_rule = "FREQ=DAILY";
  i.sort_order = INT64_MIN;
  i.completed_at = 5;
  i.created_at = 6;
  i.updated_at = 7;
  i.version = 8;
  return i;
}

DailyTimeBlock sample_block() {
  DailyTimeBlock b;
  b.id = "blk";
  b.title = "Work Shift";
  b.kind = BlockKind::FixedSchool;
  b.is_fixed = true;
  // Duplicates and numbers outside one to seven are kept as they are. The start minute is also
  // later than the end minute, to show nothing reorders or rejects them.
  b.weekdays = {6, 7, 1, 1, 0, 255};
  b.start_minute = 1200;
  b.end_minute = 600;
  b.goal_id = "g";
  b.color_token = "mango";
  b.is_enabled = false;
  b.sort_order = 3;
  b.created_at = 4;
  b.updated_at = 5;
  b.version = 6;
  return b;
}

// These aggregate initializers fill members by position in declaration order, which is also the
// order of the JSON keys checked below. Reordering a struct's members would silently change what
// these samples mean.
ItemSubtask sample_subtask() { return {"s", "item", "step", true, -4, 9, 2}; }
Goal sample_goal() { return {"g", "u", "Read", "12 books", GoalPeriod::Custom, "2025-03-20", GoalStatus::Archived, false, "rose", 1733000000000, 3}; }
GoalStep sample_step() { return {"st", "g", "chapter 1", true, "item", 2}; }
Board sample_board() { return {"b", "u", "Home", "chores", "house", "sky", BoardViewMode::List, true, 4, 5}; }
BoardColumn sample_column() { return {"c", "b", "Doing", 3, 1}; }
BusyDay sample_busy() { return {"busy-2024-12-01", "2024-12-01", BusyLevel::Unavailable, 0, "سفر"}; }
WrapUp sample_wrap() {
  // The id says week while the period is Month. Nothing ties the id to the period, and the round
  // trip keeps both as given.
  return {"wrapup-week-2024-11-30", WrapUpPeriod::Month, "2024-11-30", "2024-12-06", 300, 120, 5, 2, "wins", "blockers", "focus",
          4, 1733000000000};
}
AppPreferences sample_prefs() {
  AppPreferences p;
  p.locale = Locale::En;
  p.calendar_system = CalendarSystem::Gregorian;
  p.theme_mode = ThemeMode::Dark;
  p.theme_style = ThemeStyle::Classic;
  p.accent_preset = AccentPreset::Rose;
  p.use_case = UseCase::GeneralGoals;
  p.compact_mode = true;
  p.show_completed_tasks = false;
  p.show_week_progress_bar = false;
  p.highlight_weekends = false;
  p.use_24_hour_clock = false;
  p.numeral_system = NumeralSystem::Latin;
  // Negative capacity, weekday 9 and hour 25 are out of any sensible range, yet they must
  // round-trip unchanged.
  p.daily_capacity_minutes = -1;
  p.busy_day_capacity_minutes = 0;
  p.default_task_duration_minutes = 0;
  p.week_start_day = 9;
  p.workday_start_hour = 25;
  p.offline_smart_parser = false;
  p.overload_warning_enabled = false;
  p.native_mica_backdrop = true;
  p.onboarding_completed = true;
  p.guest_display_name = "a\"b\\c\nd";
  return p;
}

// Written, every record reads back equal from compact text, pretty text and its value.
template <class R>
void expect_round_trip(const R& rec) {
  // Four read paths are checked against one written record: compact text, pretty text, the value
  // tree and raw bytes. Each must give back an equal record.
  const std::string compact = write_compact_text(rec);
  // Writing straight to text must match building the value and then compacting it, so the two
  // writer paths cannot drift apart.
  EXPECT_EQ(json_compact_text(write_value(rec)), compact);
  auto from_compact = read_from_text<R>(compact);
  ASSERT_TRUE(from_compact) << from_compact.error().text() << "\n" << compact;
  EXPECT_EQ(*from_compact, rec);
  auto from_pretty = read_from_text<R>(write_pretty_text(rec));
  ASSERT_TRUE(from_pretty) << from_pretty.error().text();
  EXPECT_EQ(*from_pretty, rec);
  auto from_value = read_from_value<R>(write_value(rec));
  ASSERT_TRUE(from_value) << from_value.error().text();
  EXPECT_EQ(*from_value, rec);
  auto from_bytes = read_from_bytes<R>(compact);
  ASSERT_TRUE(from_bytes) << from_bytes.error().text();
  EXPECT_EQ(*from_bytes, rec);
}

TEST(PlanRecords, EveryRecordRoundTripsWithEveryMemberSet) {
  expect_round_trip(sample_item());
  // Default-constructed records exercise the opposite edge, where every optional member is null
  // and every default is in place.
  expect_round_trip(PlannerItem{});
  expect_round_trip(sample_block());
  expect_round_trip(DailyTimeBlock{});
  // A list of blocks round-trips as a JSON array whose elements use the same object form.
  expect_round_trip(std::vector<DailyTimeBlock>{sample_block(), DailyTimeBlock{}});
  expect_round_trip(sample_subtask());
  expect_round_trip(sample_goal());
  expect_round_trip(Goal{});
  expect_round_trip(sample_step());
  expect_round_trip(sample_board());
  expect_round_trip(sample_column());
  expect_round_trip(BoardColumn{});
  expect_round_trip(sample_busy());
  expect_round_trip(sample_wrap());
  expect_round_trip(WrapUp{});
  expect_round_trip(sample_prefs());
  expect_round_trip(builtin_app_preferences());
}

TEST(PlanRecords, CompactTextListsEveryMemberInDeclarationOrder) {
  // Keys appear in member declaration order. Enum values are written in lower snake case, and
  // 64-bit extremes are written as exact integers.
  EXPECT_EQ(json_compact_text(planner_item_to_value(sample_item())),
            R"({"id":"0193b7e0-7c1a-7000-8000-000000000001","ownerId":"user-1","title":"طراحی)"
            "\u200C"
            R"(صفحه \"home\"","notes":"line1\nline2\t/","kind":"routine","status":"cancelled",)"
            R"("scheduledDate":"2024-12-01","endDate":"2024-12-02","startMinute":540,"durationMinutes":-10,"dueAt":-1,)"
            R"("reminderAt":9223372036854775807,"isPinned":true,"priority":2,"goalId":"g","boardId":"b","boardColumnId":"c",)"
            R"("recurrenceRule":"FREQ=DAILY","sortOrder":-9223372036854775808,"completedAt":5,"createdAt":6,"updatedAt":7,"version":8})");
  // An item with nothing set still writes the twelve optional keys, each as null.
  EXPECT_EQ(json_compact_text(planner_item_to_value(PlannerItem{})),
            R"({"id":"","ownerId":null,"title":"","notes":null,"kind":"task","status":"todo","scheduledDate":null,)"
            R"("endDate":null,"startMinute":null,"durationMinutes":45,"dueAt":null,"reminderAt":null,"isPinned":false,)"
            R"("priority":0,"goalId":null,"boardId":null,"boardColumnId":null,"recurrenceRule":null,"sortOrder":0,)"
            R"("completedAt":null,"createdAt":0,"updatedAt":0,"version":1})");
  EXPECT_EQ(json_compact_text(daily_block_to_value(sample_block())),
            R"({"id":"blk","title":"Work Shift","kind":"fixed_school","isFixed":true,"weekdays":[6,7,1,1,0,255],)"
            R"("startMinute":1200,"endMinute":600,"goalId":"g","colorToken":"mango","isEnabled":false,"sortOrder":3,)"
            R"("createdAt":4,"updatedAt":5,"version":6})");
  // A default block is written with kind fixed_work, an empty weekdays array and colour mint.
  EXPECT_EQ(json_compact_text(daily_blocks_to_value({DailyTimeBlock{}})),
            R"([{"id":"","title":"","kind":"fixed_work","isFixed":false,"weekdays":[],"startMinute":0,"endMinute":0,)"
            R"("goalId":null,"colorToken":"mint","isEnabled":true,"sortOrder":0,"createdAt":0,"updatedAt":0,"version":1}])");
  EXPECT_EQ(json_compact_text(item_subtask_to_value(sample_subtask())),
            R"({"id":"s","itemId":"item","title":"step","isDone":true,"sortOrder":-4,"updatedAt":9,"version":2})");
  EXPECT_EQ(json_compact_text(goal_to_value(sample_goal())),
            R"({"id":"g","ownerId":"u","title":"Read","description":"12 books","periodType":"custom",)"
            R"("targetDate":"2025-03-20","status":"archived","isPinnedToWeek":false,"colorToken":"rose",)"
            R"("sortOrder":1733000000000,"version":3})");
  // A goal given only id and title shows the defaults: period month, status active, pinned to
  // week, colour jade, version 1.
  EXPECT_EQ(json_compact_text(goal_to_value(Goal{"g", {}, "t"})),
            R"({"id":"g","ownerId":null,"title":"t","description":null,"periodType":"month","targetDate":null,)"
            R"("status":"active","isPinnedToWeek":true,"colorToken":"jade","sortOrder":0,"version":1})");
  EXPECT_EQ(json_compact_text(goal_step_to_value(sample_step())),
            R"({"id":"st","goalId":"g","title":"chapter 1","isDone":true,"linkedItemId":"item","sortOrder":2})");
  EXPECT_EQ(json_compact_text(board_to_value(sample_board())),
            R"({"id":"b","ownerId":"u","title":"Home","description":"chores","iconKey":"house","colorToken":"sky",)"
            R"("viewMode":"list","isArchived":true,"sortOrder":4,"version":5})");
  // An unset wipLimit is still written, as null.
  EXPECT_EQ(json_compact_text(board_column_to_value(BoardColumn{"c", "b", "Doing"})),
            R"({"id":"c","boardId":"b","title":"Doing","wipLimit":null,"sortOrder":0})");
  EXPECT_EQ(json_compact_text(busy_day_to_value(sample_busy())),
            R"({"id":"busy-2024-12-01","date":"2024-12-01","level":"unavailable","availableMinutes":0,"label":"سفر"})");
  EXPECT_EQ(json_compact_text(wrap_up_to_value(sample_wrap())),
            R"({"id":"wrapup-week-2024-11-30","periodType":"month","periodStartDate":"2024-11-30",)"
            R"("periodEndDate":"2024-12-06","plannedMinutes":300,"completedMinutes":120,"tasksTotal":5,"tasksDone":2,)"
            R"("winsNote":"wins","blockersNote":"blockers","nextFocusNote":"focus","moodScore":4,"reviewedAt":1733000000000})");
  // With only the first four members given, the counters are written as 0, and the notes, mood and
  // review time are written as null.
  EXPECT_EQ(json_compact_text(wrap_up_to_value(WrapUp{"w", WrapUpPeriod::Week, "a", "b"})),
            R"({"id":"w","periodType":"week","periodStartDate":"a","periodEndDate":"b","plannedMinutes":0,)"
            R"("completedMinutes":0,"tasksTotal":0,"tasksDone":0,"winsNote":null,"blockersNote":null,)"
            R"("nextFocusNote":null,"moodScore":null,"reviewedAt":null})");
}

// ---------------------------------------------------------------------------------------
// PlannerItem

TEST(PlannerItemRead, MinimalObjectTakesEveryDefault) {
  // Only id and title are required. An empty title counts as present, and every other member takes
  // its default.
  auto item = planner_item_from_text(R"({"id":"a","title":""})");
  ASSERT_TRUE(item);
  PlannerItem expected;
  expected.id = "a";
  EXPECT_EQ(*item, expected);
  // In the array form, elements match members by position: here null fills ownerId and "t" fills
  // title. Trailing optional or defaulted elements may be left off.
  auto arr = planner_item_from_text(R"(["a", null, "t"])");
  ASSERT_TRUE(arr);
  expected.title = "t";
  EXPECT_EQ(*arr, expected);
  // The reader takes odd values unchanged: it tests types only.
  auto odd = planner_item_from_text(R"({"id":"x","title":"t","startMinute":5000,"durationMinutes":-10,"scheduledDate":"not a date"})");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->start_minute, 5000);
  EXPECT_EQ(odd->duration_minutes, -10);
  EXPECT_EQ(odd->scheduled_date, "not a date");
}

// The cases fix the order in which errors are reported. Type errors and duplicate keys are raised
// as soon as the key is read, while missing required fields are reported afterwards in declaration
// order. For example, {} and {"title":"t"} both report id first.
TEST(PlannerItemRead, FailuresNameTheFirstProblem) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // startMinute is optional, so null is accepted. durationMinutes only has a default, so null is a
  // type error. An integral float such as 45.0 is still rejected where an integer is expected.
  const std::vector<Case> cases = {
      {"{}", "missing field `id`"},
      {R"({"title":"t"})", "missing field `id`"},
      {R"({"id":"a"})", "missing field `title`"},
      {R"({"id":"a","title":"t","startMinute":null})", "ok"},
      {R"({"id":"a","title":"t","durationMinutes":null})", "invalid type: null, expected i32"},
      {R"({"id":"a","title":"t","durationMinutes":3000000000})", "invalid value: integer `3000000000`, expected i32"},
      {R"({"id":"a","title":"t","durationMinutes":45.0})", "invalid type: floating point `45.0`, expected i32"},
      {R"({"id":"a","title":"t","kind":"chore"})", "unknown variant `chore`, expected one of `task`, `trip`, `event`, `routine`"},
      {R"({"id":"a","title":"t","extra":{"x":[1]},"more":[{}]})", "ok"},
      {R"({"id":"a","title":"t","title":"t"})", "duplicate field `title`"},
      {R"(["a"])", "invalid length 2, expected struct PlannerItem with 23 elements"},
      {"[]", "invalid length 0, expected struct PlannerItem with 23 elements"},
      {"42", "invalid type: integer `42`, expected struct PlannerItem"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(planner_item_from_text(c.text)), c.expected) << c.text;
  // An extra key is dropped on the way back.
  auto extra = planner_item_from_text(R"({"id":"a","title":"t","extra":1})");
  ASSERT_TRUE(extra);
  // Unknown keys are skipped while reading and are not kept, so writing the record back drops
  // them.
  EXPECT_FALSE(planner_item_to_value(*extra).contains("extra"));
}

TEST(PlannerItemRules, NewItemsTogglesAndStamps) {
  // ScopedClock installs the fixed clock for this scope, so both must stay alive while the helpers
  // below run.
  FixedClock fixed(1'733'080'500'000);
  ScopedClock scoped(fixed);
  PlannerItem item = new_planner_item();
  EXPECT_EQ(item.id.size(), 36u);
  // A version 7 UUID starts with a 48-bit millisecond timestamp. Its first thirteen characters
  // (eight hex digits, a dash, four hex digits) therefore match any other UUID made in the same
  // millisecond.
  EXPECT_EQ(item.id.substr(0, 13), new_uuid_v7_at(1'733'080'500'000).substr(0, 13));
  EXPECT_EQ(item.created_at, 1'733'080'500'000);
  EXPECT_EQ(item.updated_at, 1'733'080'500'000);
  EXPECT_EQ(item.version, 1);
  EXPECT_EQ(item.status, ItemStatus::Todo);
  EXPECT_EQ(item.duration_minutes, 45);
  // Two items made in the same millisecond still get different ids.
  EXPECT_NE(new_planner_item().id, item.id);

  // A captured item takes its sort order from the clock. Passing true makes it pinned with
  // priority 2, and passing false leaves priority 0 and unpinned.
  PlannerItem captured = new_captured_item(std::string("user-1"), true);
  EXPECT_EQ(captured.sort_order, 1'733'080'500'000);
  EXPECT_EQ(captured.owner_id, "user-1");
  EXPECT_EQ(captured.priority, 2);
  EXPECT_TRUE(captured.is_pinned);
  PlannerItem plain = new_captured_item(std::nullopt, false);
  EXPECT_EQ(plain.owner_id, std::nullopt);
  EXPECT_EQ(plain.priority, 0);
  EXPECT_FALSE(plain.is_pinned);

  fixed.advance_ms(1000);
  // Any status other than Done, Cancelled included, becomes Done on a toggle.
  for (ItemStatus from : {ItemStatus::Todo, ItemStatus::InProgress, ItemStatus::Cancelled}) {
    PlannerItem t = item;
    t.status = from;
    toggle_planner_item_done(t);
    EXPECT_EQ(t.status, ItemStatus::Done);
    EXPECT_EQ(t.completed_at, 1'733'080'501'000);
    EXPECT_EQ(t.updated_at, 1'733'080'501'000);
    fixed.advance_ms(1000);
    toggle_planner_item_done(t);
    EXPECT_EQ(t.status, ItemStatus::Todo);
    EXPECT_EQ(t.completed_at, std::nullopt);
    EXPECT_EQ(t.updated_at, 1'733'080'502'000);
    fixed.advance_ms(-1000);
  }
  // After the loop the clock is back at 501'000. Touching changes only updated_at and leaves
  // created_at at the creation time.
  touch_planner_item(item);
  EXPECT_EQ(item.updated_at, 1'733'080'501'000);
  EXPECT_EQ(item.created_at, 1'733'080'500'000);
}

// ---------------------------------------------------------------------------------------
// DailyTimeBlock

const std::string kSevenKeys =
    R"("id":"b","title":"t","kind":"focus","isFixed":false,"weekdays":[1,1,9],"startMinute":1200,"endMinute":600)";

TEST(DailyBlockRead, RequiredMembersDefaultsAndArrayForm) {
  auto b = daily_block_from_text("{" + kSevenKeys + "}");
  ASSERT_TRUE(b);
  DailyTimeBlock expected;
  expected.id = "b";
  expected.title = "t";
  expected.kind = BlockKind::Focus;
  expected.weekdays = {1, 1, 9};
  expected.start_minute = 1200;
  expected.end_minute = 600;
  EXPECT_EQ(*b, expected);
  EXPECT_EQ(b->color_token, "mint");
  EXPECT_TRUE(b->is_enabled);
  EXPECT_EQ(b->version, 1);

  struct Case {
    std::string text;
    std::string expected;
  };
  // colorToken and isEnabled have defaults but are not optional, so an explicit null fails, while
  // goalId is optional and accepts null. Seven elements are enough for the array form, and a
  // fifteenth element fails as trailing characters.
  const std::vector<Case> cases = {
      {R"({"id":"b","title":"t","isFixed":false,"weekdays":[],"startMinute":0,"endMinute":1})", "missing field `kind`"},
      {R"({"id":"b","title":"t","kind":"goal","isFixed":false,"startMinute":0})", "missing field `weekdays`"},
      {"{" + kSevenKeys + R"(,"colorToken":null})", "invalid type: null, expected a string"},
      {"{" + kSevenKeys + R"(,"isEnabled":null})", "invalid type: null, expected a boolean"},
      {"{" + kSevenKeys + R"(,"goalId":null})", "ok"},
      {R"(["b","t","study",true,[],0,60])", "ok"},
      {R"(["b","t","study",true,[],0])", "invalid length 6, expected struct DailyTimeBlock with 14 elements"},
      {R"(["b","t","study",true,[],0,60,null,"mint",true,0,0,0,1,"x"])", "trailing characters"},
      {"true", "invalid type: boolean `true`, expected struct DailyTimeBlock"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(daily_block_from_text(c.text)), c.expected) << c.text;
}

// A list fails as a whole with the message of its first bad element, and no partial list is
// returned.
TEST(DailyBlockRead, ListsFailAsAWholeOnTheirFirstBadElement) {
  const std::string good = "{" + kSevenKeys + "}";
  const std::string no_title = R"({"id":"c","kind":"focus","isFixed":false,"weekdays":[],"startMinute":0,"endMinute":1})";
  const std::string list = "[" + good + "," + no_title + "," + good + "]";
  EXPECT_EQ(outcome(daily_blocks_from_text(list)), "missing field `title`");
  // Reading from a parsed value gives the same message as reading from text.
  EXPECT_EQ(outcome(daily_block_from_value(*parse_json_text(list))), "missing field `title`");
  // One list may mix the object and array forms of its elements.
  auto two = daily_block_from_value(*parse_json_text("[" + good + R"(,["x","y","routine",false,[7],0,30]])"));
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[1].kind, BlockKind::Routine);
  EXPECT_EQ(outcome(daily_blocks_from_text("[]")), "ok");
  // Both a map and null are rejected where a sequence is expected, each with a message naming what
  // was found.
  EXPECT_EQ(outcome(daily_blocks_from_text("{}")), "invalid type: map, expected a sequence");
  EXPECT_EQ(outcome(daily_block_from_value(JsonValue(nullptr))), "invalid type: null, expected a sequence");
}

TEST(DailyBlockRead, KeyTableMapsEachKeyToItsPosition) {
  const std::vector<std::string> keys = {"id",      "title",      "kind",      "isFixed",   "weekdays",
                                         "startMinute", "endMinute", "goalId",   "colorToken", "isEnabled",
                                         "sortOrder", "createdAt",  "updatedAt", "version"};
  // Each exact camelCase key maps to its member position. Matching is case-sensitive, so unknown
  // or differently cased keys give nullopt.
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(daily_block_field_visitor(keys[i]), i) << keys[i];
  EXPECT_EQ(daily_block_field_visitor("ID"), std::nullopt);
  EXPECT_EQ(daily_block_field_visitor("colortoken"), std::nullopt);
}

// The block kind alone decides the colour token and the fixed flag: only the two fixed kinds are
// fixed, and they share a colour.
TEST(DailyBlockRules, KindDecidesColourAndFixedFlag) {
  struct Case {
    BlockKind kind;
    bool fixed;
    std::string color;
  };
  const std::vector<Case> cases = {
      {BlockKind::FixedWork, true, "mango"}, {BlockKind::FixedSchool, true, "mango"}, {BlockKind::Study, false, "mint"},
      {BlockKind::Goal, false, "violet"},    {BlockKind::Focus, false, "rose"},       {BlockKind::Routine, false, "sun"},
  };
  FixedClock fixed(1'700'000'000'000);
  ScopedClock scoped(fixed);
  // The position argument becomes the block's sort order, so each loop pass checks a different
  // value.
  int64_t position = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(block_kind_is_fixed(c.kind), c.fixed);
    EXPECT_EQ(block_kind_color_token(c.kind), c.color);
    // A new block is always enabled, has no goal, carries version 1 and has a 36-character id, and
    // both its timestamps come from the installed clock.
    DailyTimeBlock b = new_daily_block(c.kind, "x", {1, 2}, 540, 600, position);
    EXPECT_EQ(b.is_fixed, c.fixed);
    EXPECT_EQ(b.color_token, c.color);
    EXPECT_TRUE(b.is_enabled);
    EXPECT_EQ(b.goal_id, std::nullopt);
    EXPECT_EQ(b.sort_order, position);
    EXPECT_EQ(b.created_at, 1'700'000'000'000);
    EXPECT_EQ(b.updated_at, 1'700'000'000'000);
    EXPECT_EQ(b.version, 1);
    EXPECT_EQ(b.id.size(), 36u);
    ++position;
  }
}

// ---------------------------------------------------------------------------------------
// Subtask, goal, step, board, column

TEST(GoalBoardRead, DefaultsRequiredMembersAndArrayForms) {
  auto goal = goal_from_text(R"({"id":"g","title":"t"})");
  ASSERT_TRUE(goal);
  EXPECT_EQ(*goal, (Goal{"g", std::nullopt, "t", std::nullopt, GoalPeriod::Month, std::nullopt, GoalStatus::Active, true,
                         "jade", 0, 1}));
  // An explicit null ownerId reads as nullopt. The board defaults are icon layers, colour jade,
  // kanban view, not archived and version 1.
  auto board = board_from_text(R"({"id":"b","title":"t","ownerId":null})");
  ASSERT_TRUE(board);
  EXPECT_EQ(*board, (Board{"b", std::nullopt, "t", std::nullopt, "layers", "jade", BoardViewMode::Kanban, false, 0, 1}));
  // Three elements are enough for a subtask, because only id, itemId and title are required.
  auto sub = item_subtask_from_text(R"(["s","i","t"])");
  ASSERT_TRUE(sub);
  EXPECT_EQ(*sub, (ItemSubtask{"s", "i", "t", false, 0, 0, 1}));
  auto column = board_column_from_text(R"({"id":"c","boardId":"b","title":"t","wipLimit":null})");
  ASSERT_TRUE(column);
  EXPECT_EQ(column->wip_limit, std::nullopt);

  struct Case {
    std::string got;
    std::string expected;
  };
  // Each record reports its own required parent link when it is missing. In the array forms the
  // length number again points at the first missing required position: for ["g","t"], "t" fills
  // ownerId, so title at position 2 is reported.
  const std::vector<Case> cases = {
      {outcome(item_subtask_from_text(R"({"id":"s","title":"t"})")), "missing field `itemId`"},
      {outcome(goal_step_from_text(R"({"id":"s","title":"t"})")), "missing field `goalId`"},
      {outcome(board_column_from_text(R"({"id":"c","title":"t"})")), "missing field `boardId`"},
      {outcome(goal_from_text(R"({"ownerId":"u"})")), "missing field `id`"},
      {outcome(board_from_text(R"({"description":"d"})")), "missing field `id`"},
      {outcome(goal_step_from_text(R"({"id":"s","goalId":"g","title":"t","isDone":null})")), "invalid type: null, expected a boolean"},
      {outcome(board_column_from_text(R"({"id":"c","boardId":"b","title":"t","wipLimit":2147483648})")),
       "invalid value: integer `2147483648`, expected i32"},
      {outcome(item_subtask_from_text(R"(["s","i"])")), "invalid length 2, expected struct ItemSubtask with 7 elements"},
      {outcome(goal_from_text(R"(["g","t"])")), "invalid length 2, expected struct Goal with 11 elements"},
      {outcome(goal_step_from_text(R"(["s"])")), "invalid length 1, expected struct GoalStep with 6 elements"},
      {outcome(board_from_text(R"(["b",null])")), "invalid length 2, expected struct Board with 10 elements"},
      {outcome(board_column_from_text("[]")), "invalid length 0, expected struct BoardColumn with 5 elements"},
      {outcome(board_from_text(R"({"id":"b","title":"t","viewMode":"grid"})")),
       "unknown variant `grid`, expected `kanban` or `list`"},
      {outcome(goal_from_text(R"({"id":"g","title":"t","periodType":"week"})")),
       "unknown variant `week`, expected one of `month`, `quarter`, `year`, `custom`"},
      {outcome(goal_from_text(R"({"id":"g","title":"t","status":"done"})")),
       "unknown variant `done`, expected one of `active`, `paused`, `completed`, `archived`"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

// ---------------------------------------------------------------------------------------
// BusyDay and WrapUp

TEST(BusyDayWrapUpRead, RequiredMembersDefaultsAndArrayForms) {
  // A busy day needs id, date, level and availableMinutes. label is optional and defaults to
  // nullopt.
  auto day = busy_day_from_text(R"({"id":"busy-x","date":"x","level":"busy","availableMinutes":60})");
  ASSERT_TRUE(day);
  EXPECT_EQ(*day, (BusyDay{"busy-x", "x", BusyLevel::Busy, 60, std::nullopt}));
  auto wrap = wrap_up_from_text(R"({"id":"w","periodStartDate":"a","periodEndDate":"b"})");
  ASSERT_TRUE(wrap);
  EXPECT_EQ(*wrap, (WrapUp{"w", WrapUpPeriod::Week, "a", "b"}));

  struct Case {
    std::string got;
    std::string expected;
  };
  // The level must be present and availableMinutes must not be null. Variant names are
  // case-sensitive, so "Week" is rejected.
  const std::vector<Case> cases = {
      {outcome(busy_day_from_text(R"({"id":"i","date":"d","level":"busy"})")), "missing field `availableMinutes`"},
      {outcome(busy_day_from_text(R"({"id":"i","date":"d"})")), "missing field `level`"},
      {outcome(busy_day_from_text(R"({"id":"i","date":"d","level":"busy","availableMinutes":null})")),
       "invalid type: null, expected i32"},
      {outcome(busy_day_from_text(R"({"id":"i","date":"d","level":"busy","availableMinutes":1,"label":null})")), "ok"},
      {outcome(busy_day_from_text(R"(["i","d","reduced"])")), "invalid length 3, expected struct BusyDay with 5 elements"},
      {outcome(busy_day_from_text(R"(["i","d","reduced",120])")), "ok"},
      {outcome(wrap_up_from_text(R"({"id":"w","periodStartDate":"a"})")), "missing field `periodEndDate`"},
      {outcome(wrap_up_from_text(R"({"id":"w","periodType":"month","periodStartDate":"a","periodEndDate":"b"})")), "ok"},
      {outcome(wrap_up_from_text(R"({"id":"w","periodType":"Week","periodStartDate":"a","periodEndDate":"b"})")),
       "unknown variant `Week`, expected `week` or `month`"},
      // The second element is the period, so a short array of the id and two dates fails.
      {outcome(wrap_up_from_text(R"(["w","2024-11-30","2024-12-06"])")),
       "unknown variant `2024-11-30`, expected `week` or `month`"},
      {outcome(wrap_up_from_text(R"(["w","week","a"])")), "invalid length 3, expected struct WrapUp with 13 elements"},
      {outcome(wrap_up_from_text(R"(["w",{"week":null},"a","b"])")), "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(BusyDayRules, CycleCapacitiesAndIds) {
  AppPreferences prefs;
  struct Case {
    int32_t daily;
    int32_t reduced;
  };
  // A reduced day holds half the daily capacity, at least an hour, never more than a normal day.
  const std::vector<Case> cases = {{100, 60}, {240, 120}, {121, 60}, {40, 40}, {0, 0}, {600, 300}};
  for (const auto& c : cases) {
    prefs.daily_capacity_minutes = c.daily;
    EXPECT_EQ(busy_level_capacity(BusyLevel::Reduced, prefs), c.reduced) << c.daily;
    EXPECT_EQ(busy_level_capacity(BusyLevel::Normal, prefs), c.daily);
  }
  // Busy days take the configured busy capacity and unavailable days take none, whatever the daily
  // capacity is.
  prefs.daily_capacity_minutes = 240;
  prefs.busy_day_capacity_minutes = 75;
  EXPECT_EQ(busy_level_capacity(BusyLevel::Busy, prefs), 75);
  EXPECT_EQ(busy_level_capacity(BusyLevel::Unavailable, prefs), 0);

  // Cycling with no existing day creates one at Reduced, with the id made from the date and half
  // of 240 minutes.
  BusyDay day = cycle_busy_day(std::nullopt, "2024-12-01", prefs);
  EXPECT_EQ(day, (BusyDay{"busy-2024-12-01", "2024-12-01", BusyLevel::Reduced, 120, std::nullopt}));
  // The id and label are changed so the loop can show that cycling keeps them. Only the level and
  // minutes move.
  day.label = "trip";
  day.id = "imported-id";
  // The cycle runs Reduced, Busy, Unavailable, Normal and back to Reduced. Each step recomputes
  // the minutes from the current preferences.
  const std::vector<std::pair<BusyLevel, int32_t>> steps = {
      {BusyLevel::Busy, 75}, {BusyLevel::Unavailable, 0}, {BusyLevel::Normal, 240}, {BusyLevel::Reduced, 120}};
  for (const auto& [level, minutes] : steps) {
    day = cycle_busy_day(day, "2024-12-01", prefs);
    EXPECT_EQ(day.level, level);
    EXPECT_EQ(day.available_minutes, minutes);
    EXPECT_EQ(day.id, "imported-id");
    EXPECT_EQ(day.label, "trip");
  }
  EXPECT_EQ(busy_day_id("2024-12-01"), "busy-2024-12-01");
  EXPECT_EQ(weekly_wrap_up_id("2024-11-30"), "wrapup-week-2024-11-30");
}

// ---------------------------------------------------------------------------------------
// AppPreferences

const std::string kBuiltinCompact =
    R"({"locale":"fa","calendarSystem":"jalali","themeMode":"light","themeStyle":"pinterest","accentPreset":"coral",)"
    R"("useCase":"both","compactMode":false,"showCompletedTasks":true,"showWeekProgressBar":true,"highlightWeekends":true,)"
    R"("use24HourClock":true,"numeralSystem":"persian","dailyCapacityMinutes":240,"busyDayCapacityMinutes":60,)"
    R"("defaultTaskDurationMinutes":45,"weekStartDay":6,"workdayStartHour":9,"offlineSmartParser":true,)"
    R"("overloadWarningEnabled":true,"nativeMicaBackdrop":false,"onboardingCompleted":false,"guestDisplayName":null})";

// Returns the built-in preferences as compact text with one key removed.
std::string prefs_without(std::string_view key) {
  JsonValue v = *parse_json_text(kBuiltinCompact);
  v.erase(std::string(key));
  return json_compact_text(v);
}

// Returns the built-in preferences as compact text with one key set to the given JSON, which is
// parsed first and so must be valid.
std::string prefs_with(std::string_view key, std::string_view json) {
  JsonValue v = *parse_json_text(kBuiltinCompact);
  v[std::string(key)] = *parse_json_text(json);
  return json_compact_text(v);
}

TEST(PreferencesText, BuiltInDefaultWritesTheTwentyTwoMembersInOrder) {
  EXPECT_EQ(app_preferences_to_text(builtin_app_preferences()), kBuiltinCompact);
  auto back = app_preferences_from_text(kBuiltinCompact);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, builtin_app_preferences());
  // At indent level 1 the member lines get four spaces and the closing brace gets two, and the
  // display name's escapes are doubled inside this C++ literal.
  EXPECT_EQ(app_preferences_to_pretty_text(sample_prefs(), 1),
            "{\n"
            "    \"locale\": \"en\",\n"
            "    \"calendarSystem\": \"gregorian\",\n"
            "    \"themeMode\": \"dark\",\n"
            "    \"themeStyle\": \"classic\",\n"
            "    \"accentPreset\": \"rose\",\n"
            "    \"useCase\": \"general_goals\",\n"
            "    \"compactMode\": true,\n"
            "    \"showCompletedTasks\": false,\n"
            "    \"showWeekProgressBar\": false,\n"
            "    \"highlightWeekends\": false,\n"
            "    \"use24HourClock\": false,\n"
            "    \"numeralSystem\": \"latin\",\n"
            "    \"dailyCapacityMinutes\": -1,\n"
            "    \"busyDayCapacityMinutes\": 0,\n"
            "    \"defaultTaskDurationMinutes\": 0,\n"
            "    \"weekStartDay\": 9,\n"
            "    \"workdayStartHour\": 25,\n"
            "    \"offlineSmartParser\": false,\n"
            "    \"overloadWarningEnabled\": false,\n"
            "    \"nativeMicaBackdrop\": true,\n"
            "    \"onboardingCompleted\": true,\n"
            "    \"guestDisplayName\": \"a\\\"b\\\\c\\nd\"\n"
            "  }");
}

TEST(PreferencesText, AbsentMembersNullsAndFailures) {
  // The last three members may be absent. They then read as false, false and nullopt.
  JsonValue three = *parse_json_text(kBuiltinCompact);
  three.erase("nativeMicaBackdrop");
  three.erase("onboardingCompleted");
  three.erase("guestDisplayName");
  auto p = app_preferences_from_text(json_compact_text(three));
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->native_mica_backdrop);
  EXPECT_FALSE(p->onboarding_completed);
  EXPECT_EQ(p->guest_display_name, std::nullopt);

  // useCase may be absent or null. Both give nullopt, and writing it back puts an explicit null in
  // place rather than leaving the key out.
  for (const std::string& text : {prefs_without("useCase"), prefs_with("useCase", "null")}) {
    auto none = app_preferences_from_text(text);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->use_case, std::nullopt);
    EXPECT_NE(app_preferences_to_text(*none).find(R"("useCase":null,)"), std::string::npos);
  }

  struct Case {
    std::string text;
    std::string expected;
  };
  // weekStartDay is read as an unsigned byte, so 256 and -1 fail while 0 and 9 pass with no
  // day-of-week check. Key matching is exact, so "calendarsystem" is ignored and reported missing.
  // A duplicate key is reported before any missing field.
  const std::vector<Case> cases = {
      {prefs_with("nativeMicaBackdrop", "null"), "invalid type: null, expected a boolean"},
      {prefs_with("themeMode", R"("auto")"), "unknown variant `auto`, expected one of `system`, `light`, `dark`"},
      {prefs_with("weekStartDay", "256"), "invalid value: integer `256`, expected u8"},
      {prefs_with("weekStartDay", "-1"), "invalid value: integer `-1`, expected u8"},
      {prefs_with("dailyCapacityMinutes", "2147483648"), "invalid value: integer `2147483648`, expected i32"},
      {prefs_with("dailyCapacityMinutes", "240.5"), "invalid type: floating point `240.5`, expected i32"},
      {prefs_without("calendarSystem"), "missing field `calendarSystem`"},
      {prefs_without("overloadWarningEnabled"), "missing field `overloadWarningEnabled`"},
      {R"({"locale":"fa","calendarsystem":"jalali"})", "missing field `calendarSystem`"},
      {R"({"locale":"fa","locale":"en"})", "duplicate field `locale`"},
      {prefs_with("weekStartDay", "0"), "ok"},
      {prefs_with("weekStartDay", "9"), "ok"},
      {prefs_with("dailyCapacityMinutes", "-30"), "ok"},
      {"\"prefs\"", "invalid type: string \"prefs\", expected struct AppPreferences"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(app_preferences_from_text(c.text)), c.expected) << c.text;
  // Odd numbers come back unchanged.
  auto odd = app_preferences_from_text(prefs_with("weekStartDay", "0"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->week_start_day, 0);
  EXPECT_NE(app_preferences_to_text(*odd).find(R"("weekStartDay":0,)"), std::string::npos);
}

TEST(PreferencesText, ArrayFormNeedsNineteenElements) {
  // The first nineteen positions are required. The last three (the backdrop flag, the onboarding
  // flag and the display name) take their defaults when left off.
  const std::string nineteen =
      R"(["en","gregorian","dark","classic","lime",null,false,true,true,true,true,"latin",300,90,30,1,8,true,false)";
  auto p = app_preferences_from_text(nineteen + "]");
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->locale, Locale::En);
  EXPECT_EQ(p->use_case, std::nullopt);
  EXPECT_EQ(p->week_start_day, 1);
  EXPECT_FALSE(p->overload_warning_enabled);
  EXPECT_FALSE(p->native_mica_backdrop);
  EXPECT_FALSE(p->onboarding_completed);
  EXPECT_EQ(p->guest_display_name, std::nullopt);

  // Cutting at the last comma drops the overloadWarningEnabled element, so position 18 is the
  // first missing required one.
  const std::string eighteen = nineteen.substr(0, nineteen.rfind(','));
  EXPECT_EQ(outcome(app_preferences_from_text(eighteen + "]")),
            "invalid length 18, expected struct AppPreferences with 22 elements");
  // All twenty-two elements are accepted, and a twenty-third element fails as trailing characters.
  auto full = app_preferences_from_text(nineteen + R"(,true,true,"guest"])");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->guest_display_name, "guest");
  EXPECT_EQ(outcome(app_preferences_from_text(nineteen + R"(,true,true,"guest",1])")), "trailing characters");
}

}  // namespace
}  // namespace velto
