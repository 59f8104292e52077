// The daily-hours dialog and onboarding's block editing.

#include "ui/app/daily_hours.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "calendar/schedule_presets.hpp"
#include "records/daily_time_block.hpp"
#include "storage/entity_savers.hpp"
#include "storage/owed_schedule.hpp"
#include "storage/snapshot.hpp"
#include "support/other_computer.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/sync_control.hpp"

namespace velto::test {
namespace {

class DailyHours : public PlanOpsFixture {
 protected:
  void english() {
    change_prefs([](AppPreferences& p) { p.locale = Locale::En; });
  }
  void form(const std::string& title, const std::string& start, const std::string& end) {
    type_into(app().block_title_input, title);
    type_into(app().block_start_input, start);
    type_into(app().block_end_input, end);
  }
  static const DailyTimeBlock* find(const std::vector<DailyTimeBlock>& blocks, const std::string& id) {
    const auto at = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.id == id; });
    return at == blocks.end() ? nullptr : &*at;
  }
  std::vector<DailyTimeBlock> stored_blocks() const {
    auto blocks = load_daily_blocks(*store_);
    EXPECT_TRUE(blocks.has_value());
    return blocks ? *blocks : std::vector<DailyTimeBlock>{};
  }
};

TEST_F(DailyHours, OpeningStartsAFreshDraftInTheInterfaceLanguage) {
  english();
  build_guest();
  type_into(app().block_title_input, "left over");
  run(&ui::open_daily_hours_modal);
  ASSERT_TRUE(app().daily_hours.has_value());
  EXPECT_EQ(app().daily_hours->blocks, app().daily_blocks);
  EXPECT_EQ(app().daily_hours->weekdays, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(app().daily_hours->preview_weekday, 1);
  EXPECT_EQ(app().daily_hours->color, "mint");
  EXPECT_EQ(app().daily_hours->new_kind, BlockKind::Study);
  EXPECT_EQ(text_of(app().block_title_input), "");
  EXPECT_EQ(text_of(app().block_start_input), "16:00");
  EXPECT_EQ(text_of(app().block_end_input), "18:00");

  // Opening again drops what the first draft gained.
  run(&ui::add_daily_hours_block);
  EXPECT_EQ(app().daily_hours->blocks.size(), app().daily_blocks.size() + 1);
  run(&ui::open_daily_hours_modal);
  EXPECT_EQ(app().daily_hours->blocks, app().daily_blocks);
}

TEST_F(DailyHours, PersianDraftStartsOnSaturday) {
  build_guest();
  run(&ui::open_daily_hours_modal);
  EXPECT_EQ(app().daily_hours->weekdays, (std::vector<uint8_t>{6, 7, 1, 2, 3}));
  EXPECT_EQ(app().daily_hours->preview_weekday, 6);
  form("", "16:00", "18:00");
  run(&ui::add_daily_hours_block);
  EXPECT_EQ(app().daily_hours->blocks.back().title, "مطالعه روزانه");
}

TEST_F(DailyHours, DialogAdd) {
  struct Case {
    std::string title, start, end;
    bool added;
    std::string block_title;
    int32_t from, to;
  };
  const Case cases[] = {
      {"Gym", "18:00", "16:00", false, "", 0, 0},
      {"Gym", "16:00", "10:00", false, "", 0, 0},
      {"", "soon", "later", true, "Daily Study", 960, 1080},
      {"  Read  ", "۰۹:۳۰", "۱۰:۰۰", true, "Read", 570, 600},
      {"Late", "23:50", "23:59", true, "Late", 1430, 1439},
      {"Late", "23:50", "24:00", true, "Late", 1430, 1440},
      {"Never", "24:00", "24:00", false, "", 0, 0},
  };
  english();
  build_guest();
  run(&ui::open_daily_hours_modal);
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    a.daily_hours->new_kind = BlockKind::Study;
    a.daily_hours->color = "sky";
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + " " + c.start + "-" + c.end);
    const auto before = app().daily_hours->blocks.size();
    form(c.title, c.start, c.end);
    run(&ui::add_daily_hours_block);
    const auto& blocks = app().daily_hours->blocks;
    if (!c.added) {
      EXPECT_EQ(blocks.size(), before);
      EXPECT_EQ(text_of(app().block_title_input), c.title);
      continue;
    }
    ASSERT_EQ(blocks.size(), before + 1);
    const DailyTimeBlock& b = blocks.back();
    EXPECT_EQ(b.title, c.block_title);
    EXPECT_EQ(b.start_minute, c.from);
    EXPECT_EQ(b.end_minute, c.to);
    EXPECT_EQ(b.kind, BlockKind::Study);
    EXPECT_FALSE(b.is_fixed);
    EXPECT_EQ(b.color_token, "sky");
    EXPECT_EQ(b.weekdays, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(b.sort_order, static_cast<int64_t>(before));
    EXPECT_EQ(b.id.size(), 36u);
    EXPECT_EQ(text_of(app().block_title_input), "");
  }
  // No weekday chosen: nothing is added and the title stays.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.daily_hours->weekdays.clear(); });
  const auto before = app().daily_hours->blocks.size();
  form("Swim", "07:00", "08:00");
  run(&ui::add_daily_hours_block);
  EXPECT_EQ(app().daily_hours->blocks.size(), before);
  EXPECT_EQ(text_of(app().block_title_input), "Swim");
  // Nothing reached the store before saving.
  EXPECT_EQ(stored_blocks().size(), app().daily_blocks.size());
}

TEST_F(DailyHours, SavingAsTheGuestStoresWithoutQueueing) {
  english();
  build_guest();
  run(&ui::open_daily_hours_modal);
  form("Piano", "19:00", "20:00");
  run(&ui::add_daily_hours_block);
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.daily_hours->use_case = UseCase::Study; });
  const auto draft = app().daily_hours->blocks;
  run(&ui::save_daily_hours_modal);
  settle();
  EXPECT_FALSE(app().daily_hours.has_value());
  EXPECT_EQ(app().daily_blocks.size(), draft.size());
  EXPECT_EQ(stored_blocks().size(), draft.size());
  EXPECT_EQ(load_prefs(*store_)->use_case, UseCase::Study);
  EXPECT_EQ(app().prefs.use_case, UseCase::Study);
  EXPECT_TRUE(outbox().empty());
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(sync_runs(), 0u);
}

// A signed-in save queues what changed: the block removed and the one added, not the blocks
// kept as they were.
TEST_F(DailyHours, SavingSignedInQueuesWhatChangedAndSyncsOnce) {
  build_signed_in();
  settle_start();
  run(&ui::open_daily_hours_modal);
  ASSERT_GE(app().daily_hours->blocks.size(), 2u);
  // One block less and one more than stored.
  with_app(
      [](ui::VeltoApp& a, ui::AppContext&) { a.daily_hours->blocks.erase(a.daily_hours->blocks.begin()); });
  form("Piano", "19:00", "20:00");
  run(&ui::add_daily_hours_block);
  run(&ui::save_daily_hours_modal);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(pushed(), (std::vector<Op>{{"daily_blocks", "DELETE"}, {"daily_blocks", "UPSERT"}}));
  EXPECT_EQ(sync_runs(), 1u);
}

TEST_F(DailyHours, AFailedSaveKeepsTheDialogAndStoresNothing) {
  english();
  build_guest();
  const auto stored_before = stored_blocks();
  run(&ui::open_daily_hours_modal);
  form("Piano", "19:00", "20:00");
  run(&ui::add_daily_hours_block);
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.daily_hours->use_case = UseCase::Work; });
  const auto draft = app().daily_hours->blocks;
  fail_record_writes();
  run(&ui::save_daily_hours_modal);
  settle();
  ASSERT_TRUE(app().daily_hours.has_value());
  EXPECT_EQ(app().daily_hours->blocks, draft);
  EXPECT_EQ(app().daily_hours->use_case, UseCase::Work);
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.en));
  // The use case went back with the blocks.
  EXPECT_NE(load_prefs(*store_)->use_case, UseCase::Work);
  EXPECT_EQ(stored_blocks(), stored_before);
}

TEST_F(DailyHours, OnboardingAdd) {
  struct Case {
    std::string title, start, end;
    bool added;
    int32_t from, to;
  };
  const Case cases[] = {
      {"Work", "16:00", "10:00", true, 960, 975}, {"Late", "23:50", "23:59", true, 1430, 1440},
      {"Gym", "x", "y", true, 960, 1080},         {"Midnight", "24:00", "", false, 0, 0},
      {"  ", "09:00", "10:00", false, 0, 0},
  };
  english();
  build_guest();
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.new_block_kind = BlockKind::FixedWork; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + " " + c.start + "-" + c.end);
    const auto before = app().daily_blocks.size();
    form(c.title, c.start, c.end);
    run(&ui::add_daily_block);
    if (!c.added) {
      EXPECT_EQ(app().daily_blocks.size(), before);
      EXPECT_EQ(text_of(app().block_title_input), c.title);
      continue;
    }
    ASSERT_EQ(app().daily_blocks.size(), before + 1);
    const DailyTimeBlock& b = app().daily_blocks.back();
    EXPECT_EQ(b.title, c.title);
    EXPECT_EQ(b.start_minute, c.from);
    EXPECT_EQ(b.end_minute, c.to);
    EXPECT_TRUE(b.is_fixed);
    EXPECT_EQ(b.color_token, "mango");
    EXPECT_EQ(b.weekdays, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    settle();
    EXPECT_EQ(stored_blocks().size(), app().daily_blocks.size());
    EXPECT_EQ(text_of(app().block_title_input), "");
  }
  EXPECT_TRUE(outbox().empty());
}

// A block the store refuses in onboarding gives the form back what was typed for it: its
// title, times and kind (not the times or kind chosen since), in either language; Add then
// stores it. A title typed meanwhile is not overwritten: the refused one waits.
TEST_F(DailyHours, OnboardingGivesARefusedBlockBackToTheForm) {
  build_guest();
  give_up_quickly();
  // The block's times and kind stay in the form after its add: changed before the refusal, they
  // are the next block's, and the refused block waits rather than go over them.
  for (const bool persian : {false, true}) {
    const bool changed_since = !persian;
    SCOPED_TRACE(persian ? "fa, as the add left it" : "en, times and kind changed since");
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.prefs.locale = persian ? Locale::Fa : Locale::En;
      a.new_block_kind = BlockKind::FixedWork;
    });
    const auto before = app().daily_blocks;
    const std::string title = persian ? "مطالعه\u200cی ریاضی" : "Study math";
    form(title, "07:30", "09:00");
    hold_store_elsewhere();
    run(&ui::add_daily_block);
    EXPECT_EQ(text_of(app().block_title_input), "");
    if (changed_since) {
      type_into(app().block_start_input, "12:00");
      type_into(app().block_end_input, "13:00");
      with_app([](ui::VeltoApp& a, ui::AppContext&) { a.new_block_kind = BlockKind::Study; });
    }
    settle();
    EXPECT_EQ(app().daily_blocks, before);
    if (changed_since) {
      EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveLinesWaitNotice.pick(persian)));
      EXPECT_EQ(text_of(app().block_title_input), "");
      EXPECT_EQ(text_of(app().block_start_input), "12:00");
      EXPECT_EQ(text_of(app().block_end_input), "13:00");
      EXPECT_EQ(app().new_block_kind, BlockKind::Study);
      EXPECT_TRUE(ui::lines_waiting(app()));
      // An add with the title empty brings it back, with its own times and kind.
      run(&ui::add_daily_block);
    } else {
      EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(persian)));
    }
    EXPECT_EQ(text_of(app().block_title_input), title);
    EXPECT_EQ(text_of(app().block_start_input), "07:30");
    EXPECT_EQ(text_of(app().block_end_input), "09:00");
    EXPECT_EQ(app().new_block_kind, BlockKind::FixedWork);
    release_store();
    run(&ui::add_daily_block);
    settle();
    const auto blocks = stored_blocks();
    ASSERT_EQ(blocks.size(), before.size() + 1);
    EXPECT_EQ(blocks.back().title, title);
    EXPECT_EQ(blocks.back().start_minute, 450);
    EXPECT_EQ(blocks.back().end_minute, 540);
    EXPECT_TRUE(blocks.back().is_fixed);
  }

  // Typing in the title field before the refusal: the field keeps it, the refused title waits.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.new_block_kind = BlockKind::Routine; });
  form("Gym", "18:00", "19:00");
  hold_store_elsewhere();
  run(&ui::add_daily_block);
  form("Reading", "20:00", "21:00");
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.new_block_kind = BlockKind::Focus; });
  settle();
  release_store();
  EXPECT_EQ(text_of(app().block_title_input), "Reading");
  EXPECT_EQ(text_of(app().block_start_input), "20:00");
  EXPECT_TRUE(ui::lines_waiting(app()));
  // Once "Reading" is added, the waiting block comes back with its own times and kind, and is
  // stored with them.
  run(&ui::add_daily_block);
  EXPECT_EQ(text_of(app().block_title_input), "Gym");
  EXPECT_EQ(text_of(app().block_start_input), "18:00");
  EXPECT_EQ(text_of(app().block_end_input), "19:00");
  EXPECT_EQ(app().new_block_kind, BlockKind::Routine);
  run(&ui::add_daily_block);
  settle();
  const auto blocks = stored_blocks();
  const auto titled = [&](const std::string& title) {
    return std::find_if(blocks.begin(), blocks.end(),
                        [&](const DailyTimeBlock& b) { return b.title == title; });
  };
  ASSERT_NE(titled("Gym"), blocks.end());
  EXPECT_EQ(titled("Gym")->start_minute, 18 * 60);
  EXPECT_EQ(titled("Gym")->end_minute, 19 * 60);
  EXPECT_EQ(titled("Gym")->kind, BlockKind::Routine);
  ASSERT_NE(titled("Reading"), blocks.end());
  EXPECT_EQ(titled("Reading")->start_minute, 20 * 60);
  EXPECT_EQ(titled("Reading")->kind, BlockKind::Focus);
}

TEST_F(DailyHours, OnboardingChangesOfASignedInAccountAreQueued) {
  build_signed_in();
  settle_start();
  const std::string first = app().daily_blocks.front().id;
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::remove_daily_block(a, cx, first); });
  ASSERT_TRUE(harness_.run_until_parked());
  const auto ops = pushed();
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front(), (Op{"daily_blocks", "DELETE"}));
  EXPECT_EQ(sync_runs(), 1u);
  for (const auto& b : app().daily_blocks) EXPECT_NE(b.id, first);
}

// Onboarding edits the block list itself; a reload afterwards must still show what is stored,
// also when an add and a removal leave the list as long as it was.
TEST_F(DailyHours, AReloadAfterOnboardingEditsShowsTheStoredBlocks) {
  english();
  build_guest();
  const std::string first = app().daily_blocks.front().id;
  form("Violin", "18:00", "19:00");
  run(&ui::add_daily_block);
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::remove_daily_block(a, cx, first);
    ui::reload_plan(a, cx);
  });
  settle();
  auto fresh = load_snapshot_uncached(*store_);
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(app().daily_blocks, fresh->daily_blocks);
}

TEST_F(DailyHours, PresetAndFinishingOnboardingKeepTheChosenBlocks) {
  english();
  start_.stage = "onboarding";
  build();
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::apply_use_case_preset(a, cx, UseCase::Work); });
  EXPECT_EQ(app().prefs.use_case, UseCase::Work);
  settle();
  EXPECT_EQ(load_prefs(*store_)->use_case, UseCase::Work);
  form("Violin", "18:00", "19:00");
  run(&ui::add_daily_block);
  const auto chosen = app().daily_blocks;
  run(&ui::finish_onboarding);
  EXPECT_EQ(app().stage, ui::AppStage::Main);
  settle();
  EXPECT_TRUE(load_prefs(*store_)->onboarding_completed);
  EXPECT_EQ(app().daily_blocks.size(), chosen.size());
  EXPECT_EQ(stored_blocks().size(), chosen.size());
  EXPECT_FALSE(app().items.empty());  // the starter content
  EXPECT_TRUE(outbox().empty());
}

// Onboarding replayed on a plan that belongs to an account and ended in the other language: the
// blocks whose titles the end gave in that language are the account's change, stored and queued
// once against what was stored before the end; the starter content it seeds brings no preset
// blocks of its own over them, and nothing else of the blocks is queued.
TEST_F(DailyHours, EndingOnboardingOfAnAccountsPlanQueuesWhatTheEndChanged) {
  english();
  build_signed_in();
  settle_start();
  const auto before = app().daily_blocks;
  ASSERT_FALSE(before.empty());
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    a.stage = ui::AppStage::Onboarding;
    a.prefs.locale = Locale::Fa;
  });
  fake_.clear_log();
  run(&ui::finish_onboarding);
  settle();

  const auto persian = preset_time_blocks(UseCase::Both, false);
  const auto stored_now = stored_blocks();
  ASSERT_EQ(stored_now.size(), before.size());
  std::vector<Op> expected;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto* stored = find(stored_now, before[i].id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->title, persian[i].title);
    expected.push_back({"daily_blocks", "UPSERT"});
    const auto record = sync_.record(account_.user_id, "daily_blocks", before[i].id);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->payload.value("title", ""), persian[i].title);
  }
  EXPECT_EQ(pushed(), expected);
  EXPECT_TRUE(outbox().empty());
}

// A first run makes the default preset blocks in the language it starts in. When onboarding
// ends in the other language, without a use case picked, the untouched blocks are the ones the
// preset gives in that language (titles and weekdays: an English week runs Monday to Friday), in
// the window and in the store; a block the user added stays as it was made.
class OnboardingLanguage : public DailyHours, public ::testing::WithParamInterface<bool> {};

TEST_P(OnboardingLanguage, FinishingInTheOtherLanguageGivesItsPresetWeek) {
  const bool to_english = GetParam();
  if (!to_english) english();
  start_.stage = "onboarding";
  build();
  settle();
  const auto made = app().daily_blocks;
  ASSERT_EQ(made.size(), preset_time_blocks(UseCase::Both, !to_english).size());
  form(to_english ? "ویولن" : "Violin", "18:00", "19:00");
  run(&ui::add_daily_block);
  const DailyTimeBlock added = app().daily_blocks.back();
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = to_english ? Locale::En : Locale::Fa; });

  run(&ui::finish_onboarding);
  settle();
  const auto wanted = preset_time_blocks(UseCase::Both, to_english);
  for (const auto& blocks : {app().daily_blocks, stored_blocks()}) {
    ASSERT_EQ(blocks.size(), wanted.size() + 1);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      const auto at = std::find_if(blocks.begin(), blocks.end(),
                                   [&](const DailyTimeBlock& b) { return b.id == made[i].id; });
      ASSERT_NE(at, blocks.end());
      EXPECT_EQ(at->title, wanted[i].title);
      EXPECT_EQ(at->weekdays, wanted[i].weekdays);
    }
    const auto kept =
        std::find_if(blocks.begin(), blocks.end(), [&](const DailyTimeBlock& b) { return b.id == added.id; });
    ASSERT_NE(kept, blocks.end());
    EXPECT_EQ(*kept, added);
  }
}

INSTANTIATE_TEST_SUITE_P(BothDirections, OnboardingLanguage, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "PersianToEnglish" : "EnglishToPersian";
                         });

// Another program holds the file when the person ends onboarding as a guest: the end is not
// shown as done. The window goes back to onboarding's last step with the could-not-save notice,
// the blocks as stored and no starter plan, and the store keeps no finished mark (the next start
// opens onboarding again). Pressing again once the file is free ends it with the starter plan,
// and the notice about the refused end goes.
class OnboardingEndRefused : public DailyHours, public ::testing::WithParamInterface<Locale> {};

TEST_P(OnboardingEndRefused, StaysOnTheLastStepAndEndsWhenPressedAgain) {
  const bool persian = GetParam() == Locale::Fa;
  change_prefs([&](AppPreferences& p) { p.locale = GetParam(); });
  start_.stage = "onboarding";
  start_.onboarding_step = "3";
  build();
  settle();
  const auto blocks = stored_blocks();
  ASSERT_EQ(app().daily_blocks, blocks);

  give_up_quickly();
  hold_store_elsewhere();
  run(&ui::finish_onboarding);
  settle();
  release_store();
  EXPECT_EQ(app().stage, ui::AppStage::Onboarding);
  EXPECT_EQ(app().onboarding_step, ui::kOnboardingLastStep);
  EXPECT_FALSE(app().prefs.onboarding_completed);
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(persian)));
  EXPECT_TRUE(ui::notice_reports_failure(app()));
  EXPECT_EQ(app().daily_blocks, blocks);
  EXPECT_TRUE(app().items.empty());
  EXPECT_FALSE(load_prefs(*store_)->onboarding_completed);
  EXPECT_EQ(stored_blocks(), blocks);

  run(&ui::finish_onboarding);
  settle();
  EXPECT_EQ(app().stage, ui::AppStage::Main);
  EXPECT_TRUE(app().prefs.onboarding_completed);
  EXPECT_TRUE(load_prefs(*store_)->onboarding_completed);
  EXPECT_FALSE(app().items.empty());  // the starter plan
  EXPECT_EQ(app().daily_blocks, blocks);
  EXPECT_EQ(app().notice, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Languages, OnboardingEndRefused, ::testing::Values(Locale::En, Locale::Fa),
                         [](const ::testing::TestParamInfo<Locale>& p) {
                           return p.param == Locale::En ? "English" : "Persian";
                         });

// A block of a signed-in account removed or changed in the Daily Hours dialog ends as the person
// left it: here (the window and the store), on the service, and on the account's second
// computer, which signed in before and takes the change with its next incremental sync. The
// account's blocks are records and its schedule (as a registration leaves them), or live only in
// its schedule, where the service keeps no record of them (a removal there is the first record
// of the block). Before the change the block may have been kept through Daily Hours saves, which
// queue nothing for it, and a full sync may have read the account's schedule back.
struct KeptBlockCase {
  const char* name;
  bool schedule_only;
  int saves_kept;  // Daily Hours saves with every block kept, before the change
  bool full_sync;  // a full sync (Settings → Sync) after them
  bool removed;    // the block removed; else its hours changed
};
void PrintTo(const KeptBlockCase& c, std::ostream* out) { *out << c.name; }

// A signed-in account with two daily blocks, synced here and on its second computer.
class KeptBlockBase : public DailyHours {
 protected:
  // `schedule_only`: the blocks live only in the account's schedule, else as records too.
  void set_up(bool schedule_only) {
    set_up(schedule_only, {new_daily_block(BlockKind::Study, "Morning study", {1, 2, 3}, 8 * 60, 10 * 60, 0),
                           new_daily_block(BlockKind::Routine, "Evening walk", {4, 5}, 19 * 60, 20 * 60, 1)});
  }
  void set_up(bool schedule_only, std::vector<DailyTimeBlock> blocks) {
    english();
    build_signed_in();
    settle_start();
    blocks_ = std::move(blocks);
    const Json schedule = Json::parse(json_compact_text(daily_blocks_to_value(blocks_)));
    if (schedule_only) {
      sync_.set_schedule_only(account_.user_id, schedule);
    } else {
      for (const auto& b : blocks_)
        sync_.put_record(account_.user_id, "daily_blocks", b.id,
                         Json::parse(json_compact_text(daily_block_to_value(b))));
      sync_.set_schedule(account_.user_id, schedule);
    }
    sync(true);
    ASSERT_EQ(app().daily_blocks.size(), blocks_.size());
    second_.emplace(sync_, account_.user_id, fake_.base_url());
    second_->sync(true);
    ASSERT_EQ(second_->daily_blocks().size(), blocks_.size());
  }

  // The account's blocks "Morning work" and "Evening study", records on every workday.
  void set_up_work_and_study() {
    set_up(false, {new_daily_block(BlockKind::FixedWork, "Morning work", {1, 2, 3, 4, 5}, 8 * 60, 12 * 60, 0),
                   new_daily_block(BlockKind::Study, "Evening study", {1, 2, 3, 4, 5}, 17 * 60, 19 * 60, 1)});
  }

  void sync(bool full) {
    with_app([full](ui::VeltoApp& a, ui::AppContext& cx) { ui::start_sync(a, cx, full); });
    settle();
  }
  // Opens the dialog, lets `change` edit its blocks and saves.
  template <class F>
  void save_hours(F&& change) {
    run(&ui::open_daily_hours_modal);
    with_app([&](ui::VeltoApp& a, ui::AppContext&) { change(a.daily_hours->blocks); });
    run(&ui::save_daily_hours_modal);
    settle();
  }
  static std::multiset<std::string> titles(const std::vector<DailyTimeBlock>& blocks) {
    std::multiset<std::string> out;
    for (const auto& b : blocks) out.insert(b.title);
    return out;
  }

  // The blocks are `expected` (by title) here (the window and the store, with nothing left to
  // send), on the second computer, in the account's schedule and live records, and on a computer
  // that signs in now.
  void expect_titles_everywhere(const std::multiset<std::string>& expected) {
    OtherComputer fresh(sync_, account_.user_id, fake_.base_url());
    fresh.sync(true);
    EXPECT_EQ(titles(app().daily_blocks), expected);
    EXPECT_EQ(titles(stored_blocks()), expected);
    EXPECT_EQ(titles(second_->daily_blocks()), expected);
    EXPECT_EQ(titles(fresh.daily_blocks()), expected);
    EXPECT_EQ(titles(daily_blocks_from_text(sync_.schedule(account_.user_id).dump()).value()), expected);
    std::multiset<std::string> live;
    for (const auto& [key, payload] : sync_.live_records(account_.user_id))
      if (key.first == "daily_blocks") live.insert(payload.value("title", ""));
    EXPECT_EQ(live, expected);
    EXPECT_TRUE(outbox().empty());
  }

  using Json = FakeSyncService::Json;
  std::vector<DailyTimeBlock> blocks_;
  // The account's second computer, signed in before the change.
  std::optional<OtherComputer> second_;
};

class KeptBlock : public KeptBlockBase, public ::testing::WithParamInterface<KeptBlockCase> {
 protected:
  void SetUp() override { set_up(GetParam().schedule_only); }
};

TEST_P(KeptBlock, EndsAsThePersonLeftItHereOnTheServiceAndOnTheSecondComputer) {
  const KeptBlockCase& c = GetParam();
  const std::string id = blocks_[0].id;
  for (int i = 0; i < c.saves_kept; ++i) save_hours([](std::vector<DailyTimeBlock>&) {});
  if (c.full_sync) sync(true);
  ASSERT_NE(find(app().daily_blocks, id), nullptr);

  save_hours([&](std::vector<DailyTimeBlock>& blocks) {
    if (c.removed) {
      std::erase_if(blocks, [&](const DailyTimeBlock& b) { return b.id == id; });
    } else {
      for (DailyTimeBlock& b : blocks)
        if (b.id == id) b.start_minute = 7 * 60;
    }
  });
  sync(false);

  const auto record = sync_.record(account_.user_id, "daily_blocks", id);
  const auto stored = stored_blocks();
  second_->sync(false);
  const auto there = second_->daily_blocks();
  EXPECT_TRUE(outbox().empty());
  if (c.removed) {
    EXPECT_EQ(find(app().daily_blocks, id), nullptr);
    EXPECT_EQ(find(stored, id), nullptr);
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->deleted);
    EXPECT_EQ(find(there, id), nullptr);
  } else {
    for (const auto* blocks : {&app().daily_blocks, &stored, &there}) {
      const DailyTimeBlock* changed = find(*blocks, id);
      ASSERT_NE(changed, nullptr);
      EXPECT_EQ(changed->start_minute, 7 * 60);
    }
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->payload.value("startMinute", 0), 7 * 60);
  }
  // The other block stayed everywhere.
  for (const auto* blocks : {&app().daily_blocks, &stored, &there})
    EXPECT_NE(find(*blocks, blocks_[1].id), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, KeptBlock,
    ::testing::Values(KeptBlockCase{"ScheduleOnlyRemovedAtOnce", true, 0, false, true},
                      KeptBlockCase{"ScheduleOnlyKeptTwiceThenRemoved", true, 2, true, true},
                      KeptBlockCase{"ScheduleOnlyKeptTwiceThenChanged", true, 2, true, false},
                      KeptBlockCase{"RecordsKeptOnceThenRemoved", false, 1, true, true},
                      KeptBlockCase{"RecordsKeptOnceThenChanged", false, 1, true, false}),
    [](const ::testing::TestParamInfo<KeptBlockCase>& p) { return std::string(p.param.name); });

// A Daily Hours save of a signed-in account whose profile update the service did not take (the
// connection gone, or the access token expired with no sync in between) stays owed: the next
// sync run sends the blocks as they then stand, and no full sync (Settings → Sync here, a sign-in
// on another computer) brings back the account's older schedule. Also across a restart, and with
// the account's second computer changing its blocks online meanwhile: the schedule ends with
// both computers' changes.
struct OwedHoursCase {
  const char* name;
  bool offline;         // the connection is gone while the save is made
  bool expired;         // the access token expired before the save
  bool restart;         // the program is restarted before the service is back
  bool second_changes;  // the second computer adds a block online meanwhile
};
void PrintTo(const OwedHoursCase& c, std::ostream* out) { *out << c.name; }

class OwedHours : public KeptBlockBase, public ::testing::WithParamInterface<OwedHoursCase> {
 protected:
  void SetUp() override { set_up(false); }
  static std::set<std::string> ids(const std::vector<DailyTimeBlock>& blocks) {
    std::set<std::string> out;
    for (const auto& b : blocks) out.insert(b.id);
    return out;
  }
  static std::set<std::string> ids(const Json& schedule) {
    std::set<std::string> out;
    for (const auto& b : schedule) out.insert(b.at("id").get<std::string>());
    return out;
  }
};

TEST_P(OwedHours, TheSavedHoursStayHereOnTheServiceAndOnAFreshComputer) {
  const OwedHoursCase& c = GetParam();
  const std::string removed = blocks_[0].id;
  if (c.offline) sync_.set_reachable(false);
  if (c.expired) sync_.expire_access_token(account_.user_id);
  std::string added;
  save_hours([&](std::vector<DailyTimeBlock>& blocks) {
    std::erase_if(blocks, [&](const DailyTimeBlock& b) { return b.id == removed; });
    blocks.push_back(new_daily_block(BlockKind::Focus, "Piano", {6}, 18 * 60, 19 * 60, 2));
    added = blocks.back().id;
  });
  std::set<std::string> expected = {blocks_[1].id, added};
  EXPECT_EQ(ids(app().daily_blocks), expected);
  EXPECT_EQ(ids(stored_blocks()), expected);
  if (c.restart) {
    entity_ = {};
    build();
    settle();
    ASSERT_EQ(ids(app().daily_blocks), expected);
  }
  // The service is back; the second computer, online, is the first to sync. Its save queues only
  // the block it added, so this computer's removal still meets the version it was made against.
  sync_.set_reachable(true);
  if (c.second_changes) {
    std::vector<DailyTimeBlock> theirs = second_->daily_blocks();
    theirs.push_back(new_daily_block(BlockKind::Study, "Reading", {7}, 21 * 60, 22 * 60, 3));
    expected.insert(theirs.back().id);
    second_->save_daily_blocks(theirs);
  }

  sync(false);
  sync(true);  // Settings → Sync
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  EXPECT_EQ(ids(app().daily_blocks), expected);
  EXPECT_EQ(ids(stored_blocks()), expected);
  EXPECT_EQ(ids(sync_.schedule(account_.user_id)), expected);
  EXPECT_TRUE(outbox().empty());
  // A computer signing in now takes the same.
  OtherComputer fresh(sync_, account_.user_id, fake_.base_url());
  fresh.sync(true);
  EXPECT_EQ(ids(fresh.daily_blocks()), expected);
  // The schedule went once for the save: the update that carried it was taken.
  fake_.clear_log();
  sync(false);
  sync(true);
  EXPECT_TRUE(fake_.requests_to("PATCH", "/v1/auth/me").empty());
  EXPECT_EQ(ids(app().daily_blocks), expected);
}

// A Daily Hours save made while a full sync (Settings → Sync) waits for the account's schedule
// is newer than that schedule: the answer does not replace it, in the window or the store, and
// the save reaches the account.
class HoursSavedDuringAScheduleRead : public KeptBlockBase {
 protected:
  void SetUp() override { set_up(false); }
};

TEST_F(HoursSavedDuringAScheduleRead, AreNotReplacedByIt) {
  const std::string removed = blocks_[0].id;
  auto waiting = std::make_shared<bool>(true);
  fake_.on("GET", "/v1/auth/me/schedule", [this, waiting](const RecordedRequest& req) {
    FakeAnswer answer = *sync_.answer(req);
    answer.hold = std::exchange(*waiting, false);
    return answer;
  });
  fake_.clear_log();
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::start_sync(a, cx, true); });
  const auto until = [](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
  };
  ASSERT_TRUE(until([&] { return !fake_.requests_to("GET", "/v1/auth/me/schedule").empty(); }));
  // The schedule's answer goes once the save is committed (as another connection sees it).
  std::thread releaser([&] {
    auto db = sqlite::Database::open((dir_.path() / "velto.db").string(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(db.has_value());
    until([&] {
      auto stmt = db->prepare("SELECT COUNT(*) FROM entities WHERE entity_id = ?1");
      return stmt && stmt->bind_all(removed) && stmt->step().value_or(false) && stmt->column_int64(0) == 0;
    });
    fake_.release();
  });
  save_hours([&](std::vector<DailyTimeBlock>& blocks) {
    std::erase_if(blocks, [&](const DailyTimeBlock& b) { return b.id == removed; });
  });
  releaser.join();
  ASSERT_TRUE(run_foreground_until([&] { return !app().sync_in_flight; }));
  settle();

  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  EXPECT_EQ(find(app().daily_blocks, removed), nullptr);
  EXPECT_EQ(find(stored_blocks(), removed), nullptr);

  sync(true);
  EXPECT_EQ(find(app().daily_blocks, removed), nullptr);
  EXPECT_EQ(find(stored_blocks(), removed), nullptr);
  ASSERT_EQ(sync_.schedule(account_.user_id).size(), 1u);
  EXPECT_EQ(sync_.schedule(account_.user_id)[0]["id"], blocks_[1].id);
}

// One computer cut off removes a block and changes another's hours as the dialog does (the old
// hours removed, the new ones added); meanwhile the account's second computer, online, adds a
// block and touches nothing else. Once both have run Sync and Settings -> Sync, and on a
// computer that signs in afterwards, the removal and the changed hours stand with both added
// blocks: nothing came back, nothing shows twice, and the service holds no live record of the
// blocks removed.
class TwoComputers : public KeptBlockBase {
 protected:
  void SetUp() override { set_up(false); }
  using Hours = std::vector<std::tuple<std::string, int32_t, int32_t>>;
  // What a person reads of the blocks, duplicates included.
  static Hours hours(const std::vector<DailyTimeBlock>& blocks) {
    Hours out;
    for (const auto& b : blocks) out.emplace_back(b.title, b.start_minute, b.end_minute);
    std::sort(out.begin(), out.end());
    return out;
  }
  static Hours hours(const Json& blocks) {
    auto read = daily_blocks_from_text(blocks.dump());
    EXPECT_TRUE(read.has_value());
    return read ? hours(*read) : Hours{};
  }
};

TEST_F(TwoComputers, AnUnrelatedSaveElsewhereLeavesTheChangesOfTheComputerCutOffStanding) {
  const DailyTimeBlock removed = blocks_[0];
  const DailyTimeBlock earlier = blocks_[1];
  sync_.set_session_reachable(account_.session_id, false);
  save_hours([&](std::vector<DailyTimeBlock>& blocks) {
    std::erase_if(blocks, [&](const DailyTimeBlock& b) { return b.id == removed.id || b.id == earlier.id; });
    blocks.push_back(new_daily_block(earlier.kind, earlier.title, earlier.weekdays, 7 * 60, 8 * 60, 1));
  });
  ASSERT_NE(app().sync_status.failure(), nullptr);

  std::vector<DailyTimeBlock> theirs = second_->daily_blocks();
  theirs.push_back(new_daily_block(BlockKind::FixedWork, "Admin", {1, 2}, 13 * 60, 14 * 60, 2));
  second_->save_daily_blocks(theirs);

  sync_.set_session_reachable(account_.session_id, true);
  sync(false);
  sync(true);  // Settings -> Sync
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  second_->sync(false);
  second_->sync(true);
  OtherComputer fresh(sync_, account_.user_id, fake_.base_url());
  fresh.sync(true);

  const Hours expected = hours(std::vector<DailyTimeBlock>{
      new_daily_block(earlier.kind, earlier.title, earlier.weekdays, 7 * 60, 8 * 60, 0),
      new_daily_block(BlockKind::FixedWork, "Admin", {1, 2}, 13 * 60, 14 * 60, 0)});
  EXPECT_EQ(hours(app().daily_blocks), expected);
  EXPECT_EQ(hours(stored_blocks()), expected);
  EXPECT_EQ(hours(second_->daily_blocks()), expected);
  EXPECT_EQ(hours(fresh.daily_blocks()), expected);
  EXPECT_EQ(hours(sync_.schedule(account_.user_id)), expected);
  std::vector<DailyTimeBlock> live;
  for (const auto& [key, payload] : sync_.live_records(account_.user_id)) {
    if (key.first != "daily_blocks") continue;
    auto block = daily_block_from_text(payload.dump());
    ASSERT_TRUE(block.has_value());
    live.push_back(*block);
  }
  EXPECT_EQ(hours(live), expected);
  EXPECT_TRUE(outbox().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, OwedHours,
    ::testing::Values(OwedHoursCase{"SavedOffline", true, false, false, false},
                      OwedHoursCase{"SavedOfflineThenRestarted", true, false, true, false},
                      OwedHoursCase{"SavedOfflineWhileTheSecondComputerAddedABlock", true, false, false,
                                    true},
                      OwedHoursCase{"SavedWithAnExpiredAccessToken", false, true, false, false}),
    [](const ::testing::TestParamInfo<OwedHoursCase>& p) { return std::string(p.param.name); });

// The account's three blocks are records. This computer removes one and adds one that shares a
// kept block's sort order and starts before it, and syncs; the second computer, cut off, removes
// another; this computer then only adds a block. Its save sends that block alone, so the second
// computer's removal meets the version it was made against once it is back: no block comes back,
// here, there, on the service or on a computer that signs in afterwards.
class ARemovalMadeElsewhere : public KeptBlockBase {
 protected:
  void SetUp() override {
    set_up(false,
           {new_daily_block(BlockKind::FixedWork, "Morning work", {1, 2, 3, 4, 5}, 8 * 60, 12 * 60, 0),
            new_daily_block(BlockKind::Study, "Evening study", {1, 2, 3, 4, 5}, 17 * 60, 19 * 60, 1),
            new_daily_block(BlockKind::Routine, "Reading hour", {1, 2, 3, 4, 5}, 20 * 60, 21 * 60, 2)});
  }
  // Opens Daily Hours, removes the block titled `removed` (if any), adds `added` as the dialog's
  // form does, and saves.
  void dialog_save(const std::string& removed, const std::string& added, const std::string& start,
                   const std::string& end) {
    run(&ui::open_daily_hours_modal);
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      std::erase_if(a.daily_hours->blocks, [&](const DailyTimeBlock& b) { return b.title == removed; });
    });
    form(added, start, end);
    run(&ui::add_daily_hours_block);
    run(&ui::save_daily_hours_modal);
    settle();
  }
  // The daily-block records that the pushes since the log was cleared carried.
  std::vector<std::string> pushed_blocks() {
    std::vector<std::string> out;
    for (const auto& request : fake_.requests_to("POST", "/v1/sync/push")) {
      const Json body = Json::parse(request.body);
      for (const Json& op : body.at("ops"))
        if (op.value("entityType", "") == "daily_blocks") out.push_back(op.value("entityId", ""));
    }
    return out;
  }
};

TEST_F(ARemovalMadeElsewhere, StandsBesideASaveHereThatLeftTheRemovedBlockAlone) {
  dialog_save("Evening study", "Deep work", "14:00", "15:00");
  sync(false);
  second_->sync(false);
  ASSERT_EQ(titles(second_->daily_blocks()),
            (std::multiset<std::string>{"Morning work", "Deep work", "Reading hour"}));

  sync_.set_session_reachable(second_->session_id(), false);
  std::vector<DailyTimeBlock> theirs = second_->daily_blocks();
  std::erase_if(theirs, [](const DailyTimeBlock& b) { return b.title == "Reading hour"; });
  second_->store_daily_blocks(theirs);

  fake_.clear_log();
  dialog_save("", "Admin", "13:00", "13:30");
  sync(false);
  const DailyTimeBlock* admin = nullptr;
  for (const auto& b : app().daily_blocks)
    if (b.title == "Admin") admin = &b;
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(pushed_blocks(), std::vector<std::string>{admin->id});

  sync_.set_session_reachable(second_->session_id(), true);
  second_->sync(false);
  second_->sync(true);
  sync(false);
  sync(true);  // Settings -> Sync
  expect_titles_everywhere({"Morning work", "Deep work", "Admin"});
}

// The account's records say one block was removed and one added, while its profile schedule
// still lists the removed block and not the added one: every profile update was refused since.
// A computer that signs in shows what the records say and owes nothing; a later save of its own
// sends no removed block, as a record or in the schedule.
class ARefusedScheduleLags : public KeptBlockBase {};

TEST_F(ARefusedScheduleLags, AFreshComputerShowsWhatTheRecordsSay) {
  english();
  build_signed_in();
  settle_start();
  const DailyTimeBlock morning =
      new_daily_block(BlockKind::FixedWork, "Morning work", {1, 2}, 8 * 60, 12 * 60, 0);
  const DailyTimeBlock evening =
      new_daily_block(BlockKind::Study, "Evening study", {1, 2}, 17 * 60, 19 * 60, 1);
  const DailyTimeBlock deep = new_daily_block(BlockKind::Focus, "Deep work", {1, 2}, 14 * 60, 15 * 60, 1);
  for (const auto& b : {morning, evening, deep})
    sync_.put_record(account_.user_id, "daily_blocks", b.id,
                     Json::parse(json_compact_text(daily_block_to_value(b))));
  sync_.delete_record(account_.user_id, "daily_blocks", evening.id);
  sync_.set_schedule(account_.user_id,
                     Json::parse(json_compact_text(daily_blocks_to_value({morning, evening}))));
  sync_.set_profile_updates(FakeSyncService::ProfileUpdates::Refused, 422);

  sync(true);  // the sign-in's full sync
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  const std::multiset<std::string> records = {"Morning work", "Deep work"};
  EXPECT_EQ(titles(app().daily_blocks), records);
  EXPECT_EQ(titles(stored_blocks()), records);
  EXPECT_FALSE(schedule_owed_mark(*store_).value().has_value());
  EXPECT_TRUE(outbox().empty());

  // Once the service takes profile updates again, a save here adds a block and sends the rest as
  // they stand.
  sync_.set_profile_updates(FakeSyncService::ProfileUpdates::Taken);
  fake_.clear_log();
  run(&ui::open_daily_hours_modal);
  form("Admin", "13:00", "13:30");
  run(&ui::add_daily_hours_block);
  run(&ui::save_daily_hours_modal);
  settle();
  sync(true);
  const std::multiset<std::string> expected = {"Morning work", "Deep work", "Admin"};
  EXPECT_EQ(titles(app().daily_blocks), expected);
  EXPECT_EQ(titles(daily_blocks_from_text(sync_.schedule(account_.user_id).dump()).value()), expected);
  for (const auto& request : fake_.requests_to("POST", "/v1/sync/push"))
    EXPECT_EQ(request.body.find(evening.id), std::string::npos);
  for (const auto& request : fake_.requests_to("PATCH", "/v1/auth/me"))
    EXPECT_EQ(request.body.find(evening.id), std::string::npos);
  EXPECT_TRUE(sync_.record(account_.user_id, "daily_blocks", evening.id)->deleted);
  OtherComputer fresh(sync_, account_.user_id, fake_.base_url());
  fresh.sync(true);
  EXPECT_EQ(titles(fresh.daily_blocks()), expected);
}

// The account's blocks "Morning work" and "Evening study" are records on both computers. The
// Daily Hours dialog is open here while a pull lands with the second computer's change ("Evening
// study" removed, "Admin" added). What the person then does in the dialog is all the save stores:
// both computers, the account and a computer that signs in afterwards end with the second
// computer's change and the person's own.
struct DialogOverPullCase {
  const char* name;
  enum class Does { AddsABlock, RemovesABlock, PressesAUseCase } does;
};
void PrintTo(const DialogOverPullCase& c, std::ostream* out) { *out << c.name; }

class DialogOpenWhileAPullLands : public KeptBlockBase,
                                  public ::testing::WithParamInterface<DialogOverPullCase> {
 protected:
  void SetUp() override { set_up_work_and_study(); }
};

TEST_P(DialogOpenWhileAPullLands, SavesOnlyWhatThePersonDidThere) {
  using Does = DialogOverPullCase::Does;
  std::vector<DailyTimeBlock> theirs = second_->daily_blocks();
  std::erase_if(theirs, [](const DailyTimeBlock& b) { return b.title == "Evening study"; });
  theirs.push_back(new_daily_block(BlockKind::FixedWork, "Admin", {1, 2}, 13 * 60, 14 * 60, 2));
  second_->save_daily_blocks(theirs);

  run(&ui::open_daily_hours_modal);
  sync(false);
  ASSERT_TRUE(app().daily_hours.has_value());
  ASSERT_EQ(titles(app().daily_blocks), (std::multiset<std::string>{"Morning work", "Admin"}));
  ASSERT_EQ(titles(app().daily_hours->blocks), (std::multiset<std::string>{"Morning work", "Evening study"}));

  std::multiset<std::string> expected;
  switch (GetParam().does) {
    case Does::AddsABlock:
      form("Piano", "06:00", "07:00");
      run(&ui::add_daily_hours_block);
      expected = {"Morning work", "Admin", "Piano"};
      break;
    case Does::RemovesABlock:
      with_app([](ui::VeltoApp& a, ui::AppContext&) {
        std::erase_if(a.daily_hours->blocks,
                      [](const DailyTimeBlock& b) { return b.title == "Morning work"; });
      });
      expected = {"Admin"};
      break;
    case Does::PressesAUseCase:
      // As the dialog's use-case chip does: the list becomes the use case's preset blocks.
      with_app([](ui::VeltoApp& a, ui::AppContext&) {
        a.daily_hours->use_case = UseCase::Work;
        a.daily_hours->blocks = preset_time_blocks(UseCase::Work, true);
      });
      expected = titles(app().daily_hours->blocks);
      expected.insert("Admin");
      break;
  }
  run(&ui::save_daily_hours_modal);
  settle();
  EXPECT_EQ(titles(app().daily_blocks), expected);
  sync(false);
  second_->sync(false);
  expect_titles_everywhere(expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DialogOpenWhileAPullLands,
    ::testing::Values(DialogOverPullCase{"AddsABlock", DialogOverPullCase::Does::AddsABlock},
                      DialogOverPullCase{"RemovesABlock", DialogOverPullCase::Does::RemovesABlock},
                      DialogOverPullCase{"PressesAUseCase", DialogOverPullCase::Does::PressesAUseCase}),
    [](const ::testing::TestParamInfo<DialogOverPullCase>& p) { return std::string(p.param.name); });

// The second computer adds a block; this one, not synced since, removes another in Daily Hours and
// saves. The save's own profile update carries the list as it stood before its sync's pull (held
// here until that update went out); once the run has ended, the account's profile lists the
// blocks as they stand here after the pull.
class AProfileUpdateBeforeThePull : public KeptBlockBase {
 protected:
  void SetUp() override { set_up_work_and_study(); }
};

TEST_F(AProfileUpdateBeforeThePull, IsFollowedByTheBlocksAsTheyStandAfterIt) {
  std::vector<DailyTimeBlock> theirs = second_->daily_blocks();
  theirs.push_back(new_daily_block(BlockKind::FixedWork, "Admin", {1, 2}, 13 * 60, 14 * 60, 2));
  second_->save_daily_blocks(theirs);

  const std::size_t updates = fake_.requests_to("PATCH", "/v1/auth/me").size();
  fake_.on("GET", "/v1/sync/pull", [this, updates](const RecordedRequest& req) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fake_.requests_to("PATCH", "/v1/auth/me").size() == updates &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return *sync_.answer(req);
  });
  save_hours([](std::vector<DailyTimeBlock>& blocks) {
    std::erase_if(blocks, [](const DailyTimeBlock& b) { return b.title == "Evening study"; });
  });
  ASSERT_TRUE(run_foreground_until([&] { return !app().sync_in_flight; }));
  settle();

  const std::multiset<std::string> expected = {"Morning work", "Admin"};
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Synced>());
  EXPECT_EQ(titles(app().daily_blocks), expected);
  EXPECT_EQ(titles(daily_blocks_from_text(sync_.schedule(account_.user_id).dump()).value()), expected);
  EXPECT_FALSE(schedule_owed_mark(*store_).value().has_value());
  // The save's own update and the run's after its pull.
  EXPECT_EQ(fake_.requests_to("PATCH", "/v1/auth/me").size(), updates + 2);
}

// Another program holds the store. The person saves a change of the blocks in Daily Hours and
// opens the dialog again before the store answers: it lists that change, as the window does. The
// store then refuses the first save; the open dialog keeps the change for the person. Meanwhile
// the second computer added "Admin", which this one pulls while the dialog is open. The person
// adds "Guitar" (or undoes the refused change there) and saves once the file is free: both
// computers, the account and a computer that signs in afterwards end with the refused change,
// what the person did in the open dialog and the second computer's block.
struct RefusedUnderADialogCase {
  const char* name;
  enum class Refused { AddsPiano, RemovesEveningStudy } refused;
  enum class Then { AddsGuitar, RemovesPiano } then;
  std::multiset<std::string> expected;
};
void PrintTo(const RefusedUnderADialogCase& c, std::ostream* out) { *out << c.name; }

class ARefusedSaveUnderAnOpenDialog : public KeptBlockBase,
                                      public ::testing::WithParamInterface<RefusedUnderADialogCase> {
 protected:
  void SetUp() override { set_up_work_and_study(); }
};

TEST_P(ARefusedSaveUnderAnOpenDialog, IsStoredByThatDialogsSave) {
  using Refused = RefusedUnderADialogCase::Refused;
  using Then = RefusedUnderADialogCase::Then;
  const RefusedUnderADialogCase& c = GetParam();
  std::vector<DailyTimeBlock> theirs = second_->daily_blocks();
  theirs.push_back(new_daily_block(BlockKind::FixedWork, "Admin", {1, 2}, 13 * 60, 14 * 60, 2));
  second_->save_daily_blocks(theirs);

  give_up_quickly();
  hold_store_elsewhere();
  run(&ui::open_daily_hours_modal);
  if (c.refused == Refused::AddsPiano) {
    form("Piano", "06:00", "07:00");
    run(&ui::add_daily_hours_block);
  } else {
    with_app([](ui::VeltoApp& a, ui::AppContext&) {
      std::erase_if(a.daily_hours->blocks,
                    [](const DailyTimeBlock& b) { return b.title == "Evening study"; });
    });
  }
  run(&ui::save_daily_hours_modal);
  const std::multiset<std::string> refused_list = titles(app().daily_blocks);
  run(&ui::open_daily_hours_modal);
  ASSERT_EQ(titles(app().daily_hours->blocks), refused_list);

  settle();  // the store refuses the first save
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.en));
  ASSERT_TRUE(app().daily_hours.has_value());
  EXPECT_EQ(titles(app().daily_hours->blocks), refused_list);
  release_store();
  sync(false);  // brings "Admin" while the dialog is open
  ASSERT_TRUE(app().daily_hours.has_value());

  if (c.then == Then::AddsGuitar) {
    form("Guitar", "20:00", "21:00");
    run(&ui::add_daily_hours_block);
  } else {
    with_app([](ui::VeltoApp& a, ui::AppContext&) {
      std::erase_if(a.daily_hours->blocks, [](const DailyTimeBlock& b) { return b.title == "Piano"; });
    });
  }
  run(&ui::save_daily_hours_modal);
  settle();
  EXPECT_EQ(titles(app().daily_blocks), c.expected);
  EXPECT_EQ(app().notice, std::nullopt);
  sync(false);
  second_->sync(false);
  expect_titles_everywhere(c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ARefusedSaveUnderAnOpenDialog,
    ::testing::Values(RefusedUnderADialogCase{"AddedThenAnotherAdded",
                                              RefusedUnderADialogCase::Refused::AddsPiano,
                                              RefusedUnderADialogCase::Then::AddsGuitar,
                                              {"Morning work", "Evening study", "Piano", "Guitar", "Admin"}},
                      RefusedUnderADialogCase{"RemovedThenAnotherAdded",
                                              RefusedUnderADialogCase::Refused::RemovesEveningStudy,
                                              RefusedUnderADialogCase::Then::AddsGuitar,
                                              {"Morning work", "Guitar", "Admin"}},
                      RefusedUnderADialogCase{"AddedThenRemovedThere",
                                              RefusedUnderADialogCase::Refused::AddsPiano,
                                              RefusedUnderADialogCase::Then::RemovesPiano,
                                              {"Morning work", "Evening study", "Admin"}}),
    [](const ::testing::TestParamInfo<RefusedUnderADialogCase>& p) { return std::string(p.param.name); });

// Two saves of one block wait while another program holds the store: the first adds "Piano",
// the second, made in a dialog opened over it, moves Piano to the evening. Both are refused, the
// dialog opens again with Piano where the person last put it, and its save stores that.
TEST_F(DailyHours, TwoRefusedSavesOfOneBlockComeBackAsTheNewerLeftIt) {
  english();
  build_guest();
  give_up_quickly();
  hold_store_elsewhere();
  run(&ui::open_daily_hours_modal);
  form("Piano", "06:00", "07:00");
  run(&ui::add_daily_hours_block);
  run(&ui::save_daily_hours_modal);
  run(&ui::open_daily_hours_modal);
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    for (DailyTimeBlock& b : a.daily_hours->blocks)
      if (b.title == "Piano") b.start_minute = 19 * 60, b.end_minute = 20 * 60;
  });
  run(&ui::save_daily_hours_modal);
  settle();
  release_store();
  ASSERT_TRUE(app().daily_hours.has_value());
  const auto piano = [](const std::vector<DailyTimeBlock>& blocks) {
    const auto at =
        std::find_if(blocks.begin(), blocks.end(), [](const auto& b) { return b.title == "Piano"; });
    return at == blocks.end() ? -1 : at->start_minute;
  };
  EXPECT_EQ(piano(app().daily_hours->blocks), 19 * 60);
  run(&ui::save_daily_hours_modal);
  settle();
  EXPECT_EQ(piano(app().daily_blocks), 19 * 60);
  EXPECT_EQ(piano(stored_blocks()), 19 * 60);
  EXPECT_EQ(app().notice, std::nullopt);
}

// A Daily Hours save refused while the file is held opens the dialog again with the notice; once
// the file is free, its Save stores the change and the notice goes, in either language.
class ARefusedDailyHoursSaveRetried : public DailyHours, public ::testing::WithParamInterface<Locale> {};

TEST_P(ARefusedDailyHoursSaveRetried, TakesTheNoticeDown) {
  const bool persian = GetParam() == Locale::Fa;
  change_prefs([&](AppPreferences& p) { p.locale = GetParam(); });
  build_signed_in();
  settle_start();
  give_up_quickly();
  hold_store_elsewhere();
  run(&ui::open_daily_hours_modal);
  form("Piano", "19:00", "20:00");
  run(&ui::add_daily_hours_block);
  run(&ui::save_daily_hours_modal);
  settle();
  release_store();
  ASSERT_TRUE(app().daily_hours.has_value());
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(persian)));
  EXPECT_TRUE(ui::notice_reports_failure(app()));

  run(&ui::save_daily_hours_modal);
  settle();
  EXPECT_FALSE(app().daily_hours.has_value());
  EXPECT_EQ(app().notice, std::nullopt);
  const auto stored = stored_blocks();
  EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](const auto& b) { return b.title == "Piano"; }));
  EXPECT_TRUE(outbox().empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, ARefusedDailyHoursSaveRetried, ::testing::Values(Locale::En, Locale::Fa),
                         language_name);

// A block added in the Persian dialog takes the Persian work week, kept ascending as every copy
// of it reads back: the pulled echo of this computer's own record changes nothing, and the save
// sends the account's profile one update.
TEST_F(DailyHours, APersianSaveSendsOneProfileUpdate) {
  build_signed_in();
  settle_start();
  run(&ui::open_daily_hours_modal);
  form("پیانو", "19:00", "20:00");
  run(&ui::add_daily_hours_block);
  run(&ui::save_daily_hours_modal);
  settle();
  const auto stored = stored_blocks();
  const auto piano =
      std::find_if(stored.begin(), stored.end(), [](const auto& b) { return b.title == "پیانو"; });
  ASSERT_NE(piano, stored.end());
  EXPECT_EQ(piano->weekdays, (std::vector<uint8_t>{1, 2, 3, 6, 7}));
  EXPECT_EQ(sync_runs(), 1u);
  EXPECT_EQ(fake_.requests_to("PATCH", "/v1/auth/me").size(), 1u);
  EXPECT_FALSE(schedule_owed_mark(*store_).value().has_value());
}

}  // namespace
}  // namespace velto::test
