// Steps 0 and 1 of the wizard: the look (language, light or dark, style and accent, with a live
// preview) and the main use of the planner.

#include <algorithm>
#include <array>
#include <string>

#include "ui/app/app_texts.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/actions/preference_actions.hpp"
#include "ui/views/onboarding/onboarding_actions.hpp"
#include "ui/views/onboarding/onboarding_steps.hpp"

namespace velto::ui {

namespace {

// ---- Texts of the look step ----

constexpr TextPair kLookTitle = {"Welcome to Velto — Calm, Smart Planning",
                                 "به ولتو خوش آمدید — برنامه\u200cریزی آرام و هوشمند"};
constexpr TextPair kLookSubtitle = {
    "Pick your language, visual style, and accent palette with live instant preview.",
    "زبان، سبک ظاهری و رنگ دلخواه\u200cتان را انتخاب کنید تا فضای کاری شما همان لحظه آماده شود."};
// The preview texts are fixed samples, not the user's data.
constexpr TextPair kPreviewTitle = {"Live Weekly Rhythm Preview", "پیش\u200cنمایش زنده ریتم هفته"};
constexpr TextPair kPreviewMonth = {"Nov 2026", "آذر ۱۴۰۵"};
constexpr TextPair kPreviewTask = {"Review roadmap & today's top priorities",
                                   "مرور نقشه راه و اولویت\u200cهای امروز"};
// The Persian sample time is written with Persian digits directly and never goes through a numeral
// conversion, so the numeral preference does not change the preview.
constexpr TextPair kPreviewTime = {"10:00 – 10:45", "۱۰:۰۰ تا ۱۰:۴۵"};
constexpr TextPair kPreviewDuration = {"45 min", "۴۵ دقیقه"};
// (weekday, day number) of the sample week, Saturday first in both languages.
constexpr std::array<std::pair<TextPair, TextPair>, 7> kPreviewDays = {{
    {{"Sa", "ش"}, {"12", "۱۲"}},
    {{"Su", "ی"}, {"13", "۱۳"}},
    {{"Mo", "د"}, {"14", "۱۴"}},
    {{"Tu", "س"}, {"15", "۱۵"}},
    {{"We", "چ"}, {"16", "۱۶"}},
    {{"Th", "پ"}, {"17", "۱۷"}},
    {{"Fr", "ج"}, {"18", "۱۸"}},
}};
// An index into kPreviewDays; 2 is the Mo / 14 entry, which is drawn with the accent fill.
constexpr std::size_t kHighlightedPreviewDay = 2;
constexpr float kPreviewProgress = 64;  // percent of the sample bar
constexpr TextPair kLanguageTitle = {"Language & Calendar", "زبان و تقویم"};
// The language chips carry the same two labels in either language, each written in its own
// language.
constexpr std::string_view kPersianChip = "فارسی (شمسی)";
constexpr std::string_view kEnglishChip = "English";
constexpr TextPair kAppearanceTitle = {"Appearance", "حالت روشنایی"};
constexpr TextPair kLight = {"Light", "روشن"};
constexpr TextPair kDark = {"Dark", "شب (تاریک)"};
constexpr TextPair kStyleTitle = {"Visual Style", "سبک طراحی"};
// The title's count matches the seven entries of kAccentChips, and both translations repeat it.
constexpr TextPair kAccentTitle = {"Accent Palette (7 Colors)", "پالت رنگ اصلی (۷ رنگ)"};

struct StyleCard {
  ThemeStyle style;
  TextPair title;
  TextPair description;
};
// The order here is the order of the cards on screen. Each card's id comes from variant_name of
// its style.
constexpr std::array<StyleCard, 3> kStyleCards = {{
    {ThemeStyle::Pinterest,
     {"Pinterest Bento", "پینترستی (بنتو)"},
     {"Warm cream & pastel cards", "کرم گرم و کارت\u200cهای پاستلی"}},
    {ThemeStyle::Playful,
     {"Playful Tactile", "شاد و لمسی"},
     {"Juicy 3D tactile borders", "دکمه\u200cهای ۳بعدی و پرانرژی"}},
    {ThemeStyle::Classic, {"Classic", "کلاسیک"}, {"Crisp calm paper look", "ساده، آرام و مینیمال"}},
}};

struct AccentChip {
  AccentPreset preset;
  TextPair label;
};
// Draws one chip per preset in this order. Each chip previews that preset's own accent colour, not
// the current one.
constexpr std::array<AccentChip, 7> kAccentChips = {{
    {AccentPreset::Coral, {"Coral Pop", "مرجانی شاد"}},
    {AccentPreset::Lime, {"Duo Green", "سبز دوولینگو"}},
    {AccentPreset::Jade, {"Jade", "یشمی"}},
    {AccentPreset::Indigo, {"Indigo", "نیلی"}},
    {AccentPreset::Emerald, {"Emerald", "زمردی"}},
    {AccentPreset::Amber, {"Amber", "کهربایی"}},
    {AccentPreset::Rose, {"Rose", "رز"}},
}};

// ---- Texts of the main-use step ----

constexpr TextPair kUseCaseStepPill = {"Step 2 of 4", "مرحله ۲ از ۴"};
constexpr TextPair kUseCaseTitle = {"What will you mainly use Velto for?",
                                    "بیشتر برای چه کاری از ولتو استفاده می\u200cکنید؟"};
constexpr TextPair kUseCaseSubtitle = {
    "We'll pre-fill smart daily time-blocks and free-time budgets tailored to your routine.",
    "بر اساس انتخاب\u200cتان، ساعات ثابت روزانه و بودجه زمان آزاد شما به شکل هوشمند آماده می\u200cشود."};
constexpr TextPair kSelected = {"Selected ✓", "انتخاب\u200cشده ✓"};

// color_token names a swatch resolved by color_token_swatch. It tints the badge, the border and
// the selected fill of the card.
struct UseCaseCard {
  UseCase use_case;
  std::string_view emoji;
  std::string_view color_token;
  TextPair title;
  TextPair description;
};
// The step draws these two per row, and its inner loop reads both cards of a row without a bound
// check. The count must therefore stay even.
constexpr std::array<UseCaseCard, 4> kUseCaseCards = {{
    {UseCase::Work,
     "💼",
     "mango",
     {"Work & Career", "کار و شغل"},
     {"Protect fixed work hours, focus on deliverables, and keep evenings calm.",
      "محافظت از ساعات کاری ثابت، تمرکز روی تحویل پروژه\u200cها و تعادل بعد از کار."}},
    {UseCase::Study,
     "📚",
     "mint",
     {"Study & University", "درس و تحصیل"},
     {"Organize classes, deep study sessions, and conflict-free exam prep.",
      "چیدمان کلاس\u200cها، بازه\u200cهای مطالعه عمیق و برنامه\u200cریزی بدون تداخل برای امتحانات."}},
    {UseCase::Both,
     "⚡",
     "violet",
     {"Work & Study", "کار و تحصیل"},
     {"Balance work shifts, university lectures, and open time for personal goals.",
      "هماهنگی هوشمند بین شیفت کاری، کلاس دانشگاه و ساعات آزاد باقی\u200cمانده برای اهداف."}},
    {UseCase::GeneralGoals,
     "🎯",
     "rose",
     {"Personal Goals", "اهداف شخصی"},
     {"Build calm weekly rhythms, daily habits, and steady progress on personal goals.",
      "ریتم آرام هفتگی، ساخت عادت\u200cهای روزانه و پیشبرد اهداف فردی بدون فشار اضافی."}},
}};

// ---- Step 0 ----

Element look_heading(bool persian, const Palette& palette) {
  return div()
      .flex_col()
      .items_center()
      .gap(rem(0.375f))
      .child(brand_mark(44))
      .child(styled_text(pick(kLookTitle, persian), 21, 800, palette.text).text_center())
      .child(styled_text(pick(kLookSubtitle, persian), 13.5f, 400, palette.text_secondary).text_center());
}

// index selects the entry of kPreviewDays. It also forms the id "ob-pv-day-<index>".
Element preview_day(std::size_t index, bool persian, const Palette& palette) {
  const bool highlighted = index == kHighlightedPreviewDay;
  const auto& [weekday, number] = kPreviewDays[index];
  return div()
      .id("ob-pv-day-" + std::to_string(index))
      .flex_1()
      .padding_y(rem(0.5f))
      .rounded(12)
      .bg(highlighted ? palette.accent : palette.surface_alt)
      .flex_col()
      .items_center()
      .gap(px(2))
      .child(
          styled_text(pick(weekday, persian), 11, 400, highlighted ? palette.on_accent : palette.text_muted))
      .child(styled_text(pick(number, persian), 12.5f, 800, highlighted ? palette.on_accent : palette.text));
}

// The sample task row's fill: a paler, see-through sun for the pinterest style, else the surface.
Hsla sample_task_fill(const Palette& palette) {
  // Only the pinterest style gets a special fill; every other style uses the plain surface.
  if (palette.style != ThemeStyle::Pinterest) return palette.surface;
  Hsla c = palette.sun.soft;
  // Saturation drops to 72 percent of the sun swatch's.
  c.s = std::clamp(c.s * 0.72f, 0.0f, 1.0f);
  // Dark mode keeps the lightness and sets alpha to 0.72. Light mode raises lightness by 0.04,
  // capped at 0.98, and sets alpha to 0.65. For example, 0.90 becomes 0.94, and 0.96 is held at
  // 0.98.
  if (palette.dark) {
    c.a = 0.72f;
  } else {
    c.l = std::min(c.l + 0.04f, 0.98f);
    c.a = 0.65f;
  }
  // Clamps hue and lightness into 0 to 1 before returning.
  c.h = std::clamp(c.h, 0.0f, 1.0f);
  c.l = std::clamp(c.l, 0.0f, 1.0f);
  return c;
}

Element preview_card(bool persian, const Palette& palette) {
  // The days run Saturday first. mirrored_row puts Saturday at the left in English and, mirrored,
  // at the right in Persian.
  Element days = mirrored_row(persian).id("ob-pv-days").gap(rem(0.375f));
  for (std::size_t i = 0; i < kPreviewDays.size(); ++i)
    days = std::move(days).child(preview_day(i, persian, palette));

  Element check = div()
                      .size(px(20))
                      .no_shrink()
                      .rounded(6)
                      .bg(palette.success)
                      .center()
                      .child(styled_text("✓", 11.5f, 800, white()));
  // The sample task row, with the check and two text lines on one side and the duration pill on
  // the other. shrink(1) on the text group and no_shrink on the pill leave the pill its full
  // width.
  Element task =
      mirrored_row(persian)
          .id("ob-pv-task")
          .padding(rem(0.75f))
          .rounded(14)
          .border(1)
          .border_color(palette.border)
          .bg(sample_task_fill(palette))
          .items_center()
          .justify_between()
          .gap(rem(0.75f))
          .child(mirrored_row(persian)
                     .items_center()
                     .gap(rem(0.625f))
                     .shrink(1)
                     .child(std::move(check))
                     .child(div()
                                .flex_col()
                                .child(styled_text(pick(kPreviewTask, persian), 13, 700, palette.text))
                                .child(styled_text(pick(kPreviewTime, persian), 11, 400,
                                                   palette.text_secondary))))
          .child(ui_pill(pick(kPreviewDuration, persian), palette.accent_soft, palette.accent).no_shrink());

  return card_container(palette)
      .id("ob-preview")
      .padding(rem(0.875f))
      .flex_col()
      .gap(rem(0.625f))
      .child(mirrored_row(persian)
                 .items_center()
                 .justify_between()
                 .child(mirrored_row(persian)
                            .items_center()
                            .gap(rem(0.5f))
                            .child(brand_mark(28))
                            .child(styled_text(pick(kPreviewTitle, persian), 14.5f, 800, palette.text)))
                 .child(ui_pill(pick(kPreviewMonth, persian), palette.accent_soft, palette.accent)))
      .child(std::move(days))
      .child(std::move(task))
      .child(div()
                 .id("ob-pv-track")
                 .w_full()
                 .h(px(5))
                 .rounded(kFullyRounded)
                 .bg(palette.surface_alt)
                 .overflow_hidden()
                 .child(div()
                            .id("ob-pv-bar")
                            .h_full()
                            .w(percent(kPreviewProgress))
                            .rounded(kFullyRounded)
                            .bg(palette.accent)));
}

// A titled column; flex_1 gives the language and appearance columns equal shares of their row.
Element chip_column(std::string title, Element chips, const Palette& palette) {
  return div()
      .flex_1()
      .flex_col()
      .gap(rem(0.5f))
      .child(styled_text(std::move(title), 13, 800, palette.text))
      .child(std::move(chips));
}

Element style_card(const StyleCard& card, bool selected, bool persian, const Palette& palette,
                   const WeakEntity<VeltoApp>& self) {
  // Marked when its style equals prefs.theme_style; pressing sends that style to
  // on_style_card_click.
  return div()
      .id("ob-sty-" + std::string(variant_name(card.style)))
      .flex_1()
      .padding(rem(0.75f))
      .rounded(16)
      .border(2)
      .border_color(selected ? palette.accent : palette.border)
      .bg(selected ? palette.accent_soft : palette.app_bg)
      .cursor_pointer()
      .flex_col()
      .gap(px(3))
      .child(styled_text(pick(card.title, persian), 13, 800, selected ? palette.accent : palette.text))
      .child(styled_text(pick(card.description, persian), 11, 400, palette.text_secondary))
      .on_press(on_style_card_click(self, card.style));
}

Element accent_chip(const AccentChip& chip, bool selected, bool dark, bool persian, const Palette& palette,
                    const WeakEntity<VeltoApp>& self) {
  // The swatch colour comes from accent_palette for this preset in the current light or dark mode,
  // not from palette.accent. A selected chip's border uses the same colour.
  const Hsla colour = accent_palette(chip.preset, dark).accent;
  Element swatch = div().size(px(16)).no_shrink().rounded(kFullyRounded).bg(colour).center();
  // Only the selected chip shows a check inside its swatch.
  if (selected) swatch = std::move(swatch).child(styled_text("✓", 10, 400, white()));
  return mirrored_row(persian)
      .id("ob-acc-" + std::string(variant_name(chip.preset)))
      .items_center()
      .gap(rem(0.375f))
      .padding_y(rem(0.375f))
      .padding_x(rem(0.625f))
      .rounded(kFullyRounded)
      .border(2)
      .border_color(selected ? colour : palette.border)
      .bg(selected ? palette.accent_soft : palette.app_bg)
      .cursor_pointer()
      .child(std::move(swatch))
      .child(styled_text(pick(chip.label, persian), 11.5f, 700, palette.text).nowrap())
      .on_press(on_accent_swatch_click(self, chip.preset));
}

Element settings_card(const VeltoApp& app, bool persian, const Palette& palette,
                      const WeakEntity<VeltoApp>& self) {
  const AppPreferences& prefs = app.prefs;
  // Only ThemeMode::Dark counts as dark here; any other mode marks the Light chip.
  const bool dark = prefs.theme_mode == ThemeMode::Dark;

  // The language chips are marked from the wizard's language, not from prefs.locale.
  Element language = mirrored_row(persian)
                         .gap(rem(0.5f))
                         .child(ui_chip_static("ob-s1-fa", std::string(kPersianChip), persian, palette)
                                    .flex_1()
                                    .on_press(on_choose_persian(self)))
                         .child(ui_chip_static("ob-s1-en", std::string(kEnglishChip), !persian, palette)
                                    .flex_1()
                                    .on_press(on_choose_english(self)));
  Element appearance = mirrored_row(persian)
                           .gap(rem(0.5f))
                           .child(ui_chip_static("ob-s1-light", pick(kLight, persian), !dark, palette)
                                      .flex_1()
                                      .on_press(on_theme_light_click(self)))
                           .child(ui_chip_static("ob-s1-dark", pick(kDark, persian), dark, palette)
                                      .flex_1()
                                      .on_press(on_theme_dark_click(self)));

  // One card per entry of kStyleCards, laid out in a single mirrored row.
  Element styles = mirrored_row(persian).id("ob-styles").gap(rem(0.5f));
  for (const StyleCard& card : kStyleCards)
    styles =
        std::move(styles).child(style_card(card, card.style == prefs.theme_style, persian, palette, self));

  // The accent chips wrap onto new lines when the row is too narrow for all seven.
  Element accents = mirrored_row(persian).id("ob-accents").flex_wrap().gap(rem(0.5f));
  for (const AccentChip& chip : kAccentChips)
    accents = std::move(accents).child(
        accent_chip(chip, chip.preset == prefs.accent_preset, dark, persian, palette, self));

  return card_container(palette)
      .id("ob-look-settings")
      .padding(rem(1))
      .flex_col()
      .gap(rem(0.75f))
      .child(mirrored_row(persian)
                 .gap(rem(1))
                 .child(chip_column(pick(kLanguageTitle, persian), std::move(language), palette))
                 .child(chip_column(pick(kAppearanceTitle, persian), std::move(appearance), palette)))
      .child(div()
                 .flex_col()
                 .gap(rem(0.5f))
                 .child(styled_text(pick(kStyleTitle, persian), 13, 800, palette.text))
                 .child(std::move(styles)))
      .child(div()
                 .flex_col()
                 .gap(rem(0.5f))
                 .child(styled_text(pick(kAccentTitle, persian), 13, 800, palette.text))
                 .child(std::move(accents)));
}

// ---- Step 1 ----

Element use_case_card(const UseCaseCard& card, bool selected, bool persian, const Palette& palette,
                      const WeakEntity<VeltoApp>& self) {
  // Resolves the card's colour token once; the badge, the border, the fill and the text all draw
  // from this swatch.
  const ColorSwatch swatch = color_token_swatch(palette, card.color_token);
  Element badge = div()
                      .size(px(42))
                      .no_shrink()
                      .rounded(14)
                      .bg(selected ? palette.surface : swatch.soft)
                      .center()
                      .child(text(std::string(card.emoji)).text_size(20));
  Element top = mirrored_row(persian).items_center().justify_between().child(std::move(badge));
  // A selected card adds the "Selected ✓" badge opposite its emoji, filled with the swatch's solid
  // colour.
  if (selected) {
    top = std::move(top).child(div()
                                   .padding_y(px(2))
                                   .padding_x(rem(0.5f))
                                   .rounded(kFullyRounded)
                                   .bg(swatch.solid)
                                   .child(styled_text(pick(kSelected, persian), 11, 700, white()).nowrap()));
  }
  // The card's id comes from variant_name of its use case; pressing sends that use case to
  // on_use_case_card_click.
  return div()
      .id("ob-uc-" + std::string(variant_name(card.use_case)))
      .flex_1()
      .padding(rem(1))
      .rounded(palette.card_radius)
      .border(2)
      .border_color(selected ? swatch.solid : palette.border_strong)
      .bg(selected ? swatch.soft : palette.surface)
      .shadow(card_shadows(palette))
      .cursor_pointer()
      .flex_col()
      .gap(rem(0.625f))
      .child(std::move(top))
      .child(styled_text(pick(card.title, persian), 16, 800, selected ? swatch.ink : palette.text))
      .child(styled_text(pick(card.description, persian), 12.5f, 400,
                         selected ? swatch.ink : palette.text_secondary))
      .on_press(on_use_case_card_click(self, card.use_case));
}

}  // namespace

Element render_onboarding_look(const VeltoApp& app, const Palette& palette,
                               const WeakEntity<VeltoApp>& self) {
  const bool persian = onboarding_in_persian(app);
  return div()
      .id("ob-step-look")
      .flex_col()
      .gap(rem(0.75f))
      .child(look_heading(persian, palette))
      .child(preview_card(persian, palette))
      .child(settings_card(app, persian, palette, self));
}

Element render_onboarding_use_case(const VeltoApp& app, const Palette& palette,
                                   const WeakEntity<VeltoApp>& self) {
  const bool persian = onboarding_in_persian(app);
  // With no use case stored, the Work + Study card is shown as selected.
  const UseCase chosen = app.prefs.use_case.value_or(UseCase::Both);
  Element cards = div().id("ob-uc-cards").flex_col().gap(rem(0.75f));
  // Groups the cards two per mirrored row. Each row's inner loop reads indices row and row + 1, so
  // four cards give two rows.
  for (std::size_t row = 0; row < kUseCaseCards.size(); row += 2) {
    Element line = mirrored_row(persian).gap(rem(0.75f));
    for (std::size_t i = row; i < row + 2; ++i) {
      const UseCaseCard& card = kUseCaseCards[i];
      line = std::move(line).child(use_case_card(card, card.use_case == chosen, persian, palette, self));
    }
    cards = std::move(cards).child(std::move(line));
  }
  return div()
      .id("ob-step-use-case")
      .flex_col()
      .gap(rem(1.25f))
      .child(div()
                 .flex_col()
                 .items_center()
                 .gap(rem(0.5f))
                 .child(ui_pill(pick(kUseCaseStepPill, persian), palette.accent_soft, palette.accent))
                 .child(styled_text(pick(kUseCaseTitle, persian), 23, 800, palette.text).text_center())
                 .child(styled_text(pick(kUseCaseSubtitle, persian), 13.5f, 400, palette.text_secondary)
                            .text_center()))
      .child(std::move(cards));
}

}  // namespace velto::ui
