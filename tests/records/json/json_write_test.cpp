/*
 * Checks the JSON text writer in both directions: string escaping, compact and pretty layouts, the
 * step-by-step JsonTextWriter, and shortest-form double formatting. The string and double cases
 * are parsed back with parse_json_text, so each written text must also read back to the value it
 * came from. The layout cases compare against whole expected strings, so any whitespace change
 * fails them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/json_text.hpp"

namespace velto {
namespace {

TEST(JsonWrite, StringsEscapeOnlyQuoteBackslashAndControlCharacters) {
  struct Case {
    std::string raw;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"plain", R"("plain")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x7f", "\"\x7f\""},
      // Persian with a zero-width non-joiner, and an emoji: written as their UTF-8 bytes.
      {"جمع\u200Cبندی 😀", "\"جمع\u200Cبندی 😀\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.raw);
    EXPECT_EQ(out, c.written);
    // Reading the output back proves the escaping loses nothing. An ASSERT inside the loop ends
    // the whole test, so later cases are skipped once one case fails to parse.
    auto back = parse_json_text(out);
    ASSERT_TRUE(back) << out;
    EXPECT_EQ(back->get<std::string>(), c.raw);
  }
}

TEST(JsonWrite, CompactAndPrettyLayouts) {
  const JsonValue v = *parse_json_text(R"({"a":1,"b":[],"c":{},"d":[true,null,{"e":"f"}],"g":-2.5})");
  EXPECT_EQ(json_compact_text(v), R"({"a":1,"b":[],"c":{},"d":[true,null,{"e":"f"}],"g":-2.5})");
  // The pretty layout indents two spaces per level and writes ": " after each key. Empty
  // containers stay on one line as [] and {} even when nested.
  EXPECT_EQ(json_pretty_text(v),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": [],\n"
            "  \"c\": {},\n"
            "  \"d\": [\n"
            "    true,\n"
            "    null,\n"
            "    {\n"
            "      \"e\": \"f\"\n"
            "    }\n"
            "  ],\n"
            "  \"g\": -2.5\n"
            "}");
  EXPECT_EQ(json_pretty_text(JsonValue::object()), "{}");
  EXPECT_EQ(json_pretty_text(JsonValue::array()), "[]");
}

TEST(JsonWrite, WriterComposesDocumentsAtAnIndentLevel) {
  // Starting at indent level 1, the inner lines get four spaces and the closing brace gets two,
  // but the opening brace is not indented. The result can therefore be spliced in after a key that
  // already sits at that depth.
  JsonTextWriter w(JsonLayout::Pretty, 1);
  w.begin_object();
  w.key("n");
  w.integer(-3);
  w.key("list");
  w.begin_array();
  // The largest unsigned 64-bit value is written exactly, digit for digit.
  w.unsigned_integer(18446744073709551615u);
  // raw_value inserts the given text as an element, unchanged and unchecked.
  w.raw_value("{}");
  w.end_array();
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\n"
            "    \"n\": -3,\n"
            "    \"list\": [\n"
            "      18446744073709551615,\n"
            "      {}\n"
            "    ]\n"
            "  }");
}

TEST(JsonWrite, DoublesAreShortestAndReadBackEqual) {
  struct Case {
    double d;
    std::string text;
  };
  // Integral values keep ".0" so they read back as doubles. The cases fix where exponent form
  // begins: 123456789012345.0 stays positional but 1e16 does not, and 0.0001 stays positional
  // while 1.5e-7 switches.
  const std::vector<Case> cases = {
      {45.0, "45.0"},   {0.1, "0.1"},       {-2.5, "-2.5"},       {1e20, "1e20"},
      {1.5e-7, "1.5e-7"}, {0.0001, "0.0001"}, {-0.0, "-0.0"},      {123456789012345.0, "123456789012345.0"},
      {1e16, "1e16"},   {1.8446744073709552e19, "1.8446744073709552e19"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_json_double(c.d), c.text);
    auto back = parse_json_text(c.text);
    ASSERT_TRUE(back) << c.text;
    // Double equality treats -0.0 and 0.0 as equal, so only the text comparison above checks the
    // sign of zero.
    EXPECT_EQ(back->get<double>(), c.d);
  }
  // JSON has no infinity, so non-finite doubles are written as null.
  EXPECT_EQ(format_json_double(std::numeric_limits<double>::infinity()), "null");
}

}  // namespace
}  // namespace velto
