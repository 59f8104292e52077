// A fixed block whose title runs to megabytes costs the task editor no more to build than a
// short one: the overlap warning that quotes it is made once and shared with every build, and
// follows the block and the language when they change.
#include <gtest/gtest.h>

#include <string>

#include "storage/entity_savers.hpp"
#include "ui/views/large_allocations.hpp"
#include "ui/views/task_editor/task_editor_fixture.hpp"

namespace velto::test {
namespace {

class TaskEditorLongTitle : public TaskEditorFixture {
 protected:
  // One fixed Monday block from 09:00 to 17:00 titled `title`, in place of the blocks before.
  void fixed_block(const std::string& title) {
    change([&](ui::VeltoApp& a, ui::AppContext&) {
      DailyTimeBlock b;
      b.id = "w";
      b.title = title;
      b.is_fixed = true;
      b.weekdays = {1};
      b.start_minute = 540;
      b.end_minute = 1020;
      a.daily_blocks = {b};
      ui::plan_lists_edited(a);
    });
  }
};

TEST_F(TaskEditorLongTitle, TheOverlapWarningQuotesALongTitleWithoutCopyingIt) {
  mount([](AppPreferences& p) { p.locale = Locale::En; });
  const std::string first = long_title("Work", "ZZEND");
  fixed_block(first);
  open_stored();
  const auto warning = [](std::string_view words, const std::string& title) {
    return "🔒 " + std::string(words) + " «\u2068" + title + "\u2069» (09:00–17:00)";
  };
  EXPECT_EQ(text("modal-overlap"), warning("Overlaps fixed block", first));

  // Every frame builds the dialog anew; this one makes no allocation the whole title would need.
  entity_.update([](ui::VeltoApp&, ui::AppContext& cx) { cx.notify(); });
  size_t large = 0;
  {
    const LargeAllocations watch(first.size());
    window_->draw();
    large = watch.count();
  }
  EXPECT_EQ(large, 0u);
  EXPECT_EQ(text("modal-overlap"), warning("Overlaps fixed block", first));

  // A block of the same length whose title ends otherwise, in the same place of the list; then
  // the other language: the warning follows each.
  const std::string second = long_title("Work", "YYEND");
  fixed_block(second);
  EXPECT_EQ(text("modal-overlap"), warning("Overlaps fixed block", second));
  change([](ui::VeltoApp& a, ui::AppContext&) {
    a.prefs.locale = Locale::Fa;
    a.prefs.numeral_system = NumeralSystem::Latin;
  });
  EXPECT_EQ(text("modal-overlap"), warning("تداخل با زمان ثابت", second));
}

}  // namespace
}  // namespace velto::test
