/*
 * Scripts a fake account on the fake service's three endpoints (phone code request, code
 * verification and session list) and drives the settings page's sign-in forms with real clicks and
 * typing. The verify handler writes the device id and the new session id into a Shared block held
 * by shared pointer and guarded by its mutex. The session list and the accessors read those fields
 * back. Field positions are worked out from the bounds of the form's button, so the typing helpers
 * depend on the form's layout.
 */
#include "end_to_end/support/phone_account.hpp"

#include <gtest/gtest.h>

#include "calendar/digits.hpp"

namespace velto::test::e2e {

namespace {

using Json = FakeSyncService::Json;

FakeAnswer json_answer(int status, const Json& body) { return FakeAnswer::json(status, body.dump()); }

FakeAnswer refused(int status, const std::string& code) {
  // The error code doubles as the message.
  return json_answer(status, Json{{"error", code}, {"message", code}});
}

Json request_body(const RecordedRequest& request) {
  // Parsing with exceptions off gives a discarded value on bad JSON; that, and any body that is
  // not an object, become an empty object, so each value lookup below falls back to its default.
  Json body = Json::parse(request.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

// The number as the language writes it.
std::string written(std::string_view ascii, const Language& lang) {
  return lang.persian() ? digits_to_persian(ascii) : std::string(ascii);
}

// The e-mail form's fields lie above its button, one field height and a gap apart.
ui::Point field_above(const ui::Bounds& button, int fields_up) {
  // Each field takes its height plus an 8-pixel gap, and the point is the field's middle. Example:
  // if kFieldHeight were 40 and the button's top 300, one field up gives y 300 - 48 + 20 = 272,
  // two fields up 224.
  return {button.center().x, button.y - fields_up * (8 + kFieldHeight) + kFieldHeight / 2};
}

}  // namespace

PhoneAccount::PhoneAccount(FakeService& service, FakeSyncService& sync)
    : user_id_(sync.add_account(std::string(kEmail)).user_id), shared_(std::make_shared<Shared>()) {
  service.on("POST", "/v1/auth/otp/request", [](const RecordedRequest& request) {
    const Json body = request_body(request);
    // Only kPhone is accepted, compared exactly as sent in the body.
    if (body.value("phone", "") != kPhone) return refused(400, "invalid_phone");
    return json_answer(200, Json{{"ok", true}, {"phone", kPhone}, {"expiresInSec", 120}});
  });
  service.on("POST", "/v1/auth/otp/verify",
             [&sync, user = user_id_, shared = shared_](const RecordedRequest& request) {
               const Json body = request_body(request);
               if (body.value("phone", "") != kPhone) return refused(400, "invalid_phone");
               // The phone is checked before the code, so a wrong number is reported as
               // invalid_phone even with the right code.
               if (body.value("code", "") != kCode) return refused(400, "otp_invalid");
               // Every sign-in opens a session of its own, as the service does.
               const auto session = sync.add_session(user);
               {
                 std::lock_guard lock(shared->mutex);
                 // A body without deviceId records an empty string, not none.
                 shared->device_id = body.value("deviceId", "");
                 shared->session_id = session.session_id;
               }
               return json_answer(200,
                                  Json{{"accessToken", session.access_token},
                                       {"refreshToken", session.refresh_token},
                                       {"sessionId", session.session_id},
                                       {"expiresInSec", 900},
                                       {"user", Json{{"id", user}, {"email", kEmail}, {"phone", kPhone}}},
                                       {"isNewUser", false}});
             });
  service.on("GET", "/v1/auth/sessions", [&sync, user = user_id_, shared = shared_](const RecordedRequest&) {
    std::optional<std::string> device;
    // Before any verification, the list shows the account's existing session and no device id;
    // after one, it shows the latest verified session.
    std::string session_id = sync.session_of(user).session_id;
    {
      std::lock_guard lock(shared->mutex);
      device = shared->device_id;
      if (shared->session_id) session_id = *shared->session_id;
    }
    Json mine{{"id", session_id},    {"platform", "linux"},        {"userAgent", "Velto desktop"},
              {"lastUsedAt", 1765700000000}, {"createdAt", 1765700000000}, {"expiresAt", 1768300000000}};
    if (device) mine["deviceId"] = *device;
    Json other{{"id", kOtherSession},         {"deviceId", "android-7f3a"},
               {"platform", "android"},       {"userAgent", "Velto/2.1 (Android 14)"},
               {"lastUsedAt", 1765600000000}, {"createdAt", 1765000000000},
               {"expiresAt", 1768200000000}};
    // The list has two entries in this handler: this device's and kOtherSession.
    return json_answer(200, Json{{"maxConcurrentSessions", 5}, {"sessions", Json::array({mine, other})}});
  });
}

std::optional<std::string> PhoneAccount::device_id() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->device_id;
}

std::optional<std::string> PhoneAccount::session_id() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->session_id;
}

std::string code_sent_text(const Language& lang) {
  return lang.persian() ? "کد تایید پیامک شد. لطفاً کد ۶ رقمی را وارد کنید."
                        : "OTP SMS sent. Please enter the 6-digit code.";
}

void request_code(Program& program, const Language& lang) {
  program.click("sb-signin-btn");
  ASSERT_TRUE(program.wait_for("auth-tab-otp"));
  program.click("auth-tab-otp");
  ASSERT_TRUE(program.wait_for("btn-req-otp"));
  // The number's field sits just above the form's buttons.
  const auto request = program.bounds("btn-req-otp");
  ASSERT_TRUE(request);
  // The same offset as field_above with one field up: the middle of the field just above the
  // button.
  type_at(program, {request->center().x, request->y - 8 - kFieldHeight / 2},
          written(PhoneAccount::kPhone, lang));
  program.click("btn-req-otp");
}

void sign_in_with_phone(Program& program, const Language& lang) {
  request_code(program, lang);
  // A fatal assertion in request_code returns only from request_code, so verify_code still runs
  // and its own waits then fail.
  verify_code(program, lang);
}

void verify_code(Program& program, const Language& lang) {
  // The sent notice shows that the request reached the service before the code is typed.
  ASSERT_TRUE(program.wait_text("settings-page", code_sent_text(lang)));
  ASSERT_TRUE(program.wait_for("btn-ver-otp"));
  // The code's field comes between the number's and the buttons.
  const auto verify = program.bounds("btn-ver-otp");
  ASSERT_TRUE(verify);
  type_at(program, {verify->center().x, verify->y - 8 - kFieldHeight / 2},
          written(PhoneAccount::kCode, lang));
  program.click("btn-ver-otp");
  ASSERT_TRUE(program.wait_for("sb-sync-btn", std::chrono::seconds(20))) << "the sign-in did not finish";
}

void sign_in_with_email(Program& program, std::string_view email, std::string_view password,
                        bool register_account) {
  program.click("sb-signin-btn");
  const std::string tab = register_account ? "auth-tab-reg" : "auth-tab-login";
  const std::string button = register_account ? "btn-do-reg" : "btn-do-login";
  ASSERT_TRUE(program.wait_for(tab));
  program.click(tab);
  ASSERT_TRUE(program.wait_for(button));
  const auto at = program.bounds(button);
  ASSERT_TRUE(at);
  // The address goes two fields above the button and the password one, both from the button bounds
  // read once.
  type_at(program, field_above(*at, 2), email);
  type_at(program, field_above(*at, 1), password);
  program.click(button);
  ASSERT_TRUE(program.wait_for("sb-sync-btn", std::chrono::seconds(60))) << "the sign-in did not finish";
}

}  // namespace velto::test::e2e
