// Closing the window while work it began still runs: the banner says the close waits, new
// work in the window calls it off, a close the system asked for takes no new work and ends
// whatever the store answered, a failure met while closing keeps the window open, and a
// calendar import is stopped while it reads and waited for while it commits.

#include "ui/app/window_close.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "storage/entity_savers.hpp"
#include "storage/snapshot.hpp"
#include "support/fake_sync_service.hpp"
#include "support/test_files.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/calendar_files.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/sign_in.hpp"
#include "ui/framework/window_input.hpp"
#include "ui/shell/shell_fixture.hpp"
#include "ui/shell/shell_texts.hpp"

namespace velto::test {
namespace {

// Holds the first write of a planner item into the plan inside its transaction until opened:
// the commit of an import waits there with the store's lock held.
struct CommitGate {
  std::promise<void> reached;
  std::promise<void> opened;
  std::shared_future<void> open_signal = opened.get_future().share();
  bool first = true;

  static void hold(sqlite3_context* context, int, sqlite3_value**) {
    auto* gate = static_cast<CommitGate*>(sqlite3_user_data(context));
    if (gate->first) {
      gate->first = false;
      gate->reached.set_value();
      gate->open_signal.wait();
    }
    sqlite3_result_null(context);
  }
};

class WindowClose : public ShellFixture {
 protected:
  void start(bool persian) {
    build_guest();
    settle_start();
    entity_.update(
        [&](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = persian ? Locale::Fa : Locale::En; });
    mount();
  }
  int closes() const {
    return static_cast<int>(std::count(controls_->calls.begin(), controls_->calls.end(), "close"));
  }

  void capture(const std::string& line) {
    type_into(app().quick_capture_input, line);
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  }
  bool stored_title(const std::string& title) const {
    const auto items = load_planner_items(*store_);
    EXPECT_TRUE(items.has_value());
    return items &&
           std::any_of(items->begin(), items->end(), [&](const PlannerItem& i) { return i.title == title; });
  }
  std::size_t stored_imports() const {
    auto loaded = load_snapshot_uncached(*store_);
    EXPECT_TRUE(loaded.has_value());
    if (!loaded) return 0;
    return std::count_if(loaded->items.begin(), loaded->items.end(),
                         [](const PlannerItem& i) { return i.title.starts_with("Event "); });
  }
  void press_key(std::string_view key) {
    ui::KeyEvent event;
    event.keystroke.key = std::string(key);
    event.text = std::string(key);
    window().input().key_down(event);
  }
  // Whether a task posted to the UI thread now runs before anything else finishes.
  bool ping_answered() {
    bool answered = false;
    harness_.app().foreground().post([&answered] { answered = true; });
    harness_.app().run_pending();
    return answered;
  }
  // Chooses `path` in the next file prompt of an import and lets the prompt's answer start it.
  void begin_import(const std::filesystem::path& path) {
    prompts_->script(std::optional<std::filesystem::path>(path));
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::import_ics_dialog(a, cx); });
    harness_.app().run_pending();
  }
  // Imports `path` until its commit holds at its first write into the plan, with the store's
  // lock held, until `gate` is opened.
  void import_until_commit(const std::filesystem::path& path, CommitGate& gate) {
    ASSERT_TRUE(store_->with_connection([&](sqlite::Database& db) -> Status {
      if (sqlite3_create_function(db.handle(), "hold_commit", 0, SQLITE_UTF8, &gate, &CommitGate::hold,
                                  nullptr, nullptr) != SQLITE_OK)
        return fail("no function");
      return db.execute_batch(
          "CREATE TEMP TRIGGER hold_import BEFORE INSERT ON entities WHEN NEW.entity_type = 'planner_items' "
          "BEGIN SELECT hold_commit(); END;");
    }));
    std::future<void> reached = gate.reached.get_future();
    begin_import(path);
    // The file is read and kept aside beside the window; its answer starts the saving there.
    ASSERT_TRUE(run_foreground_until(
        [&] { return reached.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  }
  std::size_t imported() const {
    return std::count_if(app().items.begin(), app().items.end(),
                         [](const PlannerItem& i) { return i.title.starts_with("Event "); });
  }
  static std::filesystem::path write_calendar(const std::filesystem::path& path, int events) {
    std::ofstream(path, std::ios::binary) << ics_with_events(events);
    return path;
  }
};

// In each language: the ✕ while a capture waits on a file another program holds says at once
// that the window closes once the change is saved; a key press then calls the close off with a
// notice, and the window stays after the capture is stored.
TEST_F(WindowClose, AWaitingCloseSaysSoAndAKeyPressCallsItOff) {
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "Persian" : "English");
    start(persian);
    hold_store_elsewhere();
    capture("Captured before closing");
    window().close();
    window().draw();
    EXPECT_EQ(closes(), 0);
    ASSERT_TRUE(ui::is_closing(app()));
    EXPECT_EQ(text("closing-notice"), ui::kClosingBanner.pick(persian));
    EXPECT_FALSE(shown("dismiss-banner"));

    press_key("a");
    window().draw();
    EXPECT_FALSE(ui::is_closing(app()));
    EXPECT_EQ(app().notice, std::string(ui::kCloseCalledOffNotice.pick(persian)));
    EXPECT_FALSE(shown("closing-notice"));

    std::thread release = release_store_after(std::chrono::milliseconds(300));
    settle();
    release.join();
    EXPECT_EQ(closes(), 0);
    EXPECT_TRUE(stored_title("Captured before closing"));
    EXPECT_EQ(app().notice, std::string(ui::kCloseCalledOffNotice.pick(persian)));
    // Nothing waits now: the next ✕ closes at once.
    window().close();
    EXPECT_EQ(closes(), 1);
    entity_ = {};
    controls_->calls.clear();
  }
}

// A close the system asked for (a signal) takes no new work while it waits, and ends once the
// store answered, also when it refused: the program must end.
TEST_F(WindowClose, ASignalCloseTakesNoNewWorkAndEndsAfterARefusal) {
  start(false);
  give_up_quickly();
  hold_store_elsewhere();
  capture("Refused at the end");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_close_by_signal(a, cx); });
  window().draw();
  EXPECT_EQ(text("closing-notice"), ui::kClosingForSystemBanner.pick(false));
  // Neither a press nor a key reaches the window meanwhile, and neither calls the close off.
  window().press("nav-Month");
  press_key("a");
  EXPECT_EQ(app().view, ui::MainView::Week);
  EXPECT_TRUE(ui::is_closing(app()));
  settle();
  EXPECT_EQ(closes(), 1);
  release_store();
  EXPECT_FALSE(stored_title("Refused at the end"));
}

// A failure met while a close waits keeps the window open with its notice: a backup that
// cannot be written, and a sign-in whose store step cannot write its backup of the plan.
TEST_F(WindowClose, FailuresAtCloseKeepTheWindowOpen) {
  struct Case {
    const char* name;
    std::function<void()> begin;  // queues the store job that fails, behind the held lane
    std::function<std::optional<std::string>(const ui::VeltoApp&)> message;
  };
  const Case cases[] = {
      {"backup",
       [this] {
         // A folder where the backup file would go: writing it fails.
         std::filesystem::create_directories(data_dir() / ("velto-backup-" + app().today + ".json") /
                                             "in-the-way");
         with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::export_backup(a, cx); });
       },
       [](const ui::VeltoApp& a) { return a.notice; }},
      {"sign-in",
       [this] {
         // The data folder is a path below a regular file: the plan's backup cannot be written.
         with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.data_dir = data_dir() / "velto.db" / "inside"; });
         const auto account = sync_.add_account("sara@example.com");
         const auto s = sync_.session_of(account.user_id);
         const std::string answer =
             nlohmann::json{{"accessToken", s.access_token}, {"refreshToken", s.refresh_token},
                            {"sessionId", s.session_id},     {"expiresInSec", 900},
                            {"user", {{"id", s.user_id}}},   {"isNewUser", false}}
                 .dump();
         fake_.script("POST", "/v1/auth/otp/verify", FakeAnswer::json(200, answer));
         type_into(app().phone_input, "09123456789");
         type_into(app().otp_input, "123456");
         with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::verify_phone_otp(a, cx); });
         // The service answered; the store step waits behind the lane.
         ASSERT_TRUE(run_foreground_until([&] { return app().store_jobs > 0; }));
       },
       [](const ui::VeltoApp& a) { return a.auth_message; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(false);
    std::promise<void> lane = hold_lane();
    c.begin();
    window().close();
    EXPECT_TRUE(ui::is_closing(app()));
    lane.set_value();
    settle();
    EXPECT_EQ(closes(), 0);
    EXPECT_FALSE(ui::is_closing(app()));
    const auto message = c.message(app());
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->starts_with("Backup error: ")) << *message;
    entity_ = {};
    controls_->calls.clear();
  }
}

// A close while an import still reads its file stops it: nothing of it is stored, and the
// window closes once it has stopped, not before.
TEST_F(WindowClose, ACloseWhileAnImportReadsStopsItWithNothingStored) {
  start(false);
  // A pipe as the file: reading it waits until the test writes the calendar.
  const auto pipe = dir_.path() / "slow.ics";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  begin_import(pipe);
  window().close();
  EXPECT_TRUE(ui::is_closing(app()));
  EXPECT_EQ(closes(), 0);
  EXPECT_TRUE(ping_answered());
  {
    std::ofstream out(pipe, std::ios::binary);
    out << ics_with_events(3);
  }
  settle();
  EXPECT_EQ(closes(), 1);
  EXPECT_EQ(stored_imports(), 0u);
}

// A close while an import commits waits for the commit, the window answering meanwhile, and
// closes once the imported items are stored.
TEST_F(WindowClose, ACloseWhileAnImportCommitsWaitsForIt) {
  start(false);
  const auto path = write_calendar(dir_.path() / "three.ics", 3);
  CommitGate gate;
  import_until_commit(path, gate);
  window().close();
  EXPECT_TRUE(ui::is_closing(app()));
  EXPECT_TRUE(ping_answered());
  EXPECT_EQ(closes(), 0);
  gate.opened.set_value();
  settle();
  EXPECT_EQ(closes(), 1);
  EXPECT_EQ(stored_imports(), 3u);
}

// An import stored while the window waited to close is not loaded into a window about to go;
// when the close is then called off, the window shows it.
TEST_F(WindowClose, AnImportStoredWhileClosingShowsOnceTheCloseIsCalledOff) {
  start(false);
  const auto path = write_calendar(dir_.path() / "three.ics", 3);
  // A preference save waits on the lane, so the close still waits once the import answered.
  std::promise<void> lane = hold_lane();
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::save_preferences(a, cx); });
  CommitGate gate;
  import_until_commit(path, gate);
  window().close();
  gate.opened.set_value();
  ASSERT_TRUE(run_foreground_until([&] { return app().imports_running == 0; }));
  EXPECT_TRUE(ui::is_closing(app()));
  EXPECT_EQ(imported(), 0u);

  press_key("a");
  EXPECT_FALSE(ui::is_closing(app()));
  lane.set_value();
  settle();
  EXPECT_EQ(closes(), 0);
  EXPECT_EQ(imported(), 3u);
  EXPECT_EQ(stored_imports(), 3u);
}

// Signed in, a task's edit (put away in its editor) and a captured line are refused, the task
// is deleted on another computer, and the window's ✕ while the file is still held stays with
// them. Every control does what it does otherwise meanwhile: no dialog comes back over the
// window, and the first press on Sync Now (once the file is free) sends and pulls at once. The
// pulled deletion quotes the task's edit, which nothing stores into the deleted task; the next
// ✕ stores the line and closes.
TEST_F(WindowClose, EveryControlWorksWhileACloseStaysForItsDrafts) {
  fake_.on("GET", "/v1/auth/sessions", [](const RecordedRequest&) {
    return FakeAnswer::json(200, R"({"maxConcurrentSessions":3,"sessions":[]})");
  });
  build_signed_in();
  settle_start();
  entity_.update([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
  mount();
  sync_.put_record(account_.user_id, "planner_items", "task-x",
                   FakeSyncService::task_payload("task-x", "Call the bank", kToday));
  press("sb-sync-btn");
  ASSERT_TRUE(shown("edit-task-x"));

  give_up_quickly();
  hold_store_elsewhere();
  ASSERT_TRUE(press("edit-task-x"));
  type_into(app().item_title_input, "Call the bank at nine");
  ASSERT_TRUE(press("modal-save-task"));
  ASSERT_TRUE(shown("task-modal-card")) << "the refused edit did not come back";
  ASSERT_TRUE(press("modal-cancel-task"));
  capture("Buy milk");
  settle();
  ASSERT_EQ(ui::drafts_kept(app()), 2u);
  sync_.delete_record(account_.user_id, "planner_items", "task-x");

  window().close();
  settle();
  window().draw();
  ASSERT_EQ(closes(), 0);
  ASSERT_EQ(app().notice_kind, ui::NoticeKind::DraftsAtClose);
  EXPECT_FALSE(shown("task-modal-card")) << "a dialog came back over the window";
  EXPECT_TRUE(shown("close-without-drafts"));

  release_store();
  fake_.clear_log();
  ASSERT_TRUE(press("sb-sync-btn"));
  EXPECT_EQ(fake_.requests_to("GET", "/v1/sync/pull").size(), 1u);
  EXPECT_FALSE(shown("edit-task-x"));
  EXPECT_EQ(app().notice, ui::fill_text(ui::kLinesRecordGoneNotice.en, "\u201CCall the bank at nine\u201D"));
  EXPECT_EQ(ui::drafts_kept(app()), 1u);

  window().close();
  settle();
  EXPECT_EQ(closes(), 1);
  EXPECT_TRUE(stored_title("Buy milk"));
  EXPECT_FALSE(stored_title("Call the bank at nine"));
  EXPECT_FALSE(sync_.live_records(account_.user_id).contains({"planner_items", "task-x"}));
}

// A calendar file chosen in a prompt that answers while a close waits is new work: the close is
// called off and the import stored; a close the system asked for takes no import.
TEST_F(WindowClose, AFileChosenWhileACloseWaitsCallsItOff) {
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "signal" : "window");
    start(false);
    const auto path = write_calendar(dir_.path() / "three.ics", 3);
    const std::size_t before = stored_imports();
    std::promise<void> lane = hold_lane();
    capture("Captured before closing");
    prompts_->script(std::optional<std::filesystem::path>(path));
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      ui::import_ics_dialog(a, cx);  // the prompt answers on the UI thread's next turn
      if (by_signal) {
        ui::request_close_by_signal(a, cx);
      } else {
        ui::request_close(a, cx);
      }
    });
    EXPECT_TRUE(ui::is_closing(app()));
    harness_.app().run_pending();
    EXPECT_EQ(ui::is_closing(app()), by_signal);
    lane.set_value();
    settle();
    EXPECT_EQ(closes(), by_signal ? 1 : 0);
    EXPECT_EQ(stored_imports() - before, by_signal ? 0u : 3u);
    EXPECT_TRUE(stored_title("Captured before closing"));
    entity_ = {};
    controls_->calls.clear();
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace velto::test
