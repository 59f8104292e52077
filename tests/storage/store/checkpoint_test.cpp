// Commits made while the store's automatic checkpoint is deferred leave the write-ahead log to a
// checkpoint on a connection of its own when the deferral ends.
#include "store_fixture.hpp"

namespace velto {
namespace {

using namespace velto::testing;
using CheckpointTest = StoreTest;

std::uintmax_t bytes_of(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

TEST_F(CheckpointTest, ALargeCommitReachesTheFileWhenTheLastDeferralEnds) {
  const fs::path file = dir() / "velto.db";
  const std::uintmax_t before = bytes_of(file);
  constexpr std::uintmax_t kWritten = 8u << 20;  // about 2,000 pages: past SQLite's checkpoint limit
  {
    CheckpointDeferral outer(store());
    {
      CheckpointDeferral inner(store());
      exec(store(),
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2048)"
           " INSERT INTO meta_kv (key, value) SELECT 'filler-' || i, zeroblob(4096) FROM n");
      EXPECT_EQ(bytes_of(file), before);  // the commit left it all in the log
      EXPECT_GT(bytes_of(fs::path(file.string() + "-wal")), kWritten);
    }
    // The inner deferral's end moved the log into the file; the outer one still defers.
    EXPECT_GT(bytes_of(file), before + kWritten);
    EXPECT_EQ(single(store(), "PRAGMA wal_autocheckpoint"), "0");
  }
  EXPECT_EQ(single(store(), "PRAGMA wal_autocheckpoint"), "1000");
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM meta_kv WHERE key LIKE 'filler-%'"), "2048");
}

// The log does not keep the size of a large commit once it is in the file: the first commit
// after the checkpoint, whether the commit's own or the one at the end of a deferral, cuts the
// log back to the limit.
TEST_F(CheckpointTest, TheLogShrinksToItsLimitOnceALargeCommitIsCheckpointed) {
  const fs::path log = dir() / "velto.db-wal";
  constexpr std::uintmax_t kLimit = 4u << 20;
  constexpr std::uintmax_t kWritten = 8u << 20;
  int round = 0;
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "deferred" : "checkpointed by the commit");
    ++round;
    {
      std::optional<CheckpointDeferral> deferral;
      if (deferred) deferral.emplace(store());
      exec(store(),
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2048)"
           " INSERT OR REPLACE INTO meta_kv (key, value) SELECT 'filler-' || i, randomblob(4096) FROM n");
      EXPECT_GT(bytes_of(log), kWritten);
    }
    exec(store(), "INSERT OR REPLACE INTO meta_kv (key, value) VALUES ('small', '" + std::to_string(round) + "')");
    EXPECT_LE(bytes_of(log), kLimit);
    EXPECT_GT(bytes_of(log), 0u);  // the small commit is in it
  }
  EXPECT_EQ(single(store(), "SELECT value FROM meta_kv WHERE key = 'small'"), "2");
}

}  // namespace
}  // namespace velto
