// The UTF-8 well-formedness check reads eight ASCII bytes at a time: sequences that start,
// straddle or end at those eight-byte steps must be judged as byte by byte.

#include "core/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velto {
namespace {

TEST(Utf8, WellFormednessAtEveryOffsetOfTheWordSteps) {
  struct Case {
    std::string tail;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"\xC3\xA9", true},                          // é
      {"\xD9\x88\xD9\x84\xD8\xAA\xD9\x88", true},  // ولتو
      {"\xE2\x80\x8C", true},                      // zero-width non-joiner
      {"\xF0\x9F\x98\x80", true},                  // an emoji
      {"\x80", false},                             // a lone continuation byte
      {"\xC3", false},                             // cut short at the end
      {"\xE2\x82", false},
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xFF", false},
  };
  for (std::size_t lead = 0; lead < 17; ++lead) {
    for (const Case& c : cases) {
      const std::string text = std::string(lead, 'a') + c.tail + std::string(lead % 5, 'z');
      EXPECT_EQ(is_valid_utf8(text), c.valid) << "lead " << lead << " tail size " << c.tail.size();
    }
  }
}

}  // namespace
}  // namespace velto
