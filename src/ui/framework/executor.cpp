/*
 * Implements the two executors declared in the header. Foreground tasks, the wake callback and the
 * closed flag live in a State shared with every Sender, so posting works from any thread, even
 * after the executor is gone. Background jobs, counters and threads live in a State that each
 * worker thread also holds through a shared_ptr. spawn and resume start threads under the mutex.
 * Workers sleep on work_ready and signal idle when the last job finishes, and the destructor stops
 * the workers and then joins or detaches them.
 */
#include "ui/framework/executor.hpp"

#include <algorithm>

namespace velto::ui {

// ---------------------------------------------------------------------------------------------
// Foreground

struct ForegroundExecutor::State {
  mutable std::mutex mutex;
  std::deque<std::function<void()>> queue;
  // Each post copies this under the mutex and calls it after the mutex is released, so the
  // callback may call back into the executor.
  std::function<void()> wake;
  bool closed = false;
};

ForegroundExecutor::ForegroundExecutor() : state_(std::make_shared<State>()) {}

ForegroundExecutor::~ForegroundExecutor() { close(); }

void ForegroundExecutor::post(std::function<void()> task) { Sender(state_).post(std::move(task)); }

void ForegroundExecutor::Sender::post(std::function<void()> task) const {
  // A post after close() returns before queuing or waking anything.
  std::function<void()> wake;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed) return;
    state_->queue.push_back(std::move(task));
    wake = state_->wake;
  }
  if (wake) wake();
}

size_t ForegroundExecutor::run_pending() {
  size_t ran = 0;
  // The mutex is released while each task runs, so a task may post more. Those tasks run in this
  // same call, which returns only when it finds the queue empty.
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->queue.empty()) return ran;
      task = std::move(state_->queue.front());
      state_->queue.pop_front();
    }
    task();
    ++ran;
  }
}

bool ForegroundExecutor::empty() const {
  std::lock_guard lock(state_->mutex);
  return state_->queue.empty();
}

void ForegroundExecutor::set_wake(std::function<void()> wake) {
  std::lock_guard lock(state_->mutex);
  state_->wake = std::move(wake);
}

void ForegroundExecutor::close() {
  // The queue is swapped into this local and destroyed after the lock is released, so task
  // destructors never run with the mutex held.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->wake = nullptr;
    dropped.swap(state_->queue);
  }
}

// ---------------------------------------------------------------------------------------------
// Background

struct BackgroundExecutor::State {
  mutable std::mutex mutex;
  std::condition_variable work_ready;
  mutable std::condition_variable idle;
  std::deque<std::function<void()>> queue;
  std::vector<std::thread> threads;
  // Workers waiting in worker_loop. spawn starts a thread only when fewer workers are waiting than
  // jobs are queued.
  size_t idle_threads = 0;
  size_t running = 0;
  size_t min_threads = 8;
  size_t max_threads = 64;
  bool stopping = false;
  bool held = false;
};

namespace {

void worker_loop(const std::shared_ptr<BackgroundExecutor::State>& s);

}  // namespace

BackgroundExecutor::BackgroundExecutor(size_t min_threads, size_t max_threads)
    : state_(std::make_shared<State>()) {
  // Example: (0, 0) becomes min 1, max 1, and (8, 4) becomes max 8.
  state_->min_threads = std::max<size_t>(1, min_threads);
  state_->max_threads = std::max(state_->min_threads, max_threads);
}

BackgroundExecutor::~BackgroundExecutor() {
  // Threads are swapped out and joined after unlocking, since each worker must retake the mutex to
  // see stopping and return.
  std::vector<std::thread> threads;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->queue);
    threads.swap(state_->threads);
  }
  state_->work_ready.notify_all();
  state_->idle.notify_all();
  for (auto& t : threads) {
    if (detach_) {
      t.detach();
    } else {
      t.join();
    }
  }
}

void BackgroundExecutor::detach_on_shutdown(bool detach) { detach_ = detach; }

void BackgroundExecutor::spawn(std::function<void()> job) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->queue.push_back(std::move(job));
    if (state_->held) return;
    // Every queued job gets a thread of its own while the pool may grow: jobs block.
    if (state_->idle_threads < state_->queue.size() && state_->threads.size() < state_->max_threads) {
      // Each thread holds its own shared_ptr to State, so State outlives the executor when a
      // thread is detached.
      auto s = state_;
      state_->threads.emplace_back([s] { worker_loop(s); });
    }
  }
  state_->work_ready.notify_one();
}

void BackgroundExecutor::hold() {
  std::lock_guard lock(state_->mutex);
  state_->held = true;
}

void BackgroundExecutor::resume() {
  {
    // threads.size() - running counts the threads not inside a job. Example: 4 threads, 1 running
    // and 5 queued grows the pool to 6, at which point 5 stand free.
    std::lock_guard lock(state_->mutex);
    if (!state_->held) return;
    state_->held = false;
    if (state_->stopping) return;
    // The jobs that waited get a thread each, as when they were spawned.
    while (state_->threads.size() - state_->running < state_->queue.size() &&
           state_->threads.size() < state_->max_threads) {
      auto s = state_;
      state_->threads.emplace_back([s] { worker_loop(s); });
    }
  }
  state_->work_ready.notify_all();
}

size_t BackgroundExecutor::outstanding() const {
  std::lock_guard lock(state_->mutex);
  return state_->queue.size() + state_->running;
}

bool BackgroundExecutor::wait_idle(std::chrono::milliseconds deadline) const {
  std::unique_lock lock(state_->mutex);
  // The predicate is rechecked on every wakeup, so false means the deadline passed with work still
  // queued or running.
  return state_->idle.wait_for(lock, deadline, [&] { return state_->queue.empty() && state_->running == 0; });
}

namespace {

void worker_loop(const std::shared_ptr<BackgroundExecutor::State>& s) {
  std::unique_lock lock(s->mutex);
  for (;;) {
    ++s->idle_threads;
    // idle_threads counts this thread from before the wait until it wakes. While held, queued jobs
    // stay in the queue.
    s->work_ready.wait(lock, [&] { return s->stopping || (!s->held && !s->queue.empty()); });
    --s->idle_threads;
    // The destructor has already emptied the queue, so stopping ends the loop before any job is
    // taken.
    if (s->stopping) return;
    auto job = std::move(s->queue.front());
    s->queue.pop_front();
    ++s->running;
    lock.unlock();
    job();
    job = nullptr;  // the job's captures go before the pool counts it done
    lock.lock();
    --s->running;
    // The last job to finish with nothing queued wakes wait_idle.
    if (s->queue.empty() && s->running == 0) s->idle.notify_all();
  }
}

}  // namespace

}  // namespace velto::ui
