// A crowded plan on the GTK host without a display: 100,000 items, 10,000 of them in the shown
// week (about 1,430 a day), the rest spread over ten years. Through the whole shell (title bar,
// sidebar, notice, main column), in English and Persian:
// - the first frame: loading the plan from the store into VeltoApp, building, laying out with
//   Pango and painting the first frame of the week page (the goal: within 2 s);
// - a keystroke in quick capture and the frame it asks for (the goal: within 100 ms);
// - a wheel step down the week page and its frame;
// - a frame of the month view whose selected day holds 1,430 items.
// Each case also reports the machine's load average over the last minute.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "api/client/api_client.hpp"
#include "storage/sqlite_store.hpp"
#include "ui/app/app_state.hpp"
#include "ui/crowded_week/crowded_plan.hpp"
#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/fonts.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/testing.hpp"
#include "ui/shell/root_render.hpp"
#include "ui/text_input/text_input.hpp"
#include "support/measure.hpp"

namespace velto::ui {
namespace {

// The harness's clock reads 2025-12-06, a Saturday: the shown week is 2025-12-06 .. 2025-12-12.
constexpr const char* kWeekStart = "2025-12-06";

using bench::load_average;

// The store, written once per run of the program and removed at its end.
struct CrowdedStore {
  std::filesystem::path dir;
  CrowdedStore() {
    char tmpl[] = "/tmp/velto-bench-crowded-XXXXXX";
    dir = mkdtemp(tmpl);
    auto store = open_store(dir / "velto.db");
    if (!store) std::abort();
    if (!bench::write_crowded_plan(*store, kWeekStart)) std::abort();
  }
  ~CrowdedStore() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

const std::filesystem::path& crowded_store() {
  static const CrowdedStore store;
  return store.dir;
}

struct Shown {
  std::unique_ptr<TestApp> t;
  std::optional<Entity<VeltoApp>> app;
  std::unique_ptr<gtk::OffscreenWindow> offscreen;
};

void paint(gtk::OffscreenWindow& offscreen) {
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gtk::paint_frame(snapshot, offscreen.window(), offscreen.text_system(), offscreen.images());
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  benchmark::DoNotOptimize(node);
  if (node) gsk_render_node_unref(node);
  offscreen.text_system().end_frame();
}

// VeltoApp over the crowded store on the main stage, its window drawn and painted once.
void open(Shown& s, Locale locale, MainView view) {
  s.t = std::make_unique<TestApp>();
  const auto& dir = crowded_store();
  auto store = open_store(dir / "velto.db");
  auto api = api_client_build("http://127.0.0.1:9");
  if (!store || !api) std::abort();
  StartVariables start;
  start.stage = "main";
  AppServices services{
      *store,
      *api,
      dir,
      std::make_shared<SodiumSessionProtection>(SessionKeyPlaces{nullptr, dir / "session.key"}),
      std::make_shared<ScriptedFilePrompts>(s.t->app().foreground()),
      start};
  auto made = velto_app_new(s.t->app(), std::move(services));
  if (!made) std::abort();
  s.app = std::move(*made);
  s.app->update([&](VeltoApp& app, AppContext& cx) {
    app.prefs.locale = locale;
    app.prefs.calendar_system = locale == Locale::Fa ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
    app.prefs.numeral_system = locale == Locale::Fa ? NumeralSystem::Persian : NumeralSystem::Latin;
    app.stage = AppStage::Main;
    app.view = view;
    app.month_selected = kWeekStart;
    apply_preferences_to_ui(app, cx);
  });
  s.offscreen = std::make_unique<gtk::OffscreenWindow>(s.t->app(), Size{1240, 800});
  mount_velto_app(s.offscreen->window(), *s.app);
  s.offscreen->window().draw();
  paint(*s.offscreen);
}

void close(Shown& s) {
  s.offscreen.reset();
  s.app.reset();
  s.t.reset();
}

void count_rows(benchmark::State& state, const Window& w) {
  int rows = 0;
  for (const auto& n : w.layout().nodes) {
    const std::string& id = n.element->element_id();
    rows += id.starts_with("row-") || id.starts_with("mo-edit-") ? 1 : 0;
  }
  state.counters["elements"] = static_cast<double>(w.layout().nodes.size());
  state.counters["rows_built"] = rows;
  state.counters["load1"] = load_average();
}

void prepare_gtk() {
  (void)gtk_init_check();
  (void)register_embedded_fonts();
  (void)crowded_store();
}

Locale locale_of(const benchmark::State& state) { return state.range(0) == 0 ? Locale::En : Locale::Fa; }

void BM_CrowdedWeekFirstFrame(benchmark::State& state) {
  prepare_gtk();
  for (auto _ : state) {
    Shown s;
    open(s, locale_of(state), MainView::Week);
    state.PauseTiming();
    count_rows(state, s.offscreen->window());
    close(s);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CrowdedWeekFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"persian"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_CrowdedWeekKeystroke(benchmark::State& state) {
  prepare_gtk();
  Shown s;
  open(s, locale_of(state), MainView::Week);
  int typed = 0;
  for (auto _ : state) {
    if (++typed % 40 == 0) {
      s.app->read().quick_capture_input.update(
          [](TextInput& input, TextInputContext& cx) { text_input_set_text(input, cx, ""); });
    }
    s.app->read().quick_capture_input.update([&](TextInput& input, TextInputContext& cx) {
      text_input_replace_text_in_range(input, cx, std::nullopt, typed % 7 == 0 ? " " : "a");
    });
    s.t->app().run_pending();
    s.offscreen->window().draw();
    paint(*s.offscreen);
  }
  count_rows(state, s.offscreen->window());
  close(s);
}
BENCHMARK(BM_CrowdedWeekKeystroke)->Arg(0)->Arg(1)->ArgNames({"persian"})->Unit(benchmark::kMillisecond);

void BM_CrowdedWeekScrollStep(benchmark::State& state) {
  prepare_gtk();
  Shown s;
  open(s, locale_of(state), MainView::Week);
  Window& w = s.offscreen->window();
  const Point inside{700, 500};
  float direction = 1;
  for (auto _ : state) {
    if (!w.scroll(inside, 0, 120 * direction)) direction = -direction;
    w.draw();
    paint(*s.offscreen);
  }
  count_rows(state, w);
  close(s);
}
BENCHMARK(BM_CrowdedWeekScrollStep)->Arg(0)->Arg(1)->ArgNames({"persian"})->Unit(benchmark::kMillisecond);

void BM_CrowdedMonthFrame(benchmark::State& state) {
  prepare_gtk();
  Shown s;
  open(s, locale_of(state), MainView::Month);
  for (auto _ : state) {
    s.offscreen->window().draw();
    paint(*s.offscreen);
  }
  count_rows(state, s.offscreen->window());
  close(s);
}
BENCHMARK(BM_CrowdedMonthFrame)->Arg(0)->Arg(1)->ArgNames({"persian"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::ui

BENCHMARK_MAIN();
