#pragma once
// Shared helpers of the store tests: a temporary folder, a pinned clock, a store opened in
// it, and raw queries to look at (or damage) the tables directly.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.hpp"
#include "storage/sqlite_store.hpp"
#include "support/temp_dir.hpp"

namespace velto::testing {

namespace fs = std::filesystem;
using velto::test::TempDir;


inline std::string read_file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every row of a query, each column as text ("NULL" for null).
inline std::vector<std::vector<std::string>> query(const LocalStore& store, std::string_view sql) {
  auto rows =
      store.with_connection([&](sqlite::Database& db) -> Result<std::vector<std::vector<std::string>>> {
        auto stmt = db.prepare(sql);
        if (!stmt) return std::unexpected(stmt.error());
        std::vector<std::vector<std::string>> out;
        const int columns = stmt->column_count();
        for (;;) {
          auto row = stmt->step();
          if (!row) return std::unexpected(row.error());
          if (!*row) return out;
          std::vector<std::string> r;
          for (int c = 0; c < columns; ++c) {
            if (stmt->column_type(c) == SQLITE_NULL) {
              r.emplace_back("NULL");
            } else if (stmt->column_type(c) == SQLITE_INTEGER) {
              r.push_back(std::to_string(stmt->column_int64(c)));
            } else {
              auto t = stmt->column_text(c);
              r.emplace_back(t ? std::string(*t) : std::string("<blob>"));
            }
          }
          out.push_back(std::move(r));
        }
      });
  EXPECT_TRUE(rows.has_value()) << (rows ? "" : rows.error().full_text());
  return rows ? *rows : std::vector<std::vector<std::string>>{};
}

// Runs fixed SQL on the store's connection (fixtures that damage rows on purpose).
inline void exec(const LocalStore& store, std::string_view sql) {
  auto s = store.with_connection([&](sqlite::Database& db) { return db.execute_batch(sql); });
  ASSERT_TRUE(s.has_value()) << s.error().full_text();
}

inline std::string single(const LocalStore& store, std::string_view sql) {
  auto rows = query(store, sql);
  if (rows.size() != 1 || rows[0].size() != 1) return "<" + std::to_string(rows.size()) + " rows>";
  return rows[0][0];
}

// Runs `body` in a forked child and gives its exit status (the child's return value, or
// 128 + signal). The parent must hold no open store while forking.
inline int run_in_child(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

class StoreTest : public ::testing::Test {
 protected:
  static constexpr int64_t kStart = 1'750'000'000'000;

  void SetUp() override {
    auto opened = open_store(dir_.path() / "velto.db");
    ASSERT_TRUE(opened.has_value()) << opened.error().full_text();
    store_.emplace(*opened);
  }

  const LocalStore& store() const { return *store_; }
  const fs::path& dir() const { return dir_.path(); }
  // Moves the pinned clock on, so that later writes sort after earlier ones.
  void tick(int64_t ms = 1) { clock_.advance_ms(ms); }

  TempDir dir_;
  FixedClock clock_{kStart};
  ScopedClock scoped_clock_{clock_};
  std::optional<LocalStore> store_;
};

}  // namespace velto::testing
