// The launch step binds the text field's keys for the main window and holds background work
// back until the window's first frame.
#include <gtest/gtest.h>

#include <glib-unix.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "main/launch.hpp"
#include "storage/sqlite_store.hpp"
#include "support/scoped_env.hpp"
#include "ui/framework/gtk/first_frame.hpp"
#include "ui/framework/gtk/host_window.hpp"
#include "ui/framework/window_input.hpp"

namespace velto {
namespace {

// Every warning or critical message GLib and the toolkit (GTK, GDK, GSK) log in this process;
// they still go to standard error as usual. (Desktop services such as dconf may complain about
// the test machine; they are left out.)
std::mutex g_logged_mutex;
std::vector<std::string> g_logged_warnings;

GLogWriterOutput record_warnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) {
    std::string_view domain, message;
    for (gsize i = 0; i < count; ++i) {
      if (fields[i].length >= 0) continue;  // not text
      const std::string_view key = fields[i].key;
      if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
      if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
    }
    const bool ours_to_check = domain.starts_with("GLib") || domain == "Gtk" || domain == "Gdk" || domain == "Gsk";
    if (ours_to_check) {
      std::lock_guard lock(g_logged_mutex);
      g_logged_warnings.push_back(std::string(domain) + ": " + std::string(message));
    }
  }
  return g_log_writer_default(level, fields, count, nullptr);
}

// Starts GTK once for the process: a failed start must not be tried again, since GTK then
// claims to be ready without a display.
bool display_ready() {
  static const bool ready = [] {
    g_setenv("GTK_A11Y", "none", FALSE);
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
      g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velto-tests-no-bus", TRUE);
    g_log_set_writer_func(record_warnings, nullptr, nullptr);
    return gtk_init_check() != FALSE;
  }();
  return ready;
}

// A display, a fresh store in a folder of its own and the start-up services over it. Nothing
// the test does, closing the window included, may log a warning.
class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_ready()) GTEST_SKIP() << "no display";
    {
      std::lock_guard lock(g_logged_mutex);
      g_logged_warnings.clear();
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("velto-launch-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    auto store = open_store(dir_ / "velto.db");
    ASSERT_TRUE(store) << store.error().full_text();
    services_.emplace(StartupServices{std::move(*store), api_client_new("http://127.0.0.1:9")});
    services_->data_dir = dir_;
  }
  void TearDown() override {
    services_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
    std::lock_guard lock(g_logged_mutex);
    for (const std::string& warning : g_logged_warnings) ADD_FAILURE() << "logged: " << warning;
  }

  static void close_windows(ui::gtk::Application& a) {
    while (GList* windows = gtk_application_get_windows(a.gtk_application()))
      gtk_window_destroy(GTK_WINDOW(windows->data));
  }

  std::filesystem::path dir_;
  std::optional<StartupServices> services_;
};

TEST_F(Launch, MainWindowHasTheTextFieldKeys) {
  ui::gtk::Application application("app.velto.LaunchKeysTest");
  std::vector<std::string> keys;
  application.run([&](ui::gtk::Application& a) {
    launch_main_window(a, *services_);
    EXPECT_NE(gtk_application_get_windows(a.gtk_application()), nullptr);
    for (const ui::KeyBinding& b : a.keymap().bindings()) {
      EXPECT_EQ(b.context, "VeltoTextInput");
      keys.push_back(b.keystroke.to_string());
    }
    close_windows(a);
    a.quit();
  });
  EXPECT_EQ(keys,
            (std::vector<std::string>{"backspace", "delete", "left", "right", "shift-left", "shift-right",
                                      "ctrl-a", "ctrl-v", "ctrl-c", "ctrl-x", "home", "end", "enter"}));
}

// Background work started while the window is built waits for the window's first frame, then
// runs.
TEST_F(Launch, BackgroundWorkWaitsForTheFirstFrame) {
  ui::gtk::Application application("app.velto.LaunchHoldTest");
  auto ran = std::make_shared<std::atomic<bool>>(false);
  bool ran_before_loop = true;
  application.run([&](ui::gtk::Application& a) {
    launch_main_window(a, *services_);
    a.app().spawn_detached([ran] { ran->store(true); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ran_before_loop = ran->load();
    // Polls until the job ran (or ten seconds passed), then closes the window.
    struct Poll {
      ui::gtk::Application* app;
      std::shared_ptr<std::atomic<bool>> ran;
      int left = 1000;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 10,
        +[](gpointer data) -> gboolean {
          auto* poll = static_cast<Poll*>(data);
          if (!poll->ran->load() && --poll->left > 0) return G_SOURCE_CONTINUE;
          close_windows(*poll->app);
          poll->app->quit();
          return G_SOURCE_REMOVE;
        },
        new Poll{&a, ran}, +[](gpointer data) { delete static_cast<Poll*>(data); });
  });
  EXPECT_FALSE(ran_before_loop);
  EXPECT_TRUE(ran->load());
}

// A wait for the first frame tells whether the frame came: a window destroyed before its first
// frame says it did not, one that paints says it did, each once.
TEST_F(Launch, FirstFrameWaitTellsWhetherTheFrameCame) {
  ui::gtk::Application application("app.velto.FirstFrameWaitTest");
  std::vector<std::string> told;
  application.run([&](ui::gtk::Application& a) {
    GtkWidget* closed_first = gtk_window_new();
    gtk_window_present(GTK_WINDOW(closed_first));
    ui::gtk::after_first_frame(
        GTK_WINDOW(closed_first), [&](bool painted) { told.push_back(painted ? "closed: painted" : "closed: none"); },
        std::nullopt);
    gtk_window_destroy(GTK_WINDOW(closed_first));

    GtkWidget* shown = gtk_window_new();
    gtk_window_present(GTK_WINDOW(shown));
    ui::gtk::after_first_frame(
        GTK_WINDOW(shown),
        [&, shown](bool painted) {
          told.push_back(painted ? "shown: painted" : "shown: none");
          gtk_window_destroy(GTK_WINDOW(shown));
          a.quit();
        },
        std::nullopt);
  });
  EXPECT_EQ(told, (std::vector<std::string>{"closed: none", "shown: painted"}));
}

// The inspection channel waits for frames through the window's host: a frame request still
// waiting when the window closes (its frame clock goes when it unrealizes, before it is
// destroyed) is answered as a request to a closed window is, and nothing of the window is used
// after it went (no warning logged).
TEST_F(Launch, InspectionFrameWaitPendingWhenTheWindowClosesIsAnswered) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  // The ping is answered at once; the frame request after it waits for a frame far ahead.
  const std::string requests = "{\"op\":\"ping\"}\n{\"op\":\"frame_after\",\"painted\":1000000000}\n";
  ASSERT_EQ(::write(ends[0], requests.data(), requests.size()), static_cast<ssize_t>(requests.size()));
  ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  test::ScopedEnv env("VELTO_INSPECT_FD", std::to_string(ends[1]));

  struct Reader {
    int fd;
    ui::gtk::Application* app;
    std::string answers;
    bool closed = false;
    void read_all() {
      char buffer[512];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) answers.append(buffer, static_cast<size_t>(n));
    }
  };
  ui::gtk::Application application("app.velto.InspectionCloseTest");
  Reader reader{ends[0], &application};
  application.run([&](ui::gtk::Application& a) {
    launch_main_window(a, *services_);
    // Once the ping is answered the frame request waits: the window closes then, and what the
    // channel answered by the time it is destroyed is read.
    g_unix_fd_add(
        ends[0], G_IO_IN,
        +[](gint, GIOCondition, gpointer data) -> gboolean {
          auto* r = static_cast<Reader*>(data);
          r->read_all();
          if (r->answers.find('\n') == std::string::npos) return G_SOURCE_CONTINUE;
          close_windows(*r->app);
          r->read_all();
          r->app->quit();
          return G_SOURCE_REMOVE;
        },
        &reader);
  });
  EXPECT_EQ(reader.answers, "{\"ok\":true}\n{\"error\":\"the window is closed\"}\n");
  // The channel ends when its other end closes.
  ::close(ends[0]);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace
}  // namespace velto
