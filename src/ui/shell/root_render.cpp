#include "ui/shell/root_render.hpp"

#include "ui/app/window_close.hpp"
#include "ui/framework/shown_band.hpp"
#include "ui/shell/first_screen_fonts.hpp"
#include "ui/shell/shell_regions.hpp"
#include "ui/shell/splash_screen.hpp"
#include "ui/shell/view_slots.hpp"
#include "ui/theme/palette.hpp"
#include "ui/theme/widgets.hpp"

namespace velto::ui {

namespace {

// On the splash, a close that waits says so over the screen, near its top (the main shell and
// onboarding draw the banner in their own place).
Element with_closing_banner(Element root, const VeltoApp& app, const Palette& palette,
                            const WeakEntity<VeltoApp>& self) {
  if (!is_closing(app)) return root;
  std::optional<Element> banner = render_notice_banner(app, palette, self);
  if (!banner) return root;
  return std::move(root).child(div()
                                   .id("closing-overlay")
                                   .absolute()
                                   .top(rem(3.5))
                                   .left(rem(1))
                                   .right(rem(1))
                                   .child(std::move(*banner)));
}

}  // namespace

Element velto_app_render(const VeltoApp& app, Window& window, const WeakEntity<VeltoApp>& self) {
  const Palette palette = build_palette(app.prefs);
  const bool persian = app.prefs.locale != Locale::En;
  // Scroll bars stand on the side the reading direction puts them.
  window.set_right_to_left(persian);

  // The positioning container of the dialogs.
  Element root = div()
                     .id("velto-root")
                     .relative()
                     .size_full()
                     .flex_col()
                     .bg(palette.app_bg)
                     .border(1)
                     .border_color(palette.border_strong)
                     .text_color(palette.text)
                     .font_family(interface_font_family(app.prefs.locale))
                     .text_align(reading_start(app.prefs.locale));

  switch (app.stage) {
    case AppStage::Splash:
      return with_closing_banner(std::move(root).child(render_splash_screen(app, palette)), app, palette,
                                 self);
    case AppStage::Onboarding:
      return std::move(root).child(
          render_onboarding_slot(app, window, palette, self, render_notice_banner(app, palette, self)));
    case AppStage::Main:
      break;
  }

  const ShownBandOf shown = [&window](std::string_view id) { return shown_band(window, id); };
  Element content = render_main_view_slot(app, palette, self, shown);

  Element main_column = div()
                            .id("main-scroll-viewport")
                            .flex_1()
                            .min_w(px(0))
                            .h_full()
                            .bg(palette.content_bg)
                            .overflow_y_scroll()
                            .padding(rem(1))
                            .flex_col()
                            .gap(rem(0.875))
                            .child(std::move(content));
  // The notice stands above the view and stays at the top of the column while the view scrolls
  // under it, so it is always seen: it comes last, to paint over the view, and is laid out
  // first. Its holder reaches over the column's padding and the gap below the notice in the
  // column's own colour, so nothing of the view shows around the notice. The holder takes at
  // most 40% of the column's room, which leaves the banner about a third of the window's height
  // (30% of the smallest window, 32% of the default one); a longer notice scrolls inside it.
  if (std::optional<Element> banner = render_notice_banner(app, palette, self)) {
    main_column.child(div()
                          .id("notice-holder")
                          .pinned_top()
                          .top(px(0))
                          .no_shrink()
                          .min_h(px(0))
                          .max_h(percent(40))
                          .margin({rem(-1), rem(-1), rem(-0.875), rem(-1)})
                          .padding({rem(1), rem(1), rem(0.875), rem(1)})
                          .bg(palette.content_bg)
                          .child(std::move(*banner)));
  }

  Element main_row = div()
                         .id("main-row")
                         .direction(persian ? FlexDirection::RowReverse : FlexDirection::Row)
                         .flex_1()
                         .w_full()
                         .min_h(px(0))
                         .child(render_sidebar(app, palette, self))
                         .child(std::move(main_column));

  root.child(render_title_bar(app, palette, window, self));
  root.child(std::move(main_row));
  if (app.item_editor) root.child(render_task_modal_slot(app, palette, self));
  if (app.daily_hours) root.child(render_daily_hours_modal_slot(app, palette, self));
  if (app.busy_days_open) root.child(render_busy_days_modal_slot(app, palette, self));
  return root;
}

void mount_velto_app(Window& window, const Entity<VeltoApp>& app) {
  window.set_root_view(app, [](VeltoApp& state, Window& w, AppContext& cx) {
    follow_today(state, cx.app().clock());
    return velto_app_render(state, w, cx.weak_entity());
  });
  // Closing waits for the changes the window shows to be stored.
  app.update([&](VeltoApp& state, AppContext&) { state.close_window = window.closer(); });
  window.set_close_handler([weak = app.downgrade()] {
    weak.update([](VeltoApp& state, AppContext& cx) { request_close(state, cx); });
  });
  // While a close waits, what the person gives the window calls it off first (a close the
  // system asked for takes nothing), so the window never goes away under new work.
  window.set_input_gate([weak = app.downgrade()] {
    const auto state = weak.upgrade();
    if (!state || !is_closing(state->read())) return true;
    return state->update([](VeltoApp& a, AppContext& cx) { return input_while_closing(a, cx); });
  });
}

}  // namespace velto::ui
