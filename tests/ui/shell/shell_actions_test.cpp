// Every control of the title bar, sidebar and notice banner, pressed by id.
#include "ui/shell/shell_actions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/prefs_store.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/calendar_files.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/shell/shell_fixture.hpp"
#include "ui/theme/palette.hpp"

namespace velto::test {
namespace {

using ui::MainView;
using ui::MouseButton;
using ui::SyncStatus;
using ui::VeltoApp;

// Test fixture for the shell's controls, built on ShellFixture. Its press() already runs queued
// work and redraws, so each check after a press sees the settled state. The helpers read inputs,
// count the fake service's requests and reload the stored preferences.
class ShellActions : public ShellFixture {
 protected:
  std::string input_text(const ui::Entity<ui::TextInput>& input) { return ui::text_input_text(input.read()); }
  // Replaces the whole text through text_input_set_text inside the input's own update, so the
  // change goes through the input's context rather than a direct field write.
  void type_into(const ui::Entity<ui::TextInput>& input, const std::string& text) {
    input.update([&](ui::TextInput& t, ui::TextInputContext& cx) { ui::text_input_set_text(t, cx, text); });
  }
  // Counts recorded requests whose method and path both match exactly; each comparison adds a
  // bool, so a match counts as 1. For example, two GET /v1/auth/sessions and one PATCH give 2 for
  // the GET.
  int requests_to(std::string_view method, std::string_view path) {
    int n = 0;
    for (const auto& r : fake_.requests()) n += r.method == method && r.path == path;
    return n;
  }
  // Reloads preferences from the store rather than reading app().prefs, so the checks prove the
  // value was written. A missing record fails the test without stopping it, and the defaults
  // returned let the comparisons that follow report their own mismatches.
  AppPreferences stored_prefs() {
    auto prefs = load_prefs(*store_);
    EXPECT_TRUE(prefs.has_value());
    return prefs.value_or(AppPreferences{});
  }
  // Every text field shows the placeholder of one language.
  void expect_placeholders_of(bool persian) {
    // Pairs each live input with the kTextInputs entry of the same index, so both lists must keep
    // the same order. The message counts inputs from 1.
    const auto inputs = app().text_inputs();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      EXPECT_EQ(inputs[i].read().placeholder, ui::kTextInputs[i].placeholder.pick(persian))
          << "input " << i + 1;
    }
  }
};

// The entries start away from Week and end on it. Each press must report that a listener acted,
// and the view must then match that entry.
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
  // Stale text typed before entering shows that entering the view replaces the field with the
  // loaded draft.
  type_into(app().wins_input, "left over from before");
  ASSERT_TRUE(press("nav-WrapUp"));
  EXPECT_EQ(app().view, MainView::WrapUp);
  EXPECT_EQ(input_text(app().wins_input), "");  // this week has no saved review

  // Typed and not saved: a press on the entry of the view already shown keeps it.
  type_into(app().wins_input, "shipped the release");
  // The mood is changed without saving, so the repeated press below must leave both the text and
  // the mood untouched.
  change([](VeltoApp& a) { a.wrapup_mood = 2; });
  ASSERT_TRUE(press("nav-WrapUp"));
  EXPECT_EQ(input_text(app().wins_input), "shipped the release");
  EXPECT_EQ(app().wrapup_mood, 2);

  // Coming back from another view loads it again.
  ASSERT_TRUE(press("nav-Week"));
  ASSERT_TRUE(press("nav-WrapUp"));
  EXPECT_EQ(input_text(app().wins_input), "");
  // Reloading after leaving resets the mood to 4 as well as clearing the text, so the earlier
  // unsaved mood of 2 is dropped.
  EXPECT_EQ(app().wrapup_mood, 4);
}

TEST_F(ShellActions, AccountCardAndSignInButtonOpenSettings) {
  build_guest();
  mount();
  for (const char* id : {"sidebar-user-card", "sb-signin-btn"}) {
    // The view is reset to Month before each press, so reaching Settings can only come from that
    // press.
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
  // Nothing is shown while notice is empty; the banner appears once change() sets it and redraws.
  EXPECT_FALSE(shown("notice-banner"));
  change([](VeltoApp& a) { a.notice = "Weekly wrap-up saved ✓"; });
  // The banner's text joins the message and the dismiss glyph with a newline.
  EXPECT_EQ(text("notice-banner"), "Weekly wrap-up saved ✓\n×");
  // First in the main column, dismiss at its far end.
  EXPECT_EQ(bounds("notice-banner").y, 47 + 16);
  // In English the dismiss control sits more than 900 pixels right of the banner's left edge.
  // After the switch to Persian below, it lies within 40 pixels of that edge.
  EXPECT_GT(bounds("dismiss-banner").x, bounds("notice-banner").x + 900);

  change([](VeltoApp& a) { a.prefs.locale = Locale::Fa; });
  EXPECT_LT(bounds("dismiss-banner").x, bounds("notice-banner").x + 40);  // mirrored

  ASSERT_TRUE(press("dismiss-banner"));
  // Dismissing empties the notice optional itself, not just the view. The next notice is therefore
  // shown again, as the last two lines check.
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
  // The label names the mode a press switches to. System starts as "Dark", so the first press goes
  // to Dark, and each later press flips between Dark and Light.
  EXPECT_EQ(text("tb-theme-toggle"), "Dark");  // system reads as light
  for (const auto& step : steps) {
    ASSERT_TRUE(press("tb-theme-toggle"));
    EXPECT_EQ(app().prefs.theme_mode, step.after);
    // Each step checks both the in-memory mode and the stored one, so the toggle must persist on
    // every press.
    EXPECT_EQ(stored_prefs().theme_mode, step.after);
    EXPECT_EQ(text("tb-theme-toggle"), step.label_after);
  }
  // The inputs take the palette of the new mode.
  EXPECT_EQ(ui::build_palette(app().prefs).dark, true);
  // After three presses the mode is Dark. The root's background must equal app_bg of the palette
  // rebuilt from the current preferences, which shows the palette follows the mode.
  EXPECT_EQ(std::get<ui::Hsla>(*window().style_of("velto-root")->background),
            ui::build_palette(app().prefs).app_bg);
}

TEST_F(ShellActions, LanguageToggleBringsCalendarAndDigitsAlong) {
  change_prefs([](AppPreferences& p) {
    p.locale = Locale::En;
    // Non-default calendar and digits show the switch to Persian keeps them. The switch back to
    // English, however, resets both to Gregorian and Latin, in memory and in the store.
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
  // At the default 1240-wide viewport the sidebar moves from x = 1 in English to x = 1021 in
  // Persian, switching sides. The root font family becomes Vazirmatn.
  EXPECT_EQ(bounds("sidebar").x, 1021);
  EXPECT_EQ(window().text_style_of("velto-root")->family, "Vazirmatn");
  expect_placeholders_of(true);

  ASSERT_TRUE(press("tb-lang-toggle"));
  EXPECT_EQ(app().prefs.locale, Locale::En);
  EXPECT_EQ(app().prefs.calendar_system, CalendarSystem::Gregorian);
  EXPECT_EQ(app().prefs.numeral_system, NumeralSystem::Latin);
  const AppPreferences stored = stored_prefs();
  EXPECT_EQ(stored.calendar_system, CalendarSystem::Gregorian);
  EXPECT_EQ(stored.numeral_system, NumeralSystem::Latin);
  // The toggle's label always names the other language.
  EXPECT_EQ(text("tb-lang-toggle"), "فارسی");
  EXPECT_EQ(bounds("sidebar").x, 1);
  expect_placeholders_of(false);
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
  // The signed-in card shows the initial and the name on two lines.
  EXPECT_EQ(text("sidebar-user-card"), "S\nSara");  // no guest pill

  struct Case {
    SyncStatus status;
    const char* button;
    // An empty string marks no pill; the check below tests its first character for zero.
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
  // The pill taking no press is checked as the absence of a cursor in its style.
  EXPECT_FALSE(window().style_of("tb-conn-pill")->cursor.has_value());

  // After a failure, the pill and the button each start a sync.
  for (const char* id : {"tb-conn-pill", "sb-sync-btn"}) {
    change([](VeltoApp& a) { a.sync_status = SyncStatus::failed("offline"); });
    // This calls window().press directly rather than the fixture's press, so queued work has not
    // run yet. Right after the press, either the Syncing status or the in-flight flag must be set.
    // run_until_parked then lets the sync finish against the fake service, which this test leaves
    // unscripted.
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

// The service ends the session after a run that failed for want of a connection: the retry
// offers go, the sidebar and the settings page offer the sign-in, and the banner says why in
// the danger colours.
TEST_F(ShellActions, AnEndedSessionOffersTheSignInInsteadOfARetry) {
  // Each language builds a new signed-in state, lets startup work settle and mounts a new window,
  // so the two passes share nothing.
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "Persian" : "English");
    change_prefs([&](AppPreferences& p) { p.locale = persian ? Locale::Fa : Locale::En; });
    build_signed_in();
    settle_start();
    mount();
    // Out of reach first: that is a connection problem, with its retry.
    fake_.script("GET", "/v1/sync/pull", FakeAnswer::closed());
    ASSERT_TRUE(press("sb-sync-btn"));
    ASSERT_TRUE(shown("tb-conn-pill"));
    const std::string card_before = text("kpi-focus-card");
    const std::string account_card = text("sidebar-user-card");

    // With the session revoked on the service, the pill's retry is refused, and that refusal is
    // what sets session_ended.
    ASSERT_TRUE(sync_.revoke_session(account_.session_id));
    ASSERT_TRUE(press("tb-conn-pill"));
    ASSERT_TRUE(app().session_ended);
    EXPECT_FALSE(shown("tb-conn-pill"));
    EXPECT_FALSE(shown("sb-sync-btn"));
    EXPECT_TRUE(shown("sb-signin-btn"));
    EXPECT_EQ(text("sidebar-user-card"), account_card);  // still the account's device, no guest pill
    EXPECT_NE(text("kpi-focus-card"), card_before);      // no longer the failed sync's card
    const ui::Palette palette = ui::build_palette(app().prefs);
    ASSERT_NE(window().style_of("notice-banner"), nullptr);
    EXPECT_EQ(window().style_of("notice-banner")->background, ui::Background(palette.danger_soft));
    EXPECT_EQ(window().text_style_of("notice-banner")->color, palette.danger);

    // Nothing on the page sends a request that could only be refused.
    fake_.clear_log();
    ASSERT_TRUE(press("kpi-focus-card"));
    EXPECT_EQ(fake_.request_count(), 0u);
    change([](VeltoApp& a) { a.daily_hours.reset(); });
    // Settings while signed in normally loads the device list, as the test further down shows;
    // here it must send nothing.
    ASSERT_TRUE(press("nav-Settings"));
    EXPECT_EQ(fake_.request_count(), 0u);
    for (const char* id : {"auth-tab-otp", "auth-tab-login", "btn-req-otp"}) EXPECT_TRUE(shown(id)) << id;
    for (const char* id : {"st-full-sync", "st-signout", "st-ref-sess"}) EXPECT_FALSE(shown(id)) << id;
  }
}

// Failures in the danger colours, successes in the mint, in both languages; each notice takes
// the place of the one before, and a failed profile change takes away its earlier success.
class BannerColours : public ShellActions, public ::testing::WithParamInterface<bool> {};

TEST_P(BannerColours, FailuresAndSuccessesInTheirColours) {
  const bool persian = GetParam();
  {
    change_prefs([&](AppPreferences& p) { p.locale = persian ? Locale::Fa : Locale::En; });
    build_guest();
    mount();
    const ui::Palette palette = ui::build_palette(app().prefs);
    // An ASSERT inside this lambda leaves only the lambda, so the caller's later checks still run.
    auto expect_colours = [&](bool failure) {
      ASSERT_TRUE(shown("notice-banner"));
      EXPECT_EQ(window().style_of("notice-banner")->background,
                ui::Background(failure ? palette.danger_soft : palette.mint.soft));
      EXPECT_EQ(window().text_style_of("notice-banner")->color, failure ? palette.danger : palette.mint.ink);
    };
    // Runs the operation inside the app's update, then lets its queued work such as record writes
    // finish, then redraws, so the banner reflects the outcome.
    auto act = [&](auto op) {
      entity_.update([&](VeltoApp& a, ui::AppContext& cx) { op(a, cx); });
      harness_.run_until_parked();
      window().draw();
    };
    // A refused save.
    fail_record_writes();
    type_into(app().quick_capture_input, "Call the dentist");
    act([](VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
    EXPECT_TRUE(ui::notice_reports_failure(app()));
    expect_colours(true);
    // A success next takes its place, in the success colours.
    act([](VeltoApp& a, ui::AppContext& cx) { ui::export_backup(a, cx); });
    // The export's text is kept to show that the later profile success replaced it with a message
    // of its own.
    const std::string exported = text("notice-banner");
    EXPECT_EQ(app().notice_kind, ui::NoticeKind::Done);
    expect_colours(false);
    // A profile success, then its failure: the banner does not go on telling of the success.
    type_into(app().display_name_input, "Sara");
    act([](VeltoApp& a, ui::AppContext& cx) { ui::save_display_name(a, cx); });
    expect_colours(false);
    EXPECT_NE(text("notice-banner"), exported);
    // A name of only spaces fails to save. The banner is removed rather than keeping the earlier
    // success, and the failure is recorded in profile_message_failed.
    type_into(app().display_name_input, "   ");
    act([](VeltoApp& a, ui::AppContext& cx) { ui::save_display_name(a, cx); });
    EXPECT_FALSE(shown("notice-banner"));
    EXPECT_TRUE(app().profile_message_failed);
  }
}

// Gives each instance a readable suffix instead of the parameter's index.
std::string language_of(const ::testing::TestParamInfo<bool>& param) {
  return param.param ? "Persian" : "English";
}

INSTANTIATE_TEST_SUITE_P(Languages, BannerColours, ::testing::Values(false, true), language_of);

TEST_F(ShellActions, SettingsWhileSignedInLoadsTheDevicesFromCardEntryAndButton) {
  build_signed_in();
  mount();
  const auto device_loads = [&] { return requests_to("GET", "/v1/auth/sessions"); };
  // The count starts from whatever building and mounting already loaded, and each of the three
  // presses must add exactly one. That includes the second press of Settings while it is already
  // shown.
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
    // Only the pressed chip is checked, and only for having some background.
    EXPECT_TRUE(window().style_of(id)->background.has_value()) << id;
  }
}

TEST_F(ShellActions, GuestStyleChipStaysLocal) {
  build_guest();
  mount();
  ASSERT_TRUE(press("sb-style-Classic"));
  EXPECT_EQ(app().prefs.theme_style, ThemeStyle::Classic);
  EXPECT_EQ(stored_prefs().theme_style, ThemeStyle::Classic);
  // A guest's style change is stored locally and sends no PATCH to /v1/auth/me.
  EXPECT_EQ(requests_to("PATCH", "/v1/auth/me"), 0);
}

TEST_F(ShellActions, WindowButtonsAndDragArea) {
  build_guest();
  mount();
  EXPECT_EQ(text("win-btn-max"), "□");
  ASSERT_TRUE(press("win-btn-min"));
  ASSERT_TRUE(press("win-btn-max"));
  // RecordingControls flips maximized on each toggle_maximize, so the label follows is_maximized:
  // ❐ while maximized, □ otherwise.
  EXPECT_EQ(text("win-btn-max"), "❐");
  ASSERT_TRUE(press("win-btn-max"));  // restores
  EXPECT_EQ(text("win-btn-max"), "□");
  ASSERT_TRUE(press("tb-drag-area"));
  ASSERT_TRUE(press("win-btn-close"));
  // Every window button and the drag area each record one call, in press order.
  EXPECT_EQ(controls_->calls, (std::vector<std::string>{"minimize", "toggle_maximize", "toggle_maximize",
                                                        "begin_move", "close"}));
  // The close button turns red under the pointer.
  window().hover("win-btn-close");
  window().draw();
  // Hovering then drawing must give the close button this exact HSLA background.
  EXPECT_EQ(std::get<ui::Hsla>(*window().style_of("win-btn-close")->background),
            ui::hsla(0.9860f, 0.8635f, 0.4882f, 1));
}

TEST_F(ShellActions, OtherButtonsChangeNothing) {
  change_prefs([](AppPreferences& p) { p.locale = Locale::En; });
  build_guest();
  mount();
  change([](VeltoApp& a) { a.notice = "kept"; });
  const AppPreferences before = app().prefs;
  // Redraws are counted only from here, so the setup's draws are excluded.
  count_redraws();
  for (const char* id : {"nav-Month", "nav-WrapUp", "sidebar-user-card", "sb-signin-btn", "sb-style-Classic",
                         "tb-theme-toggle", "tb-lang-toggle", "dismiss-banner", "win-btn-min", "win-btn-max",
                         "win-btn-close", "tb-drag-area"}) {
    for (MouseButton button : {MouseButton::Right, MouseButton::Middle}) {
      // Right and middle presses go straight to the window, with queued work run after each. None
      // may change the view, preferences or notice, call the window controls or ask for a redraw.
      window().press(id, button);
      harness_.run_until_parked();
    }
  }
  // Week is the view the app was mounted with, since nothing here changed it.
  EXPECT_EQ(app().view, MainView::Week);
  EXPECT_EQ(app().prefs, before);
  EXPECT_EQ(app().notice, "kept");
  EXPECT_TRUE(controls_->calls.empty());
  EXPECT_EQ(redraws(), 0);
}

TEST_F(ShellActions, ListenersDoNothingOnceTheStateIsGone) {
  build_guest();
  mount();
  // The listeners hold only weak handles made by downgrade().
  ui::MouseListener nav = ui::on_sidebar_nav(entity_.downgrade(), MainView::Goals);
  ui::MouseListener theme = ui::on_toggle_theme(entity_.downgrade());
  // The root is replaced so the window no longer holds the app view, and then the fixture's own
  // handle is released.
  window().set_root([](ui::Window&) { return ui::div(); });
  entity_ = {};
  ui::EventContext ecx(window(), harness_.app());
  // Calling the listeners after that must return without touching any state; SUCCEED records that
  // the test got through.
  nav(ui::MouseEvent{}, ecx);
  theme(ui::MouseEvent{}, ecx);
  harness_.run_until_parked();
  SUCCEED();
}

}  // namespace
}  // namespace velto::test
