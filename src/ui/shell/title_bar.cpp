// The title bar: the program draws its own, never mirrored (brand left, window buttons right).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/shell/shell_actions.hpp"
#include "ui/shell/shell_regions.hpp"
#include "ui/shell/shell_texts.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/widgets.hpp"

namespace velto::ui {

namespace {

// #E81123, the close button's hover.
constexpr Hsla kCloseHover = hsla(0.9860f, 0.8635f, 0.4882f, 1);

// `Syncing` shows a passive pill, `Lost` a pressable one, and `None` no pill at all.
enum class ConnectionShown : uint8_t { None, Syncing, Lost };

// Everything the title bar is built from (see memo() in element.hpp).
struct TitleBarKey {
  bool persian = false;
  bool dark_mode = false;
  // This is read from the window, so maximizing or restoring rebuilds the bar and swaps the max
  // button's glyph.
  bool maximized = false;
  ConnectionShown connection = ConnectionShown::None;
  Palette palette;
  WeakEntity<VeltoApp> self;
  friend bool operator==(const TitleBarKey&, const TitleBarKey&) = default;
};

// The syncing pill ignores presses. The lost pill asks for a sync, and its listener stops
// propagation so the press does not also move the window through the drag area around it. Both
// pills use the id "tb-conn-pill".
std::optional<Element> connection_pill(const TitleBarKey& k) {
  const Palette& palette = k.palette;
  switch (k.connection) {
    case ConnectionShown::Syncing:
      return div()
          .id("tb-conn-pill")
          .child(ui_pill(std::string(kSyncingPill.pick(k.persian)), palette.sky.soft, palette.sky.ink));
    case ConnectionShown::Lost:
      return div()
          .id("tb-conn-pill")
          .cursor_pointer()
          .on_press(on_sidebar_sync_click(k.self))
          .child(
              ui_pill(std::string(kConnectionLostPill.pick(k.persian)), palette.danger_soft, palette.danger));
    case ConnectionShown::None:
      break;
  }
  return std::nullopt;
}

// Gives the two toggles their shared pill shape and text. Each caller adds its own colours and
// press listener.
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

// Each window button fills the bar's full height, so the whole strip can be pressed, not just the
// glyph.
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

// The layout is a plain `flex_row` regardless of language, so the bar is never mirrored. The brand
// block grows to take the free width, and all of that width is the drag area.
Element build_title_bar(const TitleBarKey& k) {
  const Palette& palette = k.palette;
  const bool persian = k.persian;
  const bool dark_mode = k.dark_mode;
  const WeakEntity<VeltoApp>& self = k.self;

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
                      .child(connection_pill(k));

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
          .child(window_button("win-btn-max", 44, 12, k.maximized ? kRestoreGlyph : kMaximizeGlyph,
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

}  // namespace

Element render_title_bar(const VeltoApp& app, const Palette& palette, const Window& window,
                         const WeakEntity<VeltoApp>& self) {
  // `connection` starts as `None` and is set just below.
  TitleBarKey key{.persian = app.prefs.locale != Locale::En,
                  .dark_mode = app.prefs.theme_mode == ThemeMode::Dark,
                  .maximized = window.is_maximized(),
                  .palette = palette,
                  .self = self};
  // A running sync takes precedence, so a failure left over from before shows as Lost only once no
  // sync is running.
  if (app.sync_status.is<SyncStatus::Syncing>()) {
    key.connection = ConnectionShown::Syncing;
  } else if (app.sync_status.failure() != nullptr) {
    key.connection = ConnectionShown::Lost;
  }
  // The bar is rebuilt only when the key differs by the defaulted equality, which covers language,
  // mode, maximized state, connection, palette and handle.
  return memo("title-bar", key, build_title_bar);
}

}  // namespace velto::ui
