/*
 * Holds a thread-local override of the stamp time; each ChangeTime restores the value it replaced,
 * so nested ones unwind in order.
 */
#include "storage/change_time.hpp"

#include "core/clock.hpp"

namespace velto {
namespace {

thread_local std::optional<int64_t> t_change_time;

}  // namespace

int64_t change_time() { return t_change_time ? *t_change_time : now_unix_ms(); }

ChangeTime::ChangeTime(int64_t made_at_ms) : before_(t_change_time) { t_change_time = made_at_ms; }
ChangeTime::~ChangeTime() { t_change_time = before_; }

}  // namespace velto
