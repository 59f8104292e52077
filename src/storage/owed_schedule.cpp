/*
 * Keeps the owed-schedule mark and the sent-before-pull note in meta_kv and moves them through the
 * sync steps. schedule_owed_mark turns any stored text into a positive number or 0.
 * mark_schedule_owed raises the mark, and clear_schedule_owed drops it only while it still equals
 * the mark a send carried. owe_schedule_after_answer uses the mark and the note to decide whether
 * an answer owes the schedule again.
 */
#include "storage/owed_schedule.hpp"

#include <charconv>
#include <limits>
#include <string>

#include "storage/entity_savers.hpp"
#include "storage/snapshot.hpp"

namespace velto {
namespace {

// A mark this program did not write (not a positive number) still means owed.
constexpr int64_t kUnreadableMark = 0;

// The whole text must be the number: "12" gives 12, while "12a", "+12", "-3", "0" or a value past
// int64 give kUnreadableMark.
int64_t mark_from_text(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return kUnreadableMark;
  return value;
}

}  // namespace

Status mark_schedule_owed(const LocalStore& store) {
  return store.transaction([&]() -> Status {
    auto current = schedule_owed_mark(store);
    if (!current) return std::unexpected(std::move(current.error()));
    const int64_t before = current->value_or(0);
    // No mark and an unreadable mark both read as 0 and give 1; 41 gives 42; the largest int64
    // wraps to 1 instead of overflowing.
    const int64_t next = before == std::numeric_limits<int64_t>::max() ? 1 : before + 1;
    return meta_set(store, kMetaScheduleOwed, std::to_string(next));
  });
}

Result<std::optional<int64_t>> schedule_owed_mark(const LocalStore& store) {
  auto text = meta_get(store, kMetaScheduleOwed);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::optional<int64_t>();
  return std::optional<int64_t>(mark_from_text(**text));
}

Result<std::optional<OwedSchedule>> read_owed_schedule(const LocalStore& store) {
  // Mark and blocks are read in one transaction, so the blocks are the ones that stood with that
  // mark.
  return store.transaction([&]() -> Result<std::optional<OwedSchedule>> {
    auto mark = schedule_owed_mark(store);
    if (!mark) return std::unexpected(std::move(mark.error()));
    if (!*mark) return std::optional<OwedSchedule>();
    auto blocks = load_daily_blocks(store);
    if (!blocks) return std::unexpected(std::move(blocks.error()));
    sort_as_shown(*blocks);
    return std::optional(OwedSchedule{**mark, std::move(*blocks)});
  });
}

Result<bool> clear_schedule_owed(const LocalStore& store, int64_t mark, ScheduleSend send) {
  return store.transaction([&]() -> Result<bool> {
    auto current = schedule_owed_mark(store);
    if (!current) return std::unexpected(std::move(current.error()));
    // Example: a send carried mark 3 and a change since raised it to 4, so false is returned and
    // the mark and the note are left as they are.
    if (!*current || **current != mark) return false;
    if (auto cleared = forget_schedule_owed(store); !cleared)
      return std::unexpected(std::move(cleared.error()));
    const Status noted = send == ScheduleSend::BesideRun ? meta_set(store, kMetaScheduleSentBeforePull, "1")
                                                         : schedule_sent_after_pull(store);
    if (!noted) return std::unexpected(std::move(noted.error()));
    return true;
  });
}

Status schedule_sent_after_pull(const LocalStore& store) {
  return store.with_connection([&](sqlite::Database& db) -> Status {
    return db.execute("DELETE FROM meta_kv WHERE key = ?1", kMetaScheduleSentBeforePull);
  });
}

Status owe_schedule_after_answer(const LocalStore& store, BlocksChangedBy by) {
  // A push conflict always raises the mark, without looking at the mark or the note.
  if (by == BlocksChangedBy::PushConflict) return mark_schedule_owed(store);
  return store.transaction([&]() -> Status {
    auto owed = schedule_owed_mark(store);
    if (!owed) return std::unexpected(std::move(owed.error()));
    auto sent = meta_get(store, kMetaScheduleSentBeforePull);
    if (!sent) return std::unexpected(std::move(sent.error()));
    // The note counts by its presence alone, whatever text it holds.
    return *owed || *sent ? mark_schedule_owed(store) : Status{};
  });
}

Status forget_schedule_owed(const LocalStore& store) {
  return store.with_connection([&](sqlite::Database& db) -> Status {
    return db.execute("DELETE FROM meta_kv WHERE key = ?1", kMetaScheduleOwed);
  });
}

}  // namespace velto
