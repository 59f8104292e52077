#include "ui/framework/gtk/whole_lines.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velto::ui::gtk {

WholeLines::WholeLines(std::string_view text, bool right_to_left, const BreakLines& breaker, size_t first,
                       size_t estimate)
    : text_size_(text.size()), right_to_left_(right_to_left) {
  stretches_.emplace_back();
  if (estimate > 0 && first == 0) {
    estimate_ = estimate;
    height_ = estimate;
    return;
  }
  break_on(stretches_.front(), breaker, first);
  height_ = estimated_lines();
}

void WholeLines::break_on(Stretch& s, const BreakLines& breaker, size_t count) {
  const size_t before = s.lines.size();
  s.next = breaker(s.next, count, text_size_, s.lines);
  for (size_t k = before; k < s.lines.size(); ++k) bytes_ += s.lines[k].size() + sizeof(std::string);
  if (height_ == 0 || s.total != 0) return;  // not measured yet; the text's last lines end the box
  const Stretch& start = stretches_.front();
  if (&s == &start) {
    // Broken to the end from the start: the text is as tall as its lines. Broken past the
    // height without reaching the end: the estimate was short.
    if (s.next.done || s.lines.size() >= height_) height_ = estimated_lines();
  } else if (!s.next.done && s.first + s.lines.size() >= height_) {
    // Lines broken on from near where they were estimated run past the height.
    height_ = s.first + s.lines.size() +
              std::max<size_t>(1, static_cast<size_t>(std::ceil(static_cast<double>(text_size_ - s.next.byte) /
                                                                bytes_per_line())));
  }
}

size_t WholeLines::estimated_lines() const {
  const Stretch& start = stretches_.front();
  if (start.next.done) return start.lines.size();
  return start.lines.size() +
         std::max<size_t>(1, static_cast<size_t>(std::ceil(static_cast<double>(text_size_ - start.next.byte) /
                                                           bytes_per_line())));
}

double WholeLines::bytes_per_line() const {
  const Stretch& start = stretches_.front();
  if (start.lines.empty() && estimate_ > 0) {
    return std::max(1.0, static_cast<double>(text_size_) / static_cast<double>(estimate_));
  }
  return std::max(1.0, static_cast<double>(start.next.byte) /
                           static_cast<double>(std::max<size_t>(start.lines.size(), 1)));
}

std::vector<std::string_view> WholeLines::lines(std::string_view text, const BreakLines& breaker,
                                                size_t first, size_t last, size_t box_lines) {
  const Stretch& stretch = stretch_for(text, breaker, first, last, box_lines);
  // Lines broken to the text's end where the box was measured from an estimate end on the box's
  // last line when that is in sight: the view scrolled to its end shows the text's end.
  size_t at = stretch.first;
  if (stretch.next.done && last >= box_lines) {
    at = box_lines > stretch.lines.size() ? box_lines - stretch.lines.size() : 0;
  }
  std::vector<std::string_view> out;
  out.reserve(last > first ? last - first : 0);
  for (size_t k = first; k < last; ++k) {
    out.push_back(k >= at && k - at < stretch.lines.size() ? std::string_view(stretch.lines[k - at])
                                                           : std::string_view());
  }
  return out;
}

LineStart WholeLines::line_start_near(std::string_view text, size_t byte) const {
  LineStart start;
  byte = char_floor(text, std::min(byte, text.size()));
  // A paragraph that starts shortly before is broken from its start, as its own lines are.
  const size_t window = std::min<size_t>(byte, kSafeStartWindow);
  const std::string_view before = text.substr(byte - window, window);
  const size_t paragraph = before.find_last_of("\n\r");
  if (paragraph != std::string_view::npos) {
    start.byte = byte - window + paragraph + 1;
    return start;
  }
  // Otherwise at the last break opportunity before `byte` Pango finds in a few lines' text, or,
  // in a run without one, at a grapheme boundary; the line continues a paragraph in the text's
  // direction.
  if (byte == 0) return start;
  const size_t from = char_floor(text, byte - window);
  const std::string_view span = text.substr(from, byte - from);
  Characters c = characters_of(span);
  size_t at = 0;
  for (size_t ch = c.count(); ch-- > 1;) {
    if (c.attrs[ch].is_line_break) {
      at = ch;
      break;
    }
  }
  for (size_t ch = c.count(); at == 0 && ch-- > 1;) {
    if (c.attrs[ch].is_cursor_position) at = ch;
  }
  start.byte = from + c.starts[at];
  start.mark = right_to_left_ ? "\u200F" : "\u200E";
  start.joined = joins_across(c, span, at);
  return start;
}

WholeLines::Stretch& WholeLines::met_stretch(std::string_view text, const BreakLines& breaker, size_t index,
                                             size_t before) {
  Stretch below = std::move(stretches_[index]);
  stretches_.erase(stretches_.begin() + static_cast<std::ptrdiff_t>(index));
  const size_t end = below.start.byte;
  const size_t from =
      end - std::min(end, static_cast<size_t>(static_cast<double>(before) * bytes_per_line()));
  auto add_bytes = [&](const std::vector<std::string>& lines, size_t k) {
    for (; k < lines.size(); ++k) bytes_ += lines[k].size() + sizeof(std::string);
  };
  Stretch& start = stretches_.front();
  Stretch s;
  s.start = s.next = line_start_near(text, from);
  // The text taken to end where the lines below begin: its last line ends there, as theirs
  // begins (a line start is a break opportunity or a paragraph's start).
  if (s.next.byte > start.next.byte && s.next.byte < end) s.next = breaker(s.next, kMostLines, end, s.lines);
  if (!start.next.done && (s.next.byte <= start.next.byte || s.lines.size() >= below.first)) {
    // Back to the lines broken from the text's start (or further than the box has lines for):
    // those are broken on to where the lines below begin and take them in. Where the estimate
    // put those otherwise, they and what follows them move to follow on (the text's height
    // changes by as much).
    const size_t had = start.lines.size();
    if (start.next.byte < end) start.next = breaker(start.next, kMostLines, end, start.lines);
    add_bytes(start.lines, had);
    const auto moved = static_cast<std::ptrdiff_t>(start.first + start.lines.size()) -
                       static_cast<std::ptrdiff_t>(below.first);
    start.lines.insert(start.lines.end(), std::make_move_iterator(below.lines.begin()),
                       std::make_move_iterator(below.lines.end()));
    start.next = below.next;
    if (start.next.done) {
      height_ = start.lines.size();
    } else {
      height_ =
          static_cast<size_t>(std::max<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(height_) + moved));
      for (Stretch& o : stretches_) {
        if (&o != &start && o.total == 0 && o.first > below.first) {
          o.first =
              static_cast<size_t>(std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(o.first) + moved));
        }
      }
    }
    return start;
  }
  add_bytes(s.lines, 0);
  s.first = below.first - s.lines.size();
  s.lines.insert(s.lines.end(), std::make_move_iterator(below.lines.begin()),
                 std::make_move_iterator(below.lines.end()));
  s.next = below.next;
  s.total = below.total;
  stretches_.push_back(std::move(s));
  return stretches_.back();
}

const WholeLines::Stretch& WholeLines::stretch_for(std::string_view text, const BreakLines& breaker,
                                                   size_t first, size_t last, size_t total) {
  // A stretch that holds the first line serves; else one that ends a little before it is broken
  // on to the lines and kLinesAhead more (as a scroll nears its end, its next lines are broken in
  // one go), unless another begins between them: the lines before that one meet it (below).
  auto reaches = [&](const Stretch& s) {
    return first >= s.first && first <= s.first + s.lines.size() + kLinesFar &&
           (s.total == 0 || s.total == total);
  };
  auto runs_into_another = [&](const Stretch& s) {
    return std::any_of(stretches_.begin(), stretches_.end(), [&](const Stretch& o) {
      return &o != &s && o.first > first && o.first <= last + kLinesAhead && !o.lines.empty();
    });
  };
  Stretch* serving = nullptr;
  for (Stretch& s : stretches_) {
    if (reaches(s) && first < s.first + s.lines.size()) {
      serving = &s;
      break;
    }
  }
  for (auto o = stretches_.begin(); serving == nullptr && o != stretches_.end(); ++o) {
    if (reaches(*o) && !runs_into_another(*o)) serving = &*o;
  }
  if (serving != nullptr) {
    Stretch& s = *serving;
    if (!s.next.done && s.first + s.lines.size() < last + kLinesAhead / 2) {
      break_on(s, breaker, last + kLinesAhead - s.first - s.lines.size());
    }
    // The box's last line is in sight and the text runs on past it: the box was measured from
    // a short estimate. Lines are broken on towards the end, a far line's distance at most:
    // either the text ends there, or the height is estimated again (see break_on).
    if (last >= total && s.total == 0 && !s.next.done && s.first + s.lines.size() < last + kLinesFar) {
      break_on(s, breaker, last + kLinesFar - s.first - s.lines.size());
    }
    return s;
  }
  // Lines far past what is broken are broken from a line start near where the estimate puts
  // them. The text's last lines are broken to its end and end on the last line of the box.
  if (stretches_.size() > kMostStretches) {
    for (const std::string& line : stretches_[1].lines) bytes_ -= line.size() + sizeof(std::string);
    stretches_.erase(stretches_.begin() + 1);
  }
  Stretch s;
  const double per_line = bytes_per_line();
  if (last + kLinesAhead >= total) {
    const auto lines = static_cast<double>(total - first + 2 * kLinesAhead);
    s.next = line_start_near(
        text, text.size() - std::min<size_t>(text.size(), static_cast<size_t>(lines * per_line)));
    s.start = s.next;
    break_on(s, breaker, kMostLines);
    s.first = total > s.lines.size() ? total - s.lines.size() : 0;
    s.total = total;
  } else {
    const Stretch& known = stretches_.front();
    // Lines in sight just before lines broken were scrolled back to: begun half the distance of
    // a far line before them, so that scrolling back on finds them broken, and broken up to
    // where those begin, so that the lines meet as they are in the text (from an estimated
    // start, they would be drawn a line or two off the lines below, and the view hop as it
    // crosses them). Lines jumped to (a scrollbar dragged, a width new to the text) are begun
    // a few lines before.
    auto below = stretches_.end();
    for (auto o = stretches_.begin() + 1; o != stretches_.end(); ++o) {
      if (o->first >= first && o->first <= last + kLinesFar && !o->lines.empty() &&
          (below == stretches_.end() || o->first < below->first)) {
        below = o;
      }
    }
    if (below != stretches_.end()) {
      Stretch& met = met_stretch(text, breaker, static_cast<size_t>(below - stretches_.begin()),
                                 below->first - first + kLinesFar / 2);
      if (!met.next.done && met.first + met.lines.size() < last + kLinesAhead / 2) {
        break_on(met, breaker, last + kLinesAhead - met.first - met.lines.size());
      }
      return met;
    }
    const bool scrolled_back = std::any_of(stretches_.begin(), stretches_.end(), [&](const Stretch& o) {
      return o.first >= first && o.first <= last + kLinesFar && (!o.lines.empty() || o.next.done);
    });
    const size_t behind = scrolled_back ? kLinesFar / 2 : kLinesAhead;
    s.first = first > behind ? first - behind : 0;
    const size_t beyond = s.first > known.lines.size() ? s.first - known.lines.size() : 0;
    s.next =
        line_start_near(text, known.next.byte + static_cast<size_t>(static_cast<double>(beyond) * per_line));
    s.start = s.next;
    break_on(s, breaker, last + kLinesAhead - s.first);
  }
  stretches_.push_back(std::move(s));
  return stretches_.back();
}

}  // namespace velto::ui::gtk
