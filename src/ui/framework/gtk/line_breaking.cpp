#include "ui/framework/gtk/line_breaking.hpp"

#include <fribidi.h>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

#include "ui/framework/gtk/bidi_isolation.hpp"

namespace velto::ui::gtk {

namespace {

constexpr std::string_view kLeftToRightMark = "\u200E";
constexpr std::string_view kRightToLeftMark = "\u200F";
constexpr std::string_view kJoiner = "\u200D";
constexpr std::string_view kHyphen = "\u2010";

// Whether a line broken before character `at` breaks a word (a run wrapped between graphemes).
bool inside_word(const Characters& c, size_t at) {
  return at > 0 && at < c.count() && !c.attrs[at].is_line_break && !c.attrs[at].is_mandatory_break;
}

// Characters [from, to) of `c`, `line` in text, as they are drawn as a paragraph of their own:
// as Pango draws a line of a word it breaks, the line ends in a hyphen where its break adds one,
// and the letters on either side of the break keep the forms they take inside the word (a
// zero-width joiner stands for the letter across the break).
std::string drawn_line(const Characters& c, std::string_view text, std::string_view line, size_t from,
                       size_t to) {
  std::string out;
  out.reserve(line.size() + 6);
  if (joins_across(c, text, from)) out += kJoiner;
  out += line;
  if (to < c.count() && c.attrs[to].break_inserts_hyphen) {
    out += kHyphen;
  } else if (joins_across(c, text, to)) {
    out += kJoiner;
  }
  return out;
}

// How Pango decides where a wrapped line ends, for lines broken from one shaping of the text.
struct LineFit {
  float width = 0;
  // Pango looks closely (shapes the line again) at break opportunities nearer than this to the
  // line's end: three average characters of the font.
  float near = 0;
  float sure = 0;    // how far a line shaped again can differ from the one shaping (see choose)
  float hyphen = 0;  // the width of the hyphen a break inside a word adds
  // The width of characters [from, to) laid out as a line of their own, as it is drawn (see
  // drawn_line).
  std::function<float(size_t from, size_t to)> line_width;
};

// Where lines start (character indices) when the characters are wrapped at `fit.width` as
// Pango wraps them: at the last break opportunity whose line fits (a line's trailing white
// space and the hyphen a break inside a word adds taken into account; near the line's end
// judged from the line shaped again, as Pango does); for a word too wide for a line of its
// own, at the last grapheme that fits (one at least). Stops at `most` lines.
std::vector<size_t> line_starts(const Characters& c, const LineFit& fit, size_t most) {
  std::vector<size_t> starts{0};
  const size_t n = c.count();
  // The width the line [start, k) counts with a break at k: its trailing white character left
  // out, the hyphen added.
  auto counted = [&](size_t start, size_t k, float sum) {
    if (k < n && c.attrs[k].break_inserts_hyphen) return sum + fit.hyphen;
    if (k > start && c.attrs[k - 1].is_white) return sum - c.advances[k - 1];
    return sum;
  };
  // The last break opportunity of `kind` after `start` that Pango would take: far enough inside
  // the line on the widths of the one shaping, or near its end and fitting when shaped again;
  // the first one is taken when none fits. `fits` tells whether the one chosen fits.
  auto choose = [&](size_t start, bool graphemes, bool& fits) {
    size_t best = 0;
    fits = false;
    float sum = 0;
    for (size_t k = start + 1; k <= n; ++k) {
      sum += c.advances[k - 1];
      const bool mandatory = k < n && c.attrs[k].is_mandatory_break;
      const bool opportunity =
          k == n || mandatory || (graphemes ? c.attrs[k].is_char_break : c.attrs[k].is_line_break);
      const float w = counted(start, k, sum);
      const float plain = std::min(w, sum);
      // Past the line's end no word fits (and no more need be looked at: a run without a break
      // is not scanned to its end); at least one grapheme is taken.
      if (plain > fit.width + fit.near && (best != 0 || !graphemes)) break;
      if (!opportunity) continue;
      // Shaped again, a line differs from the widths of the one shaping by less than `sure`
      // (kerning, joining forms at its end): only breaks nearer than that are shaped again.
      if (w < fit.width - fit.sure) {
        best = k;
        fits = true;
      } else if (w > fit.width + fit.sure) {
        if (best == 0) best = k;
      } else {
        const bool shaped_fits = fit.line_width(start, k) <= fit.width;
        if (best == 0 || shaped_fits) {
          best = k;
          fits = shaped_fits;
        }
      }
      if (mandatory) break;
    }
    return best;
  };
  size_t start = 0;
  float x = 0;
  for (size_t ch = 0; ch < n && starts.size() < most; ++ch) {
    if (ch > start && c.attrs[ch].is_mandatory_break) {
      starts.push_back(ch);
      start = ch;
      x = 0;
    }
    x += c.advances[ch];
    if (c.attrs[ch].is_white || x <= fit.width || ch == start) continue;
    bool fits = false;
    size_t at = choose(start, false, fits);
    // A word too wide for the line breaks between its graphemes.
    if (!fits) at = choose(start, true, fits);
    if (at == 0 || at >= n) break;
    starts.push_back(at);
    start = at;
    x = 0;
    ch = at - 1;
  }
  return starts;
}

// The byte of `text` that byte `at` of `shaped` (`text` with isolate marks added) shows.
size_t unshaped_byte(std::string_view shaped, std::string_view text, size_t at) {
  if (shaped.size() == text.size()) return at;
  size_t j = 0;
  for (size_t i = 0; i < at && i < shaped.size();) {
    const size_t n = static_cast<size_t>(g_utf8_next_char(shaped.data() + i) - (shaped.data() + i));
    if (j < text.size() && text.compare(j, n, shaped.substr(i, n)) == 0) j += n;
    i += n;
  }
  return j;
}

// How lines of `c` (characters of `shaped`) are fitted to `width`: lines shaped again are kept
// in `widths`, so that lines met again (a run of one letter) are shaped once.
LineFit fit_lines(const Characters& c, const std::string& shaped, float width, const LineShaper& shaper,
                  std::unordered_map<std::string, float>& widths) {
  LineFit fit;
  fit.width = std::max(width, 0.0f);
  fit.near = shaper.near();
  fit.sure = fit.near;
  fit.hyphen = shaper.hyphen();
  fit.line_width = [&c, &shaped, &widths, &shaper](size_t first, size_t end) {
    std::string_view line = std::string_view(shaped).substr(c.starts[first], c.starts[end] - c.starts[first]);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    std::string drawn = drawn_line(c, shaped, line, first, end);
    auto found = widths.find(drawn);
    if (found != widths.end()) return found->second;
    if (widths.size() > 4096) widths.clear();
    const float w = shaper.line_width(drawn);
    widths.emplace(std::move(drawn), w);
    return w;
  };
  return fit;
}

// `piece` of `text`, from byte `from` of it, made ready to shape: Latin runs isolated as the
// whole text has them, so a piece from inside a Persian text is isolated by the text's direction
// rather than by its own start.
std::string shaped_piece(std::string_view piece, size_t from, bool right_to_left) {
  if (from == 0) return isolate_left_to_right_runs(piece);
  const std::string_view mark = right_to_left ? kRightToLeftMark : kLeftToRightMark;
  std::string shaped = isolate_left_to_right_runs(std::string(mark).append(piece));
  shaped.erase(0, mark.size());
  return shaped;
}

bool is_white(char b) { return b == ' ' || b == '\t'; }

}  // namespace

Characters characters_of(std::string_view text, PangoLayout* laid_out) {
  Characters c;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    c.starts.push_back(static_cast<size_t>(p - text.data()));
    const char* next = g_utf8_find_next_char(p, end);
    p = next == nullptr ? end : next;
  }
  c.starts.push_back(text.size());
  c.attrs.resize(c.starts.size());
  if (laid_out != nullptr) {
    gint n = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(laid_out, &n);
    if (static_cast<size_t>(n) == c.attrs.size()) {
      std::copy(attrs, attrs + n, c.attrs.begin());
      return c;
    }
  }
  pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_get_default(),
                      c.attrs.data(), static_cast<int>(c.attrs.size()));
  return c;
}

void add_advances(Characters& c, PangoLayout* layout) {
  c.advances.assign(c.count(), 0.0f);
  if (c.count() == 0) return;
  // The runs of each line as laid out: an iterator would also work out every run's extents.
  for (GSList* l = pango_layout_get_lines_readonly(layout); l != nullptr; l = l->next) {
    for (GSList* r = static_cast<PangoLayoutLine*>(l->data)->runs; r != nullptr; r = r->next) {
      const auto* run = static_cast<const PangoGlyphItem*>(r->data);
      const PangoGlyphString* gs = run->glyphs;
      for (int i = 0; i < gs->num_glyphs; ++i) {
        const auto byte = static_cast<size_t>(run->item->offset + gs->log_clusters[i]);
        auto at = std::upper_bound(c.starts.begin(), c.starts.end() - 1, byte);
        const size_t ch = static_cast<size_t>(at - c.starts.begin()) - 1;
        c.advances[std::min(ch, c.count() - 1)] +=
            static_cast<float>(gs->glyphs[i].geometry.width) / PANGO_SCALE;
      }
    }
  }
}

float narrowest_width(const Characters& c, std::string_view text) {
  float widest = 0, piece = 0, trailing = 0, grapheme = 0, widest_grapheme = 0;
  size_t chars = 0;
  auto end_piece = [&] {
    widest_grapheme = std::max(widest_grapheme, grapheme);
    widest = std::max(widest, chars > kLongRun ? widest_grapheme : piece - trailing);
    piece = trailing = grapheme = widest_grapheme = 0;
    chars = 0;
  };
  for (size_t ch = 0; ch < c.count(); ++ch) {
    if (ch > 0 && (c.attrs[ch].is_line_break || c.attrs[ch].is_mandatory_break)) end_piece();
    if (c.attrs[ch].is_cursor_position) {
      widest_grapheme = std::max(widest_grapheme, grapheme);
      grapheme = 0;
    }
    const char b = text[c.starts[ch]];
    const bool space = b == ' ' || b == '\t' || b == '\n' || b == '\r';
    piece += c.advances[ch];
    grapheme += c.advances[ch];
    trailing = space ? trailing + c.advances[ch] : 0;
    ++chars;
  }
  end_piece();
  return widest;
}

bool reads_right_to_left(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
    FriBidiCharType type = fribidi_get_bidi_type(c);
    if (FRIBIDI_IS_STRONG(type)) return FRIBIDI_IS_RTL(type);
    p = g_utf8_next_char(p);
  }
  return false;
}

size_t char_floor(std::string_view text, size_t n) {
  if (n >= text.size()) return text.size();
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Looked for a character at a time (memchr), which a megabyte's scan can afford.
size_t first_paragraph_break(std::string_view text) {
  size_t at = std::min(text.find('\n'), text.find('\r'));
  return std::min(at, text.substr(0, at == std::string_view::npos ? text.size() : at)
                          .find("\xE2\x80\xA9"));  // U+2029 paragraph separator
}

std::string_view without_paragraph_break(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  if (s.ends_with("\xE2\x80\xA9")) s.remove_suffix(3);  // U+2029 paragraph separator
  return s;
}

std::string shown_characters(std::string_view piece) {
  std::string out;
  for (size_t i = 0; i < piece.size();) {
    const size_t n = static_cast<size_t>(g_utf8_next_char(piece.data() + i) - (piece.data() + i));
    const gunichar c = g_utf8_get_char(piece.data() + i);
    if (c != 0x200E && c != 0x200F && !(c >= 0x2066 && c <= 0x2069)) out.append(piece.substr(i, n));
    i += n;
  }
  while (!out.empty() &&
         (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  // The joiners and hyphens standing for the rest of a word broken between the lines.
  if (out.starts_with(kJoiner)) out.erase(0, kJoiner.size());
  if (out.ends_with(kJoiner) || out.ends_with(kHyphen)) out.erase(out.size() - 3);
  return out;
}

bool joins_across(const Characters& c, std::string_view text, size_t at) {
  if (!inside_word(c, at)) return false;
  auto joining = [&](size_t ch) {
    return fribidi_get_joining_type(g_utf8_get_char(text.data() + c.starts[ch]));
  };
  // Marks on a letter (diacritics) are transparent to joining: the letters they sit on join.
  size_t before = at - 1;
  while (before > 0 && FRIBIDI_IS_JOIN_SKIPPED(joining(before))) --before;
  size_t after = at;
  while (after + 1 < c.count() && FRIBIDI_IS_JOIN_SKIPPED(joining(after))) ++after;
  return FRIBIDI_JOINS_LEFT(joining(before)) && FRIBIDI_JOINS_RIGHT(joining(after));
}

BrokenLines break_lines(std::string_view text, const LineShaper& shaper, float width, const LineStart& from,
                        size_t count, size_t budget, size_t most) {
  BrokenLines out;
  out.next = from;
  if (from.done || count == 0) return out;
  const std::string_view rest = text.substr(from.byte);
  most = std::min(most, rest.size());
  budget = std::min(budget, most);
  for (;;) {
    const size_t n = char_floor(rest, budget);
    const bool whole = n >= rest.size();
    const std::string_view piece = rest.substr(0, n);
    const std::string shaped = shaped_piece(piece, from.byte, shaper.right_to_left());
    PangoLayout* plain = shaper.plain_layout(shaped);
    Characters c = characters_of(shaped, plain);
    add_advances(c, plain);
    g_object_unref(plain);
    std::unordered_map<std::string, float> widths;
    const std::vector<size_t> starts = line_starts(c, fit_lines(c, shaped, width, shaper, widths), count + 2);
    // The piece ends anywhere: its last line, and where the one before it ends, may be broken
    // otherwise once the text after them is seen. Lines followed by two more are sure. More text
    // is taken at the rate these lines took it.
    if (!whole && starts.size() < count + 2 && budget < most) {
      const double per_line =
          static_cast<double>(n) / static_cast<double>(std::max<size_t>(starts.size() - 1, 1));
      const auto wanted = static_cast<size_t>(per_line * static_cast<double>(count + 2) * 1.25);
      budget = std::min(std::max({budget * 2, wanted, n + 1}), most);
      continue;
    }
    const size_t kept = std::min(starts.size(), count);
    auto byte_of = [&](size_t line) { return line < starts.size() ? c.starts[starts[line]] : shaped.size(); };
    auto line_at = [&](size_t line) {
      return std::string_view(shaped).substr(byte_of(line), byte_of(line + 1) - byte_of(line));
    };
    std::string mark = from.mark;
    for (size_t k = 0; k < kept; ++k) {
      // Each line on its own, as it is drawn, without the break that ends its paragraph; a line
      // that continues a paragraph starts with a mark of that paragraph's direction.
      const std::string_view line = line_at(k);
      const bool starts_paragraph = k == 0 ? from.mark.empty() : c.attrs[starts[k]].is_mandatory_break != 0;
      if (starts_paragraph) mark = reads_right_to_left(line) ? kRightToLeftMark : kLeftToRightMark;
      // A wrapped line's trailing white space takes no room, as in Pango's own wrapping; kept,
      // it would make the line too wide for its paragraph and send its last word to a line of
      // its own.
      const bool wrapped = k + 1 < starts.size() && !c.attrs[starts[k + 1]].is_mandatory_break;
      std::string_view kept_line = without_paragraph_break(line);
      while (wrapped && !kept_line.empty() && is_white(kept_line.back())) kept_line.remove_suffix(1);
      std::string drawn = starts_paragraph ? std::string() : mark;
      if (k == 0 && from.joined) drawn += kJoiner;
      drawn += drawn_line(c, shaped, kept_line, starts[k], wrapped ? starts[k + 1] : c.count());
      out.lines.push_back(std::move(drawn));
    }
    if (kept >= starts.size() && whole) {
      out.next = LineStart{text.size(), {}, false, true};
      return out;
    }
    if (kept > 0) {
      const bool continues =
          kept == 1 ? !from.mark.empty() : c.attrs[starts[kept - 1]].is_mandatory_break == 0;
      out.running_on = continues ? mark : std::string();
      out.running_on += without_paragraph_break(line_at(kept - 1));
      out.running_on += ' ';
      out.running_on += without_paragraph_break(line_at(kept));
    }
    // Where the next line starts; a text cut short of it goes on after the piece.
    const size_t at = kept < starts.size() ? c.starts[starts[kept]] : shaped.size();
    out.next.byte = from.byte + unshaped_byte(shaped, piece, at);
    out.next.mark = kept < starts.size() && c.attrs[starts[kept]].is_mandatory_break ? std::string() : mark;
    out.next.joined = kept < starts.size() && joins_across(c, shaped, starts[kept]);
    out.next.done = false;
    return out;
  }
}

}  // namespace velto::ui::gtk
