#include "records/account_records.hpp"

namespace velto {

ReadResult<VeltoUser> velto_user_from_value(const JsonValue& value) { return read_from_value<VeltoUser>(value); }

ReadResult<VeltoUser> velto_user_from_text(std::string_view bytes) { return read_from_bytes<VeltoUser>(bytes); }

std::optional<std::size_t> velto_user_field_visitor(std::string_view key) {
  return record_field_index<VeltoUser>(key);
}

ReadResult<LinkedMethods> linked_methods_from_value(const JsonValue& value) {
  return read_from_value<LinkedMethods>(value);
}

ReadResult<LinkedMethods> linked_methods_from_text(std::string_view bytes) {
  return read_from_bytes<LinkedMethods>(bytes);
}

ReadResult<StoredCredentials> stored_credentials_from_bytes(std::string_view bytes) {
  return read_from_bytes<StoredCredentials>(bytes);
}

std::string stored_credentials_to_text(const StoredCredentials& credentials) {
  return write_compact_text(credentials);
}

StoredCredentials stored_credentials_from_auth(const AuthSessionResponse& answer) {
  return StoredCredentials{answer.access_token, answer.refresh_token, answer.session_id, answer.user};
}

ReadResult<AuthSessionResponse> auth_session_response_from_value(const JsonValue& value) {
  return read_from_value<AuthSessionResponse>(value);
}
ReadResult<AuthSessionResponse> auth_session_response_from_text(std::string_view body) {
  return read_answer_text<AuthSessionResponse>(body);
}

ReadResult<OtpRequestResponse> otp_request_response_from_value(const JsonValue& value) {
  return read_from_value<OtpRequestResponse>(value);
}
ReadResult<OtpRequestResponse> otp_request_response_from_text(std::string_view body) {
  return read_answer_text<OtpRequestResponse>(body);
}

ReadResult<ActiveSessionsResponse> active_sessions_response_from_value(const JsonValue& value) {
  return read_from_value<ActiveSessionsResponse>(value);
}
ReadResult<ActiveSessionsResponse> active_sessions_response_from_text(std::string_view body) {
  return read_answer_text<ActiveSessionsResponse>(body);
}

ReadResult<ActiveSessionDto> active_session_from_value(const JsonValue& value) {
  return read_from_value<ActiveSessionDto>(value);
}

}  // namespace velto
