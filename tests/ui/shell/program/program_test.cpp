// The real program on the X display, as a person starts it: its window, the splash's way to the
// next stage, the close button pressed with the pointer, and a store that cannot be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/program_x11.hpp"
#include "storage/prefs_store.hpp"
#include "storage/sqlite_store.hpp"
#include "support/temp_dir.hpp"
#include "ui/shell/splash_screen.hpp"
#include "ui/theme/palette.hpp"

extern char** environ;

namespace velto::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One run of the program with its own data, config and home folders.
class Program {
 public:
  explicit Program(const std::filesystem::path& home) : home_(home) {}

  void start(std::map<std::string, std::string> env, bool with_display = true) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const auto eq = entry.find('=');
      if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    all["HOME"] = home_.string();
    all["XDG_DATA_HOME"] = (home_ / "data").string();
    all["XDG_CONFIG_HOME"] = (home_ / "config").string();
    all["XDG_STATE_HOME"] = (home_ / "state").string();
    all["VELTO_API_URL"] = "http://127.0.0.1:9";  // nothing answers there
    all["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/velto-tests-no-bus";
    all["GTK_A11Y"] = "none";
    for (const char* name :
         {"VELTO_START_STAGE", "VELTO_START_VIEW", "VELTO_ONBOARDING_STEP", "VELTO_FIRST_FRAME_FD"})
      all.erase(name);
    if (!with_display) {
      all.erase("DISPLAY");
      all.erase("WAYLAND_DISPLAY");
    }
    for (auto& [k, v] : env) all[k] = v;
    std::vector<std::string> entries;
    for (const auto& [k, v] : all) entries.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    stderr_path_ = home_ / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string program = VELTO_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    started_ = Clock::now();
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  ~Program() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The exit status once the process ended within `deadline` (a signal counts as 128 + signal).
  std::optional<int> wait_exit(std::chrono::milliseconds deadline) {
    const auto until = Clock::now() + deadline;
    while (!status_ && Clock::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    return status_;
  }

  std::optional<x11::TopLevel> wait_window(std::chrono::milliseconds deadline = 30s) {
    const auto until = Clock::now() + deadline;
    while (Clock::now() < until) {
      if (auto w = x11::window_of(pid_)) return w;
      if (wait_exit(0ms)) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  std::string error_output() const {
    std::ifstream in(stderr_path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  double seconds_since_start() const {
    return std::chrono::duration<double>(Clock::now() - started_).count();
  }
  int pid() const { return pid_; }

 private:
  std::filesystem::path home_;
  std::filesystem::path stderr_path_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  Clock::time_point started_;
};

bool near(const x11::Rgb& a, const ui::Hsla& c, int tolerance = 4) {
  const ui::Rgba rgba = c.to_rgba();
  auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
  return std::abs(a.r - byte(rgba.r)) <= tolerance && std::abs(a.g - byte(rgba.g)) <= tolerance &&
         std::abs(a.b - byte(rgba.b)) <= tolerance;
}

class RealProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x11::available()) GTEST_SKIP() << "needs an X display with XTEST";
  }

  std::filesystem::path store_path() const { return dir_.path() / "data" / "Velto" / kDatabaseFileName; }

  // Stores preferences before the program starts, as an earlier run would have.
  void store_prefs(const AppPreferences& prefs) {
    auto store = open_store(store_path());
    ASSERT_TRUE(store) << store.error().full_text();
    ASSERT_TRUE(save_prefs(*store, prefs));
  }

  // What the window shows, judged by a few pixels: the splash's background in the corner below
  // its top bar, the sidebar and the main column's padding of the main shell, or onboarding's
  // top bar edge above its plain background.
  enum class Seen { Nothing, Splash, Main, Onboarding, Other };
  Seen seen(const x11::TopLevel& w, const AppPreferences& prefs) {
    const ui::Palette palette = ui::build_palette(prefs);
    const bool persian = prefs.locale != Locale::En;
    auto corner = x11::pixel(w.window, 8, 60);
    auto side = x11::pixel(w.window, persian ? w.width - 8 : 8, w.height / 2);
    // The main column's own padding, beside the sidebar: no view draws there.
    auto content = x11::pixel(w.window, persian ? w.width - 219 - 8 : 219 + 8, w.height / 2);
    if (!corner || !side || !content) return Seen::Nothing;
    if (near(*corner, ui::splash_colors(palette.dark).background)) return Seen::Splash;
    if (near(*side, palette.sidebar_bg) && near(*content, palette.content_bg)) return Seen::Main;
    // Onboarding's own top bar (50 px below the window's 1 px edge) ends in a border line above
    // the plain background; the splash, whose picture fades in and out over the window's
    // background, has no line there.
    const int x = persian ? w.width - 8 : 8;
    auto in_bar = x11::pixel(w.window, x, 25);
    auto edge = x11::pixel(w.window, x, 50);
    auto differs = [](const x11::Rgb& a, const x11::Rgb& b) {
      return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) >= 12;
    };
    if (in_bar && edge && near(*corner, palette.app_bg) && differs(*edge, *in_bar) && differs(*edge, *corner))
      return Seen::Onboarding;
    return Seen::Other;
  }

  // Waits until the window shows `what`; the seconds since the start then, or none.
  std::optional<double> wait_for(Program& p, const x11::TopLevel& w, const AppPreferences& prefs, Seen what,
                                 std::chrono::milliseconds deadline = 30s) {
    const auto until = Clock::now() + deadline;
    while (Clock::now() < until) {
      if (seen(w, prefs) == what) return p.seconds_since_start();
      std::this_thread::sleep_for(15ms);
    }
    return std::nullopt;
  }

  TempDir dir_{"velto-program"};
};

TEST_F(RealProgram, WindowTitleSizeAndPlaceThenItsCloseButtonEndsTheProgram) {
  AppPreferences prefs;
  prefs.locale = Locale::En;
  prefs.onboarding_completed = true;
  store_prefs(prefs);
  Program p(dir_.path());
  p.start({{"VELTO_START_STAGE", "main"}});
  auto w = p.wait_window();
  ASSERT_TRUE(w) << p.error_output();
  EXPECT_EQ(w->title, "Velto · ولتو");
  EXPECT_EQ(w->width, 1240);
  EXPECT_EQ(w->height, 800);
  const auto [screen_w, screen_h] = x11::screen_size();
  if (screen_w >= 1240 && screen_h >= 800) {
    EXPECT_EQ(w->x, (screen_w - 1240) / 2);
    EXPECT_EQ(w->y, (screen_h - 800) / 2);
  }
  ASSERT_TRUE(wait_for(p, *w, prefs, Seen::Main)) << "the main shell was never drawn";
  // The size hints are in place once the window has been laid out.
  const auto drawn = x11::window_of(p.pid());
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->min_width, 960);
  EXPECT_EQ(drawn->min_height, 640);

  // The close button: 46 px wide at the right end of the 46 px title bar, inside the 1 px edge.
  x11::click(w->x + w->width - 1 - 23, w->y + 1 + 23);
  const auto status = p.wait_exit(20s);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_EQ(*status, 0) << p.error_output();
  // Nothing on the way out is worth a warning (GLib writes them as "Domain-WARNING **: ...").
  const std::string logged = p.error_output();
  EXPECT_EQ(logged.find("-WARNING **"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("-CRITICAL **"), std::string::npos) << logged;
}

TEST_F(RealProgram, FreshStoreGoesFromTheSplashToOnboarding) {
  Program p(dir_.path());
  p.start({});
  auto w = p.wait_window();
  ASSERT_TRUE(w) << p.error_output();
  const AppPreferences prefs;  // a fresh store has the built-in preferences
  // The splash stays 1.2 s from the window's construction, which comes after the process
  // started, so a stage the window shows within 1.2 s of the start is the splash; then comes
  // onboarding, never the main shell. (On a loaded machine the first frame may come after the
  // splash's time, and no frame of the splash is drawn: that is not a fault.)
  // A frame caught half drawn on a loaded machine can pass for onboarding for a moment, so the
  // time that counts is the last one the window turned to onboarding and then stayed there.
  std::optional<double> onboarding_at;
  bool steady = false;
  Clock::time_point steady_since{};
  bool saw_splash = false;
  for (const auto until = Clock::now() + 30s; Clock::now() < until; std::this_thread::sleep_for(15ms)) {
    const Seen now = seen(*w, prefs);
    const double read_by = p.seconds_since_start();  // the pixels were read before this
    ASSERT_NE(now, Seen::Main) << "the main shell instead of onboarding, " << read_by << " s after the start";
    if (now == Seen::Splash) saw_splash = true;
    if (now != Seen::Onboarding) {
      steady = false;
      continue;
    }
    if (!steady) {
      steady = true;
      steady_since = Clock::now();
      onboarding_at = read_by;
    }
    if (Clock::now() - steady_since >= 1s) break;
  }
  ASSERT_TRUE(onboarding_at) << "never reached onboarding";
  EXPECT_GE(*onboarding_at, 1.2) << "the splash left before its time";
  RecordProperty("splash_drawn", saw_splash ? "yes" : "no");
}

TEST_F(RealProgram, CompletedOnboardingGoesFromTheSplashToMain) {
  AppPreferences prefs;
  prefs.onboarding_completed = true;
  prefs.theme_mode = ThemeMode::Dark;
  store_prefs(prefs);
  Program p(dir_.path());
  p.start({});
  auto w = p.wait_window();
  ASSERT_TRUE(w) << p.error_output();
  // The shell comes only after the splash's time, whether or not a frame of the splash was drawn
  // (on a very busy machine the first frame can come after the splash's end).
  const auto main = wait_for(p, *w, prefs, Seen::Main);
  ASSERT_TRUE(main) << "never reached the main shell";
  EXPECT_GE(*main, 1.2);
}

TEST_F(RealProgram, SplashStageAskedForStaysUp) {
  AppPreferences prefs;
  prefs.onboarding_completed = true;
  store_prefs(prefs);
  Program p(dir_.path());
  p.start({{"VELTO_START_STAGE", "splash"}});
  auto w = p.wait_window();
  ASSERT_TRUE(w) << p.error_output();
  ASSERT_TRUE(wait_for(p, *w, prefs, Seen::Splash)) << "no splash";
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(seen(*w, prefs), Seen::Splash);
}

TEST_F(RealProgram, UnopenableStoreEndsBeforeAnyWindow) {
  struct Case {
    const char* what;
    void (*make)(const std::filesystem::path&);
    bool names_the_folder;  // the cause is the data folder's path
  };
  const Case cases[] = {
      {"a folder", [](const std::filesystem::path& db) { std::filesystem::create_directories(db); }, false},
      {"not a database",
       [](const std::filesystem::path& db) {
         std::filesystem::create_directories(db.parent_path());
         std::ofstream(db) << std::string(8192, 'x');
       },
       false},
      {"a data folder that is a file",
       [](const std::filesystem::path& db) {
         std::filesystem::create_directories(db.parent_path().parent_path());
         std::ofstream(db.parent_path()) << "not a folder";
       },
       true},
  };
  for (const Case& c : cases) {
    TempDir home("velto-program-store");
    c.make(home.path() / "data" / "Velto" / kDatabaseFileName);
    // Without a display: only a failure before the window can end it with the store's message.
    Program p(home.path());
    p.start({}, /*with_display=*/false);
    const auto status = p.wait_exit(30s);
    ASSERT_TRUE(status) << c.what;
    EXPECT_EQ(*status, 1) << c.what;
    EXPECT_EQ(p.error_output().rfind("open local SQLite database: ", 0), 0u)
        << c.what << ": " << p.error_output();
    if (c.names_the_folder) {
      const auto folder = home.path() / "data" / "Velto";
      EXPECT_EQ(p.error_output(),
                "open local SQLite database: cannot create the folder " + folder.string() + ": Not a directory\n");
    }
  }
}

}  // namespace
}  // namespace velto::test
