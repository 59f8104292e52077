// One frame of a busy planner week: build the element tree, lay it out and hit-test it.

#include <benchmark/benchmark.h>

#include <string>

#include "ui/framework/testing.hpp"

namespace velto::ui {
namespace {

// About 5,000 elements: a shell with a sidebar and a seven-day grid of item cards.
Element busy_week(int items_per_day) {
  // The sidebar keeps a fixed 218 px width and, with no_shrink, is not squeezed when the main row
  // divides its width.
  Element sidebar = div().id("sidebar").w(px(218)).h_full().no_shrink().flex_col().gap(px(4)).padding(px(12));
  for (int i = 0; i < 7; ++i) {
    sidebar.child(div().id("nav-" + std::to_string(i)).flex_row().gap(px(8)).padding(px(8)).cursor_pointer().hover(
        {.background = rgb(230, 230, 240)}).child(text("Entry " + std::to_string(i))));
  }
  Element grid = div().id("grid").flex_row().gap(px(8)).w_full();
  for (int d = 0; d < 7; ++d) {
    // min_w(px(0)) lets each flex_1 day column shrink below its content's width, so the seven
    // columns share the grid evenly and long titles can ellipsize.
    Element day = div().id("day-" + std::to_string(d)).flex_1().min_w(px(0)).flex_col().gap(px(6)).padding(px(8)).border(1).rounded(12);
    day.child(div().flex_row().justify_between().child(text("Day " + std::to_string(d))).child(text("3h 20m")));
    for (int i = 0; i < items_per_day; ++i) {
      // d * 1000 + i keeps ids unique across days only while items_per_day stays under 1000: day
      // 2, item 5 gives "2005", but day 0, item 1000 would repeat day 1, item 0.
      std::string id = std::to_string(d * 1000 + i);
      day.child(div()
                    .id("item-" + id)
                    .flex_row()
                    .items_center()
                    .gap(px(6))
                    .padding(px(6))
                    .rounded(10)
                    .border(1)
                    .cursor_pointer()
                    .hover({.background = rgb(240, 240, 250)})
                    .child(div().id("chk-" + id).size(px(14)).no_shrink().rounded(4).border(1))
                    .child(div().flex_1().min_w(px(0)).flex_col().child(div().ellipsis().child(text("Planner item number " + id)))
                               .child(div().text_size(11).child(text("09:30 · 45m"))))
                    .child(div().id("pin-" + id).size(px(16)).no_shrink()));
    }
    grid.child(std::move(day));
  }
  return div()
      .id("root")
      .relative()
      .size_full()
      .flex_col()
      .border(1)
      .child(div().id("title-bar").h(px(46)).w_full().flex_row().items_center().child(text("Velto")))
      .child(div()
                 .id("main-row")
                 .flex_row()
                 .flex_1()
                 .w_full()
                 .min_h(px(0))
                 .child(std::move(sidebar))
                 .child(div()
                            .id("main-scroll-viewport")
                            .flex_1()
                            .min_w(px(0))
                            .h_full()
                            .overflow_y_scroll()
                            .padding(rem(1))
                            .flex_col()
                            .gap(rem(0.875))
                            .child(std::move(grid))));
}

void BM_BuildLayoutHitTest(benchmark::State& state) {
  TestApp t;
  Window& w = t.open_window({1240, 800});
  const int per_day = static_cast<int>(state.range(0));
  w.set_root([per_day](Window&) { return busy_week(per_day); });
  // The first draw lays the tree out before timing, so the loop measures repeated frames and the
  // element count comes from a finished layout.
  w.draw();
  size_t elements = w.layout().nodes.size();
  float y = 0;
  for (auto _ : state) {
    const LayoutTree& tree = w.draw();
    benchmark::DoNotOptimize(tree.nodes.data());
    // Twenty pointer moves follow each frame, so hit-testing is timed against the layout just
    // drawn.
    for (int k = 0; k < 20; ++k) {
      // y carries over between iterations and steps by 37 px: 0, 37, …, 777, 814, then back to 60,
      // so successive frames hit different cards.
      y = y > 780 ? 60 : y + 37;
      // x runs from 300 to 300 + 19 × 45 = 1155, across the sidebar's right side and the day
      // columns.
      w.pointer_move({300.0f + static_cast<float>(k) * 45, y});
    }
  }
  state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_BuildLayoutHitTest)->Arg(88)->Unit(benchmark::kMillisecond);

// The view's share of a frame: building and dropping the same tree without laying it out.
void BM_BuildTreeOnly(benchmark::State& state) {
  const int per_day = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // The tree is destroyed at the end of each iteration, so its drop is timed along with its
    // building.
    Element tree = busy_week(per_day);
    benchmark::DoNotOptimize(&tree);
  }
}
// Same 88 items per day as BM_BuildLayoutHitTest, so the two times compare.
BENCHMARK(BM_BuildTreeOnly)->Arg(88)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::ui

BENCHMARK_MAIN();
