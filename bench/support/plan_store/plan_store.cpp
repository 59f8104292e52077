/*
 * Builds the benchmark plan's rows from their index alone, so each run writes the same rows for
 * the same today. `day` maps any index onto the span centred on `plan_today`, which is fixed at
 * its first call and so stays the same for every row of one run. `write_bench_plan` saves the
 * items first and then the other kinds, whose rows name items and goals by the same `id_of`
 * numbering, all inside one store transaction; the first save that fails ends it and its status is
 * returned.
 */
#include "support/plan_store/plan_store.hpp"

#include <cstdio>
#include <string>

#include "calendar/dates.hpp"
#include "storage/entity_savers.hpp"

namespace velto::bench {
namespace {

// Day `i` of the plan's span, which starts half the span before today (any `i` wraps into
// the span).
std::string day(int i) {
  // Computed once, on first use: with kPlanDays 1428 the span's first day is 714 days before
  // today.
  static const std::string first = add_days(plan_today(), -kPlanDays / 2);
  // The double modulo keeps negative indexes inside the span: i = -1 gives (-1 + 1428) % 1428 =
  // 1427, the span's last day.
  return add_days(first, ((i % kPlanDays) + kPlanDays) % kPlanDays);
}

std::string id_of(const char* kind, int i) { return std::string(kind) + "-" + std::to_string(100000 + i); }

}  // namespace

const std::string& plan_today() {
  static const std::string today = today_ymd();
  return today;
}

PlannerItem plan_item(int i) {
  PlannerItem item;
  item.id = id_of("item", i);
  item.title = "Planner item number " + std::to_string(i) + " with a realistic title";
  if (i % 3 == 0) item.notes = "Some notes for this item, a sentence or two long.";
  item.scheduled_date = day(i);
  // Every fourth item has no start time; the others step by 15 minutes through the day, e.g. i = 5
  // starts at minute 75.
  if (i % 4 != 0) item.start_minute = (i * 15) % 1440;
  item.duration_minutes = 30 + (i % 6) * 15;
  item.priority = i % 3;
  // Every fifth item points at one of the 200 goals written below, e.g. i = 205 at goal-100005.
  if (i % 5 == 0) item.goal_id = id_of("goal", i % 200);
  item.sort_order = i;
  item.created_at = 1'750'000'000'000 + i;
  item.updated_at = item.created_at;
  return item;
}

Status write_bench_plan(const LocalStore& s, int items) {
  return s.transaction([&]() -> Status {
    for (int i = 0; i < items; ++i) {
      if (auto r = save_planner_item(s, id_of("item", i), plan_item(i), 1, false); !r) return r;
    }
    for (int i = 0; i < 5000; ++i) {
      // Subtask parents cycle over the written items, so with the default count subtask i belongs
      // to item i.
      ItemSubtask t{id_of("sub", i),
                    id_of("item", i % items),
                    "Subtask " + std::to_string(i),
                    i % 2 == 0,
                    i % 5,
                    1'750'000'000'000,
                    1};
      if (auto r = save_item_subtask(s, t.id, t, 1, false); !r) return r;
    }
    for (int i = 0; i < 200; ++i) {
      Goal g;
      g.id = id_of("goal", i);
      g.title = "Goal " + std::to_string(i);
      g.description = "Why this goal matters";
      g.target_date = day(i * 7);
      g.sort_order = i;
      if (auto r = save_goal(s, g.id, g, 1, false); !r) return r;
    }
    for (int i = 0; i < 1000; ++i) {
      GoalStep st{id_of("step", i), id_of("goal", i % 200), "Step " + std::to_string(i),
                  i % 3 == 0,       std::nullopt,           i % 5};
      if (auto r = save_goal_step(s, st.id, st, 1, false); !r) return r;
    }
    for (int i = 0; i < 20; ++i) {
      Board b;
      b.id = id_of("board", i);
      b.title = "Board " + std::to_string(i);
      b.sort_order = i;
      if (auto r = save_board(s, b.id, b, 1, false); !r) return r;
      for (int c = 0; c < 3; ++c) {
        BoardColumn col{id_of("col", i * 3 + c), b.id, "Column " + std::to_string(c), std::nullopt, c};
        if (auto r = save_board_column(s, col.id, col, 1, false); !r) return r;
      }
    }
    for (int i = 0; i < 300; ++i) {
      // Spreads the 300 busy days evenly over the span with integer steps: i = 1 lands on day 1428
      // / 300 = 4.
      BusyDay d{id_of("busy", i), day(i * kPlanDays / 300), BusyLevel::Reduced, 120, std::nullopt};
      if (auto r = save_busy_day(s, d.id, d, 1, false); !r) return r;
    }
    for (int i = 0; i < 50; ++i) {
      DailyTimeBlock b;
      b.id = id_of("block", i);
      b.title = "Block " + std::to_string(i);
      b.weekdays = {1, 2, 3, 4, 5};
      b.start_minute = 480 + i * 10;
      b.end_minute = 540 + i * 10;
      b.sort_order = i;
      if (auto r = save_daily_block(s, b.id, b, 1, false); !r) return r;
    }
    for (int i = 0; i < 100; ++i) {
      WrapUp w;
      w.id = id_of("wrap", i);
      // Index 714 is today, so i = 0 covers days 707 to 713, the week ending the day before today.
      w.period_start_date = day(kPlanDays / 2 - 7 * (i + 1));  // the 100 weeks before today's
      w.period_end_date = day(kPlanDays / 2 - 7 * (i + 1) + 6);
      w.wins_note = "Good week";
      w.mood_score = 4;
      if (auto r = save_wrap_up(s, w.id, w, 1, false); !r) return r;
    }
    return {};
  });
}

bool write_bench_plan_file(const std::filesystem::path& database) {
  auto store = open_store(database);
  // The plan is written only if the store opened; either failure gives the same message.
  if (!store || !write_bench_plan(*store)) {
    std::fprintf(stderr, "cannot write the plan\n");
    return false;
  }
  return true;
}

}  // namespace velto::bench
