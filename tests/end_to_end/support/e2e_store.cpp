/*
 * Reads and locks the program's store from the test side, each time through the home's database
 * path. Each failure becomes a gtest failure plus none or -1, so no error escapes as an exception.
 */
#include "end_to_end/support/e2e_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "storage/prefs_store.hpp"
#include "storage/sqlite_store.hpp"

namespace velto::test::e2e {

std::optional<LocalSnapshot> read_store(const ProgramHome& home) {
  auto store = open_store(home.database());
  if (!store) {
    ADD_FAILURE() << "cannot open the store: " << store.error().full_text();
    return std::nullopt;
  }
  auto snapshot = load_snapshot(*store);
  if (!snapshot) {
    ADD_FAILURE() << "cannot read the store: " << snapshot.error().full_text();
    return std::nullopt;
  }
  return std::move(*snapshot);
}

long stored_items_titled(const ProgramHome& home, std::string_view title) {
  const auto kept = read_store(home);
  if (!kept) return -1;
  // -1 cannot be a count, so callers can tell an unreadable store from zero matches; titles must
  // match exactly.
  return std::count_if(kept->items.begin(), kept->items.end(), [&](const PlannerItem& i) { return i.title == title; });
}

long stored_blocks_titled(const ProgramHome& home, std::string_view title) {
  const auto kept = read_store(home);
  if (!kept) return -1;
  return std::count_if(kept->daily_blocks.begin(), kept->daily_blocks.end(),
                       [&](const DailyTimeBlock& b) { return b.title == title; });
}

std::optional<sqlite::Database> hold_store(const ProgramHome& home) {
  // Opened without the create flag, so a store the program never made fails here.
  auto holder = sqlite::Database::open(home.database().string(), SQLITE_OPEN_READWRITE);
  if (!holder) {
    ADD_FAILURE() << "cannot open the store: " << holder.error().full_text();
    return std::nullopt;
  }
  // BEGIN EXCLUSIVE takes the write lock at once, not at the first write, so the program's writes
  // fail while the returned Database holds it.
  if (auto held = holder->execute_batch("BEGIN EXCLUSIVE"); !held) {
    ADD_FAILURE() << "cannot hold the store: " << held.error().full_text();
    return std::nullopt;
  }
  return std::move(*holder);
}

void store_prefs(const ProgramHome& home, const AppPreferences& prefs) {
  // The data folder is made first, since the program may never have run in this home.
  std::filesystem::create_directories(home.data_dir);
  auto store = open_store(home.database());
  ASSERT_TRUE(store) << store.error().full_text();
  ASSERT_TRUE(save_prefs(*store, prefs));
}

}  // namespace velto::test::e2e
