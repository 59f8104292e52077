#pragma once
// The injectable clock: wall time, monotonic time and the local calendar date and time.
//
// Everything that asks "what time is it" goes through `clock()`, so tests can pin now
// with a FixedClock. Local time uses the process time zone (`TZ`); tests pin `TZ` with
// ScopedTimeZone.

#include <cstdint>
#include <memory>
#include <string>

namespace velto {

// A broken-down local (or UTC) date and time.
struct CivilTime {
  int64_t year = 1970;
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;   // 0..59
  int second = 0;   // 0..60
  int iso_weekday = 4;  // 1 = Monday .. 7 = Sunday
  int64_t utc_offset_seconds = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Unix milliseconds.
  virtual int64_t now_unix_ms() const = 0;
  // Monotonic nanoseconds from an arbitrary origin.
  virtual int64_t monotonic_ns() const = 0;
};

class SystemClock final : public Clock {
 public:
  int64_t now_unix_ms() const override;
  int64_t monotonic_ns() const override;
};

// A clock that stands still until told to move; the monotonic reading moves with it.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(int64_t unix_ms) : unix_ms_(unix_ms) {}
  int64_t now_unix_ms() const override { return unix_ms_; }
  int64_t monotonic_ns() const override { return mono_ns_; }
  void set(int64_t unix_ms) { unix_ms_ = unix_ms; }
  void advance_ms(int64_t ms) {
    unix_ms_ += ms;
    mono_ns_ += ms * 1'000'000;
  }

 private:
  int64_t unix_ms_;
  int64_t mono_ns_ = 0;
};

// The clock in force for the process.
const Clock& clock();

// Replaces the process clock for the lifetime of this object (tests).
class ScopedClock {
 public:
  explicit ScopedClock(const Clock& c);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  const Clock* previous_;
};

// Sets `TZ` for the lifetime of this object and restores it afterwards (tests).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_previous_ = false;
  std::string previous_;
};

// Local civil time of a Unix instant in the process time zone.
CivilTime local_time_at(int64_t unix_ms);
// UTC civil time of a Unix instant.
CivilTime utc_time_at(int64_t unix_ms);
// Local civil time now, from the process clock.
CivilTime local_now();
// Unix milliseconds now, from the process clock.
inline int64_t now_unix_ms() { return clock().now_unix_ms(); }

}  // namespace velto
