// Step 2 of the wizard: the free-time budget of one weekday after the daily blocks, the daily
// focus goal, and the block list with its one-line add form.

#include <algorithm>
#include <array>
#include <string>

#include "calendar/digits.hpp"
#include "calendar/labels.hpp"
#include "calendar/time_blocks.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/actions/preference_actions.hpp"
#include "ui/views/onboarding/onboarding_actions.hpp"
#include "ui/views/onboarding/onboarding_steps.hpp"

namespace velto::ui {

namespace {

// ---- Texts of the daily-hours step ----

constexpr TextPair kStepPill = {"Step 3 of 4", "مرحله ۳ از ۴"};
constexpr TextPair kTitle = {"Smart Daily Hours & Free-Time Budget", "تنظیم هوشمند ساعات روزانه"};
constexpr TextPair kDescription = {
    "Fixed work/school blocks stay conflict-free while Velto calculates your open time for goals.",
    "بازه\u200cهای ثابت کاری و درسی از تداخل محافظت می\u200cشوند و زمان آزاد برای اهداف شما محاسبه "
    "می\u200cشود."};
constexpr TextPair kFreeCaption = {"Free", "آزاد"};
constexpr TextPair kFixedPill = {"Fixed", "رزرو ثابت"};
constexpr TextPair kScheduledPill = {"Scheduled", "بازه\u200cهای روزانه"};
constexpr TextPair kFreeLeftPill = {"Free Left", "آزاد برای اهداف"};
constexpr TextPair kFocusGoal = {"Daily focus goal:", "ظرفیت تمرکز روزانه:"};
constexpr TextPair kBlocksTitle = {"Your Daily Time-Blocks", "بازه\u200cهای روزانه شما"};
constexpr TextPair kResetPreset = {"Reset Preset", "بازنشانی پیش\u200cفرض"};
constexpr TextPair kAdd = {"+ Add", "+ افزودن"};
constexpr TextPair kUseCaseNotSet = {"Not set", "شخصی\u200cسازی نشده"};

// Maps each UseCase to its two texts; a value outside the four listed cases leaves the switch and
// reads "Not set".
TextPair use_case_label(UseCase use_case) {
  switch (use_case) {
    case UseCase::Work:
      return {"Work", "کار و شغل"};
    case UseCase::Study:
      return {"Study", "درس و تحصیل"};
    case UseCase::Both:
      return {"Work + Study", "کار و تحصیل"};
    case UseCase::GeneralGoals:
      return {"Personal Goals", "اهداف شخصی"};
  }
  return kUseCaseNotSet;
}

// Has one entry per block kind. The order here is the order of the kind chips in blocks_card, and
// the table is also what block_kind_label searches.
constexpr std::array<std::pair<BlockKind, TextPair>, 6> kBlockKinds = {{
    {BlockKind::FixedWork, {"Fixed Work Shift", "ساعت کاری ثابت"}},
    {BlockKind::FixedSchool, {"School / Uni (Fixed)", "مدرسه / دانشگاه (ثابت)"}},
    {BlockKind::Study, {"Daily Study", "مطالعه روزانه"}},
    {BlockKind::Goal, {"Goal / Project", "پروژه و هدف"}},
    {BlockKind::Focus, {"Deep Focus", "تمرکز عمیق"}},
    {BlockKind::Routine, {"Daily Routine", "روتین روزانه"}},
}};

// Searches kBlockKinds linearly. A kind missing from the table gets the first entry's label
// ("Fixed Work Shift") rather than an empty text.
TextPair block_kind_label(BlockKind kind) {
  for (const auto& [k, label] : kBlockKinds)
    if (k == kind) return label;
  return kBlockKinds.front().second;
}

// Focus-goal choices in minutes (3 to 6 hours). Each value also forms a chip id such as
// "ob-cap-240". A chip is marked only when prefs.daily_capacity_minutes equals it exactly, so a
// stored value outside this list leaves every chip unmarked.
constexpr std::array<int32_t, 4> kCapacityChoices = {180, 240, 300, 360};
// The day the ring budgets, and the day length it is measured against.
constexpr float kRingDayMinutes = 840;
// The ring previews a single weekday, and this is the weekday passed to compute_day_capacity when
// the wizard is in English. The Persian wizard passes the other constant, so the two languages ask
// for different days.
constexpr uint8_t kEnglishPreviewWeekday = 1;  // Monday
constexpr uint8_t kPersianPreviewWeekday = 6;  // Saturday

// "HH:MM" on the 24-hour clock; 1440 and later read "24:00", negative minutes "00:00".
std::string block_time(int32_t minute, bool latin) {
  // Starts from "24:00" so that any minute of 1440 or more keeps that text without further work.
  std::string s = "24:00";
  if (minute < 1440) {
    // Clamps negative minutes to zero, so -30 prints "00:00".
    const int32_t m = std::max(minute, 0);
    // Writes exactly two digits. This is enough because m is below 1440, so the hour is at most
    // 23. For example, 545 gives 9 and 5, which print as "09:05".
    const auto two_digits = [](int32_t v) { return std::string(1, char('0' + v / 10)) + char('0' + v % 10); };
    s = two_digits(m / 60) + ":" + two_digits(m % 60);
  }
  // With non-Latin numerals, the finished string goes through digits_to_persian; the colon is left
  // as it is.
  return latin ? s : digits_to_persian(s);
}

Element header(const VeltoApp& app, bool persian, const Palette& palette) {
  // prefs.use_case is optional; an unset choice shows the "Not set" text in the pill.
  const TextPair use_case = app.prefs.use_case ? use_case_label(*app.prefs.use_case) : kUseCaseNotSet;
  return div()
      .id("ob-hours-header")
      .flex_col()
      .items_center()
      .gap(rem(0.375f))
      .child(ui_pill_from_string(pick(kStepPill, persian) + " · " + pick(use_case, persian),
                                 palette.accent_soft, palette.accent)
                 .id("ob-hours-pill"))
      .child(styled_text(pick(kTitle, persian), 22, 800, palette.text).text_center())
      .child(styled_text(pick(kDescription, persian), 13, 400, palette.text_secondary).text_center());
}

Element budget_card(const VeltoApp& app, bool persian, bool latin, const Palette& palette,
                    const WeakEntity<VeltoApp>& self) {
  const bool english = !persian;
  // The weekday is chosen by the wizard's language, not by the locale. The ring, the pills and the
  // centre text all read from this one DayCapacity.
  const DayCapacity day =
      compute_day_capacity(app.daily_blocks, english ? kEnglishPreviewWeekday : kPersianPreviewWeekday, 0);
  // The fixed share is fixed minutes over the 840-minute ring day, capped at the whole ring.
  const float fixed = std::min(static_cast<float>(day.fixed_minutes) / kRingDayMinutes, 1.0f);
  // The scheduled share is capped by what the fixed share leaves, so fixed plus scheduled never
  // exceeds 1. For example, 480 fixed and 120 flexible minutes give 0.571 and 0.143.
  const float scheduled = std::min(1.0f - fixed, static_cast<float>(day.flexible_minutes) / kRingDayMinutes);
  // The free share is whatever remains, floored at zero; in the example above it is 0.286. The
  // ring's centre text does not use this share: it prints day.free_for_goals_minutes.
  const float free = std::max(0.0f, 1.0f - fixed - scheduled);

  // Builds one legend pill as "label: long duration". It takes its colours from the same swatch
  // that paints the matching ring segment.
  auto pill = [&](std::string id, const TextPair& label, int32_t minutes, const ColorSwatch& swatch) {
    return ui_pill_from_string(pick(label, persian) + ": " + format_duration_long(minutes, english, latin),
                               swatch.soft, swatch.ink)
        .id(std::move(id));
  };

  // The row begins with the caption, and the loop below appends one chip per capacity choice. It
  // wraps, so the chips flow onto new lines in a narrow column.
  Element chips = mirrored_row(persian)
                      .id("ob-caps")
                      .flex_wrap()
                      .items_center()
                      .gap(rem(0.375f))
                      .child(styled_text(pick(kFocusGoal, persian), 12, 700, palette.text_secondary));
  for (int32_t minutes : kCapacityChoices) {
    // Each chip sends its own minute value to on_capacity_chip_click; this view only reads the
    // stored preference to mark the chip.
    chips = std::move(chips).child(ui_chip_owned("ob-cap-" + std::to_string(minutes),
                                                 format_duration_long(minutes, english, latin),
                                                 app.prefs.daily_capacity_minutes == minutes, palette)
                                       .on_press(on_capacity_chip_click(self, minutes)));
  }

  return card_container(palette)
      .id("ob-budget")
      .padding(rem(1))
      .child(mirrored_row(persian)
                 .items_center()
                 .gap(rem(1.25f))
                 .child(progress_ring(116, fixed, scheduled, free, palette.orange.solid, palette.mint.solid,
                                      palette.violet.solid, palette.surface_alt,
                                      format_duration_short(day.free_for_goals_minutes, english, latin),
                                      pick(kFreeCaption, persian), palette.text)
                            .id("ob-ring"))
                 .child(div()
                            .flex_1()
                            .flex_col()
                            .gap(rem(0.625f))
                            .child(mirrored_row(persian)
                                       .flex_wrap()
                                       .gap(rem(0.75f))
                                       .child(pill("ob-pill-fixed", kFixedPill, day.fixed_minutes,
                                                   palette.orange))
                                       .child(pill("ob-pill-scheduled", kScheduledPill, day.flexible_minutes,
                                                   palette.mint))
                                       .child(pill("ob-pill-free", kFreeLeftPill, day.free_for_goals_minutes,
                                                   palette.violet)))
                            .child(std::move(chips))));
}

// The position in app.daily_blocks only names the elements, e.g. "ob-blk-3" and "ob-rm-blk-3". The
// remove button passes block.id, so removal does not depend on the row's position.
Element block_row(const DailyTimeBlock& block, std::size_t index, bool persian, bool latin,
                  const Palette& palette, const WeakEntity<VeltoApp>& self) {
  const ColorSwatch swatch = color_token_swatch(palette, block.color_token);
  // Fixed blocks get a lock prefix before their own title.
  const std::string title = block.is_fixed ? "🔒 " + block.title : block.title;
  // Gives a line such as "09:00 – 17:00 · Fixed Work Shift", with digits converted when numerals
  // are not Latin.
  const std::string times = block_time(block.start_minute, latin) + " – " +
                            block_time(block.end_minute, latin) + " · " +
                            pick(block_kind_label(block.kind), persian);
  const std::string index_text = std::to_string(index);
  return div()
      .id("ob-blk-" + index_text)
      .rounded(14)
      .bg(swatch.soft)
      .border(1)
      .border_color(swatch.solid)
      .padding_y(rem(0.625f))
      .padding_x(rem(0.75f))
      .child(mirrored_row(persian)
                 .items_center()
                 .justify_between()
                 .gap(rem(0.5f))
                 // The title and its times take the row beside the button, each line starting at
                 // the edge of its own direction there (a Persian title at the right in English).
                 .child(div()
                            .flex_col()
                            .flex_1()
                            .min_w(px(0))
                            .child(styled_text(title, 13, 800, swatch.ink))
                            .child(styled_text(times, 11.5f, 400, swatch.ink)))
                 .child(ui_button("ob-rm-blk-" + index_text, "×", palette)
                            .no_shrink()
                            .on_press(on_remove_block_click(self, block.id))));
}

Element blocks_card(const VeltoApp& app, bool persian, bool latin, const Palette& palette,
                    const WeakEntity<VeltoApp>& self) {
  // Rows follow app.daily_blocks in stored order, with no sorting here.
  Element list = div().id("ob-blocks").flex_col().gap(rem(0.5f));
  for (std::size_t i = 0; i < app.daily_blocks.size(); ++i)
    list = std::move(list).child(block_row(app.daily_blocks[i], i, persian, latin, palette, self));

  Element kinds = mirrored_row(persian).id("ob-kinds").flex_wrap().gap(rem(0.25f));
  // One chip per entry of kBlockKinds; its id comes from variant_name. A chip is marked when it
  // equals app.new_block_kind, the kind the add form will use.
  for (const auto& [kind, label] : kBlockKinds) {
    kinds = std::move(kinds).child(ui_chip("ob-bk-" + std::string(variant_name(kind)), pick(label, persian),
                                           app.new_block_kind == kind, palette)
                                       .on_press(on_block_kind_chip_click(self, kind)));
  }

  // Below the list is the add form. The title, start and end fields draw the three text inputs
  // held on the app, and "+ Add" hands the press to on_add_block_click.
  return card_container(palette)
      .id("ob-blocks-card")
      .padding(rem(1))
      .flex_col()
      .gap(rem(0.75f))
      .child(mirrored_row(persian)
                 .items_center()
                 .justify_between()
                 .child(styled_text(pick(kBlocksTitle, persian), 14, 800, palette.text))
                 .child(ui_button_static("ob-reset-preset", pick(kResetPreset, persian), palette)
                            .on_press(on_reset_preset_click(self))))
      .child(std::move(list))
      .child(
          div()
              .id("ob-new-block")
              .flex_col()
              .gap(rem(0.5f))
              .border_top(1)
              .border_color(palette.border)
              .padding_top(rem(0.5f))
              .child(std::move(kinds))
              .child(mirrored_row(persian)
                         .items_center()
                         .gap(rem(0.5f))
                         .child(div().id("ob-blk-title").flex_1().child(input_field(app.block_title_input)))
                         .child(div()
                                    .id("ob-blk-start")
                                    .w(px(86))
                                    .no_shrink()
                                    .child(input_field(app.block_start_input)))
                         .child(text("–"))
                         .child(div()
                                    .id("ob-blk-end")
                                    .w(px(86))
                                    .no_shrink()
                                    .child(input_field(app.block_end_input)))
                         .child(ui_primary_button_static("ob-add-blk", pick(kAdd, persian), palette)
                                    .no_shrink()
                                    .on_press(on_add_block_click(self)))));
}

}  // namespace

// Works out the language and the numeral choice once and passes both to every card.
Element render_onboarding_daily_hours(const VeltoApp& app, const Palette& palette,
                                      const WeakEntity<VeltoApp>& self) {
  const bool persian = onboarding_in_persian(app);
  // Whether digits are Latin depends on the locale and the numeral system, not on the wizard's
  // language. Persian texts can therefore still show Latin digits.
  const bool latin = uses_latin_digits(app.prefs.locale, app.prefs.numeral_system);
  return div()
      .id("ob-step-hours")
      .flex_col()
      .gap(rem(1))
      .child(header(app, persian, palette))
      .child(budget_card(app, persian, latin, palette, self))
      .child(blocks_card(app, persian, latin, palette, self));
}

}  // namespace velto::ui
