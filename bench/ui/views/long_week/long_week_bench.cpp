// Plan changes in a week whose items carry very long titles, against the same week with short
// titles (the control), on the GTK host without a display, through the whole shell: the change
// is made as its control makes it, the work it sets off runs, and the window builds, lays out
// and paints the frame that shows it. Each step is timed from the change to the painted frame.
//
// The plan is the benchmark plan (10,000 items, 49 in the shown week). In the long case, every
// item of the shown week but one carries a title of `megabytes` MB (Latin or Persian letters in
// words of eight); the one left short is the item ticked. The actions:
// - the language switch of the title bar (Persian ↔ English, with its calendar and digits);
// - ticking the short item done and open again;
// - capturing a short line in quick capture (a new item on today).
// Both interface languages; each iteration makes one step of the long week and one of the
// control. Counters: the long week's median and longest step, the control's, and the ratio of
// the medians (the goal: at most 2).
//
//   taskset -c N bench_long_week [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/measure.hpp"
#include "support/plan_app.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/week_figures.hpp"
#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/fonts.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/testing.hpp"
#include "ui/shell/root_render.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto::ui {
namespace {

using bench::median;
using bench::ms_since;

// A title of about `bytes` bytes in words of eight letters.
std::string long_title(size_t bytes, bool persian, int salt) {
  const std::string unit = persian ? "\u0628" : "A";
  std::string out = persian ? "\u06A9\u0627\u0631 " : "Task ";
  out += std::to_string(salt) + " ";
  out.reserve(bytes + 16);
  for (int i = 1; out.size() < bytes; ++i) out += (i % 9 == 0) ? std::string(" ") : unit;
  return out;
}

struct Week {
  std::unique_ptr<bench::PlanApp> plan = std::make_unique<bench::PlanApp>();
  std::unique_ptr<gtk::OffscreenWindow> offscreen;
  std::string short_item;  // the item ticked, short in both weeks
  bool ticked = false;
  std::vector<double> steps;
  int long_titles = 0;
};

void frame(Week& w) {
  const LayoutTree& tree = w.offscreen->window().draw();
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gtk::paint_frame(snapshot, w.offscreen->window(), w.offscreen->text_system(), w.offscreen->images());
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  benchmark::DoNotOptimize(tree.nodes.data());
  if (node != nullptr) gsk_render_node_unref(node);
  w.offscreen->text_system().end_frame();
}

// The benchmark plan on the week page in `persian` or English; with `title_bytes`, every item of
// the shown week but one takes a title that long.
void open_week(TestApp& t, Week& w, bool persian, size_t title_bytes, const char* name) {
  bench::open_plan_app(t, *w.plan, name);
  w.plan->app->update([&](VeltoApp& app, AppContext& cx) {
    app.stage = AppStage::Main;
    app.view = MainView::Week;
    app.prefs.onboarding_completed = true;
    app.prefs.locale = persian ? Locale::Fa : Locale::En;
    app.prefs.calendar_system = persian ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
    app.prefs.numeral_system = persian ? NumeralSystem::Persian : NumeralSystem::Latin;
    app.today = bench::plan_today();
    app.week_anchor = app.today;
    for (PlannerItem& item : app.items) {
      if (item.scheduled_date != app.today || item.status == ItemStatus::Cancelled) continue;
      w.short_item = item.id;
      item.status = ItemStatus::Todo;
      break;
    }
    plan_lists_edited(app);
    apply_preferences_to_ui(app, cx);
  });
  if (title_bytes > 0) {
    // The shown week's other items, found through the figures' own day lists.
    w.plan->app->update([&](VeltoApp& app, AppContext&) {
      std::vector<std::string> week_ids;
      {
        const WeekFigures figures = compute_week_figures(app);
        for (const WeekDayFigures& day : figures.figures) {
          for (const PlannerItem* item : day.items) {
            if (item->id != w.short_item) week_ids.push_back(item->id);
          }
        }
      }
      int salt = 0;
      for (PlannerItem& item : app.items) {
        if (std::find(week_ids.begin(), week_ids.end(), item.id) == week_ids.end()) continue;
        item.title = long_title(title_bytes, persian, ++salt);
        ++w.long_titles;
      }
      plan_lists_edited(app);
    });
  }
  w.offscreen = std::make_unique<gtk::OffscreenWindow>(t.app(), Size{1240, 800});
  mount_velto_app(w.offscreen->window(), *w.plan->app);
  frame(w);
  frame(w);
}

// One step of `action` (0 language, 1 tick, 2 capture): the change and the frame that shows it,
// then, once the work it set off beside the window (the store's save) has come back, the frame
// after it; the longer of the two, in milliseconds (the window answers nothing during either).
double step(TestApp& t, Week& w, int action) {
  auto start = bench::Clock::now();
  w.plan->app->update([&](VeltoApp& app, AppContext& cx) {
    switch (action) {
      case 0: {
        const bool to_english = app.prefs.locale == Locale::Fa;
        app.prefs.locale = to_english ? Locale::En : Locale::Fa;
        app.prefs.calendar_system = to_english ? CalendarSystem::Gregorian : CalendarSystem::Jalali;
        app.prefs.numeral_system = to_english ? NumeralSystem::Latin : NumeralSystem::Persian;
        save_preferences(app, cx);
        apply_preferences_to_ui(app, cx);
        cx.notify();
        break;
      }
      case 1:
        toggle_item_done(app, cx, w.short_item);
        break;
      default:
        app.quick_capture_input.update(
            [](TextInput& input, TextInputContext& icx) { text_input_set_text(input, icx, "Call Sara"); });
        quick_capture_submit(app, cx);
        break;
    }
  });
  frame(w);
  const double shown = ms_since(start);
  t.run_until_parked();  // the save beside the window and its answer, not timed
  start = bench::Clock::now();
  frame(w);
  return std::max(shown, ms_since(start));
}

// range(0): the action (0 language switch, 1 tick, 2 capture); range(1): 0 English, 1 Persian;
// range(2): the long titles' size in MB.
void BM_PlanChangeInALongWeek(benchmark::State& state) {
  (void)gtk_init_check();
  (void)register_embedded_fonts();
  const int action = static_cast<int>(state.range(0));
  const bool persian = state.range(1) == 1;
  const size_t bytes = static_cast<size_t>(state.range(2)) * 1'000'000;
  TestApp t;
  Week control, week;
  open_week(t, control, persian, 0, "velto-bench-week-short");
  open_week(t, week, persian, bytes, "velto-bench-week-long");
  // A step of each first, so that both are warm.
  (void)step(t, control, action);
  (void)step(t, week, action);
  for (auto _ : state) {
    control.steps.push_back(step(t, control, action));
    week.steps.push_back(step(t, week, action));
    state.SetIterationTime(week.steps.back() / 1000.0);
  }
  state.counters["long_median_ms"] = median(week.steps);
  state.counters["long_max_ms"] = *std::max_element(week.steps.begin(), week.steps.end());
  state.counters["short_median_ms"] = median(control.steps);
  state.counters["short_max_ms"] = *std::max_element(control.steps.begin(), control.steps.end());
  state.counters["ratio"] = median(control.steps) > 0 ? median(week.steps) / median(control.steps) : 0;
  state.counters["long_titles"] = week.long_titles;
  state.counters["load"] = bench::load_average();
  for (Week* w : {&control, &week}) {
    w->offscreen.reset();
    w->plan->app.reset();
    std::filesystem::remove_all(w->plan->dir);
  }
}
BENCHMARK(BM_PlanChangeInALongWeek)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {2}})
    ->ArgNames({"action", "persian", "mb"})
    ->UseManualTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::ui

BENCHMARK_MAIN();
