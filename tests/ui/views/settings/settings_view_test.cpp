// The settings page mounted on a real VeltoApp: its controls pressed by id against the fake
// service, the device labels, and screenshots as the guest and signed in.

#include "ui/views/settings/settings_view.hpp"

#include <gtest/gtest.h>

#include "ui/app/account_texts.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/theme/image_bytes.hpp"
#include "ui/theme/palette.hpp"
#include "ui/theme/widgets.hpp"

namespace velto::test {
namespace {

using Json = nlohmann::ordered_json;

class SettingsPage : public PlanOpsFixture {
 protected:
  // Opens a 1240×2400 window whose root renders the settings page from the app state and its
  // palette on every draw, then draws once.
  void mount() {
    window_ = &harness_.open_window({1240, 2400});
    window_->set_root([this](ui::Window&) {
      return ui::render_settings(entity_.read(), ui::build_palette(app().prefs), entity_.downgrade());
    });
    draw();
  }
  void draw() { window_->draw(); }
  // A press that finds no element stops the test here. Pending work is then run to rest, with its
  // result unchecked, before the redraw.
  void press(std::string_view id) {
    ASSERT_TRUE(window_->press(id)) << id;
    harness_.run_until_parked();
    draw();
  }
  bool shows(std::string_view id) const { return window_->find(id) != nullptr; }
  std::string page_text() const { return window_->text_of("settings-page").value_or(""); }
  // Sets the locale without notifying the app, so callers draw afterwards, through mount or draw,
  // to see the change.
  void english() {
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
  }

  ui::Window* window_ = nullptr;
};

TEST_F(SettingsPage, GuestFormsAndTheProfileCard) {
  build_guest();
  english();
  mount();
  // A guest sees the local guest card and the three sign-in tabs. There is no sign-out, session
  // refresh or photo removal.
  EXPECT_NE(page_text().find("Local Guest"), std::string::npos);
  EXPECT_TRUE(shows("auth-tab-login") && shows("auth-tab-reg") && shows("auth-tab-otp"));
  EXPECT_FALSE(shows("st-signout"));
  EXPECT_FALSE(shows("st-ref-sess"));
  EXPECT_FALSE(shows("st-remove-avatar"));
  // The phone form grows the code input and the verify button once a code was sent.
  EXPECT_TRUE(shows("btn-req-otp"));
  EXPECT_FALSE(shows("btn-ver-otp"));
  // Setting otp_sent directly stands for a code having been sent; a redraw is enough to show the
  // verify button.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.otp_sent = true; });
  draw();
  EXPECT_TRUE(shows("btn-ver-otp"));

  // Saving an empty name shows the prompt. " Mina " is trimmed and placed in the greeting as
  // isolated text.
  press("st-save-name");
  EXPECT_NE(page_text().find(std::string(ui::kEnterDisplayName.en)), std::string::npos);
  type_into(app().display_name_input, " Mina ");
  press("st-save-name");
  EXPECT_NE(page_text().find("Hi " + ui::isolated("Mina") + "! Your display name was saved ✓"), std::string::npos);

  // Switching the tab removes the sign-in message.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.auth_message = "Some message"; });
  draw();
  EXPECT_NE(page_text().find("Some message"), std::string::npos);
  // Pressing the login tab drops the message set above and swaps the phone form for the login
  // button.
  press("auth-tab-login");
  EXPECT_EQ(page_text().find("Some message"), std::string::npos);
  EXPECT_TRUE(shows("btn-do-login"));
  EXPECT_FALSE(shows("btn-ver-otp"));
}

TEST_F(SettingsPage, StoredGuestSessionLooksLikeTheGuest) {
  // A stored session for the guest's user id, started on the main stage, must render the guest's
  // page, with no session controls.
  store_session(session_of(std::string(ui::kGuestUserId)));
  start_.stage = "main";
  build();
  english();
  mount();
  EXPECT_NE(page_text().find("Local Guest"), std::string::npos);
  EXPECT_TRUE(shows("auth-tab-otp"));
  EXPECT_FALSE(shows("st-ref-sess"));
}

TEST_F(SettingsPage, SignedInCardsDevicesAndSignOut) {
  // The fake answers the profile request with a name but no email or phone.
  fake_.script("GET", "/v1/auth/me", FakeAnswer::json(200, R"({"id":"user-1","displayName":"Sara"})"));
  build_signed_in();
  harness_.run_until_parked();
  english();
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    a.user.email.reset();
    a.user.phone.reset();
    a.user.avatar_url = "/photos/me.png";  // not downloaded yet: the initial, and Remove Photo
    // 420 is not one of the five capacity chips.
    a.prefs.daily_capacity_minutes = 420;
    a.prefs.guest_display_name = "Mina";
  });
  mount();
  // Signed in, the page offers full sync and photo removal, and shows "—" where the missing email
  // or phone would be.
  EXPECT_EQ(page_text().find("Local Guest"), std::string::npos);
  EXPECT_FALSE(shows("auth-tab-otp"));
  EXPECT_TRUE(shows("st-full-sync"));
  EXPECT_TRUE(shows("st-remove-avatar"));
  EXPECT_NE(page_text().find("—"), std::string::npos);
  // A capacity that is none of the five selects no chip.
  for (const char* id : {"cap-180", "cap-240", "cap-300", "cap-360", "cap-480"}) {
    ASSERT_NE(window_->style_of(id), nullptr) << id;
    EXPECT_NE(window_->style_of(id)->background, ui::Background(ui::build_palette(app().prefs).accent)) << id;
  }

  EXPECT_NE(page_text().find("Click Refresh to load active sessions."), std::string::npos);
  // The answer is held, so the loading text can be seen until fake_.release lets it through. s-1
  // carries our device id, so it is this device and gets no revoke button. s-2 is labelled from
  // its android platform and s-3 from its iPad user agent.
  FakeAnswer held =
      FakeAnswer::json(200, Json{{"maxConcurrentSessions", 3},
                                 {"sessions",
                                  {{{"id", "s-1"}, {"platform", "windows"}, {"deviceId", app().device_id}},
                                   {{"id", "s-2"}, {"platform", "android"}},
                                   {{"id", "s-3"}, {"platform", "web"}, {"userAgent", "Mozilla (iPad)"}}}}}
                                .dump());
  held.hold = true;
  fake_.script("GET", "/v1/auth/sessions", held);
  // The window is pressed directly rather than through press(), which would run the request to its
  // end before the loading text could be checked.
  ASSERT_TRUE(window_->press("st-ref-sess"));
  draw();
  EXPECT_NE(page_text().find("Loading active devices..."), std::string::npos);
  fake_.release();
  harness_.run_until_parked();
  draw();
  EXPECT_NE(page_text().find("This device"), std::string::npos);
  EXPECT_FALSE(shows("rev-s-1"));
  EXPECT_TRUE(shows("rev-s-2") && shows("rev-s-3"));
  EXPECT_NE(page_text().find("Android App"), std::string::npos);
  EXPECT_NE(page_text().find("iPhone / iPad"), std::string::npos);

  // Revoking s-2 removes only its row.
  fake_.script("DELETE", "/v1/auth/sessions/s-2", FakeAnswer::json(200, "{}"));
  press("rev-s-2");
  EXPECT_FALSE(shows("rev-s-2"));
  EXPECT_TRUE(shows("rev-s-3"));

  // Signing out returns to the guest page and fills the name input with the stored guest name
  // "Mina". The sessions card then asks the user to sign in.
  press("st-signout");
  EXPECT_NE(page_text().find("Local Guest"), std::string::npos);
  EXPECT_TRUE(shows("auth-tab-otp"));
  EXPECT_EQ(text_of(app().display_name_input), "Mina");
  EXPECT_NE(page_text().find("Sign in to view and manage"), std::string::npos);
}

TEST_F(SettingsPage, ReplayOnboardingAndBackup) {
  build_guest();
  english();
  mount();
  // The export reports the backup in the notice; only its prefix is checked.
  press("st-export-json");
  ASSERT_TRUE(app().notice.has_value());
  EXPECT_TRUE(app().notice->starts_with("Backup exported: ")) << *app().notice;
  // Replaying onboarding moves the app to onboarding step 0. The window still renders the settings
  // page, which shows the store's database path.
  press("st-replay-onboarding");
  EXPECT_EQ(app().stage, ui::AppStage::Onboarding);
  EXPECT_EQ(app().onboarding_step, 0);
  EXPECT_NE(page_text().find(app().store.db_path().string()), std::string::npos);
}

// In Persian the header rows of the appearance card and its backdrop row put their controls at
// the left; the chip rows, the tabs and the about buttons keep their order in both languages.
TEST_F(SettingsPage, PersianMirrorsOnlyTheHeaderRows) {
  // english() is not called here, so the first round runs in the locale the fixture starts with,
  // which the loop below treats as Persian.
  build_guest();
  mount();
  const std::pair<const char*, const char*> kept[] = {
      {"st-fa", "st-en"},
      {"st-jal", "st-greg"},
      {"cap-180", "cap-480"},
      {"st-uc-Work", "st-uc-Both"},
      {"acc-Coral", "acc-Rose"},
      {"st-sty-Playful", "st-sty-Classic"},
      {"auth-tab-login", "auth-tab-otp"},
      {"st-replay-onboarding", "st-export-json"},
  };
  // Gives the centre x of an element. A missing element records a failure and gives 0.
  auto x_of = [&](const char* id) {
    const auto b = window_->bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id;
    return b ? b->x + b->width / 2 : 0.0f;
  };
  auto middle = [&] {
    const auto page = window_->bounds_of("settings-page");
    EXPECT_TRUE(page.has_value());
    return page ? page->x + page->width / 2 : 0.0f;
  };
  for (const bool persian : {true, false}) {
    if (!persian) {
      english();
      draw();
    }
    // Each pair keeps its left-to-right order in both languages. The three header controls sit
    // left of the page's centre exactly when the page is Persian.
    for (const auto& [first, second] : kept) EXPECT_LT(x_of(first), x_of(second)) << first << " " << persian;
    for (const char* id : {"st-mica", "st-sty-Classic", "st-dark"}) {
      EXPECT_EQ(x_of(id) < middle(), persian) << id;
    }
  }
}

// A message that reports a failure is drawn in the danger colours, a success in its own; the
// texts stay as they are. Signing out leaves no sign-in message behind.
TEST_F(SettingsPage, FailedMessagesInTheDangerColoursAndSignOutClearsTheSignInMessage) {
  build_signed_in();
  harness_.run_until_parked();
  english();
  mount();
  const ui::Palette p = ui::build_palette(app().prefs);
  // Gives the background and text colour of a message box. A missing style, background or text
  // style gives an empty pair, which fails the comparison.
  auto colours = [&](const char* id) -> std::pair<ui::Background, ui::Hsla> {
    const ui::Style* style = window_->style_of(id);
    const auto text_style = window_->text_style_of(id);
    EXPECT_NE(style, nullptr) << id;
    if (style == nullptr || !style->background || !text_style) return {};
    return {*style->background, text_style->color};
  };

  // A closed connection makes the save fail with the request error naming the URL, drawn in the
  // danger colours.
  fake_.script("PATCH", "/v1/auth/me", FakeAnswer::closed());
  type_into(app().display_name_input, "Mina");
  press("st-save-name");
  EXPECT_EQ(window_->text_of("st-profile-message"),
            "error sending request for url (" + fake_.base_url() + "/v1/auth/me)");
  EXPECT_EQ(colours("st-profile-message"), std::make_pair(ui::Background(p.danger_soft), p.danger));

  // With a good answer the same button shows the success text in the mint colours.
  fake_.script("PATCH", "/v1/auth/me",
               FakeAnswer::json(200, Json{{"id", account_.user_id}, {"displayName", "Mina"}}.dump()));
  press("st-save-name");
  EXPECT_EQ(window_->text_of("st-profile-message"), "Hi " + ui::isolated("Mina") + "! Profile name saved ✓");
  EXPECT_EQ(colours("st-profile-message"), std::make_pair(ui::Background(p.mint.soft), p.mint.ink));

  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    // A plain-tone sign-in message is set just before signing out, which must clear it and remove
    // its box.
    ui::show_auth_message(a, "Signed in! Cloud sync started ✓", ui::MessageTone::Plain);
  });
  press("st-signout");
  EXPECT_TRUE(shows("auth-tab-otp"));
  EXPECT_FALSE(app().auth_message.has_value());
  EXPECT_FALSE(shows("st-auth-message"));

  // The guest's sign-in form: a refusal in the danger colours, a confirmation in the accent.
  press("auth-tab-login");
  // Logging in with both fields empty is refused and shows the prompt in the danger colours.
  press("btn-do-login");
  EXPECT_EQ(window_->text_of("st-auth-message"), "Please enter email and password.");
  EXPECT_EQ(colours("st-auth-message"), std::make_pair(ui::Background(p.danger_soft), p.danger));
  // The OTP request's answer is scripted before the tab is shown. The entered number is sent, and
  // the confirmation is drawn in the accent colours.
  fake_.script("POST", "/v1/auth/otp/request",
               FakeAnswer::json(200, R"({"ok":true,"phone":"x","expiresInSec":120})"));
  press("auth-tab-otp");
  type_into(app().phone_input, "09123456789");
  press("btn-req-otp");
  EXPECT_EQ(window_->text_of("st-auth-message"), "OTP SMS sent. Please enter the 6-digit code.");
  EXPECT_EQ(colours("st-auth-message"), std::make_pair(ui::Background(p.accent_soft), p.accent));
}

// A row is this device's when its device id is ours, or else when it is our stored session,
// also when the entry carries some other device id.
TEST_F(SettingsPage, ThisDeviceByDeviceIdOrElseTheStoredSession) {
  build_signed_in();
  harness_.run_until_parked();
  english();
  const std::string own_device = app().device_id;
  const std::string own_session = account_.session_id;
  ASSERT_EQ(app().credentials->session_id, own_session);
  struct Case {
    std::string id;
    std::optional<std::string> device;
    bool mine;
  };
  // Each row is checked twice: directly against is_this_device, then on the page, where only rows
  // that are not ours get a revoke button.
  const Case cases[] = {
      {"other-1", own_device, true},            // our device id, another session
      {own_session, std::nullopt, true},        // no device id, our session
      {own_session, "device-elsewhere", true},  // another device id, but our session
      {"other-2", "device-elsewhere", false},   // neither
      {"other-3", std::nullopt, false},         // no device id, another session
  };
  std::vector<ActiveSessionDto> rows;
  for (const auto& c : cases) {
    ActiveSessionDto s;
    s.id = c.id;
    s.device_id = c.device;
    s.platform = "windows";
    EXPECT_EQ(ui::is_this_device(app(), s), c.mine) << c.id << " " << c.device.value_or("(none)");
    rows.push_back(s);
  }
  with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.active_sessions = rows; });
  mount();
  for (const auto& c : cases) EXPECT_EQ(shows("rev-" + c.id), !c.mine) << c.id;
}

TEST(SettingsDeviceLabel, FirstMatchingRule) {
  struct Case {
    std::optional<std::string> agent;
    std::string platform;
    std::string label;
  };
  // Rules are tried in order and the first match wins. The desktop agent is named outright.
  // "Android" in the agent beats the web platform, but only with that case, so the lower-case
  // agent falls through to Web Browser. With no agent, an android platform is the app while ios is
  // not named. An iPhone agent and a Windows NT agent get their own labels, and anything else is a
  // web browser.
  const Case cases[] = {
      {"VeltoDesktopWindows/1.0.0 (Windows NT 10.0; Win64; velto-ui-gtk)", "windows", "Velto Windows (GTK)"},
      {"Mozilla (Linux; Android 14)", "web", "Android App"},
      {"mozilla (linux; android 14)", "web", "Web Browser"},
      {std::nullopt, "android", "Android App"},
      {std::nullopt, "ios", "Web Browser"},
      {"Mozilla (iPhone; CPU iPhone OS 17)", "web", "iPhone / iPad"},
      {"Mozilla (Windows NT 10.0)", "web", "Windows Web"},
      {"curl/8", "web", "Web Browser"},
  };
  for (const auto& c : cases) {
    ActiveSessionDto s;
    s.user_agent = c.agent;
    s.platform = c.platform;
    EXPECT_EQ(ui::settings_device_label(s, false), c.label) << c.agent.value_or("(none)");
  }
}

// Screenshots for review: the guest in English light, and a signed-in account with three
// devices, a message and a photo in Persian dark.
class SettingsScreenshots : public SettingsPage {
 protected:
  // Renders the page in a 1100×1900 offscreen GTK window, under a root that sets the background,
  // text colour, font family and reading direction for the locale. It saves the result as a PNG in
  // the test output and checks for repeated ids.
  void shoot(const std::string& file) {
    ui::gtk::OffscreenWindow offscreen(harness_.app(), {1100, 1900});
    offscreen.window().set_root([this](ui::Window&) {
      const ui::Palette palette = ui::build_palette(app().prefs);
      return ui::div()
          .size_full()
          .bg(palette.content_bg)
          .text_color(palette.text)
          // The family the window's root sets for the language.
          .font_family(app().prefs.locale == Locale::Fa ? "Vazirmatn" : "Inter")
          .text_align(ui::reading_start(app().prefs.locale))
          .padding(ui::rem(1.5))
          .child(ui::render_settings(entity_.read(), palette, entity_.downgrade()));
    });
    auto saved = offscreen.save_png(ui::gtk::test::output_path(file));
    ASSERT_TRUE(saved.has_value()) << saved.error().full_text();
    EXPECT_TRUE(offscreen.window().duplicate_ids().empty());
  }
};

TEST_F(SettingsScreenshots, GuestEnglishLightAndSignedInPersianDark) {
  // Without a display GTK cannot render, so the test is skipped.
  if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  build_guest();
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.prefs.locale = Locale::En;
    a.prefs.theme_mode = ThemeMode::Light;
    a.auth_message = "Enter a valid mobile number (e.g. 09123456789).";
    ui::apply_preferences_to_ui(a, cx);
  });
  shoot("settings_guest_en_light.png");

  fake_.script("GET", "/v1/auth/me",
               FakeAnswer::json(200, R"({"id":"user-1","displayName":"سارا","email":"sara@example.com"})"));
  build_signed_in();
  harness_.run_until_parked();
  // Builds a 48×48 opaque picture with red 240 and blue 90 everywhere and green following the byte
  // offset modulo 200, so the photo is not one flat colour.
  std::vector<uint8_t> rgba(48 * 48 * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 240;
    rgba[i + 1] = static_cast<uint8_t>(i % 200);
    rgba[i + 2] = 90;
    rgba[i + 3] = 255;
  }
  auto photo = ui::image_from_bytes(ui::gtk::test::png_of_rgba(rgba, 48, 48));
  // Switches to Persian and the dark theme, with the photo, a profile message and three sessions.
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    a.prefs.locale = Locale::Fa;
    a.prefs.theme_mode = ThemeMode::Dark;
    a.prefs.theme_style = ThemeStyle::Pinterest;
    a.prefs.accent_preset = AccentPreset::Indigo;
    a.avatar_image = photo;
    a.profile_message = "سلام سارا! نام پروفایل ذخیره شد ✓";
    // The sessions are ours by device id, an Android app with no agent and a Windows web browser,
    // giving one row of each label.
    ActiveSessionDto mine{"s-1", a.device_id, "windows", "1.0.0", "VeltoDesktopWindows/1.0.0", 0, 0, 0};
    ActiveSessionDto phone{"s-2", std::nullopt, "android", std::nullopt, std::nullopt, 0, 0, 0};
    ActiveSessionDto web{"s-3", std::nullopt, "web", std::nullopt, "Mozilla (Windows NT 10.0)", 0, 0, 0};
    a.active_sessions = {mine, phone, web};
    ui::apply_preferences_to_ui(a, cx);
  });
  shoot("settings_signed_in_fa_dark.png");
}

}  // namespace
}  // namespace velto::test
