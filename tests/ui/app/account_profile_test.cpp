// The profile card, the photo, the device list and sign-out against the fake service, and the
// rule that work begun before a sign-out leaves no trace after it.

#include "ui/app/account_profile.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "api/test_pictures.hpp"
#include "storage/session_file.hpp"
#include "support/test_files.hpp"
#include "ui/app/account_texts.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/profile_tasks.hpp"

namespace velto::test {
namespace {

using Json = nlohmann::ordered_json;

// Encodes an 8 by 8 PNG of one solid colour and returns its bytes as a string. The tests use it as
// a photo file, as a fake answer's body and as the cache contents they expect. vips_started is
// called before encode on every call.
std::string png_bytes() {
  vips_started();
  const Bytes png = encode(solid_image(8, 8, {200, 40, 40}), ".png");
  return std::string(png.begin(), png.end());
}

// Adds helpers to PlanOpsFixture for the profile tests. Most steps go through act, so each
// assertion after it sees the app once the harness has parked.
class AccountProfile : public PlanOpsFixture {
 protected:
  template <class F>
  void act(F f) {
    // The harness runs until parked after the change, so answers to any requests the change
    // started have been handled before the caller asserts.
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { f(a, cx); });
    harness_.run_until_parked();
  }
  // Sets the app's locale to English, so expected messages can be written as English text. Tests
  // that leave this out expect text in the other language.
  void english() {
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = Locale::En; });
  }
  std::filesystem::path cache() const { return data_dir() / "avatar_cache.bin"; }
  // A signed-in account with its first profile load and sync done.
  void signed_in_settled() {
    // The profile answer is scripted before the build, so the load at start gets a user named
    // Sara. clear_log afterwards means the later request checks count only what the test itself
    // caused.
    fake_.script("GET", "/v1/auth/me", user_answer({{"displayName", "Sara"}}));
    build_signed_in();
    harness_.run_until_parked();
    english();
    fake_.clear_log();
  }
  Json user_json(Json fields) const {
    // Overwrites any id in `fields` with the fixture account's user id, or "user-1" when that is
    // empty.
    fields["id"] = account_.user_id.empty() ? "user-1" : account_.user_id;
    return fields;
  }
  FakeAnswer user_answer(Json fields) const {
    return FakeAnswer::json(200, user_json(std::move(fields)).dump());
  }
  std::string photo_url() const { return fake_.base_url() + "/photos/me.png"; }
  // Requests to the service other than the assistant's status, which the window asks for itself.
  std::size_t account_requests() const {
    std::size_t n = 0;
    // Adds the comparison's result as 0 or 1, counting each logged request whose path is not the
    // assistant status.
    for (const auto& r : fake_.requests()) n += r.path != "/v1/ai/assistant/status";
    return n;
  }
};

// A guest's display name is saved locally only. Three blanks are rejected with a message and
// nothing is stored. "  Sara Lane " is trimmed to "Sara Lane" in prefs, in the store and in the
// message. No request reaches the service.
TEST_F(AccountProfile, GuestDisplayName) {
  build_guest();
  settle_start();
  english();
  count_redraws();
  type_into(app().display_name_input, "   ");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::save_display_name(a, cx); });
  EXPECT_EQ(app().profile_message, "Please enter a display name.");
  EXPECT_FALSE(app().prefs.guest_display_name.has_value());

  type_into(app().display_name_input, "  Sara Lane ");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::save_display_name(a, cx); });
  // The expected text wraps the name with the same ui::isolated helper, so the check does not
  // depend on what that helper adds.
  EXPECT_EQ(app().profile_message, "Hi " + ui::isolated("Sara Lane") + "! Your display name was saved ✓");
  EXPECT_EQ(app().notice, app().profile_message);
  EXPECT_EQ(load_prefs(*store_)->guest_display_name, "Sara Lane");
  EXPECT_EQ(account_requests(), 0u);
}

TEST_F(AccountProfile, GuestDisplayNameThatCannotBeStoredSaysSo) {
  build_guest();
  settle_start();
  english();
  // The temporary triggers abort every UPDATE and INSERT on meta_kv on this connection, so the
  // guest name cannot be stored.
  ASSERT_TRUE(store_
                  ->with_connection([](sqlite::Database& db) -> Status {
                    return db.execute_batch(
                        "CREATE TEMP TRIGGER refuse_meta BEFORE UPDATE ON meta_kv BEGIN SELECT RAISE(ABORT, "
                        "'disk full'); END;"
                        "CREATE TEMP TRIGGER refuse_meta_insert BEFORE INSERT ON meta_kv BEGIN SELECT "
                        "RAISE(ABORT, 'disk full'); END;");
                  })
                  .has_value());
  type_into(app().display_name_input, "Sara");
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::save_display_name(a, cx); });
  // The failure shows the could-not-save text both as the profile message and as the notice. Prefs
  // stay empty, and the typed text stays in the field.
  EXPECT_EQ(app().profile_message, std::string(ui::kCouldNotSaveNotice.en));
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.en));
  EXPECT_FALSE(app().prefs.guest_display_name.has_value());
  EXPECT_EQ(text_of(app().display_name_input), "Sara");
}

TEST_F(AccountProfile, SignedInDisplayNameNamesWhatWasTyped) {
  signed_in_settled();
  fake_.script("PATCH", "/v1/auth/me", user_answer({{"displayName", "Other"}}));
  type_into(app().display_name_input, " Sara K ");
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::save_display_name(a, cx);
    // name_saving is already set right after the call, before any answer has come back.
    EXPECT_TRUE(a.name_saving);
    a.prefs.locale = Locale::Fa;  // the message keeps the language of the start
  });
  harness_.run_until_parked();
  EXPECT_EQ(app().profile_message, "Hi " + ui::isolated("Sara K") + "! Profile name saved ✓");
  EXPECT_EQ(app().notice, app().profile_message);
  EXPECT_EQ(app().user.display_name, "Other");
  EXPECT_FALSE(app().name_saving);
  const auto sent = fake_.requests_to("PATCH", "/v1/auth/me");
  ASSERT_EQ(sent.size(), 1u);
  // The request body holds the device id and the trimmed name, in that order, and nothing else.
  EXPECT_EQ(Json::parse(sent[0].body), (Json{{"deviceId", app().device_id}, {"displayName", "Sara K"}}));
  auto stored = load_credentials(data_dir(), *protection_);
  EXPECT_EQ((*stored)->user.display_name, "Other");

  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.notice.reset(); });
  // A 400 answer with an error code puts api_error_message's text, with the flag true, into the
  // profile message. The notice stays empty and the user is unchanged.
  fake_.script("PATCH", "/v1/auth/me", FakeAnswer::json(400, R"({"error":"invalid_payload"})"));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::save_display_name(a, cx); });
  EXPECT_EQ(app().profile_message, ui::api_error_message("invalid_payload", true));
  EXPECT_FALSE(app().notice.has_value());
  EXPECT_EQ(app().user.display_name, "Other");
}

// A push the service refuses with 500 causes no redraw and leaves the user exactly as it was.
TEST_F(AccountProfile, PushedSettingsAndTheDailyHoursSave) {
  signed_in_settled();
  count_redraws();
  fake_.script("PATCH", "/v1/auth/me", FakeAnswer::json(500, R"({"error":"boom"})"));
  const auto user_before = app().user;
  act([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::push_profile_settings(a, cx, UseCase::Work, std::nullopt, std::nullopt);
  });
  EXPECT_EQ(redraws(), 0);
  EXPECT_EQ(app().user, user_before);

  // A Daily Hours save that changed a block sends the blocks with the use case.
  ASSERT_FALSE(app().daily_blocks.empty());
  fake_.script("PATCH", "/v1/auth/me", user_answer({{"useCase", "study"}}));
  act([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::open_daily_hours_modal(a, cx);
    a.daily_hours->use_case = UseCase::Study;
    a.daily_hours->blocks.pop_back();
    ui::save_daily_hours_modal(a, cx);
  });
  // sent[0] is the refused push above, so sent[1] is the Daily Hours save.
  auto sent = fake_.requests_to("PATCH", "/v1/auth/me");
  ASSERT_EQ(sent.size(), 2u);
  Json body = Json::parse(sent[1].body);
  EXPECT_EQ(body.at("useCase"), "study");
  // The save sends no themeStyle. The number of blocks sent equals the blocks the app holds after
  // the save.
  EXPECT_FALSE(body.contains("themeStyle"));
  EXPECT_EQ(body.at("dailyBlocks").size(), app().daily_blocks.size());
  EXPECT_EQ(app().user.use_case, UseCase::Study);

  // One that changed no block has no blocks to send: the use case goes alone.
  fake_.script("PATCH", "/v1/auth/me", user_answer({{"useCase", "work"}}));
  act([](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::open_daily_hours_modal(a, cx);
    a.daily_hours->use_case = UseCase::Work;
    ui::save_daily_hours_modal(a, cx);
  });
  // The third PATCH carries only the use case, since the second save left the blocks untouched.
  sent = fake_.requests_to("PATCH", "/v1/auth/me");
  ASSERT_EQ(sent.size(), 3u);
  body = Json::parse(sent[2].body);
  EXPECT_EQ(body.at("useCase"), "work");
  EXPECT_FALSE(body.contains("dailyBlocks"));
  EXPECT_EQ(app().user.use_case, UseCase::Work);
}

// The scripted list has two entries with the id "a". A failed reload keeps the three loaded
// entries, and so does a failed revoke. A successful revoke of "a" removes both entries with that
// id, leaving only "b". The revoke starts no reload: only the two explicit loads sent a GET.
TEST_F(AccountProfile, DeviceListLoadAndRevoke) {
  signed_in_settled();
  fake_.script("GET", "/v1/auth/sessions", FakeAnswer::json(200, R"({"maxConcurrentSessions":3,"sessions":[
                 {"id":"a","platform":"windows"},{"id":"b","platform":"android"},{"id":"a","platform":"ios"}]})"));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::load_active_sessions(a, cx); });
  ASSERT_EQ(app().active_sessions.size(), 3u);
  EXPECT_EQ(app().max_sessions, 3);
  EXPECT_FALSE(app().sessions_loading);

  fake_.script("GET", "/v1/auth/sessions", FakeAnswer::json(500, R"({"error":"x"})"));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::load_active_sessions(a, cx); });
  EXPECT_EQ(app().active_sessions.size(), 3u);
  EXPECT_FALSE(app().sessions_loading);

  fake_.script("DELETE", "/v1/auth/sessions/a", FakeAnswer::json(500, R"({"error":"x"})"));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::revoke_active_session(a, cx, "a"); });
  EXPECT_EQ(app().active_sessions.size(), 3u);
  fake_.script("DELETE", "/v1/auth/sessions/a", FakeAnswer::json(200, "{}"));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::revoke_active_session(a, cx, "a"); });
  ASSERT_EQ(app().active_sessions.size(), 1u);
  EXPECT_EQ(app().active_sessions[0].id, "b");
  EXPECT_EQ(fake_.requests_to("GET", "/v1/auth/sessions").size(), 2u);
}

// The fake answers in the order scripted, so the first load gets the quick answer and the second
// the held one. After the quick answer, sessions_loading stays set because the later load is still
// open. Only when the held answer is released does the flag clear.
TEST_F(AccountProfile, OnlyTheLatestDeviceListLoadClearsTheFlag) {
  signed_in_settled();
  FakeAnswer slow = FakeAnswer::json(200, R"({"maxConcurrentSessions":2,"sessions":[]})");
  slow.hold = true;
  fake_.script("GET", "/v1/auth/sessions",
               FakeAnswer::json(200, R"({"maxConcurrentSessions":2,"sessions":[]})"));
  fake_.script("GET", "/v1/auth/sessions", slow);
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::load_active_sessions(a, cx); });
  // No parking between the two calls, so both requests are in flight together.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::load_active_sessions(a, cx); });
  ASSERT_TRUE(fake_.wait_for_requests(2));
  // The 200 ms limit lets the wait return while the held request is still open.
  harness_.run_until_parked(std::chrono::milliseconds(200));
  EXPECT_TRUE(app().sessions_loading);
  fake_.release();
  harness_.run_until_parked();
  EXPECT_FALSE(app().sessions_loading);
}

// Three cases: a body that is not a picture with status 200, a PNG with 404, and a PNG with 200.
// Only the last shows an image and writes the cache with exactly the downloaded bytes. The address
// is padded with blanks, yet the request still reaches /photos/me.png. An all-blank address sends
// nothing.
TEST_F(AccountProfile, PhotoDownloads) {
  build_guest();
  settle_start();
  const std::string png = png_bytes();
  struct Case {
    std::string body;
    int status;
    bool shown;
  };
  const Case cases[] = {{"not a picture at all", 200, false}, {png, 404, false}, {png, 200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Each case starts with no cache file and no image, so whatever is there afterwards came from
    // that case.
    std::filesystem::remove(cache());
    with_app([](ui::VeltoApp& a, ui::AppContext&) { a.avatar_image.reset(); });
    FakeAnswer answer = FakeAnswer::json(c.status, c.body);
    answer.content_type = "image/png";
    fake_.script("GET", "/photos/me.png", answer);
    act([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::fetch_avatar(a, cx, "  " + photo_url() + " "); });
    EXPECT_EQ(app().avatar_image != nullptr, c.shown);
    EXPECT_EQ(std::filesystem::exists(cache()), c.shown);
    if (c.shown) {
      EXPECT_EQ(read_file(cache()), png);
    }
  }
  const auto before = fake_.request_count();
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::fetch_avatar(a, cx, "   "); });
  EXPECT_EQ(fake_.request_count(), before);
}

// entity_ is emptied while the download is held, so the window is gone when the answer arrives.
// The completed download is still written to the cache.
TEST_F(AccountProfile, PhotoDownloadEndingAfterTheWindowClosedStillCaches) {
  build_guest();
  settle_start();
  FakeAnswer held = FakeAnswer::json(200, png_bytes());
  held.hold = true;
  fake_.script("GET", "/photos/me.png", held);
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) { ui::fetch_avatar(a, cx, photo_url()); });
  ASSERT_TRUE(fake_.wait_for_requests(1));
  entity_ = {};
  fake_.release();
  harness_.run_until_parked();
  EXPECT_TRUE(std::filesystem::exists(cache()));
}

TEST_F(AccountProfile, ProfileLoad) {
  signed_in_settled();
  { std::ofstream(cache()) << "old photo"; }
  // The stored token is refused: the load refreshes once and keeps the new session.
  fake_.script("GET", "/v1/auth/me", FakeAnswer::json(401, R"({"error":"unauthorized"})"));
  // The 401 leads to exactly one refresh. The new access token from the fake sync service is kept
  // in memory and in the stored credentials.
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::load_user_profile(a, cx); });
  const auto fresh = sync_.session_of(account_.user_id);
  EXPECT_EQ(sync_.refresh_count(), 1);
  ASSERT_TRUE(app().credentials.has_value());
  EXPECT_EQ(app().credentials->access_token, fresh.access_token);
  auto stored = load_credentials(data_dir(), *protection_);
  EXPECT_EQ((*stored)->access_token, fresh.access_token);
  // The refreshed user has no photo address: the cached photo goes.
  EXPECT_FALSE(std::filesystem::exists(cache()));
  EXPECT_EQ(app().avatar_image, nullptr);

  // A name with blanks around it is put in trimmed; a blank one leaves the field; the photo is
  // fetched on every load; no sync is started by the load.
  const auto pulls = sync_runs();
  const auto status = app().sync_status;
  fake_.script("GET", "/v1/auth/me", user_answer({{"displayName", "  Sara  "}, {"avatarUrl", photo_url()}}));
  fake_.script("GET", "/photos/me.png", FakeAnswer::json(200, png_bytes()));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::load_user_profile(a, cx); });
  // "  Sara  " is put into the field as "Sara". The later all-blank name leaves the field as it
  // was.
  EXPECT_EQ(text_of(app().display_name_input), "Sara");
  EXPECT_NE(app().avatar_image, nullptr);
  fake_.script("GET", "/v1/auth/me", user_answer({{"displayName", "  "}, {"avatarUrl", photo_url()}}));
  fake_.script("GET", "/photos/me.png", FakeAnswer::json(200, png_bytes()));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::load_user_profile(a, cx); });
  EXPECT_EQ(text_of(app().display_name_input), "Sara");
  // One photo request per load: each of the two loads with an avatarUrl fetched it, even though
  // the first had already cached it.
  EXPECT_EQ(fake_.requests_to("GET", "/photos/me.png").size(), 2u);
  EXPECT_EQ(sync_runs(), pulls);
  EXPECT_EQ(app().sync_status, status);

  // A failed load changes nothing.
  const auto session = app().credentials;
  // A 500 on the profile load keeps the same credentials and sets no profile message.
  fake_.script("GET", "/v1/auth/me", FakeAnswer::json(500, R"({"error":"x"})"));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::load_user_profile(a, cx); });
  EXPECT_EQ(app().credentials, session);
  EXPECT_FALSE(app().profile_message.has_value());
}

// As guest, a chosen PNG becomes the avatar and the cache holds its exact bytes. The message uses
// the trimmed guest name "Mina", and nothing is sent to the service.
TEST_F(AccountProfile, ChoosingAPhotoAsGuestPreparesItWithoutARequest) {
  build_guest();
  settle_start();
  english();
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.guest_display_name = " Mina "; });
  const std::string png = png_bytes();
  { std::ofstream(data_dir() / "me.png", std::ios::binary) << png; }
  prompts_->script(ui::PromptAnswer(std::optional<std::filesystem::path>(data_dir() / "me.png")));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::choose_profile_photo(a, cx); });
  ASSERT_EQ(prompts_->requests().size(), 1u);
  EXPECT_EQ(prompts_->requests()[0].title, "Choose Profile Photo (JPG / PNG / WebP)");
  EXPECT_EQ(app().profile_message, "Profile photo updated for " + ui::isolated("Mina") + " ✓");
  EXPECT_EQ(app().notice, app().profile_message);
  EXPECT_NE(app().avatar_image, nullptr);
  EXPECT_EQ(read_file(cache()), png);
  EXPECT_FALSE(app().name_saving);
  EXPECT_EQ(account_requests(), 0u);

  // Cancelled or failed prompts change nothing.
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.profile_message = "kept"; });
  // Two more prompts are scripted: a cancel (an empty path) and an error. Neither touches the
  // message or name_saving.
  prompts_->script(ui::PromptAnswer(std::optional<std::filesystem::path>()));
  prompts_->script(ui::PromptAnswer(std::unexpected(Error("no portal"))));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::choose_profile_photo(a, cx); });
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::choose_profile_photo(a, cx); });
  EXPECT_EQ(app().profile_message, "kept");
  EXPECT_FALSE(app().name_saving);

  // While a profile change runs, neither photo action does anything.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.name_saving = true;
    ui::choose_profile_photo(a, cx);
    ui::remove_profile_photo(a, cx);
  });
  // Three prompts in all: the first choice and the two above. With name_saving set, choosing
  // opened no prompt and removing kept the image.
  EXPECT_EQ(prompts_->requests().size(), 3u);
  EXPECT_NE(app().avatar_image, nullptr);
}

// A text file named .png is refused with the unsupported_image_type message and shows no image.
// Only one avatar POST is logged, so that file was never uploaded.
TEST_F(AccountProfile, ChoosingAPhotoSignedInUploadsIt) {
  signed_in_settled();
  { std::ofstream(data_dir() / "notes.png") << "just text"; }
  prompts_->script(ui::PromptAnswer(std::optional<std::filesystem::path>(data_dir() / "notes.png")));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::choose_profile_photo(a, cx); });
  EXPECT_EQ(app().profile_message, ui::api_error_message("unsupported_image_type", false));
  EXPECT_EQ(app().avatar_image, nullptr);

  const std::string png = png_bytes();
  { std::ofstream(data_dir() / "me.png", std::ios::binary) << png; }
  fake_.script("POST", "/v1/auth/me/avatar",
               user_answer({{"displayName", "Sara"}, {"avatarUrl", photo_url()}}));
  prompts_->script(ui::PromptAnswer(std::optional<std::filesystem::path>(data_dir() / "me.png")));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::choose_profile_photo(a, cx); });
  EXPECT_EQ(app().profile_message, "Profile photo updated for " + ui::isolated("Sara") + " ✓");
  EXPECT_EQ(app().user.avatar_url, photo_url());
  EXPECT_EQ(read_file(cache()), png);
  EXPECT_EQ(fake_.requests_to("POST", "/v1/auth/me/avatar").size(), 1u);
}

// The locale is left as the fixture built it, and the expected message is that language's text. No
// notice is shown, the cache is deleted, and nothing is sent.
TEST_F(AccountProfile, RemovingThePhoto) {
  build_guest();
  settle_start();
  { std::ofstream(cache()) << "photo"; }
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::remove_profile_photo(a, cx); });
  EXPECT_EQ(app().profile_message, "عکس پروفایل حذف شد ✓");
  EXPECT_FALSE(app().notice.has_value());
  EXPECT_FALSE(std::filesystem::exists(cache()));
  EXPECT_EQ(account_requests(), 0u);
}

TEST_F(AccountProfile, RemovingThePhotoSignedIn) {
  signed_in_settled();
  { std::ofstream(cache()) << "photo"; }
  // The answer's "message" field is shown as it is. The cache stays, and name_saving is cleared
  // after the failure.
  fake_.script("DELETE", "/v1/auth/me/avatar", FakeAnswer::json(500, R"({"error":"x","message":"Nope"})"));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::remove_profile_photo(a, cx); });
  EXPECT_EQ(app().profile_message, "Nope");
  EXPECT_TRUE(std::filesystem::exists(cache()));
  EXPECT_FALSE(app().name_saving);

  fake_.script("DELETE", "/v1/auth/me/avatar", user_answer({{"displayName", "Sara"}}));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::remove_profile_photo(a, cx); });
  EXPECT_EQ(app().profile_message, "Profile photo removed ✓");
  EXPECT_EQ(app().notice, app().profile_message);
  EXPECT_FALSE(std::filesystem::exists(cache()));
}

// Sign-out turns the app into the local guest and keeps the items. It clears the credentials in
// memory and on disk, resets the session list, max_sessions (to 2), the message and the busy
// flags, deletes the cached photo, and shows the untrimmed guest name in the field. It also posts
// a logout carrying the old refresh token.
TEST_F(AccountProfile, SignOutLeavesTheLocalGuestWithTheData) {
  signed_in_settled();
  { std::ofstream(cache()) << "photo"; }
  with_app([](ui::VeltoApp& a, ui::AppContext&) {
    a.prefs.guest_display_name = " Mina ";
    a.active_sessions.push_back({});
    a.max_sessions = 5;
    a.profile_message = "x";
    a.name_saving = true;
    a.sessions_loading = true;
  });
  // The session generation is read before the sign-out, so the test can check that sign-out
  // advances it.
  const auto generation = app().session_generation->current();
  const auto items = app().items;
  const std::string refresh = app().credentials->refresh_token;
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
  EXPECT_EQ(app().user.id, "guest-local");
  EXPECT_FALSE(app().credentials.has_value());
  EXPECT_TRUE(app().sync_status.is<ui::SyncStatus::SignedOut>());
  EXPECT_TRUE(app().active_sessions.empty());
  EXPECT_EQ(app().max_sessions, 2);
  EXPECT_FALSE(app().profile_message.has_value());
  EXPECT_FALSE(app().name_saving);
  EXPECT_FALSE(app().sessions_loading);
  EXPECT_EQ(text_of(app().display_name_input), " Mina ");
  EXPECT_EQ(app().items, items);
  EXPECT_GT(app().session_generation->current(), generation);
  EXPECT_FALSE(std::filesystem::exists(cache()));
  EXPECT_TRUE(load_credentials(data_dir(), *protection_)->has_value() == false);
  ASSERT_TRUE(fake_.wait_for_requests(1));
  const auto logouts = fake_.requests_to("POST", "/v1/auth/logout");
  ASSERT_EQ(logouts.size(), 1u);
  EXPECT_EQ(Json::parse(logouts[0].body).at("refreshToken"), refresh);
  // The assistant's status is asked for again, for the guest.
  EXPECT_EQ(fake_.requests_to("GET", "/v1/ai/assistant/status").size(), 1u);

  // Without a session: still the local guest, the cache still goes, nothing is sent.
  { std::ofstream(cache()) << "photo"; }
  // The log is cleared, so the check below sees only requests from the second sign-out, which has
  // no session.
  fake_.clear_log();
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
  EXPECT_FALSE(std::filesystem::exists(cache()));
  EXPECT_TRUE(fake_.requests_to("POST", "/v1/auth/logout").empty());
}

// Sign Out notes in the store which account the plan belongs to. When the store cannot take it
// (its file held by another program past the busy time, or the write refused), the sign-out
// stands and the notice says so, in the interface language.
struct SignOutStoreFailure {
  // The interface language, which picks the language of the expected notice.
  Locale locale;
  bool file_held;  // else the write is refused
};

// Runs FailureSaysSo once for each SignOutStoreFailure listed in INSTANTIATE_TEST_SUITE_P.
class SignOutStoreStep : public AccountProfile, public ::testing::WithParamInterface<SignOutStoreFailure> {};

TEST_P(SignOutStoreStep, FailureSaysSo) {
  const auto [locale, file_held] = GetParam();
  signed_in_settled();
  with_app([locale](ui::VeltoApp& a, ui::AppContext&) { a.prefs.locale = locale; });
  if (file_held) {
    hold_store_elsewhere();
  } else {
    refuse_plan_account_notes();
  }
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
  EXPECT_EQ(app().user.id, "guest-local");
  // Waits until the store has no jobs left, so the failed note has been reported before the held
  // file is let go.
  ASSERT_TRUE(run_foreground_until([&] { return app().store_jobs == 0; }));
  if (file_held) release_store();
  ASSERT_TRUE(app().notice.has_value());
  // pick is given true for any locale other than English. Only the text before the "{}"
  // placeholder is compared, since the rest is filled in: for "A {} B" the notice must start with
  // "A ".
  const std::string_view text = ui::kSignedOutAccountNotNoted.pick(locale != Locale::En);
  EXPECT_TRUE(app().notice->starts_with(text.substr(0, text.find("{}")))) << *app().notice;
  EXPECT_TRUE(ui::notice_reports_failure(app()));
}

// One case holds the store file with the English interface; the other refuses the write with the
// Persian one.
INSTANTIATE_TEST_SUITE_P(HeldOrRefused, SignOutStoreStep,
                         ::testing::Values(SignOutStoreFailure{Locale::En, true},
                                           SignOutStoreFailure{Locale::Fa, false}));

// Four held requests (profile, photo, name save, device list) are started, then the user signs
// out, then all are released. None of their answers changes the guest state or writes the cache.
// The photo was asked for only once, so the late profile answer with an avatarUrl started no new
// fetch.
TEST_F(AccountProfile, CompletionsAfterSignOutChangeNothingAndWriteNoCache) {
  signed_in_settled();
  auto held = [](FakeAnswer a) {
    a.hold = true;
    return a;
  };
  fake_.script("GET", "/v1/auth/me",
               held(user_answer({{"displayName", "Late"}, {"avatarUrl", photo_url()}})));
  fake_.script("GET", "/photos/me.png", held(FakeAnswer::json(200, png_bytes())));
  fake_.script("PATCH", "/v1/auth/me", held(user_answer({{"displayName", "Late"}})));
  fake_.script(
      "GET", "/v1/auth/sessions",
      held(FakeAnswer::json(200, R"({"maxConcurrentSessions":9,"sessions":[{"id":"a","platform":"x"}]})")));
  type_into(app().display_name_input, "Late");
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    ui::load_user_profile(a, cx);
    ui::fetch_avatar(a, cx, photo_url());
    ui::save_display_name(a, cx);
    ui::load_active_sessions(a, cx);
  });
  ASSERT_TRUE(fake_.wait_for_requests(4));
  act([](ui::VeltoApp& a, ui::AppContext& cx) { ui::sign_out(a, cx); });
  fake_.release();
  harness_.run_until_parked();
  EXPECT_EQ(app().user.id, "guest-local");
  EXPECT_FALSE(app().credentials.has_value());
  EXPECT_EQ(app().avatar_image, nullptr);
  EXPECT_FALSE(std::filesystem::exists(cache()));
  EXPECT_FALSE(app().profile_message.has_value());
  EXPECT_TRUE(app().active_sessions.empty());
  EXPECT_EQ(app().max_sessions, 2);
  EXPECT_FALSE(load_credentials(data_dir(), *protection_)->has_value());
  EXPECT_EQ(fake_.requests_to("GET", "/photos/me.png").size(), 1u);
}

// Leading blanks are skipped: "  ßen" gives "SS" and "sara" gives "S". An em space is skipped
// before a Persian letter, and a Persian digit is taken as the initial. With no guest name, the
// result is "G" when the second argument is false, and another letter when it is true.
TEST_F(AccountProfile, AvatarInitial) {
  build_guest();
  settle_start();
  const std::pair<std::string, std::string> cases[] = {
      {"  ßen", "SS"}, {"sara", "S"}, {"\u2003مینا", "م"}, {"۱۲", "۱"}};
  for (const auto& [name, initial] : cases) {
    with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.prefs.guest_display_name = name; });
    EXPECT_EQ(ui::avatar_initial(app(), false), initial) << name;
  }
  with_app([](ui::VeltoApp& a, ui::AppContext&) { a.prefs.guest_display_name.reset(); });
  EXPECT_EQ(ui::avatar_initial(app(), false), "G");
  EXPECT_EQ(ui::avatar_initial(app(), true), "ک");
}

}  // namespace
}  // namespace velto::test
