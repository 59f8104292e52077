#pragma once
// How far a goal has come: the share of its steps that are done.

#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/goal_board.hpp"

namespace velto::ui {

struct GoalProgress {
  float ratio = 0;      // done ÷ all steps, single precision; 0 without steps
  int32_t percent = 0;  // ratio × 100, rounded to the nearest whole number, halves away from zero
  friend bool operator==(const GoalProgress&, const GoalProgress&) = default;
};

// From counts; no steps gives 0.
inline GoalProgress goal_progress_of(int32_t done, int32_t total) {
  GoalProgress p;
  if (total <= 0) return p;
  p.ratio = static_cast<float>(done) / static_cast<float>(total);
  p.percent = static_cast<int32_t>(std::round(p.ratio * 100.0f));
  return p;
}

// Of the goal `goal_id` over all steps (steps of other goals are skipped).
inline GoalProgress goal_progress(std::string_view goal_id, const std::vector<GoalStep>& steps) {
  int32_t done = 0;
  int32_t total = 0;
  for (const GoalStep& s : steps) {
    if (s.goal_id != goal_id) continue;
    ++total;
    if (s.is_done) ++done;
  }
  return goal_progress_of(done, total);
}

// The progress of every goal from one pass over all steps, for a screen showing many goals.
// Holds views of the steps' goal ids: the steps must outlive it unchanged.
class GoalProgressTable {
 public:
  explicit GoalProgressTable(const std::vector<GoalStep>& steps) {
    for (const GoalStep& s : steps) {
      Counts& c = counts_[s.goal_id];
      ++c.total;
      if (s.is_done) ++c.done;
    }
  }
  // As goal_progress(goal_id, steps).
  GoalProgress of(std::string_view goal_id) const {
    auto it = counts_.find(goal_id);
    return it == counts_.end() ? GoalProgress{} : goal_progress_of(it->second.done, it->second.total);
  }

 private:
  struct Counts {
    int32_t done = 0, total = 0;
  };
  std::unordered_map<std::string_view, Counts> counts_;
};

}  // namespace velto::ui
