#pragma once
// Breaking a long text into the lines Pango's own wrapping gives it, from one shaping of as much
// of the text as the lines need: left to itself, Pango shapes the rest of a paragraph again for
// every line it breaks, and its cost grows with the square of a paragraph's length. Each line is
// then handed to Pango as a paragraph of its own, as it is drawn: a line that continues a
// paragraph starts with a mark of that paragraph's direction, and the letters on either side of
// a break inside a word keep the forms they take inside it.

#include <pango/pango.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velto::ui::gtk {

// The characters of a text: where each starts (and the end), Pango's break attributes and
// the width each adds to an unwrapped line.
struct Characters {
  std::vector<size_t> starts;
  std::vector<PangoLogAttr> attrs;  // one more than characters
  std::vector<float> advances;
  size_t count() const { return starts.size() - 1; }
};

// The characters of `text` with their break attributes; `laid_out`, a layout of the same text,
// gives the attributes it worked out for itself.
Characters characters_of(std::string_view text, PangoLayout* laid_out = nullptr);
// Adds each glyph's advance in `layout` (of the same text, without a width) to the character
// its cluster starts at.
void add_advances(Characters& c, PangoLayout* layout);
// The narrowest width the characters wrap to: the widest piece between two break
// opportunities (trailing white space left out), where a piece too long to be a word (a run
// that wraps at graphemes) counts only its widest grapheme.
float narrowest_width(const Characters& c, std::string_view text);

// A text that may hold a run without a break opportunity longer than this many characters has
// its lines broken by us; Pango's cost grows with the square of such a run's length.
inline constexpr size_t kLongRun = 48;

// Whether the first strong character of `text` reads right to left (none: left to right).
bool reads_right_to_left(std::string_view text);
// The largest character boundary at or before `n`.
size_t char_floor(std::string_view text, size_t n);
// Where Pango would start a new paragraph inside `text` first (npos: nowhere).
size_t first_paragraph_break(std::string_view text);
// A line without the break that ends its paragraph.
std::string_view without_paragraph_break(std::string_view s);
// The characters of the text a drawn line shows: without the direction marks, isolates and
// joiners added for drawing, nor the white space and line break it ends in.
std::string shown_characters(std::string_view piece);
// Whether a line broken before character `at` of `text` breaks a word whose letters join across
// the break: the letters nearest it on either side, past the marks on them (diacritics, which
// letters join through), join each other.
bool joins_across(const Characters& c, std::string_view text, size_t at);

// Where a line starts, and what it continues.
struct LineStart {
  size_t byte = 0;
  std::string mark;     // the direction mark of the paragraph it continues; empty: it starts one
  bool joined = false;  // it starts inside a word whose letters join across the break
  bool done = false;    // the text ends here
};

// What breaking lines asks of the text system, for one text in one style.
class LineShaper {
 public:
  virtual ~LineShaper() = default;
  // `shaped` (a piece of the text, made ready to lay out) laid out without a width; the caller
  // lets go of it.
  virtual PangoLayout* plain_layout(const std::string& shaped) const = 0;
  // The natural width of `drawn`, a line as it is drawn, laid out on its own.
  virtual float line_width(const std::string& drawn) const = 0;
  // How near a line's end a break is looked at closely (three of the font's average
  // characters), and the width of the hyphen a break inside a word adds.
  virtual float near() const = 0;
  virtual float hyphen() const = 0;
  // Whether the text reads right to left: a piece from inside it is isolated as it is.
  virtual bool right_to_left() const = 0;
};

// Lines broken from one place of a text.
struct BrokenLines {
  // Each line as it is drawn as a paragraph of its own, without the break ending its paragraph.
  std::vector<std::string> lines;
  LineStart next;  // where the line after them starts
  // The last line running on into the next: its text and the next line's as they read (without
  // their paragraph breaks, joined by a space), as a last line cut with an ellipsis is drawn.
  // Empty when the text ends with the last line.
  std::string running_on;
};

// Breaks `count` lines of `text` (fewer at its end) from `from`, at `width`, as Pango wraps them:
// at the last break opportunity whose line fits, near the line's end judged from the line shaped
// again as Pango does; a word too wide for a line breaks between graphemes. Paths, dates and
// Latin words inside Persian text keep their own order (isolated as the whole text is). One
// shaping serves every line: of `budget` bytes first, and more, up to `most` bytes from `from`,
// until each line is followed by two more (the last ones a piece ends in may break otherwise
// once the text after them is seen). A text cut at `most` keeps the lines it holds.
BrokenLines break_lines(std::string_view text, const LineShaper& shaper, float width, const LineStart& from,
                        size_t count, size_t budget, size_t most);

}  // namespace velto::ui::gtk
