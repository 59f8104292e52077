// The first frame of each main screen with one title of a megabyte without a space in view,
// against the same screen with a short title: a new window (nothing laid out or shaped yet, the
// fonts loaded) builds the frame from VeltoApp, lays it out with Pango and paints it into render
// nodes. Each iteration draws both, one after the other; the time reported is the long title's,
// and the counters give the short title's median and the ratio of the medians.
//
// The plan is the benchmark plan (10,000 items, about 70 in the shown week). The long title is
// one item's in the shown week (on today, on the shown board, open in the task editor), the
// first goal's, and an assistant answer's with a proposal naming it. Latin letters, Persian
// letters or emoji.
//
// A third title shows what the screen's own text costs: about 4,000 of the same letters in words
// of eight, enough to fill as many lines as any of these screens shows of a text. `ratio_to_shown`
// compares the megabyte with it, so the figure tells whether the cost follows what is shown.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/client/api_client.hpp"
#include "storage/sqlite_store.hpp"
#include "support/plan_app.hpp"
#include "support/plan_store/plan_store.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/fonts.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/testing.hpp"
#include "ui/shell/root_render.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto::ui {
namespace {

constexpr const char* kToday = "2025-03-03";
constexpr const char* kShortTitle = "Review the quarterly report";

std::string long_title(int letters) {
  const std::string unit = letters == 0 ? "A" : letters == 1 ? "\u0628" : "\U0001F600";
  std::string out;
  out.reserve(1'000'000 + unit.size());
  while (out.size() < 1'000'000) out += unit;
  return out;
}

// About 4,000 letters in words of eight: an ordinary long title that fills what a screen shows.
std::string shown_title(int letters) {
  const std::string unit = letters == 0 ? "A" : letters == 1 ? "\u0628" : "\U0001F600";
  std::string out;
  for (int i = 1; i <= 4000; ++i) out += (i % 8 == 0) ? std::string(" ") : unit;
  return out;
}

// The benchmark plan with one item on today, on the first board's first column, linked to the
// first goal, and an assistant exchange about it.
struct Plan : bench::PlanApp {
  std::string item_id;
};

void build_plan(TestApp& t, Plan& plan) {
  bench::open_plan_app(t, plan, "velto-bench-long");
  plan.app->update([&](VeltoApp& app, AppContext& cx) {
    app.stage = AppStage::Main;
    app.prefs.onboarding_completed = true;
    app.today = kToday;
    app.week_anchor = kToday;
    app.month_anchor = kToday;
    app.month_selected = kToday;
    // About 70 items in the shown week, as in the week benchmark.
    int n = 0;
    for (PlannerItem& item : app.items) {
      if (!item.scheduled_date || *item.scheduled_date < "2025-03-01" || *item.scheduled_date > "2025-03-07") continue;
      if (n++ % 3 != 0) item.scheduled_date = "2026-06-01";
    }
    PlannerItem& item = app.items.front();
    item.scheduled_date = kToday;
    item.status = ItemStatus::Todo;
    if (!app.boards.empty()) {
      item.board_id = app.boards.front().id;
      app.selected_board = app.boards.front().id;
      for (const BoardColumn& c : app.board_columns) {
        if (c.board_id == app.boards.front().id) {
          item.board_column_id = c.id;
          break;
        }
      }
    }
    if (!app.goals.empty()) item.goal_id = app.goals.front().id;
    plan_lists_edited(app);
    plan.item_id = item.id;
    ChatEntry question{.id = "q", .role = "user", .content = "Where does this fit?"};
    ChatEntry answer{.id = "a", .role = "assistant", .content = ""};
    AssistantAction action;
    action.id = "act";
    action.type = "reschedule_item";
    action.item_id = item.id;
    answer.actions.push_back(action);
    app.chat = {question, answer};
    apply_preferences_to_ui(app, cx);
  });
}

// Puts `title` wherever the screens show the plan's long title.
void set_title(Plan& plan, const std::string& title, MainView view) {
  plan.app->update([&](VeltoApp& app, AppContext& cx) {
    app.view = view;
    for (PlannerItem& item : app.items) {
      if (item.id != plan.item_id) continue;
      item.title = title;
      if (view == MainView::Settings) {  // stands for the task editor
        app.view = MainView::Week;
        open_item_editor(app, cx, item);
      } else {
        app.item_editor.reset();
      }
    }
    if (!app.goals.empty()) app.goals.front().title = title;
    plan_lists_edited(app);
    app.chat.back().content = title;
    app.chat.back().actions.front().item_title = title;
  });
}

double first_frame_ms(TestApp& t, Plan& plan) {
  const auto start = std::chrono::steady_clock::now();
  gtk::OffscreenWindow offscreen(t.app(), {1240, 800});
  mount_velto_app(offscreen.window(), *plan.app);
  const LayoutTree& tree = offscreen.window().draw();
  GtkSnapshot* snapshot = gtk_snapshot_new();
  gtk::paint_frame(snapshot, offscreen.window(), offscreen.text_system(), offscreen.images());
  GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
  benchmark::DoNotOptimize(tree.nodes.data());
  benchmark::DoNotOptimize(node);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (node != nullptr) gsk_render_node_unref(node);
  return ms;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// range(0): the screen (0 week, 1 month, 2 task editor, 3 goals, 4 boards, 5 assistant);
// range(1): the letters (0 Latin, 1 Persian, 2 emoji).
void BM_FirstFrameWithLongTitle(benchmark::State& state) {
  (void)gtk_init_check();
  (void)register_embedded_fonts();
  const MainView views[] = {MainView::Week, MainView::Month, MainView::Settings,
                            MainView::Goals, MainView::Boards, MainView::Assistant};
  const MainView view = views[state.range(0)];
  const std::string title = long_title(static_cast<int>(state.range(1)));
  const std::string shown = shown_title(static_cast<int>(state.range(1)));
  TestApp t;
  Plan plan;
  build_plan(t, plan);
  // One frame of each first: fonts and the plan's lookups are warm for both.
  set_title(plan, kShortTitle, view);
  (void)first_frame_ms(t, plan);
  set_title(plan, title, view);
  (void)first_frame_ms(t, plan);
  set_title(plan, shown, view);
  (void)first_frame_ms(t, plan);

  std::vector<double> short_ms, long_ms, shown_ms;
  for (auto _ : state) {
    set_title(plan, kShortTitle, view);
    short_ms.push_back(first_frame_ms(t, plan));
    set_title(plan, shown, view);
    shown_ms.push_back(first_frame_ms(t, plan));
    set_title(plan, title, view);
    long_ms.push_back(first_frame_ms(t, plan));
    state.SetIterationTime(long_ms.back() / 1000.0);
  }
  state.counters["short_ms"] = median(short_ms);
  state.counters["long_ms"] = median(long_ms);
  state.counters["shown_ms"] = median(shown_ms);
  state.counters["ratio"] = median(short_ms) > 0 ? median(long_ms) / median(short_ms) : 0;
  state.counters["ratio_to_shown"] = median(shown_ms) > 0 ? median(long_ms) / median(shown_ms) : 0;
  plan.app.reset();
  std::filesystem::remove_all(plan.dir);
}
BENCHMARK(BM_FirstFrameWithLongTitle)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})
    ->ArgNames({"screen", "letters"})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

// A keystroke in the task editor's title field holding the title (range(0): 0 short, 1 a
// megabyte of Latin letters): the letter is typed at the caret, the change reaches the app, and
// the window draws and paints the next frame. The field shapes only the start it shows, so the
// time stays near the short title's; what is left grows with the text's length (copies of it),
// not with its square.
void BM_KeystrokeInTitleField(benchmark::State& state) {
  (void)gtk_init_check();
  (void)register_embedded_fonts();
  TestApp t;
  Plan plan;
  build_plan(t, plan);
  set_title(plan, state.range(0) == 0 ? std::string(kShortTitle) : long_title(0), MainView::Settings);
  gtk::OffscreenWindow offscreen(t.app(), {1240, 800});
  mount_velto_app(offscreen.window(), *plan.app);
  auto frame = [&] {
    const LayoutTree& tree = offscreen.window().draw();
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gtk::paint_frame(snapshot, offscreen.window(), offscreen.text_system(), offscreen.images());
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    benchmark::DoNotOptimize(tree.nodes.data());
    if (node != nullptr) gsk_render_node_unref(node);
    offscreen.text_system().end_frame();
  };
  frame();
  for (auto _ : state) {
    plan.app->update([](VeltoApp& app, AppContext&) {
      app.item_title_input.update([](TextInput& input, TextInputContext& icx) {
        text_input_replace_text_in_range(input, icx, std::nullopt, "x");
      });
    });
    t.run_until_parked();
    frame();
  }
  state.counters["title_bytes"] = static_cast<double>(text_input_text(plan.app->read().item_title_input.read()).size());
  plan.app.reset();
  std::filesystem::remove_all(plan.dir);
}
BENCHMARK(BM_KeystrokeInTitleField)->Arg(0)->Arg(1)->ArgNames({"megabyte"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velto::ui

BENCHMARK_MAIN();
