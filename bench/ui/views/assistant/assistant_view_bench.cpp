// The assistant page's own share of a wheel notch and of a key press, on the GTK host without a
// display: building the frame from VeltoApp, layout with Pango and painting into render nodes,
// with the caches the window keeps (painted paths, kept subtrees), but no rendering of the nodes
// (bench/main/assistant has the whole program, rendering and answering included). Profile here.
//
// BM_ScrollNotch: an answer of range(0) KB in paragraphs of about range(1) letters of English
// words (0: one paragraph), scrolled from its top to its end a notch (48 px) at a time, each
// notch drawn and painted before the next. The time reported is the whole scroll's; the
// counters give the notches and the median and longest notch.
//
// BM_KeyFrame: a letter typed in the assistant's input (scrolled to the end of the page) beside a
// conversation of range(0) answers of about 2 KB, one paragraph each, and the frame it asks for.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/client/api_client.hpp"
#include "storage/sqlite_store.hpp"
#include "support/plan_app.hpp"
#include "support/answer_text.hpp"
#include "support/plan_store/plan_store.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/fonts.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/gtk/snapshot_paint.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/testing.hpp"
#include "ui/shell/root_render.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto::ui {
namespace {

constexpr const char* kToday = "2025-03-03";
constexpr float kNotch = 48;

using bench::answer_text;

// VeltoApp over the benchmark plan, in English, on the assistant page.
struct Plan : bench::PlanApp {
  ~Plan() {
    app.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
};

void build_plan(TestApp& t, Plan& plan) {
  bench::open_plan_app(t, plan, "velto-bench-assistant");
  plan.app->update([&](VeltoApp& app, AppContext& cx) {
    app.stage = AppStage::Main;
    app.prefs.onboarding_completed = true;
    app.prefs.locale = Locale::En;
    app.today = kToday;
    app.week_anchor = kToday;
    app.view = MainView::Assistant;
    apply_preferences_to_ui(app, cx);
  });
}

// The window with the caches the GTK host keeps beside its text system and pictures.
struct Screen {
  explicit Screen(TestApp& t) : window(t.app(), {1240, 800}) {}
  // Draws and paints a frame, and ends it as the host does.
  void frame() {
    const LayoutTree& tree = window.window().draw();
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gtk::paint_frame(snapshot, window.window(), window.text_system(), window.images(), &paths, &subtrees);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    benchmark::DoNotOptimize(tree.nodes.data());
    if (node != nullptr) gsk_render_node_unref(node);
    window.text_system().end_frame();
    window.images().end_frame();
    paths.end_frame();
    subtrees.end_frame();
  }
  gtk::OffscreenWindow window;
  gtk::KeptPaths paths;
  gtk::KeptSubtrees subtrees;
};

double ms_since(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

void BM_ScrollNotch(benchmark::State& state) {
  (void)gtk_init_check();
  (void)register_embedded_fonts();
  TestApp t;
  Plan plan;
  build_plan(t, plan);
  const std::string answer =
      answer_text(static_cast<size_t>(state.range(0)) * 1024, static_cast<size_t>(state.range(1)), 1);
  plan.app->update([&](VeltoApp& app, AppContext&) {
    app.chat = {ChatEntry{.id = "q", .role = "user", .content = "Plan my week in detail"},
                ChatEntry{.id = "a", .role = "assistant", .content = answer}};
  });
  Screen screen(t);
  Window& w = screen.window.window();
  mount_velto_app(w, *plan.app);
  screen.frame();
  const Point at{700, 500};
  const std::string area = w.id_path(*w.find("main-scroll-viewport"));
  std::vector<double> notch_ms;
  size_t notches = 0;
  for (auto _ : state) {
    w.set_scroll_offset(area, {0, 0});
    screen.frame();
    const auto start = std::chrono::steady_clock::now();
    notches = 0;
    for (float last = -1; w.scroll_offset(area).y != last; ++notches) {
      last = w.scroll_offset(area).y;
      const auto t0 = std::chrono::steady_clock::now();
      w.scroll(at, 0, kNotch);
      screen.frame();
      notch_ms.push_back(ms_since(t0));
    }
    state.SetIterationTime(ms_since(start) / 1000.0);
  }
  std::sort(notch_ms.begin(), notch_ms.end());
  state.counters["notches"] = static_cast<double>(notches);
  state.counters["notch_median_ms"] = notch_ms[notch_ms.size() / 2];
  state.counters["notch_longest_ms"] = notch_ms.back();
}
BENCHMARK(BM_ScrollNotch)
    ->ArgsProduct({{100, 1024}, {0, 400, 1200}})
    ->ArgNames({"kb", "paragraph"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_KeyFrame(benchmark::State& state) {
  (void)gtk_init_check();
  (void)register_embedded_fonts();
  TestApp t;
  Plan plan;
  build_plan(t, plan);
  plan.app->update([&](VeltoApp& app, AppContext&) {
    for (int i = 0; i < state.range(0); ++i) {
      const std::string n = std::to_string(i);
      app.chat.push_back(ChatEntry{.id = "q" + n, .role = "user", .content = "Question " + n});
      app.chat.push_back(ChatEntry{
          .id = "a" + n, .role = "assistant", .content = answer_text(2048, 0, static_cast<unsigned>(i) + 1)});
    }
  });
  Screen screen(t);
  Window& w = screen.window.window();
  mount_velto_app(w, *plan.app);
  screen.frame();
  w.scroll({700, 500}, 0, 1e7f);
  screen.frame();
  screen.frame();
  for (auto _ : state) {
    plan.app->update([](VeltoApp& app, AppContext&) {
      app.assistant_input.update([](TextInput& input, TextInputContext& icx) {
        text_input_replace_text_in_range(input, icx, std::nullopt, "x");
      });
    });
    t.run_until_parked();
    screen.frame();
  }
}
BENCHMARK(BM_KeyFrame)->Arg(5)->Arg(70)->ArgNames({"answers"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::ui

BENCHMARK_MAIN();
