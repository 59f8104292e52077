// The wizard's frame: top bar, scrolling content column and footer, the same on every step.

#include <algorithm>
#include <string>

#include "ui/app/app_texts.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/actions/preference_actions.hpp"
#include "ui/views/actions/window_actions.hpp"
#include "ui/views/onboarding/onboarding.hpp"
#include "ui/views/onboarding/onboarding_actions.hpp"
#include "ui/views/onboarding/onboarding_steps.hpp"

namespace velto::ui {

namespace {

// The frame's texts.
constexpr TextPair kBrandName = {"Velto", "ولتو"};
constexpr TextPair kSkip = {"Skip", "رد کردن"};
// Shown at the start of the footer on step 0 in place of the Back button, since there is no
// earlier step.
constexpr TextPair kFirstStepLabel = {"Step 1 of 4 · Personalize Look", "مرحله ۱ از ۴ · شخصی\u200cسازی ظاهر"};
constexpr TextPair kBack = {"Back", "قبلی"};
constexpr TextPair kContinue = {"Continue", "ادامه و مرحله بعد"};
constexpr TextPair kContinueAsGuest = {"Continue offline as Guest", "ادامه به\u200cصورت مهمان (آفلاین)"};
constexpr std::string_view kPersianPill = "فارسی";
constexpr std::string_view kEnglishPill = "English";

constexpr float kTopBarHeight = 50;
// Width of the step column. It is shared by the content column, the footer row and the notice
// column, and each caps it with max_w(full()) so that a narrow window shrinks all three alike.
constexpr float kColumnWidth = 780;
// The close button's hover fill.
constexpr Hsla kCloseHoverRed = hsla(0.98605f, 0.86345f, 0.48824f, 1);

Element language_pill(std::string id, std::string_view label, bool selected, const Palette& palette,
                      MouseListener listener) {
  // The selected pill gets the accent fill and on-accent text; the other has no fill and secondary
  // text.
  return div()
      .id(std::move(id))
      .padding_y(px(3))
      .padding_x(rem(0.625f))
      .rounded(kFullyRounded)
      .cursor_pointer()
      .when(selected, [&](Element e) { return std::move(e).bg(palette.accent); })
      .child(
          styled_text(std::string(label), 11.5f, 700, selected ? palette.on_accent : palette.text_secondary))
      .on_press(std::move(listener));
}

// Passes persian to one pill and !persian to the other, so exactly one of the two is marked.
Element language_switch(bool persian, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  return div()
      .id("ob-lang")
      .flex_row()
      .items_center()
      .gap(px(2))
      .padding(px(3))
      .rounded(kFullyRounded)
      .bg(palette.surface_alt)
      .border(1)
      .border_color(palette.border)
      .child(language_pill("ob-lang-fa", kPersianPill, persian, palette, on_choose_persian(self)))
      .child(language_pill("ob-lang-en", kEnglishPill, !persian, palette, on_choose_english(self)));
}

// The dot of step `index` while `step` is shown.
Element step_dot(uint8_t index, uint8_t step, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  // Dots at or before the shown step take the accent fill and later ones the strong border colour.
  // The current dot is drawn 28 wide against 8 for the rest. For example, at step 2 dots 0 and 1
  // are accent at 0.55 opacity, dot 2 is wide and opaque, and dot 3 is border-coloured at 0.65.
  const bool current = index == step;
  const Hsla fill = index <= step ? palette.accent : palette.border_strong;
  const float opacity = current ? 1.0f : index < step ? 0.55f : 0.65f;
  return div()
      .id("ob-dot-" + std::to_string(index))
      .h(px(7))
      .w(px(current ? 28 : 8))
      .no_shrink()
      .rounded(kFullyRounded)
      .bg(fill)
      .opacity(opacity)
      .cursor_pointer()
      .on_press(on_step_dot_click(self, index));
}

// A fixed-width cell filling the bar's height, with one glyph centred. The hover style is supplied
// by the caller so that the close button can use its own.
Element window_button(std::string id, std::string glyph, float width, float glyph_size, StyleOverride hover,
                      const Palette& palette, MouseListener listener) {
  return div()
      .id(std::move(id))
      .w(px(width))
      .h_full()
      .no_shrink()
      .center()
      .cursor_pointer()
      .text_color(palette.text_secondary)
      .hover(std::move(hover))
      .child(text(std::move(glyph)).text_size(glyph_size))
      .on_press(std::move(listener));
}

Element top_bar(const VeltoApp& app, Window& window, uint8_t step, const Palette& palette,
                const WeakEntity<VeltoApp>& self) {
  const bool persian = onboarding_in_persian(app);
  // Left and right groups both take flex_1, which keeps the dots between them near the middle of
  // the bar.
  Element left =
      div()
          .id("ob-top-left")
          .flex_1()
          .h_full()
          .flex_row()
          .items_center()
          .gap(rem(0.75f))
          .child(brand_mark(26))
          .child(styled_text(std::string(kBrandName.pick(persian)), 15, 800, palette.text).nowrap())
          .child(language_switch(persian, palette, self));

  Element dots = div().id("ob-dots").flex_row().items_center().gap(rem(0.375f));
  // Draws one dot per step from 0 through kOnboardingLastStep inclusive. Each dot's press sends
  // its own index to on_step_dot_click.
  for (uint8_t i = 0; i <= kOnboardingLastStep; ++i)
    dots = std::move(dots).child(step_dot(i, step, palette, self));

  Element right =
      div().id("ob-top-right").flex_1().h_full().flex_row().items_center().justify_end().gap(rem(0.5f));
  // Skip is offered only before the last step.
  if (step < kOnboardingLastStep) {
    right = std::move(right).child(
        div()
            .id("ob-skip-btn")
            .padding_y(rem(0.25f))
            .padding_x(rem(0.75f))
            .rounded(kFullyRounded)
            .cursor_pointer()
            .hover(StyleOverride{.background = Background(palette.surface_alt)})
            .child(styled_text(std::string(kSkip.pick(persian)), 12, 700, palette.text_secondary).nowrap())
            .on_press(on_onboarding_skip(self)));
  }
  const StyleOverride plain_hover{.background = Background(palette.surface_alt)};
  // Close turns red with white text on hover; the other two buttons take the surface colour.
  const StyleOverride close_hover{.background = Background(kCloseHoverRed), .text_color = white()};
  right = std::move(right).child(
      div()
          .id("ob-win-buttons")
          .flex_row()
          .h_full()
          .child(window_button("ob-win-min", "─", 44, 13, plain_hover, palette, on_window_minimize()))
          .child(window_button("ob-win-max", window.is_maximized() ? "❐" : "□", 44, 12, plain_hover, palette,
                               on_window_zoom()))
          .child(window_button("ob-win-close", "✕", 46, 14, close_hover, palette, on_window_close())));

  return div()
      .id("ob-topbar")
      .w_full()
      .h(px(kTopBarHeight))
      .no_shrink()
      .flex_row()
      .items_center()
      .justify_between()
      .padding_left(rem(1))
      .bg(palette.titlebar_bg)
      .border_bottom(1)
      .border_color(palette.border)
      .child(std::move(left))
      .child(std::move(dots))
      .child(std::move(right));
}

Element footer(const VeltoApp& app, uint8_t step, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  const bool persian = onboarding_in_persian(app);
  // Step 0 shows the step label where later steps show Back.
  Element start = step == 0
                      ? styled_text(std::string(kFirstStepLabel.pick(persian)), 12, 400, palette.text_muted)
                            .id("ob-step-label")
                      : ui_button_static("ob-back-btn", std::string(kBack.pick(persian)), palette)
                            .padding_y(rem(0.5f))
                            .padding_x(rem(1.25f))
                            .on_press(on_onboarding_back(self));
  // Every step before the last shows Continue. The last step replaces it with the guest button,
  // which calls on_continue_as_guest.
  Element end =
      step < kOnboardingLastStep
          ? ui_primary_button_static("ob-next-btn", std::string(kContinue.pick(persian)), palette)
                .padding_y(rem(0.5f))
                .padding_x(rem(1.5f))
                .on_press(on_onboarding_next(self))
          : ui_button_static("ob-guest-footer-btn", std::string(kContinueAsGuest.pick(persian)), palette)
                .padding_y(rem(0.5f))
                .padding_x(rem(1.25f))
                .on_press(on_continue_as_guest(self));
  return div()
      .id("ob-footer")
      .w_full()
      .no_shrink()
      .padding_y(rem(0.875f))
      .padding_x(rem(1.5f))
      .bg(palette.surface)
      .border_top(1)
      .border_color(palette.border)
      .flex_col()
      .items_center()
      .child(mirrored_row(persian)
                 .id("ob-footer-row")
                 .w(px(kColumnWidth))
                 .max_w(full())
                 .items_center()
                 .justify_between()
                 .gap(rem(0.75f))
                 .child(std::move(start))
                 .child(std::move(end)));
}

// The notice over the step, in the step's column; a long one scrolls inside the banner, which
// takes at most about a third of the window's height.
std::optional<Element> notice_row(std::optional<Element> notice) {
  // With no notice there is no banner at all, and the frame has one row fewer.
  if (!notice) return std::nullopt;
  // min_h(px(0)) lets the banner shrink below its content's height, so the 35 percent cap can
  // hold.
  return div()
      .id("ob-notice")
      .w_full()
      .no_shrink()
      .min_h(px(0))
      .max_h(percent(35))
      .padding({rem(1), rem(1.5f), px(0), rem(1.5f)})
      .items_center()
      .child(div()
                 .id("ob-notice-column")
                 .w(px(kColumnWidth))
                 .max_w(full())
                 .min_h(px(0))
                 .child(std::move(*notice)));
}

Element step_body(const VeltoApp& app, uint8_t step, const Palette& palette,
                  const WeakEntity<VeltoApp>& self) {
  // Steps 0 to 2 each have their own body; index 3 and anything higher fall to the sign-in step.
  switch (step) {
    case 0:
      return render_onboarding_look(app, palette, self);
    case 1:
      return render_onboarding_use_case(app, palette, self);
    case 2:
      return render_onboarding_daily_hours(app, palette, self);
    default:
      return render_onboarding_sign_in(app, palette, self);
  }
}

}  // namespace

Element render_onboarding(const VeltoApp& app, Window& window, const Palette& palette,
                          const WeakEntity<VeltoApp>& self, std::optional<Element> notice) {
  // Clamps the stored step to the last one, so the dots, the body and the footer agree even if
  // app.onboarding_step is out of range.
  const uint8_t step = std::min(app.onboarding_step, kOnboardingLastStep);
  // Persian paragraphs and titles start at the right; centred texts stay centred.
  const TextAlign reading_start = onboarding_in_persian(app) ? TextAlign::Right : TextAlign::Left;
  // The alignment set here is inherited by the text below. Widgets that call text_center keep
  // their own alignment.
  return div()
      .id("onboarding")
      .size_full()
      .flex_col()
      .bg(palette.app_bg)
      .text_align(reading_start)
      .child(top_bar(app, window, step, palette, self))
      .child(notice_row(std::move(notice)))
      .child(div()
                 .id("onboarding-scroll")
                 .grow(1)
                 .min_h(px(0))
                 .overflow_y_scroll()
                 .padding_y(rem(1))
                 .padding_x(rem(1.5f))
                 .flex_col()
                 .items_center()
                 .child(div()
                            .id("ob-content")
                            .w(px(kColumnWidth))
                            .max_w(full())
                            .no_shrink()
                            .flex_col()
                            .child(step_body(app, step, palette, self))))
      .child(footer(app, step, palette, self));
}

}  // namespace velto::ui
