#pragma once
// The bodies of the wizard's four steps, drawn into the frame's content column, and the small
// helpers they share.

#include "ui/app/app_state.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"
#include "ui/theme/palette.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::ui {

Element render_onboarding_look(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);
Element render_onboarding_use_case(const VeltoApp& app, const Palette& palette,
                                   const WeakEntity<VeltoApp>& self);
Element render_onboarding_daily_hours(const VeltoApp& app, const Palette& palette,
                                      const WeakEntity<VeltoApp>& self);
Element render_onboarding_sign_in(const VeltoApp& app, const Palette& palette,
                                  const WeakEntity<VeltoApp>& self);

// A text of the table in the chosen language.
inline std::string pick(const TextPair& pair, bool persian) { return std::string(pair.pick(persian)); }

inline bool onboarding_in_persian(const VeltoApp& app) { return app.prefs.locale == Locale::Fa; }

// A text leaf with its size, weight and colour.
inline Element styled_text(std::string s, float size, int weight, Hsla color) {
  return text(std::move(s)).text_size(size).font_weight(weight).text_color(color);
}

}  // namespace velto::ui
