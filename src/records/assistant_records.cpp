/*
 * Instantiates the generic readers for the assistant's answers: whole answers from a parsed value
 * or from body text, and the nested parts (the optional identity and the suggestion, action and
 * slot lists) from a parsed value. It includes account_records.hpp for read_answer_text, which the
 * two text readers use so that repeated record keys fail and errors carry no position.
 */
#include "records/assistant_records.hpp"

#include "records/account_records.hpp"

namespace velto {

ReadResult<AssistantStatusResponse> assistant_status_response_from_value(const JsonValue& value) {
  return read_from_value<AssistantStatusResponse>(value);
}
ReadResult<AssistantChatResponse> assistant_chat_response_from_value(const JsonValue& value) {
  return read_from_value<AssistantChatResponse>(value);
}

ReadResult<AssistantStatusResponse> assistant_status_response_from_text(std::string_view body) {
  return read_answer_text<AssistantStatusResponse>(body);
}
ReadResult<AssistantChatResponse> assistant_chat_response_from_text(std::string_view body) {
  return read_answer_text<AssistantChatResponse>(body);
}

ReadResult<std::optional<QuoliAssistantMeta>> assistant_meta_from_value(const JsonValue& value) {
  return read_from_value<std::optional<QuoliAssistantMeta>>(value);
}
ReadResult<std::vector<AssistantSuggestion>> assistant_suggestion_from_value(const JsonValue& value) {
  return read_from_value<std::vector<AssistantSuggestion>>(value);
}
ReadResult<std::vector<AssistantAction>> assistant_actions_from_value(const JsonValue& value) {
  return read_from_value<std::vector<AssistantAction>>(value);
}
ReadResult<std::vector<AssistantSlotCandidate>> slot_candidate_from_value(const JsonValue& value) {
  return read_from_value<std::vector<AssistantSlotCandidate>>(value);
}

}  // namespace velto
