// The assistant conversation (history, plan snapshot, failures, late answers) and applying
// its proposals, against the fake service.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "storage/entity_savers.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/assistant_conversation.hpp"
#include "ui/app/assistant_proposals.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/sync_control.hpp"

namespace velto::test {
namespace {

// Paths the tests script answers for and count requests to.
constexpr std::string_view kChatPath = "/v1/ai/assistant/chat";
constexpr std::string_view kStatusPath = "/v1/ai/assistant/status";
// 2025-01-15 10:00:00 UTC.
constexpr int64_t kMidJanuaryMs = 1'736'935'200'000;

// Assistant tests on top of PlanOpsFixture, with helpers to script the chat answer, submit text,
// and find the requests and items that result.
class Assistant : public PlanOpsFixture {
 protected:
  // Tests that need a different start time pass it here.
  explicit Assistant(int64_t start_ms = kMorningMs) : PlanOpsFixture(start_ms) {}

  // Built, with the start-up status request answered (404) and forgotten.
  void build_quiet_guest() {
    build_guest();
    ASSERT_TRUE(harness_.run_until_parked());
    fake_.clear_log();
  }
  // Scripts the profile request answered at start, builds signed in and waits, then clears the
  // request log so later counts start from zero.
  void build_quiet_signed_in() {
    // The profile load of the start answers with the account's name.
    fake_.script("GET", "/v1/auth/me",
                 FakeAnswer::json(200, R"({"id":"user-1","email":"sara@example.com","displayName":"Sara"})"));
    build_signed_in();
    ASSERT_TRUE(harness_.run_until_parked());
    fake_.clear_log();
  }

  // With hold set, the answer waits until fake_.release(), so a test can act while the request is
  // in flight.
  void answer_chat(int status, std::string body, bool hold = false) {
    FakeAnswer a = FakeAnswer::json(status, std::move(body));
    a.hold = hold;
    fake_.script("POST", std::string(kChatPath), std::move(a));
  }
  // Types into the assistant input and runs submit_assistant_input on it.
  void submit(const std::string& text) {
    type_into(app().assistant_input, text);
    run(&ui::submit_assistant_input);
  }
  std::vector<RecordedRequest> chat_requests() const { return fake_.requests_to("POST", kChatPath); }
  // Parses the body of the latest chat request. If there is none, the EXPECT fails and an empty
  // value is returned.
  nlohmann::ordered_json last_chat_body() const {
    auto requests = chat_requests();
    EXPECT_FALSE(requests.empty());
    return requests.empty() ? nlohmann::ordered_json{} : nlohmann::ordered_json::parse(requests.back().body);
  }
  // Waits until the fake has seen `count` chat requests (the answer may be held).
  void wait_for_chat_requests(std::size_t count) {
    // Polls up to 2000 times at 5 ms, about 10 s, because the request reaches the service in the
    // background while the test thread waits.
    for (int i = 0; i < 2000 && chat_requests().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(chat_requests().size(), count);
  }

  // Runs apply_assistant_action with the given key and optional slot, then settles the background
  // work.
  void apply(const std::string& key, const AssistantAction& action,
             const AssistantSlotCandidate* slot = nullptr) {
    with_app(
        [&](ui::VeltoApp& a, ui::AppContext& cx) { ui::apply_assistant_action(a, cx, key, action, slot); });
    settle();
  }
  // The returned pointer points into app().items and is valid only until the items change.
  const PlannerItem* item_with_id(const std::string& id) const {
    const auto& items = app().items;
    auto it = std::find_if(items.begin(), items.end(), [&](const PlannerItem& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
  }
  const PlannerItem* item_titled(const std::string& title) const {
    const auto& items = app().items;
    auto it =
        std::find_if(items.begin(), items.end(), [&](const PlannerItem& i) { return i.title == title; });
    return it == items.end() ? nullptr : &*it;
  }
};

AssistantAction action_of(std::string type) {
  AssistantAction a;
  a.id = "a1";
  a.type = std::move(type);
  return a;
}

// Even n gives a user entry and odd n an assistant one, with content "turn n".
ui::ChatEntry entry_of(int n, bool is_error) {
  ui::ChatEntry e;
  e.id = "e" + std::to_string(n);
  e.role = n % 2 == 0 ? "user" : "assistant";
  e.content = "turn " + std::to_string(n);
  e.is_error = is_error;
  return e;
}

// Worked history: entries 3, 7, 11, 15, 19 and 23 are failures. The ten newest of the rest are 24,
// 22, 21, 20, 18, 17, 16, 14, 13 and 12, sent oldest first, so the first is a user turn. The new
// text goes in message, trimmed, not in history, and the GoalBreakdown mode goes as the
// goal_breakdown intent.
TEST_F(Assistant, SendsTheTenNewestNonFailuresAndKeepsTheAnswer) {
  build_quiet_guest();
  // 25 entries; every fourth one is a failure entry.
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    for (int n = 0; n < 25; ++n) a.chat.push_back(entry_of(n, n % 4 == 3));
    a.assistant_mode = ui::AssistantMode::GoalBreakdown;
  });
  answer_chat(200, R"({"conversationId":"conv-7","reply":"Here is a plan","mode":"auto",
      "actions":[{"id":"x","type":"create_goal","title":"Run"},{"type":"busy_day","date":"2025-12-09"}]})");
  submit("  plan my week  ");
  // The busy flag is set and the input cleared at once, before any answer arrives.
  EXPECT_TRUE(app().assistant_busy);
  EXPECT_EQ(text_of(app().assistant_input), "");
  ASSERT_TRUE(harness_.run_until_parked());

  const auto body = last_chat_body();
  EXPECT_EQ(body.at("message"), "plan my week");
  EXPECT_EQ(body.at("intent"), "goal_breakdown");
  EXPECT_FALSE(body.contains("conversationId"));
  std::vector<std::string> sent;
  for (const auto& turn : body.at("history")) sent.push_back(turn.at("content").get<std::string>());
  const std::vector<std::string> expected = {"turn 12", "turn 13", "turn 14", "turn 16", "turn 17",
                                             "turn 18", "turn 20", "turn 21", "turn 22", "turn 24"};
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(body.at("history").front().at("role"), "user");

  const auto& chat = app().chat;
  // The 25 earlier entries plus the user's message and the reply.
  ASSERT_EQ(chat.size(), 27u);
  EXPECT_EQ(chat[25].role, "user");
  EXPECT_EQ(chat[25].content, "plan my week");
  EXPECT_EQ(chat[26].role, "assistant");
  EXPECT_EQ(chat[26].content, "Here is a plan");
  ASSERT_EQ(chat[26].actions.size(), 2u);
  EXPECT_EQ(chat[26].actions[1].type, "busy_day");
  // The reply gets a new 36-character id of its own.
  EXPECT_EQ(chat[26].id.size(), 36u);
  EXPECT_NE(chat[26].id, chat[25].id);
  EXPECT_FALSE(app().assistant_busy);
  EXPECT_EQ(app().conversation_id, "conv-7");

  // The next message continues the conversation; an empty id in its answer keeps the old one.
  answer_chat(200, R"({"conversationId":"","reply":""})");
  submit("and next week?");
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(last_chat_body().at("conversationId"), "conv-7");
  EXPECT_EQ(app().conversation_id, "conv-7");
  // An empty reply is still added as an entry.
  EXPECT_EQ(app().chat.back().content, "");
  // As a guest, no userName field and no Authorization header are sent.
  EXPECT_FALSE(last_chat_body().contains("userName"));
  EXPECT_FALSE(chat_requests().back().has_header("Authorization"));
}

// Blank text sends nothing and stays in the input. While a request is held, both a second submit
// and send_assistant_message are ignored, and the submitted text stays in the input.
TEST_F(Assistant, BlankOrBusyInputSendsNothingAndKeepsTheText) {
  build_quiet_guest();
  submit("   ");
  EXPECT_TRUE(app().chat.empty());
  EXPECT_EQ(text_of(app().assistant_input), "   ");

  answer_chat(200, R"({"reply":"ok"})", /*hold=*/true);
  submit("first");
  wait_for_chat_requests(1);
  submit("second");
  EXPECT_EQ(text_of(app().assistant_input), "second");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::send_assistant_message(a, cx, "from a starter card", ui::AssistantMode::Auto);
  });
  // While its answer is held, only the first user message is in the chat.
  EXPECT_EQ(app().chat.size(), 1u);
  fake_.release();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(chat_requests().size(), 1u);
  // After release there was one request in all, and the chat holds that message and its reply.
  EXPECT_EQ(app().chat.size(), 2u);
}

// A failed request adds one assistant entry marked as an error, with no actions. Its text is a
// fixed line in the language in force, then a newline and the detail in parentheses: messageEn in
// English, message in Persian, or a text built from the status when the body has neither, as with
// "oops". The conversation id stays.
TEST_F(Assistant, FailureEntriesHaveTheExactTextsAndAreNeverSentBack) {
  struct Case {
    Locale locale;
    int status;
    std::string body;
    std::string content;
  };
  const Case cases[] = {
      {Locale::En, 503, R"({"message":"سرویس مشغول است","messageEn":"Service is busy"})",
       "Could not reach Quoli right now. Check your internet connection or use Offline Quick Capture.\n"
       "(Service is busy)"},
      {Locale::Fa, 503, R"({"message":"سرویس مشغول است","messageEn":"Service is busy"})",
       "ارتباط با کوالی برقرار نشد. از ثبت سریع آفلاین یا تلاش مجدد استفاده کنید.\n(سرویس مشغول است)"},
      {Locale::En, 500, "oops",
       "Could not reach Quoli right now. Check your internet connection or use Offline Quick Capture.\n"
       "(AI assistant request failed (500))"},
  };
  build_quiet_guest();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.prefs.locale = c.locale;
      // start_new_chat empties the chat before each case, and the id set after it must survive the
      // failure.
      ui::start_new_chat(a, cx);
      a.conversation_id = "kept";
    });
    answer_chat(c.status, c.body);
    submit("hello");
    ASSERT_TRUE(harness_.run_until_parked());
    ASSERT_EQ(app().chat.size(), 2u);
    const ui::ChatEntry& failure = app().chat[1];
    EXPECT_EQ(failure.role, "assistant");
    EXPECT_TRUE(failure.is_error);
    EXPECT_TRUE(failure.actions.empty());
    EXPECT_EQ(failure.content, c.content);
    EXPECT_FALSE(app().assistant_busy);
    EXPECT_EQ(app().conversation_id, "kept");
  }
  answer_chat(200, R"({"reply":"back"})");
  submit("again");
  ASSERT_TRUE(harness_.run_until_parked());
  // Each case began a new chat, so only the last case's "hello" and its failure remain, and
  // history carries "hello" alone.
  const auto history = last_chat_body().at("history");
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].at("content"), "hello");
}

// The golden text includes each record type's default field values, such as kind, colour token,
// duration and version, so changing a default changes this text. todayIso comes from a.today and
// nowTime from the argument.
TEST_F(Assistant, PlanSnapshotMatchesItsGoldenText) {
  build_quiet_guest();
  std::string snapshot;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) {
    a.today = "2025-12-06";
    a.prefs.locale = Locale::En;
    a.prefs.calendar_system = CalendarSystem::Jalali;
    a.prefs.use_case = std::nullopt;
    a.prefs.daily_capacity_minutes = 300;
    a.prefs.busy_day_capacity_minutes = 90;
    a.prefs.week_start_day = 6;
    DailyTimeBlock block;
    block.id = "b1";
    block.title = "Work";
    block.weekdays = {1, 2};
    block.start_minute = 540;
    block.end_minute = 1020;
    a.daily_blocks = {block};
    PlannerItem item;
    item.id = "i1";
    item.title = "Write";
    item.scheduled_date = "2025-12-06";
    item.start_minute = 600;
    a.items = {item};
    BusyDay day;
    day.id = "busy-2025-12-08";
    day.date = "2025-12-08";
    day.level = BusyLevel::Busy;
    day.available_minutes = 60;
    a.busy_days = {day};
    Goal goal;
    goal.id = "g1";
    goal.title = "Run";
    a.goals = {goal};
    // dump() with no indent gives the compact text compared below.
    snapshot = ui::assistant_plan_snapshot(a, "09:30").dump();
  });
  // Top-level keys in their fixed order; each record in its own JSON form.
  const std::string golden =
      R"({"todayIso":"2025-12-06","nowTime":"09:30","locale":"en","calendarSystem":"jalali","useCase":null,)"
      R"("dailyBlocks":[{"id":"b1","title":"Work","kind":"fixed_work","isFixed":false,"weekdays":[1,2],)"
      R"("startMinute":540,"endMinute":1020,"goalId":null,"colorToken":"mint","isEnabled":true,"sortOrder":0,)"
      R"("createdAt":0,"updatedAt":0,"version":1}],)"
      R"("settings":{"defaultDailyCapacityMinutes":300,"busyDayCapacityMinutes":90,"weekStartDay":6},)"
      R"("items":[{"id":"i1","ownerId":null,"title":"Write","notes":null,"kind":"task","status":"todo",)"
      R"("scheduledDate":"2025-12-06","endDate":null,"startMinute":600,"durationMinutes":45,"dueAt":null,)"
      R"("reminderAt":null,"isPinned":false,"priority":0,"goalId":null,"boardId":null,"boardColumnId":null,)"
      R"("recurrenceRule":null,"sortOrder":0,"completedAt":null,"createdAt":0,"updatedAt":0,"version":1}],)"
      R"("busyDays":[{"id":"busy-2025-12-08","date":"2025-12-08","level":"busy","availableMinutes":60,"label":null}],)"
      R"("goals":[{"id":"g1","ownerId":null,"title":"Run","description":null,"periodType":"month","targetDate":null,)"
      R"("status":"active","isPinnedToWeek":true,"colorToken":"jade","sortOrder":0,"version":1}]})";
  EXPECT_EQ(snapshot, golden);
}

// Items are cut to the first 120 in list order, i0 to i119, while busy days are sent whole.
TEST_F(Assistant, SnapshotSendsOnlyTheFirst120ItemsAndTheRestWhole) {
  build_quiet_guest();
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    a.items.resize(150);
    for (int i = 0; i < 150; ++i) a.items[i].id = "i" + std::to_string(i);
    a.busy_days.resize(3);
    a.prefs.use_case = UseCase::GeneralGoals;
    a.prefs.locale = Locale::Fa;
    a.prefs.calendar_system = CalendarSystem::Gregorian;
  });
  const auto snapshot = ui::assistant_plan_snapshot(app(), "23:59");
  ASSERT_EQ(snapshot.at("items").size(), 120u);
  EXPECT_EQ(snapshot.at("items").back().at("id"), "i119");
  EXPECT_EQ(snapshot.at("busyDays").size(), 3u);
  EXPECT_EQ(snapshot.at("useCase"), "general_goals");
  EXPECT_EQ(snapshot.at("locale"), "fa");
  EXPECT_EQ(snapshot.at("calendarSystem"), "gregorian");
}

// Starting a new chat while a request is held clears the chat, the conversation id and the applied
// keys at once. The busy flag stays until the request ends, and the late answer then adds nothing
// and sets no id.
TEST_F(Assistant, LateAnswerAfterNewChatIsDropped) {
  build_quiet_guest();
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.conversation_id = "old"; });
  answer_chat(200, R"({"conversationId":"conv-late","reply":"late",
      "actions":[{"id":"a","type":"create_goal"}]})",
              /*hold=*/true);
  submit("hello");
  wait_for_chat_requests(1);
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    // A key added just before start_new_chat, to show that it clears applied_actions.
    a.applied_actions.insert("k");
    ui::start_new_chat(a, cx);
  });
  EXPECT_TRUE(app().chat.empty());
  EXPECT_FALSE(app().conversation_id.has_value());
  EXPECT_TRUE(app().applied_actions.empty());
  EXPECT_TRUE(app().assistant_busy);  // the request still runs

  fake_.release();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_TRUE(app().chat.empty());
  EXPECT_FALSE(app().conversation_id.has_value());
  EXPECT_FALSE(app().assistant_busy);

  // The new conversation starts without history or id.
  answer_chat(200, R"({"reply":"fresh"})");
  submit("new topic");
  ASSERT_TRUE(harness_.run_until_parked());
  // The dropped answer left no history and no id for the next request.
  EXPECT_TRUE(last_chat_body().at("history").empty());
  EXPECT_FALSE(last_chat_body().contains("conversationId"));
  ASSERT_EQ(app().chat.size(), 2u);
  EXPECT_EQ(app().chat[1].content, "fresh");
}

// Signs out while a chat request is held. The busy flag is freed at once, a message sent after
// sign-out is answered, and the late answer from before adds nothing. The chat keeps the earlier
// user message, so it ends with three entries.
TEST_F(Assistant, LateAnswerAfterSignOutChangesNothing) {
  build_quiet_signed_in();
  // The account's profile, as the service keeps it, has no name; give it one.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.user.display_name = "Sara"; });
  answer_chat(200, R"({"conversationId":"conv-late","reply":"late"})", /*hold=*/true);
  submit("hello");
  wait_for_chat_requests(1);
  // The request made while signed in carried a bearer token.
  EXPECT_TRUE(chat_requests()[0].header("Authorization").value_or("").starts_with("Bearer "));
  // Scripted for the status request that sign_out makes.
  fake_.script("GET", std::string(kStatusPath), FakeAnswer::json(200, R"({"enabled":true,"suggestions":[]})"));
  run(&ui::sign_out);
  EXPECT_FALSE(app().assistant_busy);  // the new session frees the flag
  answer_chat(200, R"({"reply":"second"})", /*hold=*/true);
  submit("after sign-out");
  wait_for_chat_requests(2);
  EXPECT_TRUE(app().assistant_busy);

  fake_.release();
  ASSERT_TRUE(harness_.run_until_parked());
  ASSERT_EQ(app().chat.size(), 3u);
  EXPECT_EQ(app().chat[0].content, "hello");
  EXPECT_EQ(app().chat[1].content, "after sign-out");
  EXPECT_EQ(app().chat[2].content, "second");
  // The late answer's conversation id was dropped with it, and the later answer has none.
  EXPECT_FALSE(app().conversation_id.has_value());
  EXPECT_FALSE(app().assistant_busy);
  // Signing out asked for the status again, now without a token.
  const auto status = fake_.requests_to("GET", kStatusPath);
  // build_quiet_signed_in cleared the log, so this is only the request sign_out made.
  ASSERT_EQ(status.size(), 1u);
  EXPECT_FALSE(status[0].has_header("Authorization"));
  EXPECT_TRUE(app().assistant_status.has_value());
}

// The status is requested at start with the device id in the query. A failed refresh keeps the
// last good status, suggestions included.
TEST_F(Assistant, StatusIsAskedAtStartAndAFailureKeepsTheLastOne) {
  fake_.script("GET", std::string(kStatusPath),
               FakeAnswer::json(200, R"({"enabled":true,"available":true,"mode":"llm","suggestions":[
                 {"id":"s1","labelFa":"ا","labelEn":"A","promptFa":"پ","promptEn":"P"}]})"));
  build_guest();
  ASSERT_TRUE(harness_.run_until_parked());
  ASSERT_TRUE(app().assistant_status.has_value());
  ASSERT_EQ(app().assistant_status->suggestions.size(), 1u);
  EXPECT_EQ(fake_.requests_to("GET", kStatusPath).at(0).query, "deviceId=" + app().device_id);

  fake_.script("GET", std::string(kStatusPath), FakeAnswer::json(500, "{}"));
  run(&ui::refresh_assistant_status);
  ASSERT_TRUE(harness_.run_until_parked());
  ASSERT_TRUE(app().assistant_status.has_value());
  EXPECT_EQ(app().assistant_status->suggestions.at(0).id, "s1");
}

// ---- Proposals ----

TEST_F(Assistant, BusyDayProposals) {
  build_quiet_guest();
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    a.prefs.busy_day_capacity_minutes = 90;
    a.prefs.locale = Locale::En;
  });
  // A date alone gives a Busy day with the busy-day capacity (90 here) and the id "busy-" plus the
  // date.
  AssistantAction only_date = action_of("set_busy_day");
  only_date.date = "2025-12-09";
  apply("k1", only_date);
  // The date is not a valid date, so fromDate is used, and the level, minutes and label are taken
  // as given.
  AssistantAction from_date = action_of("busy_day");
  from_date.date = "not a date";
  from_date.from_date = "2025-12-10";
  from_date.level = "unavailable";
  from_date.available_minutes = 15;
  from_date.label = "Trip";
  apply("k2", from_date);
  apply("k3", action_of("busy_day"));

  auto day = [&](const std::string& date) -> const BusyDay* {
    for (const auto& d : app().busy_days)
      if (d.date == date) return &d;
    return nullptr;
  };
  ASSERT_NE(day("2025-12-09"), nullptr);
  EXPECT_EQ(day("2025-12-09")->id, "busy-2025-12-09");
  EXPECT_EQ(day("2025-12-09")->level, BusyLevel::Busy);
  EXPECT_EQ(day("2025-12-09")->available_minutes, 90);
  ASSERT_NE(day("2025-12-10"), nullptr);
  EXPECT_EQ(day("2025-12-10")->level, BusyLevel::Unavailable);
  EXPECT_EQ(day("2025-12-10")->available_minutes, 15);
  EXPECT_EQ(day("2025-12-10")->label, "Trip");
  EXPECT_NE(day("2025-12-06"), nullptr);  // no date at all: today
  // Each key is marked as applied once its change is saved.
  EXPECT_EQ(app().applied_actions, (std::set<std::string>{"k1", "k2", "k3"}));
  EXPECT_EQ(app().notice, "Assistant proposal applied to your schedule ✓");
  EXPECT_TRUE(outbox().empty());  // the local guest queues nothing
  EXPECT_EQ(sync_runs(), 0u);
}

// Starts mid-January so that 30 days later falls in the next month: day 15 plus 30 days, with 31
// days in January, is day 14 of February.
class AssistantInJanuary : public Assistant {
 protected:
  AssistantInJanuary() : Assistant(kMidJanuaryMs) {}
};

// Applying the same key twice makes two goals with different ids; applied_actions is a set, so the
// key appears once. With no title, the English built-in title is used, and the notes become the
// description.
TEST_F(AssistantInJanuary, GoalTargetsThirtyDaysOnAndOneKeyTwiceGivesTwoGoals) {
  build_quiet_guest();
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
  const std::size_t before = app().goals.size();
  AssistantAction goal = action_of("create_goal");
  goal.notes = "three runs a week";
  apply("same", goal);
  apply("same", goal);
  std::vector<const Goal*> made;
  for (const auto& g : app().goals)
    if (g.title == "Suggested Goal") made.push_back(&g);
  ASSERT_EQ(app().goals.size(), before + 2);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0]->id, made[1]->id);
  for (const Goal* g : made) {
    EXPECT_EQ(g->target_date, "2025-02-14");
    EXPECT_EQ(g->color_token, "mint");
    EXPECT_TRUE(g->is_pinned_to_week);
    EXPECT_EQ(g->period_type, GoalPeriod::Month);
    EXPECT_EQ(g->description, "three runs a week");
    // A guest's goal has no owner.
    EXPECT_FALSE(g->owner_id.has_value());
  }
  EXPECT_EQ(app().applied_actions.count("same"), 1u);
}

TEST_F(Assistant, ItemCreateUpdateRescheduleAndSlot) {
  build_quiet_guest();
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::Fa; });
  PlannerItem loaded;
  loaded.id = "item-1";
  loaded.title = "Old title";
  loaded.notes = "keep";
  loaded.kind = ItemKind::Event;
  loaded.scheduled_date = "2025-12-01";
  loaded.start_minute = 480;
  loaded.duration_minutes = 30;
  loaded.is_pinned = true;
  loaded.version = 4;
  // Saved with version 4 straight to the store, then loaded into the app by the reload below.
  ASSERT_TRUE(save_planner_item(*store_, loaded.id, loaded, 4, false).has_value());
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
  settle();

  // Create: no title at all gives the Persian built-in one.
  AssistantAction create = action_of("create_item");
  create.scheduled_date = "2025-12-11";
  create.duration_minutes = 5;  // raised to the shortest duration
  apply("c", create);
  // The action has no title and Persian is in force, so the built-in Persian title is used; the
  // notice below is in Persian too.
  const PlannerItem* created = item_titled("کار پیشنهادی دستیار");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->scheduled_date, "2025-12-11");
  // The 5 minutes asked for became 15.
  EXPECT_EQ(created->duration_minutes, 15);
  EXPECT_EQ(created->status, ItemStatus::Todo);
  EXPECT_EQ(app().notice, "پیشنهاد دستیار روی برنامه شما اعمال شد ✓");

  // Update with only a title: the date and everything else stay.
  AssistantAction update = action_of("update_item");
  update.item_id = "item-1";
  update.title = "New title";
  apply("u", update);
  const PlannerItem* updated = item_with_id("item-1");
  ASSERT_NE(updated, nullptr);
  // Only the title changed.
  EXPECT_EQ(updated->title, "New title");
  EXPECT_EQ(updated->scheduled_date, "2025-12-01");
  EXPECT_EQ(updated->start_minute, 480);
  EXPECT_EQ(updated->duration_minutes, 30);
  EXPECT_TRUE(updated->is_pinned);
  EXPECT_EQ(updated->kind, ItemKind::Event);
  EXPECT_EQ(updated->notes, "keep");

  // Reschedule: toDate wins over fromDate.
  AssistantAction reschedule = action_of("reschedule_item");
  reschedule.item_id = "item-1";
  reschedule.from_date = "2025-12-01";
  reschedule.to_date = "2025-12-12";
  apply("r", reschedule);
  EXPECT_EQ(item_with_id("item-1")->scheduled_date, "2025-12-12");
  EXPECT_EQ(item_with_id("item-1")->title, "New title");

  // A slot of a proposal without an item id: a new item on the slot's day and minute, named by
  // the proposal's item title, with the slot's reason as notes. Only the slot key is marked.
  AssistantAction suggest = action_of("create_item");
  suggest.item_title = "Deep work";
  suggest.start_minute = 600;
  AssistantSlotCandidate slot;
  slot.date = "2025-12-13";
  slot.start_minute = 2000;  // held to the day's last minute
  slot.label = "Sat";
  slot.reason = "free morning";
  suggest.candidates = {slot};
  // The key passed is the slot's own key, in the form assistant_slot_key makes.
  apply("s-c0", suggest, &slot);
  const PlannerItem* picked = item_titled("Deep work");
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->scheduled_date, "2025-12-13");
  // 2000 is past the end of the day, so it is held at 1439, that is 24 × 60 − 1.
  EXPECT_EQ(picked->start_minute, 1439);
  EXPECT_EQ(picked->notes, "free morning");
  // Only the four keys passed to apply are marked; applying the slot marks no separate action key.
  EXPECT_EQ(app().applied_actions, (std::set<std::string>{"c", "u", "r", "s-c0"}));
}

// When signed in, a proposal's item gets the account's user id as its owner, and one sync run
// pushes it as a single planner_items UPSERT.
TEST_F(Assistant, SignedInProposalIsQueuedAndSynced) {
  build_quiet_signed_in();
  AssistantAction create = action_of("create_item");
  create.title = "Call the bank";
  apply("k", create);
  const PlannerItem* item = item_titled("Call the bank");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->owner_id, account_.user_id);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(sync_runs(), 1u);
  EXPECT_EQ(pushed(), (std::vector<std::pair<std::string, std::string>>{{"planner_items", "UPSERT"}}));
}

// With record writes failing, applying adds no goal, marks no key, shows the English
// could-not-save notice and starts no sync.
TEST_F(Assistant, FailedSaveIsNotMarkedApplied) {
  build_quiet_signed_in();
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
  fail_record_writes();
  const std::size_t goals = app().goals.size();
  apply("k", action_of("create_goal"));
  EXPECT_TRUE(app().applied_actions.empty());
  EXPECT_EQ(app().goals.size(), goals);
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.en));
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(sync_runs(), 0u);
}

// An action key joins the entry id, action id and index with hyphens, so an empty action id leaves
// two hyphens together. A slot key adds "-c" and the slot index.
TEST(AssistantKeys, ActionAndSlotKeys) {
  EXPECT_EQ(ui::assistant_action_key("e1", "a", 0), "e1-a-0");
  EXPECT_EQ(ui::assistant_action_key("e1", "", 2), "e1--2");
  EXPECT_EQ(ui::assistant_slot_key("e1-a-0", 3), "e1-a-0-c3");
}

}  // namespace
}  // namespace velto::test
