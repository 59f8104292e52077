#include "ui/framework/entity.hpp"

#include <algorithm>
#include <cstdio>

namespace velto::ui {

namespace detail {

void fatal(const char* what) {
  std::fputs("velto: broken invariant: ", stderr);
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace detail

Subscription& Subscription::operator=(Subscription&& o) noexcept {
  if (this != &o) {
    reset();
    link_ = std::move(o.link_);
    id_ = std::exchange(o.id_, 0);
  }
  return *this;
}

void Subscription::reset() {
  if (id_ != 0 && link_ && link_->app != nullptr) link_->app->remove_subscription(id_);
  id_ = 0;
  link_.reset();
}

App::App(const Clock& clock) : clock_(&clock), link_(std::make_shared<detail::AppLink>()) {
  link_->app = this;
}

App::~App() {
  link_->app = nullptr;
  foreground_.close();
}

void App::begin_update(detail::EntityCellBase& cell) {
  if (cell.borrowed) detail::fatal("entity updated while already being updated");
  cell.borrowed = true;
  ++update_depth_;
}

void App::end_update(detail::EntityCellBase& cell) {
  cell.borrowed = false;
  if (--update_depth_ == 0) flush_effects();
}

void App::push_effect(Task effect) {
  effects_.push_back(std::move(effect));
  if (update_depth_ == 0) flush_effects();
}

void App::defer(Task task) { push_effect(std::move(task)); }

void App::flush_effects() {
  if (flushing_) return;  // the running flush picks up what is added meanwhile
  flushing_ = true;
  for (size_t i = 0; i < effects_.size(); ++i) {
    Task effect = std::move(effects_[i]);
    effect();
  }
  effects_.clear();
  flushing_ = false;
}

void App::notify(EntityId id) {
  ++notify_count_;
  push_effect([this, id] {
    request_frame();
    deliver(id, std::nullopt, nullptr);
  });
}

void App::emit(EntityId source, std::type_index type, std::shared_ptr<const void> event) {
  push_effect([this, source, type, event = std::move(event)] { deliver(source, type, event.get()); });
}

void App::deliver(EntityId source, std::optional<std::type_index> type, const void* event) {
  // Subscribers may subscribe or unsubscribe while being called: call a snapshot and skip
  // those removed meanwhile.
  std::vector<std::pair<uint64_t, std::shared_ptr<std::function<void(const void*)>>>> targets;
  for (const auto& s : subscribers_) {
    if (s.source == source && s.type == type) targets.emplace_back(s.id, s.fn);
  }
  for (auto& [id, fn] : targets) {
    bool still = std::any_of(subscribers_.begin(), subscribers_.end(), [&](const Subscriber& s) { return s.id == id; });
    if (still) (*fn)(event);
  }
}

Subscription App::add_subscriber(EntityId source, std::type_index type, std::function<void(const void*)> fn) {
  uint64_t id = ++last_subscription_id_;
  subscribers_.push_back({id, source, type, std::make_shared<std::function<void(const void*)>>(std::move(fn))});
  return Subscription(link_, id);
}

Subscription App::add_observer(EntityId source, std::function<void()> fn) {
  uint64_t id = ++last_subscription_id_;
  subscribers_.push_back({id, source, std::nullopt,
                          std::make_shared<std::function<void(const void*)>>([f = std::move(fn)](const void*) { f(); })});
  return Subscription(link_, id);
}

void App::remove_subscription(uint64_t id) {
  std::erase_if(subscribers_, [id](const Subscriber& s) { return s.id == id; });
}

void App::request_frame() {
  if (frame_requested_) return;
  frame_requested_ = true;
  ++frame_request_count_;
  if (frame_hook_) frame_hook_();
}

void App::run_in_background(Task work, Task done) {
  uint64_t job = ++last_job_id_;
  pending_done_.emplace(job, std::move(done));
  // The completion only carries the job number back: the UI-side continuation never leaves the
  // UI thread, and is dropped with the App when the App goes first.
  // The pool side holds no pointer to the App: when jobs are left running at exit, their
  // completions go to a closed queue.
  auto work_box = std::make_shared<Task>(std::move(work));
  background_.spawn([fg = foreground_.sender(), work_box, job, this_app = this]() {
    (*work_box)();
    *work_box = nullptr;
    fg.post([this_app, job] {
      // Runs only from this App's own queue, so the App is alive here.
      App* self = this_app;
      auto& pending = self->pending_done_;
      auto it = pending.find(job);
      if (it == pending.end()) return;
      Task done_task = std::move(it->second);
      pending.erase(it);
      done_task();
    });
  });
}

uint64_t App::add_timer(std::chrono::nanoseconds delay, Task task) {
  int64_t due = clock_->monotonic_ns() + std::max<int64_t>(0, delay.count());
  uint64_t seq = ++last_timer_seq_;
  timers_.emplace(std::make_pair(due, seq), std::move(task));
  wake();
  return seq;
}

size_t App::fire_due_timers() {
  size_t fired = 0;
  int64_t now = clock_->monotonic_ns();
  // Only timers due now; those they add run on a later pass.
  std::vector<Task> due;
  while (!timers_.empty() && timers_.begin()->first.first <= now) {
    due.push_back(std::move(timers_.begin()->second));
    timers_.erase(timers_.begin());
  }
  for (auto& t : due) {
    t();
    ++fired;
  }
  return fired;
}

size_t App::run_pending() {
  size_t total = 0;
  for (;;) {
    size_t ran = foreground_.run_pending();
    ran += fire_due_timers();
    if (ran == 0) return total;
    total += ran;
  }
}

std::optional<std::chrono::nanoseconds> App::time_to_next_timer() const {
  if (timers_.empty()) return std::nullopt;
  int64_t left = timers_.begin()->first.first - clock_->monotonic_ns();
  return std::chrono::nanoseconds(std::max<int64_t>(0, left));
}

void App::set_wake(std::function<void()> wake) {
  wake_ = wake;
  foreground_.set_wake(std::move(wake));
}

void App::wake() {
  if (wake_) wake_();
}

}  // namespace velto::ui
