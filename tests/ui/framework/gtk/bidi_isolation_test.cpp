// Latin runs inside Persian text are isolated before shaping, so paths, extensions, dates and
// names keep their reading order.
#include "ui/framework/gtk/bidi_isolation.hpp"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>

namespace velto::ui::gtk {
namespace {

// Marks the isolates visibly: [ for U+2066, ] for U+2069.
std::string marked(std::string s) {
  for (auto [from, to] : {std::pair<std::string, std::string>{"\u2066", "["}, {"\u2069", "]"}}) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at))
      s.replace(at, from.size(), to);
  }
  return s;
}

TEST(BidiIsolation, WrapsLatinRunsOnlyInsideRightToLeftText) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      // A path: its leading slash stays at its start.
      {"فایل تقویم (.ics) ذخیره شد: /home/sara/Downloads/velto.ics",
       "فایل تقویم ([.ics]) ذخیره شد: [/home/sara/Downloads/velto.ics]"},
      // A date after a Persian word, the full stop outside.
      {"مثلاً 2025-01-05.", "مثلاً [2025-01-05]."},
      // A Latin phrase is one isolate, its separators and its own brackets included;
      // brackets around it and punctuation after it stay outside.
      {"ولتو دسکتاپ (C++ · GTK 4) v1.0.0", "ولتو دسکتاپ [(C++ · GTK 4) v1.0.0]"},
      {"جلوه شیشه\u200cای Windows 11 Mica / Acrylic", "جلوه شیشه\u200cای [Windows 11 Mica / Acrylic]"},
      {"سلام Sara Rahimi!", "سلام [Sara Rahimi]!"},
      {"سلام (Sara Rahimi)", "سلام ([Sara Rahimi])"},
      {"سلام Sara (Rahimi) و", "سلام [Sara (Rahimi)] و"},
      {"نسخه (C++).", "نسخه ([C++])."},
      {"ورود .ics", "ورود [.ics]"},
      {"خروجی .ics.", "خروجی [.ics]."},
      // Persian words between Latin ones end the run; a line break does too.
      {"از Mon تا Fri", "از [Mon] تا [Fri]"},
      {"فایل a.ics\nفایل b.ics", "فایل [a.ics]\nفایل [b.ics]"},
      // Isolates already in the text stay as they are; Latin text outside them is isolated.
      {"«\u2068Deep work\u2069» با Sara", "«\u2068Deep work]» با [Sara]"},
      // Persian digits and separators alone are left to the bidi algorithm.
      {"۲ · ۴ ساعت", "۲ · ۴ ساعت"},
      {"۰۹:۰۰ – ۱۷:۰۰", "۰۹:۰۰ – ۱۷:۰۰"},
      // Text that reads left to right, or already carries directional marks, is untouched.
      {"Backup error: disk full", "Backup error: disk full"},
      {"JPG / PNG · حداکثر", "JPG / PNG · حداکثر"},
      {"فایل \u2066a/b\u2069", "فایل [a/b]"},
      {"فایل \u202Ba.ics\u202C", "فایل \u202Ba.ics\u202C"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(marked(isolate_left_to_right_runs(c.text)), c.expected) << c.text;
  }
  // Bytes that are not UTF-8 pass through as they are.
  const std::string broken = "\xd9 /a";
  EXPECT_EQ(isolate_left_to_right_runs(broken), broken);
}

// The isolated path is shaped in its own order: its leading slash is left of the rest.
TEST(BidiIsolation, PathKeepsItsLeadingSlashFirst) {
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
  const std::string shown = isolate_left_to_right_runs("ذخیره شد: /home/a.ics");
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));
  const size_t slash = shown.find('/');
  const size_t h = shown.find('h');
  PangoRectangle at_slash;
  PangoRectangle at_h;
  pango_layout_index_to_pos(layout, static_cast<int>(slash), &at_slash);
  pango_layout_index_to_pos(layout, static_cast<int>(h), &at_h);
  EXPECT_LT(at_slash.x, at_h.x);
  g_object_unref(layout);
  g_object_unref(context);
}

}  // namespace
}  // namespace velto::ui::gtk
