#include "end_to_end/support/e2e_store.hpp"

#include <gtest/gtest.h>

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

void store_prefs(const ProgramHome& home, const AppPreferences& prefs) {
  std::filesystem::create_directories(home.data_dir);
  auto store = open_store(home.database());
  ASSERT_TRUE(store) << store.error().full_text();
  ASSERT_TRUE(save_prefs(*store, prefs));
}

}  // namespace velto::test::e2e
