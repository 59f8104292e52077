// The assistant screen: greeting and starter cards, mode chips, sending, the conversation with
// its proposal and slot cards, New Chat and the language switch.

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/app/app_texts.hpp"
#include "ui/app/assistant_proposals.hpp"
#include "ui/views/assistant/assistant_view_fixture.hpp"

namespace velto::test {
namespace {

// A plain subclass so that TEST_F names read as tests of the assistant view.
class AssistantView : public AssistantViewFixture {};

struct Starter {
  std::string id, label, prompt;
};

// The built-in cards as a person reads them, with the zero-width non-joiners of standard Persian.
const Starter kEnglishStarters[] = {
    {"pick_best_spot", "Pick best spot",
     "Pick the best free spot this week for a 90-minute deep work session."},
    {"organize_week", "Organize my week", "Review and organize my week into a realistic, calm plan."},
    {"rebalance_busy", "Rebalance busy days",
     "Find overloaded days and suggest moving unpinned tasks to lighter days."},
    {"goal_breakdown", "Break down a goal",
     "Break down my active goal into 3\u20135 timed actionable steps."},
};
// Same ids in the same order as the English table, so index i names the same card in both
// languages.
const Starter kPersianStarters[] = {
    {"pick_best_spot", "بهترین زمان برای فعالیت جدید",
     "بهترین زمان خالی این هفته برای یک جلسه کار عمیق ۹۰ دقیقه\u200cای کی است؟"},
    {"organize_week", "چیدمان و مرتب\u200cسازی هفته",
     "برنامه این هفته\u200cام را بررسی کن و یک چیدمان متعادل پیشنهاد بده."},
    {"rebalance_busy", "متعادل\u200cسازی روزهای شلوغ",
     "روزهای شلوغ این هفته را پیدا کن و کارهای غیرپین\u200cشده را جابه\u200cجا کن."},
    {"goal_breakdown", "خرد کردن هدف به گام\u200cها",
     "بر اساس اهداف فعالم، ۳ تا ۵ گام اجرایی با زمان پیشنهادی بچین."},
};

// Reading order of two boxes in a wrapping row: by line, then left to right (or right to left).
bool before(const ui::Bounds& a, const ui::Bounds& b, bool rtl) {
  // Example: in Persian, two boxes on the same line at x 500 and x 200: the one at 500 comes
  // first.
  if (a.y != b.y) return a.y < b.y;
  return rtl ? a.x > b.x : a.x < b.x;
}

// Runs the empty-state test once per locale.
class AssistantEmptyState : public AssistantView, public ::testing::WithParamInterface<Locale> {};

TEST_P(AssistantEmptyState, ShowsGreetingAndTheBuiltInCardsInOrder) {
  const bool fa = GetParam() == Locale::Fa;
  build_in(GetParam());
  mount();
  EXPECT_FALSE(has("ai-new-chat"));
  EXPECT_FALSE(has("ai-progress"));
  // Every id in the frame is unique, so find and press hit a single element.
  EXPECT_TRUE(window_->duplicate_ids().empty());
  EXPECT_EQ(text("ai-greeting-title"),
            fa ? "سلام! من کوالی هستم، دستیار هوشمند ولتو" : "Hi! I'm Quoli, your Velto planning owl");
  EXPECT_EQ(text("ai-invitation"),
            fa ? "چطور می\u200cتونم این هفته\u200cات رو ولتو کنم؟ یکی از پیشنهادهای زیر رو بزن یا هرچی دوست "
                 "داری بپرس."
               : "How can I help align your week? Pick a starter card below or ask me anything.");
  const Starter* starters = fa ? kPersianStarters : kEnglishStarters;
  // Each of the four cards shows its label, a newline and its prompt, is 320 wide, and follows the
  // previous card in reading order.
  for (int i = 0; i < 4; ++i) {
    const std::string id = "ai-sug-" + starters[i].id;
    EXPECT_EQ(text(id), starters[i].label + "\n" + starters[i].prompt);
    EXPECT_EQ(bounds(id).width, 320);
    if (i > 0) {
      EXPECT_TRUE(before(bounds("ai-sug-" + starters[i - 1].id), bounds(id), fa)) << id;
    }
  }
  EXPECT_EQ(text("ai-send-btn"), fa ? "ارسال به کوالی" : "Ask Quoli");
  // The greeting sits beside the owl: right of the text in English, left of it in Persian.
  const ui::Bounds greeting = bounds("ai-greeting");
  if (fa) {
    // In Persian the title ends within 100 px of the greeting's right edge; in English it starts
    // within 100 px of its left edge.
    EXPECT_GT(bounds("ai-greeting-title").right(), greeting.right() - 100);
  } else {
    EXPECT_LT(bounds("ai-greeting-title").x, greeting.x + 100);
  }
  // Persian runs the chips from Auto at the right and puts the send button left of the input.
  EXPECT_EQ(bounds("ai-int-Auto").x < bounds("ai-int-Chat").x, !fa);
  const ui::Bounds prompt = bounds("ai-prompt");
  const float send_x = bounds("ai-send-btn").x;
  // The send button starts left of the prompt's middle only in Persian.
  EXPECT_EQ(send_x < prompt.x + prompt.width / 2, fa);
}

INSTANTIATE_TEST_SUITE_P(Languages, AssistantEmptyState, ::testing::Values(Locale::En, Locale::Fa));

// The second "plan_day" shows as "ai-sug-plan_day-1", so ids stay unique and both cards keep their
// order.
TEST_F(AssistantView, StatusSuggestionsReplaceTheBuiltInCards) {
  build_in(Locale::En, R"({"enabled":true,"available":true,"mode":"llm","suggestions":[
      {"id":"plan_day","labelFa":"روز","labelEn":"Plan my day","promptFa":"روزم","promptEn":"Plan today"},
      {"id":"plan_day","labelFa":"باز","labelEn":"Again","promptFa":"دوباره","promptEn":"Once more"},
      {"id":"focus","labelFa":"تمرکز","labelEn":"Focus","promptFa":"ت","promptEn":"Find focus time"}]})");
  mount();
  EXPECT_EQ(text("ai-sug-plan_day"), "Plan my day\nPlan today");
  EXPECT_EQ(text("ai-sug-plan_day-1"), "Again\nOnce more");  // a repeated id keeps its place
  EXPECT_EQ(text("ai-sug-focus"), "Focus\nFind focus time");
  EXPECT_FALSE(has("ai-sug-pick_best_spot"));
  EXPECT_TRUE(window_->duplicate_ids().empty());

  // An empty list brings the built-in cards back.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.assistant_status->suggestions.clear(); });
  draw();
  EXPECT_TRUE(has("ai-sug-pick_best_spot"));
  EXPECT_TRUE(has("ai-sug-goal_breakdown"));
}

TEST(AssistantStarterModes, ModeFromTheCardId) {
  // Pins the mapping for the four built-in ids, three mixed ids, and ids that give Auto: an
  // uppercase id, the empty string and "chat".
  const std::pair<std::string, ui::AssistantMode> cases[] = {
      {"pick_best_spot", ui::AssistantMode::PickBestSpot},
      {"organize_week", ui::AssistantMode::OrganizePlan},
      {"rebalance_busy", ui::AssistantMode::OrganizePlan},
      {"goal_breakdown", ui::AssistantMode::GoalBreakdown},
      {"goal_spot", ui::AssistantMode::PickBestSpot},
      {"busy_goal", ui::AssistantMode::GoalBreakdown},
      {"org_busy", ui::AssistantMode::OrganizePlan},
      {"GOAL_SPOT", ui::AssistantMode::Auto},
      {"", ui::AssistantMode::Auto},
      {"chat", ui::AssistantMode::Auto},
  };
  for (const auto& [id, mode] : cases) EXPECT_EQ(ui::starter_card_mode(id), mode) << id;
}

TEST_F(AssistantView, ModeChipSelectsAndSendsNothingThenStarterUsesItsOwnMode) {
  build_in(Locale::En);
  mount();
  const std::string labels[] = {"Auto", "Best spot", "Organize", "Goal steps", "Chat"};
  const std::string ids[] = {"ai-int-Auto", "ai-int-PickBestSpot", "ai-int-OrganizePlan",
                             "ai-int-GoalBreakdown", "ai-int-Chat"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(text(ids[i]), labels[i]);
  // Auto is selected on start, marked by the accent background.
  EXPECT_EQ(background("ai-int-Auto"), palette().accent);

  press("ai-int-Chat");
  EXPECT_EQ(app().assistant_mode, ui::AssistantMode::Chat);
  EXPECT_EQ(background("ai-int-Chat"), palette().accent);
  EXPECT_NE(background("ai-int-Auto"), palette().accent);
  // Choosing a chip only changes the mode: no request is sent and no entry is added.
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_TRUE(chat_requests().empty());
  EXPECT_TRUE(app().chat.empty());

  answer_chat(R"({"reply":"one"})");
  type_into(app().assistant_input, "hello");
  press("ai-send-btn");
  settle();
  // A typed message goes out with the selected mode's intent, here "chat".
  EXPECT_EQ(chat_body(0).at("intent"), "chat");

  // New Chat clears the conversation, so the starter cards show again and can be pressed.
  press("ai-new-chat");
  answer_chat(R"({"reply":"two"})");
  // A starter card sends its own prompt with its own mode, "organize_plan" for rebalance_busy,
  // while the selected mode stays Chat.
  press("ai-sug-rebalance_busy");
  settle();
  EXPECT_EQ(chat_body(1).at("intent"), "organize_plan");
  EXPECT_EQ(chat_body(1).at("message"),
            "Find overloaded days and suggest moving unpinned tasks to lighter days.");
  EXPECT_EQ(app().assistant_mode, ui::AssistantMode::Chat);
}

TEST_F(AssistantView, SpacesOnlySendNothing) {
  build_in(Locale::En);
  mount();
  // A message of spaces only sends nothing, leaves the input as typed and keeps the empty state.
  type_into(app().assistant_input, "    ");
  press("ai-send-btn");
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_TRUE(chat_requests().empty());
  EXPECT_TRUE(app().chat.empty());
  EXPECT_EQ(text_of(app().assistant_input), "    ");
  EXPECT_TRUE(has("ai-sug-pick_best_spot"));
}

// Three actions with edge values in their slots: a candidate with no startMinute, start minutes 0,
// 2000 and -30, loads of 150 and -10, free minutes of 0 and 240, and an empty reason.
constexpr std::string_view kReply = R"({"conversationId":"c1","reply":"Here are my ideas","actions":[
  {"id":"a","type":"create_item","title":"Deep work","durationMinutes":90,"reason":"Your mornings are free",
   "candidates":[
     {"date":"2025-12-08","startMinute":545,"label":"Mon morning","loadPercentAfter":84,"freeMinutesAfter":90},
     {"date":"2025-12-09","label":"Tue","loadPercentAfter":85,"freeMinutesAfter":30}]},
  {"id":"b","type":"busy_day","date":"2025-12-10","label":"Conference"},
  {"id":"c","type":"suggest_slots","itemTitle":"Gym","reason":"",
   "candidates":[
     {"date":"2025-12-11","startMinute":0,"label":"Thu","loadPercentAfter":150,"freeMinutesAfter":0},
     {"date":"2025-12-12","startMinute":2000,"label":"Fri","loadPercentAfter":-10,"freeMinutesAfter":240},
     {"date":"2025-12-13","startMinute":-30,"label":"Sat","loadPercentAfter":0,"freeMinutesAfter":75}]}]})";

class AssistantConversation : public AssistantView {
 protected:
  // Sends "find me time" answered with kReply, checks the busy state before the answer is handled,
  // and keeps the id of the reply entry, chat[1].
  void converse(Locale locale = Locale::En) {
    build_in(locale);
    mount();
    answer_chat(std::string(kReply));
    type_into(app().assistant_input, "find me time");
    press("ai-send-btn");
    // Between press and settle the answer is not yet handled, so the button shows its sending
    // label and the progress element shows.
    EXPECT_EQ(text("ai-send-btn"), locale == Locale::En ? "Sending..." : "در حال ارسال...");
    EXPECT_TRUE(has("ai-progress"));
    settle();
    ASSERT_EQ(app().chat.size(), 2u);
    entry_ = app().chat[1].id;
  }
  std::string key(const std::string& action, int position) const {
    // Keys come from the entry id, the action id and its position in the list: a, b and c sit at
    // 0, 1 and 2.
    return ui::assistant_action_key(entry_, action, position);
  }
  std::string slot(const std::string& action, int position, int slot_position) const {
    // A slot key is built on its action's key and the slot's position within that action.
    return ui::assistant_slot_key(key(action, position), slot_position);
  }
  std::string entry_;
};

TEST_F(AssistantConversation, ReplyShowsPillsButtonsAndSlots) {
  converse();
  EXPECT_FALSE(has("ai-progress"));
  EXPECT_EQ(text("ai-send-btn"), "Ask Quoli");
  EXPECT_TRUE(has("ai-new-chat"));
  EXPECT_TRUE(window_->duplicate_ids().empty());

  // The user's bubble has no name row; the reply's has the owl and "Quoli".
  const std::string user_entry = "entry-" + app().chat[0].id;
  const std::string reply_entry = "entry-" + entry_;
  // The slash path goes through resolve, so it looks below the first element with the entry's id.
  EXPECT_FALSE(has(user_entry + "/bubble/name-row"));
  EXPECT_EQ(text(reply_entry + "/bubble/name-row"), "Quoli");
  EXPECT_EQ(text(reply_entry + "/bubble/message"), "Here are my ideas");
  EXPECT_EQ(background(user_entry + "/bubble"), palette().accent_soft);

  // create_item with candidates: its pill, its button, title, reason and both slots.
  const std::string a = "action-" + key("a", 0);
  EXPECT_EQ(text(a + "/type"), ui::assistant_action_label("create_item", false));
  EXPECT_EQ(text("apply-" + key("a", 0)), "Apply & Sync");
  EXPECT_EQ(text(a + "/title"), "Deep work");
  EXPECT_EQ(text(a + "/reason"), "Your mornings are free");
  EXPECT_TRUE(has("pick-" + slot("a", 0, 0)));
  EXPECT_TRUE(has("pick-" + slot("a", 0, 1)));
  // An action not yet applied has the border_strong border; applying turns it to success.
  EXPECT_EQ(style(a).border_color, palette().border_strong);

  // busy_day: its label and no button.
  const std::string b = "action-" + key("b", 1);
  EXPECT_EQ(text(b + "/type"), ui::assistant_action_label("busy_day", false));
  // busy_day and suggest_slots offer no apply button; suggest_slots offers a pick button per slot.
  EXPECT_FALSE(has("apply-" + key("b", 1)));
  EXPECT_EQ(text(b + "/title"), "Conference");

  // suggest_slots: the pill, no button, the item title, no reason line, three slots.
  const std::string c = "action-" + key("c", 2);
  EXPECT_EQ(text(c + "/type"), ui::assistant_action_label("suggest_slots", false));
  EXPECT_FALSE(has("apply-" + key("c", 2)));
  EXPECT_EQ(text(c + "/title"), "Gym");
  // An empty reason shows no reason line at all.
  EXPECT_FALSE(has(c + "/reason"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(has("pick-" + slot("c", 2, i))) << i;
  EXPECT_EQ(text("pick-" + slot("c", 2, 0)), "Pick & Sync Slot");
  EXPECT_EQ(bounds("slot-" + slot("c", 2, 0)).width, 230);
}

TEST_F(AssistantConversation, SlotLoadAndStartMinuteTables) {
  converse();
  struct Case {
    std::string slot;
    std::string load;
    bool high;
    float fill;
    std::string when;
    std::string free;
  };
  // Traced: start 545 is 9 h 5 m, "09:05"; a slot with no startMinute shows the date only. Load 85
  // counts as high and 84 does not. The fill is clamped: 150% fills the track, -10% leaves it
  // empty. Free minutes: 90 gives "1h 30m", 240 gives "4h", 0 gives "0h".
  const Case cases[] = {
      {slot("a", 0, 0), "84%", false, 0.84f, "2025-12-08 · 09:05", "Free after: 1h 30m"},
      {slot("a", 0, 1), "85%", true, 0.85f, "2025-12-09", "Free after: 30m"},
      {slot("c", 2, 0), "150%", true, 1.0f, "2025-12-11 · 00:00", "Free after: 0h"},
      {slot("c", 2, 1), "-10%", false, 0.0f, "2025-12-12 · 24:00", "Free after: 4h"},
      {slot("c", 2, 2), "0%", false, 0.0f, "2025-12-13 · 00:00", "Free after: 1h 15m"},
  };
  const ui::Palette p = palette();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.load);
    const std::string card = "slot-" + c.slot;
    EXPECT_EQ(text(card + "/load"), c.load);
    EXPECT_EQ(background(card + "/load"), c.high ? p.danger_soft : p.accent_soft);
    EXPECT_EQ(text_color(card + "/load"), c.high ? p.danger : p.accent);
    EXPECT_EQ(background(card + "/load-track/load-fill"), c.high ? p.danger : p.accent);
    EXPECT_NEAR(bounds(card + "/load-track/load-fill").width, bounds(card + "/load-track").width * c.fill,
                0.5f);
    EXPECT_EQ(text(card + "/when"), c.when);
    EXPECT_EQ(text(card + "/free"), c.free);
  }
  // Minutes past the day show "24:00" (1440 and 2000) and below zero show "00:00"; 1439 stays
  // "23:59".
  const std::pair<int32_t, std::string> minutes[] = {{0, "00:00"},    {545, "09:05"},  {1439, "23:59"},
                                                     {1440, "24:00"}, {2000, "24:00"}, {-30, "00:00"}};
  for (const auto& [minute, shown] : minutes) EXPECT_EQ(ui::slot_time_text(minute), shown) << minute;
}

TEST_F(AssistantConversation, PersianSlotKeepsAsciiLoadAndTimeButPersianFreeTime) {
  converse(Locale::Fa);
  const std::string card = "slot-" + slot("a", 0, 0);
  // Load and time keep ASCII digits in Persian, while the free time uses Persian words and digits.
  EXPECT_EQ(text(card + "/load"), "84%");
  EXPECT_EQ(text(card + "/when"), "2025-12-08 · 09:05");
  EXPECT_EQ(text(card + "/free"), "آزاد پس از ثبت: ۱ ساعت و ۳۰ دقیقه");
  EXPECT_EQ(text("pick-" + slot("a", 0, 0)), "انتخاب این زمان");
  EXPECT_EQ(text("apply-" + key("a", 0)), "اعمال روی برنامه");
  // The card header is mirrored (button on the left), the slot row is not.
  const std::string a = "action-" + key("a", 0);
  // In Persian the apply button sits within 20 px of the card's left edge and the type pill within
  // 20 px of its right.
  EXPECT_LT(bounds("apply-" + key("a", 0)).x, bounds(a).x + 20);
  EXPECT_GT(bounds(a + "/type").right(), bounds(a).right() - 20);
  // Lines of a column sit at the right.
  EXPECT_GT(bounds(a + "/title").right(), bounds(a).right() - 20);
  // The slot row keeps left-to-right order: the first slot stays left of the second.
  EXPECT_LT(bounds("slot-" + slot("a", 0, 0)).x, bounds("slot-" + slot("a", 0, 1)).x);
}

TEST_F(AssistantConversation, ApplyStoresTheRecordAndShowsApplied) {
  converse();
  press("apply-" + key("a", 0));
  settle();
  draw();
  const auto& items = app().items;
  // Applying creates a record with the action's title and its 90-minute duration.
  const auto it =
      std::find_if(items.begin(), items.end(), [](const PlannerItem& i) { return i.title == "Deep work"; });
  ASSERT_NE(it, items.end());
  EXPECT_EQ(it->duration_minutes, 90);
  EXPECT_FALSE(has("apply-" + key("a", 0)));
  EXPECT_EQ(text("applied-" + key("a", 0)), "Applied ✓");
  EXPECT_EQ(style("action-" + key("a", 0)).border_color, palette().success);
  // Its slots still offer their buttons.
  EXPECT_TRUE(has("pick-" + slot("a", 0, 0)));
}

TEST_F(AssistantConversation, PickingOneSlotMarksOnlyThatSlot) {
  converse();
  // Picks the Fri slot, whose start minute 2000 shows as "24:00".
  press("pick-" + slot("c", 2, 1));
  settle();
  draw();
  EXPECT_EQ(text("added-" + slot("c", 2, 1)), "Added ✓");
  EXPECT_TRUE(has("pick-" + slot("c", 2, 0)));
  EXPECT_TRUE(has("pick-" + slot("c", 2, 2)));
  // Only the slot is marked; the card's border stays border_strong.
  EXPECT_EQ(style("action-" + key("c", 2)).border_color, palette().border_strong);
  const auto& items = app().items;
  const auto it =
      std::find_if(items.begin(), items.end(), [](const PlannerItem& i) { return i.title == "Gym"; });
  ASSERT_NE(it, items.end());
  EXPECT_EQ(it->scheduled_date, "2025-12-12");
  // The stored start is 1439, the last minute of the day, not the 2000 the answer gave.
  EXPECT_EQ(it->start_minute, 1439);
  // Applying the proposal of a slot's card is another key: the create_item button stays.
  EXPECT_TRUE(has("apply-" + key("a", 0)));
}

// The conversation's entries are kept subtrees: a key typed in the prompt takes each from the
// last frame, and an entry whose proposal was applied, or which shows in the other language, is
// built anew with what changed.
TEST_F(AssistantConversation, EntriesAreKeptUntilWhatTheyShowChanges) {
  converse();
  const std::string question = app().chat[0].id;
  // Finds the kept subtree whose node has the id "entry-<id>" and returns whether it was taken
  // from the last frame; a missing one adds a failure.
  auto kept = [&](const std::string& entry) {
    const ui::LayoutTree& tree = window_->layout();
    for (const ui::MemoSubtree& m : tree.memos) {
      if (tree.nodes[static_cast<size_t>(m.node)].element->element_id() == "entry-" + entry) return m.taken;
    }
    ADD_FAILURE() << "no kept subtree for entry " << entry;
    return false;
  };
  draw();
  // Typing changes only the prompt, so both entries are taken from the last frame.
  type_into(app().assistant_input, "x");
  draw();
  EXPECT_TRUE(kept(question));
  EXPECT_TRUE(kept(entry_));

  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    const AssistantAction action = a.chat[1].actions[0];
    // Applies through the app instead of a press, so only the applied state changes between
    // frames.
    ui::apply_assistant_action(a, cx, key("a", 0), action, nullptr);
  });
  settle();
  // The question is unchanged and stays kept; the reply entry is built anew to show "Applied ✓".
  EXPECT_TRUE(kept(question));
  EXPECT_FALSE(kept(entry_));
  EXPECT_EQ(text("applied-" + key("a", 0)), "Applied ✓");

  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    // A language change rebuilds both entries, and the name row reads in Persian.
    a.prefs.locale = Locale::Fa;
    cx.notify();
  });
  draw();
  EXPECT_FALSE(kept(question));
  EXPECT_FALSE(kept(entry_));
  EXPECT_EQ(text("entry-" + entry_ + "/bubble/name-row"), "کوالی");
}

TEST_F(AssistantConversation, FailedSaveKeepsTheButton) {
  converse();
  // With record writes failing, the apply button stays, no applied mark shows, and the notice is
  // the English could-not-save text.
  fail_record_writes();
  press("apply-" + key("a", 0));
  settle();
  draw();
  EXPECT_TRUE(has("apply-" + key("a", 0)));
  EXPECT_FALSE(has("applied-" + key("a", 0)));
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.en));
}

TEST_F(AssistantView, FailureEntryInDangerColoursWrapsOverLines) {
  build_in(Locale::En);
  mount();
  // A 503 answer carrying messageEn becomes a failure entry in the conversation.
  answer_chat(R"({"message":"x","messageEn":"Service is busy"})", false, 503);
  type_into(app().assistant_input, "hello");
  press("ai-send-btn");
  settle();
  ASSERT_EQ(app().chat.size(), 2u);
  const std::string bubble = "entry-" + app().chat[1].id + "/bubble";
  const ui::Palette p = palette();
  EXPECT_EQ(background(bubble), p.danger_soft);
  EXPECT_EQ(style(bubble).border_color, p.border);
  EXPECT_EQ(text_color(bubble + "/message"), p.danger);
  EXPECT_EQ(text(bubble + "/name-row"), "Quoli");
  // Two lines at least: the failure text and the detail.
  const ui::Bounds message = bounds(bubble + "/message");
  EXPECT_GE(message.height, 2 * 13.0f);
  // The message's right edge stays inside the bubble.
  EXPECT_LE(message.x + message.width, bounds(bubble).x + bounds(bubble).width);

  // A long reply wraps inside its bubble instead of running out of the card.
  std::string words;
  // Eighty words, 400 characters, give a reply longer than one line.
  for (int i = 0; i < 80; ++i) words += "word ";
  answer_chat(R"({"reply":")" + words + R"("})");
  type_into(app().assistant_input, "more");
  press("ai-send-btn");
  settle();
  // Entries run user, failure, user, reply, so the long reply is chat[3].
  const std::string long_bubble = "entry-" + app().chat[3].id + "/bubble";
  EXPECT_GT(bounds(long_bubble + "/message").height, 3 * 13.0f);
  EXPECT_LE(bounds(long_bubble + "/message").width, bounds(long_bubble).width);
}

TEST_F(AssistantView, NewChatWhileBusyShowsTheEmptyStateAndDropsTheLateAnswer) {
  build_in(Locale::En);
  mount();
  // The held answer keeps the request in flight while New Chat is pressed.
  answer_chat(R"({"conversationId":"late","reply":"late answer"})", /*hold=*/true);
  type_into(app().assistant_input, "hello");
  press("ai-send-btn");
  wait_for_chat_requests(1);
  press("ai-new-chat");
  EXPECT_TRUE(has("ai-sug-pick_best_spot"));
  EXPECT_FALSE(has("ai-progress"));
  EXPECT_FALSE(has("ai-new-chat"));
  // The button still shows its sending label because the request is in flight, though the
  // conversation is already cleared.
  EXPECT_EQ(text("ai-send-btn"), "Sending...");

  fake_.release();
  settle();
  // The late answer is dropped: no entries are added and no conversation id is set.
  EXPECT_TRUE(app().chat.empty());
  EXPECT_FALSE(app().conversation_id.has_value());
  EXPECT_TRUE(has("ai-greeting"));
  EXPECT_EQ(text("ai-send-btn"), "Ask Quoli");
}

TEST_F(AssistantView, LanguageSwitchChangesTheStarterPrompts) {
  build_in(Locale::En);
  mount();
  EXPECT_EQ(text("ai-sug-organize_week"), kEnglishStarters[1].label + "\n" + kEnglishStarters[1].prompt);
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.prefs.locale = Locale::Fa;
    cx.notify();
  });
  draw();
  EXPECT_EQ(text("ai-sug-organize_week"), kPersianStarters[1].label + "\n" + kPersianStarters[1].prompt);
  EXPECT_EQ(text("ai-int-Auto"), "خودکار");
  // In Persian, Auto sits right of Chat.
  EXPECT_GT(bounds("ai-int-Auto").x, bounds("ai-int-Chat").x);
  answer_chat(R"({"reply":"باشه"})");
  press("ai-sug-organize_week");
  settle();
  // The starter sends the prompt in the current language, with the card's own intent.
  EXPECT_EQ(chat_body(0).at("message"), kPersianStarters[1].prompt);
  EXPECT_EQ(chat_body(0).at("intent"), "organize_plan");
}

TEST_F(AssistantView, GreetingUsesTheTrimmedName) {
  build_in(Locale::En);
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.guest_display_name = "  Sara  "; });
  mount();
  // The name is trimmed of spaces and wrapped by ui::isolated before it goes into the greeting.
  EXPECT_EQ(text("ai-greeting-title"), "Hi " + ui::isolated("Sara") + "! I'm Quoli, your Velto planning owl");
}

// Each line of a message reads in its own direction: in the English interface a Persian line
// starts at the bubble's right edge and an English line at its left; in the Persian interface
// the same.
TEST_F(AssistantView, MessageLinesStartAtTheirOwnReadingSide) {
  for (Locale locale : {Locale::En, Locale::Fa}) {
    SCOPED_TRACE(locale == Locale::En ? "English" : "Persian");
    build_in(locale);
    with_app([](ui::VeltoApp& a, ui::AppContext&) {
      // One entry of three lines: Persian, English, and a line of digits and punctuation only.
      a.chat.push_back(ui::ChatEntry{"a1", "assistant", "سه زمان خالی پیدا کردم. (پیام 1)\nDone (1)\n12:30", {}, false});
    });
    mount();
    const ui::LayoutTree& tree = window_->layout();
    const ui::LayoutNode* message = window_->find("message");
    ASSERT_NE(message, nullptr);
    std::vector<ui::Bounds> lines;
    // The message's subtree is the nodes after its own index up to end, exclusive, so its texts
    // come in order.
    const auto first = static_cast<size_t>(message - tree.nodes.data());
    for (size_t i = first + 1; i < static_cast<size_t>(message->end); ++i) {
      if (tree.nodes[i].element->kind() == ui::ElementKind::Text) lines.push_back(tree.nodes[i].bounds);
    }
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[0].right(), message->bounds.right(), 0.5);  // Persian: at the right
    EXPECT_NEAR(lines[1].x, message->bounds.x, 0.5);              // English: at the left
    // A line without letters follows the interface.
    if (locale == Locale::En) {
      // The digits-only line starts at the left in English and at the right in Persian.
      EXPECT_NEAR(lines[2].x, message->bounds.x, 0.5);
    } else {
      EXPECT_NEAR(lines[2].right(), message->bounds.right(), 0.5);
    }
  }
}

// A long list of short lines (an answer of thousands of one-word lines) is laid out as one text
// shown whole across the bubble, each line a paragraph of it, rather than a text a line: the
// lines of a run that reads one way go into it, at that run's reading side; a few lines that read
// the other way keep a text each, at their own side.
TEST_F(AssistantView, ALongListOfShortLinesIsOneTextAtItsReadingSide) {
  for (Locale locale : {Locale::En, Locale::Fa}) {
    SCOPED_TRACE(locale == Locale::En ? "English" : "Persian");
    build_in(locale);
    std::string list;
    // 3000 lines alternating "plan" and "review lunch", used twice around two Persian lines, then
    // "end".
    for (int i = 0; i < 3000; ++i) list += (i % 2 == 0 ? "plan\n" : "review lunch\n");
    const std::string content = list + "برنامه\nمرور\n" + list + "end";
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.chat.push_back(ui::ChatEntry{"a1", "assistant", content, {}, false});
    });
    mount();
    const ui::LayoutTree& tree = window_->layout();
    const ui::LayoutNode* message = window_->find("message");
    ASSERT_NE(message, nullptr);
    std::vector<const ui::LayoutNode*> texts;
    for (auto i = static_cast<size_t>(message - tree.nodes.data()) + 1; i < static_cast<size_t>(message->end);
         ++i) {
      if (tree.nodes[i].element->kind() == ui::ElementKind::Text) texts.push_back(&tree.nodes[i]);
    }
    // Four texts: the first English run, each Persian line on its own, and the second run together
    // with "end".
    ASSERT_EQ(texts.size(), 4u);
    std::string shown;
    // Joined with newlines, the texts give back the whole content, so no line is lost or split.
    for (const ui::LayoutNode* t : texts) shown += (shown.empty() ? "" : "\n") + t->shown_text();
    EXPECT_EQ(shown, content);
    // Both runs fill the bubble's width and are left-aligned in either locale.
    for (size_t k : {size_t{0}, size_t{3}}) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(texts[k]->bounds.x, message->bounds.x, 0.5);
      EXPECT_NEAR(texts[k]->bounds.width, message->bounds.width, 0.5);
      EXPECT_EQ(tree.text_styles[static_cast<size_t>(texts[k]->text_style)].align, ui::TextAlign::Left);
    }
    // The Persian lines sit at the bubble's right edge and are narrower than half of it.
    for (size_t k : {size_t{1}, size_t{2}}) {
      EXPECT_NEAR(texts[k]->bounds.right(), message->bounds.right(), 0.5);
      EXPECT_LT(texts[k]->bounds.width, message->bounds.width / 2);
    }
  }
}

// A line shown whole reads as its first letter, however far into it that comes: a line of
// times and numbers longer than a direction is usually looked for in, then a Persian word, starts
// at the bubble's right edge in the English interface; an English word there, at its left in the
// Persian one.
TEST_F(AssistantView, ALongLineReadsAsItsFirstLetterWhereverThatIs) {
  std::string times;
  while (times.size() <= 80 * 1024) times += "12:30 - 14:00, ";
  struct Case {
    Locale locale;
    const char* word;
    ui::TextAlign align;
  } cases[] = {{Locale::En, "برنامه", ui::TextAlign::Right}, {Locale::Fa, "plan", ui::TextAlign::Left}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    build_in(c.locale);
    const std::string line = times + c.word;
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.chat.push_back(ui::ChatEntry{"a1", "assistant", line, {}, false});
    });
    mount();
    const ui::LayoutTree& tree = window_->layout();
    const ui::LayoutNode* message = window_->find("message");
    ASSERT_NE(message, nullptr);
    const ui::LayoutNode* shown = nullptr;
    for (auto i = static_cast<size_t>(message - tree.nodes.data()) + 1; i < static_cast<size_t>(message->end);
         ++i) {
      // The loop keeps the last text in the message, which holds the long line.
      if (tree.nodes[i].element->kind() == ui::ElementKind::Text) shown = &tree.nodes[i];
    }
    ASSERT_NE(shown, nullptr);
    // The shown text has the whole line's length, so it is not cut.
    ASSERT_EQ(shown->shown_text().size(), line.size());
    EXPECT_EQ(tree.text_styles[static_cast<size_t>(shown->text_style)].align, c.align);
  }
}

}  // namespace
}  // namespace velto::test
