// The title bar: the program draws its own, never mirrored (brand left, window buttons right).
#include <string>

#include "ui/shell/shell_actions.hpp"
#include "ui/shell/shell_regions.hpp"
#include "ui/shell/shell_texts.hpp"
#include "ui/shell/theme/drawings.hpp"
#include "ui/shell/theme/widgets.hpp"

namespace velto::ui {

namespace {

// #E81123, the close button's hover.
constexpr Hsla kCloseHover = hsla(0.9860f, 0.8635f, 0.4882f, 1);

std::optional<Element> connection_pill(const VeltoApp& app, const Palette& palette, bool persian,
                                       const WeakEntity<VeltoApp>& self) {
  if (app.sync_status.is<SyncStatus::Syncing>()) {
    return div()
        .id("tb-conn-pill")
        .child(ui_pill(std::string(kSyncingPill.pick(persian)), palette.sky.soft, palette.sky.ink));
  }
  if (app.sync_status.failure() != nullptr) {
    return div()
        .id("tb-conn-pill")
        .cursor_pointer()
        .on_press(on_sidebar_sync_click(self))
        .child(ui_pill(std::string(kConnectionLostPill.pick(persian)), palette.danger_soft, palette.danger));
  }
  return std::nullopt;
}

Element toggle(std::string id, std::string_view label) {
  return div()
      .id(std::move(id))
      .padding({rem(0.25), rem(0.625), rem(0.25), rem(0.625)})
      .rounded(kFullyRounded)
      .text_size(11.5f)
      .font_weight(700)
      .cursor_pointer()
      .child(text(std::string(label)));
}

Element window_button(std::string id, float width, float glyph_size, std::string_view glyph,
                      StyleOverride hover, MouseListener listener) {
  return div()
      .id(std::move(id))
      .w(px(width))
      .h_full()
      .center()
      .text_size(glyph_size)
      .cursor_pointer()
      .hover(std::move(hover))
      .on_press(std::move(listener))
      .child(text(std::string(glyph)));
}

}  // namespace

Element render_title_bar(const VeltoApp& app, const Palette& palette, const Window& window,
                         const WeakEntity<VeltoApp>& self) {
  const bool persian = app.prefs.locale != Locale::En;
  const bool dark_mode = app.prefs.theme_mode == ThemeMode::Dark;

  Element brand = div()
                      .id("tb-drag-area")
                      .flex_row()
                      .grow()
                      .h_full()
                      .items_center()
                      .gap(rem(0.625))
                      .on_press(on_window_drag())
                      .child(brand_mark(26))
                      .child(div()
                                 .text_size(15)
                                 .font_weight(800)
                                 .text_color(palette.text)
                                 .nowrap()
                                 .child(text(std::string(kBrandName.pick(persian)))))
                      .child(connection_pill(app, palette, persian, self));

  Element buttons =
      div()
          .id("tb-window-buttons")
          .flex_row()
          .h_full()
          .items_center()
          .margin_left(rem(0.5))
          .text_color(palette.text_secondary)
          .child(window_button("win-btn-min", 44, 13, kMinimizeGlyph, {.background = palette.surface_alt},
                               on_window_minimize()))
          .child(window_button("win-btn-max", 44, 12, window.is_maximized() ? kRestoreGlyph : kMaximizeGlyph,
                               {.background = palette.surface_alt}, on_window_zoom()))
          .child(window_button("win-btn-close", 46, 14, kCloseGlyph,
                               {.background = kCloseHover, .text_color = white()}, on_window_close()));

  Element controls =
      div()
          .id("tb-controls")
          .flex_row()
          .h_full()
          .items_center()
          .gap(rem(0.375))
          .child(toggle("tb-theme-toggle", (dark_mode ? kToLightToggle : kToDarkToggle).pick(persian))
                     .bg(palette.surface_alt)
                     .border(1)
                     .border_color(palette.border)
                     .text_color(palette.text)
                     .on_press(on_toggle_theme(self)))
          .child(toggle("tb-lang-toggle", kLanguageToggle.pick(persian))
                     .bg(palette.accent_soft)
                     .text_color(palette.accent)
                     .on_press(on_toggle_language(self)))
          .child(std::move(buttons));

  return div()
      .id("title-bar")
      .flex_row()
      .h(px(kTitleBarHeight))
      .w_full()
      .no_shrink()
      .items_center()
      .justify_between()
      .bg(palette.titlebar_bg)
      .border_bottom(1)
      .border_color(palette.border)
      .padding_left(rem(0.875))
      .child(std::move(brand))
      .child(std::move(controls));
}

}  // namespace velto::ui
