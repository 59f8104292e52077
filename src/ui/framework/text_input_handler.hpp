#pragma once
// The platform text-input handler: how typed text and input-method composition reach a text
// field, and how the input method asks the field about its text.
//
// Like the platforms' own text-input protocols, the handler counts in UTF-16 code units; a field
// keeps UTF-8 byte offsets and converts at this boundary with the functions below. The
// `ime_*` functions turn what an input method reports (commit, preedit, surrounding-text
// requests, in UTF-8 bytes and characters) into handler calls.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ui/framework/geometry.hpp"
#include "ui/framework/keys.hpp"

namespace velto::ui {

// A range of UTF-16 code units, start ≤ end.
struct Utf16Range {
  size_t start = 0;
  size_t end = 0;
  bool empty() const { return start == end; }
  friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

struct ByteRange {
  size_t start = 0;
  size_t end = 0;
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// --- UTF-16 ↔ UTF-8 ---------------------------------------------------------------------
// Walks the characters from the start. Offsets beyond the text give its end; a UTF-16 offset
// inside a surrogate pair, or a byte offset inside a character, gives the end of that character.
// Malformed bytes count as one byte and one code unit each.

size_t utf16_to_utf8_offset(std::string_view text, size_t utf16_offset);
size_t utf8_to_utf16_offset(std::string_view text, size_t byte_offset);
ByteRange utf16_range_to_utf8(std::string_view text, Utf16Range range);
Utf16Range utf8_range_to_utf16(std::string_view text, ByteRange range);
size_t utf16_length(std::string_view text);
// The byte offset after the first `chars` characters of `text` (its length when it has fewer).
size_t utf8_offset_of_char(std::string_view text, size_t chars);

// --- The handler a text field registers while it has focus --------------------------------

struct Utf16Selection {
  Utf16Range range;
  bool reversed = false;  // the caret is at the start
};

struct TextForRange {
  std::string text;
  Utf16Range covered;  // the range the text really covers (clamped to the field's text)
};

class PlatformInputHandler {
 public:
  virtual ~PlatformInputHandler() = default;
  virtual std::optional<Utf16Selection> selected_text_range() = 0;
  virtual std::optional<Utf16Range> marked_text_range() = 0;
  virtual std::optional<TextForRange> text_for_range(Utf16Range range) = 0;
  // Typed or committed text. Without a range: over the marked text, else the selection.
  virtual void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text) = 0;
  // Composition: `text` replaces the range (as above) and becomes the marked text;
  // `new_selected` is a range within `text`.
  virtual void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                              std::optional<Utf16Range> new_selected) = 0;
  virtual void unmark_text() = 0;
  // Window coordinates of the range, for the candidate window.
  virtual std::optional<Bounds> bounds_for_range(Utf16Range range) = 0;
  // UTF-16 index of the character under a window point.
  virtual std::optional<size_t> character_index_for_point(Point point) = 0;
};

// --- The platform's input method ----------------------------------------------------------

class InputMethod {
 public:
  virtual ~InputMethod() = default;
  // Offers a key press or release; true when the input method took it. It answers through
  // the window's input (commit, preedit, ...), at once or later.
  virtual bool filter_key(const KeyEvent& event) = 0;
  // The focused field changed or went away: drop any composition in progress.
  virtual void reset() = 0;
  // Where the caret or the composed text is (window coordinates), for the candidate window.
  virtual void set_cursor_rect(const Bounds& rect) = 0;
};

// What an input method reads around the caret: the field's text without the composed part,
// and the caret and the selection's other end as byte offsets into that text.
struct SurroundingText {
  std::string text;
  size_t cursor = 0;
  size_t anchor = 0;
};

// The input method committed `text`: it replaces the composed text, or else the selection.
void ime_commit(PlatformInputHandler& handler, std::string_view text);
// The composed text is now `preedit` with the caret after `cursor_chars` of its characters.
// An empty preedit removes the composed text (and does nothing when there is none).
void ime_preedit(PlatformInputHandler& handler, std::string_view preedit, size_t cursor_chars);
std::optional<SurroundingText> ime_surrounding(PlatformInputHandler& handler);
// Deletes `n_chars` characters starting `offset_chars` characters from the caret (negative:
// before it), counted in the surrounding text; false when the field cannot tell its text.
bool ime_delete_surrounding(PlatformInputHandler& handler, int offset_chars, int n_chars);
// The rectangle of the composed text, or of the caret.
std::optional<Bounds> ime_cursor_rect(PlatformInputHandler& handler);

}  // namespace velto::ui
