// The system asks the program to end (a logout or shutdown sends SIGTERM) while a captured line
// waits for a database another program holds: the window says it closes once the change is
// saved, the line is stored, the program ends with status 0, and the next start shows it.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>

#include "end_to_end/support/e2e_program.hpp"
#include "end_to_end/support/e2e_store.hpp"
#include "end_to_end/support/scenario_kit.hpp"

namespace velto::test::e2e {
namespace {

class CloseSignals : public InEachLanguage {};

TEST_P(CloseSignals, ATermSignalWhileACaptureWaitsStoresItAndEndsWithStatusZero) {
  const bool persian = GetParam().persian();
  const std::string title = persian ? "نوشتن گزارش" : "Write the report";
  const std::string closing = persian ? "پنجره پس از ذخیره‌شدن تغییرهایتان بسته می‌شود…"
                                      : "Closing once your changes are saved…";
  const std::string today = "day-" + today_text();
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("quick-capture-field", 60s)) << p.stderr_text();
    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    p.click("quick-capture-field");
    p.type(title);
    p.key("Return");
    ASSERT_TRUE(p.wait_text(today, title)) << "the line does not show in today's column";
    ASSERT_EQ(::kill(p.pid(), SIGTERM), 0);
    EXPECT_TRUE(p.wait_text("closing-notice", closing)) << p.stderr_text();
    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    EXPECT_EQ(p.wait_exit(), 0) << p.stderr_text();
  }
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    EXPECT_TRUE(p.wait_text(today, title, 60s)) << p.stderr_text();
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  EXPECT_EQ(stored_items_titled(home_, title), 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, CloseSignals, ::testing::Values(kEnglish, kPersian), language_name);

}  // namespace
}  // namespace velto::test::e2e
