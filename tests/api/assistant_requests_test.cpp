// The exact requests of the assistant calls.

#include "api/client/assistant_calls.hpp"
#include "request_table.hpp"

namespace velto::test {
namespace {

// The request every chat row starts from, with rows changing fields of a copy. The snapshot is
// parsed with "z" before "a", and chat_body expects that key order in the body.
AssistantChatRequest base_request() {
  AssistantChatRequest r;
  r.message = "plan my week";
  r.mode = AssistantMode::Auto;
  r.locale = Locale::Fa;
  r.calendar_system = CalendarSystem::Jalali;
  r.today = "2026-12-13";
  r.now = "09:05";
  r.device_id = "win-1";
  r.plan_snapshot = JsonValue::parse(R"({"items":[],"z":1,"a":2})");
  return r;
}

// The body of base_request() with `extra` keys after planSnapshot and the given pieces.
std::string chat_body(std::string message = "plan my week", std::string intent = "auto",
                      std::string locale = "fa", std::string calendar = "jalali",
                      std::string device = "win-1", std::string history = "[]", std::string extra = "") {
  // Fields come in a fixed order: message, intent, locale, calendarSystem, todayIso, nowTime,
  // timezone, deviceId, history, planSnapshot. `extra` is appended after planSnapshot, so it must
  // start with a comma, and timezone is "Asia/Tehran" in every expected body.
  return R"({"message":")" + message + R"(","intent":")" + intent + R"(","locale":")" + locale +
         R"(","calendarSystem":")" + calendar +
         R"(","todayIso":"2026-12-13","nowTime":"09:05","timezone":"Asia/Tehran","deviceId":")" + device +
         R"(","history":)" + history + R"(,"planSnapshot":{"items":[],"z":1,"a":2})" + extra + "}";
}

// Builds a POST row for the chat path that passes when the call returns a value. The string_view
// made from the token points into the lambda's own captured copy, so it stays valid for the call.
RequestCase chat(std::string name, std::optional<std::string> token, AssistantChatRequest request,
                 std::string body, const char* authorization) {
  RequestCase c{std::move(name),
                [token, request](const ApiClient& cl) {
                  std::optional<std::string_view> t;
                  if (token) t = *token;
                  return assistant_chat(cl, t, request).has_value();
                },
                "POST",
                "/v1/ai/assistant/chat",
                "",
                {},
                std::move(body)};
  // The headers are built after the body is moved into the row, so content-length is the size of
  // the body the row keeps.
  c.headers = expected_headers(true, &c.body, authorization);
  return c;
}

TEST_F(ApiTest, AssistantChatRequests) {
  std::vector<RequestCase> rows;
  // With no token the expected headers have no Authorization, and the body is the same as when
  // signed in.
  rows.push_back(chat("signed out: no Authorization, the body unchanged", std::nullopt, base_request(),
                      chat_body(), nullptr));
  rows.push_back(chat("signed in", "tok", base_request(), chat_body(), "Bearer tok"));
  {
    auto r = base_request();
    r.message = "  spaced  ";
    r.mode = AssistantMode::Chat;
    r.locale = Locale::En;
    r.calendar_system = CalendarSystem::Gregorian;
    r.device_id = " win-1 ";
    rows.push_back(chat("message and device id untrimmed; English, Gregorian, chat", "tok", r,
                        chat_body("  spaced  ", "chat", "en", "gregorian", " win-1 "), "Bearer tok"));
  }
  {
    auto r = base_request();
    // History is sent as role/content objects in the order given, and a set user name and
    // conversation id are appended after planSnapshot.
    r.history = {{"user", "hi"}, {"assistant", "سلام"}};
    r.user_name = "  Sara ";
    r.conversation_id = " c-1 ";
    r.mode = AssistantMode::PickBestSpot;
    rows.push_back(chat("history in order, trimmed user name, conversation id as given", "tok", r,
                        chat_body("plan my week", "pick_best_spot", "fa", "jalali", "win-1",
                                  R"([{"role":"user","content":"hi"},{"role":"assistant","content":"سلام"}])",
                                  R"(,"userName":"Sara","conversationId":" c-1 ")"),
                        "Bearer tok"));
  }
  {
    auto r = base_request();
    // A user name of only whitespace and an empty conversation id are both left out, so this body
    // has no extra keys.
    r.user_name = " \t ";
    r.conversation_id = "";
    r.mode = AssistantMode::OrganizePlan;
    rows.push_back(chat("a blank user name and an empty conversation id stay out", "tok", r,
                        chat_body("plan my week", "organize_plan"), "Bearer tok"));
  }
  {
    auto r = base_request();
    r.mode = AssistantMode::GoalBreakdown;
    rows.push_back(
        chat("goal breakdown", "tok", r, chat_body("plan my week", "goal_breakdown"), "Bearer tok"));
  }
  // Each row is answered with "{}", which the judging rows show reads as a chat answer, so every
  // call returns a value.
  run_request_table(fake, client, rows, FakeAnswer::json(200, "{}"));
}

TEST_F(ApiTest, AssistantStatusRequests) {
  auto status = [](std::string device, std::optional<std::string> token, std::string query,
                   const char* authorization) {
    // A GET row with an empty body. Its expected headers therefore carry neither content type nor
    // length, only the user agent and any Authorization.
    return RequestCase{"device \"" + device + "\"",
                       [device, token](const ApiClient& c) {
                         std::optional<std::string_view> t;
                         if (token) t = *token;
                         return assistant_status(c, device, t).has_value();
                       },
                       "GET",
                       "/v1/ai/assistant/status",
                       std::move(query),
                       expected_headers(false, nullptr, authorization),
                       ""};
  };
  // The device id is sent trimmed in the query. A token made only of a newline sends no
  // Authorization, the same as having no token.
  std::vector<RequestCase> rows = {
      status("win-1", "tok", "deviceId=win-1", "Bearer tok"),
      status("  win-1 ", std::nullopt, "deviceId=win-1", nullptr),
      status("win-1", "\n", "deviceId=win-1", nullptr),
  };
  run_request_table(fake, client, rows, FakeAnswer::json(200, "{}"));
}

}  // namespace
}  // namespace velto::test
