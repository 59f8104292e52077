// The wizard's steps: the look and main-use choices, the daily-hours budget and block editing,
// and leaving as a guest.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/schedule_presets.hpp"
#include "storage/entity_savers.hpp"
#include "ui/views/onboarding/onboarding_fixture.hpp"

namespace velto::test {
namespace {

// Helpers for the wizard's step tests, built on OnboardingFixture: reading the stored blocks back,
// emptying the blocks, filling the add-block form and reducing blocks to their titles.
class OnboardingSteps : public OnboardingFixture {
 protected:
  // A failed load is recorded as a test failure and gives an empty list, so the caller's
  // comparison still runs and reports what differs.
  std::vector<DailyTimeBlock> stored_blocks() const {
    auto blocks = load_daily_blocks(*store_);
    EXPECT_TRUE(blocks.has_value());
    return blocks.value_or(std::vector<DailyTimeBlock>{});
  }
  // Empties the blocks in the app state, runs plan_lists_edited on them and notifies, then
  // redraws, so each case starts from an empty list on screen.
  void clear_blocks() {
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
      a.daily_blocks.clear();
      ui::plan_lists_edited(a);
      cx.notify();
    });
    redraw();
  }
  // Types the three inputs in the order title, start, end; the start and end are raw text, which
  // the add-block test relies on to feed unreadable and Persian-digit times.
  void form(const std::string& title, const std::string& start, const std::string& end) {
    type_into(app().block_title_input, title);
    type_into(app().block_start_input, start);
    type_into(app().block_end_input, end);
  }
  // Keeps only the titles, so comparisons against a preset ignore ids, times and colours.
  static std::vector<std::string> titles(const std::vector<DailyTimeBlock>& blocks) {
    std::vector<std::string> out;
    for (const auto& b : blocks) out.push_back(b.title);
    return out;
  }
};

// ---- Look and main use ----

TEST_F(OnboardingSteps, TheBuiltInPreferencesShowTheirChoicesSelected) {
  // With the built-in preferences, the expected fills show Persian, light mode, the Pinterest
  // style and the Coral accent selected.
  open_wizard(0);
  const ui::Palette p = palette();
  EXPECT_EQ(fill("ob-s1-fa"), p.accent);
  EXPECT_EQ(fill("ob-s1-en"), p.surface_alt);
  EXPECT_EQ(fill("ob-s1-light"), p.accent);
  EXPECT_EQ(fill("ob-s1-dark"), p.surface_alt);
  // Of the three styles only Pinterest is selected, shown by accent_soft; the others keep the app
  // background.
  for (const char* style : {"Pinterest", "Playful", "Classic"})
    EXPECT_EQ(fill(std::string("ob-sty-") + style),
              style == std::string("Pinterest") ? p.accent_soft : p.app_bg);
  // Of the seven accents only Coral carries both the soft fill and the check mark; the streamed
  // name tells which chip failed.
  for (const char* accent : {"Coral", "Lime", "Jade", "Indigo", "Emerald", "Amber", "Rose"}) {
    const bool selected = accent == std::string("Coral");
    EXPECT_EQ(fill(std::string("ob-acc-") + accent), selected ? p.accent_soft : p.app_bg) << accent;
    EXPECT_EQ(text(std::string("ob-acc-") + accent).find("✓") != std::string::npos, selected) << accent;
  }
  // The preview: Saturday first, at the right in Persian, Monday highlighted.
  EXPECT_EQ(text("ob-pv-day-0"), "ش\n۱۲");
  // In the right-to-left preview the first day, index 0, stands to the right of the last, index 6.
  EXPECT_GT(bounds("ob-pv-day-0").x, bounds("ob-pv-day-6").x);
  EXPECT_EQ(fill("ob-pv-day-2"), p.accent);
  // The preview's progress bar fills exactly 64% of its track.
  EXPECT_FLOAT_EQ(bounds("ob-pv-bar").width, bounds("ob-pv-track").width * 0.64f);
  // The selected state written with its zero-width non-joiner.
  set_step(1);
  // The Both card, selected by default, takes the soft shade of the violet swatch; unselected
  // cards keep the plain surface.
  EXPECT_EQ(fill("ob-uc-Both"), ui::color_token_swatch(p, "violet").soft);
  EXPECT_EQ(fill("ob-uc-Work"), p.surface);
  EXPECT_NE(text("ob-uc-Both").find("انتخاب\u200cشده ✓"), std::string::npos);
  EXPECT_EQ(text("ob-uc-Work").find("✓"), std::string::npos);
}

// Starts in English with System mode and no use case, to see which choices the wizard shows
// selected when the stored preferences name none.
TEST_F(OnboardingSteps, SystemModeShowsLightAndNoUseCaseShowsWorkAndStudy) {
  change_prefs([](AppPreferences& p) {
    p.locale = Locale::En;
    p.theme_mode = ThemeMode::System;
    p.use_case.reset();
  });
  open_wizard(0);
  // System mode is shown as the light pill, but nothing is stored until a pill is pressed.
  EXPECT_EQ(fill("ob-s1-light"), palette().accent);
  press("ob-s1-light");
  EXPECT_EQ(stored_prefs().theme_mode, ThemeMode::Light);
  set_step(1);
  EXPECT_NE(text("ob-uc-Both").find("Selected ✓"), std::string::npos);
  // The Both card only looks selected: the preference stays empty until the card is pressed.
  EXPECT_EQ(app().prefs.use_case, std::nullopt);
  press("ob-uc-Both");
  EXPECT_EQ(stored_prefs().use_case, UseCase::Both);
  // Pressing the card also stores the Both preset blocks, here with their English titles because
  // the locale is English.
  EXPECT_EQ(titles(stored_blocks()), titles(preset_time_blocks(UseCase::Both, true)));
}

// The first run starts in Persian with the default preset blocks; choosing the other language
// gives the untouched blocks the preset's titles and weekdays in it (an English week runs Monday
// to Friday), in the window and in the store, and choosing back returns them.
TEST_F(OnboardingSteps, ChoosingALanguageGivesThePresetBlocksItsTitlesAndWeek) {
  // The first run leaves the app in Persian with the Both preset blocks already made; their ids
  // are kept in made for the checks below.
  open_wizard(0);
  const auto made = app().daily_blocks;
  ASSERT_EQ(made.size(), preset_time_blocks(UseCase::Both, false).size());
  // Switching to English, back to Persian and to English again checks both directions and that a
  // second switch still works.
  for (const bool english : {true, false, true}) {
    SCOPED_TRACE(english ? "to English" : "to Persian");
    press(english ? "ob-lang-en" : "ob-lang-fa");
    const auto wanted = preset_time_blocks(UseCase::Both, english);
    // The same checks are run on the blocks in the window and on the blocks read back from the
    // store.
    for (const auto& blocks : {app().daily_blocks, stored_blocks()}) {
      ASSERT_EQ(blocks.size(), wanted.size());
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        // Matching ids show that the blocks are retitled in place rather than replaced by new
        // ones.
        EXPECT_EQ(blocks[i].id, made[i].id);
        EXPECT_EQ(blocks[i].title, wanted[i].title);
        EXPECT_EQ(blocks[i].weekdays, wanted[i].weekdays);
      }
    }
  }
}

TEST_F(OnboardingSteps, LookChoicesAreStoredAtOnceAndRecolourTheWizard) {
  english();
  open_wizard(0);
  press("ob-acc-Jade");
  press("ob-sty-Classic");
  press("ob-s1-dark");
  // Read straight from the store after the three presses, with no save step between: each choice
  // is written when it is pressed.
  const AppPreferences stored = stored_prefs();
  EXPECT_EQ(stored.accent_preset, AccentPreset::Jade);
  EXPECT_EQ(stored.theme_style, ThemeStyle::Classic);
  EXPECT_EQ(stored.theme_mode, ThemeMode::Dark);
  const ui::Palette p = palette();
  // The preview's highlighted day and the Jade chip's border both take the accent that
  // accent_palette gives for Jade with true.
  EXPECT_EQ(fill("ob-pv-day-2"), ui::accent_palette(AccentPreset::Jade, true).accent);
  EXPECT_EQ(fill("ob-sty-Classic"), p.accent_soft);
  EXPECT_EQ(fill("ob-pv-task"), p.surface);  // the tinted row is the pinterest style's only
  EXPECT_EQ(window_->style_of("ob-acc-Jade")->border_color,
            ui::accent_palette(AccentPreset::Jade, true).accent);
  // The English preview also starts on Saturday, at the left.
  EXPECT_EQ(text("ob-pv-day-0"), "Sa\n12");
  // Left to right in English: the first day stands left of the last.
  EXPECT_LT(bounds("ob-pv-day-0").x, bounds("ob-pv-day-6").x);
}

TEST_F(OnboardingSteps, AUseCaseCardStoresItAndItsPresetEvenWhenSelected) {
  english();
  open_wizard(1);
  // Pressing Work stores the use case and replaces the blocks with the Work preset, in the window
  // and in the store.
  press("ob-uc-Work");
  EXPECT_EQ(stored_prefs().use_case, UseCase::Work);
  const auto work = titles(preset_time_blocks(UseCase::Work, true));
  EXPECT_EQ(titles(app().daily_blocks), work);
  EXPECT_EQ(titles(stored_blocks()), work);
  // Nothing is queued for sync while the person is still a local guest.
  EXPECT_TRUE(outbox().empty());
  // Blocks edited on the next step are replaced again by pressing the selected card.
  set_step(2);
  // Removes the first block on the hours step, so the list differs from the preset before the card
  // is pressed again.
  press("ob-rm-blk-0");
  ASSERT_EQ(app().daily_blocks.size(), work.size() - 1);
  set_step(1);
  // Pressing the card that is already selected applies its preset again and brings the removed
  // block back.
  press("ob-uc-Work");
  EXPECT_EQ(titles(app().daily_blocks), work);
}

// ---- Daily hours ----

TEST_F(OnboardingSteps, NoBlocksLeaveTheWholeDayFree) {
  // Runs in English and with the built-in Persian preferences; the texts differ only in language
  // and digits.
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "fa" : "en");
    if (!persian)
      english();
    else
      change_prefs([](AppPreferences& p) { p = AppPreferences{}; });
    open_wizard(2);
    clear_blocks();
    EXPECT_EQ(text("ob-blocks"), "");
    // With no blocks the whole 14 hours are free, and both other pills read zero.
    EXPECT_EQ(text("ob-ring"), persian ? "۱۴ س\nآزاد" : "14h\nFree");
    EXPECT_EQ(text("ob-pill-fixed"), persian ? "رزرو ثابت: ۰ ساعت" : "Fixed: 0h");
    EXPECT_EQ(without_zwnj(text("ob-pill-scheduled")), persian ? "بازههای روزانه: ۰ ساعت" : "Scheduled: 0h");
    EXPECT_EQ(text("ob-pill-free"), persian ? "آزاد برای اهداف: ۱۴ ساعت" : "Free Left: 14h");
  }
}

TEST_F(OnboardingSteps, TheBudgetCountsTheEnabledBlocksOfThePreviewWeekday) {
  english();
  open_wizard(2);
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    // Builds a block from the template with kind FixedWork when fixed and Study otherwise, the
    // mint colour, the given weekdays and minutes, and then sets whether it is enabled.
    auto block = [](std::string title, bool fixed, std::vector<uint8_t> days, int32_t start, int32_t end,
                    bool enabled) {
      DailyTimeBlock b =
          new_time_block_from_template(0, std::move(title), fixed ? BlockKind::FixedWork : BlockKind::Study,
                                       fixed, std::move(days), start, end, "mint", 0);
      b.is_enabled = enabled;
      return b;
    };
    // Traced for weekday 1: Work is fixed, 540 to 1020, so 8h. Read, 1140 to 1230, gives 90
    // minutes and Late, 1380 to 1500 cut at 1440, gives 60, so scheduled is 2h 30m. Off is
    // disabled and Sat is on day 6, so neither counts. Free is 14h − 8h − 2h 30m = 3h 30m.
    a.daily_blocks = {block("Work", true, {1, 2}, 540, 1020, true),
                      block("Read", false, {1}, 1140, 1230, true), block("Off", false, {1}, 600, 700, false),
                      block("Sat", false, {6}, 600, 700, true), block("Late", false, {1}, 1380, 1500, true)};
    ui::plan_lists_edited(a);
    cx.notify();
  });
  redraw();
  EXPECT_EQ(text("ob-pill-fixed"), "Fixed: 8h");
  EXPECT_EQ(text("ob-pill-scheduled"), "Scheduled: 2h 30m");
  EXPECT_EQ(text("ob-pill-free"), "Free Left: 3h 30m");
  // Every block is listed; a block running past midnight ends at 24:00.
  EXPECT_EQ(text("ob-blk-4"), "Late\n23:00 – 24:00 · Daily Study\n×");
  // A fixed block carries the lock sign and the Fixed Work Shift label.
  EXPECT_EQ(text("ob-blk-0"), "🔒 Work\n09:00 – 17:00 · Fixed Work Shift\n×");
  // The capacity chips change the preference only.
  press("ob-cap-300");
  EXPECT_EQ(stored_prefs().daily_capacity_minutes, 300);
  EXPECT_EQ(fill("ob-cap-300"), palette().accent);
  EXPECT_EQ(text("ob-pill-free"), "Free Left: 3h 30m");
  // 200 matches none of the four chips, so none may be highlighted; the pointer is moved out so a
  // hover tint cannot stand in for the fill being checked.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.daily_capacity_minutes = 200; });
  window_->pointer_leave();  // no chip hovered
  redraw();
  for (const char* id : {"ob-cap-180", "ob-cap-240", "ob-cap-300", "ob-cap-360"})
    EXPECT_EQ(fill(id), palette().surface_alt) << id;
}

TEST_F(OnboardingSteps, ResetWithoutAUseCaseAppliesWorkAndStudy) {
  change_prefs([](AppPreferences& p) {
    p.locale = Locale::En;
    p.use_case.reset();
  });
  open_wizard(2);
  // Without a use case the step's pill reads Not set.
  EXPECT_EQ(text("ob-hours-pill"), "Step 3 of 4 · Not set");
  // Reset applies Work + Study, stores it as the use case and stores its preset blocks.
  press("ob-reset-preset");
  EXPECT_EQ(text("ob-hours-pill"), "Step 3 of 4 · Work + Study");
  EXPECT_EQ(stored_prefs().use_case, UseCase::Both);
  EXPECT_EQ(titles(stored_blocks()), titles(preset_time_blocks(UseCase::Both, true)));
}

// One input to the add-block form: the typed title and times, whether a block must be added, and,
// only when it is, the minutes it must hold.
struct AddCase {
  std::string name, title, start, end;
  bool added;
  int32_t start_minute, end_minute;
};

TEST_F(OnboardingSteps, TheAddFormReadsTimesAndClampsTheEnd) {
  english();
  open_wizard(2);
  // Traces: an end before the start becomes start + 15, so 20:00 gives 1200 and 1215. Persian
  // digits are read like Latin ones, giving 540 and 630. Unreadable times fall back to 960 and
  // 1080, which is 16:00 to 18:00. 24:00 is allowed as an end, giving 1440, but is refused as a
  // start. A title of only spaces adds nothing.
  const AddCase cases[] = {
      {"end before start", "Gym", "20:00", "18:00", true, 1200, 1215},
      {"Persian digits", "Read", "۰۹:۰۰", "۱۰:۳۰", true, 540, 630},
      {"unreadable times", "Walk", "soon", "later", true, 960, 1080},
      {"end past midnight clamps", "Night", "23:50", "24:00", true, 1430, 1440},
      {"start at 24:00", "Late", "24:00", "24:00", false, 0, 0},
      {"empty title", "   ", "08:00", "09:00", false, 0, 0},
  };
  // The kind is chosen once, before the cases; each added block must carry it, so the choice
  // outlasts every add.
  press("ob-bk-Routine");
  EXPECT_EQ(fill("ob-bk-Routine"), palette().accent);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty list, so the single added block is always at index 0.
    clear_blocks();
    form(c.title, c.start, c.end);
    press("ob-add-blk");
    // A refused add leaves the list empty and keeps the typed text, so nothing the person wrote is
    // lost.
    if (!c.added) {
      EXPECT_TRUE(app().daily_blocks.empty());
      EXPECT_EQ(text_of(app().block_title_input), c.title);  // the typed title stays
      continue;
    }
    ASSERT_EQ(app().daily_blocks.size(), 1u);
    const DailyTimeBlock& b = app().daily_blocks[0];
    EXPECT_EQ(b.title, c.title);
    EXPECT_EQ(b.start_minute, c.start_minute);
    EXPECT_EQ(b.end_minute, c.end_minute);
    EXPECT_EQ(b.kind, BlockKind::Routine);
    // Routine blocks take the sun colour, and a block added in English runs on weekdays 1 to 5.
    EXPECT_EQ(b.color_token, "sun");
    EXPECT_EQ(b.weekdays, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // The add writes the whole block list to the store at once.
    EXPECT_EQ(stored_blocks(), app().daily_blocks);
    // After an add the title is cleared but both times stay, ready for the next block.
    EXPECT_EQ(text_of(app().block_title_input), "");
    EXPECT_EQ(text_of(app().block_start_input), c.start);  // the times stay
  }
  clear_blocks();
  form("Gym", "20:00", "18:00");
  press("ob-add-blk");
  // The end-before-start case on screen: 20:00 to 20:15.
  EXPECT_EQ(text("ob-blk-0"), "Gym\n20:00 – 20:15 · Daily Routine\n×");
  EXPECT_TRUE(outbox().empty());  // the local guest queues nothing
}

TEST_F(OnboardingSteps, RemovingARowRemovesEveryBlockWithItsId) {
  // The built-in Persian preferences, so the rows below use Persian digits and the right-to-left
  // layout.
  open_wizard(2);
  ASSERT_GE(app().daily_blocks.size(), 2u);
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    // Copies the first block, so the last row shares its id with the first.
    a.daily_blocks.push_back(a.daily_blocks[0]);  // two rows share one id
    ui::plan_lists_edited(a);
    cx.notify();
  });
  redraw();
  const std::string id = app().daily_blocks[0].id;
  const std::size_t before = app().daily_blocks.size();
  // Pressing the last row's remove button takes both rows with that id, so the count drops by two.
  press("ob-rm-blk-" + std::to_string(before - 1));
  EXPECT_EQ(app().daily_blocks.size(), before - 2);
  // The removed id is gone from the store as well as from the window.
  for (const auto& b : stored_blocks()) EXPECT_NE(b.id, id);
  // Persian rows: Persian digits, the remove button at the left.
  EXPECT_NE(text("ob-blk-0").find("۰"), std::string::npos);
  // In right-to-left rows the remove button stands within 40 pixels of the row's left edge.
  EXPECT_LT(bounds("ob-rm-blk-0").x, bounds("ob-blk-0").x + 40);
}

// ---- Leaving as a guest ----

TEST_F(OnboardingSteps, TheGuestButtonsEndTheWizardKeepingItsBlocks) {
  // Both guest buttons, the one on the card and the one in the footer, must finish the wizard the
  // same way.
  for (const char* button : {"ob-guest-card-btn", "ob-guest-footer-btn"}) {
    SCOPED_TRACE(button);
    // The language is set again on each pass, so both passes start from the same English state.
    english();
    open_wizard(2);
    clear_blocks();
    form("Piano", "18:00", "19:00");
    press("ob-add-blk");
    // Step index 3 is the sign-in step, which holds both guest buttons.
    set_step(3);
    press(button);
    EXPECT_EQ(app().stage, ui::AppStage::Main);
    EXPECT_TRUE(shown("main-stage"));
    EXPECT_TRUE(stored_prefs().onboarding_completed);
    // The store holds only the block typed on the hours step, since the list was cleared first.
    EXPECT_EQ(titles(stored_blocks()), std::vector<std::string>{"Piano"});
    // Finishing as a guest also fills the item list, which was empty during the wizard.
    EXPECT_FALSE(app().items.empty());  // the starter content
  }
}

// A first run starts in Persian and makes the preset blocks before the language is chosen: the
// blocks nobody touched follow the language chosen in the wizard and the one in force at its
// end; a block the person named keeps its name.
TEST_F(OnboardingSteps, PresetBlocksTakeTheTitlesOfTheChosenLanguage) {
  // The first run starts in Persian, with the Both preset's Persian titles.
  open_wizard(0);
  const auto persian = titles(preset_time_blocks(UseCase::Both, false));
  const auto english_titles = titles(preset_time_blocks(UseCase::Both, true));
  ASSERT_EQ(titles(app().daily_blocks), persian);

  // Choosing English retitles the untouched preset blocks in the window and in the store at once.
  press("ob-s1-en");
  EXPECT_EQ(titles(app().daily_blocks), english_titles);
  EXPECT_EQ(titles(stored_blocks()), english_titles);
  // Retitling a guest's blocks queues nothing for sync.
  EXPECT_TRUE(outbox().empty());  // the guest's blocks are not queued

  set_step(2);
  form("Piano", "18:00", "19:00");
  press("ob-add-blk");
  auto with_piano = english_titles;
  with_piano.push_back("Piano");
  ASSERT_EQ(titles(app().daily_blocks), with_piano);
  set_step(0);
  // Back to Persian: the preset blocks change language while the named Piano block keeps its name.
  press("ob-s1-fa");
  auto persian_with_piano = persian;
  persian_with_piano.push_back("Piano");
  EXPECT_EQ(titles(app().daily_blocks), persian_with_piano);

  // The language in force at the end decides, however it was set.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
  set_step(3);
  // Finishing as a guest retitles the preset blocks for the locale in force at that moment, so
  // they turn English again with Piano unchanged.
  press("ob-guest-footer-btn");
  EXPECT_EQ(app().stage, ui::AppStage::Main);
  EXPECT_EQ(titles(app().daily_blocks), with_piano);
  EXPECT_EQ(titles(stored_blocks()), with_piano);
}

}  // namespace
}  // namespace velto::test
