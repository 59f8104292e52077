// The fatal start-up path: a fixed message on standard error, status 1, no unwinding.
#include <gtest/gtest.h>

#include "ui/framework/gtk/startup.hpp"

namespace velto::ui::gtk {
namespace {

// A destructor that would print if the process unwound or ran exit handlers.
struct Noisy {
  ~Noisy() { fputs("unwound\n", stderr); }
};

TEST(GtkStartupDeathTest, PrintsTheMessageWithTheErrorAndEndsAtOnce) {
  Error cause = Error("unable to open database file");
  Error error = cause.wrap("failed to open SQLite DB at /x/velto.db");
  EXPECT_EXIT(
      {
        static Noisy at_exit_object;
        Noisy local;
        fatal_startup("open local SQLite database", &error);
      },
      ::testing::ExitedWithCode(1),
      "^open local SQLite database: failed to open SQLite DB at /x/velto.db: unable to open database file\n$");
  EXPECT_EXIT(fatal_startup("cannot open the main window"), ::testing::ExitedWithCode(1),
              "^cannot open the main window\n$");
}

}  // namespace
}  // namespace velto::ui::gtk
