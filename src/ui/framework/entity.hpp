#pragma once
// Entities: state objects owned by reference-counted handles, updated on the UI thread.
//
// `Entity<T>` is a strong handle, `WeakEntity<T>` a weak one (`upgrade()` gives nothing once
// the entity is gone). `update(fn(T&, Context<T>&))` gives exclusive access; notifies, events and
// subscriber calls raised inside an update are delivered after the outermost update returns,
// in the order they were raised. `App` owns the executors, the timers and the redraw hook.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/clock.hpp"
#include "ui/framework/executor.hpp"

namespace velto::ui {

class App;
template <class T> class Entity;
template <class T> class WeakEntity;
template <class T> class Context;

using EntityId = uint64_t;
using Task = std::move_only_function<void()>;

namespace detail {

// Lets handles and subscriptions find their App while it lives (UI thread only).
struct AppLink {
  App* app = nullptr;
};

struct EntityCellBase {
  EntityId id = 0;
  std::shared_ptr<AppLink> link;
  bool borrowed = false;
};

template <class T>
struct EntityCell : EntityCellBase {
  std::optional<T> value;
};

// A broken invariant: the process ends at once, without unwinding.
[[noreturn]] void fatal(const char* what);

}  // namespace detail

// RAII handle of an event subscription or an observation: dropping it ends it.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::shared_ptr<detail::AppLink> link, uint64_t id) : link_(std::move(link)), id_(id) {}
  Subscription(Subscription&& o) noexcept : link_(std::move(o.link_)), id_(std::exchange(o.id_, 0)) {}
  Subscription& operator=(Subscription&& o) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }

  void reset();
  bool active() const { return id_ != 0; }

 private:
  std::shared_ptr<detail::AppLink> link_;
  uint64_t id_ = 0;
};

class App {
 public:
  explicit App(const Clock& clock = velto::clock());
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // A new entity holding `value`.
  template <class T>
  Entity<T> new_entity(T value);
  // A new entity built by `build(Context<T>&) -> T`, which may already subscribe and spawn.
  template <class T, class Build>
  Entity<T> new_entity_with(Build&& build);

  const Clock& clock() const { return *clock_; }
  ForegroundExecutor& foreground() { return foreground_; }
  BackgroundExecutor& background() { return background_; }
  // At exit, leave jobs still running behind instead of waiting for them (the application sets
  // this; their results are dropped). By default the App waits for running jobs.
  void leave_jobs_running_at_exit(bool leave) { background_.detach_on_shutdown(leave); }

  // UI thread: runs queued foreground tasks and due timers until none is left; returns how many ran.
  size_t run_pending();
  // Time until the next timer is due (zero when one is due), or nothing without timers.
  std::optional<std::chrono::nanoseconds> time_to_next_timer() const;
  // Any thread: called when foreground work or a timer arrives; the host then calls run_pending()
  // on the UI thread and re-arms its timeout from time_to_next_timer().
  void set_wake(std::function<void()> wake);

  // Redraws: several requests before the host draws make one frame.
  void request_frame();
  // Called once whenever a frame becomes wanted.
  void set_frame_hook(std::function<void()> hook) { frame_hook_ = std::move(hook); }
  bool frame_requested() const { return frame_requested_; }
  // The host drew the frame.
  void frame_drawn() { frame_requested_ = false; }
  uint64_t notify_count() const { return notify_count_; }
  uint64_t frame_request_count() const { return frame_request_count_; }

  // Runs `job` on the background executor and drops its result. The job may be move-only: the
  // pool's queue holds it boxed. The queue holds the only share of it, so the job and what it
  // captures go on the pool's thread (a job that only carries old data there to be freed is
  // never freed by the caller, even when the pool ran it before this returned).
  template <class Job>
  void spawn_detached(Job job) {
    auto box = std::make_shared<Job>(std::move(job));
    background_.spawn([box = std::move(box)]() mutable { (void)(*box)(); });
  }
  // Runs `task` after the outermost update (now, when no update is running).
  void defer(Task task);
  bool in_update() const { return update_depth_ > 0; }

  // --- Used by the entity templates. ---
  EntityId next_entity_id() { return ++last_entity_id_; }
  const std::shared_ptr<detail::AppLink>& link() const { return link_; }
  void begin_update(detail::EntityCellBase& cell);
  void end_update(detail::EntityCellBase& cell);
  void notify(EntityId id);
  void emit(EntityId source, std::type_index type, std::shared_ptr<const void> event);
  Subscription add_subscriber(EntityId source, std::type_index type, std::function<void(const void*)> fn);
  Subscription add_observer(EntityId source, std::function<void()> fn);
  void remove_subscription(uint64_t id);
  // Runs `work` on a pool thread, then `done` on the UI thread (dropped when the App is gone).
  void run_in_background(Task work, Task done);
  uint64_t add_timer(std::chrono::nanoseconds delay, Task task);

 private:
  struct Subscriber {
    uint64_t id;
    EntityId source;
    std::optional<std::type_index> type;  // nothing: an observer of notifies
    std::shared_ptr<std::function<void(const void*)>> fn;
  };
  struct Timer {
    int64_t due_ns;
    uint64_t seq;
    Task task;
  };

  void push_effect(Task effect);
  void flush_effects();
  void deliver(EntityId source, std::optional<std::type_index> type, const void* event);
  size_t fire_due_timers();
  void wake();

  const Clock* clock_;
  std::shared_ptr<detail::AppLink> link_;
  ForegroundExecutor foreground_;
  BackgroundExecutor background_;  // after foreground_: joined before the queue goes

  int update_depth_ = 0;
  bool flushing_ = false;
  std::vector<Task> effects_;
  EntityId last_entity_id_ = 0;
  uint64_t last_subscription_id_ = 0;
  std::vector<Subscriber> subscribers_;
  uint64_t last_job_id_ = 0;
  std::unordered_map<uint64_t, Task> pending_done_;
  std::multimap<std::pair<int64_t, uint64_t>, Task> timers_;
  uint64_t last_timer_seq_ = 0;
  std::function<void()> wake_;
  std::function<void()> frame_hook_;
  bool frame_requested_ = false;
  uint64_t notify_count_ = 0;
  uint64_t frame_request_count_ = 0;
};

template <class T>
class Entity {
 public:
  Entity() = default;
  explicit Entity(std::shared_ptr<detail::EntityCell<T>> cell) : cell_(std::move(cell)) {}

  EntityId id() const { return cell_->id; }
  explicit operator bool() const { return cell_ != nullptr; }
  WeakEntity<T> downgrade() const { return WeakEntity<T>(cell_); }
  const T& read() const { return *cell_->value; }

  // Runs f(T&, Context<T>&) with exclusive access and returns its result.
  template <class F>
  decltype(auto) update(F&& f) const {
    App* app = cell_->link->app;
    if (app == nullptr) detail::fatal("entity updated after its App is gone");
    struct Guard {
      App& app;
      detail::EntityCellBase& cell;
      ~Guard() { app.end_update(cell); }
    } guard{*app, *cell_};
    app->begin_update(*cell_);
    Context<T> cx(*app, cell_);
    return std::invoke(std::forward<F>(f), *cell_->value, cx);
  }

  friend bool operator==(const Entity& a, const Entity& b) { return a.cell_ == b.cell_; }

 private:
  template <class U> friend class Context;
  std::shared_ptr<detail::EntityCell<T>> cell_;
};

template <class T>
class WeakEntity {
 public:
  WeakEntity() = default;
  explicit WeakEntity(const std::shared_ptr<detail::EntityCell<T>>& cell) : cell_(cell) {}

  std::optional<Entity<T>> upgrade() const {
    auto c = cell_.lock();
    if (!c || !c->value || c->link->app == nullptr) return std::nullopt;
    return Entity<T>(std::move(c));
  }
  bool alive() const { return upgrade().has_value(); }
  // Both handles are of the same entity (or both of none).
  friend bool operator==(const WeakEntity& a, const WeakEntity& b) {
    return !a.cell_.owner_before(b.cell_) && !b.cell_.owner_before(a.cell_);
  }

  // Runs f when the entity (and its App) still exist: true, or the result, when it ran.
  template <class F>
  auto update(F&& f) const {
    using R = decltype(std::declval<Entity<T>&>().update(std::forward<F>(f)));
    auto e = upgrade();
    if constexpr (std::is_void_v<R>) {
      if (!e) return false;
      e->update(std::forward<F>(f));
      return true;
    } else {
      if (!e) return std::optional<std::decay_t<R>>();
      return std::optional<std::decay_t<R>>(e->update(std::forward<F>(f)));
    }
  }

 private:
  std::weak_ptr<detail::EntityCell<T>> cell_;
};

// What an update of an entity of type T can do besides changing it.
template <class T>
class Context {
 public:
  Context(App& app, std::shared_ptr<detail::EntityCell<T>> cell) : app_(&app), cell_(std::move(cell)) {}

  App& app() const { return *app_; }
  EntityId entity_id() const { return cell_->id; }
  Entity<T> entity() const { return Entity<T>(cell_); }
  WeakEntity<T> weak_entity() const { return WeakEntity<T>(cell_); }

  // Asks for a redraw (and calls observers) after the outermost update.
  void notify() { app_->notify(cell_->id); }

  // Delivers `event` to the subscribers of this entity for type E after the outermost update.
  template <class E>
  void emit(E event) {
    app_->emit(cell_->id, std::type_index(typeid(E)), std::make_shared<const E>(std::move(event)));
  }

  // f(T& self, const Entity<S>& source, const E& event, Context<T>& cx) for each event of type E
  // that `source` emits, while both entities exist and the subscription is held.
  template <class E, class S, class F>
  Subscription subscribe(const Entity<S>& source, F f) {
    WeakEntity<T> self = weak_entity();
    WeakEntity<S> src = source.downgrade();
    return app_->add_subscriber(source.id(), std::type_index(typeid(E)),
                                [self, src, f = std::move(f)](const void* event) mutable {
                                  auto s = src.upgrade();
                                  if (!s) return;
                                  self.update([&](T& t, Context<T>& cx) { f(t, *s, *static_cast<const E*>(event), cx); });
                                });
  }

  // f(T& self, const Entity<S>& source, Context<T>& cx) after each notify of `source`.
  template <class S, class F>
  Subscription observe(const Entity<S>& source, F f) {
    WeakEntity<T> self = weak_entity();
    WeakEntity<S> src = source.downgrade();
    return app_->add_observer(source.id(), [self, src, f = std::move(f)]() mutable {
      auto s = src.upgrade();
      if (!s) return;
      self.update([&](T& t, Context<T>& cx) { f(t, *s, cx); });
    });
  }

  // Runs job() on the background executor, then then(T&, R, Context<T>&) (or then(T&, Context<T>&)
  // for a job without result) on the UI thread; the result is dropped when the entity is gone.
  // The job must own copies of what it needs: it runs on a pool thread.
  template <class Job, class Then>
  void spawn_background(Job job, Then then) {
    using R = std::invoke_result_t<Job&>;
    WeakEntity<T> self = weak_entity();
    if constexpr (std::is_void_v<R>) {
      app_->run_in_background([j = std::move(job)]() mutable { j(); },
                              [self, th = std::move(then)]() mutable {
                                self.update([&](T& t, Context<T>& cx) { th(t, cx); });
                              });
    } else {
      auto slot = std::make_shared<std::optional<R>>();
      app_->run_in_background([j = std::move(job), slot]() mutable { slot->emplace(j()); },
                              [self, slot, th = std::move(then)]() mutable {
                                self.update([&](T& t, Context<T>& cx) { th(t, std::move(**slot), cx); });
                              });
    }
  }

  // f(T&, Context<T>&) once `delay` has passed on the App's clock, if the entity still exists.
  template <class F>
  void after(std::chrono::nanoseconds delay, F f) {
    WeakEntity<T> self = weak_entity();
    app_->add_timer(delay, [self, f = std::move(f)]() mutable { self.update(f); });
  }

  // f(T&, Context<T>&) -> bool every `interval` (each tick waits a full interval from the one
  // before), until f returns false or the entity is gone.
  template <class F>
  void every(std::chrono::nanoseconds interval, F f) {
    schedule_tick(*app_, weak_entity(), interval, std::make_shared<F>(std::move(f)));
  }

  // f(T&, Context<T>&) after the outermost update returns.
  template <class F>
  void defer(F f) {
    WeakEntity<T> self = weak_entity();
    app_->defer([self, f = std::move(f)]() mutable { self.update(f); });
  }

  template <class U>
  Entity<U> new_entity(U value) {
    return app_->new_entity<U>(std::move(value));
  }

 private:
  template <class F>
  static void schedule_tick(App& app, WeakEntity<T> self, std::chrono::nanoseconds interval, std::shared_ptr<F> f) {
    app.add_timer(interval, [&app, self, interval, f]() {
      auto again = self.update([&](T& t, Context<T>& cx) -> bool { return (*f)(t, cx); });
      if (again.value_or(false)) schedule_tick(app, self, interval, f);
    });
  }

  App* app_;
  std::shared_ptr<detail::EntityCell<T>> cell_;
};

template <class T>
Entity<T> App::new_entity(T value) {
  auto cell = std::make_shared<detail::EntityCell<T>>();
  cell->id = next_entity_id();
  cell->link = link_;
  cell->value.emplace(std::move(value));
  return Entity<T>(std::move(cell));
}

template <class T, class Build>
Entity<T> App::new_entity_with(Build&& build) {
  auto cell = std::make_shared<detail::EntityCell<T>>();
  cell->id = next_entity_id();
  cell->link = link_;
  begin_update(*cell);
  {
    Context<T> cx(*this, cell);
    cell->value.emplace(std::invoke(std::forward<Build>(build), cx));
  }
  end_update(*cell);
  return Entity<T>(std::move(cell));
}

}  // namespace velto::ui
