// Bad surroundings: a data folder that cannot be written, a damaged database file, and a
// service that answers 500 or junk. The program says so in its own words and loses nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "end_to_end/support/e2e_store.hpp"
#include "end_to_end/support/phone_account.hpp"
#include "end_to_end/support/scenario_kit.hpp"
#include "storage/starter_texts.hpp"

namespace velto::test::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A profile a person has used: the first start seeded its plan, then it was closed.
void use_once(const ProgramHome& home, Locale locale) {
  store_start_preferences(home, locale);
  Program p(home, main_stage());
  ASSERT_TRUE(p.running());
  ASSERT_TRUE(p.wait_for("week-view"));
  EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
}

// Makes a folder unwritable for the program for its lifetime. Root writes through permission
// bits, so for root the folder becomes a read-only mount of itself; others lose the write bits.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(fs::path folder) : folder_(std::move(folder)) {
    if (geteuid() == 0) {
      mounted_ = ::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0;
      if (mounted_ &&
          ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount2(folder_.c_str(), MNT_DETACH);
        mounted_ = false;
      }
      ok_ = mounted_;
    } else {
      fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
      ok_ = true;
    }
  }
  ~UnwritableFolder() {
    if (mounted_) {
      ::umount2(folder_.c_str(), MNT_DETACH);
    } else if (geteuid() != 0) {
      fs::permissions(folder_, fs::perms::owner_all);
    }
  }
  bool ok() const { return ok_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
  bool ok_ = false;
};

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

void overwrite_second_half(const fs::path& db) {
  const auto size = fs::file_size(db);
  std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(size / 2));
  f << std::string(size - size / 2, '\x5a');
}

// Commits a change to the database from a process that then dies without closing it, so the
// change stays in the write-ahead log beside the file.
void leave_a_log(const fs::path& db) {
  const pid_t pid = fork();
  if (pid == 0) {
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(db.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(1);
    const char* sql = "INSERT OR REPLACE INTO meta_kv (key, value) VALUES ('sync_cursor', '5')";
    _exit(sqlite3_exec(conn, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GT(fs::file_size(db.string() + "-wal"), 0u);
}

class BadSurroundings : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "needs an X display with XTEST";
  }
};

TEST_F(BadSurroundings, UnwritableDataFolderEndsTheStartWithItsStepAndKeepsThePlan) {
  ProgramHome home;
  use_once(home, Locale::En);
  ASSERT_FALSE(HasFatalFailure());
  const std::string before = file_bytes(home.database());
  ASSERT_FALSE(before.empty());
  {
    UnwritableFolder locked(home.data_dir);
    if (!locked.ok()) GTEST_SKIP() << "the data folder cannot be made read-only here";
    const EndedStart ended = start_expecting_end(home);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.error_output.rfind("open local SQLite database: ", 0), 0u) << ended.error_output;
  }
  EXPECT_EQ(file_bytes(home.database()), before);
  // Writable again, the program opens the same plan.
  const auto kept = read_store(home);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->items.size(), 3u);
  Program p(home, main_stage());
  ASSERT_TRUE(p.running());
  EXPECT_TRUE(p.wait_text("week-view", starter_text(StarterText::ItemPriorities, true)));
}

TEST_F(BadSurroundings, DamagedDatabaseEndsTheStartWithItsStepAndIsLeftAsItWas) {
  struct Case {
    const char* what;
    const char* step;  // the start-up step the message names
    void (*damage)(const fs::path& db);
  };
  const Case cases[] = {
      {"not a database at all", "open local SQLite database: ",
       [](const fs::path& db) {
         std::ofstream(db, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
       }},
      {"the file's header overwritten", "open local SQLite database: ",
       [](const fs::path& db) {
         std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(0);
         f << std::string(100, '\x5a');
       }},
      {"its last pages overwritten", "load initial sqlite snapshot: ", overwrite_second_half},
      // A program killed after a write leaves its log beside the file.
      {"its last pages overwritten, with a log", "load initial sqlite snapshot: ",
       [](const fs::path& db) {
         leave_a_log(db);
         overwrite_second_half(db);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramHome home;
    use_once(home, Locale::Fa);
    ASSERT_FALSE(HasFatalFailure());
    c.damage(home.database());
    const fs::path log = home.database().string() + "-wal";
    const std::string damaged = file_bytes(home.database());
    const std::string damaged_log = fs::exists(log) ? file_bytes(log) : "";
    const EndedStart ended = start_expecting_end(home);
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.error_output.rfind(c.step, 0), 0u) << ended.error_output;
    // One line that names its step once.
    EXPECT_EQ(occurrences(ended.error_output, "open local SQLite database") +
                  occurrences(ended.error_output, "load initial sqlite snapshot"),
              1u)
        << ended.error_output;
    EXPECT_EQ(occurrences(ended.error_output, "\n"), 1u) << ended.error_output;
    // Nothing was written over the damaged file, so whatever can be saved of it still can.
    EXPECT_EQ(file_bytes(home.database()), damaged);
    if (!damaged_log.empty()) {
      EXPECT_EQ(file_bytes(log), damaged_log);
    }
  }
}

struct ServiceWords {
  std::string connection_lost_pill, sync_lost_card;
};

class BadService : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "needs an X display with XTEST";
    store_start_preferences(home_, GetParam().locale);
    sync_.put_record(account_.user_id(), "planner_items", kItem,
                     FakeSyncService::Json{{"id", kItem},
                                           {"title", "Quarterly report"},
                                           {"scheduledDate", today_text()},
                                           {"durationMinutes", 90},
                                           {"createdAt", 1765000000000},
                                           {"updatedAt", 1765000000000}});
  }

  ServiceWords words() const {
    if (GetParam().persian()) return {"اتصال قطع شد · در حال تلاش مجدد…", "اتصال قطع شد · تلاش مجدد ↻"};
    return {"Connection lost · Retrying…", "Connection lost · Retry ↻"};
  }
  std::size_t pushes() const { return service_.requests_to("POST", "/v1/sync/push").size(); }
  bool service_has_the_edit() const {
    const auto record = sync_.record(account_.user_id(), "planner_items", kItem);
    return record && record->payload.value("status", "") == "done";
  }

  static constexpr const char* kItem = "0190c000-0000-7000-8000-0000000000b1";
  FakeService service_;
  FakeSyncService sync_{service_};
  PhoneAccount account_{service_, sync_};
  ProgramHome home_;
};

TEST_P(BadService, SignInAndSyncSayWhatWentWrongAndTheEditWaitsForTheService) {
  const Language lang = GetParam();
  const ServiceWords w = words();
  FakeAnswer broken;
  broken.status = 500;
  broken.content_type = "text/html";
  broken.body = "<html><body><h1>Internal Server Error</h1></body></html>";
  const FakeAnswer junk = FakeAnswer::json(200, "{\"ok\": tru");
  {
    Program p(home_, main_stage(service_.base_url()));
    ASSERT_TRUE(p.running());

    // The code request: first a 500 page, then junk, then a proper answer.
    service_.script("POST", "/v1/auth/otp/request", broken);
    service_.script("POST", "/v1/auth/otp/request", junk);
    request_code(p, lang);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(p.wait_text("settings-page", "OTP request failed (500)"));
    EXPECT_FALSE(p.exists("btn-ver-otp"));
    p.screenshot(std::string("settings-service-error-") + lang.name);
    p.click("btn-req-otp");
    EXPECT_TRUE(p.wait_text("settings-page", "Response parse error: "));
    EXPECT_FALSE(p.exists("btn-ver-otp"));
    EXPECT_TRUE(p.exists("sb-signin-btn"));
    p.click("btn-req-otp");
    verify_code(p, lang);
    ASSERT_FALSE(HasFatalFailure());
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for(std::string("chk-") + kItem, 60s));
    ASSERT_TRUE(p.wait_text("sb-sync-btn", "↻", 60s));

    // An edit while the service fails: 500, then junk. The edit stays done here and queued.
    service_.script("POST", "/v1/sync/push", broken);
    service_.script("POST", "/v1/sync/push", junk);
    const std::size_t before = pushes();
    p.click(std::string("chk-") + kItem);
    ASSERT_TRUE(eventually([&] { return pushes() == before + 1; }, 60s));
    EXPECT_TRUE(p.wait_text("tb-conn-pill", w.connection_lost_pill, 60s));
    EXPECT_TRUE(p.wait_text("kpi-focus-card", w.sync_lost_card));
    p.screenshot(std::string("week-sync-failed-") + lang.name);
    p.click("tb-conn-pill");  // try again: junk this time
    ASSERT_TRUE(eventually([&] { return pushes() == before + 2; }, 60s));
    EXPECT_TRUE(p.wait_text("tb-conn-pill", w.connection_lost_pill, 60s));
    EXPECT_FALSE(service_has_the_edit());

    // Once the service answers again, the waiting edit goes out.
    p.click("tb-conn-pill");
    EXPECT_TRUE(eventually([&] { return service_has_the_edit(); }, 60s)) << "the edit was lost";
    EXPECT_TRUE(p.wait_gone("tb-conn-pill", 60s));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->pending_outbox, 0);
  const auto item = std::find_if(kept->items.begin(), kept->items.end(),
                                 [](const PlannerItem& i) { return i.id == kItem; });
  ASSERT_NE(item, kept->items.end());
  EXPECT_EQ(item->status, ItemStatus::Done);
}

INSTANTIATE_TEST_SUITE_P(Languages, BadService, ::testing::Values(kEnglish, kPersian), language_name);

}  // namespace
}  // namespace velto::test::e2e
