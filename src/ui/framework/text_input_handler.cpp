/*
 * Converts between the field's UTF-8 byte offsets and the handler's UTF-16 code units by walking
 * characters from the start, and turns what an input method reports into PlatformInputHandler
 * calls. read_field fetches the whole text, the selection and the marked range and converts them
 * to bytes. ime_surrounding hands the input method that text without the composed part.
 * ime_delete_surrounding counts its offsets in that reduced text and maps them back around the
 * composed part before deleting.
 */
#include "ui/framework/text_input_handler.hpp"

#include <algorithm>
#include <limits>

namespace velto::ui {

namespace {

// Bytes of the character starting at `i` (clamped to the text); malformed bytes count one.
size_t char_bytes(std::string_view text, size_t i) {
  unsigned char b = static_cast<unsigned char>(text[i]);
  // The lead byte gives the length: below 0xC0 one byte (ASCII, or a stray continuation byte),
  // below 0xE0 two, below 0xF0 three, else four.
  size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  // A truncated or malformed sequence counts its lead byte alone.
  if (i + n > text.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// Only a four-byte character lies outside the basic plane and takes a surrogate pair in UTF-16: an
// emoji is 4 bytes and 2 units, while "é" is 2 bytes and 1 unit.
size_t units_of(size_t bytes) { return bytes == 4 ? 2 : 1; }

}  // namespace

size_t utf16_to_utf8_offset(std::string_view text, size_t utf16_offset) {
  size_t u = 0, b = 0;
  // A target inside a surrogate pair rounds up to the character's end: for "😀a" and UTF-16 offset
  // 1, the first step moves u to 2 and b to 4, so 4 is returned.
  while (u < utf16_offset && b < text.size()) {
    size_t n = char_bytes(text, b);
    u += units_of(n);
    b += n;
  }
  return b;
}

size_t utf8_to_utf16_offset(std::string_view text, size_t byte_offset) {
  size_t u = 0, b = 0;
  // A byte offset inside a character likewise counts the whole character: for "é" (2 bytes),
  // offset 1 gives 1 unit.
  while (b < byte_offset && b < text.size()) {
    size_t n = char_bytes(text, b);
    u += units_of(n);
    b += n;
  }
  return u;
}

ByteRange utf16_range_to_utf8(std::string_view text, Utf16Range range) {
  return {utf16_to_utf8_offset(text, range.start), utf16_to_utf8_offset(text, range.end)};
}

Utf16Range utf8_range_to_utf16(std::string_view text, ByteRange range) {
  return {utf8_to_utf16_offset(text, range.start), utf8_to_utf16_offset(text, range.end)};
}

size_t utf16_length(std::string_view text) { return utf8_to_utf16_offset(text, text.size()); }

size_t utf8_offset_of_char(std::string_view text, size_t chars) {
  size_t b = 0;
  for (size_t c = 0; c < chars && b < text.size(); ++c) b += char_bytes(text, b);
  return b;
}

void ime_commit(PlatformInputHandler& handler, std::string_view text) {
  handler.replace_text_in_range(std::nullopt, text);
}

void ime_preedit(PlatformInputHandler& handler, std::string_view preedit, size_t cursor_chars) {
  if (preedit.empty()) {
    // Composition cancelled: the composed text goes. Without composed text there is nothing to
    // remove, and replacing "nothing" would wipe the selection instead.
    if (handler.marked_text_range()) handler.replace_and_mark_text_in_range(std::nullopt, "", std::nullopt);
    return;
  }
  // Characters to bytes to UTF-16 units: for "日本" with cursor_chars 1, that is 3 bytes and then 1
  // unit.
  size_t caret = utf8_to_utf16_offset(preedit, utf8_offset_of_char(preedit, cursor_chars));
  handler.replace_and_mark_text_in_range(std::nullopt, preedit, Utf16Range{caret, caret});
}

namespace {

struct FieldText {
  std::string text;  // the whole text, composed part included
  ByteRange selection;
  bool reversed = false;
  std::optional<ByteRange> marked;
};

std::optional<FieldText> read_field(PlatformInputHandler& handler) {
  auto selection = handler.selected_text_range();
  // Asking for up to the largest offset fetches the whole text whatever its length.
  auto all = handler.text_for_range({0, std::numeric_limits<size_t>::max()});
  if (!selection || !all) return std::nullopt;
  FieldText f;
  f.text = std::move(all->text);
  f.selection = utf16_range_to_utf8(f.text, selection->range);
  f.reversed = selection->reversed;
  if (auto m = handler.marked_text_range()) f.marked = utf16_range_to_utf8(f.text, *m);
  return f;
}

}  // namespace

std::optional<SurroundingText> ime_surrounding(PlatformInputHandler& handler) {
  auto f = read_field(handler);
  if (!f) return std::nullopt;
  // A reversed selection has its caret at the start, so the anchor is the other end.
  size_t cursor = f->reversed ? f->selection.start : f->selection.end;
  size_t anchor = f->reversed ? f->selection.end : f->selection.start;
  SurroundingText out;
  if (f->marked && f->marked->start < f->marked->end) {
    // The input method knows the composed text already: leave it out.
    const ByteRange m = *f->marked;
    // Positions inside the composed part collapse to its start, and positions after it move left
    // by its length: with marked [3,6), a cursor at 8 becomes 5.
    auto outside = [&](size_t p) { return p <= m.start ? p : p >= m.end ? p - (m.end - m.start) : m.start; };
    out.text = f->text.substr(0, m.start) + f->text.substr(m.end);
    out.cursor = outside(cursor);
    out.anchor = outside(anchor);
  } else {
    out.text = std::move(f->text);
    out.cursor = cursor;
    out.anchor = anchor;
  }
  return out;
}

bool ime_delete_surrounding(PlatformInputHandler& handler, int offset_chars, int n_chars) {
  auto f = read_field(handler);
  // Both reads are needed: the offsets are counted in s's text, and f gives the full text and the
  // marked range to map them back.
  auto s = ime_surrounding(handler);
  if (!f || !s) return false;
  std::string_view t = s->text;
  // Step from the caret over whole characters.
  size_t start = s->cursor;
  for (int k = 0; k < offset_chars && start < t.size(); ++k) start += char_bytes(t, start);
  // Going back one character: step back a byte, then over continuation bytes until a lead byte is
  // reached.
  for (int k = 0; k > offset_chars && start > 0; --k) {
    do {
      --start;
    } while (start > 0 && (static_cast<unsigned char>(t[start]) & 0xC0) == 0x80);
  }
  size_t end = start;
  for (int k = 0; k < n_chars && end < t.size(); ++k) end += char_bytes(t, end);
  // Back to offsets in the field's text, around the composed part.
  if (f->marked && f->marked->start < f->marked->end) {
    const size_t len = f->marked->end - f->marked->start;
    // Only offsets past the marked start skip over the composed text: with marked [3,6), a start
    // at 3 stays and an end at 5 becomes 8.
    if (start > f->marked->start) start += len;
    if (end > f->marked->start) end += len;
  }
  handler.replace_text_in_range(utf8_range_to_utf16(f->text, {start, end}), "");
  return true;
}

std::optional<Bounds> ime_cursor_rect(PlatformInputHandler& handler) {
  // The composed text wins over the caret, so the candidate window stands beside what is being
  // composed.
  if (auto marked = handler.marked_text_range()) return handler.bounds_for_range(*marked);
  auto sel = handler.selected_text_range();
  if (!sel) return std::nullopt;
  size_t caret = sel->reversed ? sel->range.start : sel->range.end;
  return handler.bounds_for_range({caret, caret});
}

}  // namespace velto::ui
