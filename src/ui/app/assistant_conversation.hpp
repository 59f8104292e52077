#pragma once
// The controller's side of the conversation with the planning assistant: sending a prompt with
// the recent history and a snapshot of the plan, appending the reply (or a failure entry), the
// assistant's status with its starter suggestions, and starting a new chat.
//
// The conversation lives in memory only. One request runs at a time (`assistant_busy`). Each
// request carries the session generation and the conversation generation it started under:
// after a sign-in or sign-out its completion changes nothing at all (the bump already cleared
// the busy flag, and a newer request may own it); after "New Chat" it only clears the busy flag,
// so a late answer adds no entry and no conversation id to the new conversation.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/assistant_calls.hpp"
#include "ui/app/app_state.hpp"

namespace velto::ui {

// At most this many earlier entries go with a message.
inline constexpr std::size_t kAssistantHistoryTurns = 10;
// At most this many planner items go into the plan snapshot.
inline constexpr std::size_t kAssistantSnapshotItems = 120;

// The history sent with a message: the 10 newest entries that are not failure entries,
// oldest first, as role and content.
std::vector<AssistantHistoryTurn> assistant_history(const std::vector<ChatEntry>& chat);

// The plan as the assistant sees it, keys in this order: todayIso, nowTime, locale,
// calendarSystem, useCase (null when none), dailyBlocks, settings {defaultDailyCapacityMinutes,
// busyDayCapacityMinutes, weekStartDay}, items (the first 120), busyDays, goals.
JsonValue assistant_plan_snapshot(const VeltoApp& app, std::string_view now_hhmm);

// Sends `prompt` (unchanged) with `mode`; nothing happens while a request is in flight or when
// the prompt is blank. Appends the user's entry at once and sets the busy flag; the answer
// appends the reply with its proposals, or a failure entry in the interface language.
void send_assistant_message(VeltoApp& app, AppContext& cx, std::string_view prompt, AssistantMode mode);

// Enter in the prompt input and the send button: sends the trimmed text with the chosen mode and
// clears the input. A blank input, or one typed while a request is in flight, stays as it is.
void submit_assistant_input(VeltoApp& app, AppContext& cx);

// Asks the service for the assistant's status; a success replaces the stored one, a failure
// keeps it silently. Each call starts its own request.
void refresh_assistant_status(VeltoApp& app, AppContext& cx);

// "New Chat": empties the conversation, its id and the applied proposal keys; the mode, the busy
// flag and the prompt input stay. A request still in flight belongs to the old conversation:
// its answer is dropped when it arrives.
void start_new_chat(VeltoApp& app, AppContext& cx);

}  // namespace velto::ui
