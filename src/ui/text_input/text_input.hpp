#pragma once
// The single-line text field of every form.
//
// A field is an entity: the application keeps an `Entity<TextInput>` made by text_input_new,
// views embed it with `view(input, text_input_render)`, and subscribers receive its
// TextInputEvent. Positions inside a field are UTF-8 byte offsets on character boundaries; the
// platform's UTF-16 positions are converted where they come in.
//
//   auto input = text_input_new(app, "Add a task…", false);
//   input.update([](TextInput& t, Context<TextInput>& cx) { text_input_set_text(t, cx, "09:30"); });
//   div().child(view(input, text_input_render))

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/framework/clipboard.hpp"
#include "ui/framework/color.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"
#include "ui/framework/focus.hpp"
#include "ui/framework/geometry.hpp"
#include "ui/framework/keys.hpp"
#include "ui/framework/text.hpp"
#include "ui/framework/text_input_handler.hpp"
#include "ui/framework/window.hpp"
#include "ui/framework/window_input.hpp"

// The field's keyboard actions, bound in the key context "VeltoTextInput".
namespace velto_text_input {
struct Backspace {};
struct Delete {};
struct Left {};
struct Right {};
struct SelectLeft {};
struct SelectRight {};
struct SelectAll {};
struct Home {};
struct End {};
struct Paste {};
struct Cut {};
struct Copy {};
struct Submit {};
}  // namespace velto_text_input

namespace velto::ui {

inline constexpr const char* kTextInputKeyContext = "VeltoTextInput";

// The most characters a paste may leave in a field. A single line is no place for more (a
// pasted file, a whole page): such a paste is refused whole, nothing of it goes in and nothing
// is cut, and the field says so with a TooLong event for the application to report. Typing and
// a text the program sets are not held to it.
inline constexpr size_t kTextInputMaxPastedChars = 100'000;

struct TextInputEvent {
  enum Kind : uint8_t {
    Changed,  // the whole new content, after every edit and after text_input_clear
    Submit,   // the content (the real text, also in a masked field), on Enter
    TooLong,  // a paste refused: `chars` is how many characters the field would have held
  };
  Kind kind = Changed;
  std::string text;
  size_t chars = 0;
  friend bool operator==(const TextInputEvent&, const TextInputEvent&) = default;
};

struct TextInput {
  std::string content;
  std::string placeholder;
  ByteRange selection;                    // start <= end
  bool selection_reversed = false;        // the caret is at the selection's start
  std::optional<ByteRange> marked_range;  // the text an input method is composing
  bool masked = false;                    // a password: drawn as bullets, never copied
  bool is_selecting = false;              // a drag selection is in progress
  std::optional<ShapedLine> last_line;    // the line drawn in the last frame
  std::optional<Bounds> last_bounds;      // where its text element lay (unshifted)
  // Where the last frame drew its line: the display byte the shaped line starts at (a long text
  // is shaped only around the caret), how many bytes the line holds ahead of it (the direction
  // mark that makes such a part run the way the whole text does), and the line's left edge's x
  // from the element's left edge.
  size_t last_line_start = 0;
  size_t last_line_lead = 0;
  float last_line_x = 0;
  // A line wider than the field scrolls sideways (and shows only inside the text area): how far
  // the field's start edge (its left one, the right one for a line running right to left) lies
  // past the line's. Zero while it fits.
  float scroll = 0;
  float last_caret_x = 0;  // the caret's x from the element's left edge in the last frame
  FocusHandle focus_handle;

  Hsla background = rgb_hex(0xFFFFFF);
  Hsla border_color = rgb_hex(0xE8E2D9);
  Hsla focus_border_color = rgb_hex(0xFF4B6E);
  Hsla text_color = rgb_hex(0x2B2435);
  Hsla placeholder_color = rgb_hex(0x988FA6);
  Hsla selection_color = rgb_hex(0xFF4B6E, 56.0f / 255.0f);  // greyed while not focused
  Hsla cursor_color = rgb_hex(0xFF4B6E);
  float corner_radius = 13;
  float font_size = 13.5f;
  float height = 38;

  // The caret: the selection's start when reversed, else its end.
  size_t caret() const { return selection_reversed ? selection.start : selection.end; }
};

using TextInputContext = Context<TextInput>;

// --- What the application calls ----------------------------------------------------------

Entity<TextInput> text_input_new(App& app, std::string placeholder, bool masked);
std::string text_input_text(const TextInput& input);
// The text as given, the caret after it; no event.
void text_input_set_text(TextInput& input, TextInputContext& cx, std::string text);
// Empties the field and emits a change with the empty text.
void text_input_clear(TextInput& input, TextInputContext& cx);
void text_input_set_placeholder(TextInput& input, TextInputContext& cx, std::string placeholder);
// Asks for no redraw: the caller's next one shows them.
void text_input_set_colors(TextInput& input, Hsla background, Hsla border, Hsla focus_border, Hsla text,
                           Hsla placeholder, Hsla selection, Hsla cursor);
// Binds the thirteen keys of the field in the key context "VeltoTextInput".
void register_text_input_keys(Keymap& keymap);

// --- The editing model ---------------------------------------------------------------------

size_t text_next_boundary(std::string_view text, size_t offset);
size_t text_previous_boundary(std::string_view text, size_t offset);
void text_input_move_to(TextInput& input, TextInputContext& cx, size_t offset);
void text_input_select_to(TextInput& input, TextInputContext& cx, size_t offset);
// The one edit: `text` (CR and LF made spaces) replaces the UTF-16 range, or without one the
// marked text, or else the selection; the caret lands after it and a change is emitted.
void text_input_replace_text_in_range(TextInput& input, TextInputContext& cx, std::optional<Utf16Range> range,
                                      std::string_view text);
// The byte offset under a window point, from the line and rectangle of the last paint.
size_t text_index_for_position(const TextInput& input, Point point);
// How far a right-to-left line narrower than the element is moved to its right edge.
float text_input_line_shift(const ShapedLine& line, float element_width);

// The caret's width.
inline constexpr float kCaretWidth = 2;
// Where the caret's left edge stands from its insertion point at `x` on `line`: beside the
// letters at either end of the line (left of its left end, right of its right end, so that it
// covers neither the first nor the last letter in either direction), centred between two.
float text_input_caret_offset(const ShapedLine& line, float x);

// Where a line goes in a field `width` wide so that the caret whose left edge is at `caret_x`
// (on the line) shows: a line that fits stays where it always is; a wider one scrolls just far
// enough from where it lay (`scroll`, as kept in TextInput), and the caret sits 2 px wide
// inside the field.
struct LinePlacement {
  float x = 0;       // the line's left edge from the field's left edge
  float scroll = 0;  // to keep for the next frame
};
LinePlacement text_input_place_line(const ShapedLine& line, float width, float caret_x, float scroll);

// --- Action and mouse listeners --------------------------------------------------------------

void on_text_input_backspace(TextInput& input, TextInputContext& cx);
void on_text_input_delete(TextInput& input, TextInputContext& cx);
void on_text_input_left(TextInput& input, TextInputContext& cx);
void on_text_input_right(TextInput& input, TextInputContext& cx);
void on_text_input_select_left(TextInput& input, TextInputContext& cx);
void on_text_input_select_right(TextInput& input, TextInputContext& cx);
void on_text_input_select_all(TextInput& input, TextInputContext& cx);
void on_text_input_home(TextInput& input, TextInputContext& cx);
void on_text_input_end(TextInput& input, TextInputContext& cx);
// The clipboard answers later: its text replaces the marked text or the selection as they are
// then, and nothing happens when the field is gone by that time. A text that would leave the
// field holding more than kTextInputMaxPastedChars characters is refused whole (TooLong).
void on_text_input_paste(TextInput& input, TextInputContext& cx, Clipboard& clipboard);
void on_text_input_cut(TextInput& input, TextInputContext& cx, Clipboard& clipboard);
void on_text_input_copy(TextInput& input, Clipboard& clipboard);
void on_text_input_submit(TextInput& input, TextInputContext& cx);
void on_text_input_mouse_down(TextInput& input, TextInputContext& cx, const MouseEvent& event,
                              Window& window);
void on_text_input_mouse_move(TextInput& input, TextInputContext& cx, const MouseEvent& event);
void on_text_input_mouse_up(TextInput& input);
void on_text_input_mouse_up_out(TextInput& input);

// --- The platform's text input (UTF-16 code units) ------------------------------------------
// Every range that comes in is clamped to the text, put on character boundaries and ordered.

Utf16Selection text_input_selected_text_range(const TextInput& input);
std::optional<Utf16Range> text_input_marked_text_range(const TextInput& input);
TextForRange text_input_text_for_range(const TextInput& input, Utf16Range range);
void text_input_replace_and_mark_text_in_range(TextInput& input, TextInputContext& cx,
                                               std::optional<Utf16Range> range, std::string_view text,
                                               std::optional<Utf16Range> new_selected);
void text_input_unmark_text(TextInput& input);
std::optional<Bounds> text_input_bounds_for_range(const TextInput& input, Utf16Range range);
std::optional<size_t> text_input_character_index_for_point(const TextInput& input, Point point);

// The handler a focused field registers while it paints; it does nothing once the field is gone.
std::shared_ptr<PlatformInputHandler> text_input_handler(WeakEntity<TextInput> input);

// --- Rendering -------------------------------------------------------------------------------

// The field's box: key context, focus, the thirteen actions, the mouse listeners and the text
// element. Views embed it with view(input, text_input_render).
Element text_input_render(TextInput& input, Window& window, TextInputContext& cx);

}  // namespace velto::ui
