// The sidebar: account card and entries at the top, style chips and the sign-in or sync button at
// the bottom. It sits on the left in English and on the right in Persian, its border facing the
// content.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/app/profile_tasks.hpp"
#include "ui/shell/shell_actions.hpp"
#include "ui/shell/shell_regions.hpp"
#include "ui/shell/shell_texts.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/actions/preference_actions.hpp"

namespace velto::ui {

namespace {

// Everything the sidebar is built from (see memo() in element.hpp).
struct SidebarKey {
  std::string name;     // the account card's
  std::string initial;  // the avatar's, without a picture
  std::shared_ptr<const EncodedImage> avatar;
  bool signed_in = false;  // with a session the service takes: the sync button, else sign-in
  bool guest = true;       // the local guest: the guest pill
  bool syncing = false;
  MainView view = MainView::Week;
  ThemeStyle style = ThemeStyle::Classic;
  bool persian = false;
  Palette palette;
  WeakEntity<VeltoApp> self;
  friend bool operator==(const SidebarKey&, const SidebarKey&) = default;
};

// Builds the card from the key alone, so it redraws only when the memo key changes. The name is
// copied because `text` takes ownership of its string. `min_w(px(0))` lets the details column
// shrink below its text's width, so a long name is cut by the ellipsis instead of widening the
// sidebar. Pressing anywhere on the card opens the settings page.
Element account_card(const SidebarKey& k) {
  const Palette& palette = k.palette;
  const bool persian = k.persian;
  std::string name = k.name;
  Element details = div().flex_col().grow().min_w(px(0)).gap(px(2)).child(
      div()
          .text_size(13)
          .font_weight(700)
          .text_color(palette.text)
          .ellipsis()
          .text_align(persian ? TextAlign::Right : TextAlign::Left)
          .child(text(std::move(name))));
  Element badges =
      div().direction(persian ? FlexDirection::RowReverse : FlexDirection::Row).items_center().gap(rem(0.25));
  // The pill shows only for the local guest. The badges row is added even when it is empty.
  if (k.guest) {
    badges.child(ui_pill(std::string(kGuestPill.pick(persian)), palette.surface_alt, palette.text_secondary));
  }
  details.child(std::move(badges));
  return div()
      .id("sidebar-user-card")
      .direction(persian ? FlexDirection::RowReverse : FlexDirection::Row)
      .items_center()
      .padding(rem(0.625))
      .gap(rem(0.625))
      .rounded(16)
      .bg(palette.surface)
      .border(1)
      .border_color(palette.border)
      .cursor_pointer()
      .on_press(on_open_account_settings(k.self))
      .child(avatar_element(k.avatar, k.initial, 38, palette))
      .child(std::move(details));
}

// An entry is selected when its view equals the current view, and its ink then switches from
// secondary text to accent. An entry with an empty glyph draws the mascot canvas in place of a
// glyph (the Assistant entry in `kNavEntries`).
Element nav_entry(const NavEntry& entry, const SidebarKey& k) {
  const Palette& palette = k.palette;
  const bool persian = k.persian;
  const bool selected = k.view == entry.view;
  const Hsla ink = selected ? palette.accent : palette.text_secondary;
  Element icon = entry.icon.empty()
                     ? canvas(paint_mascot_illustration).size(px(20)).no_shrink()
                     : div().text_size(15).text_color(ink).child(text(std::string(entry.icon)));
  return div()
      .id(std::string(entry.id))
      .direction(persian ? FlexDirection::RowReverse : FlexDirection::Row)
      .items_center()
      .gap(rem(0.625))
      .padding({rem(0.5), rem(0.75), rem(0.5), rem(0.75)})
      .rounded(14)
      .cursor_pointer()
      .text_size(13.5f)
      .text_color(ink)
      .font_weight(selected ? 800 : 600)
      .when(selected, [&](Element e) { return std::move(e).bg(palette.accent_soft); })
      .when(selected && palette.style == ThemeStyle::Playful,
            [&](Element e) { return std::move(e).border(2).border_color(palette.accent.with_alpha(0.45f)); })
      .hover({.background = selected ? palette.accent_soft : palette.surface_alt})
      .on_press(on_sidebar_nav(k.self, entry.view))
      .child(std::move(icon))
      .child(div()
                 .grow()
                 .min_w(px(0))
                 .ellipsis()
                 .text_align(persian ? TextAlign::Right : TextAlign::Left)
                 .child(text(std::string(entry.label.pick(persian)))));
}

// The three style chips, in the same order in both languages.
Element sidebar_style_chips_next(const SidebarKey& k) {
  const Palette& palette = k.palette;
  const bool persian = k.persian;
  Element row = div()
                    .id("sb-style-chips")
                    .flex_row()
                    .items_center()
                    .justify_between()
                    .padding(rem(0.5))
                    .gap(rem(0.25))
                    .rounded(14)
                    .bg(palette.surface)
                    .border(1)
                    .border_color(palette.border);
  // The row is a plain `flex_row`, never reversed, so Playful, Bento and Classic keep this order
  // in Persian too. Each chip's id comes from `variant_name` of its style.
  for (const StyleChip& chip : kStyleChips) {
    const bool selected = k.style == chip.style;
    row.child(div()
                  .id("sb-style-" + std::string(variant_name(chip.style)))
                  .flex_1()
                  .padding_y(rem(0.25))
                  .rounded(10)
                  .center()
                  .text_size(11)
                  .font_weight(700)
                  .cursor_pointer()
                  .text_color(selected ? palette.on_accent : palette.text_secondary)
                  .when(selected, [&](Element e) { return std::move(e).bg(palette.accent); })
                  .on_press(on_style_card_click(k.self, chip.style))
                  .child(text(std::string(chip.label.pick(persian)))));
  }
  return row;
}

// `signed_in` comes from `acts_signed_in`, not from the guest flag. Without it, the primary button
// opens settings, where sign-in happens.
Element account_button(const SidebarKey& k) {
  if (!k.signed_in) {
    return ui_primary_button_static("sb-signin-btn", std::string(kSignInButton.pick(k.persian)), k.palette)
        .w_full()
        .on_press(on_open_account_settings(k.self));
  }
  // Only the label changes while syncing. The button still takes presses and leaves the choice to
  // `start_sync`.
  const TextPair& label = k.syncing ? kSyncingButton : kSyncNowButton;
  return ui_button_static("sb-sync-btn", std::string(label.pick(k.persian)), k.palette)
      .w_full()
      .on_press(on_sidebar_sync_click(k.self));
}

// `justify_between` puts the account card and entries at the top and the chips and button at the
// bottom. The single border is drawn on whichever side faces the main column.
Element build_sidebar(const SidebarKey& k) {
  const Palette& palette = k.palette;
  const bool persian = k.persian;
  Element entries = div().id("sb-entries").flex_col().gap(rem(0.25));
  for (const NavEntry& entry : kNavEntries) entries.child(nav_entry(entry, k));

  return div()
      .id("sidebar")
      .flex_col()
      .w(px(kSidebarWidth))
      .h_full()
      .no_shrink()
      .justify_between()
      .bg(palette.sidebar_bg)
      .padding(rem(0.75))
      .gap(rem(0.75))
      .when(persian, [](Element e) { return std::move(e).border_left(1); })
      .when(!persian, [](Element e) { return std::move(e).border_right(1); })
      .border_color(palette.border)
      .child(div().flex_col().gap(rem(0.75)).child(account_card(k)).child(std::move(entries)))
      .child(div().flex_col().gap(rem(0.5)).child(sidebar_style_chips_next(k)).child(account_button(k)));
}

}  // namespace

Element render_sidebar(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  // Every locale other than English lays out as Persian.
  const bool persian = app.prefs.locale != Locale::En;
  const auto greeting = greeting_name(app);
  // The greeting name wins over the display name when one exists.
  SidebarKey key{.name = greeting ? *greeting : user_display_name(app, persian),
                 .initial = avatar_initial(app, persian),
                 .avatar = app.avatar_image,
                 .signed_in = acts_signed_in(app),
                 .guest = !is_signed_in(app),
                 .syncing = app.sync_status.is<SyncStatus::Syncing>(),
                 .view = app.view,
                 .style = app.prefs.theme_style,
                 .persian = persian,
                 .palette = palette,
                 .self = self};
  // `avatar` is a `shared_ptr`, so the defaulted equality compares pointers. A new image object
  // rebuilds the sidebar even when its bytes are the same.
  return memo("sidebar", key, build_sidebar);
}

}  // namespace velto::ui
