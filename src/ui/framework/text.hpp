#pragma once
// The text system the layout and the painters call: measuring (with height for width) and
// shaping one line from coloured runs. The window host implements it with its shaping
// library; tests use FixedAdvanceTextSystem (testing.hpp).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/framework/color.hpp"
#include "ui/framework/style.hpp"

namespace velto::ui {

// The size of a block of text laid out with a style.
struct TextMetrics {
  float width = 0;   // the widest line
  float height = 0;  // lines × line height
  int lines = 1;
};

struct Underline {
  float thickness = 1;
  Hsla color;
};

// A run of `length` bytes of the shaped text with its own font and colour.
struct TextRun {
  size_t length = 0;
  std::string family;
  int weight = 400;
  Hsla color;
  std::optional<Underline> underline;
  bool strikethrough = false;
};

struct ShapedGlyph {
  float x = 0;        // left edge from the line's left edge
  size_t index = 0;   // byte index of its character in the source text
  float advance = 0;  // width
  bool rtl = false;   // part of a right-to-left run: its character begins at its right edge
};

// One shaped line. Glyphs are in visual order; `native` holds the host's shaped data for painting.
struct ShapedLine {
  std::string text;
  float font_size = 16;
  float width = 0;
  bool rtl = false;  // from the first strong character
  std::vector<ShapedGlyph> glyphs;
  std::vector<TextRun> runs;
  std::shared_ptr<const void> native;

  size_t length() const { return text.size(); }
  // The x of byte index i (x-for-index): where the character starting at i begins, its right
  // edge in a right-to-left run; a character inside a ligature gets its share of the ligature.
  float x_for_index(size_t i) const;
  // The index nearest to x, between glyphs (closest-index, used for caret placement). In a line
  // holding right-to-left glyphs, the character boundary whose x lies nearest.
  size_t closest_index_for_x(float x) const;
  // The index of the glyph under x, scanning from the last glyph (index-for-x).
  size_t index_for_x(float x) const;
};

// Text a person, a file or the service wrote (a title, a name, a note, a chat message), ready
// to be put into a label: wrapped in a first-strong isolate (U+2068 … U+2069), so it takes its
// own direction from its first strong letter and neither it nor the label around it is
// reordered by the other ("Overlaps «مدرسه» (08:00–14:00)" keeps its times after the title).
// An empty text stays empty.
std::string isolated(std::string_view text);
// isolated() for a text that ends its label: the isolate is left open, and the label's end
// closes it. Where a label is cut with "…" inside that text, the mark then takes the text's
// direction and stands where the text is cut, also in a label running the other way (a closed
// isolate puts the mark at the other end of what is left of the text, beside its start).
std::string isolated_at_end(std::string_view text);

// A label that reads in the interface's direction whatever script the texts put into it are in:
// a mark of that direction (U+200E or U+200F) ahead of it. "🔒 " and an isolated Persian title
// read left to right in an English row (the lock at the left) and right to left in a Persian
// one. An empty label stays empty.
std::string in_direction(std::string_view label, bool right_to_left);

// The direction of the first strong letter of `text` (isolated parts skipped): right to left
// for the Persian, Arabic and Hebrew scripts and their relatives and the right-to-left marks,
// left to right for the other letters and the left-to-right mark; none when it has none.
// Only the first `span` bytes are looked at: no more of a label than kDirectionSpan is ever
// laid out, so a letter past them shows nowhere (and a megabyte of emoji costs no more than a
// page). A text field, which shows any part of its text, looks at all of it.
enum class TextDirection : uint8_t { None, LeftToRight, RightToLeft };
inline constexpr size_t kDirectionSpan = 64 * 1024;
TextDirection text_direction(std::string_view text, size_t span = kDirectionSpan);

// The start of `text` that a label cut to one line ("…") is drawn from: its first kCutLineSpan
// bytes (fewer where that would split a character), or all of a shorter text. No more of such a
// label than kDirectionSpan is laid out, and the start still runs past that, so the label is
// drawn, measured and cut as the whole text would be; a view puts this start into the label
// instead of a copy of the whole title, and building it costs the same for a title of 50 MB
// as for one of a line. Labels that wrap, or show a text whole, take the text itself.
inline constexpr size_t kCutLineSpan = 4 * kDirectionSpan;
std::string_view cut_line_start(std::string_view text);

class TextSystem {
 public:
  virtual ~TextSystem() = default;
  // Lays `text` out with `style`; with a wrap width, lines break at it (when the style wraps).
  virtual TextMetrics measure(std::string_view text, const TextStyle& style,
                              std::optional<float> wrap_width) = 0;
  // The width of the widest unbreakable piece (the text's minimum content width when wrapping).
  virtual float min_content_width(std::string_view text, const TextStyle& style) = 0;
  // Shapes one line from runs whose lengths add up to the text's length.
  virtual ShapedLine shape_line(std::string_view text, float font_size, std::span<const TextRun> runs) = 0;
  // `text` is held by a shared buffer that nothing changes while it is held (text_shared): a
  // text system may keep it and know the text at its address without reading it again.
  virtual void share_text(const std::shared_ptr<const std::string>& text) { (void)text; }
  // Goes up whenever a measure handed out earlier no longer holds (a text first measured from an
  // estimate of its lines, whose lines have since been broken): a layout made before must measure
  // its texts again.
  virtual uint64_t measure_generation() const { return 0; }
  // Whether a measure of `text` may have changed since the measure generation was `generation`:
  // a layout made then measures again only the texts this says (true when not known).
  virtual bool measure_changed_since(std::string_view text, uint64_t generation) const {
    (void)text;
    return generation != measure_generation();
  }
};

}  // namespace velto::ui
