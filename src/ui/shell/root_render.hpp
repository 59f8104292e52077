#pragma once
// The root render of the main window: every frame, the whole window from the state of
// `VeltoApp` alone. The splash, the onboarding wizard, or the main shell (title bar; sidebar
// beside the scrolling main column with the notice banner and the current view) with the open
// dialogs on top: task editor, daily hours, busy days, the last one uppermost.

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui {

// Builds the frame; writes nothing into `app`. The root box has the id "velto-root"; the main
// stage's rows are "title-bar", "main-row" (with "sidebar" and "main-scroll-viewport").
Element velto_app_render(const VeltoApp& app, Window& window, const WeakEntity<VeltoApp>& self);

// Makes `app` the root view of `window`: each frame first lets the state follow the date, then
// renders.
void mount_velto_app(Window& window, const Entity<VeltoApp>& app);

}  // namespace velto::ui
