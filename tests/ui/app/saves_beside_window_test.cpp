// Saves of the plan wait for the store beside the window: the edit shows at once, saves reach
// the store in the order they were made, and a refusal ends in the could-not-save notice with
// what was typed put back.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "records/planner_item.hpp"
#include "storage/entity_savers.hpp"
#include "storage/sqlite_db.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/account_texts.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/store_lane.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/framework/text.hpp"

namespace velto::test {
namespace {

class SavesBesideWindow : public PlanOpsFixture {
 protected:
  // The ids of stored rows of `type` as the store wrote them, first written first.
  std::vector<std::string> stored_ids(const char* type) const {
    std::vector<std::string> out;
    (void)store_->with_connection([&](sqlite::Database& db) -> Status {
      auto stmt = db.prepare("SELECT entity_id FROM entities WHERE entity_type = ?1 ORDER BY rowid");
      if (!stmt) return std::unexpected(stmt.error());
      (void)stmt->bind_all(std::string_view(type));
      while (stmt->step().value_or(false)) out.emplace_back(stmt->column_text(0).value_or(""));
      return {};
    });
    return out;
  }

  template <class T>
  static const T* titled(const std::vector<T>& list, const std::string& title) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const T& r) { return r.title == title; });
    return it == list.end() ? nullptr : &*it;
  }

  // The app's item with `id` as the window shows it, and as the store holds it.
  const PlannerItem& shown_item(const std::string& id) const {
    const auto it =
        std::find_if(app().items.begin(), app().items.end(), [&](const auto& i) { return i.id == id; });
    EXPECT_NE(it, app().items.end());
    return *it;
  }
  PlannerItem stored_item(const std::string& id) const {
    const auto items = load_planner_items(*store_);
    EXPECT_TRUE(items.has_value());
    for (const auto& i : *items) {
      if (i.id == id) return i;
    }
    ADD_FAILURE() << "no stored item " << id;
    return {};
  }
  // A to-do item of today, as stored, that the test may change.
  std::string todays_open_item() {
    for (const auto& i : app().items) {
      if (i.scheduled_date == app().today && i.status == ItemStatus::Todo) return i.id;
    }
    ADD_FAILURE() << "no open item today";
    return {};
  }

  // The `updated_at` the store wrote on the row of planner item `id`.
  int64_t stored_stamp(const std::string& id) const { return stamp_of(kRowStamp, id); }
  // The time of the operation queued for the service for record `id`.
  int64_t queued_stamp(const std::string& id) const { return stamp_of(kQueuedStamp, id); }
  static constexpr const char* kRowStamp =
      "SELECT updated_at FROM entities WHERE entity_type = 'planner_items' AND entity_id = ?1";
  static constexpr const char* kQueuedStamp = "SELECT created_at FROM sync_outbox WHERE entity_id = ?1";
  int64_t stamp_of(const char* query, const std::string& id) const {
    int64_t stamp = -1;
    (void)store_->with_connection([&](sqlite::Database& db) -> Status {
      auto stmt = db.prepare(query);
      if (!stmt) return std::unexpected(stmt.error());
      (void)stmt->bind_all(id);
      if (stmt->step().value_or(false)) stamp = stmt->column_int64(0);
      return {};
    });
    return stamp;
  }

  // How many stored items carry `title`.
  long stored_titled(const std::string& title) const {
    const auto items = load_planner_items(*store_);
    EXPECT_TRUE(items.has_value());
    return items ? std::count_if(items->begin(), items->end(),
                                 [&](const PlannerItem& i) { return i.title == title; })
                 : 0;
  }

  void capture(const std::string& line) {
    type_into(app().quick_capture_input, line);
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  }

  // Counts the window's closes.
  void count_closes() {
    with_app([this](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [this] { ++closes_; }; });
  }
  int closes_ = 0;
};

// With the file held by another program each add returns at once with the record shown; the
// records reach the store, in the order they were made, once the file is free.
TEST_F(SavesBesideWindow, AddsShowAtOnceAndLandInOrderOnceTheFileIsFree) {
  build_guest();
  settle_start();
  const auto goals_before = stored_ids("goals").size();
  hold_store_elsewhere();

  type_into(app().board_name_input, "Garden");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_board(a, cx); });
  const Board* board = titled(app().boards, "Garden");
  ASSERT_NE(board, nullptr);
  const std::string board_id = board->id;
  EXPECT_EQ(app().selected_board, board_id);
  EXPECT_EQ(text_of(app().board_name_input), "");
  std::string column_id;
  for (const auto& c : app().board_columns) {
    if (c.board_id == board_id && column_id.empty()) column_id = c.id;
  }
  ASSERT_FALSE(column_id.empty());

  type_into(app().card_title_input, "Plant tulips");
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_board_card(a, cx, board_id, column_id); });
  type_into(app().goal_title_input, "Grow herbs");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal(a, cx); });
  ASSERT_NE(titled(app().goals, "Grow herbs"), nullptr);
  const std::string goal_id = titled(app().goals, "Grow herbs")->id;
  // Pinned when made; two presses later it is pinned again, after being unpinned between.
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_goal_pinned(a, cx, goal_id); });
  EXPECT_FALSE(titled(app().goals, "Grow herbs")->is_pinned_to_week);
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_goal_pinned(a, cx, goal_id); });

  // Every operation has returned while the file is still held; all of it shows.
  EXPECT_TRUE(store_held_elsewhere());
  EXPECT_NE(titled(app().items, "Plant tulips"), nullptr);
  EXPECT_TRUE(titled(app().goals, "Grow herbs")->is_pinned_to_week);
  EXPECT_EQ(app().goal_step_form, goal_id);
  EXPECT_EQ(text_of(app().card_title_input), "");
  EXPECT_EQ(text_of(app().goal_title_input), "");
  EXPECT_EQ(app().notice, std::nullopt);

  release_store();
  settle();
  EXPECT_EQ(app().notice, std::nullopt);
  auto stored = load_goals(*store_);
  ASSERT_TRUE(stored.has_value());
  const auto goal =
      std::find_if(stored->begin(), stored->end(), [&](const Goal& g) { return g.id == goal_id; });
  ASSERT_NE(goal, stored->end());
  EXPECT_TRUE(goal->is_pinned_to_week);
  EXPECT_EQ(stored_ids("goals").size(), goals_before + 1);
  EXPECT_EQ(stored_ids("boards").back(), board_id);
  const auto items = stored_ids("planner_items");
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.back(), titled(app().items, "Plant tulips")->id);
  EXPECT_NE(titled(app().boards, "Garden"), nullptr);
  EXPECT_TRUE(titled(app().goals, "Grow herbs")->is_pinned_to_week);
}

// A file held past the store's wait refuses the save: the shown record goes again, the typed
// text comes back into its input and the could-not-save notice shows, in either language.
TEST_F(SavesBesideWindow, ARefusalEndsInTheNoticeWithTheInputKept) {
  build_guest();
  settle_start();
  ASSERT_TRUE(app().selected_board.has_value());
  const std::string board = *app().selected_board;
  std::string column;
  for (const auto& c : app().board_columns) {
    if (c.board_id == board && column.empty()) column = c.id;
  }
  give_up_quickly();
  hold_store_elsewhere();
  struct Case {
    const char* name;
    ui::Entity<ui::TextInput> input;
    std::function<void(ui::VeltoApp&, ui::AppContext&)> add;
    std::function<bool(const ui::VeltoApp&)> shown;
  };
  const std::string goal_id = app().goals.empty() ? "goal-x" : app().goals.front().id;
  // The step and card forms are open for the records the lines are typed for.
  with_app([&](ui::VeltoApp& a, ui::AppContext&) {
    a.goal_step_form = goal_id;
    a.card_form_column = column;
  });
  const Case cases[] = {
      {"goal", app().goal_title_input, ui::add_goal,
       [](const ui::VeltoApp& a) { return titled(a.goals, "Typed text") != nullptr; }},
      {"goal step", app().goal_step_input,
       [&](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_goal_step(a, cx, goal_id); },
       [](const ui::VeltoApp& a) { return titled(a.goal_steps, "Typed text") != nullptr; }},
      {"board", app().board_name_input, ui::add_board,
       [](const ui::VeltoApp& a) { return titled(a.boards, "Typed text") != nullptr; }},
      {"card", app().card_title_input,
       [&](ui::VeltoApp& a, ui::AppContext& cx) { ui::add_board_card(a, cx, board, column); },
       [](const ui::VeltoApp& a) { return titled(a.items, "Typed text") != nullptr; }},
      {"quick capture", app().quick_capture_input, ui::quick_capture_submit,
       [](const ui::VeltoApp& a) { return titled(a.items, "Typed text") != nullptr; }},
  };
  const auto boards = app().boards;
  const auto items = app().items;
  for (const bool persian : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (persian ? " fa" : " en"));
      with_app([&](ui::VeltoApp& a, ui::AppContext&) {
        a.prefs.locale = persian ? Locale::Fa : Locale::En;
        a.prefs.offline_smart_parser = false;
        a.notice.reset();
      });
      type_into(c.input, "Typed text");
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { c.add(a, cx); });
      EXPECT_TRUE(c.shown(app()));
      EXPECT_EQ(text_of(c.input), "");
      settle();
      EXPECT_TRUE(store_held_elsewhere());
      EXPECT_FALSE(c.shown(app()));
      EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(persian)));
      EXPECT_EQ(text_of(c.input), "Typed text");
      type_into(c.input, "");
    }
  }
  EXPECT_EQ(app().boards, boards);
  EXPECT_EQ(app().items, items);
  EXPECT_EQ(app().selected_board, board);
  release_store();
  const auto stored = load_planner_items(*store_);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(titled(*stored, "Typed text"), nullptr);
}

// The daily-hours dialog closes with its blocks shown while the file is held and stores them
// with the use case once it is free; a refusal takes them back and opens the dialog again with
// its working copy and the could-not-save notice.
TEST_F(SavesBesideWindow, TheDailyHoursDialogShowsAtOnceAndARefusalReopensItsDraft) {
  build_guest();
  settle_start();
  auto save_with_new_block = [&](const char* title, UseCase use_case) {
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_daily_hours_modal(a, cx); });
    type_into(app().block_title_input, title);
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      ui::add_daily_hours_block(a, cx);
      a.daily_hours->use_case = use_case;
      a.notice.reset();
    });
    const ui::DailyHoursDraft draft = *app().daily_hours;
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::save_daily_hours_modal(a, cx); });
    EXPECT_FALSE(app().daily_hours.has_value());
    EXPECT_NE(titled(app().daily_blocks, title), nullptr);
    EXPECT_EQ(app().prefs.use_case, use_case);
    return draft;
  };
  // Waiting on the held file, the saved blocks show until the store took them.
  hold_store_elsewhere();
  const ui::DailyHoursDraft saved = save_with_new_block("Choir", UseCase::Study);
  EXPECT_TRUE(store_held_elsewhere());
  release_store();
  settle();
  EXPECT_EQ(app().notice, std::nullopt);
  EXPECT_FALSE(app().daily_hours.has_value());
  auto ids = [](const std::vector<DailyTimeBlock>& blocks) {
    std::vector<std::string> out;
    for (const auto& b : blocks) out.push_back(b.id);
    return out;
  };
  EXPECT_EQ(ids(app().daily_blocks), ids(saved.blocks));
  const auto stored = load_daily_blocks(*store_);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(ids(*stored), ids(saved.blocks));
  EXPECT_EQ(load_prefs(*store_)->use_case, UseCase::Study);

  // Refused, the blocks and the use case go back and the dialog opens again.
  const auto blocks_before = app().daily_blocks;
  const auto use_case_before = app().prefs.use_case;

  give_up_quickly();
  hold_store_elsewhere();
  const ui::DailyHoursDraft refused = save_with_new_block("Piano", UseCase::Work);
  settle();
  EXPECT_TRUE(store_held_elsewhere());
  EXPECT_EQ(app().daily_blocks, blocks_before);
  EXPECT_EQ(app().prefs.use_case, use_case_before);
  const std::string notice(ui::kCouldNotSaveNotice.pick(ui::is_persian(app())));
  EXPECT_EQ(app().notice, notice);
  ASSERT_TRUE(app().daily_hours.has_value());
  EXPECT_EQ(app().daily_hours->blocks, refused.blocks);
  EXPECT_EQ(app().daily_hours->use_case, UseCase::Work);
  EXPECT_EQ(app().daily_hours->message, notice);
  release_store();
}

// A preference change shows at once while the file is held and is stored once it is free; a
// refusal keeps it for the session and shows the could-not-save notice.
TEST_F(SavesBesideWindow, PreferenceChangesShowAtOnceAndARefusalEndsInTheNotice) {
  build_guest();
  settle_start();
  struct Case {
    const char* name;
    std::function<void(AppPreferences&)> change;
    std::function<bool(const AppPreferences&)> changed;
  };
  const Case cases[] = {
      {"language", [](AppPreferences& p) { p.locale = p.locale == Locale::En ? Locale::Fa : Locale::En; },
       [locale = app().prefs.locale](const AppPreferences& p) { return p.locale != locale; }},
      {"calendar",
       [](AppPreferences& p) {
         p.calendar_system =
             p.calendar_system == CalendarSystem::Jalali ? CalendarSystem::Gregorian : CalendarSystem::Jalali;
       },
       [system = app().prefs.calendar_system](const AppPreferences& p) {
         return p.calendar_system != system;
       }},
      {"theme",
       [](AppPreferences& p) {
         p.theme_mode = p.theme_mode == ThemeMode::Dark ? ThemeMode::Light : ThemeMode::Dark;
       },
       [mode = app().prefs.theme_mode](const AppPreferences& p) { return p.theme_mode != mode; }},
      {"capacity", [](AppPreferences& p) { p.daily_capacity_minutes += 30; },
       [minutes = app().prefs.daily_capacity_minutes](const AppPreferences& p) {
         return p.daily_capacity_minutes != minutes;
       }},
  };
  for (const bool refused : {false, true}) {
    if (refused) give_up_quickly();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (refused ? " refused" : " stored"));
      const AppPreferences before = app().prefs;
      hold_store_elsewhere();
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
        a.notice.reset();
        c.change(a.prefs);
        ui::save_preferences(a, cx);
      });
      EXPECT_TRUE(store_held_elsewhere());
      EXPECT_TRUE(c.changed(app().prefs));
      if (!refused) release_store();
      settle();
      EXPECT_TRUE(c.changed(app().prefs));
      if (refused) {
        EXPECT_TRUE(store_held_elsewhere());
        EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(ui::is_persian(app()))));
        release_store();
      } else {
        EXPECT_EQ(app().notice, std::nullopt);
      }
      const auto stored = load_prefs(*store_);
      ASSERT_TRUE(stored.has_value());
      EXPECT_EQ(c.changed(*stored), !refused);
      ASSERT_TRUE(save_prefs(*store_, before).has_value());
      with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.prefs = before; });
    }
  }
}

// The guest's display name shows at once while the file is held; it is told saved only once
// the store took it, and a refusal takes it back with the name left typed in the field.
TEST_F(SavesBesideWindow, TheGuestNameIsToldSavedOnlyOnceStored) {
  build_guest();
  settle_start();
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "stored");
    const std::string name = refused ? "Nima" : "Sara";
    const auto name_before = app().prefs.guest_display_name;
    if (refused) give_up_quickly();
    hold_store_elsewhere();
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.notice.reset(); });
    type_into(app().display_name_input, name);
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::save_display_name(a, cx); });
    EXPECT_TRUE(store_held_elsewhere());
    EXPECT_EQ(app().prefs.guest_display_name, name);
    EXPECT_EQ(app().notice, std::nullopt);
    EXPECT_EQ(app().profile_message, std::nullopt);
    if (!refused) release_store();
    settle();
    EXPECT_EQ(text_of(app().display_name_input), name);
    const bool persian = ui::is_persian(app());
    if (refused) {
      EXPECT_TRUE(store_held_elsewhere());
      EXPECT_EQ(app().prefs.guest_display_name, name_before);
      EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(persian)));
      EXPECT_EQ(app().profile_message, app().notice);
      release_store();
    } else {
      EXPECT_EQ(app().prefs.guest_display_name, name);
      EXPECT_EQ(app().notice, ui::fill_text(ui::kGuestNameSaved.pick(persian), ui::isolated(name)));
    }
    EXPECT_EQ(load_prefs(*store_)->guest_display_name, "Sara");
  }
}

// A carry-over shows the items moved at once; its count is told only once the store took them,
// and a refusal moves them back with the could-not-save notice instead.
TEST_F(SavesBesideWindow, ACarryOverShowsAtOnceAndTellsOnlyWhatWasStored) {
  for (const char* id : {"monday", "friday"}) {
    PlannerItem item;
    item.id = id;
    item.title = id;
    item.status = ItemStatus::Todo;
    item.scheduled_date = std::string(id) == "monday" ? "2026-12-19" : "2026-12-25";
    ASSERT_TRUE(save_planner_item(*store_, item.id, item, 1, false).has_value());
  }
  build_guest();
  settle_start();
  auto date_of = [&](const char* id) -> std::optional<std::string> {
    for (const auto& i : app().items) {
      if (i.id == id) return i.scheduled_date;
    }
    return std::nullopt;
  };
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    a.wrapup_anchor = "2026-12-22";
    a.notice.reset();
  });
  give_up_quickly();
  hold_store_elsewhere();
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::carry_over_unfinished_items(a, cx); });
  EXPECT_EQ(date_of("monday"), "2026-12-26");
  EXPECT_EQ(app().notice, std::nullopt);
  settle();
  EXPECT_EQ(date_of("monday"), "2026-12-19");
  EXPECT_EQ(date_of("friday"), "2026-12-25");
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.fa));

  release_store();
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::carry_over_unfinished_items(a, cx); });
  EXPECT_EQ(date_of("friday"), "2026-12-26");
  settle();
  EXPECT_EQ(app().notice, "2 کار ناتمام به هفته بعد منتقل شد ✓");
  EXPECT_EQ(date_of("monday"), "2026-12-26");
  const auto stored = load_planner_items(*store_);
  ASSERT_TRUE(stored.has_value());
  for (const auto& item : *stored) {
    if (item.id == "monday" || item.id == "friday") {
      EXPECT_EQ(item.scheduled_date, "2026-12-26");
    }
  }
}

// A reload taken in while saves wait their turn (another writer's, a sync's) keeps them shown,
// and they reach the store afterwards in the order they were made.
TEST_F(SavesBesideWindow, AReloadWhileSavesWaitKeepsThemShown) {
  build_guest();
  settle_start();
  // The lane: [held] [reload] [held] [three saves]. The reload's plan comes in while the saves
  // made after it still wait.
  std::promise<void> before_reload = hold_lane();
  Goal other;
  other.id = "from-elsewhere";
  other.title = "From elsewhere";
  ASSERT_TRUE(save_goal(*store_, other.id, other, 1, false).has_value());
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
  std::promise<void> gate = hold_lane();
  for (const char* title : {"First", "Second", "Third"}) {
    type_into(app().quick_capture_input, title);
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  }
  before_reload.set_value();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (titled(app().goals, "From elsewhere") == nullptr && std::chrono::steady_clock::now() < deadline) {
    harness_.app().foreground().run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_NE(titled(app().goals, "From elsewhere"), nullptr);
  const auto stored_meanwhile = load_planner_items(*store_);
  ASSERT_TRUE(stored_meanwhile.has_value());
  for (const char* title : {"First", "Second", "Third"}) {
    EXPECT_NE(titled(app().items, title), nullptr) << title;
    EXPECT_EQ(titled(*stored_meanwhile, title), nullptr) << title;
  }

  gate.set_value();
  settle();
  std::vector<std::string> ids;
  for (const char* title : {"First", "Second", "Third"}) {
    ASSERT_NE(titled(app().items, title), nullptr) << title;
    ids.push_back(titled(app().items, title)->id);
  }
  auto stored = stored_ids("planner_items");
  stored.erase(std::remove_if(
                   stored.begin(), stored.end(),
                   [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) == ids.end(); }),
               stored.end());
  EXPECT_EQ(stored, ids);
  EXPECT_NE(titled(app().goals, "From elsewhere"), nullptr);
  EXPECT_EQ(app().notice, std::nullopt);
}

// Closing the window while a save waits on a held file keeps the program until the save is
// stored; a refusal meanwhile keeps the window open with a notice that counts what is kept, and
// the next close stores it.
TEST_F(SavesBesideWindow, ClosingWaitsForTheSavesAndARefusalKeepsTheWindowOpen) {
  build_guest();
  settle_start();
  count_closes();
  hold_store_elsewhere();
  type_into(app().quick_capture_input, "Captured before closing");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::quick_capture_submit(a, cx);
    ui::request_close(a, cx);
  });
  EXPECT_EQ(closes_, 0);
  EXPECT_TRUE(ui::is_closing(app()));
  std::thread release = release_store_after(std::chrono::milliseconds(300));
  settle();
  release.join();
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(ui::is_closing(app()));
  const auto stored = load_planner_items(*store_);
  ASSERT_TRUE(stored.has_value());
  EXPECT_NE(titled(*stored, "Captured before closing"), nullptr);

  give_up_quickly();
  hold_store_elsewhere();
  type_into(app().quick_capture_input, "Refused at closing");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::quick_capture_submit(a, cx);
    ui::request_close(a, cx);
  });
  settle();
  EXPECT_EQ(closes_, 1);
  EXPECT_FALSE(ui::is_closing(app()));
  EXPECT_EQ(app().notice_kind, ui::NoticeKind::DraftsAtClose);
  EXPECT_EQ(app().notice, ui::fill_text(ui::kDraftsKeptAtCloseNotice.one.fa, "۱"));
  EXPECT_EQ(text_of(app().quick_capture_input), "Refused at closing");
  EXPECT_EQ(titled(app().items, "Refused at closing"), nullptr);
  // The file free, the next close stores the line that came back, then closes.
  release_store();
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_close(a, cx); });
  settle();
  EXPECT_EQ(closes_, 2);
  const auto after = load_planner_items(*store_);
  ASSERT_TRUE(after.has_value());
  EXPECT_NE(titled(*after, "Refused at closing"), nullptr);
}

// Once the window's state is gone no job it queued touches the store: the save waiting behind
// a running job is dropped, not written into the store of a program that is ending.
TEST_F(SavesBesideWindow, NoSaveReachesTheStoreOnceTheStateIsGone) {
  build_guest();
  settle_start();
  std::promise<void> gate = hold_lane();
  type_into(app().quick_capture_input, "Queued at the end");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  std::thread open_gate([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gate.set_value();
  });
  entity_ = {};  // waits for the running job, drops the queued one
  open_gate.join();
  harness_.run_until_parked();
  const auto stored = load_planner_items(*store_);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(titled(*stored, "Queued at the end"), nullptr);
}

// Two refused toggles of one item leave it drawn as stored, not as the second press saw it.
TEST_F(SavesBesideWindow, TwoRefusedTogglesOfOneItemLeaveItAsStored) {
  build_guest();
  settle_start();
  const std::string id = todays_open_item();
  give_up_quickly();
  hold_store_elsewhere();
  for (int press = 0; press < 2; ++press) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_done(a, cx, id); });
  }
  settle();
  EXPECT_EQ(shown_item(id).status, ItemStatus::Todo);
  release_store();
  EXPECT_EQ(stored_item(id).status, ItemStatus::Todo);
}

// The celebration a refused tick raised goes with it.
TEST_F(SavesBesideWindow, ARefusedTickTakesTheCelebrationBack) {
  build_guest();
  settle_start();
  std::vector<std::string> open;
  for (const auto& i : app().items) {
    if (i.scheduled_date == app().today && i.status == ItemStatus::Todo) open.push_back(i.id);
  }
  ASSERT_FALSE(open.empty());
  const std::string last = open.back();
  open.pop_back();
  for (const auto& id : open)
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_done(a, cx, id); });
  settle();
  ASSERT_FALSE(app().celebrate_today);
  give_up_quickly();
  hold_store_elsewhere();
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_done(a, cx, last); });
  EXPECT_TRUE(app().celebrate_today);
  settle();
  EXPECT_FALSE(app().celebrate_today);
  EXPECT_EQ(shown_item(last).status, ItemStatus::Todo);
  release_store();
}

// A refusal shows what the store holds: a newer title another device's change wrote meanwhile,
// not the record as it was when the change was made; the next edit keeps that title.
TEST_F(SavesBesideWindow, ARefusalAfterANewerChangeShowsTheNewerRecord) {
  build_guest();
  settle_start();
  const std::string id = todays_open_item();
  std::promise<void> gate = hold_lane();
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_done(a, cx, id); });
  // Another writer (a pull) renames the item in the store meanwhile.
  auto elsewhere = open_store(store_->db_path());
  ASSERT_TRUE(elsewhere.has_value());
  PlannerItem renamed = stored_item(id);
  renamed.title = "Renamed on the phone";
  ASSERT_TRUE(save_planner_item(*elsewhere, id, renamed, renamed.version, false).has_value());
  fail_record_writes();
  gate.set_value();
  settle();
  EXPECT_EQ(shown_item(id).title, "Renamed on the phone");
  EXPECT_EQ(shown_item(id).status, ItemStatus::Todo);
  ASSERT_TRUE(
      store_
          ->with_connection([](sqlite::Database& db) -> Status {
            return db.execute_batch(
                "DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update; DROP TRIGGER refuse_delete;");
          })
          .has_value());
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_pinned(a, cx, id); });
  settle();
  EXPECT_EQ(stored_item(id).title, "Renamed on the phone");
}

// A change made on top of one that is refused later is refused with it: the store never takes
// the refused change inside a later whole-record write.
TEST_F(SavesBesideWindow, AChangeMadeOnARefusedOneIsRefusedWithIt) {
  build_guest();
  settle_start();
  const std::string id = todays_open_item();
  const PlannerItem before = stored_item(id);
  std::promise<void> first = hold_lane();
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_done(a, cx, id); });
  std::promise<void> second = hold_lane();
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::toggle_item_pinned(a, cx, id); });
  EXPECT_EQ(shown_item(id).status, ItemStatus::Done);
  EXPECT_NE(shown_item(id).is_pinned, before.is_pinned);
  // The tick meets a held file and is refused; the pin then finds the file free.
  give_up_quickly();
  hold_store_elsewhere();
  first.set_value();
  ASSERT_TRUE(run_foreground_until([&] { return app().notice.has_value(); }));
  release_store();
  second.set_value();
  settle();
  const PlannerItem stored = stored_item(id);
  EXPECT_EQ(stored.status, before.status);
  EXPECT_EQ(stored.is_pinned, before.is_pinned);
  EXPECT_EQ(shown_item(id).status, before.status);
  EXPECT_EQ(shown_item(id).is_pinned, before.is_pinned);
}

// Each save waits the store's whole busy time counted from when it was made: with the file held
// 6 s, a line captured at once is refused after its 5 s, and one captured 1.5 s later is stored
// once the file is free, however the first ended. Its text is not lost under the first's.
TEST_F(SavesBesideWindow, ASecondCaptureGetsItsOwnWaitAfterTheFirstIsRefused) {
  build_guest();
  settle_start();
  hold_store_elsewhere();
  capture("First");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  capture("Second");
  // The first is refused at the end of its own wait; the file is let go a while later, past
  // any mere try and well inside the second's wait.
  ASSERT_TRUE(run_foreground_until([&] { return app().notice.has_value(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(750));
  release_store();
  settle();
  EXPECT_EQ(stored_titled("First"), 0);
  EXPECT_EQ(stored_titled("Second"), 1);
  EXPECT_NE(titled(app().items, "Second"), nullptr);
  EXPECT_EQ(titled(app().items, "First"), nullptr);
  EXPECT_EQ(text_of(app().quick_capture_input), "First");
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(ui::is_persian(app()))));
}

// A save refused for a reason of its own (here a failing disk) leaves the next save its whole
// wait for a file held meanwhile.
TEST_F(SavesBesideWindow, ARefusalForAReasonLeavesTheNextSaveItsWholeWait) {
  build_guest();
  settle_start();
  std::promise<void> first = hold_lane();
  capture("Refused by the disk");
  std::promise<void> second = hold_lane();
  capture("Stored after the hold");
  fail_record_writes();
  first.set_value();
  ASSERT_TRUE(run_foreground_until([&] { return app().notice.has_value(); }));
  ASSERT_TRUE(
      store_
          ->with_connection([](sqlite::Database& db) -> Status {
            return db.execute_batch(
                "DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update; DROP TRIGGER refuse_delete;");
          })
          .has_value());
  hold_store_elsewhere();
  second.set_value();
  std::thread release = release_store_after(std::chrono::milliseconds(300));
  settle();
  release.join();
  EXPECT_EQ(stored_titled("Refused by the disk"), 0);
  EXPECT_EQ(stored_titled("Stored after the hold"), 1);
  EXPECT_EQ(text_of(app().quick_capture_input), "Refused by the disk");
}

// Refused lines never merge into other text nor drop beside it: each waits, in the order made,
// and comes back into the field once a submit emptied it (or found it empty), never while the
// person empties it by hand; pressing Capture without typing then stores each.
TEST_F(SavesBesideWindow, RefusedLinesComeBackOneByOneAndAreStoredByCapture) {
  build_guest();
  settle_start();
  give_up_quickly();
  hold_store_elsewhere();
  for (const char* line : {"First", "Second", "Third"}) capture(line);
  type_into(app().quick_capture_input, "Typed meanwhile");
  settle();
  EXPECT_EQ(text_of(app().quick_capture_input), "Typed meanwhile");
  for (const bool persian : {false, true}) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.prefs.locale = persian ? Locale::Fa : Locale::En;
      a.notice.reset();
      ui::save_preferences(a, cx);  // refused too: its notice says the lines wait
    });
    settle();
    EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveLinesWaitNotice.pick(persian)));
  }
  release_store();

  // Emptied by hand, the field stays empty; Enter in it takes the first line, and each capture
  // then brings the next.
  app().quick_capture_input.update([](ui::TextInput& t, ui::TextInputContext& icx) {
    ui::on_text_input_select_all(t, icx);
    ui::on_text_input_backspace(t, icx);
  });
  settle();
  EXPECT_EQ(text_of(app().quick_capture_input), "");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  settle();
  for (const char* line : {"First", "Second", "Third"}) {
    EXPECT_EQ(text_of(app().quick_capture_input), line);
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
    settle();
  }
  EXPECT_EQ(text_of(app().quick_capture_input), "");
  for (const char* line : {"First", "Second", "Third"}) EXPECT_EQ(stored_titled(line), 1) << line;
  EXPECT_EQ(stored_titled("Typed meanwhile"), 0);
  EXPECT_FALSE(ui::lines_waiting(app()));

  // A line refused while the field is empty and nothing waits comes straight back, under the
  // plain notice.
  hold_store_elsewhere();
  capture("Alone");
  settle();
  EXPECT_EQ(text_of(app().quick_capture_input), "Alone");
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(ui::is_persian(app()))));
  release_store();
}

// A record carries the time its change was made, not the time the store took it; so does the
// operation queued for the account's service.
TEST_F(SavesBesideWindow, AStoredRecordCarriesTheTimeItsChangeWasMade) {
  build_signed_in();
  settle_start();
  std::promise<void> gate = hold_lane();
  const int64_t made = harness_.clock().now_unix_ms();
  capture("Stamped when made");
  const PlannerItem* shown = titled(app().items, "Stamped when made");
  ASSERT_NE(shown, nullptr);
  const std::string id = shown->id;
  harness_.clock().advance_ms(5000);  // the store takes it later
  gate.set_value();
  store_saves();  // its answer (and the sync that sends the operation) still waits
  EXPECT_EQ(stored_stamp(id), made);
  EXPECT_EQ(queued_stamp(id), made);
  settle();
}

}  // namespace
}  // namespace velto::test
