#pragma once
// Element styles: the flexbox subset, box visuals, inherited text properties and the
// hover / pressed overrides.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/framework/color.hpp"
#include "ui/framework/geometry.hpp"

namespace velto::ui {

// The window's rem unit.
inline constexpr float kRemPx = 16.0f;

// A length: automatic, logical pixels, rem or a percentage of the containing block.
struct Length {
  enum class Unit : uint8_t { Auto, Px, Rem, Percent };
  Unit unit = Unit::Auto;
  float value = 0;

  bool is_auto() const { return unit == Unit::Auto; }
  // Pixels, or nothing for auto and for a percentage of an unknown base.
  std::optional<float> resolve(std::optional<float> percent_base, float rem = kRemPx) const {
    switch (unit) {
      case Unit::Px: return value;
      case Unit::Rem: return value * rem;
      case Unit::Percent:
        if (percent_base) return *percent_base * value / 100.0f;
        return std::nullopt;
      case Unit::Auto: break;
    }
    return std::nullopt;
  }
  friend bool operator==(const Length&, const Length&) = default;
};

inline constexpr Length px(float v) { return {Length::Unit::Px, v}; }
inline constexpr Length rem(float v) { return {Length::Unit::Rem, v}; }
inline constexpr Length percent(float v) { return {Length::Unit::Percent, v}; }
inline constexpr Length full() { return percent(100); }
inline constexpr Length auto_length() { return {}; }

enum class FlexDirection : uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class Justify : uint8_t { Start, Center, End, SpaceBetween, SpaceAround };
enum class Align : uint8_t { Start, Center, End, Stretch };
// Static is in flow; relative is in flow and is the containing block of absolute descendants;
// absolute is out of flow, placed by its insets against the nearest relative or absolute ancestor;
// pinned is in flow, laid out first among its siblings, and kept in sight at the top of the
// parent that scrolls it (see Element::pinned_top()).
enum class Position : uint8_t { Static, Relative, Absolute, Pinned };
enum class Overflow : uint8_t { Visible, Hidden, Scroll };
enum class Cursor : uint8_t { Default, Pointer, Text };
// Left and Right name the edge a line starts from; a wrapped text with a strong letter starts at
// the edge its own direction starts from instead (a Persian title at the right in an English box).
enum class TextAlign : uint8_t { Left, Center, Right };

// A two-stop linear gradient; the angle follows CSS (0 = to top, 90 = to right, 180 = to bottom).
struct LinearGradient {
  float angle_deg = 180;
  Hsla from;
  float from_position = 0;  // 0..1 along the gradient line
  Hsla to;
  float to_position = 1;
  friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// A fill: a solid colour or a linear gradient.
using Background = std::variant<Hsla, LinearGradient>;

struct BoxShadow {
  Hsla color;
  Point offset;
  float blur = 0;
  float spread = 0;
  friend bool operator==(const BoxShadow&, const BoxShadow&) = default;
};

// Line height: absolute pixels or a multiple of the font size.
struct LineHeight {
  bool relative = true;
  float value = 1.3f;
  float resolve(float font_size) const { return relative ? value * font_size : value; }
  friend bool operator==(const LineHeight&, const LineHeight&) = default;
};
inline constexpr LineHeight line_height_px(float v) { return {false, v}; }
inline constexpr LineHeight line_height_relative(float v) { return {true, v}; }

// The resolved text properties of an element (inherited from its ancestors).
struct TextStyle {
  std::string family = "Inter";
  float size = 16;  // px, may be fractional
  int weight = 400;
  Hsla color = black();
  LineHeight line_height;
  TextAlign align = TextAlign::Left;
  bool ellipsis = false;       // one line, cut with "…" at the available width
  bool strikethrough = false;
  bool wrap = true;            // wrap at the available width
  // Wrapped, every line is laid out however tall the text (it sits in a view that scrolls);
  // otherwise no more lines than about a window holds, the last cut with "…".
  bool whole = false;

  float line_height_px() const { return line_height.resolve(size); }
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Text properties an element sets for itself and everything below it. Kept compact (a bit per
// property set, the rarely set family kept once per name for the whole program) and plain to
// copy: every element carries one.
class TextStyleRefinement {
 public:
  void set_family(std::string f) {
    family_ = intern_family(std::move(f));
    set_ |= kFamily;
  }
  void set_size(float v) { size_ = v; set_ |= kSize; }
  void set_weight(int v) { weight_ = v; set_ |= kWeight; }
  void set_color(Hsla v) { color_ = v; set_ |= kColor; }
  void set_line_height(LineHeight v) { line_height_ = v; set_ |= kLineHeight; }
  void set_align(TextAlign v) { align_ = v; set_ |= kAlign; }
  void set_ellipsis(bool v) { ellipsis_ = v; set_ |= kEllipsis; }
  void set_strikethrough(bool v) { strikethrough_ = v; set_ |= kStrikethrough; }
  void set_wrap(bool v) { wrap_ = v; set_ |= kWrap; }
  void set_whole(bool v) { whole_ = v; set_ |= kWhole; }

  bool empty() const { return set_ == 0; }
  void apply_to(TextStyle& s) const;
  // Sets the same properties to the same values.
  friend bool operator==(const TextStyleRefinement& a, const TextStyleRefinement& b);

 private:
  enum : uint16_t {
    kFamily = 1 << 0,
    kSize = 1 << 1,
    kWeight = 1 << 2,
    kColor = 1 << 3,
    kLineHeight = 1 << 4,
    kAlign = 1 << 5,
    kEllipsis = 1 << 6,
    kStrikethrough = 1 << 7,
    kWrap = 1 << 8,
    kWhole = 1 << 9,
  };
  uint16_t set_ = 0;
  TextAlign align_ = TextAlign::Left;
  bool ellipsis_ = false;
  bool strikethrough_ = false;
  bool wrap_ = true;
  bool whole_ = false;
  float size_ = 0;
  int weight_ = 0;
  Hsla color_;
  LineHeight line_height_;
  const std::string* family_ = nullptr;  // one string per name, never freed

  static const std::string* intern_family(std::string f);
};

// What changes while the pointer is over an element or holds it pressed.
struct StyleOverride {
  std::optional<Background> background;
  std::optional<Hsla> border_color;
  std::optional<Hsla> text_color;
  std::optional<float> opacity;
  std::optional<Length> margin_top;
};

struct Style {
  // Kept first: it is all that dropping a style reads (the rest is plain data).
  std::vector<BoxShadow> shadows;

  // Text properties (inherited by everything below). These and the layout properties after
  // them come first, in the cache lines that building a frame reads; the visuals come last.
  TextStyleRefinement text;

  // Flex container.
  FlexDirection direction = FlexDirection::Column;
  bool wrap = false;
  Justify justify = Justify::Start;
  Align align_items = Align::Stretch;

  // Flex item.
  std::optional<Align> align_self;

  Position position = Position::Static;
  Overflow overflow_x = Overflow::Visible;
  Overflow overflow_y = Overflow::Visible;

  float grow = 0;
  float shrink = 1;
  Length basis;  // auto: the width or height, else the content size

  Length row_gap = px(0);     // between lines of a column, or between wrapped rows
  Length column_gap = px(0);  // between items of a row, or between wrapped columns

  // Size.
  Length width, height;
  Length min_width, min_height;  // auto: the content's minimum for flex items
  Length max_width, max_height;  // auto: none

  Edges<Length> padding = Edges<Length>::all(px(0));
  Edges<Length> margin = Edges<Length>::all(px(0));
  Edges<float> border_widths;

  Edges<Length> inset;  // for absolute elements; auto edges are unset

  // Visuals.
  std::optional<Background> background;
  Hsla border_color = transparent_black();
  Corners<float> corner_radii;
  float opacity = 1;
  std::optional<Cursor> cursor;

  bool clips() const { return overflow_x != Overflow::Visible || overflow_y != Overflow::Visible; }
  void apply(const StyleOverride& o);
  friend bool operator==(const Style&, const Style&) = default;
};

}  // namespace velto::ui
