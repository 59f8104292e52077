#pragma once
// The pieces the settings page is built from, shared by its two source files.

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/theme/palette.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::ui::settings_parts {

// What every card of the page reads.
struct PageState {
  const VeltoApp& app;
  const Palette& palette;
  const WeakEntity<VeltoApp>& self;
  bool persian = false;
  // Signed in with a session the service takes (the account, Sync Now and Sign Out show);
  // otherwise the sign-in forms show.
  bool signed_in = false;
  // The local guest (not an account whose session ended).
  bool guest = true;
};

// A card: its children in a column, 1 rem padding, 0.75 rem gap.
Element card(const Palette& palette);
// A card title: 16 px, weight 800.
Element card_title(const Palette& palette, std::string label);

Element profile_card(const PageState& s);
Element account_card(const PageState& s);
Element appearance_card(const PageState& s);
Element language_card(const PageState& s);
Element devices_card(const PageState& s);

}  // namespace velto::ui::settings_parts
