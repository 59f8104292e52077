#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "main/embedded_assets.hpp"
#include "main/launch.hpp"
#include "storage/entity_savers.hpp"
#include "storage/prefs_store.hpp"
#include "storage/snapshot.hpp"
#include "storage/sqlite_store.hpp"
#include "ui/framework/gtk/embedded_files.hpp"

namespace velto {
namespace {

// Leaves the store without its entity table, so a snapshot load fails.
void exec_drop_entities(const LocalStore& store) {
  ASSERT_TRUE(
      store.with_connection([](sqlite::Database& db) { return db.execute_batch("DROP TABLE entities"); }));
}

TEST(EmbeddedAssets, ServesTheTwoPicturesByExactName) {
  EmbeddedAssets assets;
  const auto logo = ui::embedded_file("velto.svg");
  const auto owl = ui::embedded_file("quoli-owl.svg");
  ASSERT_TRUE(logo && owl);

  struct Case {
    std::string path;
    const std::optional<std::span<const std::byte>>* expected;
  };
  const std::optional<std::span<const std::byte>> none;
  const std::vector<Case> cases = {
      {"velto.svg", &logo},
      {"assets/velto.svg", &logo},
      {"quoli-owl.svg", &owl},
      {"assets/quoli-owl.svg", &owl},
      {"Velto.svg", &none},
      {"assets/Velto.svg", &none},
      {"./velto.svg", &none},
      {"fonts/Inter-Regular.ttf", &none},
      {"", &none},
  };
  for (const auto& c : cases) {
    const auto got = assets.load(c.path);
    ASSERT_EQ(got.has_value(), c.expected->has_value()) << c.path;
    if (got) {
      EXPECT_EQ(got->data(), (*c.expected)->data()) << c.path;
    }
  }

  using Names = std::vector<std::string>;
  EXPECT_EQ(assets.list(""), (Names{"quoli-owl.svg", "velto.svg"}));
  EXPECT_EQ(assets.list("v"), (Names{"velto.svg"}));
  EXPECT_EQ(assets.list("assets/"), Names{});
}

TEST(MainWindow, OptionsCentreOnThePrimaryDisplayOrOpenAtTheOrigin) {
  const auto centred = main_window_options(ui::Bounds{0, 0, 1920, 1080}, ui::gtk::WindowBackdrop::Opaque);
  ASSERT_TRUE(centred.position);
  EXPECT_EQ(centred.position->x, 340);
  EXPECT_EQ(centred.position->y, 140);
  EXPECT_EQ(centred.size.width, 1240);
  EXPECT_EQ(centred.size.height, 800);
  EXPECT_EQ(centred.min_size.width, 960);
  EXPECT_EQ(centred.min_size.height, 640);
  EXPECT_EQ(centred.title, "Velto · ولتو");

  // Not clamped: a display smaller than the window puts the corner above and left of it.
  const auto small = main_window_options(ui::Bounds{100, 50, 800, 600}, ui::gtk::WindowBackdrop::Blurred);
  EXPECT_EQ(small.position->x, 100 + 400 - 620);
  EXPECT_EQ(small.position->y, 50 + 300 - 400);
  EXPECT_EQ(small.backdrop, ui::gtk::WindowBackdrop::Blurred);

  const auto headless = main_window_options(std::nullopt, ui::gtk::WindowBackdrop::Opaque);
  ASSERT_TRUE(headless.position);
  EXPECT_EQ(headless.position->x, 0);
  EXPECT_EQ(headless.position->y, 0);
}

class Backdrop : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velto-startup-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(Backdrop, FollowsTheStoredPreferenceAndIsOpaqueWhenItCannotBeRead) {
  auto store = open_store(dir_ / "velto.db");
  ASSERT_TRUE(store) << store.error().full_text();
  EXPECT_EQ(backdrop_from_store(*store), ui::gtk::WindowBackdrop::Opaque);  // no preferences row

  AppPreferences prefs;
  prefs.native_mica_backdrop = true;
  ASSERT_TRUE(save_prefs(*store, prefs));
  EXPECT_EQ(backdrop_from_store(*store), ui::gtk::WindowBackdrop::Blurred);

  ASSERT_TRUE(meta_set(*store, kMetaAppPrefs, "{not json"));
  EXPECT_EQ(backdrop_from_store(*store), ui::gtk::WindowBackdrop::Opaque);
}

// The first snapshot read on the worker thread is the plan as a load on the UI thread reads it,
// and a store that cannot be read hands its error over to the launch step.
class InitialSnapshotTest : public Backdrop {};

TEST_F(InitialSnapshotTest, ReadOnAWorkerItIsThePlanOrTheLoadError) {
  auto store = open_store(dir_ / "velto.db");
  ASSERT_TRUE(store) << store.error().full_text();
  PlannerItem item;
  item.id = "first";
  item.title = "Read while the platform starts";
  ASSERT_TRUE(save_planner_item(*store, item.id, item, 1, false));
  auto read = InitialSnapshot::start(*store)->take();
  ASSERT_TRUE(read) << read.error().full_text();
  auto expected = load_snapshot_uncached(*store);
  ASSERT_TRUE(expected);
  EXPECT_EQ(*read, *expected);
  ASSERT_EQ(read->items.size(), 1u);

  exec_drop_entities(*store);
  EXPECT_FALSE(InitialSnapshot::start(*store)->take().has_value());
}

}  // namespace
}  // namespace velto
