// How answers are judged: error bodies, records that do not read (with the readers' own
// texts), lossy UTF-8 and repeated keys, through every kind of answer record.

#include <variant>

#include "api/client/assistant_calls.hpp"
#include "api/client/auth_calls.hpp"
#include "api/client/profile_calls.hpp"
#include "api_fixture.hpp"

namespace velto::test {
namespace {

// Each enumerator is one client call. endpoint_of gives the method and path the fake must answer
// for it, and make_call runs it and summarises the result.
enum class Call { Login, RequestOtp, RemoveAvatar, ListSessions, Revoke, Chat, Status };

// Absent texts print as "none", so a summary tells an absent value from an empty one: an empty
// string stays "" while std::nullopt becomes "none".
std::string opt(const std::optional<std::string>& s) { return s ? *s : "none"; }

// A short summary of a success, or the error.
std::variant<std::string, ApiError> make_call(Call call, const ApiClient& c) {
  // Works for any result type. An error result passes straight through as the ApiError
  // alternative, and a success is turned into text by the call's own summary lambda.
  auto summarise = [](auto result, auto summary) -> std::variant<std::string, ApiError> {
    if (!result) return result.error();
    return summary(*result);
  };
  // Every summary joins its fields with "|" in a fixed order, so the expected strings in the table
  // line up field by field with these lambdas.
  switch (call) {
    case Call::Login:
      return summarise(login_or_register(c, false, "a@b.c", "pw", std::nullopt, "win-1", ThemeStyle::Playful,
                                         std::nullopt, {}),
                       [](const AuthSessionResponse& r) {
                         // Order is access token, refresh token, session id or "none", expiry
                         // seconds, "new"/"old", user id. For example, a body with only the two
                         // tokens and user u1 gives "at|rt|none|0|old|u1", since the expiry
                         // defaults to 0 and the new-user flag to false.
                         return r.access_token + "|" + r.refresh_token + "|" + opt(r.session_id) + "|" +
                                std::to_string(r.expires_in_sec) + "|" + (r.is_new_user ? "new" : "old") +
                                "|" + r.user.id;
                       });
    case Call::RequestOtp:
      // Order is ok flag, phone, expiry, delivery mode, dev code. The two optional texts print
      // "none" when the answer leaves them out.
      return summarise(request_otp(c, "0912"), [](const OtpRequestResponse& r) {
        return std::string(r.ok ? "ok" : "no") + "|" + r.phone + "|" + std::to_string(r.expires_in_sec) +
               "|" + opt(r.delivery_mode) + "|" + opt(r.dev_otp_code);
      });
    case Call::RemoveAvatar:
      return summarise(remove_avatar(c, "tok"),
                       [](const VeltoUser& u) { return u.id + "|" + opt(u.display_name); });
    case Call::ListSessions:
      // The maximum comes first, then each session id in list order. For example, maximum 3 with
      // sessions s1 and s2 gives "3|s1|s2".
      return summarise(list_active_sessions(c, "tok"), [](const ActiveSessionsResponse& r) {
        std::string s = std::to_string(r.max_concurrent_sessions);
        for (const auto& d : r.sessions) s += "|" + d.id;
        return s;
      });
    // Nothing from a successful revoke is summarised. Any success becomes "revoked", so these rows
    // only check success or the exact error, even for a 200 whose body is not JSON.
    case Call::Revoke: {
      auto r = revoke_session(c, "tok", "s1");
      if (!r) return r.error();
      return std::string("revoked");
    }
    case Call::Chat: {
      AssistantChatRequest request;
      request.message = "hi";
      // Order is conversation id, reply, mode, the assistant's English name or "none", then the
      // number of actions. An answer of "{}" gives "|||none|0" because the three texts default to
      // empty.
      return summarise(assistant_chat(c, "tok", request), [](const AssistantChatResponse& r) {
        return r.conversation_id + "|" + r.reply + "|" + r.mode + "|" +
               (r.assistant ? r.assistant->name_en : "none") + "|" + std::to_string(r.actions.size());
      });
    }
    case Call::Status:
      // Order is "on"/"off", "up"/"down", mode, name or "none", then the number of suggestions.
      // "{}" gives "off|down||none|0".
      return summarise(assistant_status(c, "win-1", std::nullopt), [](const AssistantStatusResponse& r) {
        return std::string(r.enabled ? "on" : "off") + "|" + (r.available ? "up" : "down") + "|" + r.mode +
               "|" + (r.assistant ? r.assistant->name_en : "none") + "|" +
               std::to_string(r.suggestions.size());
      });
  }
  // Reached only if `call` holds a value outside the enumerators, since the switch returns for
  // each of them.
  return std::string();
}

// The HTTP method and path under which the fake is scripted for one call.
struct Endpoint {
  const char* method;
  const char* path;
};

// These must match the request each call sends. Revoke's path ends in "s1" because make_call
// revokes the session "s1".
Endpoint endpoint_of(Call call) {
  switch (call) {
    case Call::Login:
      return {"POST", "/v1/auth/login"};
    case Call::RequestOtp:
      return {"POST", "/v1/auth/otp/request"};
    case Call::RemoveAvatar:
      return {"DELETE", "/v1/auth/me/avatar"};
    case Call::ListSessions:
      return {"GET", "/v1/auth/sessions"};
    case Call::Revoke:
      return {"DELETE", "/v1/auth/sessions/s1"};
    case Call::Chat:
      return {"POST", "/v1/ai/assistant/chat"};
    case Call::Status:
      return {"GET", "/v1/ai/assistant/status"};
  }
  // Only reached for a value outside the enumerators.
  return {"GET", "/"};
}

// One row: the call, the status and raw body the fake answers with, and the outcome expected. That
// outcome is either the success summary or the exact ApiError.
struct JudgeCase {
  const char* name;
  Call call;
  int status;
  std::string body;
  std::variant<std::string, ApiError> expected;
};

// The error expected when a success status carries a body that does not read as the record. It
// keeps the given status (206 in the null-sessions row), uses code "decode_error", and prefixes
// the reader's text with "Response parse error: ".
ApiError decode(uint16_t status, std::string reader_text) {
  return service_error(status, std::string("decode_error"), "Response parse error: " + reader_text);
}
// User calls judge decode failures differently: status 200 even for a 204 answer, and the reader's
// text with no prefix.
ApiError user_decode(std::string reader_text) {
  return service_error(200, std::string("decode_error"), std::move(reader_text));
}

// Writes `depth` opening brackets and then as many closing ones, e.g. nested(2) is "[[]]". With
// 200 the error body goes past the reader's depth limit and is judged as null.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The UTF-8 bytes of U+FFFD. The rows expect one for each invalid byte, so "\xFF\xFE" turns into
// two of them.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST_F(ApiTest, AnswerJudgements) {
  // Rows are grouped by kind of answer. Error rows whose body gives no usable message expect the
  // call's own context text with the status in brackets, e.g. "OTP request failed (500)".
  const JudgeCase cases[] = {
      // Error bodies.
      {"an error code without a message is both", Call::RequestOtp, 404, R"({"error":"not_found"})",
       service_error(404, "not_found", "not_found")},
      {"an HTML error page gives the context and the status", Call::Login, 502, "<html>Bad gateway</html>",
       service_error(502, std::nullopt, "Login failed (502)")},
      {"a message that is not a string counts as absent", Call::RequestOtp, 400, R"({"message":5})",
       service_error(400, std::nullopt, "OTP request failed (400)")},
      {"an empty message is kept, texts are taken whole", Call::RequestOtp, 400,
       R"({"error":"Invalid_Phone ","message":"","messageEn":" Bad phone "})",
       service_error(400, "Invalid_Phone ", "", " Bad phone ")},
      {"non-string error and messageEn count as absent", Call::RequestOtp, 422,
       R"({"error":5,"message":" Text ","messageEn":null})", service_error(422, std::nullopt, " Text ")},
      {"an error body that is not an object", Call::RequestOtp, 500, R"(["error","x"])",
       service_error(500, std::nullopt, "OTP request failed (500)")},
      {"an error body with text after it counts as null", Call::RequestOtp, 500, R"({"error":"x"} trailing)",
       service_error(500, std::nullopt, "OTP request failed (500)")},
      {"an error body nested past the depth limit counts as null", Call::RequestOtp, 500,
       R"({"error":)" + nested(200) + "}", service_error(500, std::nullopt, "OTP request failed (500)")},
      {"invalid UTF-8 in an error message becomes U+FFFD", Call::RequestOtp, 503,
       "{\"message\":\"bad \xFF\xFE byte\"}",
       service_error(503, std::nullopt, "bad " + kReplacement + kReplacement + " byte")},
      {"a repeated key in an error body keeps the last", Call::RequestOtp, 409,
       R"({"error":"a","error":"b"})", service_error(409, "b", "b")},
      {"a 3xx without Location is an error status", Call::RequestOtp, 304, "",
       service_error(304, std::nullopt, "OTP request failed (304)")},

      // Sign-in answers.
      {"an empty success body", Call::Login, 200, "",
       decode(200, "invalid type: null, expected struct AuthSessionResponse")},
      {"defaults of a sign-in answer", Call::Login, 201,
       R"({"accessToken":"at","refreshToken":"rt","user":{"id":"u1"},"extra":[1]})",
       std::string("at|rt|none|0|old|u1")},
      {"a null sessionId", Call::Login, 200,
       R"({"accessToken":"at","refreshToken":"rt","sessionId":null,"expiresInSec":900,"user":{"id":"u1"},"isNewUser":true})",
       std::string("at|rt|none|900|new|u1")},
      {"the array form", Call::Login, 200, R"(["at","rt","s1",60,{"id":"u1"}])",
       std::string("at|rt|s1|60|old|u1")},
      {"a missing user", Call::Login, 200, R"({"accessToken":"at","refreshToken":"rt"})",
       decode(200, "missing field `user`")},
      {"the first missing key is named", Call::Login, 200, R"({"isNewUser":true})",
       decode(200, "missing field `accessToken`")},
      {"an expiresInSec with a fraction", Call::Login, 200,
       R"({"accessToken":"at","refreshToken":"rt","expiresInSec":1.5,"user":{"id":"u1"}})",
       decode(200, "invalid type: floating point `1.5`, expected i64")},
      {"a repeated key", Call::Login, 200,
       R"({"accessToken":"a","accessToken":"b","refreshToken":"rt","user":{"id":"u1"}})",
       decode(200, "duplicate field `accessToken`")},
      {"a user whose style is unknown", Call::Login, 200,
       R"({"accessToken":"at","refreshToken":"rt","user":{"id":"u1","themeStyle":"neon"}})",
       decode(200, "unknown variant `neon`, expected one of `playful`, `pinterest`, `classic`")},
      {"a success body with text after the record", Call::Login, 200,
       R"({"accessToken":"at","refreshToken":"rt","user":{"id":"u1"}} x)",
       decode(200, "invalid type: null, expected struct AuthSessionResponse")},

      // One-time code answers.
      {"without expiresInSec", Call::RequestOtp, 200, R"({"ok":true,"phone":"0912"})",
       decode(200, "missing field `expiresInSec`")},
      {"optional texts absent", Call::RequestOtp, 200, R"({"ok":true,"phone":"0912","expiresInSec":120})",
       std::string("ok|0912|120|none|none")},
      {"invalid UTF-8 in a success text becomes U+FFFD", Call::RequestOtp, 200,
       "{\"ok\":true,\"phone\":\"09\xFF"
       "12\",\"expiresInSec\":60,\"deliveryMode\":\"sms\",\"devOtpCode\":\"1234\"}",
       "ok|09" + kReplacement + "12|60|sms|1234"},

      // User answers.
      {"an empty user answer names the user record, status 200", Call::RemoveAvatar, 200, "",
       user_decode("invalid type: null, expected struct VeltoUser")},
      {"a 204 user answer is judged as 200", Call::RemoveAvatar, 204, "",
       user_decode("invalid type: null, expected struct VeltoUser")},
      {"a user object without a user member", Call::RemoveAvatar, 200, R"({"id":"u1","displayName":"Sara"})",
       std::string("u1|Sara")},
      {"a user member", Call::RemoveAvatar, 200, R"({"user":{"id":"u2"},"id":"u1"})", std::string("u2|none")},
      {"a null user member", Call::RemoveAvatar, 200, R"({"user":null})",
       user_decode("invalid type: null, expected struct VeltoUser")},
      {"a repeated user member", Call::RemoveAvatar, 200, R"({"user":{"id":"u1"},"user":{"id":"u2"}})",
       user_decode("duplicate field `user`")},
      {"a repeated key inside the user", Call::RemoveAvatar, 200, R"({"user":{"id":"u1","id":"u2"}})",
       user_decode("duplicate field `id`")},
      {"a failure status of a user call", Call::RemoveAvatar, 500, "",
       service_error(500, std::nullopt, "Failed to remove avatar (500)")},
      {"a 401 of a profile call is returned as it is", Call::RemoveAvatar, 401, R"({"error":"unauthorized"})",
       service_error(401, "unauthorized", "unauthorized")},

      // Device sessions.
      {"a session list without maxConcurrentSessions", Call::ListSessions, 200, R"({"sessions":[]})",
       decode(200, "missing field `maxConcurrentSessions`")},
      {"a session list without sessions", Call::ListSessions, 200, R"({"maxConcurrentSessions":2})",
       decode(200, "missing field `sessions`")},
      {"a session without id", Call::ListSessions, 200,
       R"({"maxConcurrentSessions":2,"sessions":[{"id":"s1"},{"platform":"windows"}]})",
       decode(200, "missing field `id`")},
      {"sessions that are null", Call::ListSessions, 206, R"({"maxConcurrentSessions":2,"sessions":null})",
       decode(206, "invalid type: null, expected a sequence")},
      {"a maximum past 32 bits", Call::ListSessions, 200,
       R"({"maxConcurrentSessions":2147483648,"sessions":[]})",
       decode(200, "invalid value: integer `2147483648`, expected i32")},
      {"a session list", Call::ListSessions, 200,
       R"({"sessions":[{"id":"s1"},{"id":"s2","deviceId":"win-1"}],"maxConcurrentSessions":3})",
       std::string("3|s1|s2")},
      {"a session list that is a number", Call::ListSessions, 200, "7",
       decode(200, "invalid type: integer `7`, expected struct ActiveSessionsResponse")},

      // Revoking.
      {"revoke: 204 without a body", Call::Revoke, 204, "", std::string("revoked")},
      {"revoke: a 200 body that is not JSON", Call::Revoke, 200, "done", std::string("revoked")},
      {"revoke: a failure", Call::Revoke, 404, R"({"error":"session_not_found"})",
       service_error(404, "session_not_found", "session_not_found")},
      {"revoke: a failure without a body", Call::Revoke, 500, "",
       service_error(500, std::nullopt, "Failed to revoke session (500)")},

      // The assistant.
      {"an empty chat answer", Call::Chat, 200, "{}", std::string("|||none|0")},
      {"a chat answer with a null identity", Call::Chat, 200,
       R"({"conversationId":"c1","reply":"سلام","mode":"chat","assistant":null,"actions":[{"type":"create_item"}]})",
       std::string("c1|سلام|chat|none|1")},
      {"a repeated reply", Call::Chat, 200, R"({"reply":"a","reply":"b"})",
       decode(200, "duplicate field `reply`")},
      {"a null reply", Call::Chat, 200, R"({"reply":null})",
       decode(200, "invalid type: null, expected a string")},
      {"actions that are not an array", Call::Chat, 200, R"({"actions":{}})",
       decode(200, "invalid type: map, expected a sequence")},
      {"an action without a type fails the answer", Call::Chat, 200, R"({"actions":[{"id":"a1"}]})",
       decode(200, "missing field `type`")},
      {"a repeated key inside a priority keeps the last", Call::Chat, 200,
       R"({"actions":[{"type":"t","priority":{"p":1,"p":2}}]})", std::string("|||none|1")},
      {"a chat answer that is not JSON", Call::Chat, 200, "<html>",
       decode(200, "invalid type: null, expected struct AssistantChatResponse")},
      {"a chat failure without a body", Call::Chat, 500, "",
       service_error(500, std::nullopt, "AI assistant request failed (500)")},
      {"a chat failure with a code", Call::Chat, 429, R"({"error":"rate_limited"})",
       service_error(429, "rate_limited", "rate_limited")},
      {"an empty status answer", Call::Status, 200, "{}", std::string("off|down||none|0")},
      {"a status answer", Call::Status, 200,
       R"({"enabled":true,"available":true,"mode":"llm","assistant":{"nameEn":"Quoli"},"suggestions":[{"id":"s","labelFa":"a","labelEn":"b","promptFa":"c","promptEn":"d"}]})",
       std::string("on|up|llm|Quoli|1")},
      {"enabled as a string", Call::Status, 200, R"({"enabled":"yes"})",
       decode(200, "invalid type: string \"yes\", expected a boolean")},
      {"a status answer that is null", Call::Status, 200, "null",
       decode(200, "invalid type: null, expected struct AssistantStatusResponse")},
      {"a status failure", Call::Status, 503, "",
       service_error(503, std::nullopt, "AI assistant status failed (503)")},
  };
  // Every row reuses the same fake and client, scripting one answer for the row's method and path
  // just before making the call.
  for (const auto& c : cases) {
    // Puts the row's name on any failure raised in this iteration.
    SCOPED_TRACE(c.name);
    Endpoint e = endpoint_of(c.call);
    // The row's status and body go to FakeAnswer::json as written, including bodies that are HTML,
    // plain words or invalid UTF-8.
    FakeAnswer answer = FakeAnswer::json(c.status, c.body);
    fake.script(e.method, e.path, answer);
    auto got = make_call(c.call, client);
    // A success was wanted, so a returned error is reported through its display text rather than
    // compared with the expected string.
    if (const auto* want = std::get_if<std::string>(&c.expected)) {
      if (const auto* err = std::get_if<ApiError>(&got)) {
        ADD_FAILURE() << "failed: " << display(*err);
      } else {
        EXPECT_EQ(std::get<std::string>(got), *want);
      }
    } else {
      // An error was wanted, so a success is reported with its summary. Otherwise the whole
      // ApiError must be equal, and the message prints the status (0 when absent), the code
      // ("none" when absent) and the display text.
      if (const auto* ok = std::get_if<std::string>(&got)) {
        ADD_FAILURE() << "succeeded: " << *ok;
      } else {
        const ApiError& err = std::get<ApiError>(got);
        const ApiError& want_error = std::get<ApiError>(c.expected);
        EXPECT_EQ(err, want_error) << "got " << err.status().value_or(0) << " " << err.code().value_or("none")
                             << " \"" << display(err) << "\"";
      }
    }
  }
  // Each row's scripted answer should have been taken by its call. A script still pending here
  // points to a call that did not request the scripted method and path.
  EXPECT_EQ(fake.pending_scripts(), 0u);
}

}  // namespace
}  // namespace velto::test
