// A title of megabytes costs the week page no more to build than a short one: the item's row,
// its subtask, the weekday's block chip, today's block and the pinned goal take their titles
// without copying them whole, and still show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/app/item_editing.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/week_figures.hpp"
#include "ui/framework/text.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/large_allocations.hpp"
#include "ui/views/week/week_fixture.hpp"

namespace velto::test {
namespace {

class WeekLongTitle : public WeekViewFixture {};

TEST_F(WeekLongTitle, BuildingThePageCopiesNoTitleWhole) {
  const std::string item_title = long_title("Item");
  const std::string subtask_title = long_title("Subtask");
  const std::string block_title = long_title("Block");
  const std::string goal_title = long_title("Goal");
  PlannerItem item = item_on("a", "2025-12-06");
  item.title = item_title;
  put(item);
  put(ItemSubtask{"s", "a", subtask_title, false, 0, 0, 1});
  DailyTimeBlock block = block_of("w", 540, 1020, true);
  block.title = block_title;
  put(block);
  Goal goal;
  goal.id = "g";
  goal.title = goal_title;
  put(goal);
  open();
  ASSERT_TRUE(shows("row-a"));
  ASSERT_TRUE(shows("dayblk-w"));
  ASSERT_TRUE(shows("wk-goal-g"));

  // A window that never drew builds every card (the week's figures, worked out for the first
  // frame, are kept): what it builds makes no allocation a whole title would need.
  ui::Window fresh(harness_.app(), harness_.text_system(), window_->viewport());
  ui::TestApp* harness = &harness_;
  fresh.set_root_view(entity_, [harness](ui::VeltoApp& app, ui::Window& win, ui::AppContext& cx) {
    return page_root(app, cx, harness->clock(),
                     [&win](std::string_view id) { return ui::shown_band(win, id); });
  });
  size_t large = 0;
  {
    const LargeAllocations watch(
        std::min({item_title.size(), subtask_title.size(), block_title.size(), goal_title.size()}));
    fresh.draw();
    large = watch.count();
  }
  EXPECT_EQ(large, 0u);

  // What each box was given: the wrapping ones the whole title, those cut to a line its start.
  const auto shown = [&](std::string_view id) { return fresh.text_of(id).value_or("<missing>"); };
  EXPECT_EQ(shown("edit-a"), item_title);
  EXPECT_NE(shown("sub-s").find(subtask_title), std::string::npos);
  EXPECT_NE(shown("dayblk-w").find(block_title), std::string::npos);
  const std::string chip = shown("blk-0");
  EXPECT_NE(chip.find(ui::cut_line_start(block_title)), std::string::npos);
  EXPECT_EQ(chip.find("ZZEND"), std::string::npos);
  const std::string goal_card = shown("wk-goal-g");
  EXPECT_NE(goal_card.find(ui::cut_line_start(goal_title)), std::string::npos);
  EXPECT_EQ(goal_card.find("ZZEND"), std::string::npos);
}

// A change of the plan or of the language works the week's figures out again without copying a
// long title of the week: the new figures take over the buffer the earlier ones held while its
// letters are the same, and the row still shows the whole title. A title whose letters changed,
// even at its old length and in its old place, is taken anew.
TEST_F(WeekLongTitle, ChangesOfThePlanAndTheLanguageCopyNoTitleWhole) {
  const std::string title = long_title("Item");
  PlannerItem item = item_on("a", "2025-12-06");
  item.title = title;
  put(item);
  put(item_on("b", "2025-12-06"));
  open();
  ASSERT_EQ(text_of("edit-a"), title);

  const auto language = [this](Locale locale) {
    change([locale](ui::VeltoApp& app) {
      app.prefs.locale = locale;
      app.prefs.numeral_system = locale == Locale::En ? NumeralSystem::Latin : NumeralSystem::Persian;
    });
  };
  struct Step {
    const char* name;
    std::function<void()> make;
  };
  const std::vector<Step> steps = {
      {"Persian", [&] { language(Locale::Fa); }},
      // (its box lies far below, under the long title's lines)
      {"another item ticked (a store write, then a reload)",
       [this] {
         entity_.update([](ui::VeltoApp& app, ui::AppContext& cx) { ui::toggle_item_done(app, cx, "b"); });
         draw();
       }},
      {"English", [&] { language(Locale::En); }},
      {"a line captured",
       [this] {
         entity_.update([](ui::VeltoApp& app, ui::AppContext& cx) {
           app.quick_capture_input.update([](ui::TextInput& input, ui::TextInputContext& icx) {
             ui::text_input_set_text(input, icx, "Call Sara");
           });
           ui::quick_capture_submit(app, cx);
         });
         draw();
       }},
      {"an item edited in memory",
       [this] {
         change([](ui::VeltoApp& app) {
           for (PlannerItem& i : app.items) i.duration_minutes += 15;
           ui::plan_lists_edited(app);
         });
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::shared_ptr<const ui::WeekFigures> before = app().kept_week_figures;
    size_t large = 0;
    {
      const LargeAllocations watch(title.size());
      step.make();
      large = watch.count();
    }
    EXPECT_EQ(large, 0u);
    EXPECT_NE(app().kept_week_figures, before) << "the figures were not worked out again";
    EXPECT_EQ(text_of("edit-a"), title);
  }

  // The same length, the same place in the lists, other letters.
  std::string edited = title;
  edited[title.size() / 2] = '#';
  change([](ui::VeltoApp& app) {
    for (PlannerItem& i : app.items) {
      if (i.id == "a") i.title[i.title.size() / 2] = '#';
    }
    ui::plan_lists_edited(app);
  });
  EXPECT_EQ(text_of("edit-a"), edited);
  // And back: the figures follow the letters both ways.
  change([was = title[title.size() / 2]](ui::VeltoApp& app) {
    for (PlannerItem& i : app.items) {
      if (i.id == "a") i.title[i.title.size() / 2] = was;
    }
    ui::plan_lists_edited(app);
  });
  EXPECT_EQ(text_of("edit-a"), title);
}

}  // namespace
}  // namespace velto::test
