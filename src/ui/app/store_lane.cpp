#include "ui/app/store_lane.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "storage/sqlite_store.hpp"

namespace velto::ui {

struct StoreLane::State {
  mutable std::mutex mutex;
  std::condition_variable idle;
  struct Job {
    uint64_t number = 0;
    std::function<void(Turn&)> run;
  };
  std::deque<Job> jobs;
  bool draining = false;  // a pool thread runs the lane's jobs
  bool running = false;   // a job runs now
  bool ended = false;
  uint64_t queued = 0;         // numbers the jobs in the order queued
  uint64_t tries_through = 0;  // jobs numbered up to this only try (a write before them was refused)
  uint64_t plan = 0;
  std::unordered_set<uint64_t> refused;  // a few ids: only refused changes land here
};

std::chrono::milliseconds StoreLane::Turn::busy_wait() const {
  std::lock_guard lock(state_->mutex);
  if (queued_as_ <= state_->tries_through) return kTryOnly;
  return std::chrono::milliseconds(kStoreBusyTimeoutMs);
}

uint64_t StoreLane::Turn::plan() const {
  std::lock_guard lock(state_->mutex);
  return state_->plan;
}

uint64_t StoreLane::Turn::replace_plan() {
  std::lock_guard lock(state_->mutex);
  return ++state_->plan;
}

void StoreLane::Turn::refused(uint64_t id) {
  std::lock_guard lock(state_->mutex);
  if (id != 0) state_->refused.insert(id);
  state_->tries_through = state_->queued;
}

bool StoreLane::Turn::any_refused(std::span<const uint64_t> ids) const {
  std::lock_guard lock(state_->mutex);
  return std::any_of(ids.begin(), ids.end(), [&](uint64_t id) { return state_->refused.contains(id); });
}

bool StoreLane::Turn::has_waiting() const {
  std::lock_guard lock(state_->mutex);
  return !state_->jobs.empty();
}

StoreLane::StoreLane() : state_(std::make_shared<State>()) {}

void StoreLane::queue(BackgroundExecutor& pool, std::function<void(Turn&)> job) const {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->ended) return;
    state_->jobs.push_back({++state_->queued, std::move(job)});
    if (state_->draining) return;
    state_->draining = true;
  }
  pool.spawn([state = state_] {
    for (;;) {
      State::Job next;
      {
        std::lock_guard lock(state->mutex);
        if (state->jobs.empty() || state->ended) {
          state->jobs.clear();
          state->draining = false;
          state->idle.notify_all();
          return;
        }
        next = std::move(state->jobs.front());
        state->jobs.pop_front();
        state->running = true;
      }
      Turn turn(state, next.number);
      next.run(turn);
      {
        std::lock_guard lock(state->mutex);
        state->running = false;
      }
      state->idle.notify_all();
    }
  });
}

void StoreLane::end() const {
  std::unique_lock lock(state_->mutex);
  state_->ended = true;
  state_->jobs.clear();
  state_->idle.wait(lock, [&] { return !state_->running; });
}

}  // namespace velto::ui
