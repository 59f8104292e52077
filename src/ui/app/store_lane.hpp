#pragma once
// The controller's writer lane: store jobs run one after another, in the order they were
// queued, on the background executor, so a store that makes them wait (a file another program
// holds, a large commit of an import) never holds the window. One pool thread drains the lane
// while it has jobs; no thread waits while it is empty.

#include <functional>
#include <memory>

#include "ui/framework/executor.hpp"

namespace velto::ui {

class StoreLane {
 public:
  StoreLane();

  // Any thread: `job` runs on `pool` after every job queued before it has ended.
  void queue(BackgroundExecutor& pool, std::function<void()> job) const;
  // Whether jobs wait behind the one running (read from inside a job: later jobs were queued).
  bool has_waiting() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace velto::ui
