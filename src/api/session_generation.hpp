#pragma once
// Session generations: sign-in and sign-out start a new one, and work begun under an older
// generation (a sync run, a profile load) must leave no trace once the new one has begun.
//
// The controller holds one `SessionGeneration` and bumps it before it deletes or replaces the
// session file; a sign-in bumps it inside the store transaction that empties (or hands over)
// the plan, and takes the bump back when that transaction fails, so a sign-in that does not
// go ahead leaves the running session's work current. A run carries a `SessionGuard` (the
// shared counter and the generation it started under) and asks it inside each store
// transaction, and under the session file's lock before writing that file. Since the reset
// and the file change hold those same locks around the bump, a write either lands before them
// (and is wiped or replaced by them) or sees the bump and writes nothing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/error.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// The error of a write refused because the session changed since the work began.
inline constexpr std::string_view kSessionChangedText = "the session changed; the result was dropped";

class SessionGeneration {
 public:
  SessionGeneration() = default;
  SessionGeneration(const SessionGeneration&) = delete;
  SessionGeneration& operator=(const SessionGeneration&) = delete;

  uint64_t current() const noexcept { return value_.load(std::memory_order_seq_cst); }
  // Starts a new generation and gives it.
  uint64_t bump() noexcept { return value_.fetch_add(1, std::memory_order_seq_cst) + 1; }
  // Undoes the bump that gave `bumped` when no other bump came since, so the generation
  // before it is current again (a change of session that did not go ahead). False otherwise.
  bool take_back(uint64_t bumped) noexcept {
    return bumped > 0 && value_.compare_exchange_strong(bumped, bumped - 1, std::memory_order_seq_cst);
  }

 private:
  std::atomic<uint64_t> value_{0};
};

class SessionGuard {
 public:
  // The guard of work that starts now, under the counter's current generation.
  static SessionGuard starting_now(std::shared_ptr<const SessionGeneration> counter) {
    const uint64_t generation = counter ? counter->current() : 0;
    return SessionGuard(std::move(counter), generation);
  }
  // A guard of work begun under `generation`; without a counter it always holds.
  SessionGuard(std::shared_ptr<const SessionGeneration> counter, uint64_t generation)
      : counter_(std::move(counter)), generation_(generation) {}
  // A guard that always holds (work outside any session, tests of other parts).
  SessionGuard() = default;

  uint64_t generation() const noexcept { return generation_; }
  const std::shared_ptr<const SessionGeneration>& counter() const noexcept { return counter_; }
  bool is_current() const noexcept { return !counter_ || counter_->current() == generation_; }

  // Runs `fn()` (returning Status or Result<T>) as one store transaction when the
  // generation is still current, asked inside the transaction with the store's lock held;
  // otherwise it fails with kSessionChangedText and `fn` does not run.
  template <class F>
  auto write(const LocalStore& store, F&& fn) const -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    return store.transaction([&]() -> R {
      if (!is_current()) return R(std::unexpected(Error(std::string(kSessionChangedText))));
      return fn();
    });
  }

 private:
  std::shared_ptr<const SessionGeneration> counter_;
  uint64_t generation_ = 0;
};

// Whether `error` is the refusal of a write after the session changed.
inline bool is_session_changed(const Error& error) { return error.text() == kSessionChangedText; }

}  // namespace velto
