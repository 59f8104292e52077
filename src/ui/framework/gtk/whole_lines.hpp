#pragma once
// A long text shown whole (TextStyle::whole) is broken into lines lazily, as far as the lines in
// sight need: its height is that of the lines broken from its start and an estimate for the rest
// (from the bytes left and the bytes a line took so far). Lines in sight far past those are
// broken from a line start near where the estimate puts them, and lines scrolled back to before
// those are broken up to where they begin, to meet them; the text's last lines are broken to its
// end and end on the last line of the box it is shown in. The height stays what it was
// first estimated at until the lines show it wrong: once the lines from the text's start reach
// its end it is theirs, and where lines run on past it the estimate is made again.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/framework/gtk/line_breaking.hpp"

namespace velto::ui::gtk {

// Breaks `count` more lines of one text (fewer at its end) from `from` into `out`, each as it is
// drawn, the text taken to end at byte `end`; returns where the next one starts.
using BreakLines =
    std::function<LineStart(const LineStart& from, size_t count, size_t end, std::vector<std::string>& out)>;

class WholeLines {
 public:
  // Lines in sight up to this far past the lines broken on from a line start are broken on
  // from there; further ones are broken from a new line start near where they are estimated,
  // half this distance before them when they lie just before lines broken (a view scrolled
  // back), else kLinesAhead before them.
  static constexpr size_t kLinesFar = 256;
  // Lines broken past the last in sight, so that a scroll of a few lines finds them broken.
  static constexpr size_t kLinesAhead = 16;
  // Stretches kept for a text besides the one from its start (the oldest go first).
  static constexpr size_t kMostStretches = 8;
  // How far before a place a line start is looked for.
  static constexpr size_t kSafeStartWindow = 2048;
  // As many lines as any text can be broken into.
  static constexpr size_t kMostLines = size_t{1} << 24;

  // The lines of `text` (which reads right to left when `right_to_left`), with the first
  // `first` of them broken. A text whose height is already estimated (from its lines at another
  // width) is given it as `estimate` and breaks none: its height and where its lines fall are
  // taken from the estimate until lines broken from its start show them.
  WholeLines(std::string_view text, bool right_to_left, const BreakLines& breaker, size_t first,
             size_t estimate = 0);

  // The lines the text is as tall as: all of them once those from its start reach its end, else
  // an estimate (see above).
  size_t height() const { return height_; }
  // Lines [first, last) of a box of `box_lines` lines, each as it is drawn, broken as far as
  // they need (and kLinesAhead more); a line not broken is empty. Where the box's last line is
  // in sight and the text runs on past it, up to kLinesFar more lines are broken towards its
  // end. The views last until the next call.
  std::vector<std::string_view> lines(std::string_view text, const BreakLines& breaker, size_t first,
                                      size_t last, size_t box_lines);
  bool right_to_left() const { return right_to_left_; }
  // About how many bytes the broken lines hold.
  size_t bytes() const { return bytes_; }

 private:
  // Lines broken one after the other from a line start, each as it is drawn as a paragraph of
  // its own.
  struct Stretch {
    size_t first = 0;  // the line of the box its first line is drawn on
    size_t total = 0;  // for the text's last lines: the lines of the box they end
    std::vector<std::string> lines;
    LineStart start;  // where its first line starts
    LineStart next;   // where the line after them starts
  };
  // Breaks `count` more lines of `s`, and makes the height again where they show it wrong.
  void break_on(Stretch& s, const BreakLines& breaker, size_t count);
  // Those broken from the text's start and an estimate for the rest.
  size_t estimated_lines() const;
  double bytes_per_line() const;
  // A line start at or shortly before `byte`: a paragraph's start, else a break opportunity.
  LineStart line_start_near(std::string_view text, size_t byte) const;
  // Lines scrolled back to just before stretch `index`: broken from about `before` lines before
  // it to where it starts, placed to end where it begins, and its lines taken in. Where that
  // reaches back to the lines broken from the text's start, those are broken on to it instead.
  Stretch& met_stretch(std::string_view text, const BreakLines& breaker, size_t index, size_t before);
  // The stretch that holds lines [first, last) of a box of `total` lines, broken as far as they
  // need.
  const Stretch& stretch_for(std::string_view text, const BreakLines& breaker, size_t first, size_t last,
                             size_t total);

  size_t text_size_ = 0;
  bool right_to_left_ = false;
  std::vector<Stretch> stretches_;  // the first from the text's start
  size_t bytes_ = 0;
  size_t height_ = 0;
  size_t estimate_ = 0;  // the height given, while no line from the start is broken
};

}  // namespace velto::ui::gtk
