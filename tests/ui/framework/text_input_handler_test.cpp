// UTF-16 ↔ UTF-8 mapping and the path from an input method to a focused text field: preedit,
// commit, replacement, surrounding text and the candidate window's rectangle.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/framework/testing.hpp"
#include "ui/framework/window_input.hpp"

namespace velto::ui {
namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600: 4 bytes, a surrogate pair

TEST(Utf16, OffsetsAndRanges) {
  const std::string t = "a" + kEmoji + "b";  // bytes a:0 emoji:1..5 b:5..6; UTF-16 a:0 emoji:1..3 b:3
  EXPECT_EQ(utf8_range_to_utf16(t, {1, 5}), (Utf16Range{1, 3}));
  EXPECT_EQ(utf16_range_to_utf8(t, {1, 2}), (ByteRange{1, 5}));  // inside the pair: the emoji's end
  struct Case {
    std::string text;
    size_t utf16, byte;
  };
  const std::string fa = "سلام";  // four letters of two bytes
  const Case to_utf8[] = {{t, 0, 0},  {t, 1, 1},  {t, 2, 5},  {t, 3, 5},  {t, 4, 6},
                          {t, 99, 6}, {"", 3, 0}, {fa, 1, 2}, {fa, 4, 8}, {"x" + fa + "y", 5, 9}};
  for (const Case& c : to_utf8)
    EXPECT_EQ(utf16_to_utf8_offset(c.text, c.utf16), c.byte) << c.text << " " << c.utf16;
  const Case to_utf16[] = {{t, 0, 0}, {t, 1, 1},  {t, 3, 5},  {t, 3, 2} /* inside: after the emoji */,
                           {t, 4, 6}, {t, 4, 99}, {fa, 4, 8}, {fa, 1, 1},
                           {"", 0, 4}};
  for (const Case& c : to_utf16)
    EXPECT_EQ(utf8_to_utf16_offset(c.text, c.byte), c.utf16) << c.text << " " << c.byte;
  EXPECT_EQ(utf16_length(t), 4u);
  EXPECT_EQ(utf16_length(fa + kEmoji), 6u);
  // Malformed bytes count one each and never run past the end.
  EXPECT_EQ(utf16_length("\xFF\xF0\x9F"), 3u);
  EXPECT_EQ(utf16_to_utf8_offset("\xE2\x82", 1), 1u);
  EXPECT_EQ(utf8_offset_of_char(fa, 2), 4u);
  EXPECT_EQ(utf8_offset_of_char(fa, 9), 8u);
}

// A single-line field keeping UTF-8 byte offsets, serving the handler as a text field does.
struct FakeField : PlatformInputHandler {
  std::string content;
  ByteRange selection;
  bool reversed = false;
  std::optional<ByteRange> marked;
  std::vector<std::string> calls;

  void set(std::string text, size_t caret) {
    content = std::move(text);
    selection = {caret, caret};
    marked.reset();
  }
  ByteRange target(std::optional<Utf16Range> range) const {
    if (range) return utf16_range_to_utf8(content, *range);
    return marked ? *marked : selection;
  }

  std::optional<Utf16Selection> selected_text_range() override {
    return Utf16Selection{utf8_range_to_utf16(content, selection), reversed};
  }
  std::optional<Utf16Range> marked_text_range() override {
    if (!marked) return std::nullopt;
    return utf8_range_to_utf16(content, *marked);
  }
  std::optional<TextForRange> text_for_range(Utf16Range range) override {
    ByteRange r = utf16_range_to_utf8(content, range);
    return TextForRange{content.substr(r.start, r.end - r.start), utf8_range_to_utf16(content, r)};
  }
  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text) override {
    calls.push_back("replace " + std::string(text));
    ByteRange r = target(range);
    content = content.substr(0, r.start) + std::string(text) + content.substr(r.end);
    selection = {r.start + text.size(), r.start + text.size()};
    reversed = false;
    marked.reset();
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                      std::optional<Utf16Range> new_selected) override {
    calls.push_back("mark " + std::string(text));
    ByteRange r = target(range);
    content = content.substr(0, r.start) + std::string(text) + content.substr(r.end);
    if (text.empty()) {
      marked.reset();
    } else {
      marked = ByteRange{r.start, r.start + text.size()};
    }
    if (new_selected) {
      selection = {std::min(r.start + utf16_to_utf8_offset(text, new_selected->start), content.size()),
                   std::min(r.start + utf16_to_utf8_offset(text, new_selected->end), content.size())};
    } else {
      selection = {r.start + text.size(), r.start + text.size()};
    }
  }
  void unmark_text() override {
    calls.push_back("unmark");
    marked.reset();
  }
  // 10 px per UTF-16 unit, from x = 100.
  std::optional<Bounds> bounds_for_range(Utf16Range range) override {
    return Bounds{100 + 10.0f * static_cast<float>(range.start), 20,
                  10.0f * static_cast<float>(range.end - range.start), 22};
  }
  std::optional<size_t> character_index_for_point(Point) override { return std::nullopt; }
};

// An input method driven by a script: each key it knows runs its steps against the window's
// input, as a platform input method would through its callbacks.
struct ScriptedInputMethod : InputMethod {
  WindowInput* input = nullptr;
  std::map<std::string, std::function<void(WindowInput&)>> keys;  // by keystroke text
  std::vector<std::string> log;
  bool filter_key(const KeyEvent& e) override {
    if (!e.down) return false;
    auto it = keys.find(e.keystroke.to_string());
    if (it == keys.end()) return false;
    it->second(*input);
    return true;
  }
  std::function<void(WindowInput&)> on_reset;
  void reset() override {
    log.push_back("reset");
    if (on_reset) on_reset(*input);
  }
  void set_cursor_rect(const Bounds& r) override {
    log.push_back("cursor " + std::to_string(static_cast<int>(r.x)) + " " +
                  std::to_string(static_cast<int>(r.width)));
  }
};

namespace acts {
struct SelectAll {};
}  // namespace acts

class InputMethodRouting : public ::testing::Test {
 protected:
  void SetUp() override {
    auto km = std::make_shared<Keymap>();
    ASSERT_TRUE(km->bind<acts::SelectAll>("ctrl-a", "VeltoTextInput").has_value());
    w.input().set_keymap(km);
    im->input = &w.input();
    w.input().set_input_method(im);
    w.set_root([this](Window&) {
      return div()
          .size_full()
          .flex_col()
          .child(div()
                     .id("one")
                     .h(px(40))
                     .track_focus(one)
                     .key_context("VeltoTextInput")
                     .on_action<acts::SelectAll>(
                         [this](const acts::SelectAll&, EventContext&) { actions.push_back("select-all"); }))
          .child(div().id("two").h(px(40)).track_focus(two).key_context("VeltoTextInput"));
    });
    w.draw();
    ASSERT_TRUE(w.press("one"));
    paint();
  }
  // What a focused field's paint step does.
  void paint() {
    w.draw();
    w.input().handle_input(one, field);
    w.input().frame_painted();
  }
  KeyEvent key(std::string_view stroke, std::string text = "") {
    return KeyEvent{*Keystroke::parse(stroke), "", std::move(text)};
  }

  TestApp t;
  Window& w = t.open_window({400, 200});
  FocusHandle one = FocusHandle::create(), two = FocusHandle::create();
  std::shared_ptr<FakeField> field = std::make_shared<FakeField>();
  std::shared_ptr<ScriptedInputMethod> im = std::make_shared<ScriptedInputMethod>();
  std::vector<std::string> actions;
};

TEST_F(InputMethodRouting, ComposesPersianAfterAPersianPrefix) {
  field->set("سلام ", 9);
  // Each key grows the composition; the caret sits where the input method says.
  im->keys["d"] = [](WindowInput& in) { in.ime_preedit("د", 1); };
  im->keys["n"] = [](WindowInput& in) { in.ime_preedit("دنی", 3); };
  im->keys["space"] = [](WindowInput& in) {
    in.ime_commit("دنیا");
    in.ime_preedit("", 0);
  };
  EXPECT_TRUE(w.input().key_down(key("d")));
  EXPECT_EQ(field->content, "سلام د");
  EXPECT_EQ(field->marked, (ByteRange{9, 11}));
  EXPECT_TRUE(w.input().key_down(key("n")));
  EXPECT_EQ(field->content, "سلام دنی");
  EXPECT_EQ(field->marked, (ByteRange{9, 15}));      // exactly the composed bytes
  EXPECT_EQ(field->selection, (ByteRange{15, 15}));  // after the third composed character
  EXPECT_TRUE(w.input().key_down(key("space")));
  EXPECT_EQ(field->content, "سلام دنیا");
  EXPECT_FALSE(field->marked);
  EXPECT_EQ(field->selection, (ByteRange{17, 17}));
  // The empty preedit after the commit finds nothing composed and leaves the text alone.
  EXPECT_EQ(field->calls.back(), "replace دنیا");
}

TEST_F(InputMethodRouting, ComposesInsideMixedTextWithAnEmoji) {
  field->set("a" + kEmoji + "b", 5);  // caret between the emoji and b
  w.input().ime_preedit("xy" + kEmoji, 1);
  EXPECT_EQ(field->content, "a" + kEmoji + "xy" + kEmoji + "b");
  EXPECT_EQ(field->marked, (ByteRange{5, 11}));
  EXPECT_EQ(field->selection, (ByteRange{6, 6}));
  w.input().ime_preedit("xy" + kEmoji, 3);  // caret after the emoji: UTF-16 4 within the text
  EXPECT_EQ(field->selection, (ByteRange{11, 11}));
  w.input().ime_commit("z");
  EXPECT_EQ(field->content, "a" + kEmoji + "zb");
  EXPECT_EQ(field->selection, (ByteRange{6, 6}));
  EXPECT_FALSE(field->marked);
}

TEST_F(InputMethodRouting, CancelledCompositionRemovesOnlyTheComposedText) {
  field->set("abc", 1);
  field->selection = {1, 3};  // "bc" selected
  // An empty preedit without a composition must not wipe the selection.
  w.input().ime_preedit("", 0);
  EXPECT_EQ(field->content, "abc");
  EXPECT_EQ(field->selection, (ByteRange{1, 3}));
  // Composing replaces the selection; cancelling then removes what was composed.
  w.input().ime_preedit("ک", 1);
  EXPECT_EQ(field->content, "aک");
  w.input().ime_preedit("", 0);
  EXPECT_EQ(field->content, "a");
  EXPECT_FALSE(field->marked);
}

TEST_F(InputMethodRouting, InputMethodSeesKeysBeforeBindings) {
  field->set("", 0);
  im->keys["ctrl-a"] = [](WindowInput&) {};  // taken by the input method
  EXPECT_TRUE(w.input().key_down(key("ctrl-a")));
  EXPECT_TRUE(actions.empty());
  im->keys.clear();  // declined: the binding acts
  EXPECT_TRUE(w.input().key_down(key("ctrl-a")));
  EXPECT_EQ(actions, (std::vector<std::string>{"select-all"}));

  // Without a focused field the input method is not asked at all.
  im->keys["ctrl-a"] = [this](WindowInput&) { actions.push_back("input method"); };
  ASSERT_TRUE(w.press("two"));
  w.draw();
  EXPECT_EQ(w.input().input_handler(), nullptr);
  EXPECT_FALSE(w.input().key_down(key("ctrl-a")));
  EXPECT_EQ(actions.size(), 1u);
}

TEST_F(InputMethodRouting, WithoutAnInputMethodTypedTextGoesIntoTheField) {
  w.input().set_input_method(nullptr);
  field->set("ab", 1);
  EXPECT_TRUE(w.input().key_down(key("x", "x")));
  EXPECT_TRUE(w.input().key_down(KeyEvent{*Keystroke::parse("ک"), "", "ک"}));
  EXPECT_EQ(field->content, "axکb");
  // Modified keys and keys that type nothing do not.
  EXPECT_FALSE(w.input().key_down(key("ctrl-x", "x")));
  EXPECT_FALSE(w.input().key_down(key("f2")));
  EXPECT_EQ(field->content, "axکb");
}

TEST_F(InputMethodRouting, SurroundingTextLeavesOutTheComposition) {
  field->set("سلام " + kEmoji + "x", 14);  // caret after the emoji (bytes 10..14)
  w.input().ime_preedit("ب", 1);           // composed at 14..16
  auto s = w.input().ime_surrounding();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "سلام " + kEmoji + "x");
  EXPECT_EQ(s->cursor, 14u);
  EXPECT_EQ(s->anchor, 14u);
  w.input().ime_commit("ب");

  // A selection made leftwards reports its caret at the start.
  field->set("سلام", 0);
  field->selection = {2, 6};
  field->reversed = true;
  s = w.input().ime_surrounding();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->cursor, 2u);
  EXPECT_EQ(s->anchor, 6u);

  // Deleting around the caret counts characters: the emoji before it goes whole.
  field->set("a" + kEmoji + "سب", 5);
  EXPECT_TRUE(w.input().ime_delete_surrounding(-1, 1));
  EXPECT_EQ(field->content, "aسب");
  EXPECT_EQ(field->selection, (ByteRange{1, 1}));
  EXPECT_TRUE(w.input().ime_delete_surrounding(0, 1));
  EXPECT_EQ(field->content, "aب");
  EXPECT_TRUE(w.input().ime_delete_surrounding(0, 9));  // clamped to the text
  EXPECT_EQ(field->content, "a");
}

TEST_F(InputMethodRouting, CandidateWindowFollowsTheCaretAndTheComposition) {
  im->log.clear();
  field->set("a" + kEmoji, 5);
  paint();
  EXPECT_EQ(im->log, (std::vector<std::string>{"cursor 130 0"}));  // caret at UTF-16 3
  paint();
  EXPECT_EQ(im->log.size(), 1u);  // unchanged: not sent again
  w.input().ime_preedit("دن", 2);
  paint();
  EXPECT_EQ(im->log.back(), "cursor 130 20");  // the composed text
}

TEST_F(InputMethodRouting, MovingFocusKeepsTheComposedTextAsTyped) {
  field->set("", 0);
  w.input().ime_preedit("سل", 2);
  im->log.clear();
  ASSERT_TRUE(w.press("two"));
  EXPECT_EQ(field->content, "سل");
  EXPECT_FALSE(field->marked);
  EXPECT_EQ(field->calls.back(), "unmark");
  EXPECT_EQ(im->log, (std::vector<std::string>{"reset"}));
  // The old field's handler no longer receives anything.
  w.draw();
  w.input().ime_commit("x");
  EXPECT_EQ(field->content, "سل");
}

TEST_F(InputMethodRouting, AnInputMethodThatCommitsOnResetWritesTheTextOnce) {
  field->set("a", 1);
  w.input().ime_preedit("سل", 2);
  im->on_reset = [](WindowInput& in) { in.ime_commit("سلام"); };
  ASSERT_TRUE(w.press("two"));
  EXPECT_EQ(field->content, "aسلام");
  EXPECT_FALSE(field->marked);
  // One that drops its composition takes the composed text away.
  ASSERT_TRUE(w.press("one"));
  paint();
  w.input().ime_preedit("ب", 1);
  im->on_reset = [](WindowInput& in) { in.ime_preedit("", 0); };
  ASSERT_TRUE(w.press("two"));
  EXPECT_EQ(field->content, "aسلام");
}

}  // namespace
}  // namespace velto::ui
