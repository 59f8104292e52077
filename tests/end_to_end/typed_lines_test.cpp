// Typed lines refused while another program (a backup or file-sync tool) holds the database,
// in the real window: a step comes back only under the goal it was typed for and is stored
// there, and the window's ✕ stores a line that still waits before the program ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/support/e2e_store.hpp"
#include "end_to_end/support/scenario_kit.hpp"

namespace velto::test::e2e {
namespace {

struct LineWords {
  std::string goal_title, step, captured, typing;
};

LineWords line_words(const Language& lang) {
  if (lang.persian()) return {"هدف دوم", "گام زیر هدف دوم", "پرداخت اجاره", "در حال نوشتن"};
  return {"Goal two", "Step under goal two", "Pay the rent", "Typing now"};
}

class TypedLinesInTheWindow : public InEachLanguage {};

// A step typed under the second goal is refused after the person opened the first goal's step
// form: it does not come back there (Add there stores nothing), and comes back when the second
// goal's form is opened again, whose Add stores it under that goal.
TEST_P(TypedLinesInTheWindow, ARefusedStepComesBackUnderItsOwnGoalAndIsStoredThere) {
  const Language lang = GetParam();
  const LineWords w = line_words(lang);
  std::string goal, other;
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    p.click("nav-Goals");
    ASSERT_TRUE(p.wait_for("goal-create"));
    const auto goals_before = record_ids(p, "goal-");
    const auto card = p.bounds("goal-create");
    const auto chip = p.bounds("gp-Quarter");
    const auto button = p.bounds("create-goal-btn");
    ASSERT_TRUE(card && chip && button);
    const float x = card->x + card->width * (lang.persian() ? 0.75f : 0.25f);
    type_at(p, {x, std::min(chip->y, button->y) - 12 - kFieldHeight / 2}, w.goal_title);
    p.click("create-goal-btn");
    goal = wait_new_record(p, "goal-", goals_before);
    ASSERT_FALSE(goal.empty());
    ASSERT_TRUE(p.wait_for("add-gstep-" + goal));
    // The starter goal's step form is closed now.
    const auto closed_forms = p.ids_with_prefix("sel-gstep-");
    ASSERT_EQ(closed_forms.size(), 1u);
    other = closed_forms.front().substr(std::string("sel-gstep-").size());
    // Let the new goal reach the store before the file is held.
    ASSERT_TRUE(eventually([&] {
      const auto kept = read_store(home_);
      return kept &&
             std::any_of(kept->goals.begin(), kept->goals.end(), [&](const Goal& g) { return g.id == goal; });
    }));

    auto holder = hold_store(home_);
    ASSERT_TRUE(holder.has_value());
    const auto add_step = p.bounds("add-gstep-" + goal);
    ASSERT_TRUE(add_step);
    type_at(p, {add_step->x - 40, add_step->center().y}, w.step);
    p.key("Return");
    ASSERT_TRUE(p.wait_text("goal-" + goal, w.step)) << "the step does not show under its goal";
    // Before the store answers, the person opens the other goal's step form.
    p.click("sel-gstep-" + other);
    ASSERT_TRUE(p.wait_for("add-gstep-" + other));
    ASSERT_TRUE(eventually([&] { return !p.text("goal-" + goal).value_or("").contains(w.step); }, 30s))
        << "the step was not refused";
    EXPECT_FALSE(notice_text(p).empty());
    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());

    // Add in the other goal's form finds it empty: nothing is added there.
    p.click("add-gstep-" + other);
    p.settle();
    EXPECT_FALSE(p.text("goal-" + other).value_or("").contains(w.step));

    p.click("sel-gstep-" + goal);
    ASSERT_TRUE(p.wait_for("add-gstep-" + goal));
    p.click("add-gstep-" + goal);
    EXPECT_TRUE(p.wait_text("goal-" + goal, w.step)) << "the step did not come back into its goal's form";
    EXPECT_FALSE(p.text("goal-" + other).value_or("").contains(w.step));
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  const auto kept = read_store(home_);
  ASSERT_TRUE(kept);
  std::vector<std::string> under;
  for (const GoalStep& s : kept->goal_steps) {
    if (s.title == w.step) under.push_back(s.goal_id);
  }
  EXPECT_EQ(under, std::vector<std::string>{goal});
}

// A captured line refused while the person types a new one waits for the field; the window's
// ✕ then stores it (not the text being typed) and the program ends with status 0.
TEST_P(TypedLinesInTheWindow, TheCloseStoresALineThatWaits) {
  const LineWords w = line_words(GetParam());
  {
    Program p(home_, main_stage());
    ASSERT_TRUE(p.running());
    ASSERT_TRUE(p.wait_for("quick-capture-field", 60s)) << p.stderr_text();
    auto holder = refuse_capture_while_typing(p, home_, w.captured, w.typing);
    ASSERT_TRUE(holder.has_value());
    EXPECT_FALSE(notice_text(p).empty());
    ASSERT_TRUE(holder->execute_batch("ROLLBACK").has_value());
    EXPECT_EQ(p.close_with_button(), 0) << p.stderr_text();
  }
  EXPECT_EQ(stored_items_titled(home_, w.captured), 1);
  EXPECT_EQ(stored_items_titled(home_, w.typing), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, TypedLinesInTheWindow, ::testing::Values(kEnglish, kPersian),
                         language_name);

}  // namespace
}  // namespace velto::test::e2e
