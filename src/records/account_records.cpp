/*
 * Reads and writes the account and session records through the generic record readers and writers,
 * with each function passing one type to read_from_value, read_from_bytes, read_answer_text or
 * write_compact_text. Only the profile answer reader has its own logic: after a full parse shows
 * the body is JSON, it pulls the body's "user" member with a JsonPullReader.
 */
#include "records/account_records.hpp"

namespace velto {

ReadResult<VeltoUser> velto_user_from_value(const JsonValue& value) { return read_from_value<VeltoUser>(value); }

ReadResult<VeltoUser> velto_user_from_text(std::string_view bytes) { return read_from_bytes<VeltoUser>(bytes); }

std::optional<std::size_t> velto_user_field_visitor(std::string_view key) {
  return record_field_index<VeltoUser>(key);
}

ReadResult<VeltoUser> velto_user_answer_from_text(std::string_view body) {
  auto parsed = parse_json_text(body);
  // A body that does not parse is read as JSON null, so the caller gets the same type error that
  // read_answer_text gives.
  if (!parsed) return read_from_value<VeltoUser>(JsonValue(nullptr));
  // Without an object holding "user", the whole body is the account, read by the answer rules.
  if (!parsed->is_object() || !parsed->contains("user")) return read_answer_text<VeltoUser>(body);
  try {
    JsonPullReader reader(body, false, kValueDepthLimit);
    reader.peek();
    reader.begin_object();
    bool first = true;
    std::string key;
    std::optional<VeltoUser> user;
    while (reader.next_key(first, key)) {
      reader.expect_colon();
      if (key != "user") {
        // Other members are skipped and not read into any record.
        reader.skip_value();
        continue;
      }
      // A second "user" key fails as a duplicate field.
      if (user) throw_read_error(json_detail::duplicate_field_message(key));
      VeltoUser read{};
      JsonCodec<VeltoUser>::read(reader, read);
      user = std::move(read);
    }
    // The first parse found a "user" key, so the loop has set user by this point.
    return std::move(*user);
  } catch (ReadFailure& failure) {
    // Positions are dropped so these errors match the other answer readers.
    failure.error.position.reset();
    return std::unexpected(std::move(failure.error));
  }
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
  // expiresInSec and isNewUser are not kept.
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

ReadResult<std::vector<ActiveSessionDto>> active_sessions_from_value(const JsonValue& value) {
  return read_from_value<std::vector<ActiveSessionDto>>(value);
}

}  // namespace velto
