// The daily hours dialog pressed by id: its chips, the budget preview, the block rows, the
// working copy that only the save button stores, and a short window.
#include "ui/views/modals/daily_hours_modal.hpp"

#include <gtest/gtest.h>

#include "calendar/schedule_presets.hpp"
#include "records/daily_time_block.hpp"
#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/drafts.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/month/month_view_fixture.hpp"

namespace velto::test {
namespace {

// Builds a block for tests that set the draft's blocks directly. A fixed block gets the FixedWork
// kind and a flexible one Study, and the title is "Block " plus the id.
DailyTimeBlock block(std::string id, bool fixed, std::vector<uint8_t> weekdays, int32_t start, int32_t end,
                     std::string color = "mint") {
  DailyTimeBlock b;
  b.id = std::move(id);
  b.title = "Block " + b.id;
  b.kind = fixed ? BlockKind::FixedWork : BlockKind::Study;
  b.is_fixed = fixed;
  b.weekdays = std::move(weekdays);
  b.start_minute = start;
  b.end_minute = end;
  b.color_token = std::move(color);
  return b;
}

// Mounts only the daily hours modal over a stored app, and gives each test the open draft, the
// stored blocks and the on-screen chip order.
class DailyHoursDialog : public MountedViewFixture {
 protected:
  // The draft exists only after open_daily_hours_modal runs. Mounting alone leaves
  // app().daily_hours empty.
  void open(Locale locale, ui::Size size = {1240, 800}) {
    mount(
        ui::render_daily_hours_modal, [&](AppPreferences& p) { p.locale = locale; }, size);
    change([](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_daily_hours_modal(a, cx); });
  }
  // This dereferences the optional, so call it only while the dialog is open.
  const ui::DailyHoursDraft& draft() const { return *app().daily_hours; }
  std::vector<DailyTimeBlock> stored_blocks() const {
    // A failed load is recorded as a test failure and read as an empty list.
    auto blocks = load_daily_blocks(*store_);
    EXPECT_TRUE(blocks.has_value());
    return blocks.value_or(std::vector<DailyTimeBlock>{});
  }
  // The ids of the chips with this prefix, left to right.
  std::vector<std::string> chips_in_order(const std::string& prefix) const {
    // The key x + y·10000 orders chips row by row and then left to right. For example, a chip at
    // (50, 20) gets 200050 and sorts after one at (900, 0), which gets 900. Weekdays with no drawn
    // chip are left out.
    std::vector<std::pair<float, std::string>> found;
    for (int d = 1; d <= 7; ++d) {
      const std::string id = prefix + std::to_string(d);
      if (auto b = window_->bounds_of(id)) found.emplace_back(b->x + b->y * 10000, id);
    }
    std::ranges::sort(found);
    std::vector<std::string> ids;
    for (auto& f : found) ids.push_back(f.second);
    return ids;
  }
};

TEST_F(DailyHoursDialog, OpensWithTheLanguagesChipOrderAndPreviewDay) {
  open(Locale::En);
  // Only the card's first text line, its title, is compared.
  EXPECT_EQ(text("sched-modal-card").substr(0, text("sched-modal-card").find('\n')),
            "◷ Daily Hours & Time-Blocks");
  EXPECT_EQ(chips_in_order("prev-wd-").front(), "prev-wd-1");
  EXPECT_EQ(text("prev-wd-1"), "Monday");
  EXPECT_EQ(std::get<Hsla>(*window_->style_of("prev-wd-1")->background), palette().accent);  // selected
  // In English, the working copy starts with weekdays 1 to 5, and the new-block chips mirror that
  // selection.
  EXPECT_EQ(draft().weekdays, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(std::get<Hsla>(*window_->style_of("new-wd-5")->background), palette().accent);
  EXPECT_NE(std::get<Hsla>(*window_->style_of("new-wd-6")->background), palette().accent);
  EXPECT_EQ(text("uc-pre-GeneralGoals"), "Personal Goals");
  // The ring stands left of the preview chips in English.
  EXPECT_LT(box("sched-ring").x, box("prev-wd-1").x);

  // The dialog is reopened after the language changes, so its draft is built again with the
  // Persian week: preview day 6, chips starting at 6, and default days 6, 7, 1, 2, 3.
  change([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.prefs.locale = Locale::Fa;
    ui::open_daily_hours_modal(a, cx);
  });
  EXPECT_EQ(draft().preview_weekday, 6);
  EXPECT_EQ(chips_in_order("prev-wd-"),
            (std::vector<std::string>{"prev-wd-6", "prev-wd-7", "prev-wd-1", "prev-wd-2", "prev-wd-3",
                                      "prev-wd-4", "prev-wd-5"}));
  EXPECT_EQ(text("prev-wd-6"), "شنبه");
  // The expected weekday name keeps its zero-width non-joiner.
  EXPECT_EQ(text("prev-wd-2"), "سه\u200Cشنبه");
  EXPECT_EQ(std::get<Hsla>(*window_->style_of("prev-wd-6")->background), palette().accent);
  EXPECT_EQ(draft().weekdays, (std::vector<uint8_t>{6, 7, 1, 2, 3}));
  EXPECT_EQ(text("save-sched"), "ذخیره ساعات روزانه");
  // In Persian the ring moves to the right of the preview chips.
  EXPECT_GT(box("sched-ring").x, box("prev-wd-1").x);
}

TEST_F(DailyHoursDialog, WeekdayTogglesNeverEmptyTheListAndKeepItAscending) {
  struct Step {
    uint8_t press;
    std::vector<uint8_t> after;
  };
  // The Persian draft starts at {6, 7, 1, 2, 3}. Removing 7 gives {6, 1, 2, 3}, so removal does
  // not re-sort. Pressing the last remaining day leaves it selected, and adding 1 to {6} yields
  // {1, 6}.
  open(Locale::Fa);
  const Step steps[] = {
      {7, {6, 1, 2, 3}},                                   // removal keeps the order of the rest
      {1, {6, 2, 3}},    {2, {6, 3}}, {3, {6}}, {6, {6}},  // the last day stays
      {1, {1, 6}},                                         // Saturday then Monday is stored ascending
      {5, {1, 5, 6}},
  };
  for (const Step& s : steps) {
    press("new-wd-" + std::to_string(s.press));
    EXPECT_EQ(draft().weekdays, s.after) << "after " << int(s.press);
  }
  EXPECT_EQ(std::get<Hsla>(*window_->style_of("new-wd-6")->background), palette().accent);
}

TEST_F(DailyHoursDialog, KindChipChoosesTheColourOfTheNextBlock) {
  open(Locale::En);
  // The kind chip sets the colour of the next block: Goal gives violet.
  press("bk-kind-Goal");
  EXPECT_EQ(draft().new_kind, BlockKind::Goal);
  EXPECT_EQ(draft().color, "violet");
  const size_t before = draft().blocks.size();
  press("add-blk-btn");
  ASSERT_EQ(draft().blocks.size(), before + 1);
  const DailyTimeBlock& added = draft().blocks.back();
  EXPECT_EQ(added.color_token, "violet");
  EXPECT_EQ(added.title, "Goal / Project");
  // With nothing typed, the new block takes 960 to 1080 minutes, shown as 16:00 – 18:00.
  EXPECT_EQ(added.start_minute, 960);
  EXPECT_EQ(added.end_minute, 1080);
  EXPECT_EQ(text("sched-blk-" + std::to_string(before)), "Goal / Project\n16:00 – 18:00\n×");
  // Adding changes only the draft; the store still holds the original blocks.
  EXPECT_EQ(stored_blocks().size(), before);  // only the save stores

  // Its remove button takes it out of the working copy again.
  press("rm-blk-" + std::to_string(before));
  EXPECT_EQ(draft().blocks.size(), before);

  // Times typed with Persian digits are read as such.
  change([](ui::VeltoApp& a, ui::AppContext&) {
    a.block_start_input.update(
        [](ui::TextInput& t, ui::TextInputContext& icx) { ui::text_input_set_text(t, icx, "۱۶:۳۰"); });
    a.block_end_input.update(
        [](ui::TextInput& t, ui::TextInputContext& icx) { ui::text_input_set_text(t, icx, "۱۹:۰۵"); });
  });
  press("add-blk-btn");
  EXPECT_EQ(draft().blocks.back().start_minute, 990);
  EXPECT_EQ(draft().blocks.back().end_minute, 1145);
}

TEST_F(DailyHoursDialog, PresetThenCancelLeavesTheStoreAsItWas) {
  open(Locale::En);
  const auto stored = stored_blocks();
  const auto use_case = app().prefs.use_case;
  press("add-blk-btn");
  // Choosing a preset replaces the whole block list with that use case's blocks, which drops the
  // block added by hand.
  press("uc-pre-Work");
  EXPECT_EQ(draft().use_case, UseCase::Work);
  const auto preset = preset_time_blocks(UseCase::Work, true);
  ASSERT_EQ(draft().blocks.size(), preset.size());  // the block added by hand is gone
  for (size_t i = 0; i < preset.size(); ++i) EXPECT_EQ(draft().blocks[i].title, preset[i].title);
  EXPECT_EQ(stored_blocks(), stored);

  press("cancel-sched");
  // Cancel drops the draft and hides the card. Neither the blocks nor the use case reach the store
  // or the prefs.
  EXPECT_FALSE(app().daily_hours.has_value());
  EXPECT_FALSE(shown("sched-modal-card"));
  EXPECT_EQ(stored_blocks(), stored);
  EXPECT_EQ(app().prefs.use_case, use_case);

  // The close button and the veil drop the draft too; a press inside the card does not.
  change([](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_daily_hours_modal(a, cx); });
  // A press on the budget area inside the card must not count as a press on the veil.
  press("sched-budget");
  EXPECT_TRUE(app().daily_hours.has_value());
  press("close-sched-modal");
  EXPECT_FALSE(app().daily_hours.has_value());
  change([](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_daily_hours_modal(a, cx); });
  // A press at (3, 3) lands on the backdrop outside the card, which closes the dialog like Cancel.
  window_->pointer_down({3, 3}, ui::MouseButton::Left);
  window_->pointer_up({3, 3}, ui::MouseButton::Left);
  EXPECT_FALSE(app().daily_hours.has_value());
  EXPECT_EQ(stored_blocks(), stored);
}

TEST_F(DailyHoursDialog, SaveStoresTheBlocksAndTheUseCase) {
  open(Locale::En);
  press("uc-pre-Study");
  // The Focus kind gives the new block the rose colour, which the saved list keeps at its end.
  press("bk-kind-Focus");
  press("add-blk-btn");
  const std::vector<DailyTimeBlock> expected = draft().blocks;
  press("save-sched");
  // Saving closes the dialog. It writes the blocks and the use case to the store and refreshes the
  // in-memory daily_blocks.
  EXPECT_FALSE(app().daily_hours.has_value());
  const auto stored = stored_blocks();
  ASSERT_EQ(stored.size(), expected.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(stored[i].id, expected[i].id);
    EXPECT_EQ(stored[i].color_token, expected[i].color_token);
  }
  EXPECT_EQ(stored.back().color_token, "rose");
  EXPECT_EQ(load_prefs(*store_)->use_case, UseCase::Study);
  EXPECT_EQ(app().daily_blocks.size(), expected.size());
}

TEST_F(DailyHoursDialog, ARefusedSaveKeepsTheDialogOpenWithItsMessageInTheCard) {
  open(Locale::En);
  press("uc-pre-Work");
  // Every record write fails from here on, so the save is refused.
  fail_record_writes();
  press("save-sched");
  // After a refused save, the dialog stays open and the draft keeps the chosen use case.
  ASSERT_TRUE(app().daily_hours.has_value());
  EXPECT_EQ(draft().use_case, UseCase::Work);
  const std::string message(ui::kCouldNotSaveNotice.en);
  EXPECT_EQ(text("sched-save-message"), message);
  const ui::Style& s = *window_->style_of("sched-save-message");
  EXPECT_EQ(std::get<Hsla>(*s.background), palette().danger_soft);
  EXPECT_EQ(s.corner_radii.top_left, 12);
  const auto t = *window_->text_style_of("sched-save-message");
  EXPECT_EQ(t.size, 12);
  EXPECT_EQ(t.weight, 700);
  EXPECT_EQ(t.color, palette().danger);
  // The notice sits inside the card above the footer, not in a separate toast.
  EXPECT_LT(box("sched-save-message").y, box("sched-footer").y);
}

// A change the store refused stays the person's: Cancel, the close button and the veil each set
// it aside, and the next dialog lists it again with its message.
TEST_F(DailyHoursDialog, EachWayOfClosingARefusedChangeSetsItAside) {
  open(Locale::En);
  const std::size_t stored = stored_blocks().size();
  press("add-blk-btn");
  fail_record_writes();
  press("save-sched");
  ASSERT_TRUE(app().daily_hours.has_value());
  ASSERT_EQ(draft().blocks.size(), stored + 1);
  const std::string message(ui::kCouldNotSaveNotice.en);
  // The three ways are tried one after another on the same kept draft. Each closing must leave
  // exactly one kept draft, not one per attempt, and reopening must bring back the extra block and
  // the message.
  for (const std::string way : {"cancel-sched", "close-sched-modal", "veil"}) {
    SCOPED_TRACE(way);
    if (way == "veil") {
      window_->pointer_down({3, 3}, ui::MouseButton::Left);
      window_->pointer_up({3, 3}, ui::MouseButton::Left);
    } else {
      // The message makes the card longer: its footer comes into view first.
      const ui::Bounds card = box("sched-modal-card");
      // At most twenty scroll steps of 120 are made, which bounds the loop if the button never
      // comes fully into view.
      for (int i = 0; i < 20 && box(way).y + box(way).height > card.y + card.height; ++i) {
        window_->scroll(card.center(), 0, 120);
        window_->draw();
      }
      press(way);
    }
    EXPECT_FALSE(app().daily_hours.has_value());
    EXPECT_EQ(app().daily_blocks.size(), stored);
    EXPECT_EQ(ui::drafts_kept(app()), 1u);
    change([](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_daily_hours_modal(a, cx); });
    ASSERT_TRUE(app().daily_hours.has_value());
    EXPECT_EQ(draft().blocks.size(), stored + 1);
    EXPECT_EQ(text("sched-save-message"), message);
  }
  // The store never received the extra block through any of the three closings.
  EXPECT_EQ(stored_blocks().size(), stored);
}

// Shares are taken of a 14-hour day of 840 minutes. For example, 540/840 ≈ 0.643 fixed, 120/840 ≈
// 0.143 flexible and 180/840 ≈ 0.214 free. Fixed time past 840 takes the whole day. When fixed and
// flexible sum to 1000, flexible gets only the 140 minutes left and free gets 0.
TEST_F(DailyHoursDialog, BudgetSharesOfTheFourteenHourDay) {
  struct Case {
    int32_t fixed, flexible;
    float f, b, r;
  };
  const Case cases[] = {
      {540, 120, 0.643f, 0.143f, 0.214f},
      {900, 60, 1, 0, 0},
      {0, 0, 0, 0, 1},
      {700, 300, 0.833f, 0.167f, 0},
  };
  for (const Case& c : cases) {
    const ui::DayShares s = ui::day_budget_shares(c.fixed, c.flexible);
    EXPECT_NEAR(s.fixed, c.f, 0.0005) << c.fixed;
    EXPECT_NEAR(s.flexible, c.b, 0.0005) << c.fixed;
    EXPECT_NEAR(s.free, c.r, 0.0005) << c.fixed;
  }

  // The preview of Monday: 9 fixed hours and 2 flexible; Sunday has neither.
  open(Locale::En);
  // On Monday the fixed block covers 540 to 1080 minutes (9 h) and the flexible one 1140 to 1260
  // minutes (2 h). Neither block lists day 7.
  change([](ui::VeltoApp& a, ui::AppContext&) {
    a.daily_hours->blocks = {block("w", true, {1, 2}, 540, 1080, "mango"),
                             block("s", false, {1}, 1140, 1260)};
  });
  // The three segments share the bar (less its two gaps) in the shares' proportions.
  const float segments =
      box("sched-bar-fixed").width + box("sched-bar-flexible").width + box("sched-bar-free").width;
  EXPECT_NEAR(segments, box("sched-bar").width - 4, 0.01);
  EXPECT_NEAR(box("sched-bar-fixed").width / segments, 0.643, 0.001);
  EXPECT_NEAR(box("sched-bar-free").width / segments, 0.214, 0.001);
  // 14 − 9 − 2 = 3 hours remain on Monday. Sunday has no blocks, so all 14 hours are free.
  EXPECT_EQ(text("sched-free-pill"), "3h free for goals");
  press("prev-wd-7");
  EXPECT_EQ(text("sched-free-pill"), "14h free for goals");
}

TEST_F(DailyHoursDialog, BlockRowsShowTwentyFourHourTimesInTheLanguagesDigits) {
  open(Locale::En);
  change([](ui::VeltoApp& a, ui::AppContext&) {
    // The three rows test edges: a fixed block marked with the lock, an end of 1440 shown as 24:00
    // rather than wrapping, and a start of −5 shown as 00:00.
    a.daily_hours->blocks = {block("w", true, {1}, 540, 1020, "mango"), block("n", false, {1}, 1380, 1440),
                             block("z", false, {1}, -5, 30)};
  });
  EXPECT_EQ(text("sched-blk-0"), "🔒 Block w\n09:00 – 17:00\n×");
  EXPECT_EQ(text("sched-blk-1"), "Block n\n23:00 – 24:00\n×");
  EXPECT_EQ(text("sched-blk-2"), "Block z\n00:00 – 00:30\n×");
  const ColorSwatch mango = color_token_swatch(palette(), "mango");
  // A row takes its colours from its token's swatch: the soft colour fills it and the solid colour
  // borders it.
  EXPECT_EQ(std::get<Hsla>(*window_->style_of("sched-blk-0")->background), mango.soft);
  EXPECT_EQ(window_->style_of("sched-blk-0")->border_color, mango.solid);

  // In Persian the digits follow the numeral system; choosing Latin numerals shows Latin digits
  // even in the Persian interface.
  change([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::Fa; });
  EXPECT_EQ(text("sched-blk-0"), "🔒 Block w\n۰۹:۰۰ – ۱۷:۰۰\n×");
  change([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.numeral_system = NumeralSystem::Latin; });
  EXPECT_EQ(text("sched-blk-0"), "🔒 Block w\n09:00 – 17:00\n×");
}

TEST_F(DailyHoursDialog, AtNineSixtyBySixFortyTheFooterScrollsIntoViewAndSaves) {
  open(Locale::En, {960, 640});
  press("uc-pre-Both");
  const ui::Bounds card = box("sched-modal-card");
  // In a 640-high window the card keeps at least 16 px above and below, so it is at most 608 high.
  EXPECT_LE(card.height, 640 - 32 + 0.01);
  EXPECT_GE(card.y, 16 - 0.01);
  // The footer starts below the visible part of the card.
  EXPECT_GT(box("save-sched").y, card.y + card.height);
  for (int i = 0; i < 20 && box("save-sched").y + box("save-sched").height > card.y + card.height; ++i) {
    window_->scroll(card.center(), 0, 120);
    window_->draw();
  }
  const ui::Bounds save = box("save-sched");
  EXPECT_LE(save.y + save.height, card.y + card.height + 0.01);
  // The footer is reached by scrolling the card itself, not the window.
  EXPECT_GT(window_->scroll_offset("root/sched-modal-backdrop/sched-modal-card").y, 0);
  press("save-sched");
  EXPECT_FALSE(app().daily_hours.has_value());
  EXPECT_EQ(load_prefs(*store_)->use_case, UseCase::Both);

  // Opened again, the dialog starts at its top: its title and close button are in view.
  change([](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_daily_hours_modal(a, cx); });
  // Reopening starts the card's scroll at zero, so the title and the close button are in view.
  EXPECT_EQ(window_->scroll_offset("root/sched-modal-backdrop/sched-modal-card").y, 0);
  const ui::Bounds again = box("sched-modal-card");
  EXPECT_GE(box("close-sched-modal").y, again.y);
}

}  // namespace
}  // namespace velto::test
