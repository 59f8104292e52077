// GDK key values as framework keystrokes: names, modifiers and the Latin meaning of keys in
// other layouts.
#include "ui/framework/gtk/keyboard.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velto::ui::gtk {
namespace {

TEST(GtkKeys, NamesOfKeys) {
  struct Case {
    guint keyval;
    const char* name;
  };
  const Case cases[] = {
      {GDK_KEY_a, "a"},
      {GDK_KEY_A, "a"},
      {GDK_KEY_BackSpace, "backspace"},
      {GDK_KEY_Delete, "delete"},
      {GDK_KEY_KP_Delete, "delete"},
      {GDK_KEY_Left, "left"},
      {GDK_KEY_KP_Right, "right"},
      {GDK_KEY_Home, "home"},
      {GDK_KEY_End, "end"},
      {GDK_KEY_Return, "enter"},
      {GDK_KEY_KP_Enter, "enter"},
      {GDK_KEY_ISO_Left_Tab, "tab"},
      {GDK_KEY_space, "space"},
      {GDK_KEY_F5, "f5"},
      {GDK_KEY_slash, "/"},
      {GDK_KEY_Arabic_sheen, "ش"},
      {GDK_KEY_Farsi_1, "۱"},
      {GDK_KEY_Shift_L, ""},
      {GDK_KEY_Control_R, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(key_name(c.keyval), c.name) << c.keyval;
  Modifiers m =
      key_modifiers(static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_LOCK_MASK));
  EXPECT_EQ(m, (Modifiers{.control = true, .shift = true}));  // Caps Lock is not a modifier
  EXPECT_EQ(key_modifiers(GDK_ALT_MASK), (Modifiers{.alt = true}));
  EXPECT_EQ(key_modifiers(GDK_SUPER_MASK), (Modifiers{.super = true}));
}

TEST(GtkKeys, LatinMeaningOfKeysInOtherLayouts) {
  const guint persian_then_us[] = {GDK_KEY_Arabic_sheen, GDK_KEY_a};
  const guint us_then_persian[] = {GDK_KEY_c, GDK_KEY_Arabic_zain};
  const guint persian_only[] = {GDK_KEY_Arabic_sheen};
  // The active Persian group types "ش"; the key is "a" in the Latin group, whichever comes first.
  EXPECT_EQ(latin_key(GDK_KEY_Arabic_sheen, persian_then_us, 38), "a");
  EXPECT_EQ(latin_key(GDK_KEY_Arabic_zain, us_then_persian, 54), "c");
  // No Latin group at all: the US letter at that key.
  EXPECT_EQ(latin_key(GDK_KEY_Arabic_sheen, persian_only, 38), "a");
  EXPECT_EQ(latin_key(GDK_KEY_Arabic_ra, std::span<const guint>(), 55), "v");
  EXPECT_EQ(latin_key(GDK_KEY_Farsi_1, std::span<const guint>(), 10), "1");
  // Latin keys, named keys and unknown keys have none.
  EXPECT_EQ(latin_key(GDK_KEY_a, persian_then_us, 38), "");
  EXPECT_EQ(latin_key(GDK_KEY_BackSpace, std::span<const guint>(), 22), "");
  EXPECT_EQ(latin_key(GDK_KEY_Arabic_sheen, persian_only, 200), "");
}

}  // namespace
}  // namespace velto::ui::gtk
