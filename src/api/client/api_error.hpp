#pragma once
// The error of every API call, and its text for the user.
//
// A `Service` error means the service answered, but not with the expected record: a status
// outside 200..299 (read from the error body), or a success answer that did not read as the
// record (code "decode_error"). A `Transport` error means there was no usable answer.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "api/client/http_transport.hpp"

namespace velto {

struct ServiceError {
  uint16_t status = 0;
  std::optional<std::string> code;
  std::string message;
  std::optional<std::string> message_en;

  bool operator==(const ServiceError&) const = default;
};

struct ApiError {
  std::variant<ServiceError, TransportError> kind;

  bool is_service() const { return std::holds_alternative<ServiceError>(kind); }
  bool is_transport() const { return std::holds_alternative<TransportError>(kind); }
  // Null for the other kind.
  const ServiceError* service() const { return std::get_if<ServiceError>(&kind); }
  const TransportError* transport() const { return std::get_if<TransportError>(&kind); }
  // The HTTP status of a service error; none for a transport error.
  std::optional<uint16_t> status() const;
  // The code of a service error; none otherwise.
  std::optional<std::string> code() const;

  bool operator==(const ApiError&) const = default;
};

template <class T>
using ApiResult = std::expected<T, ApiError>;

ApiError service_error(uint16_t status, std::optional<std::string> code, std::string message,
                       std::optional<std::string> message_en = std::nullopt);
ApiError transport_error(TransportError error);

// The text shown for an error. Transport: the client's description (the same English text
// in both languages). Service: `message` in Persian, or when `message_en` is none or blank;
// otherwise `message_en` as it came.
std::string api_error_display_text(const ApiError& error, bool persian);

}  // namespace velto
