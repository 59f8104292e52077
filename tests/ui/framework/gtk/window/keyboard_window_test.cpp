// The keyboard of a real window: keys typed through the X server reach the input method and
// the bindings, also with a Persian layout active; the clipboard and the file prompts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "../gtk_fixture.hpp"
#include "ui/framework/gtk/clipboard.hpp"
#include "ui/framework/gtk/file_chooser.hpp"
#include "ui/framework/gtk/host_window.hpp"
#include "ui/framework/gtk/keyboard.hpp"
#include "ui/framework/testing.hpp"
#include "ui/framework/window_input.hpp"
#include "xtest_driver.hpp"

namespace velto_test_field {
struct SelectAll {};
}  // namespace velto_test_field

namespace velto::ui::gtk {
namespace {

using test::spin_for;
using test::spin_until;

constexpr unsigned kKeyA = 38;     // the key of "a" (and of "ش" in the Persian layout)
constexpr unsigned kControl = 37;  // left Control
constexpr unsigned kBackSpace = 22;

void tap(unsigned keycode, bool with_control = false) {
  if (with_control) test::x_key(kControl, true);
  test::x_key(keycode, true);
  test::x_key(keycode, false);
  if (with_control) test::x_key(kControl, false);
}

// A field that keeps its text in UTF-8 and registers its handler while focused and painted.
struct TypedField : PlatformInputHandler {
  std::string content;
  size_t caret = 0;
  std::optional<Utf16Selection> selected_text_range() override {
    size_t u = utf8_to_utf16_offset(content, caret);
    return Utf16Selection{{u, u}, false};
  }
  std::optional<Utf16Range> marked_text_range() override { return std::nullopt; }
  std::optional<TextForRange> text_for_range(Utf16Range r) override {
    ByteRange b = utf16_range_to_utf8(content, r);
    return TextForRange{content.substr(b.start, b.end - b.start), utf8_range_to_utf16(content, b)};
  }
  void replace_text_in_range(std::optional<Utf16Range> range, std::string_view text) override {
    ByteRange b = range ? utf16_range_to_utf8(content, *range) : ByteRange{caret, caret};
    content = content.substr(0, b.start) + std::string(text) + content.substr(b.end);
    caret = b.start + text.size();
  }
  void replace_and_mark_text_in_range(std::optional<Utf16Range> range, std::string_view text,
                                      std::optional<Utf16Range>) override {
    replace_text_in_range(range, text);
  }
  void unmark_text() override {}
  std::optional<Bounds> bounds_for_range(Utf16Range) override { return Bounds{10, 10, 2, 20}; }
  std::optional<size_t> character_index_for_point(Point) override { return std::nullopt; }
};

struct FieldElement : CustomElement {
  FocusHandle handle;
  std::shared_ptr<TypedField> field;
  void paint(const Bounds&, Painter&, Window& w) override {
    if (handle.is_focused(w)) w.input().handle_input(handle, field);
  }
};

// Whether a file chooser window of GTK's own is on the screen with this title (none: untitled).
bool chooser_shown(const char* title) {
  bool shown = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr && !shown; it = it->next) {
    GtkWindow* win = GTK_WINDOW(it->data);
    shown = GTK_IS_FILE_CHOOSER(win) && gtk_widget_get_mapped(GTK_WIDGET(win)) &&
            g_strcmp0(gtk_window_get_title(win), title) == 0;
  }
  g_list_free(windows);
  return shown;
}

// Puts the keyboard layout back when the test ends, whatever happens.
struct LayoutGuard {
  bool changed = false;
  ~LayoutGuard() {
    if (!changed) return;
    test::x_lock_group(0);
    (void)std::system("setxkbmap -layout us >/dev/null 2>&1");
  }
};

class GtkKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::gtk_ready() || !test::xtest_available()) GTEST_SKIP() << "no X display";
    bridge_ = std::make_unique<MainLoopBridge>(app_.app());
  }
  void TearDown() override {
    if (host_ != nullptr) {
      host_->close();
      EXPECT_TRUE(spin_until([&] { return bridge_->windows().empty(); }));
    }
    bridge_.reset();
  }

  TestApp app_;
  std::unique_ptr<MainLoopBridge> bridge_;
  HostWindow* host_ = nullptr;
};

TEST_F(GtkKeyboard, TypedKeysReachTheFieldAndTheBindingsInEveryLayout) {
  auto element = std::make_shared<FieldElement>();
  element->handle = FocusHandle::create();
  element->field = std::make_shared<TypedField>();
  std::vector<std::string> actions;
  auto keymap = std::make_shared<Keymap>();
  ASSERT_TRUE(keymap->bind<velto_test_field::SelectAll>("ctrl-a", "VeltoTextInput").has_value());

  auto opened = HostWindow::open(*bridge_, nullptr, WindowOptions{}, [&](Window& w) {
    w.input().set_keymap(keymap);
    w.set_root([&](Window&) {
      return div().size_full().child(
          div()
              .id("field")
              .w(px(300))
              .h(px(40))
              .track_focus(element->handle)
              .key_context("VeltoTextInput")
              .on_action<velto_test_field::SelectAll>(
                  [&](const velto_test_field::SelectAll&, EventContext&) { actions.push_back("select-all"); })
              .child(custom(element).size_full()));
    });
  });
  ASSERT_TRUE(opened.has_value());
  host_ = *opened;
  attach_keyboard(*host_);
  Window& w = host_->window();
  ASSERT_TRUE(
      spin_until([&] { return host_->frames_painted() > 0 && gtk_widget_get_mapped(host_->canvas()); }));
  ASSERT_TRUE(spin_until([&] { return gtk_window_is_active(host_->gtk_window()); }));
  element->handle.focus(w);
  ASSERT_TRUE(spin_until([&] { return w.input().input_handler() != nullptr; }));

  // Typing goes through the input method into the field; ctrl-a reaches the binding.
  tap(kKeyA);
  ASSERT_TRUE(spin_until([&] { return element->field->content == "a"; })) << element->field->content;
  tap(kKeyA, true);
  ASSERT_TRUE(spin_until([&] { return actions.size() == 1; }));
  EXPECT_EQ(element->field->content, "a");
  tap(kBackSpace);  // no binding for it here: nothing types, nothing breaks
  spin_for(std::chrono::milliseconds(50));
  EXPECT_EQ(element->field->content, "a");

  // The Persian layout as the second group, made active.
  LayoutGuard guard;
  if (std::system("setxkbmap -layout us,ir >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "setxkbmap cannot change the layout";
  guard.changed = true;
  test::x_lock_group(1);
  spin_for(std::chrono::milliseconds(200));
  tap(kKeyA);
  ASSERT_TRUE(spin_until([&] { return element->field->content == "aش"; })) << element->field->content;
  tap(kKeyA, true);  // ctrl with the key of "ش" is still ctrl-a
  ASSERT_TRUE(spin_until([&] { return actions.size() == 2; }));
  EXPECT_EQ(element->field->content, "aش");

  // The Persian layout alone, with no Latin group to ask: the key's place on a US keyboard.
  ASSERT_EQ(std::system("setxkbmap -layout ir >/dev/null 2>&1"), 0);
  test::x_lock_group(0);
  spin_for(std::chrono::milliseconds(200));
  tap(kKeyA, true);
  ASSERT_TRUE(spin_until([&] { return actions.size() == 3; }));
  tap(kKeyA);
  ASSERT_TRUE(spin_until([&] { return element->field->content == "aشش"; })) << element->field->content;
}

TEST_F(GtkKeyboard, ClipboardHoldsPlainTextAndAnswersLater) {
  GdkTextClipboard clipboard(gdk_display_get_clipboard(gdk_display_get_default()));
  clipboard.write_text(
      "سلام · Hi "
      "\xF0\x9F\x98\x80");
  std::optional<std::optional<std::string>> got;
  clipboard.read_text([&](std::optional<std::string> s) { got = std::move(s); });
  EXPECT_FALSE(got.has_value());  // not during the call
  ASSERT_TRUE(spin_until([&] { return got.has_value(); }));
  EXPECT_EQ(*got,
            "سلام · Hi "
            "\xF0\x9F\x98\x80");

  // A clipboard holding something other than text reads as nothing.
  GBytes* bytes = g_bytes_new_static("\x89PNG", 4);
  GdkContentProvider* png = gdk_content_provider_new_for_bytes("image/png", bytes);
  gdk_clipboard_set_content(gdk_display_get_clipboard(gdk_display_get_default()), png);
  g_object_unref(png);
  g_bytes_unref(bytes);
  got.reset();
  clipboard.read_text([&](std::optional<std::string> s) { got = std::move(s); });
  ASSERT_TRUE(spin_until([&] { return got.has_value(); }));
  EXPECT_FALSE(got->has_value());
}

TEST_F(GtkKeyboard, FilePromptsShowAndAnswerLater) {
  GtkFilePrompts prompts(nullptr);
  std::vector<PromptAnswer> answers;
  prompts.open_file("Choose iCalendar (.ics) file", [&](PromptAnswer a) { answers.push_back(std::move(a)); });
  ASSERT_EQ(prompts.open_dialogs().size(), 1u);
  // Without a portal the chooser is a window of GTK's own, showing the title.
  ASSERT_TRUE(spin_until([&] { return chooser_shown("Choose iCalendar (.ics) file"); }));
  EXPECT_TRUE(answers.empty());
  prompts.cancel_all();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0].has_value());
  EXPECT_FALSE(answers[0]->has_value());  // cancelled
  EXPECT_TRUE(prompts.open_dialogs().empty());

  // The save prompt starts in the folder with the suggested name; accepting answers that path.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "velto-prompt-test";
  std::filesystem::create_directories(folder);
  prompts.save_file(folder, "velto-calendar-2026-12-13.ics",
                    [&](PromptAnswer a) { answers.push_back(std::move(a)); });
  ASSERT_EQ(prompts.open_dialogs().size(), 1u);
  GtkFileChooserNative* dialog = prompts.open_dialogs()[0];
  char* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
  EXPECT_STREQ(name, "velto-calendar-2026-12-13.ics");
  g_free(name);
  // Answered once it is on the screen, untitled, and has taken its folder in: it holds the file
  // it answers with.
  ASSERT_TRUE(spin_until([&] {
    GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    if (file != nullptr) g_object_unref(file);
    return file != nullptr && chooser_shown(nullptr);
  }));
  g_signal_emit_by_name(dialog, "response", static_cast<int>(GTK_RESPONSE_ACCEPT));
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers[1].has_value());
  ASSERT_TRUE(answers[1]->has_value());
  EXPECT_EQ(answers[1]->value().filename(), "velto-calendar-2026-12-13.ics");
  EXPECT_EQ(std::filesystem::weakly_canonical(answers[1]->value().parent_path()),
            std::filesystem::weakly_canonical(folder));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velto::ui::gtk
