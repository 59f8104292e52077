/*
 * Tests the Regex wrapper together with the UTF-8 and text-scanning helpers. For Regex it covers
 * compiling with error reporting, finding matches from a byte offset with their capture groups,
 * Unicode-aware classes, replacement and a backtracking limit. For the helpers it covers
 * make_valid_utf8 and is_valid_utf8, white space trimming and collapsing, and read_decimal_i32.
 * compile returns an empty optional on a bad pattern; the tests use compile_fixed for their fixed
 * patterns.
 */
#include "calendar/regex.hpp"

#include <gtest/gtest.h>

#include <string>

#include "calendar/text_scan.hpp"

namespace velto {
namespace {

TEST(Regex, CompileReportsBadPatterns) {
  EXPECT_FALSE(Regex::compile("(unclosed").has_value());
  EXPECT_FALSE(Regex::compile("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)").has_value());  // too many groups
  // Nine groups compile and ten do not.
  EXPECT_TRUE(Regex::compile("(a)(b)(c)(d)(e)(f)(g)(h)(i)").has_value());
}

TEST(Regex, GroupsAndOffsets) {
  const Regex re = Regex::compile_fixed(R"((\d+)(x)?\s*(h))");
  // find starts at a byte offset, and the offsets of a match are bytes into the whole text. group
  // returns an empty optional for a group that did not take part or does not exist.
  const auto m = re.find("ab 12 h", 0);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->start(), 3u);
  EXPECT_EQ(m->end(), 7u);
  EXPECT_EQ(m->text(), "12 h");
  EXPECT_EQ(m->group(1), "12");
  EXPECT_FALSE(m->group(2));  // did not take part
  EXPECT_EQ(m->group(3), "h");
  EXPECT_FALSE(m->group(7));  // does not exist
  // An offset past the end of the 7-byte text finds nothing.
  EXPECT_FALSE(re.find("ab 12 h", 8));
}

TEST(Regex, StartOffsetKeepsContextForAnchorsAndLookbehind) {
  // Text before the start offset stays visible. At offset 1 of "a-a" the lookbehind sees the "-"
  // and matches at 2, while "^" matches only at the start of the whole text.
  const Regex re = Regex::compile_fixed(R"((?:^|(?<=-))a)");
  EXPECT_EQ(re.find("a-a", 1)->start(), 2u);
  EXPECT_FALSE(re.find("aa", 1));
}

TEST(Regex, DollarIsTheEndOfTheWholeText) {
  const Regex re = Regex::compile_fixed(R"(x$)");
  EXPECT_TRUE(re.is_match("x"));
  EXPECT_FALSE(re.is_match("x\n"));
}

TEST(Regex, UnicodeClassesAsSpelledOut) {
  // Anchoring the class between ^ and $ makes each one-code-point sample match the class as a
  // whole or not at all.
  const std::string ws = "^" + std::string(kRegexWhiteSpaceClass) + "$";
  const Regex space = Regex::compile_fixed(ws);
  for (const char* s : {" ", "\t", "\n", "\u0085", "\u00a0", "\u1680", "\u2000", "\u200a",
                        "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"}) {
    EXPECT_TRUE(space.is_match(s)) << s;
  }
  for (const char* s : {"\u180e", "\u200b", "\u200c", "\ufeff", "a"}) {
    EXPECT_FALSE(space.is_match(s)) << s;
  }
  const Regex word = Regex::compile_fixed("^" + std::string(kRegexWordClass) + "$");
  for (const char* s : {"a", "\u0628", "_", "\u0301", "\u200c", "\u200d", "\u06f5", "\u2160",
                        "\u24b6"}) {
    EXPECT_TRUE(word.is_match(s)) << s;
  }
  for (const char* s : {"-", " ", "!", "\u00bd", "\u00b2", "\u060c"}) {
    EXPECT_FALSE(word.is_match(s)) << s;
  }
  // With UCP, \d is every decimal digit and case folding is Unicode's.
  EXPECT_TRUE(Regex::compile_fixed(R"(^\d$)").is_match("\u0967"));
  EXPECT_TRUE(Regex::compile_fixed(R"((?i)^k$)").is_match("\u212a"));
}

TEST(Regex, Replace) {
  const Regex re = Regex::compile_fixed(R"((?:^| )!( |$))");
  // Matches do not overlap. The first " ! " takes the space after the first "!", so the second "!"
  // has no space or start before it and stays; the last " !" matches through "$".
  EXPECT_EQ(re.replace_all("a ! ! b !", "_"), "a_! b_");
  EXPECT_EQ(re.replace_first("a ! ! b !", "_"), "a_! b !");
  EXPECT_EQ(re.replace_all("none", "_"), "none");
  // Empty matches step over whole code points.
  const Regex empty = Regex::compile_fixed("x*");
  // An empty match occurs before each code point and at the end. The step past the two-byte letter
  // moves over the whole code point.
  EXPECT_EQ(empty.replace_all("\u0628a", "-"), "-\u0628-a-");
}

TEST(Regex, IllFormedTextFindsNothing) {
  const Regex re = Regex::compile_fixed("a");
  // Text that is not valid UTF-8 gives no match, and replace_all returns it unchanged.
  EXPECT_FALSE(re.find("a\xff"));
  EXPECT_EQ(re.replace_all("a\xff", "b"), "a\xff");
}

TEST(Regex, PathologicalBacktrackingStopsAtTheBudget) {
  const Regex re = Regex::compile_fixed(R"(^(a+)+$)");
  // On 40 "a" followed by "b" the nested quantifier backtracks until the budget stops it, which is
  // reported as no match. Without the "b" it matches.
  EXPECT_FALSE(re.find(std::string(40, 'a') + "b"));
  EXPECT_TRUE(re.find(std::string(40, 'a')));
}

// make_valid_utf8 replaces each maximal ill-formed subpart with U+FFFD. A truncated sequence
// becomes one replacement, while each byte of a surrogate, an overlong form or a value past
// U+10FFFF gets its own. A text is valid exactly when repair leaves it unchanged.
TEST(Utf8, ValidityAndRepair) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"\u0628\U0001F600", "\u0628\U0001F600"},
      {"\xff", "\ufffd"},
      {"a\xc3", "a\ufffd"},
      {"\xe2\x82", "\ufffd"},              // truncated: one maximal subpart
      {"\xe2\x82x", "\ufffdx"},
      {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"},  // surrogate
      {"\xc0\xaf", "\ufffd\ufffd"},          // overlong
      {"\xf4\x90\x80\x80", "\ufffd\ufffd\ufffd\ufffd"},  // beyond U+10FFFF
      {"\xf0\x9f\x98", "\ufffd"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(make_valid_utf8(c.in), c.out);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
    EXPECT_TRUE(is_valid_utf8(make_valid_utf8(c.in)));
  }
}

// trim_white_space strips Unicode white space such as U+3000, U+00A0 and U+2029 but keeps the
// non-joiner U+200C. collapse_white_space also turns inner runs into one space.
TEST(TextScan, WhiteSpaceAndIntegers) {
  EXPECT_EQ(trim_white_space("\u3000 a b\u00a0\t"), "a b");
  EXPECT_EQ(trim_white_space("\u200ca\u200c"), "\u200ca\u200c");
  EXPECT_EQ(trim_white_space(" \u2029 "), "");
  EXPECT_EQ(collapse_white_space("  a \u2003\n b  c "), "a b c");
  EXPECT_EQ(collapse_white_space(" \u0085 "), "");

  const struct {
    const char* in;
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},           {"+9", 9},          {"-30", -30},      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},             {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
      {"-", std::nullopt}, {" 1", std::nullopt}, {"1a", std::nullopt}, {"\u06f1", std::nullopt},
      {"--1", std::nullopt},
  };
  // read_decimal_i32 reads the whole text as one optional sign and ASCII digits within int32
  // range. Anything else, including digits of other scripts, gives nullopt.
  for (const auto& c : cases) EXPECT_EQ(read_decimal_i32(c.in), c.value) << c.in;
}

}  // namespace
}  // namespace velto
