// A title of megabytes costs the month view no more to build than a short one: the selected
// day's row shows the title cut to its line from the start of it, never a copy of all of it.
#include <gtest/gtest.h>

#include <string>

#include "ui/framework/text.hpp"
#include "ui/views/large_allocations.hpp"
#include "ui/views/month/month_view.hpp"
#include "ui/views/month/month_view_fixture.hpp"

namespace velto::test {
namespace {

class MonthLongTitle : public MountedViewFixture {};

TEST_F(MonthLongTitle, BuildingTheViewCopiesNoTitleWhole) {
  mount(ui::render_month_view, [](AppPreferences& p) {
    p.locale = Locale::En;
    p.calendar_system = CalendarSystem::Gregorian;
  });
  const std::string title = long_title("Item");
  PlannerItem item = item_on("a", "2025-12-06", 45);
  item.title = title;
  plan({item});
  ASSERT_EQ(app().month_selected, "2025-12-06");
  ASSERT_TRUE(shown("mo-edit-a"));

  // Every frame builds the view anew; this one makes no allocation the whole title would need.
  entity_.update([](ui::VeltoApp&, ui::AppContext& cx) { cx.notify(); });
  size_t large = 0;
  {
    const LargeAllocations watch(title.size());
    window_->draw();
    large = watch.count();
  }
  EXPECT_EQ(large, 0u);
  EXPECT_EQ(text("mo-edit-a"), ui::cut_line_start(title));
}

}  // namespace
}  // namespace velto::test
