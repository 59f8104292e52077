#pragma once
// The planning assistant's two calls: one chat message with its context, and the status.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/api_client.hpp"
#include "records/assistant_records.hpp"
#include "records/enums.hpp"

namespace velto {

// What the user asks the assistant to do; sent as the message's "intent".
enum class AssistantMode : uint8_t { Auto, PickBestSpot, OrganizePlan, GoalBreakdown, Chat };

// "auto", "pick_best_spot", "organize_plan", "goal_breakdown", "chat".
std::string_view assistant_intent(AssistantMode mode);

// One earlier turn of the conversation as the service receives it.
struct AssistantHistoryTurn {
  std::string role;  // "user" or "assistant"
  std::string content;

  bool operator==(const AssistantHistoryTurn&) const = default;
};

// One chat message and the context the assistant needs.
struct AssistantChatRequest {
  std::string message;  // sent unchanged
  AssistantMode mode = AssistantMode::Auto;
  Locale locale = Locale::Fa;
  CalendarSystem calendar_system = CalendarSystem::Jalali;
  std::string today;      // "YYYY-MM-DD"
  std::string now;        // "HH:MM"
  std::string device_id;  // sent unchanged
  std::vector<AssistantHistoryTurn> history;
  JsonValue plan_snapshot;
  std::optional<std::string> user_name;        // sent trimmed, left out when blank
  std::optional<std::string> conversation_id;  // sent unchanged, left out when empty
};

// The time zone the service plans in, whatever this computer's.
inline constexpr std::string_view kAssistantTimeZone = "Asia/Tehran";

// POST /v1/ai/assistant/chat. Without a usable access token the request goes without
// Authorization.
ApiResult<AssistantChatResponse> assistant_chat(const ApiClient& client,
                                                std::optional<std::string_view> access_token,
                                                AssistantChatRequest request);

// GET /v1/ai/assistant/status?deviceId=<trimmed device id, not percent-encoded>.
ApiResult<AssistantStatusResponse> assistant_status(const ApiClient& client, std::string_view device_id,
                                                    std::optional<std::string_view> access_token);

}  // namespace velto
