// A field holding a very long text against the same field holding a short one, on the GTK host
// without a display, through the whole shell over the benchmark plan (10,000 items): the input
// reaches the field, the work it sets off runs, and the window builds, lays out and paints the
// frame that shows it. Timed from the input to the painted frame.
//
// The fields: the task editor's title (opened on an item whose title is the text) and the week
// page's quick capture (the text pasted into it). The actions:
// - a letter typed at the end of the text (the field focused, its caret at the end);
// - the text pasted into the empty quick-capture field (and taken out again, untimed).
// Counters: the median and longest step, and `bytes`, the length of the text in the field.
//
//   taskset -c N bench_long_field [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/measure.hpp"
#include "support/plan_app.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/item_editing.hpp"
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

constexpr const char* kShortText = "Review the quarterly report";

// About `bytes` bytes of Latin words of eight letters.
std::string long_text(size_t bytes) {
  std::string out;
  out.reserve(bytes + 16);
  for (int i = 1; out.size() < bytes; ++i) out += (i % 9 == 0) ? ' ' : 'a';
  return out;
}

struct Shown {
  bench::PlanApp plan;
  std::unique_ptr<gtk::OffscreenWindow> offscreen;
  std::string item_id;
};

void frame(Shown& s) {
  const LayoutTree& tree = s.offscreen->window().draw();
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gtk::paint_frame(snapshot, s.offscreen->window(), s.offscreen->text_system(), s.offscreen->images());
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  benchmark::DoNotOptimize(tree.nodes.data());
  if (node != nullptr) gsk_render_node_unref(node);
  s.offscreen->text_system().end_frame();
}

void open(TestApp& t, Shown& s, const char* name) {
  bench::open_plan_app(t, s.plan, name);
  s.plan.app->update([&](VeltoApp& app, AppContext& cx) {
    app.stage = AppStage::Main;
    app.view = MainView::Week;
    app.prefs.onboarding_completed = true;
    app.today = bench::plan_today();
    app.week_anchor = app.today;
    for (PlannerItem& item : app.items) {
      if (item.scheduled_date != app.today || item.status == ItemStatus::Cancelled) continue;
      s.item_id = item.id;
      break;
    }
    apply_preferences_to_ui(app, cx);
  });
  s.offscreen = std::make_unique<gtk::OffscreenWindow>(t.app(), Size{1240, 800});
  mount_velto_app(s.offscreen->window(), *s.plan.app);
  frame(s);
}

void set_item_title(Shown& s, const std::string& title) {
  s.plan.app->update([&](VeltoApp& app, AppContext&) {
    for (PlannerItem& item : app.items) {
      if (item.id == s.item_id) item.title = title;
    }
    plan_lists_edited(app);
  });
}

void open_editor(Shown& s) {
  s.plan.app->update([&](VeltoApp& app, AppContext& cx) {
    for (const PlannerItem& item : app.items) {
      if (item.id == s.item_id) open_item_editor(app, cx, item);
    }
  });
}

void close_editor(TestApp& t, Shown& s) {
  s.plan.app->update([](VeltoApp& app, AppContext& cx) { close_item_editor(app, cx); });
  t.run_until_parked();
  frame(s);
}

Entity<TextInput> field_of(Shown& s, bool editor) {
  const VeltoApp& app = s.plan.app->read();
  return editor ? app.item_title_input : app.quick_capture_input;
}

// range(0): the field (0 the task editor's title, 1 quick capture); range(1): the text's size
// in KB (0: a short text). A text of 100 KB is as long as a paste may make a field's.
void BM_KeyAtTheEnd(benchmark::State& state) {
  (void)gtk_init_check();
  (void)register_embedded_fonts();
  const bool editor = state.range(0) == 0;
  const std::string text = state.range(1) == 0 ? std::string(kShortText) : long_text(state.range(1) * 1'000);
  TestApp t;
  Shown s;
  open(t, s, "velto-bench-field");
  if (editor) {
    set_item_title(s, text);
    open_editor(s);
  } else {
    field_of(s, false).update(
        [&](TextInput& input, TextInputContext& cx) { text_input_set_text(input, cx, text); });
  }
  t.run_until_parked();
  Entity<TextInput> input = field_of(s, editor);
  input.read().focus_handle.focus(s.offscreen->window());
  frame(s);
  frame(s);
  std::vector<double> steps;
  for (auto _ : state) {
    const auto start = bench::Clock::now();
    input.update([](TextInput& t, TextInputContext& cx) {
      text_input_replace_text_in_range(t, cx, std::nullopt, "x");
    });
    t.run_until_parked();
    frame(s);
    steps.push_back(ms_since(start));
    state.SetIterationTime(steps.back() / 1000.0);
  }
  state.counters["median_ms"] = median(steps);
  state.counters["max_ms"] = *std::max_element(steps.begin(), steps.end());
  state.counters["bytes"] = static_cast<double>(input.read().content.size());
  state.counters["load"] = bench::load_average();
  s.offscreen.reset();
  s.plan.app.reset();
  std::filesystem::remove_all(s.plan.dir);
}
BENCHMARK(BM_KeyAtTheEnd)
    ->ArgsProduct({{0, 1}, {0, 100, 1'000, 50'000}})
    ->ArgNames({"quick_capture", "kb"})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The text pasted into the empty quick-capture field and its frame (range(0): its size in KB, 0
// a short text): up to 100 KB it goes in, a longer one is refused with a notice. The field is
// emptied again, untimed, after each; `bytes` is what the paste left in it.
void BM_PasteIntoQuickCapture(benchmark::State& state) {
  (void)gtk_init_check();
  (void)register_embedded_fonts();
  const std::string text = state.range(0) == 0 ? std::string(kShortText) : long_text(state.range(0) * 1'000);
  TestApp t;
  Shown s;
  open(t, s, "velto-bench-paste");
  auto clipboard = std::make_shared<FakeClipboard>(t.app().foreground());
  s.offscreen->window().input().set_clipboard(clipboard);
  Entity<TextInput> input = field_of(s, false);
  input.read().focus_handle.focus(s.offscreen->window());
  frame(s);
  std::vector<double> steps;
  size_t bytes = 0;
  for (auto _ : state) {
    clipboard->set_contents(text);
    const auto start = bench::Clock::now();
    input.update([&](TextInput& t, TextInputContext& cx) { on_text_input_paste(t, cx, *clipboard); });
    t.run_until_parked();
    frame(s);
    steps.push_back(ms_since(start));
    state.SetIterationTime(steps.back() / 1000.0);
    bytes = input.read().content.size();
    input.update([](TextInput& t, TextInputContext& cx) { text_input_clear(t, cx); });
    t.run_until_parked();
    frame(s);
  }
  state.counters["median_ms"] = median(steps);
  state.counters["max_ms"] = *std::max_element(steps.begin(), steps.end());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["load"] = bench::load_average();
  s.offscreen.reset();
  s.plan.app.reset();
  std::filesystem::remove_all(s.plan.dir);
}
BENCHMARK(BM_PasteIntoQuickCapture)
    ->Arg(0)
    ->Arg(100)
    ->Arg(50'000)
    ->ArgNames({"kb"})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::ui

BENCHMARK_MAIN();
