/*
 * Checks the pieces start-up relies on before and around the first window: assets served from the
 * embedded files, the inspection descriptor taken from the environment, the first-frame probe's
 * report line and exit status, the main window's placement, and the preferences and first plan
 * read from a store. The store tests share the Backdrop fixture, which gives each test its own
 * empty directory holding a fresh database.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "main/embedded_assets.hpp"
#include "main/first_frame_probe.hpp"
#include "main/inspection_channel.hpp"
#include "main/launch.hpp"
#include "storage/entity_savers.hpp"
#include "storage/prefs_store.hpp"
#include "storage/snapshot.hpp"
#include "storage/sqlite_store.hpp"
#include "storage/starter_content.hpp"
#include "support/scoped_env.hpp"
#include "ui/framework/gtk/embedded_files.hpp"

namespace velto {
namespace {

TEST(EmbeddedAssets, ServesTheTwoPicturesByExactName) {
  EmbeddedAssets assets;
  const auto logo = ui::embedded_file("velto.svg");
  const auto owl = ui::embedded_file("quoli-owl.svg");
  ASSERT_TRUE(logo && owl);

  struct Case {
    std::string path;
    // A pointer to an optional lets each case name the logo, the owl or none without copying the
    // spans.
    const std::optional<std::span<const std::byte>>* expected;
  };
  const std::optional<std::span<const std::byte>> none;
  const std::vector<Case> cases = {
      {"velto.svg", &logo},
      {"assets/velto.svg", &logo},
      {"quoli-owl.svg", &owl},
      {"assets/quoli-owl.svg", &owl},
      {"Velto.svg", &none},
      {"assets/Velto.svg", &none},
      {"./velto.svg", &none},
      {"fonts/Inter-Regular.ttf", &none},
      {"", &none},
  };
  for (const auto& c : cases) {
    const auto got = assets.load(c.path);
    ASSERT_EQ(got.has_value(), c.expected->has_value()) << c.path;
    if (got) {
      // Comparing data pointers checks that load hands out the embedded bytes themselves, not
      // merely equal bytes.
      EXPECT_EQ(got->data(), (*c.expected)->data()) << c.path;
    }
  }

  using Names = std::vector<std::string>;
  // Listing is by name prefix and comes back sorted; "assets/" lists nothing even though load
  // accepts that prefix.
  EXPECT_EQ(assets.list(""), (Names{"quoli-owl.svg", "velto.svg"}));
  EXPECT_EQ(assets.list("v"), (Names{"velto.svg"}));
  EXPECT_EQ(assets.list("assets/"), Names{});
}

TEST(InspectionChannel, OnlyAnOpenDescriptorNamedExactlyTurnsItOn) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const std::string open_fd = std::to_string(pipe_ends[0]);
  // Both ends are closed at once, so this descriptor number is not open when the check runs.
  int closed[2];
  ASSERT_EQ(pipe(closed), 0);
  ::close(closed[0]);
  ::close(closed[1]);
  struct Case {
    std::optional<std::string> value;
    std::optional<int> expected;
  };
  // Only the exact decimal number of an open descriptor is accepted; trailing text, a leading
  // space, a negative number or a closed descriptor all give none.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {open_fd + "x", std::nullopt},
      {" " + open_fd, std::nullopt},
      {"-1", std::nullopt},
      {std::to_string(closed[0]), std::nullopt},
      {open_fd, pipe_ends[0]},
  };
  for (const Case& c : cases) {
    // A nullopt value leaves the variable unset for the case; the previous value returns when env
    // goes out of scope at the end of the iteration.
    test::ScopedEnv env("VELTO_INSPECT_FD", c.value);
    EXPECT_EQ(inspection_fd_from_environment(), c.expected) << c.value.value_or("(unset)");
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// The probe's line tells a painted first frame (its time and memory, status 0) from a window
// that closed without one (status 1).
TEST(FirstFrameProbeDeathTest, TellsAPaintedFrameFromNone) {
  for (const bool painted : {true, false}) {
    SCOPED_TRACE(painted);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    {
      // The scope ends the variable's setting before the write end is closed and the line is read.
      test::ScopedEnv env("VELTO_FIRST_FRAME_FD", std::to_string(ends[1]));
      const auto report = first_frame_report();
      ASSERT_TRUE(report);
      // EXPECT_EXIT runs the report in a child process, which writes its line into the pipe and
      // then exits with the status checked here.
      EXPECT_EXIT(report(painted), ::testing::ExitedWithCode(painted ? 0 : 1), "");
    }
    ::close(ends[1]);
    std::string line;
    char buffer[128];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) line.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    if (painted) {
      // The painted line holds two decimal numbers, the second never zero or led by a zero.
      EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+ [1-9][0-9]*\n"))) << line;
    } else {
      EXPECT_EQ(line, "no frame\n");
    }
  }
}

TEST(MainWindow, OptionsCentreOnThePrimaryDisplayAndStayOnIt) {
  const auto centred = main_window_options(ui::Bounds{0, 0, 1920, 1080}, ui::gtk::WindowBackdrop::Opaque);
  ASSERT_TRUE(centred.position);
  EXPECT_EQ(centred.min_size.width, 960);
  EXPECT_EQ(centred.min_size.height, 640);
  EXPECT_EQ(centred.title, "Velto · ولتو");
  EXPECT_EQ(centred.backdrop, ui::gtk::WindowBackdrop::Opaque);
  EXPECT_EQ(main_window_options(ui::Bounds{0, 0, 800, 600}, ui::gtk::WindowBackdrop::Blurred).backdrop,
            ui::gtk::WindowBackdrop::Blurred);

  struct Case {
    const char* what;
    std::optional<ui::Bounds> display;
    ui::Point corner;
    ui::Size size;
  };
  // The window is 1240x800 and centred: full HD gives ((1920-1240)/2, (1080-800)/2) = (340, 140);
  // the second display adds its x of 1920 to (2560-1240)/2 = 660; for the narrow display the width
  // shrinks to 1100 at x 0 while y is (1000-800)/2 = 100.
  const Case cases[] = {
      {"full HD", ui::Bounds{0, 0, 1920, 1080}, {340, 140}, {1240, 800}},
      {"second display right of the first", ui::Bounds{1920, 0, 2560, 1440}, {1920 + 660, 320}, {1240, 800}},
      {"exactly the window's size", ui::Bounds{0, 0, 1240, 800}, {0, 0}, {1240, 800}},
      // Smaller than the window: the window takes the display's size, on the display.
      {"1024x768 at an offset", ui::Bounds{100, 50, 1024, 768}, {100, 50}, {1024, 768}},
      {"narrow but tall", ui::Bounds{0, 0, 1100, 1000}, {0, 100}, {1100, 800}},
      // Smaller than the minimum: the minimum, its corner on the display's corner.
      {"800x600", ui::Bounds{0, 0, 800, 600}, {0, 0}, {960, 640}},
      {"no display", std::nullopt, {0, 0}, {1240, 800}},
  };
  for (const Case& c : cases) {
    const auto options = main_window_options(c.display, ui::gtk::WindowBackdrop::Opaque);
    ASSERT_TRUE(options.position) << c.what;
    EXPECT_EQ(*options.position, c.corner) << c.what;
    EXPECT_EQ(options.size, c.size) << c.what;
  }
}

class Backdrop : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name keep parallel or repeated runs out of each other's
    // directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("velto-startup-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(Backdrop, FollowsTheStoredPreferenceAndIsOpaqueWhenItCannotBeRead) {
  // A freshly opened store has no preferences row, so the defaults apply.
  auto store = open_store(dir_ / "velto.db");
  ASSERT_TRUE(store) << store.error().full_text();
  EXPECT_EQ(startup_preferences_from_store(*store).backdrop,
            ui::gtk::WindowBackdrop::Opaque);  // no preferences row

  AppPreferences prefs;
  prefs.native_mica_backdrop = true;
  ASSERT_TRUE(save_prefs(*store, prefs));
  EXPECT_EQ(startup_preferences_from_store(*store).backdrop, ui::gtk::WindowBackdrop::Blurred);

  // Unparseable JSON under the preferences key falls back to the same defaults as a missing row.
  ASSERT_TRUE(meta_set(*store, kMetaAppPrefs, "{not json"));
  EXPECT_EQ(startup_preferences_from_store(*store).backdrop, ui::gtk::WindowBackdrop::Opaque);
}

TEST_F(Backdrop, InterfaceLanguageIsTheStoredOneOrTheBuiltInOne) {
  auto store = open_store(dir_ / "velto.db");
  ASSERT_TRUE(store) << store.error().full_text();
  // Persian is the built-in interface language when nothing readable is stored.
  EXPECT_EQ(startup_preferences_from_store(*store).interface_locale, Locale::Fa);  // no preferences row

  AppPreferences prefs;
  prefs.locale = Locale::En;
  ASSERT_TRUE(save_prefs(*store, prefs));
  EXPECT_EQ(startup_preferences_from_store(*store).interface_locale, Locale::En);

  ASSERT_TRUE(meta_set(*store, kMetaAppPrefs, "{not json"));
  EXPECT_EQ(startup_preferences_from_store(*store).interface_locale, Locale::Fa);
}

// The plan read on a worker thread at start is the plan as it is stored; a plan that cannot be
// read hands over the error for start-up to end with.
TEST_F(Backdrop, FirstSnapshotReadEarlyIsTheStoredPlanOrItsError) {
  auto store = open_store(dir_ / "velto.db");
  ASSERT_TRUE(store) << store.error().full_text();
  ASSERT_TRUE(seed_demo_data(*store));
  // begin_first_snapshot gives a callable that does the read; calling it at once here stands in
  // for the worker thread.
  auto early = begin_first_snapshot(*store)();
  ASSERT_TRUE(early) << early.error().full_text();
  auto stored = load_snapshot_uncached(*store);
  ASSERT_TRUE(stored);
  EXPECT_FALSE(early->items.empty());
  // The early read must equal a read that bypasses any cache, item for item.
  EXPECT_EQ(*early, *stored);

  // Dropping the entities table makes the stored plan unreadable, so the early read must hand back
  // an error.
  ASSERT_TRUE(
      store->with_connection([](sqlite::Database& db) { return db.execute_batch("DROP TABLE entities"); }));
  EXPECT_FALSE(begin_first_snapshot(*store)());
}

}  // namespace
}  // namespace velto
