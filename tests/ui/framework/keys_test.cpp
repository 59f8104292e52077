// Focus, key contexts, keystroke bindings and action dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/framework/testing.hpp"
#include "ui/framework/window_input.hpp"

namespace test_actions {
struct SelectAll {};
struct Left {};
struct SelectLeft {};
struct Submit {};
struct Save {};
struct Named {
  std::string name;
};
}  // namespace test_actions

namespace velto::ui {
namespace {

namespace ta = test_actions;

TEST(Keystrokes, ParseAndWrite) {
  struct Case {
    const char* text;
    bool ok;
    Modifiers mods;
    const char* key;
    const char* written;
  };
  const Case cases[] = {
      {"ctrl-a", true, {.control = true}, "a", "ctrl-a"},
      {"shift-left", true, {.shift = true}, "left", "shift-left"},
      {"Shift-Ctrl-Z", true, {.control = true, .shift = true}, "z", "ctrl-shift-z"},
      {"cmd-alt-f4", true, {.alt = true, .super = true}, "f4", "alt-super-f4"},
      {"ctrl--", true, {.control = true}, "-", "ctrl--"},
      {"enter", true, {}, "enter", "enter"},
      {"-", true, {}, "-", "-"},
      {"", false, {}, "", ""},
      {"ctrl-", false, {}, "", ""},
      {"hyper-a", false, {}, "", ""},
      {"ctrl-ctrl-a", false, {}, "", ""},
      {"ctrl-page-up", false, {}, "", ""},
  };
  for (const Case& c : cases) {
    auto k = Keystroke::parse(c.text);
    ASSERT_EQ(k.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(k->modifiers, c.mods) << c.text;
    EXPECT_EQ(k->key, c.key) << c.text;
    EXPECT_EQ(k->to_string(), c.written) << c.text;
  }
  Keymap km;
  EXPECT_FALSE(km.bind<ta::Submit>("ctrl-", "X").has_value());
  EXPECT_TRUE(km.bindings().empty());
}

KeyEvent key(std::string_view stroke, std::string latin = "", std::string text = "") {
  return KeyEvent{*Keystroke::parse(stroke), std::move(latin), std::move(text)};
}

// A workspace with two fields in the key context "VeltoTextInput" and a plain button.
class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    auto km = std::make_shared<Keymap>();
    ASSERT_TRUE(km->bind<ta::SelectAll>("ctrl-a", "VeltoTextInput").has_value());
    ASSERT_TRUE(km->bind<ta::Left>("left", "VeltoTextInput").has_value());
    ASSERT_TRUE(km->bind<ta::SelectLeft>("shift-left", "VeltoTextInput").has_value());
    ASSERT_TRUE(km->bind<ta::Submit>("enter", "VeltoTextInput").has_value());
    ASSERT_TRUE(km->bind<ta::Save>("ctrl-s", "").has_value());
    ASSERT_TRUE(km->bind("enter", "Workspace", ta::Named{"workspace enter"}).has_value());
    keymap = km;
    w.input().set_keymap(km);
    w.set_root([this](Window&) { return root(); });
    w.draw();
  }

  Element field(const char* id, const FocusHandle& h) {
    return div()
        .id(id)
        .h(px(40))
        .track_focus(h)
        .key_context("VeltoTextInput")
        .on_action<ta::SelectAll>([this, id](const ta::SelectAll&, EventContext&) {
          log.push_back(std::string(id) + " select-all");
        })
        .on_action<ta::Left>(
            [this, id](const ta::Left&, EventContext&) { log.push_back(std::string(id) + " left"); })
        .on_action<ta::SelectLeft>([this, id](const ta::SelectLeft&, EventContext&) {
          log.push_back(std::string(id) + " select-left");
        })
        .on_action<ta::Submit>(
            [this, id](const ta::Submit&, EventContext&) { log.push_back(std::string(id) + " submit"); });
  }

  Element root() {
    Element r =
        div()
            .id("root")
            .size_full()
            .flex_col()
            .key_context("Workspace")
            .on_action<ta::Save>([this](const ta::Save&, EventContext&) { log.push_back("save"); })
            .on_action<ta::Named>([this](const ta::Named& n, EventContext&) { log.push_back(n.name); })
            .on_action<ta::Submit>(
                [this](const ta::Submit&, EventContext&) { log.push_back("root submit"); });
    if (show_a) r = std::move(r).child(field("a", a));
    return std::move(r).child(field("b", b)).child(div().id("button").h(px(40)));
  }

  // Sends the key and returns what ran.
  std::vector<std::string> send(const KeyEvent& e) {
    log.clear();
    w.input().key_down(e);
    return log;
  }

  TestApp t;
  Window& w = t.open_window({400, 300});
  std::shared_ptr<Keymap> keymap;
  FocusHandle a = FocusHandle::create(), b = FocusHandle::create();
  bool show_a = true;
  std::vector<std::string> log;
};

using KeyLog = std::vector<std::string>;

TEST_F(Keys, FocusMovesOnlyByAPressOnAFocusableElement) {
  EXPECT_FALSE(a.is_focused(w));
  uint64_t frames = t.app().frame_request_count();
  ASSERT_TRUE(w.press("a"));
  EXPECT_TRUE(a.is_focused(w));
  EXPECT_GT(t.app().frame_request_count(), frames);  // the focus border changes
  w.draw();
  EXPECT_EQ(w.input().context_stack(), (KeyLog{"Workspace", "VeltoTextInput"}));
  // A press elsewhere leaves the focus where it is; a press on the other field takes it.
  ASSERT_TRUE(w.press("button"));
  EXPECT_TRUE(a.is_focused(w));
  w.pointer_down(w.bounds_of("b")->center(), MouseButton::Right);
  EXPECT_TRUE(a.is_focused(w));
  ASSERT_TRUE(w.press("b"));
  EXPECT_TRUE(b.is_focused(w));
  EXPECT_FALSE(a.is_focused(w));
}

TEST_F(Keys, ModifiersMustMatchExactly) {
  a.focus(w);
  EXPECT_EQ(send(key("ctrl-a")), (KeyLog{"a select-all"}));
  EXPECT_EQ(send(key("ctrl-shift-a")), KeyLog{});
  EXPECT_EQ(send(key("ctrl-alt-a")), KeyLog{});
  EXPECT_EQ(send(key("a")), KeyLog{});
  EXPECT_EQ(send(key("left")), (KeyLog{"a left"}));
  EXPECT_EQ(send(key("shift-left")), (KeyLog{"a select-left"}));
  EXPECT_EQ(send(key("ctrl-left")), KeyLog{});
  EXPECT_FALSE(w.input().key_down(key("ctrl-shift-a")));
}

TEST_F(Keys, ContextBindingsReachOnlyTheFocusedField) {
  // Nothing focused: the field bindings do not hold, bindings without a context still do,
  // and those of the root's own context too.
  EXPECT_EQ(send(key("ctrl-a")), KeyLog{});
  EXPECT_EQ(send(key("ctrl-s")), (KeyLog{"save"}));
  EXPECT_EQ(send(key("enter")), (KeyLog{"workspace enter"}));

  ASSERT_TRUE(w.press("b"));
  EXPECT_EQ(send(key("ctrl-a")), (KeyLog{"b select-all"}));
  // The deeper context wins: enter submits the field instead of the workspace's binding, and
  // the innermost listener of the action takes it.
  EXPECT_EQ(send(key("enter")), (KeyLog{"b submit"}));
  EXPECT_EQ(send(key("ctrl-s")), (KeyLog{"save"}));

  // Between two bindings of the same key and context, the later one wins.
  ASSERT_TRUE(keymap->bind("ctrl-a", "VeltoTextInput", ta::Named{"later"}).has_value());
  EXPECT_EQ(send(key("ctrl-a")), (KeyLog{"later"}));
}

TEST_F(Keys, PersianLayoutMatchesByTheLatinMeaningOfTheKey) {
  a.focus(w);
  // Ctrl with the key that types "ش" in the Persian layout is ctrl-a in a Latin one.
  EXPECT_EQ(send(key("ctrl-ش", "a")), (KeyLog{"a select-all"}));
  EXPECT_EQ(send(key("ctrl-shift-ش", "a")), KeyLog{});
  // A binding of the typed key comes before the Latin meaning.
  ASSERT_TRUE(keymap->bind("ctrl-ش", "VeltoTextInput", ta::Named{"typed"}).has_value());
  EXPECT_EQ(send(key("ctrl-ش", "a")), (KeyLog{"typed"}));
}

TEST_F(Keys, AFieldThatIsNoLongerDrawnGetsNoKeys) {
  ASSERT_TRUE(w.press("a"));
  show_a = false;
  w.draw();
  EXPECT_TRUE(a.is_focused(w));  // focus stays, but there is nothing to send keys to
  EXPECT_EQ(send(key("ctrl-a")), KeyLog{});
  EXPECT_EQ(send(key("ctrl-s")), (KeyLog{"save"}));
  // Dispatching an action directly follows the same path.
  log.clear();
  EXPECT_TRUE(w.input().dispatch(ta::Submit{}));
  EXPECT_EQ(log, (KeyLog{"root submit"}));
  EXPECT_FALSE(w.input().dispatch(ta::SelectLeft{}));
}

}  // namespace
}  // namespace velto::ui
