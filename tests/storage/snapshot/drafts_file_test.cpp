// The file of typed changes a close by the system could not store: the backup's "unsavedDrafts"
// alone, under a name of its own that never replaces an earlier file, told once.

#include "storage/drafts_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "storage/backup.hpp"
#include "storage/store/store_fixture.hpp"

namespace velto {
namespace {

using Json = nlohmann::ordered_json;
using testing::read_file_bytes;

// 2025-12-06 05:46:40.
constexpr CivilTime kEnd{.year = 2025, .month = 12, .day = 6, .hour = 5, .minute = 46, .second = 40};

const std::vector<UnsavedDraft> kDrafts = {
    {.form = "quickCapture", .record = "", .fields = {{"title", "Call \"Sara\"\nat 9"}}},
    {.form = "taskEditor",
     .record = "item-1",
     .fields = {{"title", "مرور اولویت\u200cها"}, {"notes", ""}, {"date", "2025-12-09"}}},
};

class DraftsFile : public ::testing::Test {
 protected:
  test::TempDir dir_{"velto-drafts-file"};
};

TEST_F(DraftsFile, HoldsTheBackupsUnsavedDraftsAloneInAPrivateFileNamedByTheEnd) {
  const auto written = write_drafts_file(dir_.path(), kEnd, kDrafts);
  ASSERT_TRUE(written.has_value()) << written.error().full_text();
  EXPECT_EQ(*written, dir_.path() / "velto-unsaved-drafts-2025-12-06-054640.json");

  const Json file = Json::parse(read_file_bytes(*written));
  ASSERT_EQ(file.size(), 1u) << file.dump();
  const Json backup = Json::parse(snapshot_to_backup_text(LocalSnapshot{}, kDrafts));
  EXPECT_EQ(file.at("unsavedDrafts"), backup.at("unsavedDrafts"));
  EXPECT_EQ(file.at("unsavedDrafts")[1], Json::parse(R"({"form": "taskEditor", "record": "item-1",
                            "fields": {"title": "مرور اولویت‌ها", "notes": "", "date": "2025-12-09"}})"));

  struct stat info {};
  ASSERT_EQ(::stat(written->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A name taken (an earlier end in the same second, or any file) is never replaced; each start
// tells every file written until it was seen (or is gone), and the files stay.
TEST_F(DraftsFile, NeverReplacesAnEarlierFileAndIsToldUntilSeen) {
  const auto taken = dir_.path() / drafts_file_name(kEnd, 1);
  { std::ofstream(taken) << "earlier"; }
  const auto second = write_drafts_file(dir_.path(), kEnd, kDrafts);
  const auto third = write_drafts_file(dir_.path(), kEnd, {kDrafts[0]});
  ASSERT_TRUE(second.has_value() && third.has_value());
  EXPECT_EQ(*second, dir_.path() / "velto-unsaved-drafts-2025-12-06-054640-2.json");
  EXPECT_EQ(*third, dir_.path() / "velto-unsaved-drafts-2025-12-06-054640-3.json");
  EXPECT_EQ(read_file_bytes(taken), "earlier");
  EXPECT_EQ(Json::parse(read_file_bytes(*second)).at("unsavedDrafts").size(), 2u);

  const std::vector<std::filesystem::path> both = {*second, *third};
  EXPECT_EQ(drafts_files_to_tell(dir_.path()), both);
  EXPECT_EQ(drafts_files_to_tell(dir_.path()), both) << "reading them is not seeing them";
  drafts_files_seen(dir_.path(), {*second});
  EXPECT_EQ(drafts_files_to_tell(dir_.path()), std::vector<std::filesystem::path>{*third});

  // One removed before the start is not named; seen, none is left to tell, and the files stay.
  const auto fourth = write_drafts_file(dir_.path(), kEnd, kDrafts);
  const auto fifth = write_drafts_file(dir_.path(), kEnd, kDrafts);
  ASSERT_TRUE(fourth.has_value() && fifth.has_value());
  std::filesystem::remove(*fourth);
  EXPECT_EQ(drafts_files_to_tell(dir_.path()), (std::vector<std::filesystem::path>{*third, *fifth}));
  drafts_files_seen(dir_.path(), {*third, *fifth});
  EXPECT_TRUE(drafts_files_to_tell(dir_.path()).empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / kDraftsToTellFileName));
  EXPECT_TRUE(std::filesystem::exists(*second) && std::filesystem::exists(*third) &&
              std::filesystem::exists(*fifth));
}

// A folder that cannot be written gives the error and leaves nothing to tell.
TEST_F(DraftsFile, AFolderThatCannotBeWrittenGivesTheError) {
  { std::ofstream(dir_.path() / "not-a-folder") << "x"; }
  const auto written = write_drafts_file(dir_.path() / "not-a-folder", kEnd, kDrafts);
  EXPECT_FALSE(written.has_value());
  EXPECT_TRUE(drafts_files_to_tell(dir_.path() / "not-a-folder").empty());
}

}  // namespace
}  // namespace velto
