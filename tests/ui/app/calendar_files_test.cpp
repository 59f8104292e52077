// Calendar export and import through scripted file prompts, the JSON backup, and the splash
// ticker on the fixed clock.

#include "ui/app/calendar_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "platform/known_folders.hpp"
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/snapshot.hpp"
#include "storage/sqlite_db.hpp"
#include "support/test_files.hpp"
#include "ui/app/app_fixture.hpp"

namespace velto::test {
namespace {

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Keeps one store transaction open on a thread of its own until released, so that every other
// user of the store waits for it meanwhile.
class StoreHold {
 public:
  explicit StoreHold(const LocalStore& store) {
    auto held = holding_.get_future();
    thread_ = std::thread([this, &store] {
      (void)store.transaction([&]() -> Status {
        holding_.set_value();
        release_.get_future().wait();
        return {};
      });
    });
    held.wait();
  }
  ~StoreHold() { release(); }
  void release() {
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }

 private:
  std::promise<void> holding_;
  std::promise<void> release_;
  std::thread thread_;
};

ui::PromptAnswer chose(const std::filesystem::path& path) {
  return std::optional<std::filesystem::path>(path);
}
ui::PromptAnswer cancelled() { return std::optional<std::filesystem::path>(); }
ui::PromptAnswer prompt_failed() { return std::unexpected(Error("no portal")); }

class CalendarFiles : public AppFixture {
 protected:
  CalendarFiles() {
    folders_.downloads_dir = dir_.path() / "Downloads";
    std::filesystem::create_directories(*folders_.downloads_dir);
  }

  void build_as(bool signed_in, bool persian = false) {
    if (signed_in) store_session(session_of("user-1", "Sara"));
    build();
    // A signed-in start catches up with the service; let that finish and forget its requests.
    harness_.run_until_parked();
    fake_.clear_log();
    if (!persian) entity_.update([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
  }
  template <class F>
  void run(F f) {
    entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) { f(a, cx); });
    harness_.run_until_parked();
  }
  void import_answer(ui::PromptAnswer answer) {
    prompts_->script(std::move(answer));
    run(ui::import_ics_dialog);
  }
  void export_answer(ui::PromptAnswer answer) {
    prompts_->script(std::move(answer));
    run(ui::export_calendar_ics);
  }
  void with_app_locale(bool persian) {
    entity_.update(
        [&](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = persian ? Locale::Fa : Locale::En; });
  }
  void app_notice_reset() {
    entity_.update([](ui::VeltoApp& a, ui::AppContext&) { a.notice.reset(); });
  }
  int64_t outbox() const { return *count_outbox(*store_); }
  // Starts an import of `path` and stops once its file was read and its saving has begun (it
  // waits for the store while a StoreHold keeps it).
  void start_import_until_saving(const std::filesystem::path& path) {
    ui::BackgroundExecutor& pool = harness_.app().background();
    prompts_->script(chose(path));
    entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) { ui::import_ics_dialog(a, cx); });
    pool.hold();  // the read waits until the prompt's answer has been handled
    harness_.app().run_pending();
    pool.resume();
    ASSERT_TRUE(pool.wait_idle(std::chrono::seconds(30)));  // read; the text waits on this thread
    harness_.app().run_pending();                           // the saving starts on a pool thread
    ASSERT_EQ(pool.outstanding(), 1u);
  }
  // Whether a task posted to the UI thread now runs before anything else finishes.
  bool ping_answered() {
    bool answered = false;
    harness_.app().foreground().post([&answered] { answered = true; });
    harness_.app().run_pending();
    return answered;
  }
  std::size_t stored_imports() const {
    auto loaded = load_snapshot_uncached(*store_);
    EXPECT_TRUE(loaded.has_value());
    if (!loaded) return 0;
    return std::count_if(loaded->items.begin(), loaded->items.end(),
                         [](const PlannerItem& i) { return i.title.starts_with("Event "); });
  }
  std::size_t imported() const {
    return std::count_if(app().items.begin(), app().items.end(),
                         [](const PlannerItem& i) { return i.title.starts_with("Event "); });
  }

  FixedKnownFolders folders_;
  ScopedKnownFolders scoped_{folders_};
};

TEST_F(CalendarFiles, ExportProposesTodaysNameInDownloadsAndWritesTheChosenPath) {
  build_as(false);
  const auto path = dir_.path() / "out.ics";
  export_answer(chose(path));
  ASSERT_EQ(prompts_->requests().size(), 1u);
  EXPECT_EQ(prompts_->requests()[0].kind, ui::ScriptedFilePrompts::Request::Kind::Save);
  EXPECT_EQ(prompts_->requests()[0].folder, *folders_.downloads_dir);
  EXPECT_EQ(prompts_->requests()[0].suggested_name, "velto-calendar-2025-12-06.ics");
  EXPECT_EQ(app().notice, "Calendar exported (.ics): " + path.string());
  const std::string text = read_file(path);
  EXPECT_TRUE(text.starts_with("BEGIN:VCALENDAR\r\n"));
  EXPECT_EQ(count_of(text, "BEGIN:VEVENT"), 0u);  // no items: a calendar without events
  EXPECT_EQ(outbox(), 0);

  // The name follows the date of the moment, also when the window stayed open past midnight.
  harness_.clock().set(kMorningMs + 24LL * 3600 * 1000);
  export_answer(cancelled());
  EXPECT_EQ(prompts_->requests().back().suggested_name, "velto-calendar-2025-12-07.ics");
}

TEST_F(CalendarFiles, ExportCancelIsSilentAndAFailedWriteShowsTheSystemText) {
  build_as(false, true);
  export_answer(cancelled());
  export_answer(prompt_failed());
  EXPECT_EQ(app().notice, std::nullopt);

  export_answer(chose(dir_.path() / "missing-folder" / "out.ics"));
  EXPECT_EQ(app().notice, "ICS export error: No such file or directory");  // English also in Persian

  export_answer(chose(dir_.path() / "fa.ics"));
  EXPECT_EQ(app().notice, "فایل تقویم (.ics) ذخیره شد: " + (dir_.path() / "fa.ics").string());
}

TEST_F(CalendarFiles, ExportWritesEveryItemsEvent) {
  build_as(false);
  const auto source = dir_.path() / "three.ics";
  write_file(source, ics_with_events(3));
  import_answer(chose(source));
  const auto path = dir_.path() / "again.ics";
  export_answer(chose(path));
  EXPECT_EQ(count_of(read_file(path), "BEGIN:VEVENT"), 3u);
}

TEST_F(CalendarFiles, GuestImportStoresUnownedItemsAndQueuesNothing) {
  build_as(false);
  const auto path = dir_.path() / "three.ics";
  write_file(path, ics_with_events(3));
  import_answer(chose(path));
  ASSERT_EQ(prompts_->requests().size(), 1u);
  EXPECT_EQ(prompts_->requests()[0].title, "Choose iCalendar (.ics) file");
  EXPECT_EQ(app().notice, "Imported 3 events from .ics file ✓");
  ASSERT_EQ(imported(), 3u);
  for (const auto& item : app().items) EXPECT_EQ(item.owner_id, std::nullopt);
  EXPECT_EQ(outbox(), 0);
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::SignedOut>());
}

TEST_F(CalendarFiles, SignedInImportOwnsAndQueuesEachItem) {
  build_as(true, true);
  const auto path = dir_.path() / "three.ics";
  write_file(path, ics_with_events(3));
  import_answer(chose(path));
  EXPECT_EQ(prompts_->requests()[0].title, "انتخاب فایل تقویم (.ics)");
  EXPECT_EQ(app().notice, "۳ رویداد از فایل .ics وارد برنامه شد ✓");
  ASSERT_EQ(imported(), 3u);
  for (const auto& item : app().items) {
    if (item.title.starts_with("Event ")) {
      EXPECT_EQ(item.owner_id, "user-1");
    }
  }
  EXPECT_EQ(outbox(), 3);
  EXPECT_FALSE(fake_.requests_to("POST", "/v1/sync/push").empty());  // a sync was started
}

// The count follows the digit rule: Persian digits only in Persian with Persian numerals. The
// language is the one the import was started in.
TEST_F(CalendarFiles, ImportCountFollowsTheDigitRule) {
  build_as(false);
  const auto path = dir_.path() / "fourteen.ics";
  write_file(path, ics_with_events(14));
  struct Case {
    Locale locale;
    NumeralSystem numerals;
    const char* notice;
  };
  const Case cases[] = {
      {Locale::Fa, NumeralSystem::Persian, "۱۴ رویداد از فایل .ics وارد برنامه شد ✓"},
      {Locale::Fa, NumeralSystem::Latin, "14 رویداد از فایل .ics وارد برنامه شد ✓"},
      {Locale::En, NumeralSystem::Persian, "Imported 14 events from .ics file ✓"},
      {Locale::En, NumeralSystem::Latin, "Imported 14 events from .ics file ✓"},
  };
  for (const Case& c : cases) {
    entity_.update([&](ui::VeltoApp& a, ui::AppContext&) {
      a.prefs.locale = c.locale;
      a.prefs.numeral_system = c.numerals;
    });
    app_notice_reset();
    import_answer(chose(path));
    EXPECT_EQ(app().notice, c.notice) << static_cast<int>(c.locale) << "/" << static_cast<int>(c.numerals);
  }
}

TEST_F(CalendarFiles, ImportWithoutEventsReportsZeroAndStartsNoSync) {
  build_as(true);
  const auto path = dir_.path() / "empty.ics";
  write_file(path, ics_with_events(0));
  import_answer(chose(path));
  EXPECT_EQ(app().notice, "Imported 0 events from .ics file ✓");
  EXPECT_EQ(outbox(), 0);
  EXPECT_TRUE(fake_.requests_to("GET", "/v1/sync/pull").empty());  // no sync was started
}

TEST_F(CalendarFiles, ImportFailuresShowAnErrorAndStoreNothing) {
  build_as(true);
  import_answer(cancelled());
  import_answer(prompt_failed());
  EXPECT_EQ(app().notice, std::nullopt);

  import_answer(chose(dir_.path() / "nowhere.ics"));
  EXPECT_EQ(app().notice, "ICS import error: No such file or directory");

  const auto latin1 = dir_.path() / "latin1.ics";
  write_file(latin1,
             "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:Caf\xe9\r\nDTSTART:20251201T090000\r\n"
             "END:VEVENT\r\nEND:VCALENDAR\r\n");
  import_answer(chose(latin1));
  EXPECT_EQ(app().notice, "ICS import error: the file is not UTF-8 text");

  // A file that is no calendar (empty, plain text, events without the calendar around them)
  // is a failed read, in both languages; the calendar line may differ in case and blanks.
  const std::pair<const char*, bool> texts[] = {
      {"", false},
      {"Shopping list\nmilk\n", false},
      {"BEGIN:VEVENT\r\nSUMMARY:Event 1\r\nDTSTART:20251201T090000\r\nEND:VEVENT\r\n", false},
      {"NOTE: BEGIN:VCALENDAR\n", false},
      {"\xef\xbb\xbf  begin:vcalendar \r\nEND:VCALENDAR\r\n", true},
  };
  for (const bool persian : {false, true}) {
    with_app_locale(persian);
    for (const auto& [text, calendar] : texts) {
      const auto file = dir_.path() / "other.ics";
      write_file(file, text);
      app_notice_reset();
      import_answer(chose(file));
      EXPECT_EQ(app().notice, calendar ? (persian ? "۰ رویداد از فایل .ics وارد برنامه شد ✓"
                                                  : "Imported 0 events from .ics file ✓")
                                       : "ICS import error: the file holds no calendar")
          << text;
      EXPECT_EQ(app().notice_kind, calendar ? ui::NoticeKind::Done : ui::NoticeKind::Failure) << text;
    }
  }
  with_app_locale(false);

  // The third save fails: the whole import is rolled back and reported.
  const auto three = dir_.path() / "three.ics";
  write_file(three, ics_with_events(3));
  ASSERT_TRUE(store_->with_connection([](sqlite::Database& db) -> Status {
    return db.execute_batch(
        "CREATE TEMP TRIGGER refuse_third BEFORE INSERT ON entities "
        "WHEN (SELECT COUNT(*) FROM entities WHERE entity_type = 'planner_items') >= 2 "
        "BEGIN SELECT RAISE(ABORT, 'disk says no'); END;");
  }));
  import_answer(chose(three));
  ASSERT_TRUE(app().notice.has_value());
  EXPECT_TRUE(app().notice->starts_with("ICS import error: ")) << *app().notice;
  EXPECT_NE(app().notice->find("disk says no"), std::string::npos) << *app().notice;
  EXPECT_EQ(imported(), 0u);
  EXPECT_EQ(outbox(), 0);
  EXPECT_TRUE(fake_.requests_to("GET", "/v1/sync/pull").empty());  // no sync was started
}

TEST_F(CalendarFiles, TheWindowAnswersWhileTheFileIsReadAndWhileItsEventsAreSaved) {
  build_as(false);
  // A pipe as the file: reading it waits until the test writes the calendar.
  const auto pipe = dir_.path() / "slow.ics";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  prompts_->script(chose(pipe));
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) { ui::import_ics_dialog(a, cx); });
  harness_.app().run_pending();
  EXPECT_TRUE(ping_answered());
  // A change made now is handled at once, not after the import.
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.week_anchor = "2025-12-20";
    cx.notify();
  });
  EXPECT_EQ(app().week_anchor, "2025-12-20");
  EXPECT_EQ(app().notice, std::nullopt);

  // The file arrives while the store is busy elsewhere: the saving waits, the window does not.
  StoreHold hold(*store_);
  {
    std::ofstream out(pipe, std::ios::binary);
    out << ics_with_events(3);
  }
  ASSERT_TRUE(harness_.app().background().wait_idle(std::chrono::seconds(30)));
  harness_.app().run_pending();
  EXPECT_EQ(harness_.app().background().outstanding(), 1u);  // the saving, waiting for the store
  EXPECT_TRUE(ping_answered());
  EXPECT_EQ(app().notice, std::nullopt);
  EXPECT_EQ(imported(), 0u);

  hold.release();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().notice, "Imported 3 events from .ics file ✓");
  EXPECT_EQ(imported(), 3u);
  EXPECT_EQ(stored_imports(), 3u);
  EXPECT_EQ(app().week_anchor, "2025-12-20");
}

// The import's plan is loaded on the pool thread without holding the store: an item saved
// before the import and one this thread saves after that load, before the result arrives, both
// show once the import is done, each once.
TEST_F(CalendarFiles, SavesMadeDuringAnImportShowWithItsItems) {
  build_as(false);
  const auto path = dir_.path() / "three.ics";
  write_file(path, ics_with_events(3));
  PlannerItem before;
  before.id = "saved-before";
  before.title = "Saved before the import";
  ASSERT_TRUE(save_planner_item(*store_, before.id, before, 1, false));
  {
    StoreHold hold(*store_);
    start_import_until_saving(path);
  }
  ASSERT_TRUE(harness_.app().background().wait_idle(std::chrono::seconds(30)));  // saved and loaded
  PlannerItem after = before;
  after.id = "saved-after";
  after.title = "Saved while the import was loaded";
  ASSERT_TRUE(save_planner_item(*store_, after.id, after, 1, false));
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().notice, "Imported 3 events from .ics file ✓");
  EXPECT_EQ(imported(), 3u);
  for (const char* id : {"saved-before", "saved-after"}) {
    EXPECT_EQ(std::count_if(app().items.begin(), app().items.end(), [&](const PlannerItem& i) { return i.id == id; }),
              1)
        << id;
  }
  auto fresh = load_snapshot_uncached(*store_);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(app().items, fresh->items);
}

TEST_F(CalendarFiles, AnImportStoppedBeforeItsSaveEndsStoresNothing) {
  const auto path = dir_.path() / "three.ics";
  write_file(path, ics_with_events(3));

  // A sign-in or sign-out during the import: the items are dropped and the failure shown.
  build_as(false);
  {
    StoreHold hold(*store_);
    start_import_until_saving(path);
    entity_.update([](ui::VeltoApp& a, ui::AppContext&) { a.session_generation->bump(); });
  }
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().notice, "ICS import error: the session changed; the result was dropped");
  EXPECT_EQ(imported(), 0u);
  EXPECT_EQ(stored_imports(), 0u);

  // The window closes during the import: nothing is stored.
  {
    StoreHold hold(*store_);
    start_import_until_saving(path);
    entity_ = {};
  }
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(stored_imports(), 0u);
  EXPECT_EQ(outbox(), 0);
}

TEST_F(CalendarFiles, BackupWritesTodaysFileAndReplacesItOnlyWhenWritten) {
  build_as(false);
  const auto path = dir_.path() / "velto-backup-2025-12-06.json";
  const auto before_sign_in = dir_.path() / "velto-backup-2025-12-06-before-sign-in.json";
  write_file(before_sign_in, "kept");
  write_file(path, "yesterday's run");
  run(ui::export_backup);
  EXPECT_EQ(app().notice, "Backup exported: " + path.string());
  const std::string first = read_file(path);
  EXPECT_TRUE(first.starts_with("{\n  \"items\": ["));
  EXPECT_EQ(read_file(before_sign_in), "kept");

  // A write that cannot happen keeps the day's earlier backup; the error is English.
  entity_.update([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::Fa; });
  const auto elsewhere = dir_.path() / "gone";
  entity_.update([&](ui::VeltoApp& a, ui::AppContext&) { a.data_dir = elsewhere; });
  run(ui::export_backup);
  ASSERT_TRUE(app().notice.has_value());
  EXPECT_EQ(*app().notice, "Backup error: No such file or directory");
  EXPECT_EQ(app().notice_kind, ui::NoticeKind::Failure);
  EXPECT_EQ(read_file(path), first);

  entity_.update([&](ui::VeltoApp& a, ui::AppContext&) { a.data_dir = dir_.path(); });
  run(ui::export_backup);
  EXPECT_EQ(app().notice, "فایل پشتیبان ذخیره شد: " + path.string());
  EXPECT_EQ(app().notice_kind, ui::NoticeKind::Done);
}

class SplashTicker : public AppFixture {
 protected:
  void step_to(int64_t ms) {
    while (stepped_ < ms) {
      harness_.advance_clock(std::chrono::milliseconds(33));
      stepped_ += 33;
    }
  }
  int64_t stepped_ = 0;
};

TEST_F(SplashTicker, MovesOnAtTheFirstTickFrom1200Ms) {
  build();
  harness_.run_until_parked();
  step_to(1188);
  EXPECT_EQ(app().stage, ui::AppStage::Splash);
  EXPECT_EQ(app().splash_elapsed_ms, 1188u);
  step_to(1221);
  EXPECT_EQ(app().stage, ui::AppStage::Onboarding);
  EXPECT_EQ(app().splash_elapsed_ms, 1221u);
  step_to(1320);  // the ticker has ended
  EXPECT_EQ(app().splash_elapsed_ms, 1221u);
}

TEST_F(SplashTicker, GoesToMainWhenOnboardingIsDone) {
  store_session(session_of("user-1"));  // a stored session completes onboarding
  build();
  step_to(1221);
  EXPECT_EQ(app().stage, ui::AppStage::Main);
}

TEST_F(SplashTicker, HoldKeepsTheSplashAndCapsElapsedAt600) {
  start_.stage = "splash";
  build();
  uint64_t highest = 0;
  for (int i = 0; i < 60; ++i) {
    step_to(stepped_ + 33);
    highest = std::max(highest, app().splash_elapsed_ms);
    ASSERT_EQ(app().stage, ui::AppStage::Splash);
  }
  EXPECT_EQ(highest, 600u);
}

TEST_F(SplashTicker, StopsWhenTheStageChangesElsewhere) {
  build();
  step_to(330);
  entity_.update([](ui::VeltoApp& a, ui::AppContext&) { a.stage = ui::AppStage::Main; });
  step_to(660);
  EXPECT_EQ(app().splash_elapsed_ms, 330u);
  EXPECT_EQ(app().stage, ui::AppStage::Main);
}

}  // namespace
}  // namespace velto::test
