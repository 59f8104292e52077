/*
 * Builds the assistant's chat body from an AssistantChatRequest and sends it, or the status query,
 * through send_api_request. A 2xx answer is read with the matching record reader, and a transport
 * error is passed on unchanged.
 */
#include "api/client/assistant_calls.hpp"

#include "calendar/text_scan.hpp"

namespace velto {

std::string_view assistant_intent(AssistantMode mode) {
  switch (mode) {
    case AssistantMode::Auto:
      return "auto";
    case AssistantMode::PickBestSpot:
      return "pick_best_spot";
    case AssistantMode::OrganizePlan:
      return "organize_plan";
    case AssistantMode::GoalBreakdown:
      return "goal_breakdown";
    case AssistantMode::Chat:
      return "chat";
  }
  // Reached only by a value outside the enumerators, which is then sent as "auto".
  return "auto";
}

ApiResult<AssistantChatResponse> assistant_chat(const ApiClient& client,
                                                std::optional<std::string_view> access_token,
                                                AssistantChatRequest request) {
  // The request is taken by value, so its history, message and other texts are moved into the body
  // rather than copied.
  JsonValue history = JsonValue::array();
  for (auto& turn : request.history) {
    JsonValue entry = JsonValue::object();
    entry["role"] = std::move(turn.role);
    entry["content"] = std::move(turn.content);
    history.push_back(std::move(entry));
  }
  JsonValue body = JsonValue::object();
  body["message"] = std::move(request.message);
  body["intent"] = std::string(assistant_intent(request.mode));
  // Any locale other than En is sent as "fa", and any calendar other than Gregorian as "jalali".
  body["locale"] = request.locale == Locale::En ? "en" : "fa";
  body["calendarSystem"] = request.calendar_system == CalendarSystem::Gregorian ? "gregorian" : "jalali";
  body["todayIso"] = std::move(request.today);
  body["nowTime"] = std::move(request.now);
  body["timezone"] = std::string(kAssistantTimeZone);
  body["deviceId"] = std::move(request.device_id);
  body["history"] = std::move(history);
  body["planSnapshot"] = std::move(request.plan_snapshot);
  if (request.user_name) {
    std::string_view name = trim_white_space(*request.user_name);
    if (!name.empty()) body["userName"] = std::string(name);
  }
  // A present but empty conversation id is left out, the same as none.
  if (request.conversation_id && !request.conversation_id->empty()) {
    body["conversationId"] = std::move(*request.conversation_id);
  }
  auto answer =
      send_api_request(client, "POST", "/v1/ai/assistant/chat", request_headers(access_token, true), &body);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return check_json_response<AssistantChatResponse>(*answer, "AI assistant request failed",
                                                    &assistant_chat_response_from_text);
}

ApiResult<AssistantStatusResponse> assistant_status(const ApiClient& client, std::string_view device_id,
                                                    std::optional<std::string_view> access_token) {
  const std::string path = "/v1/ai/assistant/status?deviceId=" + std::string(trim_white_space(device_id));
  // No body and no Content-Type are sent; Authorization is added only for a usable token.
  auto answer = send_api_request(client, "GET", path, request_headers(access_token, false));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return check_json_response<AssistantStatusResponse>(*answer, "AI assistant status failed",
                                                      &assistant_status_response_from_text);
}

}  // namespace velto
