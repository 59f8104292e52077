// Daily Hours saves the store refused while another program (a backup or file-sync tool) held the
// database, in the real window: the refused change stays the person's in the dialog opened over
// it (a block it added is stored, a block it removed is deleted, with what the person added there)
// or in the dialog that opens again on its own, and once a save stores it the could-not-save
// notice goes. Closed by its ×, the dialog sets the change aside until Daily Hours opens again; a
// TERM signal while the save waits writes it into the drafts file the next start names.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "end_to_end/support/daily_hours_dialog.hpp"
#include "end_to_end/support/e2e_store.hpp"
#include "end_to_end/support/scenario_kit.hpp"
#include "records/json_text.hpp"
#include "ui/app/app_texts.hpp"

namespace velto::test::e2e {
namespace {

struct BlockWords {
  std::string piano, guitar, violin, drums;
};

BlockWords block_words(const Language& lang) {
  if (lang.persian()) return {"پیانو", "گیتار", "ویولن", "تمرین طبل"};
  return {"Piano", "Guitar", "Violin", "Drums"};
}

class RefusedDailyHours : public InEachLanguage {
 protected:
  void open_dialog(Program& p) {
    p.click("wk-daily-hours");
    ASSERT_TRUE(p.wait_for("sched-modal-card"));
  }
  // The store refuses the save made while `holder` held the file; the dialog (open over it, or
  // open again on its own) then says so, and the file is let go.
  void refused_then_freed(Program& p, sqlite::Database& holder) {
    const std::string_view refused = ui::kCouldNotSaveNotice.pick(GetParam().persian());
    ASSERT_TRUE(p.wait_for("sched-modal-card")) << "the dialog did not open again";
    ASSERT_TRUE(wait_notice(p, refused)) << notice_text(p);
    // The dialog's own word on it stands above its Save, below the list.
    p.scroll_into_view("sched-save-message", "sched-modal-card");
    EXPECT_EQ(p.text("sched-save-message"), std::string(refused));
    ASSERT_TRUE(holder.execute_batch("ROLLBACK").has_value());
  }
  // Adds a block titled `title` in a dialog opened for it, and saves.
  void save_adding(Program& p, const std::string& title) {
    ASSERT_NO_FATAL_FAILURE(open_dialog(p));
    ASSERT_NO_FATAL_FAILURE(add_in_dialog(p, title));
    ASSERT_NO_FATAL_FAILURE(save_in_dialog(p));
  }
  // Saves the open dialog; the store takes it and the could-not-save notice goes.
  void saved(Program& p) {
    ASSERT_NO_FATAL_FAILURE(save_in_dialog(p));
    ASSERT_TRUE(eventually([&] { return notice_text(p).empty(); })) << notice_text(p);
  }
  // With the file held, `change` edits the dialog and it is saved; the dialog opened again before
  // the store answered shows `listed` rows of `title` (it lists the change) and keeps them after
  // the refusal; the file is let go. The dialog stays open.
  template <class Change>
  void refused_under_a_second_dialog(Program& p, Change&& change, const std::string& title,
                                     std::size_t listed) {
    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    ASSERT_NO_FATAL_FAILURE(open_dialog(p));
    ASSERT_NO_FATAL_FAILURE(change());
    ASSERT_NO_FATAL_FAILURE(save_in_dialog(p));
    ASSERT_NO_FATAL_FAILURE(open_dialog(p));
    EXPECT_EQ(dialog_rows_showing(p, title), listed);
    ASSERT_NO_FATAL_FAILURE(refused_then_freed(p, *holder));
    EXPECT_EQ(dialog_rows_showing(p, title), listed);
  }
};

TEST_P(RefusedDailyHours, StayThePersonsUntilADialogStoresThem) {
  const Language lang = GetParam();
  const BlockWords w = block_words(lang);
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("wk-daily-hours"));

    // A block added in the refused save: the dialog opened again before the store answered lists
    // it, keeps it after the refusal, and its save stores it with the block added there.
    ASSERT_NO_FATAL_FAILURE(refused_under_a_second_dialog(
        p, [&] { add_in_dialog(p, w.piano); }, w.piano, 1));
    p.screenshot("daily-hours-refused-under-open-dialog-" + std::string(lang.name));
    ASSERT_NO_FATAL_FAILURE(add_in_dialog(p, w.guitar));
    ASSERT_NO_FATAL_FAILURE(saved(p));

    // A block removed in the refused save: the dialog opened over it does not list it, and its
    // save deletes it with the block added there.
    ASSERT_NO_FATAL_FAILURE(refused_under_a_second_dialog(
        p, [&] { remove_in_dialog(p, w.guitar); }, w.guitar, 0));
    ASSERT_NO_FATAL_FAILURE(add_in_dialog(p, w.violin));
    ASSERT_NO_FATAL_FAILURE(saved(p));

    // No dialog open when the store refuses: it opens again with the change, and its save is
    // the retry.
    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    ASSERT_NO_FATAL_FAILURE(save_adding(p, w.drums));
    ASSERT_NO_FATAL_FAILURE(refused_then_freed(p, *holder));
    EXPECT_EQ(dialog_rows_showing(p, w.drums), 1u);
    ASSERT_NO_FATAL_FAILURE(saved(p));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto stored = [&](const std::string& title) { return stored_blocks_titled(home_, title); };
  EXPECT_EQ(stored(w.piano), 1);
  EXPECT_EQ(stored(w.guitar), 0);
  EXPECT_EQ(stored(w.violin), 1);
  EXPECT_EQ(stored(w.drums), 1);
}

TEST_P(RefusedDailyHours, AreSetAsideByTheDialogsCloseAndKeptAtASignal) {
  const Language lang = GetParam();
  const BlockWords w = block_words(lang);
  const std::string_view set_aside = ui::kDailyHoursDraftSetAsideNotice.pick(lang.persian());
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    p.click("nav-Week");
    ASSERT_TRUE(p.wait_for("wk-daily-hours"));

    // Refused with no dialog open: the dialog opens again with it; its × sets it aside, the
    // banner says so, and Daily Hours lists it again; its save stores it.
    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    ASSERT_NO_FATAL_FAILURE(save_adding(p, w.piano));
    ASSERT_NO_FATAL_FAILURE(refused_then_freed(p, *holder));
    p.click("close-sched-modal");
    ASSERT_TRUE(p.wait_gone("sched-modal-card"));
    EXPECT_TRUE(eventually([&] { return notice_text(p).find(set_aside) != std::string::npos; }))
        << notice_text(p);
    p.screenshot("daily-hours-set-aside-" + std::string(lang.name));
    ASSERT_NO_FATAL_FAILURE(open_dialog(p));
    EXPECT_EQ(dialog_rows_showing(p, w.piano), 1u);
    ASSERT_NO_FATAL_FAILURE(saved(p));

    // A TERM signal while a save waits for the held file: the program waits, the store turns
    // the save down, and the change goes into the drafts file before the program ends.
    holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    ASSERT_NO_FATAL_FAILURE(save_adding(p, w.guitar));
    ASSERT_EQ(::kill(p.pid(), SIGTERM), 0);
    EXPECT_EQ(p.wait_exit(), 0) << p.stderr_text();
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(home_.data_dir)) {
    if (entry.path().filename().string().starts_with("velto-unsaved-drafts-")) files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  const auto text = parse_json_text(file_bytes(files[0]));
  ASSERT_TRUE(text);
  const JsonValue& drafts = (*text)["unsavedDrafts"];
  ASSERT_EQ(drafts.size(), 1u) << drafts.dump();
  EXPECT_EQ(drafts[0].value("form", ""), "dailyHours");
  ASSERT_EQ(drafts[0]["blocks"].size(), 1u) << drafts.dump();
  EXPECT_EQ(drafts[0]["blocks"][0].value("title", ""), w.guitar);
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    EXPECT_TRUE(eventually([&] { return notice_text(p).find(files[0].string()) != std::string::npos; }))
        << notice_text(p);
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto stored = [&](const std::string& title) { return stored_blocks_titled(home_, title); };
  EXPECT_EQ(stored(w.piano), 1);
  EXPECT_EQ(stored(w.guitar), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, RefusedDailyHours, ::testing::Values(kEnglish, kPersian), language_name);

}  // namespace
}  // namespace velto::test::e2e
