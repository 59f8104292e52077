#pragma once
// Small helpers shared by the answer-record tests.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "records/json_text.hpp"

namespace velto::test {

inline JsonValue json(std::string_view text) { return JsonValue::parse(text); }

// The bare message of a failed read, or a marker when the read succeeded.
template <class R>
std::string error_of(const R& result) {
  return result ? std::string("<read succeeded>") : result.error().message;
}

// Text nested `levels` deep in arrays around a 0.
inline std::string nested_arrays(int levels) {
  return std::string(static_cast<std::size_t>(levels), '[') + "0" + std::string(static_cast<std::size_t>(levels), ']');
}

}  // namespace velto::test
