#include "ui/text_input/text_input.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/graphemes.hpp"

namespace velto::ui {

namespace {

bool is_continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Steps back to the start of the character holding `offset`.
size_t floor_to_char(std::string_view text, size_t offset) {
  while (offset > 0 && offset < text.size() && is_continuation(static_cast<unsigned char>(text[offset])))
    --offset;
  return offset;
}

size_t clamp_offset(std::string_view text, size_t offset) {
  return floor_to_char(text, std::min(offset, text.size()));
}

// Byte length of the character starting at `at` (a stray byte counts as one).
size_t char_length(std::string_view text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && is_continuation(static_cast<unsigned char>(text[end]))) ++end;
  return end - at;
}

size_t char_count(std::string_view text, size_t upto) {
  size_t n = 0;
  for (size_t i = 0; i < upto && i < text.size(); i += char_length(text, i)) ++n;
  return n;
}

std::string cleaned(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

// A UTF-16 range of `text` as an ordered byte range on character boundaries.
ByteRange to_bytes(std::string_view text, Utf16Range range) {
  size_t a = utf16_to_utf8_offset(text, range.start);
  size_t b = utf16_to_utf8_offset(text, range.end);
  if (a > b) std::swap(a, b);
  return {a, b};
}

void replace_bytes(TextInput& t, TextInputContext& cx, ByteRange r, std::string_view text) {
  // In place: a letter typed at the end of a long text moves none of it.
  t.content.replace(r.start, r.end - r.start, text);
  size_t c = r.start + text.size();
  t.selection = {c, c};
  t.selection_reversed = false;
  t.marked_range.reset();
  cx.emit(TextInputEvent{TextInputEvent::Changed, t.content});
  cx.notify();
}

// The marked text, or else the selection.
ByteRange edit_range(const TextInput& t) { return t.marked_range ? *t.marked_range : t.selection; }

bool line_runs_rtl(const TextInput& t) { return t.last_line && t.last_line->rtl; }

// What the field shows: the content, or one bullet per character when masked.
std::string display_text(const TextInput& t) {
  if (!t.masked) return t.content;
  std::string out;
  size_t n = char_count(t.content, t.content.size());
  out.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) out += "\u2022";
  return out;
}

size_t display_offset(const TextInput& t, size_t offset) {
  return t.masked ? 3 * char_count(t.content, offset) : offset;
}

// Where a shaped line stands in the display text: its byte `lead` is display byte `start` (a
// long text's part is shaped behind a direction mark).
struct LinePart {
  size_t start = 0;
  size_t lead = 0;
};

LinePart last_part(const TextInput& t) { return {t.last_line_start, t.last_line_lead}; }

// The display offset of byte `index` of the line; the mark ahead of the part counts as its start.
size_t display_index(LinePart part, size_t index) {
  return part.start + (index < part.lead ? 0 : index - part.lead);
}

// The x of display offset `offset` on the line: positions before the shaped part lie at its
// start, positions after it at its end.
float x_on_line(const ShapedLine& line, LinePart part, size_t offset) {
  return line.x_for_index(part.lead + (offset < part.start ? 0 : offset - part.start));
}

// The window's line height: the inherited one rounded to a whole pixel.
float whole_line_height(const TextStyle& style) { return std::round(style.line_height_px()); }

void move_back(TextInput& t, TextInputContext& cx) {
  if (t.selection.start == t.selection.end) {
    text_input_move_to(t, cx, text_previous_boundary(t.content, t.caret()));
  } else {
    text_input_move_to(t, cx, t.selection.start);
  }
}

void move_forward(TextInput& t, TextInputContext& cx) {
  if (t.selection.start == t.selection.end) {
    text_input_move_to(t, cx, text_next_boundary(t.content, t.caret()));
  } else {
    text_input_move_to(t, cx, t.selection.end);
  }
}

}  // namespace

// --- Application operations ------------------------------------------------------------------

Entity<TextInput> text_input_new(App& app, std::string placeholder, bool masked) {
  TextInput t;
  t.placeholder = std::move(placeholder);
  t.masked = masked;
  t.focus_handle = FocusHandle::create();
  return app.new_entity(std::move(t));
}

std::string text_input_text(const TextInput& input) { return input.content; }

void text_input_set_text(TextInput& input, TextInputContext& cx, std::string text) {
  input.content = std::move(text);
  input.selection = {input.content.size(), input.content.size()};
  input.selection_reversed = false;
  input.marked_range.reset();
  cx.notify();
}

void text_input_clear(TextInput& input, TextInputContext& cx) {
  input.content.clear();
  input.selection_reversed = false;
  input.marked_range.reset();
  input.selection = {0, 0};
  cx.notify();
  cx.emit(TextInputEvent{TextInputEvent::Changed, std::string()});
}

void text_input_set_placeholder(TextInput& input, TextInputContext& cx, std::string placeholder) {
  input.placeholder = std::move(placeholder);
  cx.notify();
}

void text_input_set_colors(TextInput& input, Hsla background, Hsla border, Hsla focus_border, Hsla text,
                           Hsla placeholder, Hsla selection, Hsla cursor) {
  input.background = background;
  input.border_color = border;
  input.focus_border_color = focus_border;
  input.text_color = text;
  input.placeholder_color = placeholder;
  input.selection_color = selection;
  input.cursor_color = cursor;
}

void register_text_input_keys(Keymap& keymap) {
  using namespace velto_text_input;
  const char* c = kTextInputKeyContext;
  (void)keymap.bind<Backspace>("backspace", c);
  (void)keymap.bind<Delete>("delete", c);
  (void)keymap.bind<Left>("left", c);
  (void)keymap.bind<Right>("right", c);
  (void)keymap.bind<SelectLeft>("shift-left", c);
  (void)keymap.bind<SelectRight>("shift-right", c);
  (void)keymap.bind<SelectAll>("ctrl-a", c);
  (void)keymap.bind<Paste>("ctrl-v", c);
  (void)keymap.bind<Copy>("ctrl-c", c);
  (void)keymap.bind<Cut>("ctrl-x", c);
  (void)keymap.bind<Home>("home", c);
  (void)keymap.bind<End>("end", c);
  (void)keymap.bind<Submit>("enter", c);
}

// --- Editing model -----------------------------------------------------------------------------

size_t text_next_boundary(std::string_view text, size_t offset) {
  if (offset >= text.size()) return text.size();
  size_t s = floor_to_char(text, offset);
  return s + char_length(text, s);
}

size_t text_previous_boundary(std::string_view text, size_t offset) {
  if (text.empty() || offset == 0) return 0;
  size_t s = offset >= text.size() ? text.size() : floor_to_char(text, offset);
  if (s == 0) return 0;
  return floor_to_char(text, s - 1);
}

void text_input_move_to(TextInput& input, TextInputContext& cx, size_t offset) {
  size_t o = clamp_offset(input.content, offset);
  input.selection = {o, o};
  input.selection_reversed = false;
  cx.notify();
}

void text_input_select_to(TextInput& input, TextInputContext& cx, size_t offset) {
  size_t o = clamp_offset(input.content, offset);
  if (input.selection_reversed) {
    input.selection.start = o;
  } else {
    input.selection.end = o;
  }
  if (input.selection.start > input.selection.end) {
    std::swap(input.selection.start, input.selection.end);
    input.selection_reversed = !input.selection_reversed;
  }
  cx.notify();
}

void text_input_replace_text_in_range(TextInput& input, TextInputContext& cx, std::optional<Utf16Range> range,
                                      std::string_view text) {
  ByteRange r = range ? to_bytes(input.content, *range) : edit_range(input);
  replace_bytes(input, cx, r, cleaned(text));
}

float text_input_line_shift(const ShapedLine& line, float element_width) {
  return line.rtl && line.width < element_width ? element_width - line.width : 0.0f;
}

float text_input_caret_offset(const ShapedLine& line, float x) {
  constexpr float kNear = 0.5f;
  if (x <= kNear) return -kCaretWidth;
  if (x >= line.width - kNear) return 0;
  return -kCaretWidth / 2;
}

LinePlacement text_input_place_line(const ShapedLine& line, float width, float caret_x, float scroll) {
  if (line.width <= width) return {text_input_line_shift(line, width), 0};
  // The part of the line in view, [left, left + width): where it lay, moved just enough for the
  // caret, and never past the line's ends (either end keeps room for a caret drawn beside it).
  float left = line.rtl ? line.width - scroll - width : scroll;
  left = std::min(left, caret_x);
  left = std::max(left, caret_x + kCaretWidth - width);
  left = std::clamp(left, -kCaretWidth, line.width + kCaretWidth - width);
  return {-left, line.rtl ? line.width - left - width : left};
}

size_t text_index_for_position(const TextInput& input, Point point) {
  if (input.content.empty()) return 0;
  if (!input.last_bounds || !input.last_line) return input.content.size();
  const Bounds& b = *input.last_bounds;
  if (point.y < b.y) return 0;
  if (point.y > b.y + b.height) return input.content.size();
  const ShapedLine& line = *input.last_line;
  float x = point.x - b.x - input.last_line_x;
  size_t index = display_index(last_part(input), line.closest_index_for_x(x));
  if (!input.masked) return clamp_offset(input.content, index);
  return utf8_offset_of_char(input.content, index / 3);
}

// --- Listeners ---------------------------------------------------------------------------------

void on_text_input_backspace(TextInput& input, TextInputContext& cx) {
  if (input.selection.start == input.selection.end) {
    text_input_select_to(input, cx, text_previous_boundary(input.content, input.caret()));
  }
  text_input_replace_text_in_range(input, cx, std::nullopt, "");
}

void on_text_input_delete(TextInput& input, TextInputContext& cx) {
  if (input.selection.start == input.selection.end) {
    text_input_select_to(input, cx, text_next_boundary(input.content, input.caret()));
  }
  text_input_replace_text_in_range(input, cx, std::nullopt, "");
}

// In a line that runs right to left the arrows follow the screen: Left goes forward in the text.
void on_text_input_left(TextInput& input, TextInputContext& cx) {
  if (line_runs_rtl(input)) {
    move_forward(input, cx);
  } else {
    move_back(input, cx);
  }
}

void on_text_input_right(TextInput& input, TextInputContext& cx) {
  if (line_runs_rtl(input)) {
    move_back(input, cx);
  } else {
    move_forward(input, cx);
  }
}

void on_text_input_select_left(TextInput& input, TextInputContext& cx) {
  size_t caret = input.caret();
  text_input_select_to(input, cx,
                       line_runs_rtl(input) ? text_next_boundary(input.content, caret)
                                            : text_previous_boundary(input.content, caret));
}

void on_text_input_select_right(TextInput& input, TextInputContext& cx) {
  size_t caret = input.caret();
  text_input_select_to(input, cx,
                       line_runs_rtl(input) ? text_previous_boundary(input.content, caret)
                                            : text_next_boundary(input.content, caret));
}

void on_text_input_select_all(TextInput& input, TextInputContext& cx) {
  input.selection = {0, input.content.size()};
  input.selection_reversed = false;
  cx.notify();
}

void on_text_input_home(TextInput& input, TextInputContext& cx) {
  input.selection = {0, 0};
  input.selection_reversed = false;
  cx.notify();
}

void on_text_input_end(TextInput& input, TextInputContext& cx) {
  input.selection = {input.content.size(), input.content.size()};
  input.selection_reversed = false;
  cx.notify();
}

void on_text_input_paste(TextInput&, TextInputContext& cx, Clipboard& clipboard) {
  clipboard.read_text([weak = cx.weak_entity()](std::optional<std::string> text) {
    if (!text) return;
    weak.update([&](TextInput& t, TextInputContext& c) {
      // The characters the field would hold: counted only where the bytes allow more than the
      // limit, and then only as far as needed (the content outside the replaced range once).
      const ByteRange r = edit_range(t);
      const size_t kept_bytes = t.content.size() - (r.end - r.start);
      if (kept_bytes + text->size() > kTextInputMaxPastedChars) {
        const size_t pasted = char_count(*text, text->size());
        const size_t kept = char_count(t.content, r.start) +
                            char_count(std::string_view(t.content).substr(r.end), t.content.size() - r.end);
        if (kept + pasted > kTextInputMaxPastedChars) {
          c.emit(TextInputEvent{TextInputEvent::TooLong, {}, kept + pasted});
          return;
        }
      }
      text_input_replace_text_in_range(t, c, std::nullopt, *text);
    });
  });
}

void on_text_input_cut(TextInput& input, TextInputContext& cx, Clipboard& clipboard) {
  if (input.selection.start == input.selection.end) return;
  on_text_input_copy(input, clipboard);
  text_input_replace_text_in_range(input, cx, std::nullopt, "");
}

void on_text_input_copy(TextInput& input, Clipboard& clipboard) {
  if (input.selection.start == input.selection.end || input.masked) return;
  clipboard.write_text(
      input.content.substr(input.selection.start, input.selection.end - input.selection.start));
}

void on_text_input_submit(TextInput& input, TextInputContext& cx) {
  cx.emit(TextInputEvent{TextInputEvent::Submit, input.content});
}

void on_text_input_mouse_down(TextInput& input, TextInputContext& cx, const MouseEvent& event,
                              Window& window) {
  input.focus_handle.focus(window);
  input.is_selecting = true;
  size_t index = text_index_for_position(input, event.position);
  if (event.modifiers.shift) {
    text_input_select_to(input, cx, index);
  } else {
    text_input_move_to(input, cx, index);
  }
}

void on_text_input_mouse_move(TextInput& input, TextInputContext& cx, const MouseEvent& event) {
  if (!input.is_selecting) return;
  text_input_select_to(input, cx, text_index_for_position(input, event.position));
}

void on_text_input_mouse_up(TextInput& input) { input.is_selecting = false; }
void on_text_input_mouse_up_out(TextInput& input) { input.is_selecting = false; }

// --- Platform text input -----------------------------------------------------------------------

Utf16Selection text_input_selected_text_range(const TextInput& input) {
  return {utf8_range_to_utf16(input.content, input.selection), input.selection_reversed};
}

std::optional<Utf16Range> text_input_marked_text_range(const TextInput& input) {
  if (!input.marked_range) return std::nullopt;
  return utf8_range_to_utf16(input.content, *input.marked_range);
}

TextForRange text_input_text_for_range(const TextInput& input, Utf16Range range) {
  ByteRange r = to_bytes(input.content, range);
  return {input.content.substr(r.start, r.end - r.start), utf8_range_to_utf16(input.content, r)};
}

void text_input_replace_and_mark_text_in_range(TextInput& input, TextInputContext& cx,
                                               std::optional<Utf16Range> range, std::string_view text,
                                               std::optional<Utf16Range> new_selected) {
  ByteRange r = range ? to_bytes(input.content, *range) : edit_range(input);
  std::string next;
  next.append(input.content, 0, r.start).append(text).append(input.content, r.end);
  input.content = std::move(next);
  if (text.empty()) {
    input.marked_range.reset();
  } else {
    input.marked_range = ByteRange{r.start, r.start + text.size()};
  }
  if (new_selected) {
    ByteRange within = to_bytes(text, *new_selected);
    input.selection = {std::min(r.start + within.start, input.content.size()),
                       std::min(r.start + within.end, input.content.size())};
  } else {
    size_t c = r.start + text.size();
    input.selection = {c, c};
  }
  cx.emit(TextInputEvent{TextInputEvent::Changed, input.content});
  cx.notify();
}

void text_input_unmark_text(TextInput& input) { input.marked_range.reset(); }

std::optional<Bounds> text_input_bounds_for_range(const TextInput& input, Utf16Range range) {
  if (!input.last_line || !input.last_bounds) return std::nullopt;
  const ShapedLine& line = *input.last_line;
  const Bounds& e = *input.last_bounds;
  ByteRange r = to_bytes(input.content, range);
  float x0 = x_on_line(line, last_part(input), display_offset(input, r.start));
  float x1 = x_on_line(line, last_part(input), display_offset(input, r.end));
  return Bounds{e.x + input.last_line_x + std::min(x0, x1), e.y, std::fabs(x1 - x0), e.height};
}

std::optional<size_t> text_input_character_index_for_point(const TextInput& input, Point point) {
  if (!input.last_bounds || !input.last_line) return std::nullopt;
  const Bounds& b = *input.last_bounds;
  if (point.x < b.x || point.x > b.x + b.width || point.y < b.y || point.y > b.y + b.height)
    return std::nullopt;
  const ShapedLine& line = *input.last_line;
  float x = point.x - b.x - input.last_line_x;
  if (x < 0 || x >= line.width) return std::nullopt;
  if (input.content.empty()) return 0;
  size_t index = display_index(last_part(input), line.index_for_x(x));
  size_t bytes =
      input.masked ? utf8_offset_of_char(input.content, index / 3) : clamp_offset(input.content, index);
  return utf8_to_utf16_offset(input.content, bytes);
}

namespace {

class FieldInputHandler final : public PlatformInputHandler {
 public:
  explicit FieldInputHandler(WeakEntity<TextInput> input) : input_(std::move(input)) {}

  std::optional<Utf16Selection> selected_text_range() override {
    return input_.update([](TextInput& t, TextInputContext&) { return text_input_selected_text_range(t); });
  }
  std::optional<Utf16Range> marked_text_range() override {
    auto r = input_.update([](TextInput& t, TextInputContext&) { return text_input_marked_text_range(t); });
    return r ? *r : std::nullopt;
  }
  std::optional<TextForRange> text_for_range(Utf16Range range) override {
    return input_.update(
        [&](TextInput& t, TextInputContext&) { return text_input_text_for_range(t, range); });
  }
  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text) override {
    input_.update(
        [&](TextInput& t, TextInputContext& cx) { text_input_replace_text_in_range(t, cx, range, text); });
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                      std::optional<Utf16Range> new_selected) override {
    input_.update([&](TextInput& t, TextInputContext& cx) {
      text_input_replace_and_mark_text_in_range(t, cx, range, text, new_selected);
    });
  }
  void unmark_text() override {
    input_.update([](TextInput& t, TextInputContext&) { text_input_unmark_text(t); });
  }
  std::optional<Bounds> bounds_for_range(Utf16Range range) override {
    auto r =
        input_.update([&](TextInput& t, TextInputContext&) { return text_input_bounds_for_range(t, range); });
    return r ? *r : std::nullopt;
  }
  std::optional<size_t> character_index_for_point(Point point) override {
    auto r = input_.update(
        [&](TextInput& t, TextInputContext&) { return text_input_character_index_for_point(t, point); });
    return r ? *r : std::nullopt;
  }

 private:
  WeakEntity<TextInput> input_;
};

// The caret's width and a gap: how far the placeholder stands from the caret of an empty field.
constexpr float kPlaceholderGap = 4;

// The selection of a field that is not focused, greyed as GTK's own entry greys it (a neutral
// grey at half strength under text that keeps its colour): the field's placeholder colour, the
// palette's muted text, at half its strength.
Hsla unfocused_selection_color(const TextInput& t) {
  return t.placeholder_color.with_alpha(t.placeholder_color.a * 0.5f);
}

// What the prepaint step makes for the paint step.
struct PreparedFrame {
  ShapedLine line;
  LinePart part;    // where the line stands in the display text
  float shift = 0;  // the line's left edge from the element's
  float scroll = 0;
  float caret_x = 0;
  std::optional<Quad> caret;
  std::optional<Quad> selection;
};

Quad fill(Bounds b, Hsla color) {
  Quad q;
  q.bounds = b;
  q.background = color;
  return q;
}

// The part of a long text a frame shapes, and where it stands.
struct ShownPart {
  ShapedLine line;
  LinePart part;
};

// The runs of bytes [from, to) of a text whose runs are `runs`.
std::vector<TextRun> runs_within(std::span<const TextRun> runs, size_t from, size_t to) {
  std::vector<TextRun> out;
  size_t at = 0;
  for (const TextRun& run : runs) {
    const size_t a = std::max(at, from), b = std::min(at + run.length, to);
    if (a < b) {
      TextRun r = run;
      r.length = b - a;
      out.push_back(std::move(r));
    }
    at += run.length;
  }
  return out;
}

// A long text is shaped only around the caret, so that a frame of a field holding a megabyte
// costs what one holding a sentence does: from a step before the caret's step to a step after
// it, steps being a whole number of `step` bytes from the text's start, so the part shaped
// changes only when the caret leaves it. A step holds four bytes for each narrowest character
// the field's width holds; a part that still falls short of twice the width (joiners, marks)
// is taken again with steps four times as long.
//
// The part is cut where one character a reader sees ends and the next begins (never inside
// an emoji sequence or between a letter and its marks), and runs the way the whole text does,
// from the whole text's first strong letter, whatever letters the part itself holds: a mark
// of that direction is shaped ahead of it.
ShownPart shape_shown(TextSystem& text_system, std::string_view text, float font_size,
                      std::span<const TextRun> runs, float width, size_t caret) {
  constexpr size_t kShapedWhole = 1024;
  if (text.size() <= kShapedWhole) return {text_system.shape_line(text, font_size, runs), {}};
  constexpr size_t kClusterReach = 1024;  // how far a cut moves to the end of a character
  const std::string_view mark =
      text_direction(text, text.size()) == TextDirection::RightToLeft ? "\u200F" : "\u200E";
  size_t step = std::max(kShapedWhole, static_cast<size_t>(width / std::max(font_size * 0.25f, 1.0f)) * 4);
  for (;;) {
    const size_t from = grapheme_floor(text, caret / step > 0 ? (caret / step - 1) * step : 0, kClusterReach);
    const size_t to = grapheme_ceil(text, std::min(text.size(), (caret / step + 2) * step), kClusterReach);
    std::vector<TextRun> cut = runs_within(runs, from, to);
    TextRun lead = cut.empty() ? TextRun{} : cut.front();
    lead.length = mark.size();
    lead.underline.reset();
    cut.insert(cut.begin(), std::move(lead));
    std::string shaped;
    shaped.reserve(mark.size() + (to - from));
    shaped.append(mark).append(text.substr(from, to - from));
    ShownPart part{text_system.shape_line(shaped, font_size, cut), {from, mark.size()}};
    if ((from == 0 && to == text.size()) || part.line.width > 2 * width) return part;
    step *= 4;
  }
}

class TextElement final : public CustomElement {
 public:
  explicit TextElement(WeakEntity<TextInput> input) : input_(std::move(input)) {}

  void request_layout(Style& style, const TextStyle& inherited, Window&) override {
    text_style_ = inherited;
    style.width = full();
    style.height = px(whole_line_height(inherited));
  }

  void prepaint(const Bounds& b, Window& window) override {
    auto entity = input_.upgrade();
    if (!entity) return;
    const TextInput& t = entity->read();
    // The content itself unless masked: a frame copies no text.
    const std::string bullets = t.masked ? display_text(t) : std::string();
    const std::string& shown = t.masked ? bullets : t.content;
    const bool empty = shown.empty();
    const std::string& text = empty ? t.placeholder : shown;
    const Hsla color = empty ? t.placeholder_color : t.text_color;

    TextRun base{
        .length = text.size(), .family = text_style_.family, .weight = text_style_.weight, .color = color};
    std::vector<TextRun> runs;
    if (!empty && !t.masked && t.marked_range && t.marked_range->end <= text.size()) {
      const ByteRange m = *t.marked_range;
      auto add = [&](size_t length, bool underline) {
        if (length == 0) return;
        TextRun r = base;
        r.length = length;
        if (underline) r.underline = Underline{1, color};
        runs.push_back(std::move(r));
      };
      add(m.start, false);
      add(m.end - m.start, true);
      add(text.size() - m.end, false);
    } else if (!text.empty()) {
      runs.push_back(base);
    }
    PreparedFrame f;
    const size_t caret = display_offset(t, t.caret());
    ShownPart part = shape_shown(window.text_system(), text, text_style_.size, runs, b.width, caret);
    f.line = std::move(part.line);
    f.part = part.part;
    auto x_of = [&](size_t offset) { return x_on_line(f.line, f.part, offset); };
    if (empty) {
      // The caret of an empty field stands at the line's start edge; the placeholder starts
      // clear of it, so the caret never covers its first letter.
      f.shift = text_input_line_shift(f.line, b.width) + (f.line.rtl ? -kPlaceholderGap : kPlaceholderGap);
    } else {
      const float caret_x = x_of(caret);
      const float caret_left = caret_x + text_input_caret_offset(f.line, caret_x);
      float scroll = t.scroll;
      // Another part of a long text shaped: the caret stays where it was on screen.
      if (t.last_line && f.part.start != t.last_line_start) {
        const float left = caret_x - t.last_caret_x;
        scroll = f.line.rtl ? f.line.width - left - b.width : left;
      }
      const LinePlacement placed = text_input_place_line(f.line, b.width, caret_left, scroll);
      f.shift = placed.x;
      f.scroll = placed.scroll;
    }

    const size_t start = display_offset(t, t.selection.start);
    const size_t end = display_offset(t, t.selection.end);
    if (start == end) {
      float x = 0, left = 0;
      if (t.content.empty()) {
        x = left = f.line.rtl ? b.width - kCaretWidth : 0;
      } else {
        // Beside the letters at either end of the line, never over the first or the last.
        x = f.shift + x_of(caret);
        left = x + text_input_caret_offset(f.line, x_of(caret));
      }
      f.caret_x = x;
      f.caret = fill(Bounds{b.x + left, b.y + 2, kCaretWidth, std::max(b.height - 4, 12.0f)}, t.cursor_color);
    } else {
      f.caret_x = f.shift + x_of(caret);
      float xs = b.x + f.shift + x_of(start);
      float xe = b.x + f.shift + x_of(end);
      f.selection =
          fill(Bounds{std::min(xs, xe), b.y, std::fabs(xe - xs), b.height},
               t.focus_handle.is_focused(window) ? t.selection_color : unfocused_selection_color(t));
    }
    frame_ = std::move(f);
  }

  void paint(const Bounds& b, Painter& painter, Window& window) override {
    auto entity = input_.upgrade();
    if (!entity || !frame_) return;
    entity->update([&](TextInput& t, TextInputContext& cx) {
      const bool focused = t.focus_handle.is_focused(window);
      if (focused) window.input().handle_input(t.focus_handle, text_input_handler(cx.weak_entity()));
      // A line wider than the field shows only inside the text area, clear of the padding and
      // the border, as GTK's own entry clips its text; up and down the box clips it as before.
      // A line that fits is drawn as it always was.
      const bool clipped = frame_->line.width > b.width;
      if (clipped) painter.push_clip(Bounds{b.x, b.y - b.height, b.width, 3 * b.height});
      if (frame_->selection) painter.paint_quad(*frame_->selection);
      painter.paint_line(frame_->line, Point{b.x + frame_->shift, b.y}, whole_line_height(text_style_));
      if (focused && frame_->caret) painter.paint_quad(*frame_->caret);
      if (clipped) painter.pop_clip();
      t.last_line = frame_->line;
      t.last_bounds = b;
      t.last_line_start = frame_->part.start;
      t.last_line_lead = frame_->part.lead;
      t.last_line_x = frame_->shift;
      t.scroll = frame_->scroll;
      t.last_caret_x = frame_->caret_x;
    });
  }

 private:
  WeakEntity<TextInput> input_;
  TextStyle text_style_;
  std::optional<PreparedFrame> frame_;
};

template <class A, class F>
Element&& listen(Element&& e, WeakEntity<TextInput> weak, F f) {
  return std::move(e).on_action<A>([weak, f](const A&, EventContext& ecx) {
    weak.update([&](TextInput& t, TextInputContext& cx) { f(t, cx, ecx); });
  });
}

}  // namespace

std::shared_ptr<PlatformInputHandler> text_input_handler(WeakEntity<TextInput> input) {
  return std::make_shared<FieldInputHandler>(std::move(input));
}

Element text_input_render(TextInput& input, Window& window, TextInputContext& cx) {
  using namespace velto_text_input;
  WeakEntity<TextInput> weak = cx.weak_entity();
  auto plain = [](void (*op)(TextInput&, TextInputContext&)) {
    return [op](TextInput& t, TextInputContext& c, EventContext&) { op(t, c); };
  };
  Element e = div().key_context(kTextInputKeyContext).track_focus(input.focus_handle);
  e = listen<Backspace>(std::move(e), weak, plain(on_text_input_backspace));
  e = listen<Delete>(std::move(e), weak, plain(on_text_input_delete));
  e = listen<Left>(std::move(e), weak, plain(on_text_input_left));
  e = listen<Right>(std::move(e), weak, plain(on_text_input_right));
  e = listen<SelectLeft>(std::move(e), weak, plain(on_text_input_select_left));
  e = listen<SelectRight>(std::move(e), weak, plain(on_text_input_select_right));
  e = listen<SelectAll>(std::move(e), weak, plain(on_text_input_select_all));
  e = listen<Home>(std::move(e), weak, plain(on_text_input_home));
  e = listen<End>(std::move(e), weak, plain(on_text_input_end));
  e = listen<Paste>(std::move(e), weak, [](TextInput& t, TextInputContext& c, EventContext& ecx) {
    on_text_input_paste(t, c, ecx.window().input().clipboard());
  });
  e = listen<Cut>(std::move(e), weak, [](TextInput& t, TextInputContext& c, EventContext& ecx) {
    on_text_input_cut(t, c, ecx.window().input().clipboard());
  });
  e = listen<Copy>(std::move(e), weak, [](TextInput& t, TextInputContext&, EventContext& ecx) {
    on_text_input_copy(t, ecx.window().input().clipboard());
  });
  e = listen<Submit>(std::move(e), weak, plain(on_text_input_submit));

  const bool focused = input.focus_handle.is_focused(window);
  return std::move(e)
      .on_mouse_down(MouseButton::Left,
                     [weak](const MouseEvent& ev, EventContext& ecx) {
                       weak.update([&](TextInput& t, TextInputContext& c) {
                         on_text_input_mouse_down(t, c, ev, ecx.window());
                       });
                     })
      .on_mouse_up(MouseButton::Left,
                   [weak](const MouseEvent&, EventContext&) {
                     weak.update([](TextInput& t, TextInputContext&) { on_text_input_mouse_up(t); });
                   })
      .on_mouse_up_out(MouseButton::Left,
                       [weak](const MouseEvent&, EventContext&) {
                         weak.update([](TextInput& t, TextInputContext&) { on_text_input_mouse_up_out(t); });
                       })
      .on_mouse_move([weak](const MouseEvent& ev, EventContext&) {
        weak.update([&](TextInput& t, TextInputContext& c) { on_text_input_mouse_move(t, c, ev); });
      })
      .w_full()
      .h(px(input.height))
      .padding_x(rem(0.75f))
      .flex_row()
      .items_center()
      .overflow_hidden()
      .cursor(Cursor::Text)
      .rounded(input.corner_radius)
      .bg(input.background)
      .border(2)
      .border_color(focused ? input.focus_border_color : input.border_color)
      .text_size(input.font_size)
      .line_height(line_height_px(input.font_size + 8))
      .child(custom(std::make_shared<TextElement>(weak)));
}

}  // namespace velto::ui
