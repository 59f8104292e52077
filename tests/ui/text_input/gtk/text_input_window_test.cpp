// The text field on GTK: screenshots in English light and Persian dark with pixel checks of the
// caret's side, of scrolled lines kept inside the padding and of a greyed unfocused selection,
// and real windows where keys typed through the X server (US and Persian layouts, GTK's own
// input method) and pointer presses reach the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtk_fixture.hpp"
#include "ui/framework/gtk/clipboard.hpp"
#include "ui/framework/gtk/host_window.hpp"
#include "ui/framework/gtk/keyboard.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/gtk/x11_support.hpp"
#include "ui/framework/testing.hpp"
#include "ui/framework/window_input.hpp"
#include "ui/text_input/text_input.hpp"
#include "window/xtest_driver.hpp"

namespace velto::ui::gtk {
namespace {

// GTK's built-in input method (compose sequences and Ctrl+Shift+U), whatever the desktop says;
// read when the first input method context is made.
const bool kSimpleInputMethod = [] {
  setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
  return true;
}();

using test::spin_for;
using test::spin_until;

struct Theme {
  Hsla page, background, border, focus_border, text, placeholder, selection, cursor;
  const char* family;
};
const Theme kLight{rgb_hex(0xF7F3EE),        rgb_hex(0xFFFFFF), rgb_hex(0xE8E2D9),
                   rgb_hex(0xFF4B6E),        rgb_hex(0x2B2435), rgb_hex(0x988FA6),
                   rgb_hex(0xFF4B6E, 0.25f), rgb_hex(0xFF4B6E), "Inter"};
const Theme kDark{rgb_hex(0x17151C),        rgb_hex(0x221F29), rgb_hex(0x3A3544),
                  rgb_hex(0xFF6B86),        rgb_hex(0xEDE9F3), rgb_hex(0x8C859C),
                  rgb_hex(0xFF6B86, 0.25f), rgb_hex(0xFF6B86), "Vazirmatn"};

Entity<TextInput> field(App& app, const Theme& theme, const std::string& placeholder, bool masked,
                        const std::string& text = "") {
  auto input = text_input_new(app, placeholder, masked);
  input.update([&](TextInput& t, TextInputContext& cx) {
    text_input_set_colors(t, theme.background, theme.border, theme.focus_border, theme.text,
                          theme.placeholder, theme.selection, theme.cursor);
    if (!text.empty()) text_input_set_text(t, cx, text);
  });
  return input;
}

// A column of fields on the theme's page, as a form shows them.
Element form(const Theme& theme, const std::vector<Entity<TextInput>>& fields) {
  auto col =
      div().size_full().padding(px(24)).flex_col().gap(px(14)).bg(theme.page).font_family(theme.family);
  for (const auto& f : fields) col = std::move(col).child(div().w(px(420)).child(view(f, text_input_render)));
  return col;
}

// Columns where pixels of about `color` lie in the row `y` between x0 and x1.
std::vector<int> columns_of(const Pixels& p, int y, int x0, int x1, Hsla color) {
  std::vector<int> out;
  for (int x = x0; x <= x1; ++x) {
    if (test::near(p.at(x, y), test::rgba8(color), 24)) out.push_back(x);
  }
  return out;
}

// The columns holding anything other than the field's background inside `area`, skipping the
// columns [skip_from, skip_to]; nothing when all is background.
struct Span {
  int left = 100000, right = -1;
  bool empty() const { return right < 0; }
};
Span ink_span(const Pixels& p, const Bounds& area, Hsla background, int skip_from = -1, int skip_to = -2) {
  Span s;
  for (int y = static_cast<int>(area.y); y < static_cast<int>(area.bottom()); ++y) {
    for (int x = static_cast<int>(area.x) - 4; x <= static_cast<int>(area.right()) + 4; ++x) {
      if (x >= skip_from && x <= skip_to) continue;
      if (test::near(p.at(x, y), test::rgba8(background), 60)) continue;
      s.left = std::min(s.left, x);
      s.right = std::max(s.right, x);
    }
  }
  return s;
}

class TextInputScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::gtk_ready()) GTEST_SKIP() << "no display";
  }
  TestApp app_;
};

TEST_F(TextInputScreens, EnglishLight) {
  const Theme& th = kLight;
  App& app = app_.app();
  auto empty = field(app, th, "Add a task…", false);
  auto selected = field(app, th, "", false, "Plan the week ahead");
  auto password = field(app, th, "Password", true, "secret12");
  auto composing = field(app, th, "", false, "Hello ");
  auto persian = field(app, th, "", false, "سلام Sara ۱۲");
  selected.update([](TextInput& t, TextInputContext&) { t.selection = {5, 13}; });
  password.update([](TextInput& t, TextInputContext&) { t.selection = {2, 4}; });
  composing.update([](TextInput& t, TextInputContext& cx) {
    text_input_replace_and_mark_text_in_range(t, cx, std::nullopt, "wörld", std::nullopt);
  });
  OffscreenWindow w(app, {470, 290});
  w.window().set_root([&](Window&) { return form(th, {empty, selected, password, composing, persian}); });
  empty.read().focus_handle.focus(w.window());
  w.window().draw();
  auto pixels = w.render_pixels();  // a first frame stores where each line lies
  pixels = w.render_pixels();
  ASSERT_TRUE(pixels.has_value()) << pixels.error().full_text();
  ASSERT_TRUE(test::save_pixels(*pixels, "text_input_en_light.png"));

  // The focused empty field: its caret at the left edge of the text area, nowhere else.
  const Bounds b = *empty.read().last_bounds;
  const int mid = static_cast<int>(b.y + b.height / 2);
  auto caret =
      columns_of(*pixels, mid, static_cast<int>(b.x) - 4, static_cast<int>(b.right()) + 4, th.cursor);
  ASSERT_FALSE(caret.empty());
  EXPECT_LE(caret.front(), b.x + 1);
  EXPECT_LE(caret.back(), b.x + 3);
  // The border of the focused field is the focus colour; the others keep theirs.
  const Bounds sb = *selected.read().last_bounds;
  EXPECT_TRUE(test::near(pixels->at(static_cast<int>(b.x) + 40, static_cast<int>(b.y - 7)),
                         test::rgba8(th.focus_border), 24));
  EXPECT_TRUE(test::near(pixels->at(static_cast<int>(sb.x) + 40, static_cast<int>(sb.y - 7)),
                         test::rgba8(th.border), 24));
  // English text starts at the left edge, Persian text ends at the right edge.
  const Bounds cb = *composing.read().last_bounds;
  Span english = ink_span(*pixels, cb, th.background);
  ASSERT_FALSE(english.empty());
  EXPECT_LE(english.left, cb.x + 3);
  EXPECT_LT(english.right, cb.x + 120);
  const Bounds pb = *persian.read().last_bounds;
  Span fa = ink_span(*pixels, pb, th.background);
  ASSERT_FALSE(fa.empty());
  EXPECT_GT(fa.left, pb.x + 150);
  EXPECT_GE(fa.right, pb.right() - 4);
}

TEST_F(TextInputScreens, PersianDark) {
  const Theme& th = kDark;
  App& app = app_.app();
  auto empty = field(app, th, "عنوان کار", false);
  auto selected = field(app, th, "", false, "برنامه‌ی هفته");
  auto password = field(app, th, "رمز عبور", true, "رمز۱۲۳۴");
  auto composing = field(app, th, "", false, "سلام ");
  auto mixed = field(app, th, "", false, "سلام Sara ۱۲ \xF0\x9F\x98\x80");
  selected.update([](TextInput& t, TextInputContext&) { t.selection = {0, 12}; });
  password.update([](TextInput& t, TextInputContext&) { t.selection = {0, 6}; });
  composing.update([](TextInput& t, TextInputContext& cx) {
    text_input_replace_and_mark_text_in_range(t, cx, std::nullopt, "u634", std::nullopt);
  });
  OffscreenWindow w(app, {470, 290});
  w.window().set_root([&](Window&) { return form(th, {empty, selected, password, composing, mixed}); });
  empty.read().focus_handle.focus(w.window());
  w.window().draw();
  auto pixels = w.render_pixels();
  pixels = w.render_pixels();
  ASSERT_TRUE(pixels.has_value()) << pixels.error().full_text();
  ASSERT_TRUE(test::save_pixels(*pixels, "text_input_fa_dark.png"));

  // The focused empty field with a Persian placeholder: the caret ends at the right edge.
  const Bounds b = *empty.read().last_bounds;
  const int mid = static_cast<int>(b.y + b.height / 2);
  auto caret =
      columns_of(*pixels, mid, static_cast<int>(b.x) - 4, static_cast<int>(b.right()) + 4, th.cursor);
  ASSERT_FALSE(caret.empty());
  EXPECT_GE(caret.front(), b.right() - 3);
  EXPECT_GE(caret.back(), b.right() - 2);
  // Persian lines are flush with the right edge: their ink ends there and starts far from the left.
  for (const auto* f : {&selected, &composing, &mixed}) {
    const Bounds fb = *f->read().last_bounds;
    Span ink = ink_span(*pixels, fb, th.background);
    ASSERT_FALSE(ink.empty());
    EXPECT_GT(ink.left, fb.x + 60);
    EXPECT_GE(ink.right, fb.right() - 4);
  }
}

// Fields whose text is wider than they are, in English light and Persian dark: scrolled to the
// text's end, to its start, to the end of a long note that starts in Persian and goes on in
// English, and a field that is not focused keeping its selection. Their letters and carets stay
// inside the text area, clear of the padding and the border.
TEST_F(TextInputScreens, ScrolledFieldsKeepTheirTextInsideThePadding) {
  struct Case {
    const char* png;
    const Theme* theme;
    const char* english;
    const char* persian;
  } cases[] = {
      {"text_input_scrolled_en_light.png", &kLight, "Plan the week ahead with time for the deep work ",
       "برنامه‌ی هفته با زمانی برای کار عمیق "},
      {"text_input_scrolled_fa_dark.png", &kDark, "Plan the week ahead with time for the deep work ",
       "برنامه‌ی هفته با زمانی برای کار عمیق "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    const Theme& th = *c.theme;
    App& app = app_.app();
    std::string note = c.persian;  // a long note: Persian first, then English
    while (note.size() < 4'000) note += c.english;
    auto english_end = field(app, th, "", false, std::string(c.english) + c.english);
    auto english_home = field(app, th, "", false, std::string(c.english) + c.english);
    auto persian_end = field(app, th, "", false, std::string(c.persian) + c.persian + c.persian);
    auto persian_home = field(app, th, "", false, std::string(c.persian) + c.persian + c.persian);
    auto long_note = field(app, th, "", false, note);
    auto unfocused = field(app, th, "", false, std::string(c.english) + c.english);
    english_home.update([](TextInput& t, TextInputContext&) { t.selection = {0, 0}; });
    persian_home.update([](TextInput& t, TextInputContext&) { t.selection = {0, 0}; });
    unfocused.update([](TextInput& t, TextInputContext&) { t.selection = {5, 30}; });
    const std::vector<Entity<TextInput>> fields = {english_end,  english_home, persian_end,
                                                   persian_home, long_note,    unfocused};
    OffscreenWindow w(app, {470, 380});
    w.window().set_root([&](Window&) { return form(th, fields); });
    // Each field but the last drawn focused in its own frame, as a user moving through them sees it.
    for (size_t k = 0; k + 1 < fields.size(); ++k) {
      fields[k].read().focus_handle.focus(w.window());
      ASSERT_TRUE(w.render_pixels().has_value());
    }
    english_end.read().focus_handle.focus(w.window());
    auto pixels = w.render_pixels();
    ASSERT_TRUE(pixels.has_value()) << pixels.error().full_text();
    ASSERT_TRUE(test::save_pixels(*pixels, c.png));

    for (size_t k = 0; k < fields.size(); ++k) {
      SCOPED_TRACE(k);
      const Bounds b = *fields[k].read().last_bounds;
      ASSERT_GT(fields[k].read().last_line->width, b.width);
      // The padding (12 px) between the border (2 px) and the text area holds only the
      // field's background, on both sides, along the whole line (but for the columns next to
      // the border, which its rounded corners reach).
      const Bounds left_padding{b.x - 9, b.y, 9, b.height};
      const Bounds right_padding{b.right(), b.y, 9, b.height};
      for (const Bounds& padding : {left_padding, right_padding}) {
        for (int y = static_cast<int>(padding.y); y < static_cast<int>(padding.bottom()); ++y) {
          for (int x = static_cast<int>(padding.x) + 1; x < static_cast<int>(padding.right()) - 1; ++x) {
            ASSERT_TRUE(test::near(pixels->at(x, y), test::rgba8(th.background), 8))
                << x << "," << y << " " << test::describe(pixels->at(x, y));
          }
        }
      }
      // Letters do run up to the text area's edges.
      Span ink = ink_span(*pixels, b, th.background);
      ASSERT_FALSE(ink.empty());
    }
    // The long note, shaped around its end, runs right to left as its Persian start does.
    EXPECT_TRUE(long_note.read().last_line->rtl);
    EXPECT_GT(long_note.read().last_line_start, 0u);
    // The unfocused field's selection is greyed: the muted grey at half strength over the
    // background, not the accent.
    const Bounds ub = *unfocused.read().last_bounds;
    const int row = static_cast<int>(ub.y) + 2;  // above the letters
    std::optional<int> grey_x;
    for (int x = static_cast<int>(ub.x); x < static_cast<int>(ub.right()) && !grey_x; ++x) {
      if (!test::near(pixels->at(x, row), test::rgba8(th.background), 8)) grey_x = x;
    }
    ASSERT_TRUE(grey_x);
    const Hsla greyed = th.placeholder.with_alpha(0.5f);
    const Pixels::Rgba8 seen = pixels->at(*grey_x + 4, row);
    const Pixels::Rgba8 over = test::rgba8(th.background);
    const Pixels::Rgba8 grey = test::rgba8(greyed.with_alpha(1));
    auto mix = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) / 2); };
    EXPECT_TRUE(test::near(seen, {mix(grey.r, over.r), mix(grey.g, over.g), mix(grey.b, over.b), 255}, 6))
        << test::describe(seen);
  }
}

// The caret sits on the side of the text where the typing goes: after a Persian word on its
// left, before it on its right; after an English word on its right.
TEST_F(TextInputScreens, CaretOnTheSideWhereTypingGoes) {
  const Theme& th = kLight;
  App& app = app_.app();
  struct Case {
    std::string text;
    size_t caret;
    bool caret_left_of_text;
  };
  const Case cases[] = {
      {"سلام دنیا", 17, true}, {"سلام دنیا", 0, false}, {"Hello", 5, false}, {"Hello", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.caret));
    auto f = field(app, th, "", false, c.text);
    f.update([&](TextInput& t, TextInputContext&) { t.selection = {c.caret, c.caret}; });
    OffscreenWindow w(app, {470, 90});
    w.window().set_root([&](Window&) { return form(th, {f}); });
    f.read().focus_handle.focus(w.window());
    w.window().draw();
    auto pixels = w.render_pixels();
    ASSERT_TRUE(pixels.has_value());
    const Bounds b = *f.read().last_bounds;
    const int mid = static_cast<int>(b.y + b.height / 2);
    auto caret =
        columns_of(*pixels, mid, static_cast<int>(b.x) - 4, static_cast<int>(b.right()) + 4, th.cursor);
    ASSERT_FALSE(caret.empty());
    // The text's ink without the caret's columns.
    Span ink = ink_span(*pixels, b, th.background, caret.front() - 1, caret.back() + 1);
    ASSERT_FALSE(ink.empty());
    if (c.caret_left_of_text) {
      EXPECT_LE(caret.back(), ink.left + 2);
    } else {
      EXPECT_GE(caret.front(), ink.right - 2);
    }
  }
}

// The caret at either end of a word stands beside its letters as Pango shapes them, never over
// the first or the last one: "سارا" with the caret at its end keeps its final alef in sight, and
// "کتاب" the edge of its "ب". Both directions, light and dark.
TEST_F(TextInputScreens, CaretAtEitherEndBesideTheLetters) {
  struct Case {
    std::string text;
    bool at_end;
  };
  const Case cases[] = {{"سارا", true},  {"سارا", false}, {"کتاب", true},
                        {"کتاب", false}, {"Sara", true},  {"Sara", false}};
  for (const Theme* th : {&kLight, &kDark}) {
    App& app = app_.app();
    std::vector<Entity<TextInput>> fields;
    for (const Case& c : cases) {
      fields.push_back(field(app, *th, "", false, c.text));
      const size_t at = c.at_end ? c.text.size() : 0;
      fields.back().update([&](TextInput& t, TextInputContext&) { t.selection = {at, at}; });
    }
    OffscreenWindow w(app, {470, 360});
    w.window().set_root([&](Window&) { return form(*th, fields); });
    for (size_t k = 0; k < fields.size(); ++k) {
      SCOPED_TRACE(cases[k].text + (cases[k].at_end ? " at its end" : " at its start"));
      fields[k].read().focus_handle.focus(w.window());
      w.window().draw();
      auto pixels = w.render_pixels();
      pixels = w.render_pixels();
      ASSERT_TRUE(pixels.has_value()) << pixels.error().full_text();
      if (k == 0) {
        ASSERT_TRUE(test::save_pixels(*pixels, th == &kLight ? "text_input_caret_ends_en_light.png"
                                                             : "text_input_caret_ends_fa_dark.png"));
      }
      const TextInput& t = fields[k].read();
      const Bounds b = *t.last_bounds;
      auto caret = columns_of(*pixels, static_cast<int>(b.y + b.height / 2), static_cast<int>(b.x) - 8,
                              static_cast<int>(b.right()) + 8, th->cursor);
      ASSERT_FALSE(caret.empty());
      // No column of the caret inside a glyph's box as shaped (its edges may share a column).
      for (const ShapedGlyph& g : t.last_line->glyphs) {
        const float left = b.x + t.last_line_x + g.x, right = left + g.advance;
        for (int x : caret) {
          EXPECT_FALSE(x >= std::ceil(left) && x + 1 <= std::floor(right))
              << "caret column " << x << " inside the glyph of byte " << g.index << " at " << left << ".."
              << right;
        }
      }
    }
  }
}

// --- Real windows ------------------------------------------------------------------------------

// Puts the keyboard layout back when the test ends, whatever happens.
struct LayoutGuard {
  bool changed = false;
  ~LayoutGuard() {
    if (!changed) return;
    test::x_lock_group(0);
    (void)std::system("setxkbmap -layout us >/dev/null 2>&1");
  }
};

struct Events {
  std::vector<TextInputEvent> seen;
  Subscription sub;
};

class TextInputWindow : public ::testing::Test {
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

  // A window at the screen's origin holding one field `width` wide.
  void open(float width, const std::string& family, const std::string& text = "") {
    input_ = field(app_.app(), kLight, "Type here", false, text);
    events_ = app_.app().new_entity_with<Events>([&](Context<Events>& cx) {
      Events e;
      e.sub = cx.subscribe<TextInputEvent>(
          input_, [](Events& ev, const Entity<TextInput>&, const TextInputEvent& te, Context<Events>&) {
            ev.seen.push_back(te);
          });
      return e;
    });
    auto keymap = std::make_shared<Keymap>();
    register_text_input_keys(*keymap);
    WindowOptions options;
    options.position = Point{0, 0};
    Entity<TextInput> input = input_;
    auto opened = HostWindow::open(*bridge_, nullptr, options, [&, input, width, family](Window& w) {
      w.input().set_keymap(keymap);
      w.set_root([input, width, family](Window&) {
        return div().size_full().padding(px(40)).font_family(family).child(
            div().id("field").w(px(width)).child(view(input, text_input_render)));
      });
    });
    ASSERT_TRUE(opened.has_value());
    host_ = *opened;
    attach_keyboard(*host_);
    ASSERT_TRUE(
        spin_until([&] { return host_->frames_painted() > 0 && gtk_widget_get_mapped(host_->canvas()); }));
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(host_->gtk_window()));
    x11::raise_surface(surface);
    ASSERT_TRUE(spin_until([&] { return gtk_window_is_active(host_->gtk_window()); }));
    auto frame = x11::surface_frame(surface);
    ASSERT_TRUE(frame.has_value());
    origin_ = {static_cast<float>(frame->x), static_cast<float>(frame->y)};
  }

  void press_at(Point window_point) {
    test::xtest_move(static_cast<int>(origin_.x + window_point.x),
                     static_cast<int>(origin_.y + window_point.y));
    spin_for(std::chrono::milliseconds(30));
    test::xtest_click(1);
  }
  // Clicks into the field and waits until it serves the input method.
  void focus_by_press() {
    press_at(host_->window().bounds_of("field")->center());
    ASSERT_TRUE(spin_until([&] { return host_->window().input().input_handler() != nullptr; }));
  }
  unsigned keycode(guint keyval) {
    GdkKeymapKey* keys = nullptr;
    int n = 0;
    unsigned code = 0;
    if (gdk_display_map_keyval(gdk_display_get_default(), keyval, &keys, &n) && n > 0) code = keys[0].keycode;
    g_free(keys);
    return code;
  }
  void tap(guint keyval, std::vector<guint> held = {}) {
    for (guint m : held) test::x_key(keycode(m), true);
    test::x_key(keycode(keyval), true);
    test::x_key(keycode(keyval), false);
    for (auto it = held.rbegin(); it != held.rend(); ++it) test::x_key(keycode(*it), false);
    spin_for(std::chrono::milliseconds(20));
  }
  bool text_is(const std::string& want) {
    return spin_until([&] { return input_.read().content == want; });
  }

  TestApp app_;
  std::unique_ptr<MainLoopBridge> bridge_;
  HostWindow* host_ = nullptr;
  Point origin_;
  Entity<TextInput> input_;
  Entity<Events> events_;
};

TEST_F(TextInputWindow, TypingAndBindingsInTheUsAndPersianLayouts) {
  open(400, "Inter");
  focus_by_press();
  // Look the keys up while the US layout is the only one.
  const unsigned key_a = keycode(GDK_KEY_a);
  ASSERT_NE(key_a, 0u);
  tap(GDK_KEY_h);
  tap(GDK_KEY_i);
  ASSERT_TRUE(text_is("hi")) << input_.read().content;
  tap(GDK_KEY_BackSpace);
  ASSERT_TRUE(text_is("h")) << input_.read().content;

  LayoutGuard guard;
  if (std::system("setxkbmap -layout us,ir >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "setxkbmap cannot change the layout";
  guard.changed = true;
  test::x_lock_group(1);
  spin_for(std::chrono::milliseconds(200));
  auto tap_code = [&](unsigned code, bool control) {
    if (control) test::x_key(keycode(GDK_KEY_Control_L), true);
    test::x_key(code, true);
    test::x_key(code, false);
    if (control) test::x_key(keycode(GDK_KEY_Control_L), false);
    spin_for(std::chrono::milliseconds(20));
  };
  tap_code(key_a, false);  // "ش" on the key of "a"
  ASSERT_TRUE(text_is("hش")) << input_.read().content;
  // ctrl-a and ctrl-c with the Persian layout active, then typing over the selection and ctrl-v.
  tap_code(key_a, true);
  ASSERT_TRUE(spin_until([&] { return input_.read().selection == ByteRange{0, 3}; }));
  tap_code(keycode(GDK_KEY_c), true);
  tap_code(key_a, false);
  ASSERT_TRUE(text_is("ش")) << input_.read().content;
  tap_code(keycode(GDK_KEY_v), true);
  ASSERT_TRUE(text_is("شhش")) << input_.read().content;
  tap(GDK_KEY_Return);
  ASSERT_TRUE(spin_until([&] {
    const auto& seen = events_.read().seen;
    return !seen.empty() && seen.back().kind == TextInputEvent::Submit;
  }));
  EXPECT_EQ(events_.read().seen.back().text, "شhش");
  EXPECT_EQ(input_.read().content, "شhش");  // Enter keeps the text
}

TEST_F(TextInputWindow, ComposesThroughGtksOwnInputMethod) {
  open(400, "Vazirmatn", "سلام ");
  focus_by_press();
  tap(GDK_KEY_End);
  // Ctrl+Shift+U, then the hex digits: the preedit "u634" shows as underlined marked text.
  tap(GDK_KEY_u, {GDK_KEY_Control_L, GDK_KEY_Shift_L});
  tap(GDK_KEY_6);
  tap(GDK_KEY_3);
  tap(GDK_KEY_4);
  ASSERT_TRUE(spin_until([&] {
    return input_.read().marked_range.has_value() && input_.read().content == "سلام u634";
  })) << input_.read().content;
  EXPECT_EQ(input_.read().marked_range, (ByteRange{9, 13}));
  ASSERT_TRUE(spin_until([&] {
    const auto& line = input_.read().last_line;
    return line && line->text == "سلام u634";
  }));
  const auto runs = input_.read().last_line->runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[1].underline.has_value());
  EXPECT_EQ(runs[1].length, 4u);
  GskRenderNode* node = frame_node(host_->window(), host_->text_system(), host_->images());
  auto texture = render_node(node, host_->window().viewport());
  gsk_render_node_unref(node);
  ASSERT_TRUE(texture.has_value());
  Pixels pixels = read_pixels(*texture);
  g_object_unref(*texture);
  EXPECT_TRUE(test::save_pixels(pixels, "text_input_composition.png"));

  tap(GDK_KEY_space);
  ASSERT_TRUE(text_is("سلام ش")) << input_.read().content;
  EXPECT_FALSE(input_.read().marked_range);
}

TEST_F(TextInputWindow, PressOnAPersianWordPlacesTheCaretBetweenTheLettersPressed) {
  const std::string text = "سلام دنیا";
  open(700, "Vazirmatn", text);
  input_.update([](TextInput& t, TextInputContext& cx) {
    t.font_size = 28;
    cx.notify();
  });
  ASSERT_TRUE(
      spin_until([&] { return input_.read().last_line && input_.read().last_line->font_size == 28; }));
  // Copies: the next paint replaces the field's line.
  const ShapedLine line = *input_.read().last_line;
  const Bounds b = *input_.read().last_bounds;
  const float s = text_input_line_shift(line, b.width);
  ASSERT_GT(s, 300);  // a short line in a wide field sits on the right
  // The widest letter inside the text that is a glyph of its own (not part of a ligature such
  // as lam-alef), and the offset of the letter after it.
  auto has_glyph = [&](size_t index) {
    for (const auto& g : line.glyphs) {
      if (g.index == index) return true;
    }
    return false;
  };
  const ShapedGlyph* letter = nullptr;
  for (const auto& g : line.glyphs) {
    if (g.index > 0 && g.index + 2 < text.size() && text[g.index] != ' ' && has_glyph(g.index + 2) &&
        (letter == nullptr || g.advance > letter->advance))
      letter = &g;
  }
  ASSERT_NE(letter, nullptr);
  ASSERT_GT(letter->advance, 8);
  const size_t after = letter->index + 2;  // Persian letters are two bytes
  const float y = b.y + b.height / 2;
  const float left = b.x + s + letter->x;
  // Just inside the letter's left end: the caret goes after it (it runs right to left).
  press_at({std::ceil(left) + 2, y});
  ASSERT_TRUE(spin_until([&] {
    return input_.read().selection == ByteRange{after, after};
  })) << input_.read().selection.start
      << " letter at " << letter->index;
  // Just inside its right end: before it.
  press_at({std::floor(left + letter->advance) - 2, y});
  ASSERT_TRUE(spin_until([&] {
    return input_.read().selection == ByteRange{letter->index, letter->index};
  })) << input_.read().selection.start
      << " letter at " << letter->index;
  // Typing goes there.
  tap(GDK_KEY_x);
  std::string want = text;
  want.insert(letter->index, "x");
  ASSERT_TRUE(text_is(want)) << input_.read().content;
}

}  // namespace
}  // namespace velto::ui::gtk
