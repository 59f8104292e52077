// The common widgets as the window resolves them, at rest, hovered and held down, in each style.
#include "ui/theme/widgets.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/framework/testing.hpp"
#include "ui/theme/theme_styles.hpp"

namespace velto::ui {
namespace {

// Builds a palette from a default AppPreferences with only style, mode and accent set. Light mode
// and Coral are the defaults.
Palette palette_of(ThemeStyle style, ThemeMode mode = ThemeMode::Light,
                   AccentPreset accent = AccentPreset::Coral) {
  AppPreferences prefs;
  prefs.theme_style = style;
  prefs.theme_mode = mode;
  prefs.accent_preset = accent;
  return build_palette(prefs);
}

Hsla background_of(const Window& w, const std::string& id) {
  // Unwraps the resolved style and its background without checks. std::get throws
  // std::bad_variant_access if the background holds anything other than an Hsla.
  return std::get<Hsla>(*w.style_of(id)->background);
}

// A window showing `build()` at the top left; the widget under test has id "w".
class WidgetWindow {
 public:
  template <class F>
  explicit WidgetWindow(F build) : app_(), window_(app_.open_window({400, 200})) {
    // The root lambda keeps a copy of build and places its element with 20 px padding at the top
    // left of a full-size div.
    window_.set_root(
        [build](Window&) { return div().size_full().items_start().padding(px(20)).child(build()); });
    // The first draw resolves layout and styles, so style(), text() and bounds() can be read
    // before any pointer event.
    window_.draw();
  }
  Window& window() { return window_; }
  const Style& style() { return *window_.style_of("w"); }
  TextStyle text() { return *window_.text_style_of("w"); }
  Bounds bounds() { return *window_.bounds_of("w"); }
  // Each event is followed by a draw, because resolved styles and bounds change only when the
  // window redraws.
  void hover() {
    window_.hover("w");
    window_.draw();
  }
  void hold() {
    // Presses at the centre of the widget's current bounds, so the active style applies and any
    // press offset shows in bounds().
    window_.pointer_down(bounds().center(), MouseButton::Left);
    window_.draw();
  }
  void release() {
    window_.pointer_up(bounds().center(), MouseButton::Left);
    // Leaving after the release also ends the hover, so the checks that follow see the resting
    // style.
    window_.pointer_leave();
    window_.draw();
  }

 private:
  TestApp app_;
  Window& window_;
};

// Chips ignore style. Every check is against palette fields or fixed values in all three styles,
// both modes and both selection states.
TEST(Widgets, ChipLooksTheSameInEveryStyle) {
  for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    for (ThemeStyle style : kStyles) {
      const Palette p = palette_of(style, mode, AccentPreset::Jade);
      for (bool selected : {false, true}) {
        SCOPED_TRACE(std::string(spelling(style)) + (selected ? " selected" : " not selected"));
        // Captures selected and p by reference. Both outlive ww because it is destroyed at the end
        // of each loop pass.
        WidgetWindow ww([&] { return ui_chip("w", "Study", selected, p); });
        const Style& s = ww.style();
        EXPECT_EQ(s.direction, FlexDirection::Row);
        EXPECT_EQ(s.justify, Justify::Center);
        EXPECT_EQ(s.align_items, Align::Center);
        EXPECT_EQ(s.column_gap, rem(0.25f));
        EXPECT_EQ(s.padding, (Edges<Length>{rem(0.25f), rem(0.75f), rem(0.25f), rem(0.75f)}));
        EXPECT_EQ(s.corner_radii, Corners<float>::all(9999));
        EXPECT_EQ(s.border_widths, Edges<float>::all(1));
        EXPECT_EQ(s.cursor, Cursor::Pointer);
        EXPECT_EQ(ww.text().size, 12);
        EXPECT_EQ(ww.text().weight, 700);
        // A selected chip fills with the accent and uses on_accent text. An unselected one sits on
        // surface_alt with text_secondary.
        EXPECT_EQ(background_of(ww.window(), "w"), selected ? p.accent : p.surface_alt);
        EXPECT_EQ(s.border_color, selected ? p.accent : p.border);
        EXPECT_EQ(ww.text().color, selected ? p.on_accent : p.text_secondary);
        EXPECT_EQ(*ww.window().text_of("w"), "Study");
        ww.hover();
        // Hovering changes an unselected chip to accent_soft. A selected chip stays on the accent.
        EXPECT_EQ(background_of(ww.window(), "w"), selected ? p.accent : p.accent_soft);
      }
    }
  }
}

// The secondary button goes through rest, hover, press and release in each light palette. Playful
// differs in border and in how far it moves when pressed.
TEST(Widgets, SecondaryButtonInEachStyle) {
  for (ThemeStyle style : kStyles) {
    SCOPED_TRACE(spelling(style));
    const Palette p = palette_of(style);
    const bool playful = style == ThemeStyle::Playful;
    WidgetWindow ww([&] { return ui_button("w", "Export", p); });
    const Style& s = ww.style();
    EXPECT_EQ(s.direction, FlexDirection::Row);
    EXPECT_EQ(s.column_gap, rem(0.375f));
    EXPECT_EQ(s.padding, (Edges<Length>{rem(0.375f), rem(0.75f), rem(0.375f), rem(0.75f)}));
    EXPECT_EQ(s.corner_radii, Corners<float>::all(p.control_radius));
    EXPECT_EQ(background_of(ww.window(), "w"), p.surface);
    // Playful's border has one edge thicker than the others (3 against 2) and is drawn in the
    // shadow colour. Other styles use a uniform 1 px border_strong.
    EXPECT_EQ(s.border_widths, playful ? (Edges<float>{2, 2, 3, 2}) : Edges<float>::all(1));
    EXPECT_EQ(s.border_color, playful ? p.shadow : p.border_strong);
    EXPECT_EQ(ww.text().color, p.text);
    EXPECT_FLOAT_EQ(ww.text().size, 12.5f);
    EXPECT_EQ(ww.text().weight, 600);
    EXPECT_EQ(s.cursor, Cursor::Pointer);
    // The resting top edge, used to measure how far a press moves the button.
    const float rest_y = ww.bounds().y;

    ww.hover();
    EXPECT_EQ(background_of(ww.window(), "w"), p.surface_alt);
    EXPECT_EQ(ww.style().opacity, 1);
    ww.hold();
    EXPECT_FLOAT_EQ(ww.style().opacity, 0.9f);
    // A press moves the button down by 1 in Playful and by 0.5 otherwise, and dims it to 0.9
    // opacity.
    EXPECT_FLOAT_EQ(ww.bounds().y, rest_y + (playful ? 1 : 0.5f));
    ww.release();
    EXPECT_EQ(background_of(ww.window(), "w"), p.surface);
    EXPECT_EQ(ww.style().opacity, 1);
    // Release must restore the background, opacity and position exactly.
    EXPECT_EQ(ww.bounds().y, rest_y);
  }
}

// The primary button is checked on a dark Amber palette, so its colours come from accent_palette's
// dark output.
TEST(Widgets, PrimaryButtonInEachStyle) {
  for (ThemeStyle style : kStyles) {
    SCOPED_TRACE(spelling(style));
    const Palette p = palette_of(style, ThemeMode::Dark, AccentPreset::Amber);
    const bool playful = style == ThemeStyle::Playful;
    WidgetWindow ww([&] { return ui_primary_button("w", "Save", p); });
    const Style& s = ww.style();
    EXPECT_EQ(s.padding, (Edges<Length>{rem(0.375f), rem(0.875f), rem(0.375f), rem(0.875f)}));
    EXPECT_EQ(s.column_gap, rem(0.375f));
    EXPECT_EQ(s.corner_radii, Corners<float>::all(p.control_radius));
    EXPECT_EQ(background_of(ww.window(), "w"), p.accent);
    // Only Playful has a border, a single 4-wide edge in accent_pressed. The other styles have
    // empty edges, so their border colour is not checked.
    EXPECT_EQ(s.border_widths, playful ? (Edges<float>{0, 0, 4, 0}) : Edges<float>{});
    if (playful) {
      EXPECT_EQ(s.border_color, p.accent_pressed);
    }
    EXPECT_EQ(ww.text().color, p.on_accent);
    EXPECT_EQ(ww.text().size, 13);
    EXPECT_EQ(ww.text().weight, 700);
    const float rest_y = ww.bounds().y;

    ww.hover();
    // Hover raises the accent's lightness by 0.04, compared exactly against the same float
    // addition.
    Hsla lighter = p.accent;
    lighter.l += 0.04f;
    EXPECT_EQ(background_of(ww.window(), "w"), lighter);
    ww.hold();
    EXPECT_FLOAT_EQ(ww.style().opacity, 0.92f);
    // A press moves the button down by 2 in Playful and by 1 otherwise, with opacity 0.92.
    EXPECT_FLOAT_EQ(ww.bounds().y, rest_y + (playful ? 2 : 1));
    ww.release();
    EXPECT_EQ(ww.bounds().y, rest_y);
  }
}

// Hover lightening is capped at 0.95: an accent at 0.93 would reach 0.97 but shows 0.95.
TEST(Widgets, PrimaryHoverStopsAtLightness095) {
  Palette p = palette_of(ThemeStyle::Classic);
  // The accent is overridden by hand, because no preset has lightness close enough to the cap.
  p.accent = hsla(0.3f, 0.5f, 0.93f, 1);
  WidgetWindow ww([&] { return ui_primary_button("w", "Go", p); });
  ww.hover();
  EXPECT_EQ(background_of(ww.window(), "w"), hsla(0.3f, 0.5f, 0.95f, 1));
}

// A pill is a static label. It has no id, no hover or active style, no listeners and exactly one
// text child.
TEST(Widgets, PillHasNoIdBorderOrInteraction) {
  const Palette p = palette_of(ThemeStyle::Playful);
  Element pill = ui_pill("Pinned", p.warning_soft, p.warning);
  EXPECT_TRUE(pill.element_id().empty());
  EXPECT_EQ(pill.hover_style(), nullptr);
  EXPECT_EQ(pill.active_style(), nullptr);
  EXPECT_TRUE(pill.listeners().empty());
  const Style& s = pill.get_style();
  EXPECT_EQ(s.corner_radii, Corners<float>::all(9999));
  EXPECT_EQ(s.padding, (Edges<Length>{px(2), rem(0.5f), px(2), rem(0.5f)}));
  EXPECT_EQ(s.border_widths, Edges<float>{});
  EXPECT_EQ(std::get<Hsla>(*s.background), p.warning_soft);
  TextStyle ts;
  // The pill's text settings are applied onto a default TextStyle to read the colour, size and
  // weight it sets.
  s.text.apply_to(ts);
  EXPECT_EQ(ts.color, p.warning);
  EXPECT_EQ(ts.size, 11);
  EXPECT_EQ(ts.weight, 700);
  ASSERT_EQ(pill.child_elements().size(), 1u);
  EXPECT_EQ(pill.child_elements()[0].text_content(), "Pinned");
}

// A pill, chip or button beside a long title in a tight row keeps its label on one line at its
// own width; the title wraps instead (a two-line "Edit Hours" reads as two controls).
TEST(Widgets, LabelsStayOnOneLineInATightRow) {
  // Each maker puts "w" on its widget, so one window alone and one in a tight row can be measured
  // the same way.
  const Palette p = palette_of(ThemeStyle::Playful);
  const std::function<Element()> makers[] = {
      [&] { return ui_pill("Work + Study", p.accent_soft, p.accent).id("w"); },
      [&] { return ui_chip("w", "Work + Study", false, p); },
      [&] { return ui_button("w", "Edit Hours", p); },
      [&] { return ui_primary_button("w", "Edit Hours", p); },
  };
  for (const auto& make : makers) {
    // The widget on its own gives the reference size it must keep when squeezed.
    WidgetWindow alone(make);
    // A 150 px row holds a long title next to the widget. The title is expected to wrap instead of
    // the label.
    WidgetWindow tight([&] {
      return div()
          .w(px(150))
          .flex_row()
          .items_start()
          .child(div().id("title").child(text("Today's Visual Time-Blocks")))
          .child(make());
    });
    SCOPED_TRACE(*alone.window().text_of("w"));
    // Same width and height in both windows means the label did not wrap or shrink.
    EXPECT_FLOAT_EQ(tight.bounds().height, alone.bounds().height);
    EXPECT_FLOAT_EQ(tight.bounds().width, alone.bounds().width);
    // The title ends up taller than the widget, which confirms the row was tight enough to force
    // wrapping.
    EXPECT_GT(tight.window().bounds_of("title")->height, alone.bounds().height);
  }
}

// card_container returns an empty frame with no id and no padding. Its shadows come from
// card_shadows, and Playful uses a 2 px border_strong.
TEST(Widgets, CardFrameInEachStyle) {
  for (ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    for (ThemeStyle style : kStyles) {
      SCOPED_TRACE(spelling(style));
      const Palette p = palette_of(style, mode);
      const bool playful = style == ThemeStyle::Playful;
      Element card = card_container(p);
      const Style& s = card.get_style();
      EXPECT_TRUE(card.element_id().empty());
      EXPECT_TRUE(card.child_elements().empty());
      EXPECT_EQ(std::get<Hsla>(*s.background), p.surface);
      EXPECT_EQ(s.corner_radii, Corners<float>::all(p.card_radius));
      EXPECT_EQ(s.shadows, card_shadows(p));
      EXPECT_EQ(s.border_widths, Edges<float>::all(playful ? 2 : 1));
      EXPECT_EQ(s.border_color, playful ? p.border_strong : p.border);
      EXPECT_EQ(s.padding, Edges<Length>::all(px(0)));
    }
  }
}

// The static and owned variants must build the same element as the base function for the same
// arguments.
TEST(Widgets, FamilyMembersLookTheSame) {
  const Palette p = palette_of(ThemeStyle::Pinterest);
  // Compares id, padding, background, corner radii and first child's text. This assumes each
  // element has at least one child.
  auto same = [](const Element& a, const Element& b) {
    EXPECT_EQ(a.element_id(), b.element_id());
    EXPECT_EQ(a.get_style().padding, b.get_style().padding);
    EXPECT_EQ(a.get_style().background, b.get_style().background);
    EXPECT_EQ(a.get_style().corner_radii, b.get_style().corner_radii);
    EXPECT_EQ(a.child_elements()[0].text_content(), b.child_elements()[0].text_content());
  };
  same(ui_chip("c", "A", true, p), ui_chip_static("c", "A", true, p));
  same(ui_chip("c", "A", false, p), ui_chip_owned("c", "A", false, p));
  same(ui_button("b", "B", p), ui_button_static("b", "B", p));
  same(ui_button("b", "B", p), ui_button_owned("b", "B", p));
  same(ui_primary_button("p", "P", p), ui_primary_button_static("p", "P", p));
  // Compares a pill built from a literal with one built from a string.
  same(ui_pill("x", p.accent, p.on_accent), ui_pill_from_string("x", p.accent, p.on_accent));
}

}  // namespace
}  // namespace velto::ui
