// The text field without a display: editing through its keys, the clipboard, the mouse, the
// platform's text input and what the paint step draws, on the fixed-advance text system
// (every character 8 px wide at the 16 px size the fixture uses).
#include "ui/text_input/text_input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/framework/testing.hpp"
#include "ui/framework/window_input.hpp"

namespace velto::ui {
namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";  // 4 bytes, a surrogate pair in UTF-16
const std::string kSalam = "سلام";              // four letters of two bytes
const std::string kZwnj = "\u200C";

struct RecordingPainter final : Painter {
  std::vector<Quad> quads;
  struct Line {
    ShapedLine line;
    Point origin;
    float height;
  };
  std::vector<Line> lines;
  // The clip each quad and each line was painted under (the innermost; none outside clips).
  std::vector<std::optional<Bounds>> quad_clips, line_clips;
  std::vector<Bounds> open_clips;
  std::optional<Bounds> clip() const {
    return open_clips.empty() ? std::nullopt : std::optional<Bounds>(open_clips.back());
  }
  void paint_quad(const Quad& q) override {
    quads.push_back(q);
    quad_clips.push_back(clip());
  }
  void stroke_path(const Path&, const Stroke&, Hsla) override {}
  void fill_path(const Path&, Hsla) override {}
  void paint_line(const ShapedLine& l, Point origin, float height) override {
    lines.push_back({l, origin, height});
    line_clips.push_back(clip());
  }
  void push_clip(const Bounds& b) override { open_clips.push_back(b); }
  void pop_clip() override { open_clips.pop_back(); }
};

struct EventLog {
  std::vector<TextInputEvent> events;
  Subscription sub;
};

class TextField : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = &t_.open_window({800, 600});
    auto keymap = std::make_shared<Keymap>();
    register_text_input_keys(*keymap);
    w_->input().set_keymap(keymap);
    clipboard_ = std::make_shared<FakeClipboard>(t_.app().foreground());
    w_->input().set_clipboard(clipboard_);
    make_field("Placeholder", false);
  }

  void make_field(std::string placeholder, bool masked) {
    input_ = text_input_new(t_.app(), std::move(placeholder), masked);
    input_.update([](TextInput& t, TextInputContext&) { t.font_size = 16; });
    log_ = t_.app().new_entity_with<EventLog>([&](Context<EventLog>& cx) {
      EventLog l;
      l.sub = cx.subscribe<TextInputEvent>(
          input_, [](EventLog& log, const Entity<TextInput>&, const TextInputEvent& e, Context<EventLog>&) {
            log.events.push_back(e);
          });
      return l;
    });
    Entity<TextInput> input = input_;
    w_->set_root([input, this](Window&) {
      return div().size_full().child(
          div().id("box").w(px(field_width_)).child(view(input, text_input_render)));
    });
  }

  // Draws a frame and runs the paint step of the text element.
  RecordingPainter frame() {
    t_.run_until_parked();
    w_->draw();
    RecordingPainter p;
    for (const LayoutNode& n : w_->layout().nodes) {
      if (n.element->custom_element()) n.element->custom_element()->paint(n.bounds, p, *w_);
    }
    return p;
  }
  Bounds text_bounds() const {
    for (const LayoutNode& n : w_->layout().nodes) {
      if (n.element->custom_element()) return n.bounds;
    }
    return {};
  }

  void set(const std::string& text, ByteRange sel, bool reversed = false) {
    input_.update([&](TextInput& t, TextInputContext&) {
      t.content = text;
      t.selection = sel;
      t.selection_reversed = reversed;
      t.marked_range.reset();
    });
  }
  void focus() {
    input_.read().focus_handle.focus(*w_);
    frame();
  }
  void key(const std::string& keystroke) {
    KeyEvent e;
    e.keystroke = *Keystroke::parse(keystroke);
    ASSERT_TRUE(w_->input().key_down(e)) << keystroke;
  }
  const TextInput& field() const { return input_.read(); }
  std::vector<TextInputEvent> take_events() {
    t_.run_until_parked();
    return log_.update([](EventLog& l, Context<EventLog>&) { return std::exchange(l.events, {}); });
  }

  TestApp t_;
  Window* w_ = nullptr;
  float field_width_ = 400;
  std::shared_ptr<FakeClipboard> clipboard_;
  Entity<TextInput> input_;
  Entity<EventLog> log_;
};

TextInputEvent changed(std::string s) { return {TextInputEvent::Changed, std::move(s)}; }
TextInputEvent submit(std::string s) { return {TextInputEvent::Submit, std::move(s)}; }

TEST_F(TextField, KeysEditMoveAndSelect) {
  struct Case {
    const char* name;
    std::string text;
    ByteRange sel;
    bool reversed;
    std::vector<std::string> keys;
    std::string want_text;
    ByteRange want_sel;
    bool want_reversed;
    std::vector<TextInputEvent> want_events;
    bool redraw;
  };
  const std::string a_emoji_b = "a" + kEmoji + "b";
  const std::string persian4 = "سلام";
  const Case cases[] = {
      {"backspace at the start",
       "abc",
       {0, 0},
       false,
       {"backspace"},
       "abc",
       {0, 0},
       false,
       {changed("abc")},
       true},
      {"delete at the end", "abc", {3, 3}, false, {"delete"}, "abc", {3, 3}, false, {changed("abc")}, true},
      {"backspace a Persian letter",
       persian4,
       {8, 8},
       false,
       {"backspace"},
       "سلا",
       {6, 6},
       false,
       {changed("سلا")},
       true},
      {"backspace an emoji whole",
       a_emoji_b,
       {5, 5},
       false,
       {"backspace"},
       "ab",
       {1, 1},
       false,
       {changed("ab")},
       true},
      {"delete a ZWNJ alone",
       "می" + kZwnj + "روم",
       {4, 4},
       false,
       {"delete"},
       "میروم",
       {4, 4},
       false,
       {changed("میروم")},
       true},
      {"backspace a selection",
       "abcdef",
       {1, 4},
       false,
       {"backspace"},
       "aef",
       {1, 1},
       false,
       {changed("aef")},
       true},
      {"left collapses to the start", "abcdef", {2, 5}, false, {"left"}, "abcdef", {2, 2}, false, {}, true},
      {"right collapses to the end", "abcdef", {2, 5}, false, {"right"}, "abcdef", {5, 5}, false, {}, true},
      {"left over an emoji", a_emoji_b, {5, 5}, false, {"left"}, a_emoji_b, {1, 1}, false, {}, true},
      {"shift-left twice",
       "abcdef",
       {3, 3},
       false,
       {"shift-left", "shift-left"},
       "abcdef",
       {1, 3},
       true,
       {},
       true},
      {"shift-right past the anchor",
       "abcdef",
       {1, 3},
       true,
       {"shift-right", "shift-right", "shift-right"},
       "abcdef",
       {3, 4},
       false,
       {},
       true},
      {"ctrl-a", "abc", {1, 1}, false, {"ctrl-a"}, "abc", {0, 3}, false, {}, true},
      {"home", "abc", {1, 2}, true, {"home"}, "abc", {0, 0}, false, {}, true},
      {"end", "abc", {1, 2}, true, {"end"}, "abc", {3, 3}, false, {}, true},
      {"enter submits and keeps the text",
       "abc",
       {1, 1},
       false,
       {"enter"},
       "abc",
       {1, 1},
       false,
       {submit("abc")},
       false},
      {"copy without a selection", "abc", {1, 1}, false, {"ctrl-c"}, "abc", {1, 1}, false, {}, false},
      {"cut without a selection", "abc", {1, 1}, false, {"ctrl-x"}, "abc", {1, 1}, false, {}, false},
      // In a line that runs right to left the arrows go the way they point on screen.
      {"left in a Persian line goes forward",
       persian4,
       {4, 4},
       false,
       {"left"},
       persian4,
       {6, 6},
       false,
       {},
       true},
      {"right in a Persian line goes back",
       persian4,
       {4, 4},
       false,
       {"right"},
       persian4,
       {2, 2},
       false,
       {},
       true},
      {"right collapses to the start in a Persian line",
       persian4,
       {2, 6},
       false,
       {"right"},
       persian4,
       {2, 2},
       false,
       {},
       true},
      {"shift-left in a Persian line",
       persian4,
       {4, 4},
       false,
       {"shift-left"},
       persian4,
       {4, 6},
       false,
       {},
       true},
      {"shift-right in a Persian line",
       persian4,
       {4, 4},
       false,
       {"shift-right"},
       persian4,
       {2, 4},
       true,
       {},
       true},
      {"home in a Persian line", persian4, {4, 4}, false, {"home"}, persian4, {0, 0}, false, {}, true},
      {"end in a Persian line", persian4, {4, 4}, false, {"end"}, persian4, {8, 8}, false, {}, true},
      {"mixed line starting in Persian",
       "سلام Sara ۱۲",
       {8, 8},
       false,
       {"left", "left"},
       "سلام Sara ۱۲",
       {10, 10},
       false,
       {},
       true},
  };
  focus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.text, c.sel, c.reversed);
    frame();  // the painted line tells the field its direction
    take_events();
    uint64_t notifies = t_.app().notify_count();
    for (const std::string& k : c.keys) key(k);
    EXPECT_EQ(field().content, c.want_text);
    EXPECT_EQ(field().selection, c.want_sel);
    EXPECT_EQ(field().selection_reversed, c.want_reversed);
    EXPECT_EQ(take_events(), c.want_events);
    EXPECT_EQ(t_.app().notify_count() > notifies, c.redraw);
  }
}

TEST_F(TextField, BackspaceAndDeleteRemoveTheComposedTextFirst) {
  focus();
  set("abcd", {3, 3});
  input_.update([](TextInput& t, TextInputContext&) { t.marked_range = ByteRange{1, 3}; });
  key("backspace");
  EXPECT_EQ(field().content, "ad");
  EXPECT_EQ(field().selection, (ByteRange{1, 1}));
  EXPECT_FALSE(field().marked_range);
}

TEST_F(TextField, ApplicationOperations) {
  input_.update([](TextInput& t, TextInputContext& cx) { text_input_set_text(t, cx, "09:30"); });
  EXPECT_EQ(field().selection, (ByteRange{5, 5}));
  EXPECT_TRUE(take_events().empty());
  // The text is kept as given, line breaks and all.
  input_.update([](TextInput& t, TextInputContext& cx) { text_input_set_text(t, cx, "a\nb"); });
  EXPECT_EQ(input_.update([](TextInput& t, TextInputContext&) { return text_input_text(t); }), "a\nb");

  input_.update([](TextInput& t, TextInputContext& cx) {
    t.marked_range = ByteRange{0, 1};
    text_input_clear(t, cx);
  });
  EXPECT_EQ(field().content, "");
  EXPECT_FALSE(field().marked_range);
  EXPECT_EQ(take_events(), std::vector<TextInputEvent>{changed("")});

  uint64_t notifies = t_.app().notify_count();
  input_.update([](TextInput& t, TextInputContext&) {
    text_input_set_colors(t, black(), black(), black(), black(), black(), black(), white());
  });
  EXPECT_EQ(t_.app().notify_count(), notifies);
  EXPECT_EQ(field().cursor_color, white());
  input_.update([](TextInput& t, TextInputContext& cx) { text_input_set_placeholder(t, cx, "نام"); });
  EXPECT_EQ(field().placeholder, "نام");
  EXPECT_GT(t_.app().notify_count(), notifies);
}

TEST_F(TextField, RegistersThirteenKeysInItsContext) {
  Keymap keymap;
  register_text_input_keys(keymap);
  std::vector<std::string> keys;
  for (const KeyBinding& b : keymap.bindings()) {
    EXPECT_EQ(b.context, "VeltoTextInput");
    keys.push_back(b.keystroke.to_string());
  }
  EXPECT_EQ(keys,
            (std::vector<std::string>{"backspace", "delete", "left", "right", "shift-left", "shift-right",
                                      "ctrl-a", "ctrl-v", "ctrl-c", "ctrl-x", "home", "end", "enter"}));
  EXPECT_TRUE(keymap.bindings()[12].action.is<velto_text_input::Submit>());
}

TEST_F(TextField, ClipboardCopyCutAndPaste) {
  focus();
  set("hello world", {0, 5});
  key("ctrl-c");
  EXPECT_EQ(clipboard_->contents(), "hello");
  EXPECT_TRUE(take_events().empty());
  set("hello world", {5, 11});
  key("ctrl-x");
  EXPECT_EQ(clipboard_->contents(), " world");
  EXPECT_EQ(field().content, "hello");
  EXPECT_EQ(take_events(), std::vector<TextInputEvent>{changed("hello")});

  // A, CR, LF, B pasted at the caret: two spaces, the caret after the B.
  clipboard_->set_contents("a\r\nb");
  set("xy", {1, 1});
  key("ctrl-v");
  EXPECT_EQ(field().content, "xy");  // the clipboard answers later
  t_.run_until_parked();
  EXPECT_EQ(field().content, "xa  by");
  EXPECT_EQ(field().selection, (ByteRange{5, 5}));
  EXPECT_EQ(take_events(), std::vector<TextInputEvent>{changed("xa  by")});

  // The answer replaces the selection as it is when it arrives.
  clipboard_->set_contents("ش");
  set("abcd", {0, 0});
  key("ctrl-v");
  input_.update([](TextInput& t, TextInputContext&) { t.selection = {1, 3}; });
  t_.run_until_parked();
  EXPECT_EQ(field().content, "aشd");

  // No text on the clipboard: nothing at all.
  clipboard_->set_contents(std::nullopt);
  take_events();
  uint64_t notifies = t_.app().notify_count();
  key("ctrl-v");
  t_.run_until_parked();
  EXPECT_EQ(field().content, "aشd");
  EXPECT_TRUE(take_events().empty());
  EXPECT_EQ(t_.app().notify_count(), notifies);
}

TEST_F(TextField, MaskedFieldNeverCopiesButCutStillDeletes) {
  make_field("Password", true);
  focus();
  clipboard_->set_contents("kept");
  set("p4ss", {0, 4});
  key("ctrl-c");
  key("ctrl-x");
  EXPECT_EQ(clipboard_->contents(), "kept");
  EXPECT_EQ(clipboard_->writes(), 0);
  EXPECT_EQ(field().content, "");
  set("p4ss", {4, 4});
  key("enter");
  EXPECT_EQ(take_events(), (std::vector<TextInputEvent>{changed(""), submit("p4ss")}));
}

TEST_F(TextField, PasteAnsweredAfterTheFieldIsGoneDoesNothing) {
  focus();
  clipboard_->set_contents("late");
  key("ctrl-v");
  w_->set_root([](Window&) { return div(); });
  w_->draw();
  WeakEntity<TextInput> weak = input_.downgrade();
  input_ = {};
  log_ = {};
  EXPECT_TRUE(t_.run_until_parked());
  EXPECT_FALSE(weak.alive());
}

TEST_F(TextField, PressesPlaceTheCaretAndDragsSelect) {
  set("abcdef", {0, 0});
  // Before the first paint a press gives the end.
  input_.update([](TextInput& t, TextInputContext& cx) {
    EXPECT_EQ(text_index_for_position(t, {0, 0}), 6u);
    (void)cx;
  });
  frame();
  const Bounds b = text_bounds();
  const float mid = b.y + b.height / 2;
  struct Case {
    Point at;
    size_t want;
  };
  const Case cases[] = {{{b.x + 17, mid}, 2},  {{b.x + 21, mid}, 3},     {{b.x - 5, mid}, 0},
                        {{b.x + 300, mid}, 6}, {{b.x + 17, b.y - 1}, 0}, {{b.x + 17, b.bottom() + 1}, 6},
                        {{b.x + 17, b.y}, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(text_index_for_position(field(), c.at), c.want) << c.at.x << "," << c.at.y;

  // A press focuses the field and puts the caret there; dragging selects; shift extends.
  ASSERT_TRUE(w_->pointer_down({b.x + 17, mid}, MouseButton::Left));
  EXPECT_TRUE(field().focus_handle.is_focused(*w_));
  EXPECT_TRUE(field().is_selecting);
  w_->pointer_move({b.x + 40, mid});
  EXPECT_EQ(field().selection, (ByteRange{2, 5}));
  w_->pointer_up({b.x + 40, mid}, MouseButton::Left);
  EXPECT_FALSE(field().is_selecting);
  w_->pointer_move({b.x + 8, mid});
  EXPECT_EQ(field().selection, (ByteRange{2, 5}));
  w_->pointer_down({b.x + 8, mid}, MouseButton::Left, Modifiers{.shift = true});
  EXPECT_EQ(field().selection, (ByteRange{1, 2}));
  EXPECT_TRUE(field().selection_reversed);
  // Released outside the field: the drag ends.
  w_->pointer_up({700, 500}, MouseButton::Left);
  EXPECT_FALSE(field().is_selecting);
  // Another button does nothing.
  w_->pointer_down({b.x + 40, mid}, MouseButton::Right);
  EXPECT_EQ(field().selection, (ByteRange{1, 2}));

  // An empty field gives 0 wherever it is pressed.
  set("", {0, 0});
  EXPECT_EQ(text_index_for_position(field(), {b.x + 100, mid}), 0u);
}

TEST_F(TextField, PressOnAPersianWordLandsBetweenTheLettersPressed) {
  // "سلام" is drawn flush with the right edge: letters at w-32 .. w, the first one rightmost.
  set(kSalam, {0, 0});
  frame();
  const Bounds b = text_bounds();
  const float mid = b.y + b.height / 2;
  const float right = b.right();
  EXPECT_EQ(text_index_for_position(field(), {right - 1, mid}), 0u);
  EXPECT_EQ(text_index_for_position(field(), {right - 9, mid}), 2u);   // between the first two letters
  EXPECT_EQ(text_index_for_position(field(), {right - 15, mid}), 4u);  // between the second and third
  EXPECT_EQ(text_index_for_position(field(), {right - 31, mid}), 8u);
  // A press left of the line, in the empty part of the field, goes to its (left) end.
  EXPECT_EQ(text_index_for_position(field(), {b.x + 3, mid}), 8u);

  // Typed text then goes where the caret is seen.
  w_->pointer_down({right - 15, mid}, MouseButton::Left);
  w_->pointer_up({right - 15, mid}, MouseButton::Left);
  RecordingPainter p = frame();
  ASSERT_EQ(p.quads.size(), 1u);
  EXPECT_FLOAT_EQ(p.quads[0].bounds.x, right - 16 - 1);  // centred between the letters
  w_->input().ime_commit("ی");
  EXPECT_EQ(field().content, "سلیام");
}

TEST_F(TextField, MaskedPressCountsBullets) {
  make_field("Password", true);
  set(kSalam, {0, 0});  // four characters of two bytes: four bullets of three
  frame();
  const Bounds b = text_bounds();
  const float mid = b.y + b.height / 2;
  EXPECT_EQ(text_index_for_position(field(), {b.x + 15, mid}),
            4u);  // nearest boundary: the second bullet's end
  EXPECT_EQ(text_index_for_position(field(), {b.x + 60, mid}), 8u);
}

TEST_F(TextField, PaintDrawsPlaceholderCaretSelectionAndBullets) {
  // An empty field: the placeholder in its colour, the caret only while focused.
  RecordingPainter p = frame();
  const Bounds b = text_bounds();
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_EQ(p.lines[0].line.text, "Placeholder");
  EXPECT_EQ(p.lines[0].line.runs.at(0).color, field().placeholder_color);
  EXPECT_TRUE(p.quads.empty());
  EXPECT_FALSE(w_->input().input_handler());
  focus();
  p = frame();
  ASSERT_EQ(p.quads.size(), 1u);
  EXPECT_EQ(p.quads[0].bounds, (Bounds{b.x, b.y + 2, 2, b.height - 4}));
  EXPECT_EQ(p.lines[0].height, 24);  // 16 px text: line height 24
  EXPECT_TRUE(w_->input().input_handler());
  // The placeholder starts clear of the caret, with a gap.
  EXPECT_GE(p.lines[0].origin.x, p.quads[0].bounds.right() + 2);

  // A Persian placeholder: the caret ends at the right edge, the placeholder ends left of it.
  input_.update([](TextInput& t, TextInputContext& cx) { text_input_set_placeholder(t, cx, "عنوان"); });
  p = frame();
  ASSERT_EQ(p.quads.size(), 1u);
  EXPECT_FLOAT_EQ(p.quads[0].bounds.right(), b.right());
  EXPECT_LE(p.lines[0].origin.x + p.lines[0].line.width, p.quads[0].bounds.x - 2);

  // A selection is painted also when the field is not focused (greyed); the caret only when
  // it is.
  set("abcdef", {1, 3});
  w_->input().blur();
  p = frame();
  ASSERT_EQ(p.quads.size(), 1u);
  EXPECT_EQ(p.quads[0].bounds, (Bounds{b.x + 8, b.y, 16, b.height}));
  set("abcdef", {2, 2});
  EXPECT_TRUE(frame().quads.empty());

  // Persian text is flush with the right edge; its caret at the start sits at that edge, at
  // the end left of the last letter.
  focus();
  set(kSalam, {0, 0});
  p = frame();
  EXPECT_FLOAT_EQ(p.lines[0].origin.x, b.right() - 32);
  EXPECT_FLOAT_EQ(p.quads.at(0).bounds.x, b.right());
  set(kSalam, {8, 8});
  EXPECT_FLOAT_EQ(frame().quads.at(0).bounds.right(), b.right() - 32);
}

TEST_F(TextField, MaskedFieldShowsBulletsAndNoUnderline) {
  make_field("Password", true);
  focus();
  set(kSalam, {2, 4});  // the second character selected
  input_.update([](TextInput& t, TextInputContext&) { t.marked_range = ByteRange{4, 6}; });
  RecordingPainter p = frame();
  const Bounds b = text_bounds();
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_EQ(p.lines[0].line.text, "••••");
  for (const TextRun& r : p.lines[0].line.runs) EXPECT_FALSE(r.underline);
  ASSERT_EQ(p.quads.size(), 1u);
  EXPECT_EQ(p.quads[0].bounds, (Bounds{b.x + 8, b.y, 8, b.height}));
}

TEST_F(TextField, CompositionThroughTheInputMethod) {
  focus();
  set("سلام ", {9, 9});
  frame();
  // GTK's own input method while typing U+0634: the preedit shows, underlined.
  w_->input().ime_preedit("u634", 4);
  EXPECT_EQ(field().content, "سلام u634");
  EXPECT_EQ(field().marked_range, (ByteRange{9, 13}));
  EXPECT_EQ(field().selection, (ByteRange{13, 13}));
  RecordingPainter p = frame();
  const auto& runs = p.lines.at(0).line.runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FALSE(runs[0].underline);
  ASSERT_TRUE(runs[1].underline);
  EXPECT_EQ(runs[1].length, 4u);
  EXPECT_EQ(runs[1].underline->thickness, 1);
  EXPECT_EQ(runs[1].underline->color, field().text_color);
  EXPECT_EQ(w_->input().input_handler()->marked_text_range(), (Utf16Range{5, 9}));

  w_->input().ime_commit("ش");
  EXPECT_EQ(field().content, "سلام ش");
  EXPECT_FALSE(field().marked_range);
  EXPECT_EQ(field().selection, (ByteRange{11, 11}));
  EXPECT_EQ(take_events(), (std::vector<TextInputEvent>{changed("سلام u634"), changed("سلام ش")}));

  // A cancelled composition takes its text away again.
  w_->input().ime_preedit("ab", 1);
  w_->input().ime_preedit("", 0);
  EXPECT_EQ(field().content, "سلام ش");
}

TEST_F(TextField, PlatformHandlerRanges) {
  const std::string t = "a" + kEmoji + "b";
  focus();
  set(t, {1, 5});
  PlatformInputHandler* h = w_->input().input_handler();
  ASSERT_NE(h, nullptr);
  auto sel = h->selected_text_range();
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->range, (Utf16Range{1, 3}));
  EXPECT_FALSE(sel->reversed);
  EXPECT_EQ(h->marked_text_range(), std::nullopt);
  struct Case {
    Utf16Range range;
    std::string text;
    Utf16Range covered;
  };
  const Case reads[] = {{{1, 2}, kEmoji, {1, 3}},  // inside the pair: to the emoji's end
                        {{0, 99}, t, {0, 4}},
                        {{3, 1}, kEmoji, {1, 3}},  // reversed: read in order
                        {{7, 9}, "", {4, 4}}};
  for (const Case& c : reads) {
    auto got = h->text_for_range(c.range);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text, c.text);
    EXPECT_EQ(got->covered, c.covered);
  }

  // Replacements: ranges are clamped, put on boundaries and ordered.
  struct Edit {
    std::string text;
    std::optional<Utf16Range> range;
    std::string insert;
    std::string want;
    size_t caret;
  };
  const Edit edits[] = {
      {"abcd", Utf16Range{3, 1}, "X", "aXd", 2},  // reversed: no text doubled
      {"abcd", Utf16Range{10, 20}, "X", "abcdX", 5},
      {t, Utf16Range{2, 2}, "X", "a" + kEmoji + "Xb", 6},  // inside the pair: after the emoji
      {"ab", std::nullopt, "x\ny", "ax yb", 4},
  };
  for (const Edit& e : edits) {
    set(e.text, {1, 1});
    h->replace_text_in_range(e.range, e.insert);
    EXPECT_EQ(field().content, e.want);
    EXPECT_EQ(field().selection, (ByteRange{e.caret, e.caret}));
  }

  // Composing three letters over a Persian prefix, the caret after the third.
  set("سل", {4, 4});
  h->replace_and_mark_text_in_range(std::nullopt, "امی", Utf16Range{3, 3});
  EXPECT_EQ(field().content, "سلامی");
  EXPECT_EQ(field().marked_range, (ByteRange{4, 10}));
  EXPECT_EQ(field().selection, (ByteRange{10, 10}));
  // Composition keeps CR and LF; a reversed or too long new selection is ordered and clamped.
  h->replace_and_mark_text_in_range(std::nullopt, "a\nb", Utf16Range{9, 1});
  EXPECT_EQ(field().content, "سلa\nb");
  EXPECT_EQ(field().selection, (ByteRange{5, 7}));
  h->replace_and_mark_text_in_range(Utf16Range{5, 0}, "z", std::nullopt);
  EXPECT_EQ(field().content, "z");
  EXPECT_EQ(field().marked_range, (ByteRange{0, 1}));
  h->unmark_text();
  EXPECT_FALSE(field().marked_range);
  EXPECT_EQ(field().content, "z");
}

// The caret drawn in a frame of the focused field (there is no selection).
Bounds caret_of(const RecordingPainter& p) { return p.quads.at(0).bounds; }

// A text wider than the field scrolls sideways so that the caret shows: after the text is set
// (caret at its end), after Home and End, after typing and pasting at either end, and while an
// input method composes; the line moves only as far as the caret needs, and never further than
// its own ends. Both directions: a Persian line starts at the field's right edge.
TEST_F(TextField, TheCaretOfALineWiderThanTheFieldStaysInView) {
  for (const std::string& unit : {std::string("a"), std::string("ب")}) {
    const bool rtl = unit != "a";
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    std::string text;
    for (int i = 0; i < 120; ++i) text += unit;  // 960 px in a field of about 370
    make_field("", false);
    focus();
    input_.update([&](TextInput& t, TextInputContext& cx) { text_input_set_text(t, cx, text); });
    const Bounds b = text_bounds();
    ASSERT_LT(b.width, 500);
    auto in_view = [&](const RecordingPainter& p) {
      const Bounds c = caret_of(p);
      return c.x >= b.x - 0.01f && c.right() <= b.right() + 0.01f;
    };
    // Where the text's start and end are drawn: a left-to-right line starts at its left edge.
    auto start_x = [&](const RecordingPainter& p) {
      const auto& l = p.lines.at(0);
      return rtl ? l.origin.x + l.line.width : l.origin.x;
    };
    auto end_x = [&](const RecordingPainter& p) {
      const auto& l = p.lines.at(0);
      return rtl ? l.origin.x : l.origin.x + l.line.width;
    };

    RecordingPainter p = frame();
    EXPECT_TRUE(in_view(p));
    // At the end, the line's end meets the field's edge, with room for the caret after it.
    EXPECT_FLOAT_EQ(rtl ? end_x(p) - 2 : end_x(p) + 2, rtl ? b.x : b.right());

    key("home");
    p = frame();
    EXPECT_TRUE(in_view(p));
    // At the start too, the line's start keeps room for the caret before it.
    EXPECT_FLOAT_EQ(start_x(p), rtl ? b.right() - 2 : b.x + 2);
    const float at_home = p.lines.at(0).origin.x;
    // Moving the caret inside the view leaves the line where it is.
    key(rtl ? "left" : "right");
    key(rtl ? "left" : "right");
    p = frame();
    EXPECT_FLOAT_EQ(p.lines.at(0).origin.x, at_home);
    // Between two letters the caret is centred on the boundary.
    EXPECT_FLOAT_EQ(caret_of(p).x, rtl ? b.right() - 2 - 16 - 1 : b.x + 2 + 16 - 1);

    // A letter typed at the start shows at the caret, and so does a paste.
    key("home");
    input_.update([&](TextInput& t, TextInputContext& cx) {
      text_input_replace_text_in_range(t, cx, std::nullopt, unit);
    });
    EXPECT_TRUE(in_view(frame()));
    clipboard_->set_contents(text);
    key("ctrl-v");
    p = frame();
    EXPECT_EQ(field().caret(), text.size() + unit.size());
    EXPECT_TRUE(in_view(p));

    key("end");
    p = frame();
    EXPECT_TRUE(in_view(p));
    EXPECT_FLOAT_EQ(rtl ? end_x(p) - 2 : end_x(p) + 2, rtl ? b.x : b.right());
    // Typing at the end keeps the end in view: the new letter is the last one drawn.
    input_.update([&](TextInput& t, TextInputContext& cx) {
      text_input_replace_text_in_range(t, cx, std::nullopt, unit);
    });
    p = frame();
    EXPECT_TRUE(in_view(p));
    EXPECT_FLOAT_EQ(rtl ? end_x(p) - 2 : end_x(p) + 2, rtl ? b.x : b.right());
    // A press lands on the letter drawn under it.
    const float mid = b.y + b.height / 2;
    EXPECT_EQ(text_index_for_position(field(), {rtl ? b.x + 4 * 8 + 1 : b.right() - 4 * 8 - 3, mid}),
              field().content.size() - 4 * unit.size());
    // Deleting at the end brings back as much of the line as there is.
    for (int i = 0; i < 10; ++i) key("backspace");
    p = frame();
    EXPECT_FLOAT_EQ(rtl ? end_x(p) - 2 : end_x(p) + 2, rtl ? b.x : b.right());

    // Text an input method composes at the caret shows while it is composed.
    key("home");
    frame();
    w_->input().ime_preedit(unit + unit + unit, 3);
    p = frame();
    EXPECT_TRUE(in_view(p));
    w_->input().ime_commit(unit + unit + unit);
    key("end");
    frame();
    w_->input().ime_preedit("abc", 3);
    p = frame();
    EXPECT_TRUE(in_view(p));
    EXPECT_EQ(field().caret(), field().content.size());
    w_->input().ime_commit("abc");
    take_events();
  }
}

// A line wider than the field shows only inside its text area, clear of the padding and the
// border, wherever it is scrolled: at its end, at its start, with the caret pushed to either
// edge by the arrows, with a selection running out of view. Its caret stays inside too.
TEST_F(TextField, AScrolledLineShowsOnlyInsideTheTextArea) {
  for (const std::string& unit : {std::string("a"), std::string("ب")}) {
    SCOPED_TRACE(unit);
    std::string text;
    for (int i = 0; i < 120; ++i) text += unit;
    make_field("", false);
    focus();
    input_.update([&](TextInput& t, TextInputContext& cx) { text_input_set_text(t, cx, text); });
    frame();
    const Bounds box = *w_->bounds_of("box");
    const Bounds b = text_bounds();
    // The text area: inside the 2 px border and the padding of 0.75 rem.
    EXPECT_FLOAT_EQ(b.x, box.x + 2 + 12);
    EXPECT_FLOAT_EQ(b.right(), box.right() - 2 - 12);
    const std::string back = unit == "a" ? "left" : "right";
    const std::string on = unit == "a" ? "right" : "left";
    const std::vector<std::vector<std::string>> steps = {
        {"end"},
        {"home"},
        std::vector<std::string>(60, on),
        std::vector<std::string>(70, back),
        {"end", "shift-" + back, "shift-" + back, "home", "shift-" + on}};
    for (const auto& keys : steps) {
      SCOPED_TRACE(keys.front() + " x" + std::to_string(keys.size()));
      for (const std::string& k : keys) key(k);
      RecordingPainter p = frame();
      ASSERT_EQ(p.lines.size(), 1u);
      EXPECT_GT(p.lines[0].line.width, b.width);
      // Sideways at the text area's edges; up and down the box's own clip holds.
      auto sideways_at_text_area = [&](const std::optional<Bounds>& clip) {
        return clip && clip->x == b.x && clip->right() == b.right() && clip->y <= box.y &&
               clip->bottom() >= box.bottom();
      };
      EXPECT_TRUE(sideways_at_text_area(p.line_clips[0]));
      ASSERT_FALSE(p.quads.empty());
      for (const auto& clip : p.quad_clips) EXPECT_TRUE(sideways_at_text_area(clip));
      EXPECT_TRUE(p.open_clips.empty());
      if (field().selection.start == field().selection.end) {
        EXPECT_GE(caret_of(p).x, b.x);
        EXPECT_LE(caret_of(p).right(), b.right());
      }
    }
  }
}

// A line that fits is drawn as it always was, under no clip of its own.
TEST_F(TextField, ALineThatFitsIsNotClipped) {
  focus();
  for (const std::string& text : {std::string("Plan the week"), std::string("برنامه هفته")}) {
    set(text, {text.size(), text.size()});
    RecordingPainter p = frame();
    ASSERT_EQ(p.line_clips.size(), 1u);
    EXPECT_FALSE(p.line_clips[0]);
    EXPECT_FALSE(p.quad_clips.at(0));
  }
}

// The caret at either end of a line stands beside its letters, never over the first or the
// last one, whichever way the line runs ("سارا" with the caret at its end still shows its final
// alef), in a line that fits and in one scrolled to either end; it stays inside the field's
// padding, and a scrolled line keeps it inside the text area.
TEST_F(TextField, TheCaretAtEitherEndStandsBesideTheLetters) {
  struct Case {
    const char* name;
    std::string text;
    bool at_end;
  };
  std::string long_latin, long_persian;
  for (int i = 0; i < 12; ++i) long_latin += "Sara reads ", long_persian += "سارا کتاب ";
  const Case cases[] = {{"Persian, end", "سارا", true},
                        {"Persian, start", "سارا", false},
                        {"Persian word, end", "کتاب", true},
                        {"Latin, end", "Sara", true},
                        {"Latin, start", "Sara", false},
                        {"long Persian, end", long_persian + "سارا", true},
                        {"long Persian, start", long_persian, false},
                        {"long Latin, end", long_latin + "Sara", true},
                        {"long Latin, start", long_latin, false}};
  make_field("", false);
  focus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t at = c.at_end ? c.text.size() : 0;
    set(c.text, {at, at});
    frame();  // the first frame finds the line's direction, the second scrolls by it
    RecordingPainter p = frame();
    ASSERT_EQ(p.lines.size(), 1u);
    ASSERT_FALSE(p.quads.empty());
    const Bounds caret = caret_of(p);
    const Bounds b = text_bounds();
    const auto& [line, origin, height] = p.lines[0];
    for (const ShapedGlyph& g : line.glyphs) {
      const float left = origin.x + g.x, right = left + g.advance;
      EXPECT_TRUE(caret.right() <= left + 0.01f || caret.x >= right - 0.01f)
          << "caret " << caret.x << ".." << caret.right() << " over the glyph of byte " << g.index << " at "
          << left << ".." << right;
    }
    // The caret touches the line: beside its first or last letter, not away from it.
    const float line_left = origin.x, line_right = origin.x + line.width;
    EXPECT_TRUE(std::abs(caret.right() - line_left) < 0.01f || std::abs(caret.x - line_right) < 0.01f)
        << caret.x << " " << line_left << ".." << line_right;
    if (line.width > b.width) {
      EXPECT_GE(caret.x, b.x - 0.01f);
      EXPECT_LE(caret.right(), b.right() + 0.01f);
    } else {
      EXPECT_GE(caret.x, b.x - 12);
      EXPECT_LE(caret.right(), b.right() + 12);
    }
  }
}

// A paste that would leave the field holding more than kTextInputMaxPastedChars characters is
// refused whole: the text, the selection and the marked text stay, and the field reports how
// many characters it would have held. Characters are counted, not bytes, and a paste over a
// selection counts what it replaces out; typing into a field the program filled past the limit
// still goes in.
TEST_F(TextField, APastePastTheLimitIsRefusedWhole) {
  constexpr size_t kMax = kTextInputMaxPastedChars;
  const auto repeat = [](const std::string& unit, size_t n) {
    std::string out;
    out.reserve(unit.size() * n);
    for (size_t i = 0; i < n; ++i) out += unit;
    return out;
  };
  struct Case {
    const char* name;
    std::string content;
    ByteRange selection;
    std::string pasted;
    size_t refused_chars;  // 0: the paste goes in
  };
  const Case cases[] = {
      {"up to the limit", "ab", {2, 2}, std::string(kMax - 2, 'x'), 0},
      {"one past it", "ab", {2, 2}, std::string(kMax - 1, 'x'), kMax + 1},
      {"Persian letters up to it", "", {0, 0}, repeat("ب", kMax), 0},
      {"Persian letters one past it", "ب", {0, 0}, repeat("ب", kMax), kMax + 1},
      {"over a selection it replaces", "abcd", {1, 3}, std::string(kMax - 2, 'x'), 0},
      {"over a selection, one past", "abcd", {1, 3}, std::string(kMax - 1, 'x'), kMax + 1},
      {"into a field already past it", std::string(kMax + 5, 'y'), {0, 0}, "z", kMax + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(c.content, c.selection);
    take_events();
    clipboard_->set_contents(c.pasted);
    focus();
    key("ctrl-v");
    const std::vector<TextInputEvent> events = take_events();
    ASSERT_EQ(events.size(), 1u);
    if (c.refused_chars == 0) {
      EXPECT_EQ(events[0].kind, TextInputEvent::Changed);
      EXPECT_EQ(field().content,
                c.content.substr(0, c.selection.start) + c.pasted + c.content.substr(c.selection.end));
    } else {
      EXPECT_EQ(events[0], (TextInputEvent{TextInputEvent::TooLong, "", c.refused_chars}));
      EXPECT_EQ(field().content, c.content);
      EXPECT_EQ(field().selection, c.selection);
    }
  }
  // Typing is not held to it.
  set(std::string(kMax + 5, 'y'), {kMax + 5, kMax + 5});
  input_.update(
      [](TextInput& t, TextInputContext& cx) { text_input_replace_text_in_range(t, cx, std::nullopt, "z"); });
  EXPECT_EQ(field().content.size(), kMax + 6);
  take_events();
}

// A field that is not focused keeps its selection and greys it, as GTK's own entry does: its
// placeholder colour (the palette's muted text) at half strength; focused, in the selection
// colour.
TEST_F(TextField, AnUnfocusedSelectionIsGreyed) {
  set("abcdef", {1, 3});
  RecordingPainter p = frame();
  ASSERT_EQ(p.quads.size(), 1u);
  EXPECT_EQ(p.quads[0].background, std::optional<Background>(field().placeholder_color.with_alpha(0.5f)));
  focus();
  p = frame();
  ASSERT_EQ(p.quads.size(), 1u);
  EXPECT_EQ(p.quads[0].background, std::optional<Background>(field().selection_color));
}

// A field holding a megabyte shapes only the part around the caret, in every frame, and edits
// the whole text: the caret shows wherever it is, presses land on what is drawn, typing and
// deleting change the text kept.
TEST_F(TextField, AMegabyteIsEditedWhileOnlyThePartAroundTheCaretIsShaped) {
  struct Case {
    std::string unit;
    size_t last_char_bytes;
  } cases[] = {{"A", 1}, {kSalam, 2}, {kEmoji, 4}};
  for (const auto& [unit, last_char_bytes] : cases) {
    SCOPED_TRACE(unit);
    std::string text;
    while (text.size() < 1'000'000) text += unit;
    focus();
    set(text, {text.size(), text.size()});
    RecordingPainter p = frame();
    const Bounds b = text_bounds();
    ASSERT_TRUE(field().last_line.has_value());
    EXPECT_LT(field().last_line->text.size(), 16'384u);
    EXPECT_GT(field().last_line_start, 900'000u);
    EXPECT_TRUE(text.ends_with(field().last_line->text.substr(field().last_line_lead)));
    EXPECT_GT(field().last_line->width, b.width);
    EXPECT_GE(caret_of(p).x, b.x);
    EXPECT_LE(caret_of(p).right(), b.right());
    EXPECT_EQ(field().content, text);

    const float mid = b.y + b.height / 2;
    ASSERT_TRUE(w_->pointer_down({b.x + 17, mid}, MouseButton::Left));
    w_->pointer_up({b.x + 17, mid}, MouseButton::Left);
    // The press lands on a character drawn there, near the text's end.
    const size_t at = field().caret();
    EXPECT_GT(at, text.size() - 400 * unit.size());
    EXPECT_LT(at, text.size());
    input_.update([](TextInput& t, TextInputContext& cx) {
      text_input_replace_text_in_range(t, cx, std::nullopt, "x");
    });
    frame();
    EXPECT_EQ(field().content.size(), text.size() + 1);
    EXPECT_EQ(field().content.substr(at, 1), "x");
    EXPECT_LT(field().last_line->text.size(), 16'384u);
    key("home");
    p = frame();
    EXPECT_EQ(field().last_line_start, 0u);
    EXPECT_GE(caret_of(p).x, b.x);
    EXPECT_LE(caret_of(p).right(), b.right());
    key("end");
    key("backspace");
    frame();
    EXPECT_EQ(field().content.size(), text.size() + 1 - last_char_bytes);
    take_events();
  }
}

// A long note is shaped in parts around the caret, yet its line runs the way the whole note
// does, from its first strong letter: a note that starts in Persian and goes on in English
// stays right to left at its end (and the arrows with it), and the other way round.
TEST_F(TextField, APartOfALongTextRunsTheWayTheWholeTextDoes) {
  struct Case {
    const char* name;
    std::string start, rest;
    bool rtl;
  } cases[] = {{"Persian, then English", "یادداشت ", "plan the week ", true},
               {"English, then Persian", "Note ", "برنامه هفته ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.start;
    while (text.size() < 8'000) text += c.rest;
    make_field("", false);
    focus();
    input_.update([&](TextInput& t, TextInputContext& cx) { text_input_set_text(t, cx, text); });
    const Bounds b = text_bounds();
    for (const char* step : {"end", "home", "end"}) {
      SCOPED_TRACE(step);
      key(step);
      RecordingPainter p = frame();
      ASSERT_TRUE(field().last_line.has_value());
      EXPECT_GT(field().last_line->width, b.width);
      EXPECT_EQ(field().last_line->rtl, c.rtl);
      EXPECT_GE(caret_of(p).x, b.x - 0.01f);
      EXPECT_LE(caret_of(p).right(), b.right() + 0.01f);
    }
    // At the end the arrow pointing back into the text goes back: Right in a line running right
    // to left, Left in one running left to right.
    key(c.rtl ? "right" : "left");
    EXPECT_LT(field().caret(), text.size());
    take_events();
  }
}

// The part of a long text shaped around the caret starts and ends between whole characters
// as a reader sees them: never inside an emoji sequence or between a letter and its marks.
TEST_F(TextField, APartOfALongTextIsCutBetweenWholeCharacters) {
  const std::string units[] = {
      "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",  // a family: 25 bytes
      "e\u0301",                                                     // e and its accent
      "\u0628\u0650",                                                // beh and its kasra
      "\U0001F1EE\U0001F1F7",                                        // a flag
  };
  for (const std::string& unit : units) {
    SCOPED_TRACE(unit);
    std::string text = "x";  // so that the characters do not start on round offsets
    while (text.size() < 20'000) text += unit;
    make_field("", false);
    focus();
    input_.update([&](TextInput& t, TextInputContext& cx) { text_input_set_text(t, cx, text); });
    auto whole = [&](size_t at) { return at == 0 || at == text.size() || (at - 1) % unit.size() == 0; };
    for (size_t caret :
         {text.size(), size_t{0}, 1 + 150 * unit.size(), 1 + 301 * unit.size(), 1 + 555 * unit.size()}) {
      SCOPED_TRACE(caret);
      set(text, {caret, caret});
      frame();
      ASSERT_TRUE(field().last_line.has_value());
      const size_t from = field().last_line_start;
      const size_t to = from + field().last_line->text.size() - field().last_line_lead;
      EXPECT_LT(to - from, text.size());
      EXPECT_TRUE(whole(from)) << from;
      EXPECT_TRUE(whole(to)) << to;
      EXPECT_EQ(field().last_line->text.substr(field().last_line_lead), text.substr(from, to - from));
    }
  }
}

TEST_F(TextField, BoundsAndIndexForPointFollowTheDrawnLine) {
  set("abcd", {0, 0});
  input_.update([](TextInput& t, TextInputContext&) {
    EXPECT_FALSE(text_input_bounds_for_range(t, {0, 1}));
    EXPECT_FALSE(text_input_character_index_for_point(t, {0, 0}));
  });
  frame();
  const Bounds b = text_bounds();
  const float mid = b.y + b.height / 2;
  EXPECT_EQ(text_input_bounds_for_range(field(), {1, 3}), (Bounds{b.x + 8, b.y, 16, b.height}));
  EXPECT_EQ(text_input_character_index_for_point(field(), {b.x + 9, mid}), 1u);
  EXPECT_FALSE(text_input_character_index_for_point(field(), {b.x + 9, b.y - 1}));
  EXPECT_FALSE(text_input_character_index_for_point(field(), {b.x + 40, mid}));  // past the text

  // Persian: the drawn, right-aligned letters, so the candidate window opens at the caret.
  set("ش" + kSalam, {0, 0});  // five letters, 40 px
  frame();
  const float right = b.right();
  EXPECT_EQ(text_input_bounds_for_range(field(), {0, 1}), (Bounds{right - 8, b.y, 8, b.height}));
  EXPECT_EQ(text_input_bounds_for_range(field(), {5, 5}), (Bounds{right - 40, b.y, 0, b.height}));
  EXPECT_EQ(text_input_character_index_for_point(field(), {right - 1, mid}), 0u);
  EXPECT_EQ(text_input_character_index_for_point(field(), {right - 12, mid}), 1u);
  EXPECT_FALSE(text_input_character_index_for_point(field(), {b.x + 4, mid}));  // left of the line

  // Masked: measured on the bullets, answered in the real text.
  make_field("", true);
  set(kEmoji + "ab", {0, 0});
  frame();
  EXPECT_EQ(text_input_bounds_for_range(field(), {2, 3}), (Bounds{b.x + 8, b.y, 8, b.height}));
  EXPECT_EQ(text_input_character_index_for_point(field(), {b.x + 17, mid}), 3u);
}

}  // namespace
}  // namespace velto::ui
