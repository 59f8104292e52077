#pragma once
// The controller's writer lane: every store job of the window (saves, preference writes, a
// sign-in's backup and reset, plan loads) runs here, one after another in the order it was
// queued, on the background executor, so a store that makes them wait (a file another program
// holds, a large commit of an import) never holds the window, and what the window shows last
// is what the store holds last. One pool thread drains the lane while it has jobs; no thread
// waits while it is empty.
//
// A job is handed its `Turn`, which tells it what the lane learned from the jobs before it:
// - how long its writes may wait for a file held elsewhere: the store's busy time, but a job
//   that was already waiting when a write before it was refused only tries, so that a run of
//   refusals ends within about one busy time rather than one busy time each;
// - which plan the store holds: a sign-in that replaces the plan moves the lane to a new one,
//   and a save made for the old plan must not be written into the new;
// - which changes were refused, so a change made on top of one of them is not written either.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "ui/framework/executor.hpp"

namespace velto::ui {

class StoreLane {
 public:
  StoreLane();

  struct State;

  class Turn {
   public:
    Turn(std::shared_ptr<State> state, uint64_t queued_as) : state_(std::move(state)), queued_as_(queued_as) {}

    // How long this job's writes may wait for a file another program holds.
    std::chrono::milliseconds busy_wait() const;
    // The plan the store holds: counts the replacements (see replace_plan).
    uint64_t plan() const;
    // This job replaced the plan (emptied it, or handed it to another account); gives the new one.
    uint64_t replace_plan();
    // This job's write was refused (or not written): the jobs waiting now only try, and when it
    // was change `id` (0: none), the changes that depend on it are not written.
    void refused(uint64_t id = 0);
    // Whether any of the changes `ids` was refused.
    bool any_refused(std::span<const uint64_t> ids) const;
    // Whether jobs wait behind this one.
    bool has_waiting() const;

   private:
    std::shared_ptr<State> state_;
    uint64_t queued_as_;
  };

  // Any thread: `job` runs on `pool` after every job queued before it has ended. Once the lane
  // has ended, nothing more runs.
  void queue(BackgroundExecutor& pool, std::function<void(Turn&)> job) const;
  // Runs nothing more: jobs still waiting are dropped, and a job running now is waited for.
  // For the end of the window's state, after which no job may touch the store.
  void end() const;

  // How long a job waits that was already waiting when a write before it was refused.
  static constexpr std::chrono::milliseconds kTryOnly{50};

 private:
  std::shared_ptr<State> state_;
};

}  // namespace velto::ui
