#pragma once
// One background call to the service: a move-only, run-once unit of work.
//
// A job owns copies of everything its call needs (its `ApiClient` copy shares the one HTTP
// client with every other copy). It runs once on a pool thread of the background executor,
// blocking that thread for the exchange; then it lets go of its client copy and inputs and only
// after that hands the call's result back. Running it a second time is a broken invariant and
// ends the process.

#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace velto {

namespace detail {
[[noreturn]] void api_job_ran_twice(std::string_view job_name);
}  // namespace detail

template <class R>
class ApiJob {
 public:
  using Result = R;

  // `call` holds the job's inputs (captured by value) and makes the call with them.
  ApiJob(std::string_view name, std::move_only_function<R()> call) : name_(name), call_(std::move(call)) {}

  ApiJob(ApiJob&&) noexcept = default;
  ApiJob& operator=(ApiJob&&) noexcept = default;
  ApiJob(const ApiJob&) = delete;
  ApiJob& operator=(const ApiJob&) = delete;

  // Runs the call; the inputs are gone by the time the result comes back.
  R operator()() {
    if (finished_) detail::api_job_ran_twice(name_);
    finished_ = true;
    auto inputs = std::exchange(call_, nullptr);
    if constexpr (std::is_void_v<R>) {
      inputs();
      inputs = nullptr;
    } else {
      R result = inputs();
      inputs = nullptr;
      return result;
    }
  }

  std::string_view name() const { return name_; }
  bool finished() const { return finished_; }
  // Whether the job still owns its client copy and inputs (only until it has run).
  bool holds_inputs() const { return static_cast<bool>(call_); }

 private:
  std::string_view name_;
  std::move_only_function<R()> call_;
  bool finished_ = false;
};

}  // namespace velto
