// A Daily Hours change the store refused stays the person's, like every refused change: set aside
// when its dialog closes and listed again by the next one, stored by a close of the window or kept
// with it, written to the drafts file by a close by a signal, put into the backup of a sign-in that
// replaces the plan, and given up, block by block, to a later save of the person's.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calendar/digits.hpp"
#include "storage/entity_savers.hpp"
#include "support/test_files.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/drafts_at_exit.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/sign_in.hpp"
#include "ui/app/window_close.hpp"

namespace velto::test {
namespace {

using Json = nlohmann::ordered_json;
using Titles = std::set<std::string>;

Titles titles(const std::vector<DailyTimeBlock>& blocks) {
  Titles out;
  for (const auto& b : blocks) out.insert(b.title);
  return out;
}

class HoursDraftsBase : public PlanOpsFixture {
 protected:
  bool persian() const { return locale_ == Locale::Fa; }

  // A guest in `locale_`, whose first starter block the change removes.
  void start() {
    change_prefs([&](AppPreferences& p) { p.locale = locale_; });
    build_guest();
    settle_start();
    ASSERT_FALSE(app().daily_blocks.empty());
    before_ = titles(app().daily_blocks);
    removed_ = app().daily_blocks.front().title;
    changed_ = before_;
    changed_.erase(removed_);
    changed_.insert("Planning");
    with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [this] { ++closes_; }; });
  }

  // In a dialog: "Planning" added and the first block removed, then saved.
  void change_and_save() {
    run(&ui::open_daily_hours_modal);
    type_into(app().block_title_input, "Planning");
    type_into(app().block_start_input, "06:00");
    type_into(app().block_end_input, "07:00");
    run(&ui::add_daily_hours_block);
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      std::erase_if(a.daily_hours->blocks, [&](const DailyTimeBlock& b) { return b.title == removed_; });
    });
    run(&ui::save_daily_hours_modal);
  }

  // The change is refused at once (a full disk): the dialog opens again with it.
  void refused() {
    fail_record_writes();
    change_and_save();
    settle();
    ASSERT_TRUE(app().daily_hours.has_value());
    EXPECT_EQ(titles(app().daily_hours->blocks), changed_);
    EXPECT_EQ(titles(app().daily_blocks), before_);
  }

  // From now on the store refuses to write a block titled "Planning", and only that (until
  // allow_record_writes).
  void refuse_planning() {
    const Status made = store_->with_connection([](sqlite::Database& db) -> Status {
      return db.execute_batch(
          "CREATE TEMP TRIGGER refuse_insert BEFORE INSERT ON entities WHEN NEW.entity_type = "
          "'daily_blocks' "
          "AND NEW.payload_json LIKE '%Planning%' BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    });
    ASSERT_TRUE(made.has_value());
  }

  Titles stored_titles() const {
    auto blocks = load_daily_blocks(*store_);
    EXPECT_TRUE(blocks.has_value());
    return blocks ? titles(*blocks) : Titles{};
  }
  std::string notice() const { return app().notice.value_or(""); }
  bool notice_says(const ui::TextPair& text) const {
    return notice().find(text.pick(persian())) != std::string::npos;
  }
  std::string could_not_save() const { return std::string(ui::kCouldNotSaveNotice.pick(persian())); }

  std::vector<std::filesystem::path> drafts_files() const {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir())) {
      if (entry.path().filename().string().starts_with("velto-unsaved-drafts-")) out.push_back(entry.path());
    }
    return out;
  }
  // The one drafts file holds the change whole, and the next start names it.
  void expect_change_in_drafts_file() {
    const auto files = drafts_files();
    ASSERT_EQ(files.size(), 1u);
    const Json drafts = Json::parse(read_file(files[0])).at("unsavedDrafts");
    ASSERT_EQ(drafts.size(), 1u) << drafts.dump();
    EXPECT_EQ(drafts[0].at("form"), "dailyHours");
    ASSERT_EQ(drafts[0].at("blocks").size(), 1u) << drafts.dump();
    const Json& planning = drafts[0].at("blocks")[0];
    EXPECT_EQ(planning.at("title"), "Planning");
    EXPECT_EQ(planning.at("startMinute"), 6 * 60);
    EXPECT_EQ(planning.at("endMinute"), 7 * 60);
    EXPECT_EQ(drafts[0].at("removedBlocks"), Json::array({removed_}));
    EXPECT_EQ(stored_titles(), before_);

    build();
    EXPECT_EQ(app().notice, ui::fill_text(ui::kDraftsWrittenAtExitNotice.pick(persian()), files[0].string()));
    EXPECT_EQ(titles(app().daily_blocks), before_);
  }

  Locale locale_ = Locale::En;
  Titles before_, changed_;
  std::string removed_;
  int closes_ = 0;
};

class HoursDrafts : public HoursDraftsBase, public ::testing::WithParamInterface<Locale> {
 protected:
  void SetUp() override { locale_ = GetParam(); }
};

// The reopened dialog closed by the person (its ×, Cancel and backdrop all close it so): the window
// lists the stored blocks, the banner says the change is kept, and Daily Hours lists it again with
// the dialog's word on it; its Save stores it and the notice goes.
TEST_P(HoursDrafts, SetAsideByItsDialogAndListedByTheNext) {
  start();
  ASSERT_NO_FATAL_FAILURE(refused());
  run(&ui::close_daily_hours_modal);
  EXPECT_FALSE(app().daily_hours.has_value());
  EXPECT_EQ(titles(app().daily_blocks), before_);
  EXPECT_TRUE(notice_says(ui::kDailyHoursDraftSetAsideNotice)) << notice();
  EXPECT_EQ(ui::drafts_kept(app()), 1u);

  run(&ui::open_daily_hours_modal);
  ASSERT_TRUE(app().daily_hours.has_value());
  EXPECT_EQ(titles(app().daily_hours->blocks), changed_);
  EXPECT_EQ(app().daily_hours->message, could_not_save());
  EXPECT_FALSE(notice_says(ui::kDailyHoursDraftSetAsideNotice)) << notice();

  allow_record_writes();
  run(&ui::save_daily_hours_modal);
  settle();
  EXPECT_FALSE(app().daily_hours.has_value());
  EXPECT_EQ(titles(app().daily_blocks), changed_);
  EXPECT_EQ(stored_titles(), changed_);
  EXPECT_EQ(app().notice, std::nullopt);
  EXPECT_EQ(ui::drafts_kept(app()), 0u);
}

// Undone in the reopened dialog and closed there, the change is the person's to drop.
TEST_P(HoursDrafts, UndoneInItsDialogIsDropped) {
  start();
  ASSERT_NO_FATAL_FAILURE(refused());
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.daily_hours->blocks = a.daily_blocks; });
  run(&ui::close_daily_hours_modal);
  EXPECT_EQ(ui::drafts_kept(app()), 0u);
  EXPECT_EQ(app().notice, std::nullopt);
  run(&ui::open_daily_hours_modal);
  EXPECT_EQ(titles(app().daily_hours->blocks), before_);
  EXPECT_EQ(app().daily_hours->message, std::nullopt);
}

// A close by a signal, after the refusal (the change set aside, the store still refusing) and
// while the save still waits for a file another program holds: the change goes whole into the
// drafts file, which the next start names; nothing of it is stored.
TEST_P(HoursDrafts, ASignalCloseAfterTheRefusalWritesItToTheDraftsFile) {
  start();
  ASSERT_NO_FATAL_FAILURE(refused());
  run(&ui::close_daily_hours_modal);
  run(&ui::request_close_by_signal);
  settle();
  EXPECT_EQ(closes_, 1);
  allow_record_writes();
  expect_change_in_drafts_file();
}

TEST_P(HoursDrafts, ASignalCloseWhileTheSaveWaitsWritesItToTheDraftsFile) {
  start();
  give_up_quickly();
  hold_store_elsewhere();
  change_and_save();
  run(&ui::request_close_by_signal);
  settle();
  EXPECT_EQ(closes_, 1);
  release_store();
  expect_change_in_drafts_file();
}

INSTANTIATE_TEST_SUITE_P(Languages, HoursDrafts, ::testing::Values(Locale::En, Locale::Fa), language_name);

// The window's close, with the change set aside or still in its dialog: with the store taking
// writes again the close stores it, then the program ends; still refusing, the window stays with
// the count, "Close without them" drops it, and the next start lists the stored blocks.
struct CloseCase {
  const char* name;
  Locale locale;
  bool dialog_open;
  bool store_free;
};
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class HoursDraftAtAClose : public HoursDraftsBase, public ::testing::WithParamInterface<CloseCase> {
 protected:
  void SetUp() override { locale_ = GetParam().locale; }
};

TEST_P(HoursDraftAtAClose, IsStoredOrKeepsTheWindow) {
  const CloseCase& c = GetParam();
  start();
  ASSERT_NO_FATAL_FAILURE(refused());
  if (!c.dialog_open) run(&ui::close_daily_hours_modal);
  if (c.store_free) allow_record_writes();
  run(&ui::request_close);
  settle();
  if (c.store_free) {
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(stored_titles(), changed_);
    return;
  }
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(app().notice_kind, ui::NoticeKind::DraftsAtClose);
  const std::string one = localized_number(1, !persian(), false);
  EXPECT_EQ(app().notice, ui::fill_text(ui::kDraftsKeptAtCloseNotice.pick(1, persian()), one));
  EXPECT_EQ(stored_titles(), before_);
  run(&ui::close_without_drafts);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(ui::drafts_kept(app()), 0u);

  allow_record_writes();
  build();
  settle();
  EXPECT_EQ(titles(app().daily_blocks), before_);
  EXPECT_EQ(stored_titles(), before_);
  EXPECT_EQ(ui::drafts_kept(app()), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HoursDraftAtAClose,
                         ::testing::Values(CloseCase{"SetAsideStoreFree", Locale::En, false, true},
                                           CloseCase{"InItsDialogStoreFree", Locale::Fa, true, true},
                                           CloseCase{"SetAsideStoreRefusing", Locale::Fa, false, false},
                                           CloseCase{"InItsDialogStoreRefusing", Locale::En, true, false}),
                         [](const ::testing::TestParamInfo<CloseCase>& p) {
                           return std::string(p.param.name);
                         });

// Save 1 adds "Planning" and waits; a dialog opened over it lists Planning, the person removes it
// there and saves (save 2, waiting too). Save 1 is refused with no dialog open: the newest the
// person left of Planning is save 2's removal, so Planning never comes back, whether save 2 is
// stored or refused too.
class ALaterSavesRemoval : public HoursDraftsBase, public ::testing::WithParamInterface<bool> {};

TEST_P(ALaterSavesRemoval, StandsOverAnEarlierRefusal) {
  const bool later_refused = GetParam();
  start();
  std::promise<void> gate = hold_lane();
  run(&ui::open_daily_hours_modal);
  type_into(app().block_title_input, "Planning");
  run(&ui::add_daily_hours_block);
  run(&ui::save_daily_hours_modal);
  run(&ui::open_daily_hours_modal);
  ASSERT_EQ(titles(app().daily_hours->blocks).count("Planning"), 1u);
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    std::erase_if(a.daily_hours->blocks, [](const DailyTimeBlock& b) { return b.title == "Planning"; });
  });
  run(&ui::save_daily_hours_modal);
  if (later_refused) {
    fail_record_writes();
  } else {
    refuse_planning();
  }
  gate.set_value();
  settle();
  EXPECT_EQ(titles(app().daily_blocks), before_);
  EXPECT_EQ(stored_titles(), before_);
  if (app().daily_hours) {
    EXPECT_EQ(titles(app().daily_hours->blocks), before_);
  }
  allow_record_writes();
  if (app().daily_hours) run(&ui::save_daily_hours_modal);
  run(&ui::request_close);
  settle();
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(stored_titles(), before_);
}

INSTANTIATE_TEST_SUITE_P(Saves, ALaterSavesRemoval, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "BothRefused" : "TheLaterStored");
                         });

// The store refuses the change just before a sign-in into another account takes its turn: the
// change belongs to the guest's plan. It goes into the sign-in's backup, the dialog that opened
// again with it goes with the plan, and nothing of it shows in, or is stored into, the account's
// plan, by a dialog or by a close.
class HoursDraftAcrossASignIn : public HoursDraftsBase {};

TEST_F(HoursDraftAcrossASignIn, ARefusalJustBeforeItGoesIntoItsBackupOnly) {
  start();
  fake_.on("GET", "/v1/auth/sessions", [](const RecordedRequest&) {
    return FakeAnswer::json(200, R"({"maxConcurrentSessions":3,"sessions":[]})");
  });
  const auto account = sync_.add_account("sara@example.com");
  const auto session = sync_.session_of(account.user_id);
  fake_.script("POST", "/v1/auth/otp/verify",
               FakeAnswer::json(200, Json{{"accessToken", session.access_token},
                                          {"refreshToken", session.refresh_token},
                                          {"sessionId", session.session_id},
                                          {"expiresInSec", 900},
                                          {"user", {{"id", account.user_id}}},
                                          {"isNewUser", false}}
                                         .dump()));

  std::promise<void> gate = hold_lane();
  change_and_save();
  refuse_planning();
  type_into(app().phone_input, "09123456789");
  type_into(app().otp_input, "123456");
  run(&ui::verify_phone_otp);
  // The sign-in's store step waits behind the save.
  ASSERT_TRUE(run_foreground_until([&] { return app().store_jobs == 2; }));
  gate.set_value();
  settle();

  ASSERT_EQ(app().user.id, account.user_id);
  EXPECT_FALSE(app().daily_hours.has_value());
  EXPECT_EQ(ui::drafts_kept(app()), 0u);
  EXPECT_EQ(titles(app().daily_blocks).count("Planning"), 0u);
  const Json backup = Json::parse(read_file(data_dir() / ui::sign_in_backup_name(app().today, 1)));
  const Json& drafts = backup.at("unsavedDrafts");
  ASSERT_EQ(drafts.size(), 1u) << drafts.dump();
  EXPECT_EQ(drafts[0].at("form"), "dailyHours");
  EXPECT_EQ(drafts[0].at("blocks")[0].at("title"), "Planning");
  EXPECT_EQ(drafts[0].at("removedBlocks"), Json::array({removed_}));

  run(&ui::open_daily_hours_modal);
  EXPECT_EQ(titles(app().daily_hours->blocks).count("Planning"), 0u);
  run(&ui::close_daily_hours_modal);
  run(&ui::request_close);
  settle();
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(stored_titles().count("Planning"), 0u);
  for (const auto& [key, payload] : sync_.live_records(account.user_id))
    EXPECT_NE(payload.value("title", ""), "Planning") << key.first;
}

}  // namespace
}  // namespace velto::test
