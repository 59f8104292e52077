#include "ui/app/store_lane.hpp"

#include <deque>
#include <mutex>
#include <utility>

namespace velto::ui {

struct StoreLane::State {
  mutable std::mutex mutex;
  std::deque<std::function<void()>> jobs;
  bool draining = false;  // a pool thread runs the lane's jobs
};

StoreLane::StoreLane() : state_(std::make_shared<State>()) {}

void StoreLane::queue(BackgroundExecutor& pool, std::function<void()> job) const {
  {
    std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    if (state_->draining) return;
    state_->draining = true;
  }
  pool.spawn([state = state_] {
    for (;;) {
      std::function<void()> next;
      {
        std::lock_guard lock(state->mutex);
        if (state->jobs.empty()) {
          state->draining = false;
          return;
        }
        next = std::move(state->jobs.front());
        state->jobs.pop_front();
      }
      next();
    }
  });
}

bool StoreLane::has_waiting() const {
  std::lock_guard lock(state_->mutex);
  return !state_->jobs.empty();
}

}  // namespace velto::ui
