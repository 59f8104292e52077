// The assistant screen rendered to PNG files for people to look at: empty, and a conversation
// with applied and open proposal cards, slots and a failure entry; English light and Persian
// dark.

#include <gtest/gtest.h>

#include "ui/app/assistant_conversation.hpp"
#include "ui/app/assistant_proposals.hpp"
#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/views/assistant/assistant_view_fixture.hpp"
#include "ui/theme/widgets.hpp"

namespace velto::test {
namespace {

// One parameter of the suite: the locale and theme mode the app is built with, and a name that
// goes into each PNG file name and picks the test-name suffix at instantiation.
struct Look {
  Locale locale;
  ThemeMode mode;
  std::string name;
};

// Each test builds the app in the parameter's look, fills the chat, and saves one or more
// screenshots with render.
class AssistantGallery : public AssistantViewFixture, public ::testing::WithParamInterface<Look> {
 protected:
  void SetUp() override {
    // Without a display the whole suite is skipped rather than failed, so these screenshots need a
    // GTK display to exist.
    if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  }

  // Draws the assistant view into an offscreen window of the given size and saves it under the
  // test output path. The default of 1240×1500 is tall enough for the whole conversation.
  void render(const std::string& file, ui::Size size = {1240, 1500}) {
    ui::gtk::OffscreenWindow offscreen(harness_.app(), size);
    offscreen.window().set_root([this](ui::Window&) {
      // The root is built from the entity's current state, so the prefs and chat set before the
      // call are what the PNG shows.
      const ui::VeltoApp& a = entity_.read();
      const ui::Palette palette = ui::build_palette(a.prefs);
      return ui::div()
          .id("content")
          .size_full()
          .bg(palette.content_bg)
          .text_color(palette.text)
          // The family the window's root sets for the language.
          .font_family(a.prefs.locale == Locale::Fa ? "Vazirmatn" : "Inter")
          .text_align(ui::reading_start(a.prefs.locale))
          .padding(ui::rem(1.25f))
          .flex_col()
          .child(ui::render_assistant(a, palette, entity_.downgrade()));
    });
    const Status saved = offscreen.save_png(ui::gtk::test::output_path(file));
    // An ASSERT in this helper only returns from render; the calling test goes on to its next
    // step.
    ASSERT_TRUE(saved.has_value()) << saved.error().full_text();
    // Each element id must be unique in the drawn tree, which the later id lookups in the
    // assistant tests depend on.
    EXPECT_TRUE(offscreen.window().duplicate_ids().empty());
  }
};

TEST_P(AssistantGallery, EmptyAndConversation) {
  const Look& look = GetParam();
  // The theme is set in the preferences before build_in, so the app is built in the look's mode
  // from the start.
  change_prefs([&](AppPreferences& p) { p.theme_mode = look.mode; });
  build_in(look.locale);
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.guest_display_name = "Sara"; });
  // The first screenshot is taken before any message, so it shows the empty state.
  render("assistant-" + look.name + "-empty.png");

  const bool fa = look.locale == Locale::Fa;
  // The queued reply carries three proposals in this order: a create_item with two candidate
  // slots, a set_busy_day, and a suggest_slots with one candidate. The later indexes into actions
  // follow this order.
  answer_chat(
      fa ? R"({"conversationId":"c1","reply":"سه زمان خالی برای ورزش پیدا کردم و یک روز شلوغ را علامت می‌زنم. پیشنهادها را ببین و هر کدام را خواستی اعمال کن.","actions":[
      {"id":"a","type":"create_item","title":"کار عمیق روی طراحی","reason":"صبح‌ها خلوت‌تر است","candidates":[
        {"date":"2025-12-08","startMinute":545,"label":"دوشنبه صبح","loadPercentAfter":62,"freeMinutesAfter":90},
        {"date":"2025-12-09","startMinute":840,"label":"سه‌شنبه بعدازظهر","loadPercentAfter":91,"freeMinutesAfter":30}]},
      {"id":"b","type":"set_busy_day","date":"2025-12-10","label":"همایش"},
      {"id":"c","type":"suggest_slots","itemTitle":"باشگاه","candidates":[
        {"date":"2025-12-11","startMinute":1080,"label":"پنج‌شنبه","loadPercentAfter":40,"freeMinutesAfter":200}]}]})"
         : R"({"conversationId":"c1","reply":"I found three open spots for your deep work and marked Wednesday as busy. Look them over and apply the ones you like.","actions":[
      {"id":"a","type":"create_item","title":"Deep work on the design","reason":"Your mornings are quieter","candidates":[
        {"date":"2025-12-08","startMinute":545,"label":"Mon morning","loadPercentAfter":62,"freeMinutesAfter":90},
        {"date":"2025-12-09","startMinute":840,"label":"Tue afternoon","loadPercentAfter":91,"freeMinutesAfter":30}]},
      {"id":"b","type":"set_busy_day","date":"2025-12-10","label":"Conference"},
      {"id":"c","type":"suggest_slots","itemTitle":"Gym","candidates":[
        {"date":"2025-12-11","startMinute":1080,"label":"Thu evening","loadPercentAfter":40,"freeMinutesAfter":200}]}]})");
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::send_assistant_message(
        a, cx, fa ? "برای کار عمیق این هفته وقت پیدا کن" : "Find time for deep work this week",
        ui::AssistantMode::PickBestSpot);
  });
  // The first exchange must settle before the failing answer is queued, or the second queued
  // answer could meet the first message.
  ASSERT_TRUE(harness_.run_until_parked());
  // A 503 answer with a message in each language, so the second message ends in the failure entry
  // of the conversation.
  answer_chat(R"({"message":"سرویس مشغول است","messageEn":"Service is busy"})", false, 503);
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::send_assistant_message(a, cx, fa ? "و برای باشگاه؟" : "And the gym?", ui::AssistantMode::Auto);
  });
  ASSERT_TRUE(harness_.run_until_parked());
  // There are two messages and their two answers. Entry 1 is the first reply, the only one with
  // actions.
  ASSERT_EQ(app().chat.size(), 4u);
  const std::string entry = app().chat[1].id;
  // These are copies, taken before applying, because applying goes through the app that owns the
  // chat.
  const AssistantAction busy = app().chat[1].actions[1];
  const AssistantAction create = app().chat[1].actions[0];
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    // The busy day is applied by its action key (entry, action id "b", index 1) with no candidate,
    // since that proposal has none.
    ui::apply_assistant_action(a, cx, ui::assistant_action_key(entry, "b", 1), busy, nullptr);
    // For the create proposal, only the first candidate's slot key and that candidate are passed,
    // so its other slot and the suggest_slots card stay open in the screenshot.
    ui::apply_assistant_action(a, cx, ui::assistant_slot_key(ui::assistant_action_key(entry, "a", 0), 0),
                               create, &create.candidates[0]);
    a.assistant_busy = true;  // the progress line under the last entry
  });
  render("assistant-" + look.name + "-conversation.png");
}

// A Persian message in the English interface reads right to left from the bubble's right edge,
// in the embedded Persian face; an English one in the Persian interface from the left edge.
TEST_P(AssistantGallery, AMessageInTheOtherLanguage) {
  const Look& look = GetParam();
  const bool fa = look.locale == Locale::Fa;
  change_prefs([&](AppPreferences& p) { p.theme_mode = look.mode; });
  build_in(look.locale);
  with_app([&](ui::VeltoApp& a, ui::AppContext&) {
    // The entries are pushed straight into the chat with no service answer. Each is written in the
    // language the interface is not in.
    a.chat.push_back(ui::ChatEntry{"u1", "user", fa ? "Find time for the gym" : "برای باشگاه وقت پیدا کن", {}, false});
    a.chat.push_back(ui::ChatEntry{
        "a1", "assistant",
        fa ? "I found three open spots this week. (message 1)"
           : "سه زمان خالی برای باشگاه در این هفته پیدا کردم و روز شلوغ را علامت زدم. (پیام 1)",
        {}, false});
  });
  render("assistant-" + look.name + "-other-language.png");
}

// An answer of a megabyte without a space, with a proposal naming an item of such a title: the
// bubble and the card show what the window can hold, cut to their width.
TEST_P(AssistantGallery, AMegabyteAnswerAndTitle) {
  const Look& look = GetParam();
  const bool fa = look.locale == Locale::Fa;
  change_prefs([&](AppPreferences& p) { p.theme_mode = look.mode; });
  build_in(look.locale);
  std::string long_text;
  while (long_text.size() < 1'000'000) long_text += fa ? "\u0628" : "A";
  with_app([&](ui::VeltoApp& a, ui::AppContext&) {
    a.chat.push_back(ui::ChatEntry{"u1", "user", fa ? "این کار کجا جا می‌شود؟" : "Where does this fit?", {}, false});
    ui::ChatEntry answer{"a1", "assistant", long_text, {}, false};
    // A reschedule proposal whose item title is the same megabyte text, so the card has to cut it
    // as well as the bubble.
    AssistantAction action;
    action.id = "act";
    action.type = "reschedule_item";
    action.item_id = "i1";
    action.item_title = long_text;
    answer.actions.push_back(action);
    a.chat.push_back(answer);
  });
  // The same chat is rendered at two window sizes. Each render builds a fresh offscreen window.
  render("assistant-" + look.name + "-long-text.png", {1240, 800});
  render("assistant-" + look.name + "-long-text-small.png", {960, 640});
  // Rendering cut only what is shown: the stored message is still the whole text.
  EXPECT_TRUE(app().chat.back().content == long_text);
}

INSTANTIATE_TEST_SUITE_P(Looks, AssistantGallery,
                         ::testing::Values(Look{Locale::En, ThemeMode::Light, "en-light"},
                                           Look{Locale::Fa, ThemeMode::Dark, "fa-dark"}),
                         [](const auto& look) {
                           // Gives readable test names. Any look not named "en-light" gets the
                           // Persian suffix.
                           return look.param.name == "en-light" ? "EnglishLight" : "PersianDark";
                         });

}  // namespace
}  // namespace velto::test
