// Reloads that patch the caller's snapshot from the rows changed since the last load: after
// every kind of change a reload must equal a fresh parse of the whole table with the exact
// reader, including changes SQLite does not report row by row (rows replaced under the same
// id, whole-table deletes, rolled-back writes, writes through another connection).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/prefs_store.hpp"
#include "storage/snapshot.hpp"
#include "storage/store/store_fixture.hpp"

namespace velto {
namespace {

using testing::exec;

PlannerItem titled_item(const std::string& id, int64_t sort_order, const std::string& title) {
  PlannerItem i;
  i.id = id;
  i.title = title;
  i.start_minute = 60;
  i.sort_order = sort_order;
  return i;
}

Goal goal(const std::string& id, int64_t sort_order) {
  Goal g;
  g.id = id;
  g.title = "Goal " + id;
  g.sort_order = sort_order;
  return g;
}

class ReloadTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    seed();
  }

  void seed() {
    ASSERT_TRUE(reset_local_data(store()));
    for (int i = 0; i < 12; ++i) {
      tick();
      const std::string id = std::string("i").append(std::to_string(i));
      ASSERT_TRUE(save_planner_item(store(), id, titled_item(id, i % 3, "Item"), 1, false));
    }
    for (int i = 0; i < 4; ++i) {
      const std::string id = std::string("g").append(std::to_string(i));
      ASSERT_TRUE(save_goal(store(), id, goal(id, i), 1, false));
    }
  }

  // Reloads the kept snapshot and loads a new one, and checks both against a fresh parse of
  // every row with the exact reader.
  LocalSnapshot load_checked(const LocalStore& via) {
    LocalSnapshot& kept = &via == &store() ? kept_ : kept_other_;
    Status reloaded = reload_snapshot(via, kept);
    EXPECT_TRUE(reloaded.has_value()) << (reloaded ? "" : reloaded.error().full_text());
    auto fresh = load_snapshot_uncached(via);
    EXPECT_TRUE(fresh.has_value());
    if (fresh) {
      EXPECT_EQ(kept, *fresh) << "reload differs from a fresh load";
      auto snap = load_snapshot(via);
      EXPECT_TRUE(snap.has_value());
      if (snap) {
        EXPECT_EQ(*snap, *fresh) << "load differs from a fresh load";
      }
    }
    // The load above took the link: the kept snapshot is then read afresh.
    EXPECT_TRUE(reload_snapshot(via, kept).has_value());
    if (fresh) {
      EXPECT_EQ(kept, *fresh) << "reload after another load differs";
    }
    return kept;
  }

  LocalSnapshot kept_;
  LocalSnapshot kept_other_;

  std::vector<std::string> item_titles(const LocalSnapshot& s) {
    std::vector<std::string> out;
    for (const auto& i : s.items) out.push_back(i.id + "=" + i.title);
    return out;
  }
};

// Each case changes the table after a load; the next load must see exactly the table.
TEST_F(ReloadTest, EveryKindOfChangeSinceTheLastLoadIsSeen) {
  struct Case {
    const char* name;
    std::function<void(const LocalStore&)> change;
  };
  const std::vector<Case> cases = {
      {"same-length edit in the same millisecond",
       [](const LocalStore& s) {
         ASSERT_TRUE(save_planner_item(s, "i4", titled_item("i4", 1, "Itex"), 1, false));
       }},
      {"saved over, then deleted before the reload",
       [](const LocalStore& s) {
         ASSERT_TRUE(save_planner_item(s, "i5", titled_item("i5", 2, "Moved"), 1, false));
         ASSERT_TRUE(delete_entity(s, "planner_items", "i5", deletion_marker("i5"), false, std::nullopt));
       }},
      {"saved over twice",
       [](const LocalStore& s) {
         ASSERT_TRUE(save_planner_item(s, "i6", titled_item("i6", 0, "Once"), 1, false));
         ASSERT_TRUE(save_planner_item(s, "i6", titled_item("i6", 0, "Twice"), 1, false));
       }},
      {"raw replace under the same id with text that does not read",
       [](const LocalStore& s) {
         exec(s,
              "INSERT OR REPLACE INTO entities (entity_type, entity_id, payload_json, version, updated_at) "
              "VALUES ('planner_items', 'i7', X'7B7D', 1, 5)");
       }},
      {"a row moved to another list",
       [](const LocalStore& s) {
         exec(s,
              "UPDATE entities SET entity_type = 'goals', payload_json = '{\"id\":\"i8\",\"title\":\"Now a "
              "goal\"}'"
              " WHERE entity_id = 'i8'");
       }},
      {"a row renamed onto another's id with replace",
       [](const LocalStore& s) {
         exec(s,
              "UPDATE OR REPLACE entities SET entity_id = 'i2' WHERE entity_type = 'planner_items' AND "
              "entity_id = 'i9'");
       }},
      {"whole table deleted and refilled with as many rows",
       [](const LocalStore& s) {
         exec(s, "CREATE TEMP TABLE keep AS SELECT * FROM entities");
         exec(s, "DELETE FROM entities");
         exec(s,
              "INSERT INTO entities (entity_type, entity_id, payload_json, version, updated_at) "
              "SELECT entity_type, entity_id || 'x', payload_json, version, updated_at FROM temp.keep "
              "ORDER BY updated_at DESC");
         exec(s, "DROP TABLE temp.keep");
       }},
      {"reset of the local data", [](const LocalStore& s) { ASSERT_TRUE(reset_local_data(s)); }},
      {"more changed rows than are kept",
       [](const LocalStore& s) {
         for (int i = 0; i < 400; ++i) {
           const std::string id = std::string("many").append(std::to_string(i % 30));
           ASSERT_TRUE(save_planner_item(s, id, titled_item(id, i, std::to_string(i)), 1, false));
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seed();
    load_checked(store());
    c.change(store());
    load_checked(store());
    load_checked(store());  // and once more with nothing changed
  }
}

// A load inside a transaction that is rolled back afterwards saw rows that never were.
TEST_F(ReloadTest, RolledBackWritesSeenByALoadAreForgotten) {
  const std::vector<std::string> before = item_titles(load_checked(store()));
  Status undone = store().transaction([&]() -> Status {
    if (auto r = save_planner_item(store(), "i1", titled_item("i1", 0, "Rolled back"), 1, false); !r)
      return r;
    if (auto r = save_planner_item(store(), "new", titled_item("new", 0, "Rolled back"), 1, false); !r)
      return r;
    if (auto r = delete_entity(store(), "planner_items", "i2", deletion_marker("i2"), false, std::nullopt);
        !r)
      return r;
    auto inside = load_snapshot(store());
    EXPECT_TRUE(inside.has_value());
    if (inside) {
      EXPECT_NE(item_titles(*inside), before);
    }
    return fail("undo");
  });
  ASSERT_FALSE(undone.has_value());
  EXPECT_EQ(item_titles(load_checked(store())), before);
}

// Two connections to one file share what earlier loads parsed; each sees the other's writes,
// also a same-length edit made between two loads of the other connection.
TEST_F(ReloadTest, WritesThroughAnotherConnectionAreSeen) {
  auto other = open_store(store().db_path());
  ASSERT_TRUE(other.has_value());
  load_checked(store());
  ASSERT_TRUE(save_planner_item(*other, "i3", titled_item("i3", 0, "Theirs"), 1, false));
  EXPECT_EQ(item_titles(load_checked(store())), item_titles(load_checked(*other)));
  ASSERT_TRUE(save_planner_item(*other, "i3", titled_item("i3", 0, "Thairs"), 1, false));
  ASSERT_TRUE(save_planner_item(store(), "i4", titled_item("i4", 0, "Ours"), 1, false));
  const LocalSnapshot ours = load_checked(store());
  const LocalSnapshot theirs = load_checked(*other);
  EXPECT_EQ(item_titles(ours), item_titles(theirs));
  bool seen = false;
  for (const auto& i : ours.items) seen = seen || (i.id == "i3" && i.title == "Thairs");
  EXPECT_TRUE(seen);
}

// A reload after a few saved changes patches the kept lists in place: the list storage and
// every untouched record stay where they are, and the result equals a fresh parse after
// edits that keep or change an titled_item's place, inserts, deletes and edits of other lists.
TEST_F(ReloadTest, ReloadPatchesTheKeptListsInPlace) {
  ASSERT_TRUE(reload_snapshot(store(), kept_));
  const PlannerItem* storage = kept_.items.data();
  const std::string first_id = kept_.items.front().id;
  ASSERT_TRUE(save_planner_item(store(), "i11", titled_item("i11", 7, "Renamed in place"), 1, true));
  ASSERT_TRUE(reload_snapshot(store(), kept_));
  EXPECT_EQ(kept_.items.data(), storage);
  EXPECT_EQ(kept_.items.front().id, first_id);
  auto fresh = load_snapshot_uncached(store());
  ASSERT_TRUE(fresh);
  EXPECT_EQ(kept_, *fresh);
  EXPECT_EQ(kept_.pending_outbox, 1);
}

// The link's mark of the lists is new after every load and every reload that changed a list,
// and kept by a reload that found nothing (also after writes that touch no list).
TEST_F(ReloadTest, ListsMarkIsNewExactlyWhenTheListsChanged) {
  ASSERT_TRUE(reload_snapshot(store(), kept_));
  auto other = open_store(store().db_path());
  ASSERT_TRUE(other.has_value());
  struct Step {
    const char* name;
    std::function<void()> write;
    bool changes;
  };
  const std::vector<Step> steps = {
      {"nothing written", [] {}, false},
      {"an item renamed in place",
       [&] { ASSERT_TRUE(save_planner_item(store(), "i3", titled_item("i3", 0, "Renamed"), 1, false)); },
       true},
      {"nothing written again", [] {}, false},
      {"the preferences saved", [&] { ASSERT_TRUE(save_prefs(store(), AppPreferences{})); }, false},
      {"a goal added", [&] { ASSERT_TRUE(save_goal(store(), "g9", goal("g9", 9), 1, false)); }, true},
      {"an item written through another connection",
       [&] { ASSERT_TRUE(save_planner_item(*other, "i4", titled_item("i4", 0, "Theirs"), 1, false)); }, true},
      {"nothing written after a reading afresh", [] {}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const uint64_t before = kept_.link.lists;
    ASSERT_NE(before, 0u);
    step.write();
    ASSERT_TRUE(reload_snapshot(store(), kept_));
    EXPECT_EQ(kept_.link.lists != before, step.changes);
  }
  const uint64_t reloaded = kept_.link.lists;
  auto loaded = load_snapshot(store());
  ASSERT_TRUE(loaded);
  EXPECT_NE(loaded->link.lists, 0u);
  EXPECT_NE(loaded->link.lists, reloaded);
}

// A long run of random changes, each followed by a reload of the kept snapshot, always
// equals a fresh parse with the exact reader.
TEST_F(ReloadTest, RandomChangesReloadLikeAFreshLoad) {
  ASSERT_TRUE(reload_snapshot(store(), kept_));
  uint32_t seed = 12345;
  const auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int step = 0; step < 150; ++step) {
    SCOPED_TRACE(step);
    const int burst = 1 + static_cast<int>(next(3));
    for (int k = 0; k < burst; ++k) {
      tick(static_cast<int64_t>(next(2)));
      const std::string id = "r" + std::to_string(next(20));
      switch (next(6)) {
        case 0:
        case 1: {
          PlannerItem i = titled_item(id, static_cast<int64_t>(next(5)), "T" + std::to_string(next(4)));
          if (next(3) == 0) i.start_minute.reset();
          ASSERT_TRUE(save_planner_item(store(), id, i, 1, next(2) == 0));
          break;
        }
        case 2:
          ASSERT_TRUE(delete_entity(store(), "planner_items", id, deletion_marker(id), false, std::nullopt));
          break;
        case 3:
          ASSERT_TRUE(save_goal(store(), id, goal(id, static_cast<int64_t>(next(4))), 1, false));
          break;
        case 4: {
          BusyDay d{"busy-" + id, "2025-03-0" + std::to_string(1 + next(9)), BusyLevel::Busy,
                    static_cast<int32_t>(next(300)), std::nullopt};
          ASSERT_TRUE(save_busy_day(store(), d.id, d, 1, false));
          break;
        }
        default:
          exec(store(),
               "UPDATE entities SET payload_json = '{\"id\":\"' || entity_id || '\"}' WHERE entity_id = '" +
                   id + "' AND entity_type = 'planner_items'");
      }
    }
    ASSERT_TRUE(reload_snapshot(store(), kept_));
    auto fresh = load_snapshot_uncached(store());
    ASSERT_TRUE(fresh);
    ASSERT_EQ(kept_, *fresh);
  }
}

// A load beside the store while another thread keeps saving through it (as the UI thread does
// while an import's plan is read): the reload that follows brings in exactly what was written
// after the load's moment, nothing missed and nothing twice, whatever the interleaving. With
// updates alone it patches the loaded lists in place; when the other thread also reloads
// meanwhile, the loaded snapshot can no longer be continued and is read afresh.
TEST_F(ReloadTest, ALoadBesideTheStoreThenAReloadSeesEveryWriteMadeMeanwhile) {
  constexpr int kRows = 10000;
  ASSERT_TRUE(store().transaction([&]() -> Status {
    for (int i = 0; i < kRows; ++i) {
      const std::string id = "bulk" + std::to_string(i);
      if (auto s = save_planner_item(store(), id, titled_item(id, i % 7, "Bulk"), 1, false); !s) return s;
    }
    return {};
  }));
  struct Case {
    bool adds_and_deletes;
    bool other_reloads;
  };
  int round = 0;
  for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(round);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread other([&, c, base = 40 * round++] {
      LocalSnapshot own;
      // A few dozen writes, spread over the load (more would overflow the change record).
      for (int n = base; n < base + 40 && (!done.load() || n < base + 3); ++n) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::string id = "bulk" + std::to_string(n * 37 % kRows);
        bool ok = save_planner_item(store(), id, titled_item(id, n % 5, "Edit " + std::to_string(n)), 1, false)
                      .has_value();
        if (c.adds_and_deletes) {
          const std::string added = "new" + std::to_string(n);
          ok = ok && save_planner_item(store(), added, titled_item(added, 0, "New"), 1, false).has_value();
          const std::string gone = "bulk" + std::to_string(n);
          ok = ok && delete_entity(store(), "planner_items", gone, deletion_marker(gone), false, std::nullopt)
                         .has_value();
        }
        if (c.other_reloads) ok = ok && reload_snapshot(store(), own).has_value();
        if (!ok) ++failures;
      }
    });
    auto loaded = load_snapshot_beside(store());
    done = true;
    other.join();
    ASSERT_TRUE(loaded) << loaded.error().full_text();
    EXPECT_EQ(failures.load(), 0);
    const PlannerItem* storage = loaded->items.data();
    ASSERT_TRUE(reload_snapshot(store(), *loaded));
    if (!c.adds_and_deletes) {
      EXPECT_EQ(loaded->items.data(), storage);
    }
    auto fresh = load_snapshot_uncached(store());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(*loaded, *fresh);
  }
}

// Inside a store transaction the load sees what the transaction wrote so far.
TEST_F(ReloadTest, ALoadBesideTheStoreInsideATransactionSeesItsWrites) {
  ASSERT_TRUE(store().transaction([&]() -> Status {
    if (auto s = save_planner_item(store(), "i20", titled_item("i20", 0, "Unsaved yet"), 1, false); !s) return s;
    auto loaded = load_snapshot_beside(store());
    EXPECT_TRUE(loaded);
    if (loaded) {
      EXPECT_TRUE(std::ranges::any_of(loaded->items, [](const PlannerItem& i) { return i.id == "i20"; }));
    }
    return {};
  }));
}

// A caller that moved records in its lists (a record taken to another day, two swapped, one
// added or dropped) and then reloads gets the store's plan, not its own lists patched by the
// places the cache remembers: each place is checked against the record loaded there.
TEST_F(ReloadTest, ListsWhoseRecordsMovedSinceTheLoadAreReadAfresh) {
  const std::vector<std::function<void(std::vector<PlannerItem>&)>> edits = {
      [](auto& items) { std::swap(items[1], items[4]); },
      [](auto& items) { std::rotate(items.begin(), items.begin() + 1, items.end()); },
      [](auto& items) {
        PlannerItem moved = items[2];
        moved.start_minute = 900;  // a later time: shown at the end
        items.erase(items.begin() + 2);
        items.push_back(moved);
      },
      [](auto& items) { items[0] = titled_item("shown-only", 0, "Not stored"); },
  };
  for (std::size_t n = 0; n < edits.size(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(reload_snapshot(store(), kept_));
    edits[n](kept_.items);
    // A write the reload must bring in, to a record whose place the edit changed.
    tick();
    ASSERT_TRUE(save_planner_item(store(), "i5", titled_item("i5", 1, "Stored " + std::to_string(n)), 1, false));
    ASSERT_TRUE(reload_snapshot(store(), kept_));
    auto fresh = load_snapshot_uncached(store());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(item_titles(kept_), item_titles(*fresh));
  }
}

// Snapshots the cache cannot continue are read afresh: an older copy, a moved-from snapshot,
// a snapshot never loaded, and one of another store.
TEST_F(ReloadTest, SnapshotsThatCannotBeContinuedAreReadAfresh) {
  ASSERT_TRUE(reload_snapshot(store(), kept_));
  LocalSnapshot older = kept_;
  ASSERT_TRUE(save_planner_item(store(), "i3", titled_item("i3", 9, "Newer"), 1, false));
  ASSERT_TRUE(reload_snapshot(store(), kept_));
  ASSERT_TRUE(save_planner_item(store(), "i4", titled_item("i4", 9, "Newest"), 1, false));
  LocalSnapshot moved = std::move(kept_);
  LocalSnapshot never;
  for (LocalSnapshot* s : {&older, &kept_, &moved, &never}) {
    ASSERT_TRUE(reload_snapshot(store(), *s));
    auto fresh = load_snapshot_uncached(store());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(*s, *fresh);
  }
  testing::TempDir elsewhere;
  auto other = open_store(elsewhere.path() / "velto.db");
  ASSERT_TRUE(other);
  ASSERT_TRUE(reload_snapshot(*other, older));
  EXPECT_TRUE(older.items.empty());
}

}  // namespace
}  // namespace velto
