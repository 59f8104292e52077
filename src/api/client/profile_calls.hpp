#pragma once
// Profile, photo and device calls: each is one exchange with the service, never retried and
// never followed by a refresh (a 401 comes back as an ordinary Service error).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/client/api_client.hpp"
#include "records/account_records.hpp"
#include "records/daily_time_block.hpp"
#include "records/enums.hpp"

namespace velto {

// The most a profile photo download may hold.
inline constexpr std::size_t kAvatarDownloadLimit = 5 * 1024 * 1024;

// What a profile update changes; every member left none stays out of the body.
struct ProfileChanges {
  std::optional<std::string> display_name;  // sent unchanged
  std::optional<Locale> locale;
  std::optional<UseCase> use_case;
  std::optional<ThemeStyle> theme_style;
  std::optional<std::vector<DailyTimeBlock>> daily_blocks;  // sent even when empty
};

// PATCH /v1/auth/me with {deviceId, displayName?, locale?, useCase?, themeStyle?, dailyBlocks?}.
ApiResult<VeltoUser> update_profile(const ApiClient& client, std::string_view access_token,
                                    std::string_view device_id, const ProfileChanges& changes);
// The same in two steps, for a caller that tells the answer's status from its body: the request,
// giving the answer as it came (any status; the Transport error when there was none), and the
// judging of that answer as update_profile judges it.
ApiResult<HttpResponse> send_profile_update(const ApiClient& client, std::string_view access_token,
                                            std::string_view device_id, const ProfileChanges& changes);
ApiResult<VeltoUser> profile_update_answer(const HttpResponse& answer);

// POST /v1/auth/me/avatar with {imageBase64: the data URL as given}.
ApiResult<VeltoUser> upload_avatar(const ApiClient& client, std::string_view access_token,
                                   std::string_view image_data_url);

// DELETE /v1/auth/me/avatar.
ApiResult<VeltoUser> remove_avatar(const ApiClient& client, std::string_view access_token);

// GET /v1/auth/sessions.
ApiResult<ActiveSessionsResponse> list_active_sessions(const ApiClient& client,
                                                       std::string_view access_token);

// DELETE /v1/auth/sessions/<id>, the id percent-encoded as one path segment, so no id can
// reach another path. Any 2xx answer is success, whatever its body.
ApiResult<void> revoke_session(const ApiClient& client, std::string_view access_token,
                               std::string_view session_id);

// A text as one path segment: every byte but ASCII letters, digits, "-", ".", "_" and "~"
// percent-encoded (upper-case hex); the dots of "." and ".." are encoded too, so the
// segment is never a dot segment.
std::string encode_path_segment(std::string_view text);

// The address a photo download goes to: an address beginning "http://" or "https://"
// (exact bytes) unchanged; anything else is appended to base_url after one "/", with its
// own leading slashes removed.
std::string resolve_avatar_address(const ApiClient& client, std::string_view photo_address);

// GET of the resolved address with no header of its own (no Authorization). A 2xx answer
// gives the body's bytes, at most 5 MB (more is a Transport body error). Any other status
// gives a Service error (code "download_failed", "Avatar download failed (<status>)")
// without reading the body. Redirects follow http and https only.
ApiResult<std::string> download_avatar(const ApiClient& client, std::string_view photo_address);

}  // namespace velto
