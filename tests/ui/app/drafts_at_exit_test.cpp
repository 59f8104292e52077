// A close asked for by the system (SIGTERM, SIGINT, SIGHUP) while another program holds the
// database: the typed changes it could not store are written to a file of their own in the data
// folder, in the backup's "unsavedDrafts" shape, nothing of them reaches the store, and the next
// start names that file in the interface language, once.

#include "ui/app/drafts_at_exit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "storage/drafts_file.hpp"
#include "storage/entity_savers.hpp"
#include "storage/snapshot.hpp"
#include "support/test_files.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/editor_pins_busy.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/window_close.hpp"

namespace velto::test {
namespace {

using Json = nlohmann::ordered_json;

class DraftsAtExit : public PlanOpsFixture, public ::testing::WithParamInterface<Locale> {
 protected:
  std::vector<std::filesystem::path> drafts_files() const {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(data_dir())) {
      if (entry.path().filename().string().starts_with("velto-unsaved-drafts-")) out.push_back(entry.path());
    }
    return out;
  }
};

TEST_P(DraftsAtExit, ASignalCloseThatCannotStoreThemWritesThemToAFileTheNextStartNames) {
  const bool persian = GetParam() == Locale::Fa;
  change_prefs([&](AppPreferences& prefs) { prefs.locale = GetParam(); });
  build_guest();
  settle_start();
  int closes = 0;
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.close_window = [&closes] { ++closes; }; });
  ASSERT_FALSE(app().items.empty());
  const PlannerItem item = app().items.front();

  // An editor's save and a captured line, refused; the close by the system tries them again
  // with the file still held, and the program ends.
  give_up_quickly();
  hold_store_elsewhere();
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::open_item_editor(a, cx, item);
    ui::set_input(a.item_title_input, "Renamed at the end");
    ui::set_input(a.item_notes_input, "Notes at the end");
    ui::save_item_editor(a, cx);
    ui::set_input(a.quick_capture_input, "Captured at the end");
    ui::quick_capture_submit(a, cx);
  });
  settle();
  ASSERT_EQ(ui::drafts_kept(app()), 2u);
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::request_close_by_signal(a, cx); });
  settle();
  ASSERT_EQ(closes, 1);

  const auto files = drafts_files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename(), "velto-unsaved-drafts-2025-12-06-054640.json");
  const Json drafts = Json::parse(read_file(files[0])).at("unsavedDrafts");
  ASSERT_EQ(drafts.size(), 2u) << drafts.dump();
  EXPECT_EQ(drafts[0].at("form"), "taskEditor");
  EXPECT_EQ(drafts[0].at("record"), item.id);
  EXPECT_EQ(drafts[0].at("fields").at("title"), "Renamed at the end");
  EXPECT_EQ(drafts[0].at("fields").at("notes"), "Notes at the end");
  EXPECT_EQ(drafts[0].at("fields").at("date"), item.scheduled_date.value_or(""));
  EXPECT_EQ(drafts[1], Json::parse(R"({"form": "quickCapture", "record": "",
                                       "fields": {"title": "Captured at the end"}})"));

  release_store();
  const auto stored = load_planner_items(*store_);
  ASSERT_TRUE(stored.has_value());
  for (const auto& i : *stored) {
    EXPECT_NE(i.title, "Captured at the end");
    if (i.id == item.id) {
      EXPECT_EQ(i.title, item.title);
    }
  }

  // The next start says where they went, and so does each start after it until the person
  // dismissed that notice; the file stays.
  const std::string named = ui::fill_text(ui::kDraftsWrittenAtExitNotice.pick(persian), files[0].string());
  build();
  EXPECT_EQ(app().notice, named);
  EXPECT_TRUE(ui::notice_reports_failure(app()));
  build();
  EXPECT_EQ(app().notice, named);
  with_app([](ui::VeltoApp& a, ui::AppContext&) { ui::dismiss_notice(a); });
  build();
  EXPECT_FALSE(app().notice.has_value()) << app().notice.value_or("");
  EXPECT_TRUE(std::filesystem::exists(files[0]));
}

// A start that names a drafts file finds the session over (the service ended it from another
// device): the expiry joins the notice rather than replace it, and each start names the file
// again until the person dismissed the notice that named it.
TEST_P(DraftsAtExit, AnExpiredSessionAtTheStartJoinsTheNoticeThatNamesTheFile) {
  const bool persian = GetParam() == Locale::Fa;
  change_prefs([&](AppPreferences& prefs) { prefs.locale = GetParam(); });
  const auto file = write_drafts_file(data_dir(), CivilTime{.year = 2025, .month = 12, .day = 5, .hour = 22},
                                      {UnsavedDraft{.form = "quickCapture", .fields = {{"title", "Kept"}}}});
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(sync_.revoke_session(store_account_session().session_id));
  start_.stage = "main";

  const std::string named = ui::fill_text(ui::kDraftsWrittenAtExitNotice.pick(persian), file->string());
  const std::string expired = ui::api_error_message("refresh_token_invalid", persian);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    build();
    settle();
    EXPECT_EQ(app().notice, named + "\n" + expired);
    EXPECT_EQ(app().notice_kind, ui::NoticeKind::SessionEnded);
  }
  with_app([](ui::VeltoApp& a, ui::AppContext&) { ui::dismiss_notice(a); });
  build();
  settle();
  EXPECT_EQ(app().notice, expired);
  EXPECT_TRUE(std::filesystem::exists(*file));
}

INSTANTIATE_TEST_SUITE_P(Languages, DraftsAtExit, ::testing::Values(Locale::En, Locale::Fa), language_name);

}  // namespace
}  // namespace velto::test
