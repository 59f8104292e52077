// One main-window frame of the week page over a large plan, on the GTK host without a display:
// building the page from VeltoApp, layout with Pango and painting into render nodes, in both
// languages. The plan: 10,000 items dated around today (49 in the shown week), 200 busy days,
// 8 daily blocks, 10 pinned goals and a typed capture line. Two frames are timed: the same week
// drawn again, and a frame that shows a new week (one week step, as the arrow's click makes it),
// whose texts the text system has not laid out before.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "api/client/api_client.hpp"
#include "calendar/dates.hpp"
#include "storage/sqlite_store.hpp"
#include "support/plan_app.hpp"
#include "support/plan_store/plan_store.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/fonts.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/testing.hpp"
#include "ui/shell/root_render.hpp"
#include "ui/theme/palette.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/week/week_view.hpp"

namespace velto::ui {
namespace {

using Plan = bench::PlanApp;

// Builds VeltoApp over the benchmark plan, then trims the other lists to the sizes above (in
// memory: the page reads nothing else).
void build_plan(TestApp& t, Plan& plan, Locale locale, bool trim = true) {
  bench::open_plan_app(t, plan, "velto-bench-week");
  plan.app->update([&](VeltoApp& app, AppContext& cx) {
    app.prefs.locale = locale;
    app.prefs.calendar_system = locale == Locale::Fa ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
    app.prefs.numeral_system = locale == Locale::Fa ? NumeralSystem::Persian : NumeralSystem::Latin;
    app.today = bench::plan_today();
    app.week_anchor = app.today;
    if (trim) {
      if (app.busy_days.size() > 200) app.busy_days.resize(200);
      if (app.daily_blocks.size() > 8) app.daily_blocks.resize(8);
      for (size_t g = 0; g < app.goals.size(); ++g) app.goals[g].is_pinned_to_week = g < 10;
      plan_lists_edited(app);
    }
    app.quick_capture_input.update([](TextInput& input, TextInputContext& icx) {
      text_input_set_text(input, icx, "tomorrow 2h review the quarterly report !");
    });
    apply_preferences_to_ui(app, cx);
  });
}

// The frames of the loop: each draws the week of `app.week_anchor`, lays it out and paints
// it. With `new_week`, the week steps forward before each frame, through the 200 weeks
// around today (each week's texts are new to the text system until it wraps around).
void week_frames(benchmark::State& state, bool new_week) {
  (void)gtk_init_check();
  (void)register_embedded_fonts();
  const Locale locale = state.range(0) == 0 ? Locale::En : Locale::Fa;
  TestApp t;
  Plan plan;
  build_plan(t, plan, locale);
  gtk::OffscreenWindow offscreen(t.app(), {1240, 800});
  Window& window = offscreen.window();
  window.set_root_view(*plan.app, [](VeltoApp& app, Window&, AppContext& cx) {
    const Palette palette = build_palette(app.prefs);
    return div()
        .id("root")
        .relative()
        .size_full()
        .flex_row()
        .bg(palette.app_bg)
        .font_family(app.prefs.locale == Locale::Fa ? "Vazirmatn" : "Inter")
        .child(div().id("sidebar").w(px(218)).no_shrink().h_full().bg(palette.sidebar_bg))
        .child(div()
                   .id("main-scroll-viewport")
                   .flex_1()
                   .h_full()
                   .overflow_y_scroll()
                   .padding(px(16))
                   .child(render_week_view(app, palette, cx.weak_entity())));
  });
  window.draw();
  int64_t step = 0;
  double shown_total = 0;
  for (auto _ : state) {
    if (new_week) {
      ++step;
      plan.app->update([&](VeltoApp& app, AppContext& cx) {
        app.week_anchor = add_days(app.today, 7 * (step % 200 - 100));
        cx.notify();
      });
    }
    const LayoutTree& tree = window.draw();
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gtk::paint_frame(snapshot, window, offscreen.text_system(), offscreen.images());
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    benchmark::DoNotOptimize(tree.nodes.data());
    benchmark::DoNotOptimize(node);
    gsk_render_node_unref(node);
    offscreen.text_system().end_frame();
    if (new_week) {
      state.PauseTiming();
      for (const auto& n : window.layout().nodes) shown_total += n.element->element_id().starts_with("row-") ? 1 : 0;
      state.ResumeTiming();
    }
  }
  state.counters["elements"] = static_cast<double>(window.layout().nodes.size());
  if (new_week) {
    state.counters["week_items"] = state.iterations() > 0 ? shown_total / static_cast<double>(state.iterations()) : 0;
  } else {
    int shown = 0;
    for (const auto& n : window.layout().nodes) shown += n.element->element_id().starts_with("row-") ? 1 : 0;
    state.counters["week_items"] = shown;
  }
  plan.app.reset();
  std::filesystem::remove_all(plan.dir);
}

// The shown week drawn again (nothing changed).
void BM_WeekViewFrame(benchmark::State& state) { week_frames(state, false); }
BENCHMARK(BM_WeekViewFrame)->Arg(0)->Arg(1)->ArgNames({"persian"})->Unit(benchmark::kMillisecond);

// A frame showing the next week: the page built, laid out and painted over new items.
void BM_WeekStepFrame(benchmark::State& state) { week_frames(state, true); }
BENCHMARK(BM_WeekStepFrame)->Arg(0)->Arg(1)->ArgNames({"persian"})->Unit(benchmark::kMillisecond);

// A key typed in quick capture and the frame it asks for, through the whole shell (title bar,
// sidebar, notice, main column) on the week page, over the whole plan as the program loads it: the tree built and laid out (`draw`) and
// painted into render nodes. The line is emptied every 40 keys.
void BM_QuickCaptureKeyFrame(benchmark::State& state) {
  (void)gtk_init_check();
  (void)register_embedded_fonts();
  const Locale locale = state.range(0) == 0 ? Locale::En : Locale::Fa;
  TestApp t;
  Plan plan;
  build_plan(t, plan, locale, false);
  plan.app->update([](VeltoApp& app, AppContext& cx) {
    app.stage = AppStage::Main;
    app.view = MainView::Week;
    cx.notify();
  });
  gtk::OffscreenWindow offscreen(t.app(), {1240, 800});
  Window& window = offscreen.window();
  mount_velto_app(window, *plan.app);
  window.draw();
  // Painted as the program's window paints: drawn paths and unchanged memo subtrees kept.
  gtk::KeptPaths paths;
  gtk::KeptSubtrees subtrees;
  int typed = 0;
  double draw_ms = 0;
  for (auto _ : state) {
    if (++typed % 40 == 0) {
      plan.app->read().quick_capture_input.update(
          [](TextInput& input, TextInputContext& cx) { text_input_set_text(input, cx, ""); });
    }
    plan.app->read().quick_capture_input.update([&](TextInput& input, TextInputContext& cx) {
      text_input_replace_text_in_range(input, cx, std::nullopt, typed % 7 == 0 ? " " : "a");
    });
    t.app().run_pending();
    const auto start = std::chrono::steady_clock::now();
    const LayoutTree& tree = window.draw();
    draw_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gtk::paint_frame(snapshot, window, offscreen.text_system(), offscreen.images(), &paths, &subtrees);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    benchmark::DoNotOptimize(tree.nodes.data());
    benchmark::DoNotOptimize(node);
    if (node != nullptr) gsk_render_node_unref(node);
    offscreen.text_system().end_frame();
    offscreen.images().end_frame();
    paths.end_frame();
    subtrees.end_frame();
  }
  state.counters["elements"] = static_cast<double>(window.layout().nodes.size());
  state.counters["kept_subtrees"] = static_cast<double>(subtrees.reused());
  state.counters["draw_ms"] = state.iterations() > 0 ? draw_ms / static_cast<double>(state.iterations()) : 0;
  plan.app.reset();
  std::filesystem::remove_all(plan.dir);
}
BENCHMARK(BM_QuickCaptureKeyFrame)->Arg(0)->Arg(1)->ArgNames({"persian"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::ui

BENCHMARK_MAIN();
