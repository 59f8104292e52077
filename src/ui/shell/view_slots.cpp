// One call per screen; a placeholder stands where the screen is not built yet.
#include "ui/shell/view_slots.hpp"

#include <string>

#include "ui/shell/theme/widgets.hpp"

namespace velto::ui {

namespace {

Element week_view(const VeltoApp&, const Palette& palette, const WeakEntity<VeltoApp>&) {
  return not_built_placeholder("placeholder-week", "Week view", palette);
}
Element month_view(const VeltoApp&, const Palette& palette, const WeakEntity<VeltoApp>&) {
  return not_built_placeholder("placeholder-month", "Month view", palette);
}
Element assistant_view(const VeltoApp&, const Palette& palette, const WeakEntity<VeltoApp>&) {
  return not_built_placeholder("placeholder-assistant", "Assistant", palette);
}
Element goals_view(const VeltoApp&, const Palette& palette, const WeakEntity<VeltoApp>&) {
  return not_built_placeholder("placeholder-goals", "Goals view", palette);
}
Element boards_view(const VeltoApp&, const Palette& palette, const WeakEntity<VeltoApp>&) {
  return not_built_placeholder("placeholder-boards", "Boards view", palette);
}
Element wrap_up_view(const VeltoApp&, const Palette& palette, const WeakEntity<VeltoApp>&) {
  return not_built_placeholder("placeholder-wrap-up", "Weekly wrap-up", palette);
}
Element settings_view(const VeltoApp&, const Palette& palette, const WeakEntity<VeltoApp>&) {
  return not_built_placeholder("placeholder-settings", "Settings", palette);
}

}  // namespace

Element render_main_view_slot(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  switch (app.view) {
    case MainView::Week:
      return week_view(app, palette, self);
    case MainView::Month:
      return month_view(app, palette, self);
    case MainView::Assistant:
      return assistant_view(app, palette, self);
    case MainView::Goals:
      return goals_view(app, palette, self);
    case MainView::Boards:
      return boards_view(app, palette, self);
    case MainView::WrapUp:
      return wrap_up_view(app, palette, self);
    case MainView::Settings:
      return settings_view(app, palette, self);
  }
  return week_view(app, palette, self);
}

Element render_onboarding_slot(const VeltoApp&, Window&, const Palette& palette,
                               const WeakEntity<VeltoApp>&) {
  return not_built_placeholder("placeholder-onboarding", "Onboarding", palette).size_full();
}

Element render_task_modal_slot(const VeltoApp&, const Palette& palette, const WeakEntity<VeltoApp>&) {
  return not_built_dialog_placeholder("placeholder-task-editor", "Task editor", palette);
}

Element render_daily_hours_modal_slot(const VeltoApp&, const Palette& palette, const WeakEntity<VeltoApp>&) {
  return not_built_dialog_placeholder("placeholder-daily-hours", "Daily hours", palette);
}

Element render_busy_days_modal_slot(const VeltoApp&, const Palette& palette, const WeakEntity<VeltoApp>&) {
  return not_built_dialog_placeholder("placeholder-busy-days", "Busy days", palette);
}

Element not_built_placeholder(std::string id, std::string_view name, const Palette& palette) {
  return card_container(palette)
      .id(std::move(id))
      .flex_col()
      .items_center()
      .justify_center()
      .padding(rem(2))
      .min_h(px(160))
      .text_color(palette.text_muted)
      .text_size(15)
      .font_weight(700)
      .font_family("Inter")
      .child(text(std::string(name) + ": not built yet"));
}

Element not_built_dialog_placeholder(std::string id, std::string_view name, const Palette& palette) {
  return div()
      .id(std::move(id))
      .absolute()
      .inset(px(0))
      .center()
      .bg(rgb(15, 16, 18, 136.0f / 255.0f))
      .child(not_built_placeholder("placeholder-card", name, palette).w(px(360)));
}

}  // namespace velto::ui
