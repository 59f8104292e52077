/*
 * Wraps service and transport failures into one ApiError variant and picks the text shown for it.
 * The accessors give none for a transport error, and the display text is either the transport
 * description or one of the two service messages.
 */
#include "api/client/api_error.hpp"

#include "calendar/text_scan.hpp"

namespace velto {

std::optional<uint16_t> ApiError::status() const {
  if (const auto* s = service()) return s->status;
  return std::nullopt;
}

std::optional<std::string> ApiError::code() const {
  if (const auto* s = service()) return s->code;
  return std::nullopt;
}

ApiError service_error(uint16_t status, std::optional<std::string> code, std::string message,
                       std::optional<std::string> message_en) {
  return ApiError{ServiceError{status, std::move(code), std::move(message), std::move(message_en)}};
}

ApiError transport_error(TransportError error) { return ApiError{std::move(error)}; }

std::string api_error_display_text(const ApiError& error, bool persian) {
  if (const auto* t = error.transport()) return transport_error_text(*t);
  const auto& s = *error.service();
  // Example: a message_en holding only spaces falls back to message.
  if (persian || !s.message_en || trim_white_space(*s.message_en).empty()) return s.message;
  return *s.message_en;
}

}  // namespace velto
