#pragma once
// The text of an assistant's answer for the benchmarks: English words drawn from a small list.

#include <iterator>
#include <string>
#include <string_view>

namespace velto::bench {

// About `bytes` of English words in paragraphs of about `paragraph` letters (one without); the
// same `seed` gives the same text.
inline std::string answer_text(size_t bytes, size_t paragraph, unsigned seed) {
  static const char* const kWords[] = {"plan",    "the",    "morning",  "focus", "block",  "before",
                                       "lunch",   "and",    "keep",     "an",    "hour",   "free",
                                       "for",     "review", "steps",    "then",  "gently", "move",
                                       "errands", "to",     "thursday", "with",  "time",   "rest"};
  std::string out;
  out.reserve(bytes + 64);
  size_t in_paragraph = 0;
  unsigned k = seed * 2654435761u + 1;
  while (out.size() < bytes) {
    k = k * 1103515245u + 12345u;
    const std::string_view word = kWords[(k >> 16) % std::size(kWords)];
    out += word;
    in_paragraph += word.size() + 1;
    if (paragraph != 0 && in_paragraph >= paragraph && out.size() < bytes) {
      out += ".\n";
      in_paragraph = 0;
    } else {
      out += ' ';
    }
  }
  out.back() = '.';
  return out;
}

}  // namespace velto::bench
