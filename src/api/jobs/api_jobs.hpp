#pragma once
// The background jobs, one per kind of call. Each builder copies (or takes over) what its call
// needs; the starting code hands the job to the background executor and, except for the
// logout, takes its result back on the UI thread.

#include <optional>
#include <string>
#include <vector>

#include "api/client/api_client.hpp"
#include "api/client/assistant_calls.hpp"
#include "api/client/auth_calls.hpp"
#include "api/jobs/api_job.hpp"
#include "records/account_records.hpp"
#include "records/assistant_records.hpp"
#include "records/daily_time_block.hpp"
#include "records/enums.hpp"

namespace velto {

using VerifyOtpJob = ApiJob<ApiResult<AuthSessionResponse>>;
using RequestOtpJob = ApiJob<ApiResult<OtpRequestResponse>>;
using LoginOrRegisterJob = ApiJob<ApiResult<AuthSessionResponse>>;
using FetchUserJob = ApiJob<ApiResult<CurrentUser>>;
using LogoutJob = ApiJob<void>;
using ProfileUpdateJob = ApiJob<ApiResult<VeltoUser>>;
using RemoveAvatarJob = ApiJob<ApiResult<VeltoUser>>;
using DownloadAvatarJob = ApiJob<ApiResult<std::string>>;
using ListSessionsJob = ApiJob<ApiResult<ActiveSessionsResponse>>;
using RevokeSessionJob = ApiJob<ApiResult<void>>;
using AssistantChatJob = ApiJob<ApiResult<AssistantChatResponse>>;
using AssistantStatusJob = ApiJob<ApiResult<AssistantStatusResponse>>;

// Checks the one-time code; an empty display name is left out of the request.
VerifyOtpJob verify_otp_job(ApiClient client, std::string phone, std::string code, std::string device_id,
                            std::string display_name);
RequestOtpJob request_otp_job(ApiClient client, std::string phone);
// Signs in (or registers) with e-mail and password; the display name may be empty.
LoginOrRegisterJob login_or_register_job(ApiClient client, bool register_account, std::string email,
                                         std::string password, std::string device_id,
                                         std::string display_name, ThemeStyle theme_style,
                                         std::optional<UseCase> use_case,
                                         std::vector<DailyTimeBlock> daily_blocks);
// The current user, with the refreshed credentials when the session was refreshed on the way.
FetchUserJob fetch_user_job(ApiClient client, std::string access_token, std::string refresh_token,
                            std::optional<std::string> session_id);
// Ends the session at the service; whatever comes back is dropped inside the job.
LogoutJob logout_job(ApiClient client, std::string refresh_token);
// Sends the device id and the display name only.
ProfileUpdateJob push_display_name_job(ApiClient client, std::string access_token, std::string device_id,
                                       std::string display_name);
// Sends the device id and whichever of use case, style and daily blocks are given; never the
// display name or the locale.
ProfileUpdateJob push_profile_job(ApiClient client, std::string access_token, std::string device_id,
                                  std::optional<UseCase> use_case, std::optional<ThemeStyle> theme_style,
                                  std::optional<std::vector<DailyTimeBlock>> daily_blocks);
RemoveAvatarJob remove_avatar_job(ApiClient client, std::string access_token);
// The photo's bytes, from the address as it was given.
DownloadAvatarJob download_avatar_job(ApiClient client, std::string photo_address);
ListSessionsJob list_sessions_job(ApiClient client, std::string access_token);
RevokeSessionJob revoke_session_job(ApiClient client, std::string access_token,
                                    std::string device_session_id);
// One chat message with its context (the plan snapshot is moved into the call); without an
// access token the request goes without authorisation.
AssistantChatJob assistant_chat_job(ApiClient client, AssistantChatRequest request,
                                    std::optional<std::string> access_token);
AssistantStatusJob assistant_status_job(ApiClient client, std::string device_id,
                                        std::optional<std::string> access_token);

}  // namespace velto
