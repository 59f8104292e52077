/*
 * Implements the process clock and local-time lookup. The current Clock sits behind an atomic
 * pointer that ScopedClock swaps in and later restores. Local and UTC times convert Unix
 * milliseconds into CivilTime through localtime_r or gmtime_r. ScopedTimeZone changes TZ under a
 * mutex that its constructor and destructor share.
 */
#include "core/clock.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace velto {
namespace {

const SystemClock kSystemClock;
// A ScopedClock exchanges this pointer and stores the previous one back on destruction, so nested
// scopes restore properly when they end in reverse order.
std::atomic<const Clock*> g_clock{&kSystemClock};
std::mutex g_tz_mutex;

// Floor division for negative instants.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  // Rounds toward negative infinity: -1500 ms gives -2 seconds, not -1, so an instant just before
  // the epoch falls in the previous second.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

CivilTime from_tm(const std::tm& tm) {
  CivilTime c;
  c.year = static_cast<int64_t>(tm.tm_year) + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  c.hour = tm.tm_hour;
  c.minute = tm.tm_min;
  c.second = tm.tm_sec;
  // tm_wday counts Sunday as 0, while ISO numbering puts Sunday at 7.
  c.iso_weekday = tm.tm_wday == 0 ? 7 : tm.tm_wday;
  c.utc_offset_seconds = tm.tm_gmtoff;
  return c;
}

}  // namespace

int64_t SystemClock::now_unix_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::monotonic_ns() const {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

const Clock& clock() { return *g_clock.load(std::memory_order_acquire); }

ScopedClock::ScopedClock(const Clock& c) : previous_(g_clock.exchange(&c)) {}
ScopedClock::~ScopedClock() { g_clock.store(previous_); }

ScopedTimeZone::ScopedTimeZone(const std::string& tz) {
  std::lock_guard lock(g_tz_mutex);
  // The old value is copied into a std::string before setenv can replace the variable that
  // getenv's pointer refers to.
  if (const char* old = std::getenv("TZ")) {
    had_previous_ = true;
    previous_ = old;
  }
  setenv("TZ", tz.c_str(), 1);
  // tzset makes the C library read TZ again, so later localtime_r calls use the new zone.
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  std::lock_guard lock(g_tz_mutex);
  if (had_previous_) {
    setenv("TZ", previous_.c_str(), 1);
  } else {
    // When there was no TZ before, it is unset rather than set, leaving the environment as it was
    // found.
    unsetenv("TZ");
  }
  tzset();
}

CivilTime local_time_at(int64_t unix_ms) {
  std::time_t secs = static_cast<std::time_t>(floor_div(unix_ms, 1000));
  std::tm tm{};
  // A time the C library cannot convert gives a default CivilTime, which holds the epoch's fields.
  if (localtime_r(&secs, &tm) == nullptr) return CivilTime{};
  return from_tm(tm);
}

CivilTime utc_time_at(int64_t unix_ms) {
  std::time_t secs = static_cast<std::time_t>(floor_div(unix_ms, 1000));
  std::tm tm{};
  if (gmtime_r(&secs, &tm) == nullptr) return CivilTime{};
  return from_tm(tm);
}

CivilTime local_now() { return local_time_at(clock().now_unix_ms()); }

}  // namespace velto
