// The title bar and the sidebar are taken from the window's last frame while what they show does
// not change: through keystrokes in quick capture they stay as they were, and after every change
// that must build them again the window shows exactly what a window building afresh shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/same_frame.hpp"
#include "ui/shell/shell_fixture.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto::test {
namespace {

using ui::MainView;
using ui::VeltoApp;

class ShellKeptRegions : public ShellFixture {
 protected:
  // A window that has never drawn, with window buttons in the same state, showing the app as it is.
  ui::Window& fresh_window() {
    fresh_ = std::make_unique<ui::Window>(harness_.app(), harness_.text_system(), window_->viewport());
    fresh_->set_controls(controls_);
    ui::mount_velto_app(*fresh_, entity_);
    fresh_->draw();
    return *fresh_;
  }

  void type(std::string_view text) {
    entity_.read().quick_capture_input.update([&](ui::TextInput& input, ui::TextInputContext& cx) {
      ui::text_input_replace_text_in_range(input, cx, std::nullopt, text);
    });
    harness_.run_until_parked();
    window_->draw();
  }

  const ui::Element* element_of(std::string_view id) const {
    const ui::LayoutNode* n = window_->find(id);
    return n == nullptr ? nullptr : n->element;
  }

  std::unique_ptr<ui::Window> fresh_;
};

TEST_F(ShellKeptRegions, KeptRegionsShowWhatAFreshBuildShows) {
  change_prefs([](AppPreferences& p) { p.locale = Locale::En; });
  build_guest();
  mount();
  ASSERT_TRUE(entity_.read().quick_capture_input);
  expect_same_frame(window(), fresh_window(), "first frame");

  const std::vector<std::string> ids = {"tb-lang-toggle", "win-btn-max", "nav-Week", "sidebar-user-card",
                                        "sb-signin-btn"};
  std::vector<const ui::Element*> kept;
  for (const std::string& id : ids) {
    kept.push_back(element_of(id));
    ASSERT_NE(kept.back(), nullptr) << id;
  }
  for (std::string_view key : {"t", "o", " 2h"}) {
    type(key);
    for (size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(element_of(ids[i]), kept[i]) << ids[i] << " was built again after \"" << key << "\"";
    }
    expect_same_frame(window(), fresh_window(), "typed " + std::string(key));
  }

  struct Step {
    const char* name;
    std::function<void(VeltoApp&)> change;
  };
  const std::vector<Step> steps = {
      {"Persian", [](VeltoApp& a) { a.prefs.locale = Locale::Fa; }},
      {"dark theme", [](VeltoApp& a) { a.prefs.theme_mode = ThemeMode::Dark; }},
      {"playful style", [](VeltoApp& a) { a.prefs.theme_style = ThemeStyle::Playful; }},
      {"English again", [](VeltoApp& a) { a.prefs.locale = Locale::En; }},
      {"guest named", [](VeltoApp& a) { a.prefs.guest_display_name = "Sara"; }},
      {"month view", [](VeltoApp& a) { a.view = MainView::Month; }},
      {"week view", [](VeltoApp& a) { a.view = MainView::Week; }},
      {"signed in",
       [](VeltoApp& a) {
         a.credentials = StoredCredentials{};
         a.user.id = "u-sara";
         a.user.display_name = "Sara Ahmadi";
       }},
      {"syncing", [](VeltoApp& a) { a.sync_status = ui::SyncStatus{ui::SyncStatus::Syncing{}}; }},
      {"sync failed", [](VeltoApp& a) { a.sync_status = ui::SyncStatus::failed("offline"); }},
      {"light theme", [](VeltoApp& a) { a.prefs.theme_mode = ThemeMode::Light; }},
  };
  for (const Step& step : steps) {
    change(step.change);
    expect_same_frame(window(), fresh_window(), step.name);
    type("x");
    expect_same_frame(window(), fresh_window(), std::string(step.name) + ", then a key");
  }
  EXPECT_TRUE(shown("sb-sync-btn"));

  // The maximize button follows the window's own state, which is not the app's.
  controls_->maximized = true;
  change([](VeltoApp&) {});
  expect_same_frame(window(), fresh_window(), "maximized");
  type("y");
  expect_same_frame(window(), fresh_window(), "maximized, then a key");
}

}  // namespace
}  // namespace velto::test
