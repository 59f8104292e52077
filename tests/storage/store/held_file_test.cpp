// The store beside another program that holds its file, and at its end: a load only reads and
// goes ahead while the file is held for writing, a write may be told to wait less than the
// store's busy time, and a closed store is touched by nothing.

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "storage/entity_savers.hpp"
#include "storage/snapshot.hpp"
#include "store_fixture.hpp"

namespace velto {
namespace {

using namespace std::chrono_literals;
using namespace velto::testing;

class HeldFileTest : public StoreTest {
 protected:
  // Another program's connection holding the write lock until released.
  void hold_elsewhere() {
    auto db = sqlite::Database::open((dir() / "velto.db").string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(db.has_value());
    holder_.emplace(std::move(*db));
    ASSERT_TRUE(holder_->execute_batch("BEGIN EXCLUSIVE").has_value());
  }
  // The file, opened afresh, holds the one item "Kept" and nothing else.
  void expect_file_holds_only_kept() {
    auto reopened = open_store(dir() / "velto.db");
    ASSERT_TRUE(reopened.has_value());
    auto plan = load_snapshot(*reopened);
    ASSERT_TRUE(plan.has_value());
    ASSERT_EQ(plan->items.size(), 1u);
    EXPECT_EQ(plan->items[0].title, "Kept");
  }
  std::optional<sqlite::Database> holder_;
};

PlannerItem item(const std::string& id, const std::string& title) {
  PlannerItem i;
  i.id = id;
  i.title = title;
  return i;
}

TEST_F(HeldFileTest, ALoadBesideTheStoreReadsWhileAnotherProgramHoldsTheFile) {
  ASSERT_TRUE(save_planner_item(store(), "a", item("a", "Stored"), 1, false));
  ASSERT_TRUE(meta_set(store(), kMetaPlanAccount, "user-1"));
  ASSERT_TRUE(load_snapshot(store()).has_value());  // the first load, as at start-up (makes the device id)
  hold_elsewhere();
  // The other program keeps the write lock all along: a load that asked for it would wait out
  // the busy time and fail.
  auto loaded = load_snapshot_beside(store());
  ASSERT_TRUE(loaded.has_value()) << loaded.error().full_text();
  ASSERT_EQ(loaded->items.size(), 1u);
  EXPECT_EQ(loaded->items[0].title, "Stored");
  EXPECT_EQ(loaded->plan_account, "user-1");
  // Writes still wait for the file: this one gives up after the shorter wait it was given.
  auto write = store().transaction_waiting(50ms, [&] { return save_planner_item(store(), "b", item("b", "B"), 1, false); });
  ASSERT_FALSE(write.has_value());
  EXPECT_TRUE(store_was_held(write.error())) << write.error().full_text();
  ASSERT_TRUE(holder_->execute_batch("ROLLBACK").has_value());
  // Later transactions wait as long as before: the shorter wait held for that one only.
  ASSERT_TRUE(holder_->execute_batch("BEGIN EXCLUSIVE").has_value());
  std::thread release([&] {
    std::this_thread::sleep_for(300ms);
    (void)holder_->execute_batch("ROLLBACK");
  });
  EXPECT_TRUE(save_planner_item(store(), "b", item("b", "B"), 1, false).has_value());
  release.join();
}

TEST_F(HeldFileTest, AClosedStoreRefusesEveryOperationAndOpensNoSideConnection) {
  ASSERT_TRUE(save_planner_item(store(), "a", item("a", "Kept"), 1, false));
  const LocalStore copy = store();
  copy.close();
  EXPECT_TRUE(store().is_closed());
  auto write = save_planner_item(store(), "b", item("b", "Late"), 1, false);
  ASSERT_FALSE(write.has_value());
  EXPECT_EQ(write.error().text(), kStoreClosedText);
  EXPECT_FALSE(store_was_held(write.error()));
  EXPECT_FALSE(load_snapshot(store()).has_value());
  EXPECT_FALSE(load_snapshot_beside(store()).has_value());
  EXPECT_FALSE(open_side_connection(store(), false).has_value());
  // What was stored before stays in the file.
  expect_file_holds_only_kept();
}

// At the program's end the store is shut down: every handle's operations fail from then on, and
// the file holds everything (its write-ahead log moved into it and gone).
TEST_F(HeldFileTest, AShutDownStoreLeavesEverythingInTheFile) {
  ASSERT_TRUE(save_planner_item(store(), "a", item("a", "Kept"), 1, false));
  const LocalStore other_handle = store().with_own_gate();
  store().shut_down();
  EXPECT_FALSE(save_planner_item(other_handle, "b", item("b", "Late"), 1, false).has_value());
  EXPECT_FALSE(load_snapshot_beside(other_handle).has_value());
  EXPECT_FALSE(std::filesystem::exists(dir() / "velto.db-wal"));
  expect_file_holds_only_kept();
}

}  // namespace
}  // namespace velto
