/*
 * Reads the Daily Hours dialog's rows from element ids that start with "sched-blk-" and matches
 * rows to a title by substring. The add, remove and save helpers click through the dialog, then
 * poll or wait on that row reading until the change shows, failing the current test on timeout.
 */
#include "end_to_end/support/daily_hours_dialog.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "end_to_end/support/scenario_kit.hpp"

namespace velto::test::e2e {
namespace {

// The open dialog's rows as (position, text).
std::vector<std::pair<std::string, std::string>> dialog_rows(Program& p) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const std::string& id : p.ids_with_prefix("sched-blk-")) {
    // The position is the part of the id after the prefix, so "sched-blk-3" gives "3".
    std::string position = id.substr(std::string_view("sched-blk-").size());
    // Only all-digit suffixes count as rows; any other id sharing the prefix is skipped.
    if (position.empty() || position.find_first_not_of("0123456789") != std::string::npos) continue;
    // A row whose text can't be read counts as empty text and matches no non-empty title.
    rows.emplace_back(std::move(position), p.text(id).value_or(""));
  }
  return rows;
}

}  // namespace

std::string dialog_row(Program& p, const std::string& title) {
  for (const auto& [position, text] : dialog_rows(p))
    if (text.find(title) != std::string::npos) return position;
  // An empty string means no row matched; callers check for it.
  return "";
}

std::size_t dialog_rows_showing(Program& p, const std::string& title) {
  std::size_t n = 0;
  for (const auto& row : dialog_rows(p))
    if (row.second.find(title) != std::string::npos) ++n;
  return n;
}

void add_in_dialog(Program& p, const std::string& title) {
  p.scroll_into_view("add-blk-btn", "sched-modal-card");
  p.click("sched-title-field");
  p.type(title);
  p.click("add-blk-btn");
  // Passes only once exactly one row shows the title, so a title already in the list before the
  // add never passes.
  ASSERT_TRUE(eventually([&] { return dialog_rows_showing(p, title) == 1; }));
}

void remove_in_dialog(Program& p, const std::string& title) {
  ASSERT_TRUE(p.wait_text("sched-blocks", title));
  const std::string row = dialog_row(p, title);
  // An empty position means no row matched, and "rm-blk-" alone names no button.
  ASSERT_FALSE(row.empty());
  p.click("rm-blk-" + row);
  ASSERT_TRUE(eventually([&] { return dialog_rows_showing(p, title) == 0; }));
}

void save_in_dialog(Program& p) {
  p.scroll_into_view("save-sched", "sched-modal-card");
  p.click("save-sched");
  ASSERT_TRUE(p.wait_gone("sched-modal-card"));
}

}  // namespace velto::test::e2e
