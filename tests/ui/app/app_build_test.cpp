// Building the window's state: start variables, first-run content, session restore, the photo
// cache, the text inputs and their subscriptions, and the day moving on at midnight.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "api/test_pictures.hpp"
#include "calendar/schedule_presets.hpp"
#include "records/json_text.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_savers.hpp"
#include "storage/outbox.hpp"
#include "storage/prefs_store.hpp"
#include "storage/snapshot.hpp"
#include "ui/app/account_profile.hpp"
#include "ui/app/app_fixture.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/profile_tasks.hpp"
#include "ui/app/sync_control.hpp"
#include "ui/theme/palette.hpp"

namespace velto::test {
namespace {

using ui::AppStage;
using ui::MainView;

// One row of the table below. An unset optional stands for a variable that is not present, and the
// four want fields are what read_start_settings must return for that row.
struct StartCase {
  std::optional<std::string> stage, view, step;
  AppStage want_stage;
  bool want_splash_flag;
  MainView want_view;
  uint8_t want_step;
};

// The rows show the rules. The stage is matched exactly, so a capital letter or a leading space
// falls back to Splash. The view ignores case but not spaces. The step takes ASCII digits with an
// optional plus sign and leading zeros, and holds anything above 3 at 3: both 7 and the largest
// 64-bit value give 3. A lone sign, a minus, a trailing space, non-ASCII digits, empty text or a
// number one past the 64-bit range give 0. Each variable is read on its own, so a rejected stage
// keeps its step.
TEST(StartSettings, ReadsTheThreeVariables) {
  // Bytes the reader rejects. They are used whole and as a prefix or suffix of valid values, so no
  // partial match is taken and each such value falls back to its default.
  const std::string bad = "\xff\xfe";
  const StartCase cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, AppStage::Splash, false, MainView::Week, 0},
      {"main", "Settings", "+2", AppStage::Main, false, MainView::Settings, 2},
      {"Main", " settings", "7", AppStage::Splash, false, MainView::Week, 3},
      {"onboarding", "QUOLI", "-1", AppStage::Onboarding, false, MainView::Assistant, 0},
      {"splash", "ai", "2 ", AppStage::Splash, true, MainView::Assistant, 0},
      {" main", "WrapUp", "", AppStage::Splash, false, MainView::WrapUp, 0},
      {bad, bad + "month", bad, AppStage::Splash, false, MainView::Week, 0},
      {"main" + bad, "month", "18446744073709551615", AppStage::Splash, false, MainView::Month, 3},
      {"onboarding", "goals", "18446744073709551616", AppStage::Onboarding, false, MainView::Goals, 0},
      {"main", "BOARDS", "+", AppStage::Main, false, MainView::Boards, 0},
      {"main", "week", "\xd9\xa3", AppStage::Main, false, MainView::Week, 0},  // an Arabic-Indic three
      {"main", "assistant", "0003", AppStage::Main, false, MainView::Assistant, 3},
  };
  for (const auto& c : cases) {
    // The three values go in as stage, view and step, the same order as in StartCase.
    const auto got = ui::read_start_settings({c.stage, c.view, c.step});
    SCOPED_TRACE(c.stage.value_or("(unset)") + " | " + c.view.value_or("(unset)") + " | " +
                 c.step.value_or("(unset)"));
    EXPECT_EQ(got.stage, c.want_stage);
    // Only the row whose stage is exactly "splash" sets this flag. An unset or rejected stage also
    // lands on Splash but leaves the flag false.
    EXPECT_EQ(got.stage_value_was_splash, c.want_splash_flag);
    EXPECT_EQ(got.view, c.want_view);
    EXPECT_EQ(got.onboarding_step, c.want_step);
  }
}

// Fixture for building the whole app, with a helper that edits the stored preferences before
// build.
class AppBuild : public AppFixture {
 protected:
  // Loads the stored preferences, applies the change and saves them back, so the next build reads
  // them. A failed ASSERT here ends only this helper, not the calling test.
  void set_prefs(const std::function<void(AppPreferences&)>& change) {
    auto prefs = load_prefs(*store_);
    ASSERT_TRUE(prefs.has_value());
    change(*prefs);
    ASSERT_TRUE(save_prefs(*store_, *prefs).has_value());
  }
  std::string placeholder(const ui::Entity<ui::TextInput>& input) const { return input.read().placeholder; }
};

// With a Study use case, onboarding not done and no stage variable, the app stays on the splash
// and writes no starter items, goals or boards. It still fills the daily blocks from the presets.
TEST_F(AppBuild, FreshStoreBeforeOnboardingGetsPresetBlocksAndNoStarterContent) {
  set_prefs([](AppPreferences& p) {
    p.use_case = UseCase::Study;
    p.locale = Locale::En;
  });
  build();
  const auto& a = app();
  EXPECT_EQ(a.stage, AppStage::Splash);
  EXPECT_TRUE(a.items.empty());
  EXPECT_TRUE(a.goals.empty());
  EXPECT_FALSE(a.goal_step_form.has_value());
  EXPECT_FALSE(a.selected_board.has_value());
  ASSERT_FALSE(a.daily_blocks.empty());
  EXPECT_EQ(a.pending_outbox, 0);
  // The preset blocks are the stored ones, and no outbox operation was made for them.
  auto stored = load_snapshot(*store_);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->daily_blocks, a.daily_blocks);
  EXPECT_EQ(stored->pending_outbox, 0);
  // The first block is the first one in the preset list for Study, the use case set above.
  EXPECT_EQ(a.daily_blocks.front().title, preset_time_blocks(UseCase::Study, true).front().title);

  // The rest of the initial state.
  EXPECT_EQ(a.user.id, "guest-local");
  EXPECT_FALSE(a.credentials.has_value());
  EXPECT_TRUE(a.sync_status.is<ui::SyncStatus::SignedOut>());
  EXPECT_EQ(a.today, "2025-12-06");
  // Every date anchor starts on today.
  for (const auto* d : {&a.week_anchor, &a.month_anchor, &a.month_selected, &a.wrapup_anchor})
    EXPECT_EQ(*d, a.today);
  EXPECT_EQ(a.max_sessions, 2);
  EXPECT_EQ(a.wrapup_mood, 4);
  EXPECT_EQ(a.auth_tab, ui::AuthTab::PhoneOtp);
  EXPECT_EQ(a.new_goal_period, GoalPeriod::Month);
  EXPECT_EQ(a.assistant_mode, ui::AssistantMode::Auto);
  EXPECT_EQ(a.new_block_kind, BlockKind::Study);
  // No editor, dialog or message is open, and the next check shows no busy or in-flight flag is
  // set.
  EXPECT_FALSE(a.item_editor || a.daily_hours || a.notice || a.auth_message || a.profile_message);
  EXPECT_FALSE(a.auth_busy || a.otp_sent || a.name_saving || a.sessions_loading || a.busy_days_open ||
               a.celebrate_today || a.assistant_busy || a.sync_in_flight);
  // The build leaves six live subscriptions, so adding or dropping one in the build changes this
  // count.
  EXPECT_EQ(a.subscriptions.size(), 6u);
  // A device id exists even on a fresh store.
  EXPECT_FALSE(a.device_id.empty());
}

// With the stage variable "main" and no session, the build goes straight to the main stage and
// seeds the starter items, goals and boards. The goal step form opens on the first goal and the
// first active board is selected.
TEST_F(AppBuild, StageMainWithoutSessionSeedsStarterContent) {
  start_.stage = "main";
  build();
  const auto& a = app();
  EXPECT_EQ(a.stage, AppStage::Main);
  EXPECT_FALSE(a.items.empty());
  ASSERT_FALSE(a.goals.empty());
  EXPECT_EQ(a.goal_step_form, a.goals.front().id);
  ASSERT_FALSE(a.boards.empty());
  EXPECT_EQ(a.selected_board, ui::first_active_board(a.boards));
  // Seeding queues nothing for the outbox.
  EXPECT_EQ(a.pending_outbox, 0);
  // The plan after seeding is exactly the stored one, read afresh.
  auto stored = load_snapshot_uncached(*store_);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(a.items, stored->items);
  EXPECT_EQ(a.subtasks, stored->subtasks);
  EXPECT_EQ(a.goals, stored->goals);
  EXPECT_EQ(a.goal_steps, stored->goal_steps);
  EXPECT_EQ(a.boards, stored->boards);
  EXPECT_EQ(a.board_columns, stored->board_columns);
  EXPECT_EQ(a.daily_blocks, stored->daily_blocks);
  // The device id in memory is the one held in the store.
  EXPECT_EQ(a.device_id, stored->device_id);
}

// The stage is matched with its case, so "Main" neither opens the main stage nor seeds content.
TEST_F(AppBuild, StageWithCapitalLetterStartsAtSplashWithoutSeeding) {
  start_.stage = "Main";
  build();
  EXPECT_EQ(app().stage, AppStage::Splash);
  EXPECT_TRUE(app().items.empty());
}

// A finished onboarding in the stored preferences is enough to seed the starter content, with no
// stage variable set.
TEST_F(AppBuild, CompletedOnboardingSeedsWithoutStageVariable) {
  set_prefs([](AppPreferences& p) { p.onboarding_completed = true; });
  build();
  EXPECT_FALSE(app().items.empty());
}

// A stored session is read back whole: its credentials and user become the app's. Onboarding is
// marked done both in memory and in the stored preferences, and the display name input gets the
// account name with its spaces trimmed.
TEST_F(AppBuild, StoredSessionIsRestoredAndMarksOnboardingDone) {
  auto session = session_of("user-7", "  Sara  ");
  store_session(session);
  build();
  const auto& a = app();
  ASSERT_TRUE(a.credentials.has_value());
  EXPECT_EQ(*a.credentials, session);
  EXPECT_EQ(a.user, session.user);
  // A signed-in start catches up with the service at once.
  EXPECT_TRUE(a.sync_status.is<ui::SyncStatus::Syncing>());
  EXPECT_TRUE(a.prefs.onboarding_completed);
  EXPECT_TRUE(load_prefs(*store_)->onboarding_completed);
  // A session never gets the starter content, but does get the preset blocks.
  EXPECT_TRUE(a.items.empty());
  EXPECT_FALSE(a.daily_blocks.empty());
  EXPECT_EQ(ui::text_input_text(a.display_name_input.read()), "Sara");
  EXPECT_TRUE(ui::is_signed_in(a));
  // Once the background work has finished, the start has made exactly one pull.
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(fake_.requests_to("GET", "/v1/sync/pull").size(), 1u);
}

// A stored session whose user id is the guest id does not count as signed in. The status goes to
// Ready and no pull is made, but the assistant status is still requested once.
TEST_F(AppBuild, GuestSessionStartsNoSync) {
  store_session(session_of(std::string(ui::kGuestUserId)));
  build();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::Ready>());
  EXPECT_FALSE(ui::is_signed_in(app()));
  EXPECT_FALSE(app().sync_in_flight);
  EXPECT_TRUE(fake_.requests_to("GET", "/v1/sync/pull").empty());
  EXPECT_EQ(fake_.requests_to("GET", "/v1/ai/assistant/status").size(), 1u);
}

// The session file holds text the session protection cannot read. The build still succeeds and
// starts as the local guest.
TEST_F(AppBuild, UnreadableSessionFileCountsAsNone) {
  std::ofstream(data_dir() / "session.dpapi") << "plain text, not protected";
  build();
  EXPECT_FALSE(app().credentials.has_value());
  EXPECT_EQ(app().user.id, "guest-local");
}

// The stored guest name has a no-break space in front and a space after it. Both the input and the
// greeting show it trimmed, while user_display_name with false gives the built-in guest label
// instead.
TEST_F(AppBuild, DisplayNameInputFallsBackToTheGuestName) {
  set_prefs([](AppPreferences& p) { p.guest_display_name = "\u00a0Nima "; });
  build();
  EXPECT_EQ(ui::text_input_text(app().display_name_input.read()), "Nima");
  EXPECT_EQ(ui::greeting_name(app()), "Nima");
  EXPECT_EQ(ui::user_display_name(app(), false), "Guest User");
}

// For each language in dark theme, each input takes its placeholder from kTextInputs in table
// order and only the password input is masked. All colours come from the palette built from the
// same preferences, with the selection colour being the accent at alpha 0.25.
TEST_F(AppBuild, InputsCarryPlaceholdersMaskingAndPaletteColours) {
  for (Locale locale : {Locale::En, Locale::Fa}) {
    set_prefs([&](AppPreferences& p) {
      p.locale = locale;
      p.theme_mode = ThemeMode::Dark;
    });
    // Each pass builds a new app, so the language saved just above is the one in force.
    build();
    const auto inputs = app().text_inputs();
    // Together with the table-size check in the next test, this pins kTextInputs at 25 entries.
    ASSERT_EQ(inputs.size(), 25u);
    const ui::Palette palette = ui::build_palette(app().prefs);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const ui::TextInput& t = inputs[i].read();
      EXPECT_EQ(t.placeholder, ui::kTextInputs[i].placeholder.pick(locale == Locale::Fa));
      EXPECT_EQ(t.masked, inputs[i] == app().password_input);
      EXPECT_EQ(t.background, palette.surface);
      EXPECT_EQ(t.border_color, palette.border_strong);
      EXPECT_EQ(t.focus_border_color, palette.accent);
      EXPECT_EQ(t.text_color, palette.text);
      EXPECT_EQ(t.placeholder_color, palette.text_muted);
      EXPECT_EQ(t.selection_color, palette.accent.with_alpha(0.25f));
      EXPECT_EQ(t.cursor_color, palette.accent);
      // Input 19 is left out of the empty-text check; every other input starts with no text.
      if (i != 19) {
        EXPECT_EQ(ui::text_input_text(t), "");
      }
    }
  }
  // Pins one Persian placeholder exactly, including its zero-width non-joiner (U+200C).
  EXPECT_EQ(ui::kTextInputs[1].placeholder.fa, "چه کاری می\u200cخوای انجام بدی؟");
}

// The table of inputs names each of the state's inputs once: none is left unbuilt, none is
// built twice in place of another, and `text_inputs` follows the table's order.
TEST_F(AppBuild, TheInputTableBuildsEachInputOnce) {
  build();
  std::set<ui::EntityId> ids;
  const auto inputs = app().text_inputs();
  ASSERT_EQ(inputs.size(), ui::kTextInputs.size());
  for (std::size_t i = 0; i < ui::kTextInputs.size(); ++i) {
    SCOPED_TRACE(i + 1);
    // Each table entry holds a pointer to a VeltoApp member, and `.*` reaches the input it names.
    const ui::Entity<ui::TextInput>& input = app().*ui::kTextInputs[i].input;
    // insert returns false for an id already seen, so two entries that share one input fail here.
    EXPECT_TRUE(ids.insert(input.id()).second);
    // text_inputs lists the same inputs in the same order as the table.
    EXPECT_EQ(inputs[i].id(), input.id());
  }
  // Each input a form reads is among them.
  for (const auto* input :
       {&app().quick_capture_input, &app().item_title_input, &app().item_date_input, &app().block_end_input,
        &app().card_title_input, &app().next_focus_input, &app().password_input, &app().otp_input}) {
    EXPECT_TRUE(ids.contains(input->id()));
  }
}

// Every input takes the placeholder of the language in force, both ways, with the palette.
TEST_F(AppBuild, LanguageSwitchRelabelsEveryInput) {
  // Starts in Persian, switches to English with dark theme, then back to Persian with light theme,
  // so both directions and both palettes are checked.
  set_prefs([](AppPreferences& p) { p.locale = Locale::Fa; });
  build();
  const std::pair<Locale, ThemeMode> switches[] = {{Locale::En, ThemeMode::Dark},
                                                   {Locale::Fa, ThemeMode::Light}};
  for (const auto& [locale, theme] : switches) {
    SCOPED_TRACE(locale == Locale::En ? "to English" : "to Persian");
    // The preferences are changed and apply_preferences_to_ui is called in the same update; the
    // checks below read the inputs after it.
    entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.prefs.locale = locale;
      a.prefs.theme_mode = theme;
      ui::apply_preferences_to_ui(a, cx);
    });
    const auto inputs = app().text_inputs();
    const ui::Palette palette = ui::build_palette(app().prefs);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(inputs[i].read().placeholder, ui::kTextInputs[i].placeholder.pick(locale == Locale::Fa));
      EXPECT_EQ(inputs[i].read().background, palette.surface);
    }
  }
}

// Only the quick capture input notifies the app on each text change. Every other input, typed into
// and submitted, causes no redraw and adds no item.
TEST_F(AppBuild, TypingInQuickCaptureRedrawsAndOtherInputsCallNothing) {
  start_.stage = "main";
  build();
  // Counting starts after build, so the build's own notifications are not counted.
  count_redraws();
  // Puts text into an input through the replace call, with no range given.
  auto type = [](const ui::Entity<ui::TextInput>& input, const char* text) {
    input.update([&](ui::TextInput& t, ui::TextInputContext& cx) {
      ui::text_input_replace_text_in_range(t, cx, std::nullopt, text);
    });
  };
  const auto items_before = app().items.size();
  type(app().quick_capture_input, "t");
  type(app().quick_capture_input, "o");
  // One redraw per keystroke.
  EXPECT_EQ(redraws(), 2);
  // Clearing emits a change with the empty text: one more redraw.
  app().quick_capture_input.update(
      [](ui::TextInput& t, ui::TextInputContext& cx) { ui::text_input_clear(t, cx); });
  EXPECT_EQ(redraws(), 3);
  // With no step form or card form open, Enter in their inputs does nothing either.
  entity_.update([](ui::VeltoApp& a, ui::AppContext&) {
    a.goal_step_form.reset();
    a.card_form_column.reset();
  });
  const auto inputs = app().text_inputs();
  // The loop starts at index 1, so the first table entry is left out. It also skips the three
  // inputs whose Enter is meant to act.
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    if (inputs[i] == app().subtask_input) continue;       // Enter adds a step to the open editor
    if (inputs[i] == app().display_name_input) continue;  // Enter saves the name
    if (inputs[i] == app().assistant_input) continue;     // Enter there sends the prompt
    type(inputs[i], "x");
    inputs[i].update([](ui::TextInput& t, ui::TextInputContext& cx) { ui::on_text_input_submit(t, cx); });
  }
  // Still only the three redraws from quick capture: no other input notified the app.
  EXPECT_EQ(redraws(), 3);
  // No submit added an item.
  EXPECT_EQ(app().items.size(), items_before);
}

// The 60'000 ms taken off is one minute, so the day changes 60 s after the starting clock.
class AppBuildNearMidnight : public AppFixture {
 protected:
  // 2025-12-06 23:59 UTC, past the splash (whose ticker redraws on its own).
  AppBuildNearMidnight() : AppFixture(1'765'065'600'000 - 60'000) { start_.stage = "onboarding"; }
};

// Only the anchors still equal to the old today move with it. An anchor moved elsewhere keeps its
// date, and the change causes exactly one redraw.
TEST_F(AppBuildNearMidnight, TodayAndTheAnchorsShowingItMoveOnAtMidnight) {
  build();
  EXPECT_EQ(app().today, "2025-12-06");
  // The week anchor is moved away from today, so it must stay put at midnight.
  entity_.update([](ui::VeltoApp& a, ui::AppContext&) { a.week_anchor = "2025-11-20"; });
  count_redraws();
  harness_.advance_clock(std::chrono::seconds(30));
  // After 30 s the day has not changed and no redraw happens.
  EXPECT_EQ(redraws(), 0);
  EXPECT_EQ(app().today, "2025-12-06");
  // 61 s in all passes the day boundary: one redraw, and today moves on.
  harness_.advance_clock(std::chrono::seconds(31));
  EXPECT_EQ(redraws(), 1);
  EXPECT_EQ(app().today, "2025-12-07");
  EXPECT_EQ(app().week_anchor, "2025-11-20");
  EXPECT_EQ(app().month_anchor, "2025-12-07");
  EXPECT_EQ(app().month_selected, "2025-12-07");
  EXPECT_EQ(app().wrapup_anchor, "2025-12-07");
  // An operation also reads the date: a day later, a reload moves today on.
  harness_.clock().set(1'765'065'600'000 + 86'400'000 + 5'000);
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().today, "2025-12-08");
  // The month anchor still equalled today before the reload, so it follows today again.
  EXPECT_EQ(app().month_anchor, "2025-12-08");
}

// Fixture for the cached profile photo, kept in the data folder under kAvatarCacheFileName.
class PhotoCache : public AppFixture {
 protected:
  std::filesystem::path cache() const { return data_dir() / ui::kAvatarCacheFileName; }
};

// The photo is read and checked off the UI thread (a large one takes a good part of a second
// to decode): the window is built without it, and it appears once that work is done.
TEST_F(PhotoCache, GoodPhotoIsShownAndKept) {
  write_file(cache(), encode(solid_image(8, 8, {200, 40, 40}), ".png"));
  build();
  // Right after build there is no image yet; it appears only once the background work has
  // finished.
  EXPECT_EQ(app().avatar_image, nullptr);
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_NE(app().avatar_image, nullptr);
  // A photo that passes the check stays in the cache.
  EXPECT_TRUE(std::filesystem::exists(cache()));
}

// A photo shown or removed before the cached one is read stays: the cache never replaces it,
// and a cache file written meanwhile is not deleted.
TEST_F(PhotoCache, ANewerPhotoOrItsRemovalWinsOverTheCachedOne) {
  write_file(cache(), encode(solid_image(8, 8, {200, 40, 40}), ".png"));
  build();
  // Removing the photo right after build, before the cache read finishes, deletes the cache file
  // at once.
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) { ui::remove_profile_photo(a, cx); });
  EXPECT_FALSE(std::filesystem::exists(cache()));
  ASSERT_TRUE(harness_.run_until_parked());
  // The cache read then finishes without bringing the old photo back.
  EXPECT_EQ(app().avatar_image, nullptr);

  // A download that starts with the window: whichever ends first, the downloaded photo is
  // shown and cached, and the bad cache is gone.
  write_file(cache(), std::string("not a photo"));
  const Bytes png = encode(solid_image(4, 4, {1, 200, 3}), ".png");
  // FakeAnswer::json only carries the answer here: the body is the PNG bytes and the content type
  // is set to image/png.
  FakeAnswer photo = FakeAnswer::json(200, std::string(png.begin(), png.end()));
  photo.content_type = "image/png";
  fake_.script("GET", "/photos/me.png", photo);
  // A new app for the second half; the download is started in the same step as the cache read.
  build();
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) { ui::fetch_avatar(a, cx, "/photos/me.png"); });
  ASSERT_TRUE(harness_.run_until_parked());
  ASSERT_NE(app().avatar_image, nullptr);
  // The shown image and the cache file both hold exactly the downloaded bytes.
  EXPECT_EQ(app().avatar_image->bytes, png);
  std::ifstream in(cache(), std::ios::binary);
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), png);
}

// Four photos that must fail the check: a JPEG cut in half, a PNG declaring 5000 by 4000, bytes
// that are no picture, and a real GIF. Each one is deleted and none is shown.
TEST_F(PhotoCache, PhotosThatFailTheCheckAreDeleted) {
  const Bytes jpeg = encode(solid_image(64, 64, {10, 120, 200}), ".jpg");
  const Bytes truncated(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
  // 0xFF 0xD8 is the JPEG start-of-image marker, so the cut file still starts like a JPEG and only
  // a check beyond the header can reject it.
  ASSERT_EQ(truncated[0], 0xFF);
  ASSERT_EQ(truncated[1], 0xD8);
  const Bytes huge = png_declaring(encode(solid_image(8, 8, {1, 2, 3}), ".png"), 5000, 4000);
  const Bytes not_a_picture = {'h', 'e', 'l', 'l', 'o'};
  const Bytes gif = encode(solid_image(8, 8, {1, 2, 3}), ".gif");
  for (const Bytes* bytes : {&truncated, &huge, &not_a_picture, &gif}) {
    write_file(cache(), *bytes);
    // Each case writes the file, builds a new app, then waits for the read.
    build();
    ASSERT_TRUE(harness_.run_until_parked());
    EXPECT_EQ(app().avatar_image, nullptr);
    EXPECT_FALSE(std::filesystem::exists(cache()));
  }
}

// With a stored user who has no photo address, the cached photo is not shown and the file is left
// in place. A build whose stored user has an address then shows a photo.
TEST_F(PhotoCache, AccountWithoutPhotoAddressShowsNone) {
  write_file(cache(), encode(solid_image(8, 8, {200, 40, 40}), ".png"));
  store_session(session_of("user-7"));
  build();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(app().avatar_image, nullptr);
  auto with_photo = session_of("user-7");
  with_photo.user.avatar_url = "https://photos.example/a.png";
  store_session(with_photo);
  build();
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_NE(app().avatar_image, nullptr);
}

// Fixture that writes boards straight to the store and reloads the plan from it.
class Reload : public AppFixture {
 protected:
  // Saves a board whose title is its id. Saving the same id again replaces the stored board, as
  // the later calls rely on.
  void put_board(const std::string& id, bool archived, int64_t order) {
    Board b;
    b.id = id;
    b.title = id;
    b.is_archived = archived;
    b.sort_order = order;
    ASSERT_TRUE(save_board(*store_, id, b, 1, false).has_value());
  }
  // Reloads the plan and waits for the background work the reload starts.
  void reload() {
    entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) { ui::reload_plan(a, cx); });
    ASSERT_TRUE(harness_.run_until_parked());
  }
};

// The selected board stays while it is active. When it is archived or deleted, the first active
// board by sort order takes its place and the open card form closes. With no active board left,
// nothing is selected.
TEST_F(Reload, SelectedBoardStaysWhileActiveAndFallsBackWhenArchivedOrGone) {
  put_board("old", true, 0);
  put_board("b1", false, 1);
  put_board("b2", false, 2);
  build();
  // old has the lowest sort order but is archived, so the first active board is b1.
  EXPECT_EQ(app().selected_board, "b1");
  entity_.update([](ui::VeltoApp& a, ui::AppContext&) {
    a.selected_board = "b2";
    a.card_form_column = "col-1";
  });
  put_board("b3", false, 3);
  reload();
  EXPECT_EQ(app().selected_board, "b2");
  // The selection did not change, so the card form stays open.
  EXPECT_EQ(app().card_form_column, "col-1");
  // The boards list also keeps the archived board: old, b1, b2 and b3.
  EXPECT_EQ(app().boards.size(), 4u);

  put_board("b2", true, 2);
  reload();
  // With b2 archived, the first active board by sort order is b1.
  EXPECT_EQ(app().selected_board, "b1");
  EXPECT_FALSE(app().card_form_column.has_value());

  entity_.update([](ui::VeltoApp& a, ui::AppContext&) { a.card_form_column = "col-2"; });
  // Deletes b1 from the store, so the reload finds it gone.
  ASSERT_TRUE(
      delete_entity(*store_, "boards", "b1", JsonValue{{"id", "b1"}}, false, std::nullopt).has_value());
  reload();
  // b3 is the only active board left.
  EXPECT_EQ(app().selected_board, "b3");
  EXPECT_FALSE(app().card_form_column.has_value());

  put_board("b3", true, 3);
  reload();
  EXPECT_FALSE(app().selected_board.has_value());
}

// A reload takes new records from the store but keeps the in-memory preferences and the device id.
// The stored capacity of 100 is ignored in favour of 333, and a block saved with the last argument
// true shows up as one pending outbox entry.
TEST_F(Reload, KeepsPreferencesAndDeviceId) {
  build();
  const auto device = app().device_id;
  entity_.update([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.daily_capacity_minutes = 333; });
  auto stored = load_prefs(*store_);
  stored->daily_capacity_minutes = 100;
  ASSERT_TRUE(save_prefs(*store_, *stored).has_value());
  DailyTimeBlock extra = app().daily_blocks.front();
  extra.id = "extra-block";
  ASSERT_TRUE(save_daily_block(*store_, extra.id, extra, 1, true).has_value());
  reload();
  EXPECT_EQ(app().prefs.daily_capacity_minutes, 333);
  EXPECT_EQ(app().device_id, device);
  EXPECT_EQ(app().pending_outbox, 1);
  EXPECT_TRUE(std::any_of(app().daily_blocks.begin(), app().daily_blocks.end(),
                          [](const DailyTimeBlock& b) { return b.id == "extra-block"; }));
}

}  // namespace
}  // namespace velto::test
