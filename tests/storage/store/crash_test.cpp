#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>

#include "storage/entity_rows.hpp"
#include "storage/outbox.hpp"
#include "store_fixture.hpp"

namespace velto {
namespace {

using namespace velto::testing;

JsonValue payload(int run, int n) {
  return JsonValue{
      {"id", "w" + std::to_string(run) + "-" + std::to_string(n)}, {"n", n}, {"pad", std::string(1500, 'x')}};
}

// A child writes a burst of saves (queued, some acknowledged at once) and reports each one
// through a pipe after it returns; the parent kills it at a random moment with SIGKILL.
// Every reported save must be there, whole, after every kill.
TEST(StoreCrash, KilledWriterNeverLosesAnAcknowledgedWrite) {
  TempDir tmp;
  const fs::path path = tmp.path() / "velto.db";
  std::random_device rd;
  const unsigned seed = rd();
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  for (int run = 0; run < 25; ++run) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      auto store = open_store(path);
      if (!store) _exit(3);
      for (int n = 0;; ++n) {
        const std::string id = "w" + std::to_string(run) + "-" + std::to_string(n);
        if (!upsert_entity(*store, "planner_items", id, payload(run, n), 1, n, true)) _exit(4);
        if (n % 3 == 0) {
          auto ops = list_outbox(*store, 1);
          if (!ops || ops->empty()) _exit(5);
          if (!ack_outbox_op(*store, ops->front().op_id, ops->front().entity_type, ops->front().entity_id, 2))
            _exit(6);
        }
        if (write(fds[1], &n, sizeof n) != sizeof n) _exit(7);
      }
    }
    close(fds[1]);
    timespec delay{0, static_cast<long>(std::uniform_int_distribution<int>(1, 40)(rng)) * 1'000'000L};
    nanosleep(&delay, nullptr);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself with " << WEXITSTATUS(status);
    int last = -1;
    for (int n = 0; read(fds[0], &n, sizeof n) == sizeof n;) last = n;
    close(fds[0]);

    auto store = open_store(path);
    ASSERT_TRUE(store.has_value()) << "run " << run << ": " << store.error().full_text();
    ASSERT_EQ(single(*store, "PRAGMA integrity_check"), "ok") << "run " << run;
    std::map<std::string, std::string> stored;
    for (auto& row : query(*store, "SELECT entity_id, payload_json FROM entities")) stored[row[0]] = row[1];
    for (int n = 0; n <= last; ++n) {
      const std::string id = "w" + std::to_string(run) + "-" + std::to_string(n);
      ASSERT_TRUE(stored.contains(id)) << "run " << run << " lost " << id;
      ASSERT_EQ(stored[id], json_compact_text(payload(run, n)));
    }
    // No save is half done: every row is either queued or confirmed.
    EXPECT_EQ(single(*store,
                     "SELECT COUNT(*) FROM entities e"
                     " WHERE NOT EXISTS (SELECT 1 FROM sync_outbox o WHERE o.entity_id = e.entity_id)"
                     " AND NOT EXISTS (SELECT 1 FROM sync_versions v WHERE v.entity_id = e.entity_id)"),
              "0");
  }
}

}  // namespace
}  // namespace velto
