// The appearance card, the language, calendar and daily hours card, and the connected devices
// card with the about and data section.

#include <array>
#include <utility>

#include "calendar/labels.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/calendar_files.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/actions/calendar_file_actions.hpp"
#include "ui/views/actions/preference_actions.hpp"
#include "ui/views/settings/settings_parts.hpp"
#include "ui/views/settings/settings_texts.hpp"
#include "ui/views/settings/settings_view.hpp"

namespace velto::ui {

namespace {

namespace st = settings_text;

// One design-style chip: the value it selects, its fixed element id and its two-language label.
struct StyleChoice {
  ThemeStyle style;
  const char* id;
  TextPair label;
};
// The chips appear in this array's order, and the selected one is the entry whose style equals
// prefs.theme_style.
constexpr std::array<StyleChoice, 3> kStyles = {
    {{ThemeStyle::Playful, "st-sty-Playful", st::kStylePlayful},
     {ThemeStyle::Pinterest, "st-sty-Pinterest", st::kStylePinterest},
     {ThemeStyle::Classic, "st-sty-Classic", st::kStyleClassic}}};

// An accent preset and its element id; the shown name comes from st::kAccentNames by position, not
// from this struct.
struct AccentChoice {
  AccentPreset preset;
  const char* id;
};
// Each entry's position is also its index into st::kAccentNames, so the two tables must keep the
// same order and length; for example the fifth entry, Emerald, reads kAccentNames[4].
constexpr std::array<AccentChoice, 7> kAccents = {{{AccentPreset::Coral, "acc-Coral"},
                                                   {AccentPreset::Lime, "acc-Lime"},
                                                   {AccentPreset::Jade, "acc-Jade"},
                                                   {AccentPreset::Indigo, "acc-Indigo"},
                                                   {AccentPreset::Emerald, "acc-Emerald"},
                                                   {AccentPreset::Amber, "acc-Amber"},
                                                   {AccentPreset::Rose, "acc-Rose"}}};

// Daily capacity choices in minutes, from three to eight hours. Each becomes a chip with id "cap-"
// plus the number, so 240 gives "cap-240". A chip is selected only on an exact match, so a stored
// value such as 270 leaves no chip selected.
constexpr std::array<int32_t, 5> kCapacities = {180, 240, 300, 360, 480};

struct UseCaseChoice {
  UseCase use_case;
  const char* id;
};
// Use-case chips in display order; their labels come from use_case_label, not from this table.
constexpr std::array<UseCaseChoice, 4> kUseCases = {{{UseCase::Work, "st-uc-Work"},
                                                     {UseCase::Study, "st-uc-Study"},
                                                     {UseCase::Both, "st-uc-Both"},
                                                     {UseCase::GeneralGoals, "st-uc-GeneralGoals"}}};

// Returns the not-set text for an empty optional; otherwise it indexes st::kUseCaseNames by the
// enum's underlying value, so that table must follow the UseCase declaration order.
TextPair use_case_label(std::optional<UseCase> use_case) {
  if (!use_case) return st::kUseCaseNotSet;
  return st::kUseCaseNames[static_cast<std::size_t>(*use_case)];
}

// The bold 13 px label used at the start of labelled rows and above the accent chips.
Element row_label(const Palette& p, std::string label) {
  return div().text_size(13).font_weight(700).text_color(p.text).child(text(std::move(label)));
}

// Label at one end, controls at the other.
Element labelled_row(Element row, const Palette& p, std::string label, Element controls) {
  // The row is passed in, so the appearance card can give a mirrored_row and the language card a
  // plain flex_row.
  return std::move(row)
      .items_center()
      .justify_between()
      .gap(rem(0.5))
      .child(row_label(p, std::move(label)))
      .child(std::move(controls));
}

// Chip rows keep their order in both languages.
Element chip_row(float gap_rem) { return div().flex_row().flex_wrap().gap(rem(gap_rem)); }

// index must be the position of choice in kAccents, because it selects the chip's name.
Element accent_chip(const settings_parts::PageState& s, const AccentChoice& choice, std::size_t index) {
  const Palette& p = s.palette;
  const bool dark = p.dark;
  // The swatch colours are taken for the current light or dark palette, so the dot and the
  // selected border match the active mode.
  const AccentColors colors = accent_palette(choice.preset, dark);
  // When this preset is stored, the border takes the preset's own accent while the background
  // takes the palette's current accent_soft.
  const bool selected = s.app.prefs.accent_preset == choice.preset;
  return div()
      .id(choice.id)
      .flex_row()
      .items_center()
      .gap(rem(0.375))
      .rounded(kFullyRounded)
      .border(2)
      .border_color(selected ? colors.accent : p.border)
      .bg(selected ? p.accent_soft : p.app_bg)
      .padding({rem(0.25), rem(0.625), rem(0.25), rem(0.625)})
      .cursor_pointer()
      .on_press(on_accent_swatch_click(s.self, choice.preset))
      .child(div().size(px(14)).rounded(kFullyRounded).bg(colors.accent))
      .child(div().text_size(11.5f).font_weight(700).text_color(p.text).child(
          text(std::string(st::kAccentNames[index].pick(s.persian)))));
}

// A drawn toggle rather than a chip: the whole 42 by 24 px track is the press target, and
// on_mica_toggle_click handles the press.
Element mica_switch(const settings_parts::PageState& s) {
  const Palette& p = s.palette;
  const bool on = s.app.prefs.native_mica_backdrop;
  // The knob sits at the right when on and at the left when off, in both languages.
  return div()
      .id("st-mica")
      .flex_row()
      .items_center()
      .justify(on ? Justify::End : Justify::Start)
      .w(px(42))
      .h(px(24))
      .rounded(kFullyRounded)
      .border(1)
      .border_color(on ? p.accent : p.border_strong)
      .bg(on ? p.accent : p.surface_alt)
      .padding(px(2))
      .cursor_pointer()
      .on_press(on_mica_toggle_click(s.self))
      .child(div().size(px(18)).rounded(kFullyRounded).bg(p.surface));
}

// This device gets an accent border and a pill and no revoke button; every other session gets a
// danger-coloured Revoke button.
Element device_row(const settings_parts::PageState& s, const ActiveSessionDto& session) {
  const Palette& p = s.palette;
  const bool mine = is_this_device(s.app, session);
  Element label = div().flex_row().items_center().gap(rem(0.5)).child(
      div().text_size(13).font_weight(700).text_color(p.text).child(
          text(settings_device_label(session, s.persian))));
  Element row = div()
                    .flex_row()
                    .items_center()
                    .justify_between()
                    .gap(rem(0.5))
                    .rounded(12)
                    .border(1)
                    .padding({rem(0.5), rem(0.75), rem(0.5), rem(0.75)})
                    .border_color(mine ? p.accent : p.border)
                    .bg(mine ? p.accent_soft : p.app_bg);
  // Early return, so the current device's row never offers revoke.
  if (mine) {
    label =
        std::move(label).child(ui_pill(std::string(st::kThisDevice.pick(s.persian)), p.accent, p.on_accent));
    return std::move(row).child(std::move(label));
  }
  // s.self is a reference into the caller's PageState, so the listener gets its own copy, because
  // the listener is kept after this function returns.
  const WeakEntity<VeltoApp> self = s.self;
  // Captures the handle and the session id by value, because session refers into
  // app.active_sessions; on press it updates the app through the weak handle and calls
  // revoke_active_session with that id.
  MouseListener revoke = [self, id = session.id](const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) { revoke_active_session(app, cx, id); });
  };
  // ui_button_owned takes an id built at run time from the session id, whereas the other buttons
  // are given string literals.
  return std::move(row)
      .child(std::move(label))
      .child(ui_button_owned("rev-" + session.id, std::string(st::kRevoke.pick(s.persian)), p)
                 .text_color(p.danger)
                 .on_press(std::move(revoke)));
}

// Sends the app back to the wizard's first step by resetting onboarding_step to 0 and the stage to
// Onboarding, then notifies the context; prefs and all other state are left as they are.
void restart_onboarding(VeltoApp& app, AppContext& cx) {
  app.onboarding_step = 0;
  app.stage = AppStage::Onboarding;
  cx.notify();
}

Element muted_line(const Palette& p, std::string line) {
  return div().text_size(11.5f).text_color(p.text_muted).child(text(std::move(line)));
}

}  // namespace

// The order of the checks matters: the desktop app's agent also contains "Windows", so it is
// tested before the Windows web case. An agent holding "VeltoDesktopWindows" gives kDesktopApp,
// while a plain Windows browser falls through to kWindowsWeb.
std::string settings_device_label(const ActiveSessionDto& session, bool persian) {
  // A missing user agent becomes an empty string, so only the platform test for "android" can
  // match, and anything else ends at kWebBrowser.
  const std::string agent = session.user_agent.value_or("");
  auto has = [&](std::string_view part) { return agent.find(part) != std::string::npos; };
  if (has("VeltoDesktopWindows")) return std::string(st::kDesktopApp.pick(persian));
  // Android matches by the agent text or by the platform field alone, even when the agent is
  // empty.
  if (has("Android") || session.platform == "android") return std::string(st::kAndroidApp.pick(persian));
  if (has("iPhone") || has("iPad")) return std::string(st::kIosApp.pick(persian));
  if (has("Windows")) return std::string(st::kWindowsWeb.pick(persian));
  return std::string(st::kWebBrowser.pick(persian));
}

bool is_this_device(const VeltoApp& app, const ActiveSessionDto& session) {
  // The device id decides when it matches; an entry whose device id differs (another
  // install's id, or one the service mixed up) is still ours when it is our stored session.
  if (session.device_id && *session.device_id == app.device_id) return true;
  // Fallback: the entry matches only when stored credentials exist, carry a session id, and that
  // id equals the entry's id; without credentials or a session id the result is false.
  return app.credentials && app.credentials->session_id && *app.credentials->session_id == session.id;
}

namespace settings_parts {

// Four rows: the style chips, the light and dark chips, the accent chips in a column of their own,
// and the backdrop switch.
Element appearance_card(const PageState& s) {
  const Palette& p = s.palette;
  const bool fa = s.persian;
  const AppPreferences& prefs = s.app.prefs;

  Element styles = chip_row(0.375f);
  for (const auto& choice : kStyles) {
    styles = std::move(styles).child(
        ui_chip(choice.id, std::string(choice.label.pick(fa)), prefs.theme_style == choice.style, p)
            .on_press(on_style_card_click(s.self, choice.style)));
  }
  // Only ThemeMode::Dark lights the Dark chip; any other theme_mode value shows Light as selected.
  const bool dark = prefs.theme_mode == ThemeMode::Dark;
  Element modes = chip_row(0.375f)
                      .child(ui_chip_static("st-light", std::string(st::kLight.pick(fa)), !dark, p)
                                 .on_press(on_theme_light_click(s.self)))
                      .child(ui_chip_static("st-dark", std::string(st::kDark.pick(fa)), dark, p)
                                 .on_press(on_theme_dark_click(s.self)));
  // An index loop rather than a range loop, because accent_chip needs each entry's position to
  // find its name.
  Element accents = chip_row(0.5f);
  for (std::size_t i = 0; i < kAccents.size(); ++i)
    accents = std::move(accents).child(accent_chip(s, kAccents[i], i));

  return card(p)
      .child(card_title(p, std::string(st::kAppearanceTitle.pick(fa))))
      .child(labelled_row(mirrored_row(fa), p, std::string(st::kDesignStyle.pick(fa)), std::move(styles)))
      .child(labelled_row(mirrored_row(fa), p, std::string(st::kColorMode.pick(fa)), std::move(modes)))
      .child(div()
                 .flex_col()
                 .gap(rem(0.5))
                 .child(row_label(p, std::string(st::kAccentPalette.pick(fa))))
                 .child(std::move(accents)))
      .child(labelled_row(mirrored_row(fa), p, std::string(st::kBackdrop.pick(fa)), mica_switch(s)));
}

// The language, calendar and capacity rows use a plain flex_row rather than mirrored_row; the
// hours line and the use-case chips follow them.
Element language_card(const PageState& s) {
  const Palette& p = s.palette;
  const bool fa = s.persian;
  const AppPreferences& prefs = s.app.prefs;

  // The language chips use kPersianChip and kEnglishChip without pick, so each language name reads
  // the same whichever interface language is active.
  Element languages =
      chip_row(0.375f)
          .child(ui_chip_static("st-fa", std::string(st::kPersianChip), prefs.locale == Locale::Fa, p)
                     .on_press(on_settings_persian_click(s.self)))
          .child(ui_chip_static("st-en", std::string(st::kEnglishChip), prefs.locale == Locale::En, p)
                     .on_press(on_settings_english_click(s.self)));
  Element calendars = chip_row(0.375f)
                          .child(ui_chip_static("st-jal", std::string(st::kJalali.pick(fa)),
                                                prefs.calendar_system == CalendarSystem::Jalali, p)
                                     .on_press(on_settings_jalali_click(s.self)))
                          .child(ui_chip_static("st-greg", std::string(st::kGregorian.pick(fa)),
                                                prefs.calendar_system == CalendarSystem::Gregorian, p)
                                     .on_press(on_settings_gregorian_click(s.self)));
  // Each capacity label is formatted with the current locale and numeral system, so the chip texts
  // follow the language card's own settings.
  Element capacities = chip_row(0.25f);
  for (const int32_t minutes : kCapacities) {
    capacities = std::move(capacities)
                     .child(ui_chip_owned("cap-" + std::to_string(minutes),
                                          format_duration_long(minutes, prefs.locale, prefs.numeral_system),
                                          prefs.daily_capacity_minutes == minutes, p)
                                .on_press(on_capacity_chip_click(s.self, minutes)));
  }
  // The use-case chips sit last, below the hours row, while the hours line above them names the
  // current choice.
  Element use_cases = chip_row(0.375f);
  for (const auto& choice : kUseCases) {
    use_cases =
        std::move(use_cases).child(ui_chip(choice.id, std::string(use_case_label(choice.use_case).pick(fa)),
                                           prefs.use_case == choice.use_case, p)
                                       .on_press(on_use_case_chip_click(s.self, choice.use_case)));
  }
  // Joins the mode label and the use-case label with ": "; with no use case stored, the line ends
  // in the not-set text.
  const std::string hours_text =
      std::string(st::kHoursMode.pick(fa)) + ": " + std::string(use_case_label(prefs.use_case).pick(fa));

  return card(p)
      .child(card_title(p, std::string(st::kLanguageTitle.pick(fa))))
      .child(labelled_row(div().flex_row(), p, std::string(st::kLanguage.pick(fa)), std::move(languages)))
      .child(labelled_row(div().flex_row(), p, std::string(st::kCalendar.pick(fa)), std::move(calendars)))
      .child(
          labelled_row(div().flex_row(), p, std::string(st::kDailyCapacity.pick(fa)), std::move(capacities)))
      .child(div()
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .gap(rem(0.5))
                 .child(row_label(p, hours_text))
                 .child(ui_primary_button_static("st-open-hours", std::string(st::kEditHours.pick(fa)), p)
                            .on_press(on_open_daily_hours(s.self))))
      .child(std::move(use_cases));
}

// The Refresh button, which runs load_active_sessions, shows only when signed in; the body then
// takes one of three forms.
Element devices_card(const PageState& s) {
  const VeltoApp& app = s.app;
  const Palette& p = s.palette;
  const bool fa = s.persian;

  Element header = mirrored_row(fa).items_center().justify_between().child(
      card_title(p, std::string(st::kDevicesTitle.pick(fa))));
  if (s.signed_in) {
    header = std::move(header).child(ui_button_static("st-ref-sess", std::string(st::kRefresh.pick(fa)), p)
                                         .on_press(run_op(s.self, load_active_sessions)));
  }
  Element out = card(p).child(std::move(header));
  auto note = [&](TextPair line) {
    return div().text_size(12.5f).text_color(p.text_secondary).child(text(std::string(line.pick(fa))));
  };
  // Guests see a note instead of the list; signed-in users with an empty list see a loading note
  // while sessions_loading is set and a none-loaded note otherwise.
  if (!s.signed_in) {
    out = std::move(out).child(note(st::kGuestDevices));
  } else if (app.active_sessions.empty()) {
    out = std::move(out).child(note(app.sessions_loading ? st::kLoadingDevices : st::kNoDevicesLoaded));
  } else {
    for (const auto& session : app.active_sessions) out = std::move(out).child(device_row(s, session));
  }

  // The database path comes from app.store and is appended to kDatabasePrefix without going
  // through pick, next to the version line.
  Element about = div()
                      .flex_col()
                      .child(muted_line(p, std::string(st::kDatabasePrefix) + app.store.db_path().string()))
                      .child(muted_line(p, std::string(st::kVersionLine.pick(fa))));
  // Replay runs restart_onboarding and JSON export runs export_backup through run_op, while the
  // two ICS buttons use their own listeners.
  Element buttons =
      chip_row(0.5f)
          .child(ui_button_static("st-replay-onboarding", std::string(st::kReplayOnboarding.pick(fa)), p)
                     .on_press(run_op(s.self, restart_onboarding)))
          .child(ui_button_static("st-import-ics", std::string(st::kImportIcs.pick(fa)), p)
                     .on_press(on_ics_import_click(s.self)))
          .child(ui_button_static("st-export-ics", std::string(st::kExportIcs.pick(fa)), p)
                     .on_press(on_ics_export_click(s.self)))
          .child(ui_button_static("st-export-json", std::string(st::kExportJson.pick(fa)), p)
                     .on_press(run_op(s.self, export_backup)));
  return std::move(out).child(div()
                                  .flex_row()
                                  .flex_wrap()
                                  .items_center()
                                  .justify_between()
                                  .gap(rem(0.5))
                                  .border_top(1)
                                  .border_color(p.border)
                                  .padding_top(rem(0.5))
                                  .child(std::move(about))
                                  .child(std::move(buttons)));
}

}  // namespace settings_parts

}  // namespace velto::ui
