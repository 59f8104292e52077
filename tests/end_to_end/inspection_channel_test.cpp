// The program's inspection channel itself: requests it cannot serve are answered with an error
// and the channel goes on answering; the file prompts take the answers scripted over it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "end_to_end/support/e2e_program.hpp"
#include "end_to_end/support/e2e_store.hpp"
#include "support/program_x11.hpp"

namespace velto::test::e2e {
namespace {

TEST(InspectionChannel, BadRequestsGetAnErrorAndScriptedPromptsAnswerTheExport) {
  if (!display_available()) GTEST_SKIP() << "needs an X display with XTEST";
  ProgramHome home;
  AppPreferences prefs;
  prefs.locale = Locale::En;
  prefs.onboarding_completed = true;
  store_prefs(home, prefs);
  Program p(home);
  ASSERT_TRUE(p.running());
  ASSERT_TRUE(p.wait_for("week-view", 60s));

  const JsonValue bad[] = {
      {{"op", "no-such-op"}}, {{"op", "bounds"}}, {{"op", "screenshot"}},
      {{"id", "week-view"}},  JsonValue::array(), {{"op", "frame_after"}, {"painted", -1}},
  };
  for (const JsonValue& request : bad) {
    const auto answer = p.request(request);
    ASSERT_TRUE(answer) << request.dump();
    EXPECT_TRUE(answer->contains("error")) << request.dump() << " -> " << answer->dump();
  }
  EXPECT_EQ(p.bounds("no-such-element"), std::nullopt);
  EXPECT_EQ(p.text("no-such-element"), std::nullopt);
  EXPECT_TRUE(p.exists("week-view"));

  // A frame request naming a painted frame is answered once a later one is painted: here the
  // month view, after a click sent while the request waits.
  p.settle();
  const auto now = p.request({{"op", "frame"}});
  ASSERT_TRUE(now);
  const uint64_t painted = now->value("painted", uint64_t{0});
  ASSERT_GT(painted, 0u);
  const auto earlier = p.request({{"op", "frame_after"}, {"painted", painted - 1}});
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->value("painted", uint64_t{0}), painted);
  const auto window = p.request({{"op", "window"}});
  const auto nav = p.bounds("nav-Month");
  ASSERT_TRUE(window && nav);
  std::thread clicker([&] {
    std::this_thread::sleep_for(300ms);
    x11::click(window->value("x", 0) + static_cast<int>(nav->x + nav->width / 2),
               window->value("y", 0) + static_cast<int>(nav->y + nav->height / 2));
  });
  const auto later = p.request({{"op", "frame_after"}, {"painted", painted}});
  clicker.join();
  ASSERT_TRUE(later);
  EXPECT_GT(later->value("painted", uint64_t{0}), painted);
  // The window's own work on its frames adds up with each frame it paints.
  EXPECT_GT(now->value("work_ms", 0.0), 0.0);
  EXPECT_GT(later->value("work_ms", 0.0), now->value("work_ms", 0.0));
  ASSERT_TRUE(p.wait_for("month-view"));
  p.click("nav-Week");
  ASSERT_TRUE(p.wait_for("week-view"));

  // The month view's export asks where to save; the scripted answer is where the file goes.
  const auto target = home.root / "exported.ics";
  p.answer_next_save(target);
  p.click("nav-Month");
  ASSERT_TRUE(p.wait_for("month-view"));
  p.click("mo-ics-export");
  std::string ics;
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (ics.find("END:VCALENDAR") == std::string::npos && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(25ms);
    std::ifstream in(target);
    std::stringstream s;
    s << in.rdbuf();
    ics = s.str();
  }
  EXPECT_NE(ics.find("BEGIN:VCALENDAR"), std::string::npos) << ics;
  EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
}

}  // namespace
}  // namespace velto::test::e2e
