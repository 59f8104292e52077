// A frame of a busy week on the GTK host: laying out with real text measuring (Pango) and
// painting the laid-out tree into render nodes. No display is needed.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/fonts.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/testing.hpp"

namespace velto::ui::gtk {
namespace {

// About 2,500 elements: seven day columns of item cards with shadows, borders and two texts.
Element busy_week(int items_per_day) {
  Element grid = div().id("grid").flex_row().gap(px(8)).w_full();
  for (int d = 0; d < 7; ++d) {
    Element day = div().id("day-" + std::to_string(d)).flex_1().min_w(px(0)).flex_col().gap(px(6)).padding(px(8))
                      .border(1).border_color(rgb(220, 220, 228)).rounded(12).bg(rgb(250, 250, 252));
    day.child(div().flex_row().justify_between().font_weight(700).child(text("Day " + std::to_string(d))).child(text("3h 20m")));
    for (int i = 0; i < items_per_day; ++i) {
      std::string id = std::to_string(d * 1000 + i);
      day.child(div()
                    .id("item-" + id)
                    .flex_row()
                    .items_center()
                    .gap(px(6))
                    .padding(px(6))
                    .rounded(10)
                    .border(1)
                    .border_color(rgb(225, 225, 235))
                    .bg(white())
                    .shadow({BoxShadow{black().with_alpha(0.08f), {0, 2}, 6, 0}})
                    .cursor_pointer()
                    .hover({.background = rgb(240, 240, 250)})
                    .child(div().id("chk-" + id).size(px(14)).no_shrink().rounded(4).border(1).border_color(rgb(120, 120, 140)))
                    .child(div().flex_1().min_w(px(0)).flex_col()
                               .child(div().ellipsis().child(text(i % 2 ? "Planner item number " + id : "کار شماره " + id)))
                               .child(div().text_size(11).child(text("09:30 · 45m")))));
    }
    grid.child(std::move(day));
  }
  return div().id("root").size_full().flex_col().bg(rgb(246, 244, 239)).font_family("Inter").text_size(13)
      .child(div().id("main-scroll-viewport").flex_1().min_h(px(0)).overflow_y_scroll().padding(rem(1)).child(std::move(grid)));
}

struct Fixture {
  Fixture() {
    (void)gtk_init_check();
    (void)register_embedded_fonts();
  }
};

void BM_LayoutWithPango(benchmark::State& state) {
  static Fixture fixture;
  TestApp t;
  OffscreenWindow offscreen(t.app(), {1240, 800});
  const int per_day = static_cast<int>(state.range(0));
  offscreen.window().set_root([per_day](Window&) { return busy_week(per_day); });
  offscreen.window().draw();
  for (auto _ : state) {
    const LayoutTree& tree = offscreen.window().draw();
    benchmark::DoNotOptimize(tree.nodes.data());
    offscreen.text_system().end_frame();
  }
  state.counters["elements"] = static_cast<double>(offscreen.window().layout().nodes.size());
}
BENCHMARK(BM_LayoutWithPango)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_PaintToRenderNodes(benchmark::State& state) {
  static Fixture fixture;
  TestApp t;
  OffscreenWindow offscreen(t.app(), {1240, 800});
  const int per_day = static_cast<int>(state.range(0));
  offscreen.window().set_root([per_day](Window&) { return busy_week(per_day); });
  offscreen.window().draw();
  for (auto _ : state) {
    GtkSnapshot* snapshot = gtk_snapshot_new();
    paint_frame(snapshot, offscreen.window(), offscreen.text_system(), offscreen.images());
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    benchmark::DoNotOptimize(node);
    gsk_render_node_unref(node);
  }
}
BENCHMARK(BM_PaintToRenderNodes)->Arg(40)->Unit(benchmark::kMillisecond);

// Shaping a text for the first time (a cache miss), English and Persian.
void BM_MeasureUncached(benchmark::State& state) {
  static Fixture fixture;
  PangoTextSystem text;
  TextStyle style;
  style.size = 13;
  uint64_t n = 0;
  for (auto _ : state) {
    std::string s = (n % 2 ? "Planner item number " : "کار شماره ") + std::to_string(n);
    ++n;
    benchmark::DoNotOptimize(text.measure(s, style, 180.0f));
    if (n % 1000 == 0) {
      text.end_frame();
      text.end_frame();
    }
  }
}
BENCHMARK(BM_MeasureUncached)->Unit(benchmark::kMicrosecond);

// A title without a space, laid out for the first time as a day column (72 px) or a dialog
// (600 px) lays it out: its narrowest and natural widths, its height at the width, and its
// painting. What is laid out follows what can be shown, so the time stays flat as the run
// grows from 1,000 characters to 100,000 and a million; Pango left to itself shapes the rest of
// the run again for every line, and a 100,000-letter run took minutes.
void BM_UnbrokenRunFirstLayout(benchmark::State& state) {
  static Fixture fixture;
  const auto letters = static_cast<size_t>(state.range(0));
  const auto width = static_cast<float>(state.range(1));
  const std::string unit = state.range(2) == 0 ? "A" : "\u0628";  // Latin A, Persian beh
  std::string title;
  title.reserve(letters * unit.size());
  for (size_t i = 0; i < letters; ++i) title += unit;
  TextStyle style;
  style.family = state.range(2) == 0 ? "Inter" : "Vazirmatn";
  style.size = 12.5f;
  style.line_height = line_height_px(18);
  for (auto _ : state) {
    PangoTextSystem text;  // nothing cached
    benchmark::DoNotOptimize(text.min_content_width(title, style));
    benchmark::DoNotOptimize(text.measure(title, style, std::nullopt));
    const TextMetrics m = text.measure(title, style, width);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    text.paint_text(snapshot, title, style, {0, 0, width, m.height}, {0, 0, 1240, 800});
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    benchmark::DoNotOptimize(node);
    if (node != nullptr) gsk_render_node_unref(node);
    state.counters["lines"] = m.lines;
  }
}
BENCHMARK(BM_UnbrokenRunFirstLayout)
    ->ArgsProduct({{1'000, 100'000, 1'000'000}, {72, 600}, {0, 1}})
    ->ArgNames({"letters", "width", "persian"})
    ->Unit(benchmark::kMillisecond);

// A 50 MB text shown whole measured again once known, as every frame that lays it out does: held
// by a shared buffer handed to the text system (a view's text_shared), it is known by its
// address; given only as its letters, it is hashed and compared with the copy kept of it.
void BM_MeasureKnownWholeText(benchmark::State& state) {
  static Fixture fixture;
  static const auto known = [] {
    auto text = std::make_shared<std::string>();
    const std::string sentence = "Plan the morning focus block before lunch and keep an hour free. ";
    while (text->size() < 50u * 1024 * 1024) *text += sentence;
    return std::shared_ptr<const std::string>(std::move(text));
  }();
  const bool shared = state.range(0) == 1;
  PangoTextSystem text;
  TextStyle style;
  style.family = "Inter";
  style.size = 13;
  style.line_height = line_height_px(19.5f);
  style.whole = true;
  if (shared) text.share_text(known);
  benchmark::DoNotOptimize(text.measure(*known, style, 600.0f));
  for (auto _ : state) {
    if (shared) text.share_text(known);
    benchmark::DoNotOptimize(text.measure(*known, style, 600.0f));
  }
}
BENCHMARK(BM_MeasureKnownWholeText)->Arg(0)->Arg(1)->ArgName("shared")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velto::ui::gtk

BENCHMARK_MAIN();
