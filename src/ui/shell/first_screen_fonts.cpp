#include "ui/shell/first_screen_fonts.hpp"

namespace velto::ui {

const char* interface_font_family(Locale locale) { return locale == Locale::En ? "Inter" : "Vazirmatn"; }

std::vector<TextStyle> first_screen_text_styles(Locale locale) {
  struct SizeWeight {
    float size;
    int weight;
  };
  // Most used first: the worker prepares them in this order.
  static constexpr SizeWeight kStyles[] = {
      {13, 700},    {11, 400}, {12.5f, 800}, {11, 700},     {11.5f, 700}, {15, 800},    {12, 800},
      {13.5f, 600}, {13, 400}, {12.5f, 600}, {18, 800},     {15.5f, 800}, {11.5f, 800}, {14, 800},
      {12, 700},    {15, 600}, {22, 800},    {14.72f, 800}, {10.5f, 700}, {9.66f, 600}, {15.2f, 800},
      {13.5f, 800}, {12, 400}, {16, 700},    {14, 400},     {13.5f, 400},
  };
  std::vector<TextStyle> out;
  for (const SizeWeight& sw : kStyles) {
    TextStyle style;
    style.family = interface_font_family(locale);
    style.size = sw.size;
    style.weight = sw.weight;
    out.push_back(std::move(style));
  }
  return out;
}

std::string first_screen_sample(Locale locale) {
  // A letter and a digit of each script the text is in: Pango picks its fonts and their metrics
  // per script, while the glyphs of the actual text are cheap to add. The marks (a check mark)
  // come from the system's fallback font.
  return locale == Locale::En ? "a 1 \u2713" : "\u0628 \u06F1 a 1 \u2713";
}

}  // namespace velto::ui
