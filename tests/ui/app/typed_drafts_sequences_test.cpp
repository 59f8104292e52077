// The drafts of the task editor and the wrap-up under orders of events nobody wrote down:
// sequences drawn with fixed seeds over the controller (no window), with a store that refuses on
// demand. The events: typing into a form, its Save, the store's answer to the oldest saves still
// waiting (stored or refused), the task's editor opened again or cancelled, the wrap-up left for
// another view or week and shown again, the window's ✕, Sync Now pressed while a close stayed,
// an end signal, and another computer's change or deletion of a record pulled in. After every
// step the rule the drafts keep is checked: the newest text the person left for each record is
// what the store holds or what exactly one draft of it holds, shown where the person will find
// it, and nothing older reaches the store or a form after it; no editor or dialog opens that the
// person did not open, but for a refused Save of the person's coming back into its editor. A
// sequence ends with every save let through and the ✕: where the window closes the store holds
// the newest text of every record, and where the close stays each is kept exactly once and the
// notice says how many drafts the close stayed for. A sequence that once broke a rule is
// kept below as a named case.
//
// Texts carry their age: the n-th text typed anywhere in a sequence reads "A<n>" for task A,
// "B<n>" for task B and "W<n>" for the week's wrap-up (its mood follows n), so "older" is a
// number; another computer's text reads "A x<n>".

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "records/busy_day_wrap_up.hpp"
#include "records/planner_item.hpp"
#include "storage/drafts_file.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "support/test_files.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/goal_steps_wrapup.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/store_lane.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/app/window_close.hpp"

namespace velto::test {
namespace {

// The records typed for: two tasks and the wrap-up of one week.
enum Record : int { kTaskA, kTaskB, kWeek, kRecordCount };
constexpr const char* kTaskIds[] = {"seq-task-a", "seq-task-b"};
constexpr char kLetters[] = {'A', 'B', 'W'};
constexpr const char* kWeekStart = "2025-12-06";  // today's week (Saturday to Friday)
constexpr const char* kNextWeek = "2025-12-13";

enum class Step : uint8_t {
  OpenEditor,      // the editor of task `arg`
  TypeEditor,      // a new title and notes in the open editor
  SaveEditor,      // the editor's Save
  CancelEditor,    // the editor's Cancel
  ShowWrapUp,      // the wrap-up of its week shown, from another view or week
  LeaveWrapUp,     // another view
  OtherWeek,       // the wrap-up of the next week
  TypeWrapUp,      // new notes and mood in the wrap-up of its week
  SaveWrapUp,      // the wrap-up's Save
  Answer,          // the store answers the oldest saves waiting: refused (`arg` 1) or stored
  Close,           // the window's ✕
  Signal,          // an end signal
  PulledChange,    // another computer's change of record `arg`, pulled in
  PulledDeletion,  // another computer's deletion of task `arg`, pulled in
  SyncNow,         // Sync Now pressed while a close stayed
};

struct Event {
  Step step;
  int arg = 0;
};

std::string describe(const Event& e) {
  static constexpr const char* kNames[] = {"OpenEditor",   "TypeEditor",     "SaveEditor", "CancelEditor",
                                           "ShowWrapUp",   "LeaveWrapUp",    "OtherWeek",  "TypeWrapUp",
                                           "SaveWrapUp",   "Answer",         "Close",      "Signal",
                                           "PulledChange", "PulledDeletion", "SyncNow"};
  return std::string(kNames[static_cast<int>(e.step)]) + "(" + std::to_string(e.arg) + ")";
}

// A record's text: a person's n-th, or another computer's.
struct Text {
  int n = 0;
  bool person = true;
  bool operator==(const Text&) const = default;
};

std::string main_text(Record r, const Text& t) {
  return std::string(1, kLetters[r]) + (t.person ? "" : " x") + std::to_string(t.n);
}

// What a form shows, a draft holds or the store keeps of a record (a task: its title and notes;
// the wrap-up: its three notes and its mood).
struct Fields {
  std::string main, second, third;
  int mood = 0;
  bool operator==(const Fields&) const = default;
};

Fields fields_of(Record r, const Text& t) {
  const std::string m = main_text(r, t);
  if (r != kWeek) return {m, m + " notes", "", 0};
  return {m, m + " blockers", m + " focus", 1 + t.n % 5};
}

// The text a record's main field names; none when it is no text of the sequences.
std::optional<Text> text_in(Record r, const std::string& main) {
  if (main.empty() || main[0] != kLetters[r]) return std::nullopt;
  std::string rest = main.substr(1);
  Text t;
  if (rest.starts_with(" x")) {
    t.person = false;
    rest = rest.substr(2);
  }
  if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  t.n = std::stoi(rest);
  return t;
}

std::ostream& operator<<(std::ostream& os, const Fields& f) {
  return os << "{" << f.main << " | " << f.second << " | " << f.third << " | " << f.mood << "}";
}

// The controller on a store of its own, one sequence after another: each starts from the same
// stored plan in a new window state, its store jobs let through batch by batch (each step's jobs
// behind a gate of the writer lane), refused or stored as the step says.
class DraftSequences : public PlanOpsFixture {
 protected:
  void SetUp() override {
    const Status made = store_->with_connection([](sqlite::Database& db) -> Status {
      return db.execute_batch(
          "CREATE TEMP TABLE seq_refuse(refusing INTEGER); INSERT INTO seq_refuse VALUES (0);"
          "CREATE TEMP TRIGGER seq_refuse_insert BEFORE INSERT ON entities WHEN (SELECT refusing FROM "
          "seq_refuse) BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
          "CREATE TEMP TRIGGER seq_refuse_update BEFORE UPDATE ON entities WHEN (SELECT refusing FROM "
          "seq_refuse) BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
          "CREATE TEMP TRIGGER seq_refuse_delete BEFORE DELETE ON entities WHEN (SELECT refusing FROM "
          "seq_refuse) BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    });
    ASSERT_TRUE(made.has_value());
    start_.stage = "main";
  }
  void TearDown() override { let_the_lane_go(); }

  // A new sequence: the two tasks and the week's wrap-up stored as the person left them last
  // time ("A0", "B0", "W0"), nothing else, and a new window state on them.
  void begin() {
    let_the_lane_go();
    entity_ = {};
    const Status emptied = store_->with_connection(
        [](sqlite::Database& db) -> Status { return db.execute_batch("DELETE FROM entities;"); });
    ASSERT_TRUE(emptied.has_value());
    for (const auto& entry : std::filesystem::directory_iterator(data_dir())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("velto-unsaved-drafts") || name == kDraftsToTellFileName)
        std::filesystem::remove(entry.path());
    }
    for (int r = kTaskA; r <= kTaskB; ++r) store_task(static_cast<Record>(r), Text{});
    store_review(Text{});
    build();
    settle_start();
    with_app([this](ui::VeltoApp& a, ui::AppContext&) {
      a.prefs.locale = Locale::En;
      a.close_window = [this] { closed_ = true; };
    });
    ASSERT_EQ(ui::wrapup_week_range(app()).first, kWeekStart);
    closed_ = false;
    ended_by_signal_ = false;
    typed_ = 0;
    log_.clear();
    for (int r = 0; r < kRecordCount; ++r) {
      newest_[r] = Text{};
      gone_[r] = false;
      floor_[r] = 0;
      may_open_[r] = false;
    }
    add_gate();
  }

  // Plays `events` from a new start, each where it can happen, then finish().
  void play_case(const std::vector<Event>& events) {
    begin();
    for (const Event& e : events) {
      EXPECT_TRUE(play(e)) << describe(e) << " could not happen after " << story();
      if (HasFailure()) return;
    }
    finish();
  }

  bool play(const Event& event) {
    if (!can(event)) return false;
    log_.push_back(describe(event));
    const uint64_t jobs_before = app().store_jobs;
    std::size_t answered = 0;
    before_step();
    const bool person = event.step != Step::Answer && event.step != Step::PulledChange &&
                        event.step != Step::PulledDeletion && event.step != Step::Signal;
    bool happened = true;
    if (person && ui::is_closing(app())) {
      // What the person gives the window while a close waits goes through the window's gate.
      with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { happened = ui::input_while_closing(a, cx); });
    }
    if (happened) answered = act(event);
    const uint64_t queued = app().store_jobs + answered - jobs_before;
    if (queued > 0) {
      batches_.push_back(queued);
      add_gate();
    }
    if (event.step == Step::PulledDeletion) {
      // The window loads the plan the pull left at once (nothing else waits on the lane): no
      // Save of the task is made in between.
      const uint64_t waiting = app().store_jobs;
      const std::size_t loaded = answer(false);
      const uint64_t more = app().store_jobs + loaded - waiting;
      if (more > 0) {
        batches_.push_back(more);
        add_gate();
      }
    }
    after_step(event);
    return true;
  }

  bool can(const Event& e) const {
    if (closed_) return false;
    const ui::VeltoApp& a = app();
    const bool editor = a.item_editor.has_value();
    switch (e.step) {
      case Step::OpenEditor:
        return !gone_[e.arg] && ui::listed(a.items, kTaskIds[e.arg]).has_value();
      case Step::TypeEditor:
      case Step::SaveEditor:
      case Step::CancelEditor:
        return editor;
      case Step::ShowWrapUp:
        return a.view != ui::MainView::WrapUp || a.wrapup_anchor != kWeekStart;
      case Step::LeaveWrapUp:
        return a.view == ui::MainView::WrapUp;
      case Step::OtherWeek:
        return a.view != ui::MainView::WrapUp || a.wrapup_anchor != kNextWeek;
      case Step::TypeWrapUp:
      case Step::SaveWrapUp:
        return a.view == ui::MainView::WrapUp && a.wrapup_form_week == kWeekStart;
      case Step::Answer:
        return !batches_.empty();
      case Step::Close:
        return !ui::is_closing(a);
      case Step::Signal:
        return a.close != ui::WindowClose::ForSystem;
      case Step::PulledChange:
        return e.arg == kWeek || !gone_[e.arg];
      case Step::PulledDeletion: {
        // Pulled while nothing waits on the store (see play), and not under the task's editor
        // opened without a draft: that editor's Save writes the task again, which no rule of the
        // drafts covers.
        const auto r = static_cast<Record>(e.arg);
        const auto drafts = kept(r);
        const bool draft_in_editor = !drafts.empty() && drafts.front().second == ui::DraftPlace::InForm;
        return !gone_[e.arg] && batches_.empty() && (editor_record() != r || draft_in_editor);
      }
      case Step::SyncNow:
        return a.close_kept_open && !ui::is_closing(a);
    }
    return false;
  }

  // Lets every save through to be stored and checks again; then the window's ✕ and every save
  // it makes let through: where the window closes, the store holds the newest text of every
  // record; where the close stays, each record's newest text is kept exactly once, in the store
  // or in its one draft, and nothing older beside it.
  void finish() {
    if (!closed_) {
      drain();
      play({Step::Close});
      drain();
    }
    SCOPED_TRACE(story());
    for (int r = 0; r < kRecordCount; ++r) {
      const auto rec = static_cast<Record>(r);
      if (gone_[r]) continue;
      const Fields want = fields_of(rec, newest_[r]);
      if (closed_) {
        if (ended_by_signal_ && in_drafts_file(rec, newest_[r])) continue;
        EXPECT_EQ(stored(rec), want) << "record " << kLetters[r] << " after the end";
        continue;
      }
      const auto drafts = kept(rec);
      const auto holding =
          std::count_if(drafts.begin(), drafts.end(), [&](const auto& d) { return d.first == want; });
      EXPECT_EQ(holding + (stored(rec) == want ? 1 : 0), 1)
          << kLetters[r] << ": the newest text " << want
          << " is not kept exactly once where the close stayed";
      EXPECT_EQ(drafts.size(), static_cast<std::size_t>(holding))
          << kLetters[r] << ": a draft older than " << want << " is kept where the close stayed";
    }
    if (!closed_) {
      EXPECT_TRUE(app().close_kept_open) << "the window neither closed nor stayed for what the close met";
      expect_the_close_counts_the_drafts();
    }
  }

  // A close that stayed with drafts kept says how many and offers to close without them; where
  // the notice counts typed changes, that is how many drafts are kept.
  void expect_the_close_counts_the_drafts() const {
    std::size_t drafts = 0;
    for (int r = 0; r < kRecordCount; ++r) drafts += kept(static_cast<Record>(r)).size();
    const std::string says = app().notice.value_or("");
    if (drafts == 0 && says.find("stayed open: ") == std::string::npos) return;
    EXPECT_NE(says.find("stayed open: " + std::to_string(drafts) + " typed change"), std::string::npos)
        << "the close kept " << drafts << " drafts and says: " << says;
  }

  std::string story() const {
    std::string out;
    for (const std::string& e : log_) out += e + " ";
    return out;
  }

  // Draws the next event that can happen, with weights that keep saves waiting and answers
  // coming in every order.
  Event draw(std::mt19937& random) const {
    struct Weighted {
      Event event;
      int weight;
    };
    const Weighted choices[] = {
        {{Step::OpenEditor, kTaskA}, 6},
        {{Step::OpenEditor, kTaskB}, 3},
        {{Step::TypeEditor}, 10},
        {{Step::SaveEditor}, 9},
        {{Step::CancelEditor}, 5},
        {{Step::ShowWrapUp}, 5},
        {{Step::LeaveWrapUp}, 3},
        {{Step::OtherWeek}, 2},
        {{Step::TypeWrapUp}, 10},
        {{Step::SaveWrapUp}, 9},
        {{Step::Answer, 1}, 12},
        {{Step::Answer, 0}, 9},
        {{Step::Close}, 4},
        {{Step::Signal}, 1},
        {{Step::PulledChange, kTaskA}, 2},
        {{Step::PulledChange, kWeek}, 2},
        {{Step::PulledDeletion, kTaskA}, 1},
        {{Step::PulledDeletion, kTaskB}, 1},
        {{Step::SyncNow}, 3},
    };
    std::vector<Weighted> open;
    int total = 0;
    for (const Weighted& w : choices) {
      if (!can(w.event)) continue;
      open.push_back(w);
      total += w.weight;
    }
    // The engine's own numbers (a distribution's may differ between standard libraries).
    int pick = static_cast<int>(random() % static_cast<uint32_t>(total));
    for (const Weighted& w : open) {
      if (pick < w.weight) return w.event;
      pick -= w.weight;
    }
    return open.back().event;
  }

  struct Gate {
    std::promise<void> open;
    std::shared_ptr<std::atomic<bool>> reached = std::make_shared<std::atomic<bool>>(false);
  };

  void store_task(Record r, const Text& t) {
    PlannerItem item;
    item.id = kTaskIds[r];
    const Fields f = fields_of(r, t);
    item.title = f.main;
    item.notes = f.second;
    item.scheduled_date = kToday;
    item.version = 1;
    ASSERT_TRUE(save_planner_item(*store_, item.id, item, 1, false).has_value());
  }
  void store_review(const Text& t) {
    const Fields f = fields_of(kWeek, t);
    WrapUp review;
    review.id = weekly_wrap_up_id(kWeekStart);
    review.period_start_date = kWeekStart;
    review.period_end_date = "2025-12-12";
    review.wins_note = f.main;
    review.blockers_note = f.second;
    review.next_focus_note = f.third;
    review.mood_score = f.mood;
    ASSERT_TRUE(save_wrap_up(*store_, review.id, review, 1, false).has_value());
  }

  void add_gate() {
    Gate gate;
    std::shared_future<void> opened = gate.open.get_future().share();
    auto reached = gate.reached;
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      if (!a.store_lane) a.store_lane = std::make_shared<ui::StoreLane>();
      a.store_lane->queue(cx.app().background(), [opened, reached](ui::StoreLane::Turn&) {
        reached->store(true);
        opened.wait();
      });
    });
    gates_.push_back(std::move(gate));
  }
  void set_refusing(bool refusing) {
    const Status set = store_->with_connection([&](sqlite::Database& db) -> Status {
      return db.execute_batch(std::string("UPDATE seq_refuse SET refusing = ") + (refusing ? "1" : "0"));
    });
    EXPECT_TRUE(set.has_value());
  }
  // The store answers the oldest batch of jobs; gives how many.
  std::size_t answer(bool refuse) {
    set_refusing(refuse);
    gates_.front().open.set_value();
    gates_.pop_front();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!gates_.front().reached->load()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the lane never reached its next gate";
        break;
      }
      std::this_thread::yield();
    }
    set_refusing(false);
    while (harness_.app().run_pending() > 0) {
    }
    const std::size_t answered = batches_.front();
    batches_.pop_front();
    return answered;
  }
  void drain() {
    for (int i = 0; i < 50 && !batches_.empty() && !closed_; ++i) play({Step::Answer, 0});
  }
  void let_the_lane_go() {
    for (Gate& gate : gates_) gate.open.set_value();
    gates_.clear();
    batches_.clear();
    if (entity_) (void)harness_.run_until_parked();
  }

  template <class F>
  void person(F&& f) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f(a, cx); });
  }

  // Carries out `e`; gives how many store jobs it answered.
  std::size_t act(const Event& e) {
    switch (e.step) {
      case Step::OpenEditor: {
        const PlannerItem item = *ui::listed(app().items, kTaskIds[e.arg]);
        person([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_item_editor(a, cx, item); });
        break;
      }
      case Step::TypeEditor: {
        const auto r = editor_record();
        if (!r) break;
        const Fields f = fields_of(*r, Text{++typed_});
        type_into(app().item_title_input, f.main);
        type_into(app().item_notes_input, f.second);
        typed_into_form(*r, Text{typed_});
        break;
      }
      case Step::SaveEditor: {
        const auto r = editor_record();
        const std::optional<Text> saving = r ? text_in(*r, text_of(app().item_title_input)) : std::nullopt;
        run(&ui::save_item_editor);
        if (r && saving) saved(*r, *saving);
        break;
      }
      case Step::CancelEditor:
        run(&ui::close_item_editor);
        break;
      case Step::ShowWrapUp:
      case Step::OtherWeek:
        person([&](ui::VeltoApp& a, ui::AppContext& cx) {
          a.view = ui::MainView::WrapUp;
          a.wrapup_anchor = e.step == Step::ShowWrapUp ? kWeekStart : kNextWeek;
          ui::load_wrapup_draft(a, cx);
        });
        break;
      case Step::LeaveWrapUp:
        person([](ui::VeltoApp& a, ui::AppContext&) { a.view = ui::MainView::Week; });
        break;
      case Step::TypeWrapUp: {
        const Fields f = fields_of(kWeek, Text{++typed_});
        type_into(app().wins_input, f.main);
        type_into(app().blockers_input, f.second);
        type_into(app().next_focus_input, f.third);
        person([&](ui::VeltoApp& a, ui::AppContext&) { a.wrapup_mood = f.mood; });
        typed_into_form(kWeek, Text{typed_});
        break;
      }
      case Step::SaveWrapUp: {
        const std::optional<Text> saving = text_in(kWeek, text_of(app().wins_input));
        run(&ui::save_weekly_wrapup);
        if (saving) saved(kWeek, *saving);
        break;
      }
      case Step::Answer:
        return answer(e.arg == 1);
      case Step::Close:
        run(&ui::request_close);
        break;
      case Step::Signal:
        run(&ui::request_close_by_signal);
        ended_by_signal_ = true;
        break;
      case Step::PulledChange: {
        const auto r = static_cast<Record>(e.arg);
        const Text theirs{++typed_, false};
        if (r == kWeek) {
          store_review(theirs);
        } else {
          store_task(r, theirs);
        }
        pulled_[r] = theirs;
        person([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
        break;
      }
      case Step::PulledDeletion: {
        const auto r = static_cast<Record>(e.arg);
        EXPECT_TRUE(delete_entity(*store_, kPlannerItemsEntity, kTaskIds[r], deletion_marker(kTaskIds[r]),
                                  false, std::nullopt)
                        .has_value());
        gone_[r] = true;
        person([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
        break;
      }
      case Step::SyncNow:
        person([](ui::VeltoApp& a, ui::AppContext& cx) { ui::start_sync(a, cx, false); });
        break;
    }
    return 0;
  }

  // ---- What the window holds of each record ----

  std::optional<Record> editor_record() const {
    if (!app().item_editor) return std::nullopt;
    for (int r = kTaskA; r <= kTaskB; ++r) {
      if (app().item_editor->item.id == kTaskIds[r]) return static_cast<Record>(r);
    }
    return std::nullopt;
  }
  // What record `r`'s form shows, when it is shown for `r`.
  std::optional<Fields> form_shows(Record r) const {
    const ui::VeltoApp& a = app();
    if (r == kWeek) {
      if (a.wrapup_form_week != kWeekStart) return std::nullopt;
      return Fields{text_of(a.wins_input), text_of(a.blockers_input), text_of(a.next_focus_input),
                    a.wrapup_mood};
    }
    if (editor_record() != r) return std::nullopt;
    return Fields{text_of(a.item_title_input), text_of(a.item_notes_input), "", 0};
  }
  static Fields fields_of_draft(const ui::Draft& d) {
    if (d.wrapup) return {d.wrapup->wins, d.wrapup->blockers, d.wrapup->next_focus, d.wrapup->mood};
    if (d.editor) return {d.editor->typed.title, d.editor->typed.notes, "", 0};
    return {};
  }
  static bool of_record(const ui::Draft& d, Record r) {
    if (r == kWeek) return d.form == ui::TypedForm::WrapUp && d.record == kWeekStart;
    return d.form == ui::TypedForm::TaskEditor && d.record == kTaskIds[r];
  }
  // The drafts of `r` kept, with where each stands, as their forms hold them.
  std::vector<std::pair<Fields, ui::DraftPlace>> kept(Record r) const {
    std::vector<std::pair<Fields, ui::DraftPlace>> out;
    if (!app().drafts) return out;
    for (const auto& k : app().drafts->list) {
      if (of_record(k.draft, r)) out.emplace_back(fields_of_draft(ui::as_form_holds(app(), k)), k.place);
    }
    return out;
  }
  bool in_flight(Record r, const Fields& f) const {
    return std::any_of(app().pending_changes.begin(), app().pending_changes.end(), [&](const auto& c) {
      return c->typed && of_record(*c->typed, r) && fields_of_draft(*c->typed) == f;
    });
  }
  std::optional<Fields> stored(Record r) const {
    if (r == kWeek) {
      const auto reviews = load_wrap_ups(*store_);
      if (!reviews) return std::nullopt;
      for (const WrapUp& w : *reviews) {
        if (w.period_start_date == kWeekStart)
          return Fields{w.wins_note.value_or(""), w.blockers_note.value_or(""),
                        w.next_focus_note.value_or(""), w.mood_score.value_or(0)};
      }
      return std::nullopt;
    }
    const auto items = load_planner_items(*store_);
    if (!items) return std::nullopt;
    for (const PlannerItem& i : *items) {
      if (i.id == kTaskIds[r]) return Fields{i.title, i.notes.value_or(""), "", 0};
    }
    return std::nullopt;
  }
  bool in_drafts_file(Record r, const Text& t) const {
    const Fields want = fields_of(r, t);
    for (const auto& file : drafts_files_to_tell(data_dir())) {
      const auto drafts = nlohmann::json::parse(read_file(file)).at("unsavedDrafts");
      for (const auto& d : drafts) {
        const auto& f = d.at("fields");
        if (r == kWeek && d.at("form") == "wrapUp" && f.at("wins") == want.main &&
            f.at("blockers") == want.second && f.at("nextFocus") == want.third &&
            f.at("mood") == std::to_string(want.mood))
          return true;
        if (r != kWeek && d.at("form") == "taskEditor" && d.at("record") == kTaskIds[r] &&
            f.at("title") == want.main && f.at("notes") == want.second)
          return true;
      }
    }
    return false;
  }

  static std::optional<Record> record_of(const ui::Draft& d) {
    for (int r = 0; r < kRecordCount; ++r) {
      if (of_record(d, static_cast<Record>(r))) return static_cast<Record>(r);
    }
    return std::nullopt;
  }
  bool pending(uint64_t change) const {
    return std::any_of(app().pending_changes.begin(), app().pending_changes.end(),
                       [&](const auto& c) { return c->id == change; });
  }

  // No editor or dialog opens that the person did not open. The task's editor opens by itself
  // only for a Save the person made in it that the store refused (at the refusal, or once no
  // editor is open and nothing of the task is pending), never for a draft a close stored again
  // and the store refused again, nor for one the person set aside: those wait for the person to
  // open their task.
  void expect_only_what_the_person_opened(const Event& e) {
    EXPECT_FALSE(app().daily_hours.has_value()) << "the daily hours opened by themselves";
    EXPECT_FALSE(app().busy_days_open) << "the busy days opened by themselves";
    if (e.step == Step::OpenEditor) may_open_[e.arg] = false;
    if (e.step == Step::Answer) {
      for (const Save& s : saves_before_) {
        if (s.record && *s.record != kWeek && (e.arg == 1 || s.doomed) && !pending(s.change))
          may_open_[*s.record] = s.from_form;
      }
    }
    const std::optional<Record> editor = editor_record();
    if (!editor) return;
    if (editor != editor_before_) {
      EXPECT_TRUE((e.step == Step::OpenEditor && e.arg == *editor) || may_open_[*editor])
          << "the editor of " << kLetters[*editor] << " opened by itself";
    }
    may_open_[*editor] = false;
  }

  // ---- The newest text the person left, as the events make it ----

  void saved(Record r, const Text& t) { newest_[r] = t; }
  // Typed over the draft that stands in its form, the draft is what the form holds now.
  void typed_into_form(Record r, const Text& t) {
    if (draft_in_form_[r]) newest_[r] = t;
  }

  void before_step() {
    editor_before_ = editor_record();
    closing_before_ = ui::is_closing(app());
    saves_before_.clear();
    for (const auto& c : app().pending_changes) {
      if (c->typed)
        saves_before_.push_back({c->id, record_of(*c->typed), c->from_fields, c->refused_with_earlier});
    }
    for (int r = 0; r < kRecordCount; ++r) {
      const auto rec = static_cast<Record>(r);
      stored_before_[r] = stored(rec);
      flying_before_[r] = !gone_[r] && in_flight(rec, fields_of(rec, newest_[r]));
      carrying_[r].clear();
      for (const auto& c : app().pending_changes) {
        if (c->typed && of_record(*c->typed, rec) && fields_of_draft(*c->typed) == fields_of(rec, newest_[r]))
          carrying_[r].emplace_back(c->id, c->refused_with_earlier);
      }
      const auto drafts = kept(rec);
      draft_in_form_[r] = std::any_of(drafts.begin(), drafts.end(),
                                      [](const auto& d) { return d.second == ui::DraftPlace::InForm; });
      drafts_before_[r] = drafts.size();
      shown_before_[r] = form_shows(rec);
      pulled_[r].reset();
    }
  }

  void after_step(const Event& e) {
    SCOPED_TRACE(story());
    expect_only_what_the_person_opened(e);
    // Sync Now does what it does otherwise: without a session, it says the window is signed out.
    if (e.step == Step::SyncNow) {
      EXPECT_TRUE(app().sync_status == ui::SyncStatus::signed_out()) << "Sync Now did nothing";
    }
    // A close that stays as the step ends tells what it kept.
    if (!closed_ && (e.step == Step::Close || closing_before_) && !ui::is_closing(app()) &&
        app().close_kept_open)
      expect_the_close_counts_the_drafts();
    for (int r = 0; r < kRecordCount; ++r) {
      const auto rec = static_cast<Record>(r);
      const char letter = kLetters[r];
      const std::optional<Fields> in_store = stored(rec);
      const auto drafts = kept(rec);
      const std::optional<Fields> shown = form_shows(rec);
      if (gone_[r]) {
        // A deleted task: nothing stores it again; its draft is quoted when it goes (or, under
        // a signal's close, kept for the drafts file).
        EXPECT_EQ(in_store, std::nullopt) << letter << ": a deleted task was written again";
        if (drafts_before_[r] > 0 && drafts.empty() && !ended_by_signal_) {
          const std::string title = fields_of(rec, newest_[r]).main;
          EXPECT_NE(app().notice.value_or("").find(title), std::string::npos)
              << letter << ": the draft of a deleted task went unquoted: " << app().notice.value_or("");
        }
        continue;
      }
      // Another computer's change over the newest text, stored, is the record's newest now (not
      // where a save of it still waiting writes it over the pulled one, or a draft keeps it).
      if (pulled_[r] && stored_before_[r] == fields_of(rec, newest_[r]) && !flying_before_[r] &&
          drafts_before_[r] == 0)
        newest_[r] = *pulled_[r];
      // The last save of the newest text refused, it met what the person typed in its form since,
      // as the person left the form before the answer: that is the draft now.
      const bool refused = e.step == Step::Answer && !carrying_[r].empty() &&
                           !in_flight(rec, fields_of(rec, newest_[r])) &&
                           (e.arg == 1 || carrying_[r].back().second);
      if (refused && shown_before_[r]) {
        const std::optional<Text> typed = text_in(rec, shown_before_[r]->main);
        if (typed && typed->person && typed->n > newest_[r].n) newest_[r] = *typed;
      }
      const Text newest = newest_[r];
      const Fields want = fields_of(rec, newest);

      // One draft of a record.
      EXPECT_LE(drafts.size(), 1u) << letter << ": more than one draft of a record";
      // The newest text is stored, in a save still waiting, or in its one draft.
      const bool in_draft =
          std::any_of(drafts.begin(), drafts.end(), [&](const auto& d) { return d.first == want; });
      EXPECT_TRUE(in_store == want || in_flight(rec, want) || in_draft)
          << letter << ": the newest text " << want << " is nowhere; stored " << in_store.value_or(Fields{});
      // Shown where the person will find it: a form shown for its record shows its draft.
      if (shown && !drafts.empty()) {
        EXPECT_EQ(drafts.front().second, ui::DraftPlace::InForm)
            << letter << ": the draft is not in its form";
        if (in_draft) {
          EXPECT_EQ(*shown, want) << letter << ": the form does not show the draft";
        }
      }
      // Nothing older reaches a form after it.
      if (shown && newest.person) {
        const std::optional<Text> t = text_in(rec, shown->main);
        EXPECT_TRUE(t && (!t->person || t->n >= newest.n))
            << letter << ": the form shows " << shown->main << ", older than " << want.main;
      }
      // Nothing older reaches the store after it.
      if (in_store) {
        const std::optional<Text> t = text_in(rec, in_store->main);
        if (t && t->person) {
          EXPECT_GE(t->n, floor_[r]) << letter << ": the store went back to " << in_store->main;
          floor_[r] = std::max(floor_[r], t->n);
        }
      }
    }
  }

  // A save waiting before a step: its change, the record it carries, whether the person made
  // it in its form (not a close storing a draft again), and whether an earlier refusal dooms it.
  struct Save {
    uint64_t change = 0;
    std::optional<Record> record;
    bool from_form = true;
    bool doomed = false;
  };

  bool closed_ = false;
  bool ended_by_signal_ = false;
  int typed_ = 0;
  std::deque<Gate> gates_;
  std::deque<std::size_t> batches_;
  std::vector<std::string> log_;
  Text newest_[kRecordCount] = {};
  bool gone_[kRecordCount] = {};
  int floor_[kRecordCount] = {};
  std::optional<Fields> stored_before_[kRecordCount];
  bool flying_before_[kRecordCount] = {};
  // The saves waiting that carry each record's newest text, and whether an earlier refusal
  // already dooms each.
  std::vector<std::pair<uint64_t, bool>> carrying_[kRecordCount];
  bool draft_in_form_[kRecordCount] = {};
  std::size_t drafts_before_[kRecordCount] = {};
  std::optional<Text> pulled_[kRecordCount];
  // The form of each record as the person left it before the step (when shown for it).
  std::optional<Fields> shown_before_[kRecordCount];
  std::optional<Record> editor_before_;
  // Whether the editor of each task may open by itself: a Save the person made in it was refused
  // and its draft has not stood in the editor since.
  bool may_open_[kRecordCount] = {};
  bool closing_before_ = false;
  std::vector<Save> saves_before_;
};

// Fewer sequences under the sanitizers, which run each many times slower; the same seeds first.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSequences = 60;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kSequences = 60;
#else
constexpr int kSequences = 400;
#endif
#else
constexpr int kSequences = 400;
#endif
constexpr int kSteps = 30;

// Sequences the draws once broke, kept as they were found (shortened to what breaks).

// The wrap-up saved twice, the first save refused, the view left and shown again while the
// second (made on top of the first, so refused with it) still waited: the form showed the stored
// notes, older than those saved, and the second refusal then took them for typing since.
TEST_F(DraftSequences, AWrapUpShownWhileASaveOverARefusedOneWaitsShowsThatSave) {
  play_case({{Step::ShowWrapUp},
             {Step::TypeWrapUp},
             {Step::SaveWrapUp},
             {Step::SaveWrapUp},
             {Step::Answer, 1},
             {Step::LeaveWrapUp},
             {Step::ShowWrapUp}});
}

// The task's editor saved, the ✕ called off by opening the editor again and saving once more,
// the first save refused and another computer's change pulled in: the task's editor opened
// while the second save still waited showed the pulled title, and that save's refusal took it
// for typing since, so the person's text was lost.
TEST_F(DraftSequences, ATaskOpenedWhileASaveOverARefusedOneWaitsShowsThatSave) {
  play_case({{Step::OpenEditor, kTaskA},
             {Step::SaveEditor},
             {Step::Close},
             {Step::OpenEditor, kTaskA},
             {Step::SaveEditor},
             {Step::Answer, 1},
             {Step::PulledChange, kTaskA},
             {Step::Answer, 0},
             {Step::OpenEditor, kTaskA}});
}

// A task's Save over another computer's change of it refused, then a wrap-up refused; at the ✕
// the close stayed for the task's draft, and the close's own store of the wrap-up then put its
// saved notice over the one that said why the window stayed and offered to close without it.
TEST_F(DraftSequences, AClosesOwnStoreLeavesTheNoticeOfTheDraftItStayedFor) {
  play_case({{Step::OpenEditor, kTaskA},
             {Step::PulledChange, kTaskA},
             {Step::SaveEditor},
             {Step::Answer, 0},
             {Step::Answer, 1},
             {Step::ShowWrapUp},
             {Step::SaveWrapUp},
             {Step::Answer, 1}});
}

// A ✕ called off by work in the window left its notice up; a later ✕ that stayed for a refused
// Save kept that stale notice instead of saying why the window stayed.
TEST_F(DraftSequences, ACloseThatStaysSaysWhyOverANoticeOfSomethingDone) {
  play_case({{Step::OpenEditor, kTaskB},
             {Step::SaveEditor},
             {Step::Close},
             {Step::OtherWeek},
             {Step::PulledChange, kWeek},
             {Step::Answer, 0},
             {Step::Answer, 1},
             {Step::Answer, 1},
             {Step::OpenEditor, kTaskB},
             {Step::SaveEditor},
             {Step::Close},
             {Step::Answer, 1}});
}

TEST_F(DraftSequences, EveryOrderOfEventsKeepsTheNewestTextOnce) {
  for (int seed = 1; seed <= kSequences; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    begin();
    for (int step = 0; step < kSteps && !closed_ && !HasFailure(); ++step) play(draw(random));
    if (!HasFailure()) finish();
    if (HasFailure()) {
      ADD_FAILURE() << "seed " << seed << ": " << story();
      return;
    }
  }
}

}  // namespace
}  // namespace velto::test
