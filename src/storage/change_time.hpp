#pragma once
// The time a change of the plan was made, for what its write stamps: the record rows'
// `updated_at` and the queued operations' time. A change made in the window may wait for the
// store (another program holds the file, earlier saves go first); it is stamped with the moment
// it was made, taken where it was made, not with the moment the store took it.

#include <cstdint>
#include <optional>

namespace velto {

// The time the writes of this thread stamp: the one a `ChangeTime` in force gives, else now
// (the process clock).
int64_t change_time();

// While one is held, the writes of this thread stamp `made_at_ms` (Unix ms).
class ChangeTime {
 public:
  explicit ChangeTime(int64_t made_at_ms);
  ~ChangeTime();
  ChangeTime(const ChangeTime&) = delete;
  ChangeTime& operator=(const ChangeTime&) = delete;

 private:
  std::optional<int64_t> before_;
};

}  // namespace velto
