// Feeds arbitrary bytes to every reader of the service's answers (parsed first, then read,
// and read straight from the body text), to the stored-session reader, and turns every
// assistant action that reads into the record it proposes. The same bytes also go in as the
// error body of an answer whose status is not a success.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <variant>

#include "api/client/api_client.hpp"
#include "calendar/assistant_apply.hpp"
#include "core/utf8.hpp"
#include "records/account_records.hpp"
#include "records/assistant_records.hpp"
#include "records/sync_records.hpp"

namespace {

using namespace velto;

void check(bool ok) {
  if (!ok) std::abort();
}

void apply_actions(const AssistantChatResponse& chat) {
  static const AppPreferences prefs{};
  AssistantApplyContext context{"2025-01-15", 1736899200000, "user", "new-id"};
  PlannerItem loaded;
  loaded.id = "item-1";
  const PlannerItem items[] = {loaded};
  for (const AssistantAction& action : chat.actions) {
    std::optional<AssistantSlotCandidate> none;
    auto check_item = [](const AssistantProposal& p) {
      if (const auto* item = std::get_if<PlannerItem>(&p)) {
        if (item->start_minute) check(*item->start_minute >= 0 && *item->start_minute <= 1439);
        check(item->duration_minutes == 45 ||
              (item->duration_minutes >= 15 && item->duration_minutes <= 720));
      }
    };
    check_item(assistant_proposal(action, none, items, prefs, context));
    for (const AssistantSlotCandidate& candidate : action.candidates) {
      check_item(assistant_proposal(action, candidate, items, prefs, context));
    }
  }
}

// An answer with a status outside 200..299 and `body`: its service error, however it is judged.
void judge_error_body(std::string_view body, uint16_t status) {
  const HttpResponse answer{status, {}, std::string(body)};
  const std::string text = answer_text(answer);
  check(is_valid_utf8(text));
  const ApiError error = error_from_answer(status, text, "sync pull");
  check(error.is_service() && error.status() == status);
  const ServiceError& s = *error.service();
  check(is_valid_utf8(s.message) && (!s.code || is_valid_utf8(*s.code)) &&
        (!s.message_en || is_valid_utf8(*s.message_en)));
  if (!parse_json_text(text)) {
    // Not JSON: nothing is read from it.
    check(!s.code && !s.message_en && s.message == "sync pull (" + std::to_string(status) + ")");
  }
  for (bool persian : {false, true}) check(is_valid_utf8(api_error_display_text(error, persian)));
  // The forms that judge a whole answer give the same error.
  auto as_value = check_json_response(answer, "sync pull");
  check(!as_value && as_value.error() == error);
  auto as_record = check_json_response<SyncPullResponse>(answer, "sync pull", sync_pull_response_from_text);
  check(!as_record && as_record.error() == error);
}

template <class T, class FromValue, class FromText>
void read_both(const std::optional<JsonValue>& value, std::string_view body, FromValue from_value,
               FromText from_text) {
  if (value) (void)from_value(*value);
  (void)from_text(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);

  std::optional<JsonValue> value;
  if (auto parsed = parse_json_text(body)) value = std::move(*parsed);

  read_both<AuthSessionResponse>(value, body, auth_session_response_from_value,
                                 auth_session_response_from_text);
  read_both<OtpRequestResponse>(value, body, otp_request_response_from_value, otp_request_response_from_text);
  read_both<ActiveSessionsResponse>(value, body, active_sessions_response_from_value,
                                    active_sessions_response_from_text);
  read_both<SyncPullResponse>(value, body, sync_pull_response_from_value, sync_pull_response_from_text);
  read_both<SyncPushResponse>(value, body, sync_push_response_from_value, sync_push_response_from_text);
  read_both<ScheduleResponse>(value, body, schedule_response_from_value, schedule_response_from_text);
  read_both<AssistantStatusResponse>(value, body, assistant_status_response_from_value,
                                     assistant_status_response_from_text);

  if (value) {
    (void)velto_user_from_value(*value);
    (void)linked_methods_from_value(*value);
    (void)active_session_from_value(*value);
    (void)active_sessions_from_value(*value);
    (void)sync_change_item_from_value(*value);
    (void)sync_accepted_op_from_value(*value);
    (void)sync_conflict_op_from_value(*value);
    (void)assistant_meta_from_value(*value);
    (void)assistant_suggestion_from_value(*value);
    (void)slot_candidate_from_value(*value);
    if (auto actions = assistant_actions_from_value(*value))
      apply_actions(AssistantChatResponse{"", "", "", {}, *actions});
    if (auto chat = assistant_chat_response_from_value(*value)) apply_actions(*chat);
  }
  if (auto chat = assistant_chat_response_from_text(body)) apply_actions(*chat);

  (void)velto_user_answer_from_text(body);

  // The first byte picks the status (any outside the successes, 0 to 765).
  uint16_t status = size > 0 ? static_cast<uint16_t>(data[0] * 3) : 500;
  if (status >= 200 && status <= 299) status += 300;
  judge_error_body(body, status);

  // The stored session: what reads must write back to text that reads to the same record.
  (void)velto_user_from_text(body);
  (void)linked_methods_from_text(body);
  if (auto creds = stored_credentials_from_bytes(body)) {
    auto again = stored_credentials_from_bytes(stored_credentials_to_text(*creds));
    check(again.has_value() && *again == *creds);
  }
  return 0;
}
