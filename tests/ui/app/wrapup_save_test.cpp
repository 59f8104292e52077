// Saving the weekly wrap-up: the week's figures and notes, and the notes and mood of a refused
// save, which stay with their week and are never put back over what was typed since.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "storage/drafts_file.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "support/test_files.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/window_close.hpp"

namespace velto::test {
namespace {

class WrapUpSave : public PlanOpsFixture {
 protected:
  void store_item(const std::string& id, ItemStatus status, std::optional<std::string> date,
                  int32_t minutes) {
    PlannerItem item;
    item.id = id;
    item.title = id;
    item.status = status;
    item.scheduled_date = std::move(date);
    item.duration_minutes = minutes;
    ASSERT_TRUE(save_planner_item(*store_, id, item, 1, false).has_value());
  }
  const WrapUp* review() const { return app().wrap_ups.empty() ? nullptr : &app().wrap_ups.front(); }
  // The wrap-up view showing `week`, in the language.
  void show_week(bool persian, const std::string& week) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.prefs.locale = persian ? Locale::Fa : Locale::En;
      a.view = ui::MainView::WrapUp;
      a.wrapup_anchor = week;
      ui::load_wrapup_draft(a, cx);
    });
  }
  // Lets the held file go and closes the window (counted in `closes`, which must go up by one);
  // gives the review of `week` as the close left it in the store.
  std::optional<WrapUp> released_and_closed(int& closes, const std::string& week) {
    release_store();
    const int before = closes;
    run(&ui::request_close);
    settle();
    EXPECT_EQ(closes, before + 1);
    return stored_review(week);
  }
  // The review of `week` as the store holds it.
  std::optional<WrapUp> stored_review(const std::string& week) const {
    const auto reviews = load_wrap_ups(*store_);
    EXPECT_TRUE(reviews.has_value());
    for (const WrapUp& w : reviews ? *reviews : std::vector<WrapUp>{}) {
      if (w.period_start_date == week) return w;
    }
    return std::nullopt;
  }
};

TEST_F(WrapUpSave, CountsTheWeeksItemsAndStoresTheNotes) {
  // The Persian week of 2025-12-06 runs from Saturday 2025-12-06 to Friday 2025-12-12.
  store_item("first-day", ItemStatus::Todo, "2025-12-06", 30);
  store_item("last-day-done", ItemStatus::Done, "2025-12-12", 45);
  store_item("in-progress", ItemStatus::InProgress, "2025-12-08", 20);
  store_item("cancelled", ItemStatus::Cancelled, "2025-12-08", 500);
  store_item("undated", ItemStatus::Done, std::nullopt, 500);
  store_item("next-week", ItemStatus::Done, "2025-12-13", 500);
  store_item("week-before", ItemStatus::Done, "2025-12-05", 500);
  build_guest();
  ASSERT_EQ(ui::wrapup_week_range(app()), (std::pair<std::string, std::string>{"2025-12-06", "2025-12-12"}));
  type_into(app().wins_input, "  shipped  ");
  type_into(app().blockers_input, "   ");
  type_into(app().next_focus_input, "rest");
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 2; });
  run(&ui::save_weekly_wrapup);
  settle();
  ASSERT_NE(review(), nullptr);
  const WrapUp& w = *review();
  EXPECT_EQ(w.id, "wrapup-week-2025-12-06");
  EXPECT_EQ(w.period_start_date, "2025-12-06");
  EXPECT_EQ(w.period_end_date, "2025-12-12");
  EXPECT_EQ(w.planned_minutes, 95);
  EXPECT_EQ(w.completed_minutes, 45);
  EXPECT_EQ(w.tasks_total, 3);
  EXPECT_EQ(w.tasks_done, 1);
  EXPECT_EQ(w.wins_note, "shipped");
  EXPECT_EQ(w.blockers_note, std::nullopt);
  EXPECT_EQ(w.next_focus_note, "rest");
  EXPECT_EQ(w.mood_score, 2);
  EXPECT_EQ(w.reviewed_at, kMorningMs);
  // The Persian notice carries its zero-width non-joiner.
  EXPECT_EQ(app().notice, "جمع\u200cبندی هفته ذخیره شد ✓");
  EXPECT_EQ(text_of(app().wins_input), "  shipped  ");

  // Saved again: the same week's review is replaced.
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    a.wrapup_mood = 5;
    a.prefs.locale = Locale::En;
  });
  run(&ui::save_weekly_wrapup);
  settle();
  ASSERT_EQ(app().wrap_ups.size(), 1u);
  EXPECT_EQ(review()->mood_score, 5);
  EXPECT_EQ(app().notice, "Weekly wrap-up saved ✓");
  EXPECT_TRUE(outbox().empty());
}

TEST_F(WrapUpSave, MinuteSumsClampInsteadOfWrapping) {
  store_item("long-1", ItemStatus::Done, "2025-12-07", INT32_MAX);
  store_item("long-2", ItemStatus::Done, "2025-12-08", INT32_MAX);
  build_guest();
  run(&ui::save_weekly_wrapup);
  settle();
  ASSERT_NE(review(), nullptr);
  EXPECT_EQ(review()->planned_minutes, INT32_MAX);
  EXPECT_EQ(review()->completed_minutes, INT32_MAX);
}

TEST_F(WrapUpSave, AFailedSaveSaysSo) {
  build_guest();
  fail_record_writes();
  run(&ui::save_weekly_wrapup);
  settle();
  EXPECT_EQ(review(), nullptr);
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.fa));
}

// A refused wrap-up keeps its notes and mood with its week, whether or not the view shows
// at the refusal: back on that week's wrap-up the form holds them (not the emptied form of a
// week without a review), another week's form does not, and Save stores them.
TEST_F(WrapUpSave, RefusedNotesComeBackToTheirWeek) {
  struct Case {
    const char* name;
    std::function<void(ui::VeltoApp&, ui::AppContext&)> before_refusal;
    std::function<void(ui::VeltoApp&, ui::AppContext&)> after_refusal;
  };
  const auto show_wrapup = [](ui::VeltoApp& a, ui::AppContext& cx) {
    a.view = ui::MainView::WrapUp;
    ui::load_wrapup_draft(a, cx);
  };
  const auto leave = [](ui::VeltoApp& a, ui::AppContext&) { a.view = ui::MainView::Week; };
  const auto week = [](const char* anchor) {
    return [anchor](ui::VeltoApp& a, ui::AppContext& cx) {
      a.wrapup_anchor = anchor;
      ui::load_wrapup_draft(a, cx);
    };
  };
  const Case cases[] = {
      {"left before, back after", leave, show_wrapup},
      {"left and back before",
       [&](ui::VeltoApp& a, ui::AppContext& cx) {
         leave(a, cx);
         show_wrapup(a, cx);
       },
       [](ui::VeltoApp&, ui::AppContext&) {}},
      {"next week before, back after", week("2025-12-13"), week("2025-12-06")},
  };
  build_guest();
  give_up_quickly();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_app(show_wrapup);
    type_into(app().wins_input, "shipped");
    type_into(app().blockers_input, "meetings");
    type_into(app().next_focus_input, "rest");
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 2; });
    hold_store_elsewhere();
    run(&ui::save_weekly_wrapup);
    with_app(c.before_refusal);
    settle();
    EXPECT_EQ(review(), nullptr);
    EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.fa));
    release_store();
    if (std::string(c.name).starts_with("next week")) {
      // The other week's form is not filled with this week's notes.
      EXPECT_EQ(text_of(app().wins_input), "");
      EXPECT_EQ(app().wrapup_mood, 4);
    }
    with_app(c.after_refusal);
    EXPECT_EQ(text_of(app().wins_input), "shipped");
    EXPECT_EQ(text_of(app().blockers_input), "meetings");
    EXPECT_EQ(text_of(app().next_focus_input), "rest");
    EXPECT_EQ(app().wrapup_mood, 2);
    // Shown once, it is the form's: leaving and coming back shows what the form holds.
    with_app(leave);
    with_app(show_wrapup);
    EXPECT_EQ(text_of(app().wins_input), "shipped");
    run(&ui::save_weekly_wrapup);
    settle();
    ASSERT_NE(review(), nullptr);
    EXPECT_EQ(review()->wins_note, "shipped");
    EXPECT_EQ(review()->blockers_note, "meetings");
    EXPECT_EQ(review()->mood_score, 2);
    // The next case starts from a week without a review.
    ASSERT_TRUE(delete_entity(*store_, entity_type::kWrapUps, review()->id, deletion_marker(review()->id),
                              false, std::nullopt)
                    .has_value());
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
    settle();
    ASSERT_EQ(review(), nullptr);
  }
}

// A refused wrap-up of a week whose wrap-up was saved since (another device's, pulled while the
// draft waited) comes back into its week's form with the notice that Save would replace the
// saved one; one that says what was saved is dropped, and the form shows the saved wrap-up.
TEST_F(WrapUpSave, ADraftOfAWeekSavedSinceSaysSoOrIsDropped) {
  struct Case {
    const char* name;
    const char* saved_wins;  // what the week's wrap-up saved meanwhile holds
  };
  // "The same" first, over a week without a review: later the week's review already says "mine",
  // and a save of it again would change only its bookkeeping, which is no save since.
  const Case cases[] = {{"the same", "mine"}, {"different", "theirs"}};
  const auto week = [](const char* anchor) {
    return [anchor](ui::VeltoApp& a, ui::AppContext& cx) {
      a.view = ui::MainView::WrapUp;
      a.wrapup_anchor = anchor;
      ui::load_wrapup_draft(a, cx);
    };
  };
  build_guest();
  give_up_quickly();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_app(week("2025-12-06"));
    type_into(app().wins_input, "mine");
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 2; });
    hold_store_elsewhere();
    run(&ui::save_weekly_wrapup);
    with_app(week("2025-12-13"));
    settle();
    release_store();
    ASSERT_EQ(ui::drafts_kept(app()), 1u);

    WrapUp saved;
    saved.id = weekly_wrap_up_id("2025-12-06");
    saved.period_start_date = "2025-12-06";
    saved.period_end_date = "2025-12-12";
    saved.wins_note = c.saved_wins;
    saved.mood_score = 2;
    ASSERT_TRUE(save_wrap_up(*store_, saved.id, saved, 1, false).has_value());
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
    settle();

    with_app(week("2025-12-06"));
    if (std::string(c.saved_wins) == "mine") {
      EXPECT_EQ(ui::drafts_kept(app()), 0u);
      EXPECT_EQ(text_of(app().wins_input), "mine");
      EXPECT_NE(app().notice, std::string(ui::kWrapUpSavedSinceNotice.fa));
      continue;
    }
    EXPECT_EQ(text_of(app().wins_input), "mine");
    EXPECT_EQ(app().notice, std::string(ui::kWrapUpSavedSinceNotice.fa));
    run(&ui::save_weekly_wrapup);
    settle();
    ASSERT_NE(review(), nullptr);
    EXPECT_EQ(review()->wins_note, "mine");
    EXPECT_EQ(ui::drafts_kept(app()), 0u);
    EXPECT_NE(app().notice, std::string(ui::kWrapUpSavedSinceNotice.fa));
  }
}

// Saved twice while the file is held, a week's wrap-up is never said to be saved since (the
// store took neither save): the second refusal is an ordinary one, and a close stores the notes.
TEST_F(WrapUpSave, SavedTwiceUnderOneHoldItIsNeverSaidToBeSavedSince) {
  build_guest();
  give_up_quickly();
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    const std::string week = persian ? "2025-12-13" : "2025-12-06";
    show_week(persian, week);
    type_into(app().wins_input, "Shipped");
    hold_store_elsewhere();
    run(&ui::save_weekly_wrapup);
    settle();
    run(&ui::save_weekly_wrapup);
    settle();
    ASSERT_TRUE(app().notice.has_value());
    EXPECT_EQ(app().notice->find(ui::kWrapUpSavedSinceNotice.pick(persian)), std::string::npos)
        << *app().notice;
    EXPECT_NE(app().notice->find(ui::kCouldNotSaveNotice.pick(persian)), std::string::npos) << *app().notice;
    EXPECT_EQ(text_of(app().wins_input), "Shipped");
    EXPECT_EQ(ui::drafts_kept(app()), 1u);

    const auto saved = released_and_closed(closes, week);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->wins_note, "Shipped");
  }
}

// The wrap-up's Save leaves the notes in the form, where the person goes on typing while the
// store waits: the refusal never puts the saved notes back over that. The form keeps the newer
// text and mood, the notice says the save was refused, and a close stores what the form shows.
TEST_F(WrapUpSave, ARefusalNeverPutsTheSavedNotesBackOverTypingSince) {
  build_guest();
  give_up_quickly();
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  const std::string typed_on = "shipped the release and wrote the notes";
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    const std::string week = persian ? "2025-12-13" : "2025-12-06";
    show_week(persian, week);
    type_into(app().wins_input, "shipped");
    hold_store_elsewhere();
    run(&ui::save_weekly_wrapup);
    type_into(app().wins_input, typed_on);
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 5; });
    settle();
    EXPECT_EQ(text_of(app().wins_input), typed_on);
    EXPECT_EQ(app().wrapup_mood, 5);
    EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(persian)));
    EXPECT_EQ(ui::drafts_kept(app()), 1u);

    const auto saved = released_and_closed(closes, week);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->wins_note, typed_on);
    EXPECT_EQ(saved->mood_score, 5);
  }
}

// Two Saves of the week's wrap-up while the file is held, with more typed between them: the
// refusal of the first is taken into the second, so once both are refused the form holds one
// draft, the newer. The person's Save then stores everything and leaves no draft behind: the
// window's ✕ closes at once, and the older notes never come back nor reach the store.
TEST_F(WrapUpSave, TwoRefusedSavesWithTypingBetweenLeaveOneDraftTheNewer) {
  build_guest();
  give_up_quickly();
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    const std::string week = persian ? "2025-12-13" : "2025-12-06";
    show_week(persian, week);
    type_into(app().wins_input, "Shipped");
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 2; });
    hold_store_elsewhere();
    run(&ui::save_weekly_wrapup);
    type_into(app().wins_input, "Shipped the beta");
    type_into(app().blockers_input, "Meetings");
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 5; });
    run(&ui::save_weekly_wrapup);
    settle();
    EXPECT_EQ(ui::drafts_kept(app()), 1u);
    EXPECT_EQ(text_of(app().wins_input), "Shipped the beta");
    EXPECT_EQ(app().wrapup_mood, 5);
    EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(persian)));

    release_store();
    run(&ui::save_weekly_wrapup);
    settle();
    EXPECT_EQ(ui::drafts_kept(app()), 0u);
    EXPECT_EQ(app().notice, std::string(ui::kWrapUpSavedNotice.pick(persian)));
    show_week(persian, persian ? "2025-12-20" : "2025-12-13");
    show_week(persian, week);
    EXPECT_EQ(text_of(app().wins_input), "Shipped the beta");
    EXPECT_EQ(app().wrapup_mood, 5);

    const int before = closes;
    run(&ui::request_close);
    EXPECT_EQ(closes, before + 1) << app().notice.value_or("");
    const auto saved = stored_review(week);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->wins_note, "Shipped the beta");
    EXPECT_EQ(saved->blockers_note, "Meetings");
    EXPECT_EQ(saved->mood_score, 5);
  }
}

// A refused wrap-up that a close stores again while the file is still held, and that is refused
// again, stays exactly as it stood, every note and the mood: in its form for the person's close
// (the window stays, and the next ✕ stores it once the file is free), whole in the drafts file
// for a close by a signal. Nothing of it is emptied.
TEST_F(WrapUpSave, ACloseRefusedAgainKeepsTheWrapUpAsItStood) {
  build_guest();
  give_up_quickly();
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "signal" : "person");
    const std::string week = by_signal ? "2025-12-13" : "2025-12-06";
    show_week(false, week);
    type_into(app().wins_input, "Shipped");
    type_into(app().blockers_input, "Meetings");
    type_into(app().next_focus_input, "Rest");
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = 2; });
    hold_store_elsewhere();
    run(&ui::save_weekly_wrapup);
    settle();
    ASSERT_EQ(ui::drafts_kept(app()), 1u);

    const int before = closes;
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      by_signal ? ui::request_close_by_signal(a, cx) : ui::request_close(a, cx);
    });
    settle();
    if (by_signal) {
      EXPECT_EQ(closes, before + 1);
      const auto files = drafts_files_to_tell(data_dir());
      ASSERT_EQ(files.size(), 1u);
      const auto drafts = nlohmann::json::parse(read_file(files[0])).at("unsavedDrafts");
      ASSERT_EQ(drafts.size(), 1u) << drafts.dump();
      EXPECT_EQ(drafts[0].at("form"), "wrapUp");
      EXPECT_EQ(drafts[0].at("fields"),
                nlohmann::json::parse(
                    R"({"wins": "Shipped", "blockers": "Meetings", "nextFocus": "Rest", "mood": "2"})"));
      release_store();
      EXPECT_EQ(stored_review(week), std::nullopt);
      continue;
    }
    EXPECT_EQ(closes, before);
    EXPECT_EQ(app().notice_kind, ui::NoticeKind::DraftsAtClose);
    EXPECT_EQ(ui::drafts_kept(app()), 1u);
    EXPECT_EQ(text_of(app().wins_input), "Shipped");
    EXPECT_EQ(text_of(app().blockers_input), "Meetings");
    EXPECT_EQ(text_of(app().next_focus_input), "Rest");
    EXPECT_EQ(app().wrapup_mood, 2);

    const auto saved = released_and_closed(closes, week);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->wins_note, "Shipped");
    EXPECT_EQ(saved->blockers_note, "Meetings");
    EXPECT_EQ(saved->next_focus_note, "Rest");
    EXPECT_EQ(saved->mood_score, 2);
  }
}

TEST_F(WrapUpSave, ASignedInSaveQueuesItAndSyncsOnce) {
  build_signed_in();
  settle_start();
  run(&ui::save_weekly_wrapup);
  settle();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(pushed(), (std::vector<Op>{{"wrap_ups", "UPSERT"}}));
  EXPECT_EQ(sync_runs(), 1u);
}
}  // namespace
}  // namespace velto::test
