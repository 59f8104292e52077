/*
 * Tests the framework's entities, executors and timers through TestApp. Entities live in the app
 * and change only inside update closures, whose Context emits events, notifies, subscribes and
 * starts work. Subscribers and observers hear of this only after the outermost update ends, and
 * notifies in one turn share one frame request until frame_drawn. Background jobs run on a pool
 * and hand their results back to their entity on the UI thread, where run_until_parked drives
 * them. Results, timers and held jobs of an entity or App that is gone are dropped, and timers
 * follow a test clock moved by advance_clock.
 */
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui/framework/testing.hpp"

namespace velto::ui {
namespace {

using namespace std::chrono_literals;

// Events an Input emits; a subscription is made per event type, so a Submit handler never sees a
// Changed.
struct Submit {
  std::string text;
};
struct Changed {
  std::string text;
};

// State whose content shows whether a handler reads the entity as it was at the emit or after the
// whole update.
struct Input {
  std::string content;
};

// Holds its Subscription handles so each lasts as long as the Owner does, and logs what its
// handlers saw.
struct Owner {
  std::vector<std::string> log;
  std::vector<Subscription> subscriptions;
};

TEST(Entities, EventEmittedInsideAnUpdateReachesSubscriberAfterTheUpdate) {
  TestApp t;
  auto input = t.app().new_entity(Input{});
  auto owner = t.app().new_entity_with<Owner>([&](Context<Owner>& cx) {
    Owner o;
    // The returned handle goes into o, so the subscription outlives this constructor closure.
    o.subscriptions.push_back(cx.subscribe<Submit>(input, [](Owner& self, const Entity<Input>& src, const Submit& e, Context<Owner>&) {
      self.log.push_back("submit:" + e.text + " content:" + src.read().content);
    }));
    return o;
  });

  input.update([&](Input& in, Context<Input>& cx) {
    // Queued, not delivered: the handler runs after the update returns, so it reads the content
    // set on the next line.
    cx.emit(Submit{"hi"});
    in.content = "changed after emit";
    // Not delivered yet: still inside the update.
    EXPECT_TRUE(owner.read().log.empty());
  });
  ASSERT_EQ(owner.read().log.size(), 1u);
  EXPECT_EQ(owner.read().log[0], "submit:hi content:changed after emit");
}

TEST(Entities, NestedUpdatesDeliverAfterTheOutermostOneInOrder) {
  TestApp t;
  auto input = t.app().new_entity(Input{});
  std::vector<std::string> seen;
  auto owner = t.app().new_entity_with<Owner>([&](Context<Owner>& cx) {
    Owner o;
    o.subscriptions.push_back(cx.subscribe<Changed>(input, [&](Owner&, const Entity<Input>&, const Changed& e, Context<Owner>&) {
      seen.push_back("changed:" + e.text);
    }));
    o.subscriptions.push_back(cx.subscribe<Submit>(input, [&](Owner&, const Entity<Input>& src, const Submit&, Context<Owner>&) {
      seen.push_back("submit");
      // A subscriber clearing the input from inside its own update: the Changed it causes
      // arrives after this handler.
      src.update([](Input& in, Context<Input>& icx) {
        in.content.clear();
        icx.emit(Changed{""});
      });
      seen.push_back("submit handled");
    }));
    return o;
  });
  // The outer update on owner wraps the one on input, so delivery waits for owner.update to end,
  // not the inner update.
  owner.update([&](Owner&, Context<Owner>&) {
    input.update([](Input&, Context<Input>& cx) {
      cx.emit(Changed{"a"});
      cx.emit(Submit{"a"});
    });
    EXPECT_TRUE(seen.empty());
  });
  // Changed{"a"} and Submit{"a"} arrive in emit order; the Changed from the handler's own nested
  // update is queued behind the running handler, so "submit handled" comes before "changed:".
  EXPECT_EQ(seen, (std::vector<std::string>{"changed:a", "submit", "submit handled", "changed:"}));
}

TEST(Entities, SubscriptionEndsWithItsHandleOrEitherEntity) {
  TestApp t;
  int calls = 0;
  auto input = t.app().new_entity(Input{});
  auto emit = [&] { input.update([](Input&, Context<Input>& cx) { cx.emit(Submit{}); }); };
  {
    auto owner = t.app().new_entity(Owner{});
    // update hands back the closure's value, which carries the Subscription out of the update.
    Subscription sub = owner.update([&](Owner&, Context<Owner>& cx) {
      return cx.subscribe<Submit>(input, [&](Owner&, const Entity<Input>&, const Submit&, Context<Owner>&) { ++calls; });
    });
    emit();
    EXPECT_EQ(calls, 1);
    // Another event type does not reach it.
    input.update([](Input&, Context<Input>& cx) { cx.emit(Changed{}); });
    EXPECT_EQ(calls, 1);
    // Resetting the handle ends the subscription at once, so the next emit leaves calls at 1.
    sub.reset();
    emit();
    EXPECT_EQ(calls, 1);
    // This subscription is held by the owner's vector instead, so it ends only with the owner.
    owner.update([&](Owner& o, Context<Owner>& cx) {
      o.subscriptions.push_back(cx.subscribe<Submit>(input, [&](Owner&, const Entity<Input>&, const Submit&, Context<Owner>&) { ++calls; }));
    });
    emit();
    EXPECT_EQ(calls, 2);
  }
  // The owner is gone (its subscriptions with it).
  emit();
  EXPECT_EQ(calls, 2);
}

TEST(Entities, NotifiesInOneTurnMakeOneFrame) {
  TestApp t;
  int frames_hooked = 0;
  t.app().set_frame_hook([&] { ++frames_hooked; });
  auto e = t.app().new_entity(Input{});
  e.update([](Input&, Context<Input>& cx) {
    cx.notify();
    cx.notify();
  });
  e.update([](Input&, Context<Input>& cx) { cx.notify(); });
  // Three notifies over two updates ask for a frame once: one is already requested and not yet
  // drawn.
  EXPECT_EQ(t.app().notify_count(), 3u);
  EXPECT_EQ(t.app().frame_request_count(), 1u);
  EXPECT_EQ(frames_hooked, 1);
  // Marks the frame drawn, so the next notify asks again and the request count becomes 2.
  t.app().frame_drawn();
  e.update([](Input&, Context<Input>& cx) { cx.notify(); });
  EXPECT_EQ(t.app().frame_request_count(), 2u);
  // An update that does not notify asks for nothing.
  t.app().frame_drawn();
  e.update([](Input& in, Context<Input>&) { in.content = "x"; });
  EXPECT_FALSE(t.app().frame_requested());
}

TEST(Entities, ObserversSeeNotifies) {
  TestApp t;
  auto input = t.app().new_entity(Input{});
  int seen = 0;
  auto owner = t.app().new_entity(Owner{});
  Subscription s = owner.update([&](Owner&, Context<Owner>& cx) {
    // observe runs its handler on each notify of input; it takes no events.
    return cx.observe(input, [&](Owner&, const Entity<Input>&, Context<Owner>&) { ++seen; });
  });
  input.update([](Input&, Context<Input>& cx) { cx.notify(); });
  EXPECT_EQ(seen, 1);
}

TEST(Entities, WeakHandleUpgradesOnlyWhileTheEntityLives) {
  TestApp t;
  WeakEntity<Input> weak;
  {
    auto e = t.app().new_entity(Input{"x"});
    weak = e.downgrade();
    ASSERT_TRUE(weak.upgrade());
    // Through a weak handle, update gives an optional of the closure's result: "x" has size 1.
    auto len = weak.update([](Input& in, Context<Input>&) { return in.content.size(); });
    EXPECT_EQ(len, std::optional<size_t>(1));
  }
  EXPECT_FALSE(weak.upgrade());
  // Once the entity is gone, update gives an empty result even for a closure that returns nothing.
  EXPECT_FALSE(weak.update([](Input&, Context<Input>&) {}));
}

TEST(Entities, UpdatesRunAfterTheAppIsGoneDoNothing) {
  WeakEntity<Input> weak;
  std::optional<Entity<Input>> strong;
  {
    TestApp t;
    strong = t.app().new_entity(Input{});
    weak = strong->downgrade();
  }
  // A strong handle is still held, yet with the App gone the update runs nothing.
  EXPECT_FALSE(weak.update([](Input&, Context<Input>&) {}));
}

struct Job {
  std::string result;
  int done = 0;
};

TEST(Executors, BackgroundResultIsAppliedOnTheUiThread) {
  TestApp t;
  auto e = t.app().new_entity(Job{});
  auto ui_thread = std::this_thread::get_id();
  std::thread::id job_thread;
  e.update([&](Job&, Context<Job>& cx) {
    // The first closure runs on the pool; the second gets its result, the entity and a Context on
    // the UI thread.
    cx.spawn_background([&job_thread] {
      job_thread = std::this_thread::get_id();
      return std::string("answer");
    }, [&](Job& j, std::string r, Context<Job>&) {
      EXPECT_EQ(std::this_thread::get_id(), ui_thread);
      j.result = std::move(r);
    });
  });
  ASSERT_TRUE(t.run_until_parked());
  EXPECT_NE(job_thread, ui_thread);
  EXPECT_EQ(e.read().result, "answer");
}

TEST(Executors, ResultForAGoneEntityIsDropped) {
  TestApp t;
  int applied = 0;
  auto ran = std::make_shared<std::atomic<bool>>(false);
  {
    auto e = t.app().new_entity(Job{});
    e.update([&](Job&, Context<Job>& cx) {
      // Both shapes: a job with a result and a void job whose completion takes none. The jobs
      // still run, but the entity is gone by then, so neither completion applies.
      cx.spawn_background([ran] { ran->store(true); return 1; }, [&](Job&, int, Context<Job>&) { ++applied; });
      cx.spawn_background([] {}, [&](Job&, Context<Job>&) { ++applied; });
    });
  }
  ASSERT_TRUE(t.run_until_parked());
  EXPECT_TRUE(ran->load());
  EXPECT_EQ(applied, 0);
}

// Spawns eight jobs on `e` that each wait until all eight have started (up to five seconds):
// a pool that gives them fewer than eight threads at once never finishes them. Each job that saw
// all eight counts one into Job::done.
void spawn_eight_waiting_for_each_other(Entity<Job>& e, const std::shared_ptr<std::atomic<int>>& gate) {
  e.update([&](Job&, Context<Job>& cx) {
    for (int i = 0; i < 8; ++i) {
      cx.spawn_background([gate] {
        gate->fetch_add(1);
        auto until = std::chrono::steady_clock::now() + 5s;
        while (gate->load() < 8 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        // True only if all eight jobs were running together before the five seconds ran out.
        return gate->load() >= 8;
      }, [](Job& j, bool all, Context<Job>&) { j.done += all ? 1 : 0; });
    }
  });
}

TEST(Executors, EightBlockingJobsRunAtOnce) {
  TestApp t;
  auto e = t.app().new_entity(Job{});
  auto gate = std::make_shared<std::atomic<int>>(0);
  spawn_eight_waiting_for_each_other(e, gate);
  ASSERT_TRUE(t.run_until_parked());
  // Eight means every job saw all eight started; with fewer threads the jobs would time out and
  // leave done below 8.
  EXPECT_EQ(e.read().done, 8);
}

// Held jobs wait without a thread; on resume each gets one, as if spawned then. Jobs still held
// when the App goes are dropped.
TEST(Executors, HeldJobsWaitUntilResumedThenRunAtOnce) {
  TestApp t;
  auto e = t.app().new_entity(Job{});
  auto gate = std::make_shared<std::atomic<int>>(0);
  t.app().background().hold();
  spawn_eight_waiting_for_each_other(e, gate);
  // Time for a job to start if holding did not stop it; none may have touched the gate.
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(gate->load(), 0);
  EXPECT_EQ(t.app().background().outstanding(), 8u);

  // Each held job now gets a thread as if spawned now, so all eight meet at the gate.
  t.app().background().resume();
  ASSERT_TRUE(t.run_until_parked());
  EXPECT_EQ(e.read().done, 8);

  auto later = std::make_shared<std::atomic<bool>>(false);
  // After resume the pool takes new jobs normally.
  t.app().spawn_detached([later] { later->store(true); });
  ASSERT_TRUE(t.run_until_parked());
  EXPECT_TRUE(later->load());

  auto never = std::make_shared<std::atomic<bool>>(false);
  {
    // This App is dropped while still holding, so its detached job never runs.
    TestApp held;
    held.app().background().hold();
    held.app().spawn_detached([never] { never->store(true); });
  }
  EXPECT_FALSE(never->load());
}

TEST(Executors, DetachedJobRunsAndResultIsIgnored) {
  TestApp t;
  auto ran = std::make_shared<std::atomic<int>>(0);
  // The returned value is dropped; the counter goes 0 to 1 here and up by 5 in the next job,
  // making 6.
  t.app().spawn_detached([ran] { return ran->fetch_add(1); });
  // A move-only job is accepted too.
  t.app().spawn_detached([ran, owned = std::make_unique<int>(5)] { ran->fetch_add(*owned); });
  ASSERT_TRUE(t.run_until_parked());
  EXPECT_EQ(ran->load(), 6);
}

// What a detached job captures goes on the pool's thread, never on the caller's: a job that
// carries the window's old plan away to be freed must not free it on the UI thread when the pool
// ran it before spawn_detached returned. Caller and pool share one core, so the pool's thread
// often runs the job the moment it is woken, inside the call.
TEST(Executors, ADetachedJobsCapturesAreFreedOnThePool) {
  // Pins this thread to the first CPU it may use; the TestApp's pool threads, created later, start
  // with the same affinity.
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  // Restores the original CPU set on every exit from the test, including a failed ASSERT.
  struct Unpin {
    cpu_set_t cpus;
    ~Unpin() { (void)sched_setaffinity(0, sizeof cpus, &cpus); }
  } unpin{before};
  // Counts a destruction on the spawning thread. The move constructor empties the source, so
  // moved-from copies never count; only the copy stored in the job can.
  struct FreedOn {
    std::thread::id caller;
    std::shared_ptr<std::atomic<int>> on_caller;
    FreedOn(std::thread::id c, std::shared_ptr<std::atomic<int>> n) : caller(c), on_caller(std::move(n)) {}
    FreedOn(FreedOn&& other) noexcept : caller(other.caller), on_caller(std::move(other.on_caller)) {}
    ~FreedOn() {
      if (on_caller && std::this_thread::get_id() == caller) on_caller->fetch_add(1);
    }
  };
  auto on_caller = std::make_shared<std::atomic<int>>(0);
  {
    TestApp t;  // its pool's threads share the one core
    for (int i = 0; i < 2000; ++i) {
      // 2000 spawns on a shared core make it likely the pool runs some job before spawn_detached
      // returns; draining every 100 keeps the queue short.
      t.app().spawn_detached([freed = FreedOn(std::this_thread::get_id(), on_caller)] {});
      if (i % 100 == 99) {
        ASSERT_TRUE(t.run_until_parked());
      }
    }
    ASSERT_TRUE(t.run_until_parked());
  }
  // Zero means no stored capture was destroyed on the spawning thread.
  EXPECT_EQ(on_caller->load(), 0);
}

TEST(Executors, DroppingTheAppWithJobsInFlightIsSafe) {
  // A job still running when the App goes: the App waits for it and drops its completion.
  auto started = std::make_shared<std::atomic<bool>>(false);
  int applied = 0;
  {
    TestApp t;
    auto e = t.app().new_entity(Job{});
    e.update([&](Job&, Context<Job>& cx) {
      cx.spawn_background([started] {
        started->store(true);
        std::this_thread::sleep_for(20ms);
        return 1;
      }, [&](Job&, int, Context<Job>&) { ++applied; });
    });
    while (!started->load()) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(applied, 0);
}

TEST(Executors, JobsLeftRunningAtExitFinishIntoNothing) {
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  int applied = 0;
  {
    TestApp t;
    // The App's destruction no longer waits for this job; it is still looping when the scope ends.
    t.app().leave_jobs_running_at_exit(true);
    auto e = t.app().new_entity(Job{});
    e.update([&](Job&, Context<Job>& cx) {
      cx.spawn_background([started, release, finished] {
        started->store(true);
        while (!release->load()) std::this_thread::sleep_for(1ms);
        finished->store(true);
        return 1;
      }, [&](Job&, int, Context<Job>&) { ++applied; });
    });
    while (!started->load()) std::this_thread::sleep_for(1ms);
  }
  // The App is gone while its job still runs; the job then completes without anyone to tell.
  release->store(true);
  while (!finished->load()) std::this_thread::sleep_for(1ms);
  // Gives a late completion time to land before checking that none was applied.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(applied, 0);
}

TEST(Executors, ForegroundPostFromAnotherThreadWakesTheHost) {
  TestApp t;
  std::atomic<int> wakes = 0;
  t.app().set_wake([&] { wakes.fetch_add(1); });
  int ran = 0;
  // A post from another thread calls the wake hook but does not run the task; run_pending on this
  // thread does.
  std::thread([&] { t.app().foreground().post([&] { ++ran; }); }).join();
  EXPECT_GE(wakes.load(), 1);
  EXPECT_EQ(ran, 0);
  t.app().run_pending();
  EXPECT_EQ(ran, 1);
}

struct Splash {
  int ticks = 0;
  int64_t started_ns = 0;
  bool finished = false;
};

TEST(Timers, TickerRunsEvery33MsUntilItStops) {
  TestApp t;
  auto splash = t.app().new_entity(Splash{});
  splash.update([](Splash& s, Context<Splash>& cx) {
    s.started_ns = cx.app().clock().monotonic_ns();
    // Returning true keeps the ticker, false stops it for good.
    cx.every(33ms, [](Splash& sp, Context<Splash>& c) {
      ++sp.ticks;
      // 1'200'000'000 ns is 1200 ms after the start.
      if (c.app().clock().monotonic_ns() - sp.started_ns >= 1'200'000'000) {
        sp.finished = true;
        return false;
      }
      c.notify();
      return true;
    });
  });
  // The first tick is due 33 ms after the start, so 32 ms gives none and one more gives the first.
  t.advance_clock(32ms);
  EXPECT_EQ(splash.read().ticks, 0);
  t.advance_clock(1ms);
  EXPECT_EQ(splash.read().ticks, 1);
  t.advance_clock(1200ms);
  EXPECT_TRUE(splash.read().finished);
  EXPECT_EQ(splash.read().ticks, 37);  // 37 × 33 = 1221 is the first tick at or past 1200 ms
  // A stopped ticker fires no more and leaves no timer pending.
  t.advance_clock(1000ms);
  EXPECT_EQ(splash.read().ticks, 37);
  EXPECT_FALSE(t.app().time_to_next_timer());
}

TEST(Timers, TimerOfAGoneEntityDoesNothing) {
  TestApp t;
  int fired = 0;
  {
    auto e = t.app().new_entity(Splash{});
    e.update([&](Splash&, Context<Splash>& cx) { cx.after(10ms, [&](Splash&, Context<Splash>&) { ++fired; }); });
    // The timer is still pending when the entity is dropped at the brace; moving past 10 ms fires
    // nothing.
    EXPECT_EQ(t.app().time_to_next_timer(), std::optional<std::chrono::nanoseconds>(10ms));
  }
  t.advance_clock(20ms);
  EXPECT_EQ(fired, 0);
}

TEST(Timers, TaskCanWaitForAJobThenATimer) {
  TestApp t;
  auto e = t.app().new_entity(Job{});
  e.update([](Job&, Context<Job>& cx) {
    cx.spawn_background([] { return std::string("fetched"); }, [](Job& j, std::string r, Context<Job>& c) {
      j.result = r;
      // Set inside the completion, this timer counts 500 ms of test clock from then, so it needs
      // the advance below.
      c.after(500ms, [](Job& jj, Context<Job>&) { jj.result += " then waited"; });
    });
  });
  ASSERT_TRUE(t.run_until_parked());
  EXPECT_EQ(e.read().result, "fetched");
  t.advance_clock(500ms);
  EXPECT_EQ(e.read().result, "fetched then waited");
}

}  // namespace
}  // namespace velto::ui
