/*
 * Builds chat requests to the planning assistant and folds their answers back into the app state.
 * send_assistant_message appends the user's entry and sets assistant_busy. It then builds the
 * history with assistant_history and the plan with assistant_plan_snapshot, and hands the request
 * to a background job. That job's answer reaches finish_chat, which checks the session guard first
 * and the conversation generation second. So start_new_chat only has to bump that counter to drop
 * a late answer's entry, while the answer still releases the busy flag.
 */
#include "ui/app/assistant_conversation.hpp"

#include <algorithm>
#include <utility>

#include "api/client/api_error.hpp"
#include "api/jobs/api_jobs.hpp"
#include "calendar/text_scan.hpp"
#include "core/uuid.hpp"
#include "records/busy_day_wrap_up.hpp"
#include "records/daily_time_block.hpp"
#include "records/goal_board.hpp"
#include "records/planner_item.hpp"
#include "ui/app/app_texts.hpp"

namespace velto::ui {

namespace {

// Without stored credentials the jobs get nullopt as the token instead of one.
std::optional<std::string> access_token_of(const VeltoApp& app) {
  if (!app.credentials) return std::nullopt;
  return app.credentials->access_token;
}

ChatEntry assistant_entry(std::string content, std::vector<AssistantAction> actions, bool is_error,
                          int64_t now_ms) {
  ChatEntry entry;
  // The id is a time-ordered UUIDv7 stamped with the caller's clock reading, the same one used for
  // the entry's moment.
  entry.id = new_uuid_v7_at(now_ms);
  entry.role = "assistant";
  entry.content = std::move(content);
  entry.actions = std::move(actions);
  entry.is_error = is_error;
  return entry;
}

// The answer to one chat request, applied on the UI thread.
void finish_chat(VeltoApp& app, AppContext& cx, const SessionGuard& guard, uint64_t conversation,
                 bool persian, ApiResult<AssistantChatResponse> result) {
  // A sign-in or sign-out since: the bump cleared the flag, and a newer request may own it.
  if (!guard.is_current()) return;
  // Released even when the answer belongs to an older conversation, so sending works again after
  // New Chat.
  app.assistant_busy = false;
  // conversation_generation moves on each start_new_chat; a mismatch means the answer was for a
  // cleared conversation and adds nothing.
  if (conversation == app.conversation_generation) {
    const int64_t now = cx.app().clock().now_unix_ms();
    if (!result) {
      // The failure entry is the localized failure text, then the error's display text in
      // parentheses on a new line; is_error keeps it out of later history.
      std::string text(kAssistantFailureText.pick(persian));
      text += "\n(";
      text += api_error_message(api_error_display_text(result.error(), persian), persian);
      text += ")";
      app.chat.push_back(assistant_entry(std::move(text), {}, true, now));
    } else {
      // An empty id from the service keeps the current one, so the conversation carries on under
      // the id it already had.
      if (!result->conversation_id.empty()) app.conversation_id = std::move(result->conversation_id);
      app.chat.push_back(assistant_entry(std::move(result->reply), std::move(result->actions), false, now));
    }
  }
  // Notifies on every guarded completion, dropped or not, because the busy flag changed either
  // way.
  cx.notify();
}

}  // namespace

std::vector<AssistantHistoryTurn> assistant_history(const std::vector<ChatEntry>& chat) {
  std::vector<AssistantHistoryTurn> turns;
  // Walks from the newest entry back, skipping failure entries, and stops at
  // kAssistantHistoryTurns; with 14 entries, 2 of them failures among the newest, the newest 10
  // others are kept.
  for (auto it = chat.rbegin(); it != chat.rend() && turns.size() < kAssistantHistoryTurns; ++it) {
    if (it->is_error) continue;
    turns.push_back({it->role, it->content});
  }
  // Collected newest first, so reversed to send oldest first.
  std::reverse(turns.begin(), turns.end());
  return turns;
}

JsonValue assistant_plan_snapshot(const VeltoApp& app, std::string_view now_hhmm) {
  const AppPreferences& prefs = app.prefs;
  JsonValue snapshot = JsonValue::object();
  snapshot["todayIso"] = app.today;
  snapshot["nowTime"] = std::string(now_hhmm);
  // Any locale other than En is sent as fa, and any calendar system other than Gregorian as
  // jalali.
  snapshot["locale"] = prefs.locale == Locale::En ? "en" : "fa";
  snapshot["calendarSystem"] = prefs.calendar_system == CalendarSystem::Gregorian ? "gregorian" : "jalali";
  snapshot["useCase"] =
      prefs.use_case ? JsonValue(std::string(spelling(*prefs.use_case))) : JsonValue(nullptr);

  JsonValue blocks = JsonValue::array();
  for (const auto& block : app.daily_blocks) blocks.push_back(daily_block_to_value(block));
  snapshot["dailyBlocks"] = std::move(blocks);

  JsonValue settings = JsonValue::object();
  settings["defaultDailyCapacityMinutes"] = prefs.daily_capacity_minutes;
  settings["busyDayCapacityMinutes"] = prefs.busy_day_capacity_minutes;
  settings["weekStartDay"] = prefs.week_start_day;
  snapshot["settings"] = std::move(settings);

  JsonValue items = JsonValue::array();
  // Only the first kAssistantSnapshotItems items in list order go; blocks, busy days and goals are
  // sent whole.
  const std::size_t item_count = std::min(app.items.size(), kAssistantSnapshotItems);
  for (std::size_t i = 0; i < item_count; ++i) items.push_back(planner_item_to_value(app.items[i]));
  snapshot["items"] = std::move(items);

  JsonValue busy_days = JsonValue::array();
  for (const auto& day : app.busy_days) busy_days.push_back(busy_day_to_value(day));
  snapshot["busyDays"] = std::move(busy_days);

  JsonValue goals = JsonValue::array();
  for (const auto& goal : app.goals) goals.push_back(goal_to_value(goal));
  snapshot["goals"] = std::move(goals);
  return snapshot;
}

void send_assistant_message(VeltoApp& app, AppContext& cx, std::string_view prompt, AssistantMode mode) {
  // Checked before anything is appended, so a refused send leaves the chat untouched.
  if (app.assistant_busy) return;
  if (trim_white_space(prompt).empty()) return;
  // Runs before the history and snapshot are built, so app.today in the request is current.
  follow_today(app, cx.app().clock());

  // Taken before the user's entry is appended, so the prompt travels once, as the message, and not
  // also as the last history turn.
  std::vector<AssistantHistoryTurn> history = assistant_history(app.chat);
  ChatEntry entry;
  entry.id = new_uuid_v7_at(cx.app().clock().now_unix_ms());
  entry.role = "user";
  entry.content = std::string(prompt);
  app.chat.push_back(std::move(entry));
  app.assistant_busy = true;
  cx.notify();

  // One clock reading feeds both request.now and the snapshot's nowTime, so they agree.
  const std::string now = local_time_hhmm(cx.app().clock());
  AssistantChatRequest request;
  request.message = std::string(prompt);
  request.mode = mode;
  request.locale = app.prefs.locale;
  request.calendar_system = app.prefs.calendar_system;
  request.today = app.today;
  request.now = now;
  request.device_id = app.device_id;
  request.history = std::move(history);
  request.plan_snapshot = assistant_plan_snapshot(app, now);
  request.user_name = greeting_name(app);
  request.conversation_id = app.conversation_id;

  const bool persian = app.prefs.locale != Locale::En;
  // Captured at send time for finish_chat to compare against when the answer arrives.
  const SessionGuard guard = SessionGuard::starting_now(app.session_generation);
  const uint64_t conversation = app.conversation_generation;
  cx.spawn_background(assistant_chat_job(app.api, std::move(request), access_token_of(app)),
                      [guard, conversation, persian](VeltoApp& later, ApiResult<AssistantChatResponse> result,
                                                     AppContext& later_cx) {
                        finish_chat(later, later_cx, guard, conversation, persian, std::move(result));
                      });
}

void submit_assistant_input(VeltoApp& app, AppContext& cx) {
  const std::string typed = text_input_text(app.assistant_input.read());
  const std::string_view prompt = trim_white_space(typed);
  // Checked here too, so the input is not cleared when the send would be refused.
  if (prompt.empty() || app.assistant_busy) return;
  const std::string sent(prompt);
  app.assistant_input.update([](TextInput& input, TextInputContext& icx) { text_input_clear(input, icx); });
  send_assistant_message(app, cx, sent, app.assistant_mode);
  cx.notify();
}

void refresh_assistant_status(VeltoApp& app, AppContext& cx) {
  const SessionGuard guard = SessionGuard::starting_now(app.session_generation);
  cx.spawn_background(
      assistant_status_job(app.api, app.device_id, access_token_of(app)),
      [guard](VeltoApp& later, ApiResult<AssistantStatusResponse> result, AppContext& later_cx) {
        // A failure keeps the old status without a notice; an answer from before a sign-in or
        // sign-out is dropped.
        if (!guard.is_current() || !result) return;
        later.assistant_status = std::move(*result);
        later_cx.notify();
      });
}

void start_new_chat(VeltoApp& app, AppContext& cx) {
  app.chat.clear();
  app.conversation_id.reset();
  app.applied_actions.clear();
  // The bump makes an in-flight answer drop its entry in finish_chat; assistant_busy is left
  // alone, so that answer still clears it.
  ++app.conversation_generation;
  cx.notify();
}

}  // namespace velto::ui
