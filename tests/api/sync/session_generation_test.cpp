// Session generations: a write of work begun under an older generation lands nowhere.

#include "api/session_generation.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "storage/sqlite_store.hpp"
#include "storage/store/store_fixture.hpp"

namespace velto {
namespace {

using testing::single;

class SessionGuardTest : public testing::StoreTest {};

TEST_F(SessionGuardTest, WritesOnlyWhileTheGenerationIsCurrent) {
  auto counter = std::make_shared<SessionGeneration>();
  const SessionGuard guard = SessionGuard::starting_now(counter);
  EXPECT_TRUE(guard.is_current());
  ASSERT_TRUE(guard.write(store(), [&] { return set_sync_cursor(store(), 5); }));

  EXPECT_EQ(counter->bump(), guard.generation() + 1);
  EXPECT_FALSE(guard.is_current());
  bool ran = false;
  Status refused = guard.write(store(), [&] {
    ran = true;
    return set_sync_cursor(store(), 9);
  });
  ASSERT_FALSE(refused);
  EXPECT_TRUE(is_session_changed(refused.error()));
  EXPECT_FALSE(ran);
  EXPECT_EQ(get_sync_cursor(store()).value(), 5);
  EXPECT_TRUE(SessionGuard::starting_now(counter).is_current());
  EXPECT_TRUE(SessionGuard().is_current());
}

TEST_F(SessionGuardTest, NothingLandsAfterABumpThatPrecedesAReset) {
  // A writer keeps writing under its generation while the other thread signs out: bump,
  // then reset. Whatever the interleaving, the store ends empty.
  auto counter = std::make_shared<SessionGeneration>();
  const SessionGuard guard = SessionGuard::starting_now(counter);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 1; !stop.load(); ++i) {
      (void)guard.write(store(), [&] { return set_sync_cursor(store(), i); });
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  counter->bump();
  ASSERT_TRUE(reset_local_data(store()));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop = true;
  writer.join();
  EXPECT_EQ(single(store(), "SELECT value FROM meta_kv WHERE key = 'sync_cursor'"), "0");
}

}  // namespace
}  // namespace velto
