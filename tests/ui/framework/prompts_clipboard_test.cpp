// The clipboard and file prompt stand-ins: answers arrive later, on the UI thread.
#include <gtest/gtest.h>

#include "ui/framework/clipboard.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/testing.hpp"
#include "ui/framework/window_input.hpp"

namespace velto::ui {
namespace {

TEST(Clipboard, ReadsAnswerLaterWithWhatWasThereWhenAsked) {
  TestApp t;
  Window& w = t.open_window({100, 100});
  Clipboard& cb = w.input().clipboard();  // the window's own until the host sets one
  std::vector<std::optional<std::string>> got;
  cb.read_text([&](std::optional<std::string> s) { got.push_back(std::move(s)); });
  cb.write_text("سلام\nworld");
  cb.read_text([&](std::optional<std::string> s) { got.push_back(std::move(s)); });
  EXPECT_TRUE(got.empty());  // never during the call
  t.run_until_parked();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got[0]);
  EXPECT_EQ(got[1], "سلام\nworld");

  auto fake = std::make_shared<FakeClipboard>(t.app().foreground());
  fake->set_contents("set by the test");
  w.input().set_clipboard(fake);
  w.input().clipboard().read_text([&](std::optional<std::string> s) { got.push_back(std::move(s)); });
  t.run_until_parked();
  EXPECT_EQ(got.back(), "set by the test");
}

// What a controller does: open a prompt from a foreground task and hand the pending answer on.
struct Screen {
  std::vector<std::string> notices;
};

TEST(FilePrompts, ScriptedOpenAndSaveAnswerAForegroundTask) {
  TestApp t;
  ScriptedFilePrompts prompts(t.app().foreground());
  auto screen = t.app().new_entity(Screen{});
  auto weak = screen.downgrade();
  auto report = [weak](std::string what) {
    return [weak, what](PromptAnswer a) {
      weak.update([&](Screen& s, Context<Screen>& cx) {
        if (!a) {
          s.notices.push_back(what + " error: " + a.error().text());
        } else if (!*a) {
          s.notices.push_back(what + " cancelled");
        } else {
          s.notices.push_back(what + " " + (*a)->string());
        }
        cx.notify();
      });
    };
  };

  prompts.script(std::filesystem::path("/home/sara/plan.ics"));
  t.app().foreground().post([&] { prompts.open_file("Choose iCalendar (.ics) file", report("open")); });
  t.app().foreground().post(
      [&] { prompts.save_file("/home/sara/Downloads", "velto-calendar-2026-12-13.ics", report("save")); });
  t.run_until_parked();
  EXPECT_EQ(screen.read().notices, (std::vector<std::string>{"open /home/sara/plan.ics"}));
  ASSERT_EQ(prompts.requests().size(), 2u);
  EXPECT_EQ(prompts.requests()[0].kind, ScriptedFilePrompts::Request::Kind::Open);
  EXPECT_EQ(prompts.requests()[0].title, "Choose iCalendar (.ics) file");
  EXPECT_EQ(prompts.requests()[1].kind, ScriptedFilePrompts::Request::Kind::Save);
  EXPECT_EQ(prompts.requests()[1].folder, "/home/sara/Downloads");
  EXPECT_EQ(prompts.requests()[1].suggested_name, "velto-calendar-2026-12-13.ics");

  // The save prompt stays open until the person answers.
  EXPECT_EQ(prompts.open_prompts(), 1u);
  EXPECT_TRUE(prompts.answer(std::filesystem::path("/home/sara/Downloads/velto-calendar-2026-12-13.ics")));
  EXPECT_EQ(screen.read().notices.size(), 1u);  // answered later, not inside answer()
  t.run_until_parked();
  EXPECT_EQ(screen.read().notices.back(), "save /home/sara/Downloads/velto-calendar-2026-12-13.ics");

  // Cancelling, failing, and an answer for a screen that is gone.
  prompts.script(std::nullopt);
  prompts.script(fail("no file chooser"));
  prompts.open_file("a", report("open"));
  prompts.open_file("b", report("open"));
  t.run_until_parked();
  EXPECT_EQ(screen.read().notices[2], "open cancelled");
  EXPECT_EQ(screen.read().notices[3], "open error: no file chooser");
  prompts.open_file("c", report("open"));
  screen = {};
  EXPECT_TRUE(prompts.answer(std::filesystem::path("/x")));
  t.run_until_parked();
  EXPECT_FALSE(prompts.answer(std::nullopt));
}

}  // namespace
}  // namespace velto::ui
