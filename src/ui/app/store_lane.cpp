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
    Instant queued_at;
    std::function<void(Turn&)> run;
  };
  std::deque<Job> jobs;
  bool draining = false;  // a pool thread runs the lane's jobs
  bool running = false;   // a job runs now
  bool ended = false;
  uint64_t queued = 0;        // numbers the jobs in the order queued
  uint64_t held_through = 0;  // jobs numbered up to this were waiting when a write met the file held
  uint64_t plan = 0;
  std::unordered_set<uint64_t> refused;  // a few ids: only refused changes land here
};

std::chrono::milliseconds StoreLane::Turn::busy_wait() const {
  using std::chrono::milliseconds;
  const milliseconds busy(kStoreBusyTimeoutMs);
  const auto spent = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - queued_at_);
  if (spent < busy) return busy - spent;
  // Its time went by behind the jobs before it: spent waiting for the file when one of them
  // found it held, else on the window's own work, which is no reason to give up sooner.
  std::lock_guard lock(state_->mutex);
  if (queued_as_ <= state_->held_through) return kTryOnly;
  return busy;
}

uint64_t StoreLane::Turn::plan() const {
  std::lock_guard lock(state_->mutex);
  return state_->plan;
}

uint64_t StoreLane::Turn::replace_plan() {
  std::lock_guard lock(state_->mutex);
  return ++state_->plan;
}

void StoreLane::Turn::refused(Refusal kind, uint64_t id) {
  std::lock_guard lock(state_->mutex);
  if (id != 0) state_->refused.insert(id);
  if (kind == Refusal::FileHeld) state_->held_through = state_->queued;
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
    state_->jobs.push_back({++state_->queued, std::chrono::steady_clock::now(), std::move(job)});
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
      Turn turn(state, next.number, next.queued_at);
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
