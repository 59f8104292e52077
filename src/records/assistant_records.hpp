/*
 * Declares the assistant answer records and, through their RecordTraits, how each is read from
 * JSON: each member's key, the member order of the array form, and what an absent key does. Each
 * traits table lists fields in member order, and array_min is how many leading elements an array
 * form must hold. A required field must be present, a default field keeps the member's initializer
 * when absent, and an optional field reads absent or null as none. Nested records and lists are
 * read through their own traits.
 */
#pragma once
// The service's answers for the planning assistant: its status (identity and starter
// prompts) and its answer to one chat message (reply and proposed changes with their time
// slots). They are only read, never written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/json_record.hpp"

namespace velto {

// How the service describes the assistant. Read and kept, not used.
struct QuoliAssistantMeta {
  // All six strings read as empty text when their keys are absent, because every field in the
  // traits is a default field.
  std::string id;
  std::string name_fa;
  std::string name_en;
  std::string mascot;
  std::string tagline_fa;
  std::string tagline_en;

  bool operator==(const QuoliAssistantMeta&) const = default;
};

// One starter prompt.
struct AssistantSuggestion {
  // Each label and prompt comes as an fa and an en text, and the traits below require all five
  // members.
  std::string id;
  std::string label_fa;
  std::string label_en;
  std::string prompt_fa;
  std::string prompt_en;

  bool operator==(const AssistantSuggestion&) const = default;
};

// One proposed time slot.
struct AssistantSlotCandidate {
  // The one required member; every other candidate member may be absent.
  std::string date;
  // Absent or null reads as none, so a slot can have a date but no start.
  std::optional<int32_t> start_minute;
  // These four counts read as 0 when absent.
  int32_t planned_minutes_before = 0;
  int32_t capacity_minutes = 0;
  int32_t free_minutes_after = 0;
  int32_t load_percent_after = 0;
  // label and reason read as empty text when absent.
  std::string label;
  std::string reason;

  bool operator==(const AssistantSlotCandidate&) const = default;
};

// One proposed change. An optional member counts as given when present, even as empty text.
struct AssistantAction {
  // In object form only type must be present; id falls back to empty text.
  std::string id;
  std::string type;
  std::optional<std::string> title;
  std::optional<std::string> item_id;
  std::optional<std::string> item_title;
  std::optional<std::string> scheduled_date;
  std::optional<std::string> from_date;
  std::optional<std::string> to_date;
  std::optional<int32_t> start_minute;
  std::optional<int32_t> duration_minutes;
  std::optional<std::string> kind;
  std::optional<JsonValue> priority;  // any value but null, held exactly as read
  // is_pinned and done keep three states: none when absent or null, otherwise the boolean read.
  std::optional<bool> is_pinned;
  std::optional<bool> done;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  std::optional<std::string> level;
  std::optional<int32_t> available_minutes;
  std::optional<std::string> label;
  // reason and candidates default to empty text and an empty list.
  std::string reason;
  std::vector<AssistantSlotCandidate> candidates;

  bool operator==(const AssistantAction&) const = default;
};

// With array_min 0 and no required field, {} reads as enabled false, available false, empty mode,
// no assistant and no suggestions.
struct AssistantStatusResponse {
  bool enabled = false;
  bool available = false;
  std::string mode;
  // Absent or null reads as none; an object is read through QuoliAssistantMeta's traits, where
  // every key may be absent.
  std::optional<QuoliAssistantMeta> assistant;
  std::vector<AssistantSuggestion> suggestions;

  bool operator==(const AssistantStatusResponse&) const = default;
};

// As with the status, {} reads as an answer with empty reply and mode, no assistant and no
// actions.
struct AssistantChatResponse {
  std::string conversation_id;  // empty: the kept conversation id stays
  std::string reply;
  std::string mode;
  std::optional<QuoliAssistantMeta> assistant;
  // Each element is an AssistantAction read through its own traits, in the order the answer gives.
  std::vector<AssistantAction> actions;

  bool operator==(const AssistantChatResponse&) const = default;
};

template <>
struct RecordTraits<QuoliAssistantMeta> {
  static constexpr std::string_view name = "QuoliAssistantMeta";
  // 0 because no member is required, so an empty array gives an all-empty meta.
  static constexpr std::size_t array_min = 0;
  static constexpr auto fields = std::make_tuple(
      default_field("id", &QuoliAssistantMeta::id),
      default_field("nameFa", &QuoliAssistantMeta::name_fa),
      default_field("nameEn", &QuoliAssistantMeta::name_en),
      default_field("mascot", &QuoliAssistantMeta::mascot),
      default_field("taglineFa", &QuoliAssistantMeta::tagline_fa),
      default_field("taglineEn", &QuoliAssistantMeta::tagline_en));
};

template <>
struct RecordTraits<AssistantSuggestion> {
  static constexpr std::string_view name = "AssistantSuggestion";
  // All five members are required, so an array form must hold five elements and an object missing
  // any key fails.
  static constexpr std::size_t array_min = 5;
  static constexpr auto fields = std::make_tuple(
      required_field("id", &AssistantSuggestion::id),
      required_field("labelFa", &AssistantSuggestion::label_fa),
      required_field("labelEn", &AssistantSuggestion::label_en),
      required_field("promptFa", &AssistantSuggestion::prompt_fa),
      required_field("promptEn", &AssistantSuggestion::prompt_en));
};

template <>
struct RecordTraits<AssistantSlotCandidate> {
  static constexpr std::string_view name = "AssistantSlotCandidate";
  // 1 because date, the only required member, must stand first in an array form.
  static constexpr std::size_t array_min = 1;
  static constexpr auto fields = std::make_tuple(
      required_field("date", &AssistantSlotCandidate::date),
      optional_field("startMinute", &AssistantSlotCandidate::start_minute),
      default_field("plannedMinutesBefore", &AssistantSlotCandidate::planned_minutes_before),
      default_field("capacityMinutes", &AssistantSlotCandidate::capacity_minutes),
      default_field("freeMinutesAfter", &AssistantSlotCandidate::free_minutes_after),
      default_field("loadPercentAfter", &AssistantSlotCandidate::load_percent_after),
      default_field("label", &AssistantSlotCandidate::label),
      default_field("reason", &AssistantSlotCandidate::reason));
};

template <>
struct RecordTraits<AssistantAction> {
  static constexpr std::string_view name = "AssistantAction";
  static constexpr std::size_t array_min = 2;  // id and type
  // id is a default field yet sits inside array_min, so an object may omit it but an array form
  // must give it before type.
  static constexpr auto fields = std::make_tuple(
      default_field("id", &AssistantAction::id),
      required_field("type", &AssistantAction::type),
      optional_field("title", &AssistantAction::title),
      optional_field("itemId", &AssistantAction::item_id),
      optional_field("itemTitle", &AssistantAction::item_title),
      optional_field("scheduledDate", &AssistantAction::scheduled_date),
      optional_field("fromDate", &AssistantAction::from_date),
      optional_field("toDate", &AssistantAction::to_date),
      optional_field("startMinute", &AssistantAction::start_minute),
      optional_field("durationMinutes", &AssistantAction::duration_minutes),
      optional_field("kind", &AssistantAction::kind),
      optional_field("priority", &AssistantAction::priority),
      optional_field("isPinned", &AssistantAction::is_pinned),
      optional_field("done", &AssistantAction::done),
      optional_field("notes", &AssistantAction::notes),
      optional_field("date", &AssistantAction::date),
      optional_field("level", &AssistantAction::level),
      optional_field("availableMinutes", &AssistantAction::available_minutes),
      optional_field("label", &AssistantAction::label),
      default_field("reason", &AssistantAction::reason),
      default_field("candidates", &AssistantAction::candidates));
};

template <>
struct RecordTraits<AssistantStatusResponse> {
  static constexpr std::string_view name = "AssistantStatusResponse";
  static constexpr std::size_t array_min = 0;
  static constexpr auto fields = std::make_tuple(
      default_field("enabled", &AssistantStatusResponse::enabled),
      default_field("available", &AssistantStatusResponse::available),
      default_field("mode", &AssistantStatusResponse::mode),
      optional_field("assistant", &AssistantStatusResponse::assistant),
      default_field("suggestions", &AssistantStatusResponse::suggestions));
};

template <>
struct RecordTraits<AssistantChatResponse> {
  static constexpr std::string_view name = "AssistantChatResponse";
  // All five members may be absent, so an array form may be empty or stop after any member.
  static constexpr std::size_t array_min = 0;
  static constexpr auto fields = std::make_tuple(
      default_field("conversationId", &AssistantChatResponse::conversation_id),
      default_field("reply", &AssistantChatResponse::reply),
      default_field("mode", &AssistantChatResponse::mode),
      optional_field("assistant", &AssistantChatResponse::assistant),
      default_field("actions", &AssistantChatResponse::actions));
};

// Whole answers from a parsed value.
ReadResult<AssistantStatusResponse> assistant_status_response_from_value(const JsonValue& value);
ReadResult<AssistantChatResponse> assistant_chat_response_from_value(const JsonValue& value);

// Whole answers from the text of an answer body: repeated record keys fail (see
// read_answer_text in account_records.hpp).
ReadResult<AssistantStatusResponse> assistant_status_response_from_text(std::string_view body);
ReadResult<AssistantChatResponse> assistant_chat_response_from_text(std::string_view body);

// The assistant's identity: JSON null gives none.
ReadResult<std::optional<QuoliAssistantMeta>> assistant_meta_from_value(const JsonValue& value);
// List readers from a parsed JSON array; the first element that fails fails the list.
ReadResult<std::vector<AssistantSuggestion>> assistant_suggestion_from_value(const JsonValue& value);
ReadResult<std::vector<AssistantAction>> assistant_actions_from_value(const JsonValue& value);
// Reads a list of slot candidates, the same list an action holds under candidates.
ReadResult<std::vector<AssistantSlotCandidate>> slot_candidate_from_value(const JsonValue& value);

}  // namespace velto
