#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "storage/entity_rows.hpp"
#include "storage/outbox.hpp"
#include "store_fixture.hpp"

namespace velto {
namespace {

using namespace velto::testing;

// The UI thread saves and deletes while a sync thread lists, acknowledges and reads the
// cursor through its own copy of the handle; the tables must end consistent.
TEST(StoreThreads, SavesAndAcknowledgementsFromTwoThreadsLeaveConsistentTables) {
  TempDir tmp;
  auto opened = open_store(tmp.path() / "velto.db");
  ASSERT_TRUE(opened.has_value());
  const LocalStore ui = *opened;
  const LocalStore sync = ui;  // copies share one connection

  constexpr int kRecords = 60;
  constexpr int kRounds = 4;
  std::atomic<bool> ui_done{false};
  std::atomic<int> ui_errors{0};
  std::atomic<int> sync_errors{0};
  std::atomic<int64_t> acked{0};

  std::thread ui_thread([&] {
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < kRecords; ++i) {
        const std::string id = "r" + std::to_string(i);
        JsonValue v = {{"id", id}, {"round", round}};
        if (!upsert_entity(ui, "planner_items", id, v, 1, round, true)) ++ui_errors;
        if (round == kRounds - 1 && i % 5 == 0 &&
            !delete_entity(ui, "planner_items", id, deletion_marker(id), true, std::nullopt)) {
          ++ui_errors;
        }
      }
    }
    ui_done = true;
  });

  std::thread sync_thread([&] {
    int64_t version = 1;
    for (;;) {
      const bool finished = ui_done.load();
      auto ops = list_outbox(sync, 7);
      if (!ops) {
        ++sync_errors;
        break;
      }
      if (ops->empty()) {
        if (finished) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      for (const OutboxOp& op : *ops) {
        if (op.payload.is_object() && op.payload.empty()) ++sync_errors;  // never an empty push
        if (!ack_outbox_op(sync, op.op_id, op.entity_type, op.entity_id, ++version)) ++sync_errors;
        ++acked;
      }
      if (!set_sync_cursor(sync, version) || !count_outbox(sync)) ++sync_errors;
    }
  });
  ui_thread.join();
  sync_thread.join();

  EXPECT_EQ(ui_errors.load(), 0);
  EXPECT_EQ(sync_errors.load(), 0);
  EXPECT_GT(acked.load(), 0);
  EXPECT_EQ(count_outbox(ui).value(), 0);
  EXPECT_EQ(single(ui, "PRAGMA integrity_check"), "ok");
  // Every surviving record holds its last round; deleted ones are gone.
  EXPECT_EQ(single(ui, "SELECT COUNT(*) FROM entities"), std::to_string(kRecords - kRecords / 5));
  EXPECT_EQ(single(ui, "SELECT COUNT(*) FROM entities WHERE json_extract(payload_json, '$.round') != 3"),
            "0");
  // Every record was confirmed at least once, and the cursor is the last version handed out.
  EXPECT_EQ(single(ui, "SELECT COUNT(*) FROM sync_versions"), std::to_string(kRecords));
  EXPECT_EQ(get_sync_cursor(ui).value(), acked.load() + 1);
}

}  // namespace
}  // namespace velto
