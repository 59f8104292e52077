// The launch step binds the text field's keys for the main window and holds background work
// back until the window's first frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "main/launch.hpp"
#include "storage/sqlite_store.hpp"
#include "ui/framework/gtk/host_window.hpp"
#include "ui/framework/window_input.hpp"

namespace velto {
namespace {

// A display, a fresh store in a folder of its own and the start-up services over it.
class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    g_setenv("GTK_A11Y", "none", FALSE);
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
      g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velto-tests-no-bus", TRUE);
    if (!gtk_init_check()) GTEST_SKIP() << "no display";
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

}  // namespace
}  // namespace velto
