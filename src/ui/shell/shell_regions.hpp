#pragma once
// The three fixed regions of the main shell: the title bar across the top, the sidebar beside
// the main column and the notice banner above the view. Drawn every frame from the state alone.

#include <optional>

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

inline constexpr float kTitleBarHeight = 46;
inline constexpr float kSidebarWidth = 218;

// Brand, connection pill, theme and language toggles, window buttons ("tb-…", "win-btn-…").
Element render_title_bar(const VeltoApp& app, const Palette& palette, const Window& window,
                         const WeakEntity<VeltoApp>& self);
// Account card, the seven entries, style chips, sign-in or sync button ("sidebar", "nav-…", "sb-…").
Element render_sidebar(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);
// The notice with its dismiss control; none without a notice.
std::optional<Element> render_notice_banner(const VeltoApp& app, const Palette& palette,
                                            const WeakEntity<VeltoApp>& self);

}  // namespace velto::ui
