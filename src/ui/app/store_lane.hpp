#pragma once
// The controller's writer lane: every store job of the window (saves, preference writes, a
// sign-in's backup and reset, plan loads) runs here, one after another in the order it was
// queued, on the background executor, so a store that makes them wait (a file another program
// holds, a large commit of an import) never holds the window, and what the window shows last
// is what the store holds last. One pool thread drains the lane while it has jobs; no thread
// waits while it is empty.
//
// A job is handed its `Turn`, which tells it what the lane learned from the jobs before it:
// - how long its writes may wait for a file held elsewhere: the store's busy time counted from
//   when the job was queued (the moment its change was made), so time spent behind earlier jobs
//   is part of it. A refusal never shortens it. A job whose time went by before its turn came
//   only tries when a write before it met the file held since it was queued; behind the lane's
//   own long work (a sign-in's backup, a large load) with no file found held, it gets the
//   whole busy time;
// - which plan the store holds: a sign-in that replaces the plan moves the lane to a new one,
//   and a save made for the old plan must not be written into the new;
// - which changes were refused, so a change made on top of one of them is not written either.
//   A refusal says its kind: the file held by another program, or refused for a reason of its
//   own (a failed write, a replaced plan, an earlier change refused); only a held file bears on
//   how long later jobs wait.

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
  using Instant = std::chrono::steady_clock::time_point;

  // Why a job's write was not stored.
  enum class Refusal : uint8_t {
    FileHeld,  // another program held the file past the job's wait
    Reason,    // refused for a reason of its own: the store failed it, or the lane did
  };

  class Turn {
   public:
    Turn(std::shared_ptr<State> state, uint64_t queued_as, Instant queued_at)
        : state_(std::move(state)), queued_as_(queued_as), queued_at_(queued_at) {}

    // How long this job's writes may wait for a file another program holds.
    std::chrono::milliseconds busy_wait() const;
    // The plan the store holds: counts the replacements (see replace_plan).
    uint64_t plan() const;
    // This job replaced the plan (emptied it, or handed it to another account); gives the new one.
    uint64_t replace_plan();
    // This job's write was refused (or not written); when it was change `id` (0: none), the
    // changes that depend on it are not written either.
    void refused(Refusal kind, uint64_t id = 0);
    // Whether any of the changes `ids` was refused.
    bool any_refused(std::span<const uint64_t> ids) const;
    // Whether jobs wait behind this one.
    bool has_waiting() const;

   private:
    std::shared_ptr<State> state_;
    uint64_t queued_as_;
    Instant queued_at_;
  };

  // Any thread: `job` runs on `pool` after every job queued before it has ended; its busy time
  // counts from now. Once the lane has ended, nothing more runs.
  void queue(BackgroundExecutor& pool, std::function<void(Turn&)> job) const;
  // Runs nothing more: jobs still waiting are dropped, and a job running now is waited for.
  // For the end of the window's state, after which no job may touch the store.
  void end() const;

  // How long a job waits whose busy time went by before its turn while the file was found
  // held: it only tries.
  static constexpr std::chrono::milliseconds kTryOnly{0};

 private:
  std::shared_ptr<State> state_;
};

}  // namespace velto::ui
