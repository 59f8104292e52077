#pragma once
// The foreground executor (a queue drained on the UI thread) and the background executor
// (a pool of threads for blocking jobs).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velto::ui {

// Tasks posted from any thread, run on the UI thread when the host drains the queue.
class ForegroundExecutor {
 public:
  ForegroundExecutor();
  ~ForegroundExecutor();
  ForegroundExecutor(const ForegroundExecutor&) = delete;
  ForegroundExecutor& operator=(const ForegroundExecutor&) = delete;

  // Any thread. Tasks posted after close() are dropped.
  void post(std::function<void()> task);

  struct State;  // shared with posting threads

  // A handle that posts to this queue and may outlive it (posts then go nowhere).
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void post(std::function<void()> task) const;

   private:
    std::shared_ptr<State> state_;
  };
  Sender sender() const { return Sender(state_); }

  // UI thread: runs every task queued so far (and those they queue) ; returns how many ran.
  size_t run_pending();
  bool empty() const;
  // Called from the posting thread whenever work arrives; the host answers by calling the
  // owner's run_pending() soon on the UI thread (the GTK host uses an idle source).
  void set_wake(std::function<void()> wake);
  // Drops queued tasks and refuses new ones.
  void close();

 private:
  std::shared_ptr<State> state_;
};

// Runs blocking jobs on pool threads; at least `min_threads` run at once, more threads are
// started while every thread is busy (up to `max_threads`).
class BackgroundExecutor {
 public:
  explicit BackgroundExecutor(size_t min_threads = 8, size_t max_threads = 64);
  // Drops jobs not yet started and joins the threads (a running job is waited for),
  // unless detach_on_shutdown(true) was asked, in which case running jobs are left behind.
  ~BackgroundExecutor();
  BackgroundExecutor(const BackgroundExecutor&) = delete;
  BackgroundExecutor& operator=(const BackgroundExecutor&) = delete;

  void spawn(std::function<void()> job);
  // While held, jobs queue up and no thread starts; resume() starts them. For a program that
  // wants its window drawn before any background work competes with it.
  void hold();
  void resume();
  // Jobs queued or running.
  size_t outstanding() const;
  // Waits until no job is queued or running; false when the deadline passed first.
  bool wait_idle(std::chrono::milliseconds deadline) const;
  void detach_on_shutdown(bool detach);

  struct State;  // shared with the pool threads

 private:
  std::shared_ptr<State> state_;
  bool detach_ = false;
};

}  // namespace velto::ui
