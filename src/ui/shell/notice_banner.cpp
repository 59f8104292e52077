// The notice banner above the current view, until it is dismissed or replaced.
#include <string>

#include "ui/shell/shell_actions.hpp"
#include "ui/shell/shell_regions.hpp"
#include "ui/shell/shell_texts.hpp"

namespace velto::ui {

std::optional<Element> render_notice_banner(const VeltoApp& app, const Palette& palette,
                                            const WeakEntity<VeltoApp>& self) {
  const bool persian = app.prefs.locale != Locale::En;
  // A close that waits says so in place of the notice, until it closes or ends otherwise.
  if (is_closing(app)) {
    const TextPair& closing = app.close == WindowClose::ForSystem ? kClosingForSystemBanner : kClosingBanner;
    return div()
        .id("notice-banner")
        .direction(persian ? FlexDirection::RowReverse : FlexDirection::Row)
        .no_shrink()
        .items_center()
        .padding({rem(0.5), rem(0.875), rem(0.5), rem(0.875)})
        .rounded(14)
        .bg(palette.sun.soft)
        .border(1)
        .border_color(palette.sun.solid)
        .text_color(palette.sun.ink)
        .text_size(12.5f)
        .font_weight(700)
        .child(
            div().id("closing-notice").shrink().min_w(px(0)).child(text(std::string(closing.pick(persian)))));
  }
  if (!app.notice) return std::nullopt;
  // A failure in the danger colours, anything else in the mint of a success.
  const bool failed = notice_reports_failure(app);
  const Hsla background = failed ? palette.danger_soft : palette.mint.soft;
  const Hsla border = failed ? palette.danger.with_alpha(0.42f) : palette.mint.solid;
  const Hsla ink = failed ? palette.danger : palette.mint.ink;
  std::optional<Element> close_anyway;
  if (app.notice_kind == NoticeKind::DraftsAtClose) {
    // The person's own choice to let the kept drafts go.
    close_anyway = div()
                       .id("close-without-drafts")
                       .no_shrink()
                       .padding({rem(0.25), rem(0.625), rem(0.25), rem(0.625)})
                       .rounded(10)
                       .border(1)
                       .border_color(border)
                       .cursor_pointer()
                       .on_press(on_close_without_drafts(self))
                       .child(text(std::string(kCloseWithoutDraftsButton.pick(persian))));
  }
  // The banner takes the height its holder leaves it (see root_render.cpp): a notice taller
  // than that (one quoting a long typed line) scrolls inside it, shown whole, while the dismiss
  // control beside it stays in sight. The text's clip stands `clip_room` outside the text, so
  // that letters reaching past their line's box are not cut; the banner's padding and the
  // dismiss control's margin give that room back, so a notice that fits looks as it would
  // without a clip.
  constexpr float clip_room = 2;
  const Length padding_y = px(0.5f * kRemPx - clip_room);
  return div()
      .id("notice-banner")
      .direction(persian ? FlexDirection::RowReverse : FlexDirection::Row)
      .min_h(px(0))
      .items_center()
      .justify_between()
      .padding({padding_y, rem(0.875), padding_y, rem(0.875)})
      .rounded(14)
      .bg(background)
      .border(1)
      .border_color(border)
      .text_color(ink)
      .text_size(12.5f)
      .font_weight(700)
      .child(div()
                 .id("notice-text")
                 .shrink()
                 .min_w(px(0))
                 .max_h(full())
                 .overflow_y_scroll()
                 .padding(px(clip_room))
                 .margin_x(px(-clip_room))
                 .child(text_shared(shared_notice_text(app)).shown_whole()))
      .child(std::move(close_anyway))
      .child(div()
                 .id("dismiss-banner")
                 .margin_y(px(clip_room))
                 .padding_x(rem(0.5))
                 .cursor_pointer()
                 .on_press(on_dismiss_banner(self))
                 .child(text(std::string(kDismissGlyph))));
}

}  // namespace velto::ui
