// Every control of the title bar, sidebar and notice banner, pressed by id.
#include "ui/shell/shell_actions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/prefs_store.hpp"
#include "ui/shell/shell_fixture.hpp"
#include "ui/shell/theme/palette.hpp"

namespace velto::test {
namespace {

using ui::MainView;
using ui::MouseButton;
using ui::SyncStatus;
using ui::VeltoApp;

class ShellActions : public ShellFixture {
 protected:
  std::string input_text(const ui::Entity<ui::TextInput>& input) { return ui::text_input_text(input.read()); }
  void type_into(const ui::Entity<ui::TextInput>& input, const std::string& text) {
    input.update([&](ui::TextInput& t, ui::TextInputContext& cx) { ui::text_input_set_text(t, cx, text); });
  }
  int requests_to(std::string_view method, std::string_view path) {
    int n = 0;
    for (const auto& r : fake_.requests()) n += r.method == method && r.path == path;
    return n;
  }
  AppPreferences stored_prefs() {
    auto prefs = load_prefs(*store_);
    EXPECT_TRUE(prefs.has_value());
    return prefs.value_or(AppPreferences{});
  }
};

TEST_F(ShellActions, SidebarEntriesShowTheirViews) {
  build_guest();
  mount();
  const std::pair<const char*, MainView> entries[] = {
      {"nav-Month", MainView::Month},       {"nav-Assistant", MainView::Assistant},
      {"nav-Goals", MainView::Goals},       {"nav-Boards", MainView::Boards},
      {"nav-Settings", MainView::Settings}, {"nav-Week", MainView::Week},
  };
  for (const auto& [id, view] : entries) {
    EXPECT_TRUE(press(id)) << id;
    EXPECT_EQ(app().view, view) << id;
  }
  // The guest's settings load no device list.
  EXPECT_EQ(requests_to("GET", "/v1/auth/sessions"), 0);
}

TEST_F(ShellActions, WrapUpEntryLoadsTheDraftOnlyWhenEntered) {
  build_guest();
  mount();
  type_into(app().wins_input, "left over from before");
  ASSERT_TRUE(press("nav-WrapUp"));
  EXPECT_EQ(app().view, MainView::WrapUp);
  EXPECT_EQ(input_text(app().wins_input), "");  // this week has no saved review

  // Typed and not saved: a press on the entry of the view already shown keeps it.
  type_into(app().wins_input, "shipped the release");
  change([](VeltoApp& a) { a.wrapup_mood = 2; });
  ASSERT_TRUE(press("nav-WrapUp"));
  EXPECT_EQ(input_text(app().wins_input), "shipped the release");
  EXPECT_EQ(app().wrapup_mood, 2);

  // Coming back from another view loads it again.
  ASSERT_TRUE(press("nav-Week"));
  ASSERT_TRUE(press("nav-WrapUp"));
  EXPECT_EQ(input_text(app().wins_input), "");
  EXPECT_EQ(app().wrapup_mood, 4);
}

TEST_F(ShellActions, AccountCardAndSignInButtonOpenSettings) {
  build_guest();
  mount();
  for (const char* id : {"sidebar-user-card", "sb-signin-btn"}) {
    change([](VeltoApp& a) { a.view = MainView::Month; });
    ASSERT_TRUE(press(id)) << id;
    EXPECT_EQ(app().view, MainView::Settings) << id;
  }
  EXPECT_EQ(requests_to("GET", "/v1/auth/sessions"), 0);
}

TEST_F(ShellActions, BannerShowsTheNoticeUntilDismissed) {
  change_prefs([](AppPreferences& p) { p.locale = Locale::En; });
  build_guest();
  mount();
  EXPECT_FALSE(shown("notice-banner"));
  change([](VeltoApp& a) { a.notice = "Weekly wrap-up saved ✓"; });
  EXPECT_EQ(text("notice-banner"), "Weekly wrap-up saved ✓\n×");
  // First in the main column, dismiss at its far end.
  EXPECT_EQ(bounds("notice-banner").y, 47 + 16);
  EXPECT_GT(bounds("dismiss-banner").x, bounds("notice-banner").x + 900);

  change([](VeltoApp& a) { a.prefs.locale = Locale::Fa; });
  EXPECT_LT(bounds("dismiss-banner").x, bounds("notice-banner").x + 40);  // mirrored

  ASSERT_TRUE(press("dismiss-banner"));
  EXPECT_FALSE(app().notice.has_value());
  EXPECT_FALSE(shown("notice-banner"));
  change([](VeltoApp& a) { a.notice = "Imported 3 events"; });
  EXPECT_TRUE(shown("notice-banner"));
}

TEST_F(ShellActions, ThemeToggleFlipsAndStoresTheMode) {
  change_prefs([](AppPreferences& p) {
    p.locale = Locale::En;
    p.theme_mode = ThemeMode::System;
  });
  build_guest();
  mount();
  const struct {
    ThemeMode after;
    const char* label_after;
  } steps[] = {{ThemeMode::Dark, "Light"}, {ThemeMode::Light, "Dark"}, {ThemeMode::Dark, "Light"}};
  EXPECT_EQ(text("tb-theme-toggle"), "Dark");  // system reads as light
  for (const auto& step : steps) {
    ASSERT_TRUE(press("tb-theme-toggle"));
    EXPECT_EQ(app().prefs.theme_mode, step.after);
    EXPECT_EQ(stored_prefs().theme_mode, step.after);
    EXPECT_EQ(text("tb-theme-toggle"), step.label_after);
  }
  // The inputs take the palette of the new mode.
  EXPECT_EQ(ui::build_palette(app().prefs).dark, true);
  EXPECT_EQ(std::get<ui::Hsla>(*window().style_of("velto-root")->background),
            ui::build_palette(app().prefs).app_bg);
}

TEST_F(ShellActions, LanguageToggleBringsCalendarAndDigitsAlong) {
  change_prefs([](AppPreferences& p) {
    p.locale = Locale::En;
    p.calendar_system = CalendarSystem::Jalali;  // English with the Jalali calendar, by choice
    p.numeral_system = NumeralSystem::Persian;
  });
  build_guest();
  mount();
  ASSERT_TRUE(press("tb-lang-toggle"));
  EXPECT_EQ(app().prefs.locale, Locale::Fa);
  EXPECT_EQ(app().prefs.calendar_system, CalendarSystem::Jalali);
  EXPECT_EQ(app().prefs.numeral_system, NumeralSystem::Persian);
  EXPECT_EQ(stored_prefs().locale, Locale::Fa);
  EXPECT_EQ(text("tb-lang-toggle"), "EN");
  EXPECT_EQ(bounds("sidebar").x, 1021);
  EXPECT_EQ(window().text_style_of("velto-root")->family, "Vazirmatn");

  ASSERT_TRUE(press("tb-lang-toggle"));
  EXPECT_EQ(app().prefs.locale, Locale::En);
  EXPECT_EQ(app().prefs.calendar_system, CalendarSystem::Gregorian);
  EXPECT_EQ(app().prefs.numeral_system, NumeralSystem::Latin);
  const AppPreferences stored = stored_prefs();
  EXPECT_EQ(stored.calendar_system, CalendarSystem::Gregorian);
  EXPECT_EQ(stored.numeral_system, NumeralSystem::Latin);
  EXPECT_EQ(text("tb-lang-toggle"), "فارسی");
  EXPECT_EQ(bounds("sidebar").x, 1);
}

TEST_F(ShellActions, GuestHasNoSyncButtonAndPillFollowsTheStatus) {
  change_prefs([](AppPreferences& p) { p.locale = Locale::En; });
  build_guest();
  mount();
  EXPECT_TRUE(shown("sb-signin-btn"));
  EXPECT_FALSE(shown("sb-sync-btn"));
  EXPECT_FALSE(shown("tb-conn-pill"));
}

TEST_F(ShellActions, SyncButtonAndPillInEachSyncStatus) {
  change_prefs([](AppPreferences& p) { p.locale = Locale::En; });
  build_signed_in();
  mount();
  EXPECT_FALSE(shown("sb-signin-btn"));
  EXPECT_EQ(text("sidebar-user-card"), "S\nSara");  // no guest pill

  struct Case {
    SyncStatus status;
    const char* button;
    const char* pill;  // empty: none
  };
  const Case cases[] = {
      {SyncStatus::signed_out(), "Sync Now ↻", ""},
      {SyncStatus::local_only(), "Sync Now ↻", ""},
      {SyncStatus::ready(), "Sync Now ↻", ""},
      {SyncStatus::synced(), "Sync Now ↻", ""},
      {SyncStatus::syncing(), "Syncing...", "Syncing…"},
      {SyncStatus::failed("HTTP 500"), "Sync Now ↻", "Connection lost · Retrying…"},
  };
  for (const Case& c : cases) {
    change([&](VeltoApp& a) { a.sync_status = c.status; });
    EXPECT_EQ(text("sb-sync-btn"), c.button);
    if (*c.pill == 0) {
      EXPECT_FALSE(shown("tb-conn-pill"));
    } else {
      EXPECT_EQ(text("tb-conn-pill"), c.pill);
    }
  }

  // While syncing the pill takes no press.
  change([](VeltoApp& a) { a.sync_status = SyncStatus::syncing(); });
  EXPECT_FALSE(window().style_of("tb-conn-pill")->cursor.has_value());

  // After a failure, the pill and the button each start a sync.
  for (const char* id : {"tb-conn-pill", "sb-sync-btn"}) {
    change([](VeltoApp& a) { a.sync_status = SyncStatus::failed("offline"); });
    ASSERT_TRUE(window().press(id)) << id;
    EXPECT_TRUE(app().sync_status.is<SyncStatus::Syncing>() || app().sync_in_flight) << id;
    harness_.run_until_parked();
    EXPECT_TRUE(app().sync_status.is<SyncStatus::Synced>()) << id;
    window().draw();
    EXPECT_FALSE(shown("tb-conn-pill"));
  }
  // The pill's press does not move the window.
  EXPECT_TRUE(controls_->calls.empty());
}

TEST_F(ShellActions, SettingsWhileSignedInLoadsTheDevicesFromCardEntryAndButton) {
  build_signed_in();
  mount();
  const auto device_loads = [&] { return requests_to("GET", "/v1/auth/sessions"); };
  const int before = device_loads();
  int expected = before;
  // The settings entry loads them again even while settings is shown.
  for (const char* id : {"nav-Settings", "nav-Settings", "sidebar-user-card"}) {
    ASSERT_TRUE(press(id)) << id;
    EXPECT_EQ(app().view, MainView::Settings) << id;
    EXPECT_EQ(device_loads(), ++expected) << id;
  }
}

TEST_F(ShellActions, StyleChipsStoreAndShowTheStyle) {
  build_signed_in();
  mount();
  const std::pair<const char*, ThemeStyle> chips[] = {
      {"sb-style-Classic", ThemeStyle::Classic},
      {"sb-style-Playful", ThemeStyle::Playful},
      {"sb-style-Pinterest", ThemeStyle::Pinterest},
  };
  for (const auto& [id, style] : chips) {
    ASSERT_TRUE(press(id)) << id;
    EXPECT_EQ(app().prefs.theme_style, style) << id;
    EXPECT_EQ(stored_prefs().theme_style, style) << id;
    EXPECT_TRUE(window().style_of(id)->background.has_value()) << id;
  }
}

TEST_F(ShellActions, GuestStyleChipStaysLocal) {
  build_guest();
  mount();
  ASSERT_TRUE(press("sb-style-Classic"));
  EXPECT_EQ(app().prefs.theme_style, ThemeStyle::Classic);
  EXPECT_EQ(stored_prefs().theme_style, ThemeStyle::Classic);
  EXPECT_EQ(requests_to("PATCH", "/v1/auth/me"), 0);
}

TEST_F(ShellActions, WindowButtonsAndDragArea) {
  build_guest();
  mount();
  EXPECT_EQ(text("win-btn-max"), "□");
  ASSERT_TRUE(press("win-btn-min"));
  ASSERT_TRUE(press("win-btn-max"));
  EXPECT_EQ(text("win-btn-max"), "❐");
  ASSERT_TRUE(press("win-btn-max"));  // restores
  EXPECT_EQ(text("win-btn-max"), "□");
  ASSERT_TRUE(press("tb-drag-area"));
  ASSERT_TRUE(press("win-btn-close"));
  EXPECT_EQ(controls_->calls, (std::vector<std::string>{"minimize", "toggle_maximize", "toggle_maximize",
                                                        "begin_move", "close"}));
  // The close button turns red under the pointer.
  window().hover("win-btn-close");
  window().draw();
  EXPECT_EQ(std::get<ui::Hsla>(*window().style_of("win-btn-close")->background),
            ui::hsla(0.9860f, 0.8635f, 0.4882f, 1));
}

TEST_F(ShellActions, OtherButtonsChangeNothing) {
  change_prefs([](AppPreferences& p) { p.locale = Locale::En; });
  build_guest();
  mount();
  change([](VeltoApp& a) { a.notice = "kept"; });
  const AppPreferences before = app().prefs;
  count_redraws();
  for (const char* id : {"nav-Month", "nav-WrapUp", "sidebar-user-card", "sb-signin-btn", "sb-style-Classic",
                         "tb-theme-toggle", "tb-lang-toggle", "dismiss-banner", "win-btn-min", "win-btn-max",
                         "win-btn-close", "tb-drag-area"}) {
    for (MouseButton button : {MouseButton::Right, MouseButton::Middle}) {
      window().press(id, button);
      harness_.run_until_parked();
    }
  }
  EXPECT_EQ(app().view, MainView::Week);
  EXPECT_EQ(app().prefs, before);
  EXPECT_EQ(app().notice, "kept");
  EXPECT_TRUE(controls_->calls.empty());
  EXPECT_EQ(redraws(), 0);
}

TEST_F(ShellActions, ListenersDoNothingOnceTheStateIsGone) {
  build_guest();
  mount();
  ui::MouseListener nav = ui::on_sidebar_nav(entity_.downgrade(), MainView::Goals);
  ui::MouseListener theme = ui::on_toggle_theme(entity_.downgrade());
  window().set_root([](ui::Window&) { return ui::div(); });
  entity_ = {};
  ui::EventContext ecx(window(), harness_.app());
  nav(ui::MouseEvent{}, ecx);
  theme(ui::MouseEvent{}, ecx);
  harness_.run_until_parked();
  SUCCEED();
}

}  // namespace
}  // namespace velto::test
