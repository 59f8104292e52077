// The shared preference and sign-in listeners, pressed in a small page that carries each of
// them under the id the settings page or the wizard gives it.

#include "ui/views/actions/preference_actions.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "ui/app/app_texts.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/store_lane.hpp"
#include "ui/framework/paint.hpp"
#include "ui/views/onboarding/onboarding_fixture.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::test {
namespace {

using ui::Element;
using ui::MouseListener;
using ui::WeakEntity;

// Every shared listener on a button of its own.
Element actions_page(ui::VeltoApp&, ui::Window&, ui::AppContext& cx) {
  // Each listener is handed a weak handle to the App. The ids are the ones the wizard or the
  // settings page gives the same listener, so the cases below can press them by those names.
  const WeakEntity<ui::VeltoApp> self = cx.weak_entity();
  Element page = ui::div().id("page").size_full().flex_col();
  // Each call moves the page into a new element with one more child and assigns it back to the
  // captured `page`, so the buttons stack top to bottom in the order listed. At 10 px each, the 17
  // buttons take 170 px of the 400 px window used by mount_actions.
  auto button = [&](std::string id, MouseListener listener) {
    page = std::move(page).child(ui::div().id(std::move(id)).h(ui::px(10)).on_press(std::move(listener)));
  };
  button("ob-s1-fa", ui::on_choose_persian(self));
  button("ob-s1-en", ui::on_choose_english(self));
  button("st-fa", ui::on_settings_persian_click(self));
  button("st-en", ui::on_settings_english_click(self));
  button("st-jal", ui::on_settings_jalali_click(self));
  button("st-greg", ui::on_settings_gregorian_click(self));
  button("st-light", ui::on_theme_light_click(self));
  button("st-dark", ui::on_theme_dark_click(self));
  button("st-sty-Classic", ui::on_style_card_click(self, ThemeStyle::Classic));
  button("acc-Amber", ui::on_accent_swatch_click(self, AccentPreset::Amber));
  button("cap-480", ui::on_capacity_chip_click(self, 480));
  button("st-uc-GeneralGoals", ui::on_use_case_chip_click(self, UseCase::GeneralGoals));
  button("st-mica", ui::on_mica_toggle_click(self));
  button("st-open-hours", ui::on_open_daily_hours(self));
  button("auth-tab-login", ui::on_auth_tab_email(self));
  button("auth-tab-reg", ui::on_auth_tab_signup(self));
  button("auth-tab-otp", ui::on_auth_tab_phone(self));
  return page;
}

// The language buttons of the wizard and the settings page above every text field of the App.
Element fields_page(ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
  const WeakEntity<ui::VeltoApp> self = cx.weak_entity();
  Element page = ui::div().id("page").size_full().flex_col();
  // The listeners sit in an array read through a const reference, so `on_press(listener)` below
  // takes a copy of each.
  const std::pair<const char*, MouseListener> buttons[] = {
      {"ob-s1-fa", ui::on_choose_persian(self)},
      {"ob-s1-en", ui::on_choose_english(self)},
      {"st-fa", ui::on_settings_persian_click(self)},
      {"st-en", ui::on_settings_english_click(self)},
  };
  for (const auto& [id, listener] : buttons)
    page = std::move(page).child(ui::div().id(id).h(ui::px(10)).on_press(listener));
  // The test below compares the painted lines against `ui::kTextInputs` in its order, so it relies
  // on `text_inputs()` listing the fields in that same order.
  for (const auto& input : app.text_inputs()) page = std::move(page).child(ui::input_field(input));
  return page;
}

// The lines a frame paints, as the window's painter gets them.
struct LinePainter final : ui::Painter {
  std::vector<std::string> lines;
  void paint_quad(const ui::Quad&) override {}
  void stroke_path(const ui::Path&, const ui::Stroke&, ui::Hsla) override {}
  void fill_path(const ui::Path&, ui::Hsla) override {}
  // Only the text of each shaped line is kept; quads, paths and clips are ignored, so `lines`
  // holds just the words painted, in paint order.
  void paint_line(const ui::ShapedLine& line, ui::Point, float) override { lines.push_back(line.text); }
  void push_clip(const ui::Bounds&) override {}
  void pop_clip() override {}
};

class PreferenceActions : public OnboardingFixture {
 protected:
  // The stage is "main" and the root is actions_page itself, so no wizard is drawn around the
  // buttons.
  void mount_actions() {
    start_.stage = "main";
    build();
    window_ = &harness_.open_window({400, 400});
    // Recording controls are installed so the backdrop test can read which backdrops the window
    // was asked for.
    controls_ = std::make_shared<RecordingControls>();
    window_->set_controls(controls_);
    window_->set_root_view(entity_, &actions_page);
    window_->draw();
  }
  void mount_fields() {
    start_.stage = "main";
    build();
    // Unlike mount_actions, no window controls are set; the tall window leaves room for the four
    // buttons and every field.
    window_ = &harness_.open_window({1240, 1200});
    window_->set_root_view(entity_, &fields_page);
    window_->draw();
  }
  // What the text fields show, top to bottom.
  std::vector<std::string> shown_in_fields() {
    LinePainter painter;
    // Only nodes with a custom element are painted, in layout order. The result depends on the
    // input fields being the only custom elements on this page.
    for (const ui::LayoutNode& n : window_->layout().nodes) {
      if (n.element->custom_element()) n.element->custom_element()->paint(n.bounds, painter, *window_);
    }
    return painter.lines;
  }
  // Counts every profile update sent to the fake service since it started, across all presses of a
  // test.
  std::size_t profile_updates() const { return fake_.requests_to("PATCH", "/v1/auth/me").size(); }
};

struct PrefCase {
  std::string id;
  // Both functions edit the preferences in place; `expect` is applied to a copy of what the App
  // loaded.
  std::function<void(AppPreferences&)> before;  // stored before the press
  std::function<void(AppPreferences&)> expect;  // what the press changes
};

TEST_F(PreferenceActions, EachPreferenceActionWritesItsFieldsStoresAndRedraws) {
  const PrefCase cases[] = {
      {"ob-s1-fa",
       [](auto& p) {
         // The comma operator runs these assignments left to right, so the reset to defaults comes
         // before the three fields are set.
         p = AppPreferences{}, p.locale = Locale::En, p.calendar_system = CalendarSystem::Gregorian,
         p.numeral_system = NumeralSystem::Latin;
       },
       [](auto& p) {
         p.locale = Locale::Fa, p.calendar_system = CalendarSystem::Jalali,
         p.numeral_system = NumeralSystem::Persian;
       }},
      {"ob-s1-en", [](auto& p) { p = AppPreferences{}; },
       [](auto& p) {
         p.locale = Locale::En, p.calendar_system = CalendarSystem::Gregorian,
         p.numeral_system = NumeralSystem::Latin;
       }},
      // The settings page's language keeps the calendar: Gregorian stays with Persian...
      {"st-fa",
       [](auto& p) {
         p = AppPreferences{}, p.locale = Locale::En, p.calendar_system = CalendarSystem::Gregorian,
         p.numeral_system = NumeralSystem::Latin;
       },
       [](auto& p) { p.locale = Locale::Fa, p.numeral_system = NumeralSystem::Persian; }},
      // ... and Jalali with English.
      {"st-en", [](auto& p) { p = AppPreferences{}; },
       [](auto& p) { p.locale = Locale::En, p.numeral_system = NumeralSystem::Latin; }},
      {"st-greg", [](auto& p) { p = AppPreferences{}; },
       [](auto& p) { p.calendar_system = CalendarSystem::Gregorian; }},
      {"st-jal", [](auto& p) { p = AppPreferences{}, p.calendar_system = CalendarSystem::Gregorian; },
       [](auto& p) { p.calendar_system = CalendarSystem::Jalali; }},
      {"st-dark", [](auto& p) { p = AppPreferences{}; }, [](auto& p) { p.theme_mode = ThemeMode::Dark; }},
      {"st-light", [](auto& p) { p = AppPreferences{}, p.theme_mode = ThemeMode::System; },
       [](auto& p) { p.theme_mode = ThemeMode::Light; }},
      {"st-sty-Classic", [](auto& p) { p = AppPreferences{}; },
       [](auto& p) { p.theme_style = ThemeStyle::Classic; }},
      {"acc-Amber", [](auto& p) { p = AppPreferences{}; },
       [](auto& p) { p.accent_preset = AccentPreset::Amber; }},
      // The selected one again: the same preferences are stored again.
      {"acc-Amber", [](auto& p) { p = AppPreferences{}, p.accent_preset = AccentPreset::Amber; },
       [](auto&) {}},
      {"cap-480", [](auto& p) { p = AppPreferences{}; }, [](auto& p) { p.daily_capacity_minutes = 480; }},
      {"st-uc-GeneralGoals", [](auto& p) { p = AppPreferences{}; },
       [](auto& p) { p.use_case = UseCase::GeneralGoals; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The starting preferences are set before mount_actions builds the App. `expected` is then
    // copied from `app().prefs` after the build, so each case starts from what the App actually
    // loaded.
    change_prefs(c.before);
    mount_actions();
    count_redraws();
    AppPreferences expected = app().prefs;
    c.expect(expected);
    // Something else unsaved in memory is written along with the change.
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.guest_display_name = "Nika"; });
    expected.guest_display_name = "Nika";
    press(c.id);
    EXPECT_EQ(app().prefs, expected);
    EXPECT_EQ(stored_prefs(), expected);
    EXPECT_GE(redraws(), 1);
  }
  // Checked once after all 13 cases: with the local guest, none of them sends a profile update.
  EXPECT_EQ(profile_updates(), 0u);  // the local guest sends nothing
}

// Every preference write goes one way, in the order made: the language chosen in onboarding
// while an earlier preference save still waits lands after it, not under it.
TEST_F(PreferenceActions, PreferencesAreStoredInTheOrderTheyWereChosen) {
  change_prefs([](auto& p) { p = AppPreferences{}, p.locale = Locale::En; });
  mount_actions();
  std::promise<void> gate;
  // The future is shared because the queued job captures it by copy, and a plain future cannot be
  // copied.
  std::shared_future<void> opened = gate.get_future().share();
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    if (!a.store_lane) a.store_lane = std::make_shared<ui::StoreLane>();
    // The first job on the lane blocks a background thread until the gate opens, so every write
    // queued after it waits behind it.
    a.store_lane->queue(cx.app().background(), [opened](ui::StoreLane::Turn&) { opened.wait(); });
  });
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.prefs.theme_mode = ThemeMode::Dark;
    // This save is queued behind the blocked job with the dark theme.
    ui::save_preferences(a, cx);
  });
  // The window is pressed directly rather than through the fixture's press, which would run until
  // parked and wait on the closed gate. The language write is queued while the dark save still
  // waits.
  window_->press("ob-s1-fa");
  gate.set_value();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(stored_prefs().locale, Locale::Fa);
  // Both fields are checked: the store must end with Persian from the later press and Dark from
  // the earlier save, so neither write replaced the other.
  EXPECT_EQ(stored_prefs().theme_mode, ThemeMode::Dark);
}

// Every empty field shows the placeholder of the language chosen, whichever way and wherever it
// is chosen: the program starts in Persian, and English chosen in the wizard's first step must
// not leave the block, goal, board, editor and wrap-up fields in Persian for the session.
TEST_F(PreferenceActions, EveryEmptyFieldShowsItsPlaceholderInTheLanguageChosen) {
  const auto placeholders = [](bool persian) {
    std::vector<std::string> out;
    // `pick(true)` gives each slot's Persian placeholder and `pick(false)` its English one.
    for (const auto& slot : ui::kTextInputs) out.emplace_back(slot.placeholder.pick(persian));
    return out;
  };
  mount_fields();
  ASSERT_EQ(app().prefs.locale, Locale::Fa);
  ASSERT_EQ(shown_in_fields(), placeholders(true));
  const std::pair<const char*, bool> switches[] = {
      {"ob-s1-en", false}, {"ob-s1-fa", true}, {"st-en", false}, {"st-fa", true}, {"ob-s1-en", false}};
  for (const auto& [id, persian] : switches) {
    SCOPED_TRACE(id);
    press(id);
    ASSERT_EQ(app().prefs.locale, persian ? Locale::Fa : Locale::En);
    EXPECT_EQ(shown_in_fields(), placeholders(persian));
  }
}

TEST_F(PreferenceActions, TheSettingsUseCaseLeavesTheDailyBlocksAlone) {
  mount_actions();
  const auto blocks = app().daily_blocks;
  // A non-empty list makes the equality below mean the blocks survived, not that both sides were
  // empty.
  ASSERT_FALSE(blocks.empty());
  press("st-uc-GeneralGoals");
  EXPECT_EQ(app().prefs.use_case, UseCase::GeneralGoals);
  EXPECT_EQ(app().daily_blocks, blocks);
}

TEST_F(PreferenceActions, TheBackdropSwitchAsksTheWindowAndTwoPressesRestoreIt) {
  mount_actions();
  press("st-mica");
  EXPECT_TRUE(app().prefs.native_mica_backdrop);
  EXPECT_TRUE(stored_prefs().native_mica_backdrop);
  press("st-mica");
  EXPECT_FALSE(stored_prefs().native_mica_backdrop);
  // Each press asks the window once: the first for the blurred backdrop, the second for the opaque
  // one.
  EXPECT_EQ(controls_->backdrops, (std::vector{ui::WindowBackdrop::Blurred, ui::WindowBackdrop::Opaque}));
}

TEST_F(PreferenceActions, AStoreThatRefusesKeepsTheChangeInMemory) {
  mount_actions();
  ASSERT_TRUE(store_
                  ->with_connection([](sqlite::Database& db) -> Status {
                    // The temporary triggers abort every insert into or update of meta_kv on this
                    // connection, so the preference write fails.
                    return db.execute_batch(
                        "CREATE TEMP TRIGGER refuse_meta BEFORE INSERT ON meta_kv BEGIN SELECT RAISE(ABORT, "
                        "'disk full'); END;"
                        "CREATE TEMP TRIGGER refuse_meta_update BEFORE UPDATE ON meta_kv BEGIN SELECT "
                        "RAISE(ABORT, 'disk full'); END;");
                  })
                  .has_value());
  press("st-dark");
  EXPECT_EQ(app().prefs.theme_mode, ThemeMode::Dark);
  // The store still reads Light, the theme stored before the press, while memory holds Dark.
  EXPECT_EQ(stored_prefs().theme_mode, ThemeMode::Light);
}

TEST_F(PreferenceActions, OpeningTheDailyHoursDialog) {
  mount_actions();
  press("st-open-hours");
  ASSERT_TRUE(app().daily_hours.has_value());
  // The dialog opens with the App's current daily blocks.
  EXPECT_EQ(app().daily_hours->blocks, app().daily_blocks);
}

TEST_F(PreferenceActions, TabSwitchesChooseTheFormAndClearTheMessage) {
  mount_actions();
  const std::pair<std::string, ui::AuthTab> tabs[] = {{"auth-tab-login", ui::AuthTab::EmailSignIn},
                                                      {"auth-tab-reg", ui::AuthTab::EmailSignUp},
                                                      {"auth-tab-otp", ui::AuthTab::PhoneOtp}};
  for (const auto& [id, tab] : tabs) {
    SCOPED_TRACE(id);
    // Even while a request runs and a code was sent.
    with_app([](ui::VeltoApp& a, ui::AppContext&) {
      a.auth_message = "Invalid credentials";
      a.auth_busy = true;
      a.otp_sent = true;
    });
    press(id);
    EXPECT_EQ(app().auth_tab, tab);
    EXPECT_EQ(app().auth_message, std::nullopt);
    EXPECT_TRUE(app().otp_sent);
    EXPECT_TRUE(app().auth_busy);
  }
}

}  // namespace
}  // namespace velto::test
