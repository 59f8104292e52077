/*
 * Sends each profile, photo and session call as one request through send_api_request, with headers
 * from request_headers. The answer then becomes a user, a session list or plain success through
 * the shared check helpers. The photo download skips that path: it calls the HTTP client directly,
 * with a size cap and no header of its own, and judges the status itself. update_profile is
 * send_profile_update followed by profile_update_answer, so the one-step and two-step forms judge
 * an answer alike.
 */
#include "api/client/profile_calls.hpp"

namespace velto {

ApiResult<HttpResponse> send_profile_update(const ApiClient& client, std::string_view access_token,
                                            std::string_view device_id, const ProfileChanges& changes) {
  // deviceId always goes in; each other key appears only when that change is set.
  JsonValue body = JsonValue::object();
  body["deviceId"] = std::string(device_id);
  if (changes.display_name) body["displayName"] = *changes.display_name;
  if (changes.locale) body["locale"] = std::string(spelling(*changes.locale));
  if (changes.use_case) body["useCase"] = std::string(spelling(*changes.use_case));
  if (changes.theme_style) body["themeStyle"] = std::string(spelling(*changes.theme_style));
  if (changes.daily_blocks) body["dailyBlocks"] = daily_blocks_to_value(*changes.daily_blocks);
  return send_api_request(client, "PATCH", "/v1/auth/me", request_headers(access_token, true), &body);
}

ApiResult<VeltoUser> profile_update_answer(const HttpResponse& answer) {
  return check_user_response(answer, "Failed to update profile");
}

ApiResult<VeltoUser> update_profile(const ApiClient& client, std::string_view access_token,
                                    std::string_view device_id, const ProfileChanges& changes) {
  auto answer = send_profile_update(client, access_token, device_id, changes);
  // A failure to get any answer passes through unchanged; only an answer that arrived is judged.
  if (!answer) return std::unexpected(std::move(answer.error()));
  return profile_update_answer(*answer);
}

ApiResult<VeltoUser> upload_avatar(const ApiClient& client, std::string_view access_token,
                                   std::string_view image_data_url) {
  JsonValue body = JsonValue::object();
  body["imageBase64"] = std::string(image_data_url);
  auto answer =
      send_api_request(client, "POST", "/v1/auth/me/avatar", request_headers(access_token, true), &body);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return check_user_response(*answer, "Failed to upload avatar");
}

ApiResult<VeltoUser> remove_avatar(const ApiClient& client, std::string_view access_token) {
  auto answer =
      send_api_request(client, "DELETE", "/v1/auth/me/avatar", request_headers(access_token, false));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return check_user_response(*answer, "Failed to remove avatar");
}

ApiResult<ActiveSessionsResponse> list_active_sessions(const ApiClient& client,
                                                       std::string_view access_token) {
  auto answer = send_api_request(client, "GET", "/v1/auth/sessions", request_headers(access_token, false));
  if (!answer) return std::unexpected(std::move(answer.error()));
  return check_json_response<ActiveSessionsResponse>(*answer, "Failed to load active sessions",
                                                     &active_sessions_response_from_text);
}

// "a/b c" becomes "a%2Fb%20c" and ".." becomes "%2E%2E", while "a..b" keeps its dots; each byte of
// a multi-byte character is encoded on its own, so é as 0xC3 0xA9 gives "%C3%A9".
std::string encode_path_segment(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // A segment that is all dots would be read as "this folder" or "the folder above".
  const bool dot_segment = text == "." || text == "..";
  std::string out;
  out.reserve(text.size());
  // Taking each byte as unsigned char keeps c >> 4 and c & 0x0F within 0..15 for bytes above 0x7F,
  // so both index kHex safely.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '~' || (c == '.' && !dot_segment);
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

ApiResult<void> revoke_session(const ApiClient& client, std::string_view access_token,
                               std::string_view session_id) {
  // An empty id gives a path ending in "/".
  const std::string path = "/v1/auth/sessions/" + encode_path_segment(session_id);
  auto answer = send_api_request(client, "DELETE", path, request_headers(access_token, false));
  if (!answer) return std::unexpected(std::move(answer.error()));
  // No parser is given and the value is dropped; only a failure from the check is passed on.
  auto judged = check_json_response(*answer, "Failed to revoke session");
  if (!judged) return std::unexpected(std::move(judged.error()));
  return {};
}

std::string resolve_avatar_address(const ApiClient& client, std::string_view photo_address) {
  if (photo_address.starts_with("http://") || photo_address.starts_with("https://")) {
    return std::string(photo_address);
  }
  while (photo_address.starts_with('/')) photo_address.remove_prefix(1);
  return client.base_url + "/" + std::string(photo_address);
}

ApiResult<std::string> download_avatar(const ApiClient& client, std::string_view photo_address) {
  HttpRequest request;
  request.method = "GET";
  request.url = resolve_avatar_address(client, photo_address);
  request.body_limit = kAvatarDownloadLimit;
  // An answer outside 2xx is not read, so an error page costs no download.
  request.body_only_on_success = true;
  auto answer = client.http_client->perform(request);
  if (!answer) return std::unexpected(transport_error(std::move(answer.error())));
  // The body of such an answer was never read, so only the status goes into the message: 404 gives
  // "Avatar download failed (404)".
  if (answer->status < 200 || answer->status > 299) {
    return std::unexpected(service_error(answer->status, std::string("download_failed"),
                                         "Avatar download failed (" + std::to_string(answer->status) + ")"));
  }
  return std::move(answer->body);
}

}  // namespace velto
