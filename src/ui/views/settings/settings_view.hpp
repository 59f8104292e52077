#pragma once
// The settings and account page: profile, account and cloud sync, appearance, language and
// daily hours, connected devices with the about and data section. Built anew every frame from
// the state alone.

#include <string>

#include "records/account_records.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

Element render_settings(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);

// The name a device session is shown by, from its user agent (case-sensitive) and platform.
std::string settings_device_label(const ActiveSessionDto& session, bool persian);

// Whether a device session is this device's: by device id, else by the stored session's id.
bool is_this_device(const VeltoApp& app, const ActiveSessionDto& session);

}  // namespace velto::ui
