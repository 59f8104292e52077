/*
 * Builds each background job by moving the client copy and the call's inputs into a lambda that
 * the job owns, so the job can run later on a pool thread with nothing borrowed from its caller.
 * Each lambda turns its owned strings into the views or optionals that the call functions take,
 * and makes one call. The job drops the lambda once it has run. The name passed with each job is
 * the one reported if that job is ever run twice.
 */
#include "api/jobs/api_jobs.hpp"

#include <utility>

#include "api/client/profile_calls.hpp"

namespace velto {

namespace {

// The view points into a string held by a lambda, and that lambda stays alive until its call
// returns, so the view is good for the whole call; nullopt maps to nullopt, never to an empty
// view.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

}  // namespace

VerifyOtpJob verify_otp_job(ApiClient client, std::string phone, std::string code, std::string device_id,
                            std::string display_name) {
  return VerifyOtpJob("verify_otp_job",
                      [client = std::move(client), phone = std::move(phone), code = std::move(code),
                       device_id = std::move(device_id), display_name = std::move(display_name)] {
                        std::optional<std::string_view> name;
                        // `name` views the captured string rather than copying it, which is enough
                        // because the capture outlives the call.
                        if (!display_name.empty()) name = display_name;
                        return verify_otp(client, phone, code, device_id, name);
                      });
}

RequestOtpJob request_otp_job(ApiClient client, std::string phone) {
  return RequestOtpJob("request_otp_job", [client = std::move(client), phone = std::move(phone)] {
    return request_otp(client, phone);
  });
}

LoginOrRegisterJob login_or_register_job(ApiClient client, bool register_account, std::string email,
                                         std::string password, std::string device_id,
                                         std::string display_name, ThemeStyle theme_style,
                                         std::optional<UseCase> use_case,
                                         std::vector<DailyTimeBlock> daily_blocks) {
  return LoginOrRegisterJob(
      "login_or_register_job",
      [client = std::move(client), register_account, email = std::move(email), password = std::move(password),
       device_id = std::move(device_id), display_name = std::move(display_name), theme_style, use_case,
       daily_blocks = std::move(daily_blocks)] {
        // Unlike verify_otp_job, no empty check is made here: an empty display name goes through
        // as an empty view.
        return login_or_register(client, register_account, email, password, std::string_view(display_name),
                                 device_id, theme_style, use_case, daily_blocks);
      });
}

FetchUserJob fetch_user_job(ApiClient client, std::string access_token, std::string refresh_token,
                            std::optional<std::string> session_id) {
  return FetchUserJob("fetch_user_job",
                      [client = std::move(client), access_token = std::move(access_token),
                       refresh_token = std::move(refresh_token), session_id = std::move(session_id)] {
                        // A missing session id stays missing rather than becoming an empty id.
                        return fetch_current_user(client, access_token, refresh_token, view(session_id));
                      });
}

LogoutJob logout_job(ApiClient client, std::string refresh_token) {
  return LogoutJob("logout_job", [client = std::move(client), refresh_token = std::move(refresh_token)] {
    logout(client, refresh_token);
  });
}

ProfileUpdateJob push_display_name_job(ApiClient client, std::string access_token, std::string device_id,
                                       std::string display_name) {
  // Only the display name is set; every other field keeps the value that a default-constructed
  // ProfileChanges gives it.
  ProfileChanges changes;
  changes.display_name = std::move(display_name);
  return ProfileUpdateJob(
      "push_display_name_job",
      [client = std::move(client), access_token = std::move(access_token), device_id = std::move(device_id),
       changes = std::move(changes)] { return update_profile(client, access_token, device_id, changes); });
}

ProfileUpdateJob push_profile_job(ApiClient client, std::string access_token, std::string device_id,
                                  std::optional<UseCase> use_case, std::optional<ThemeStyle> theme_style,
                                  std::optional<std::vector<DailyTimeBlock>> daily_blocks) {
  // The changes are filled in before the lambda is made, so the job holds one ProfileChanges by
  // value. Fields passed as nullopt stay unset: given only a theme_style, only theme_style is set.
  ProfileChanges changes;
  changes.use_case = use_case;
  changes.theme_style = theme_style;
  changes.daily_blocks = std::move(daily_blocks);
  return ProfileUpdateJob(
      "push_profile_job",
      [client = std::move(client), access_token = std::move(access_token), device_id = std::move(device_id),
       changes = std::move(changes)] { return update_profile(client, access_token, device_id, changes); });
}

RemoveAvatarJob remove_avatar_job(ApiClient client, std::string access_token) {
  return RemoveAvatarJob("remove_avatar_job",
                         [client = std::move(client), access_token = std::move(access_token)] {
                           return remove_avatar(client, access_token);
                         });
}

DownloadAvatarJob download_avatar_job(ApiClient client, std::string photo_address) {
  return DownloadAvatarJob("download_avatar_job",
                           [client = std::move(client), photo_address = std::move(photo_address)] {
                             return download_avatar(client, photo_address);
                           });
}

// The remaining builders follow the same pattern: a by-value capture of the client and the token,
// then one call.
ListSessionsJob list_sessions_job(ApiClient client, std::string access_token) {
  return ListSessionsJob("list_sessions_job",
                         [client = std::move(client), access_token = std::move(access_token)] {
                           return list_active_sessions(client, access_token);
                         });
}

RevokeSessionJob revoke_session_job(ApiClient client, std::string access_token,
                                    std::string device_session_id) {
  return RevokeSessionJob("revoke_session_job",
                          [client = std::move(client), access_token = std::move(access_token),
                           device_session_id = std::move(device_session_id)] {
                            return revoke_session(client, access_token, device_session_id);
                          });
}

AssistantChatJob assistant_chat_job(ApiClient client, AssistantChatRequest request,
                                    std::optional<std::string> access_token) {
  return AssistantChatJob("assistant_chat_job", [client = std::move(client), request = std::move(request),
                                                 access_token = std::move(access_token)]() mutable {
    // The lambda is mutable so that the captured request can be moved into the call instead of
    // copied; that is sound because ApiJob calls its lambda at most once.
    return assistant_chat(client, view(access_token), std::move(request));
  });
}

AssistantStatusJob assistant_status_job(ApiClient client, std::string device_id,
                                        std::optional<std::string> access_token) {
  return AssistantStatusJob(
      "assistant_status_job",
      [client = std::move(client), device_id = std::move(device_id), access_token = std::move(access_token)] {
        return assistant_status(client, device_id, view(access_token));
      });
}

}  // namespace velto
