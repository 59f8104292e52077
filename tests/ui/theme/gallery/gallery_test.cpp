// Every widget in its states, a card in each style, the rings, the brand mark, the avatars and
// both owls on one page, rendered offscreen to PNGs for people to look at (English light
// playful coral; Persian dark pinterest indigo), with pixel checks that catch a broken paint.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ui/framework/element.hpp"
#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/testing.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/image_bytes.hpp"
#include "ui/theme/widgets.hpp"

namespace velto::ui::gtk {
namespace {

using test::describe;
using test::near;
using test::rgba8;

constexpr ThemeStyle kStyles[] = {ThemeStyle::Playful, ThemeStyle::Pinterest, ThemeStyle::Classic};
const Size kViewport{1180, 860};

struct Page {
  bool persian;
  Palette palette;
  std::string png;
};

Page english_page() {
  AppPreferences prefs;
  prefs.locale = Locale::En;
  prefs.theme_mode = ThemeMode::Light;
  prefs.theme_style = ThemeStyle::Playful;
  prefs.accent_preset = AccentPreset::Coral;
  return {false, build_palette(prefs), "theme_gallery_en_light.png"};
}

Page persian_page() {
  AppPreferences prefs;
  prefs.locale = Locale::Fa;
  prefs.theme_mode = ThemeMode::Dark;
  prefs.theme_style = ThemeStyle::Pinterest;
  prefs.accent_preset = AccentPreset::Indigo;
  return {true, build_palette(prefs), "theme_gallery_fa_dark.png"};
}

Palette in_style(const Palette& page, ThemeStyle style) {
  AppPreferences prefs;
  prefs.theme_mode = page.dark ? ThemeMode::Dark : ThemeMode::Light;
  prefs.theme_style = style;
  prefs.accent_preset = page.dark ? AccentPreset::Indigo : AccentPreset::Coral;
  return build_palette(prefs);
}

// A photo wider than high: red, blue and yellow thirds, so the crop into the circle shows.
std::vector<uint8_t> striped_png() {
  const int w = 90, h = 48;
  std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[static_cast<size_t>((y * w + x) * 4)];
      const int third = x * 3 / w;
      p[0] = third == 1 ? 20 : 255;
      p[1] = third == 0 ? 40 : third == 1 ? 90 : 200;
      p[2] = third == 1 ? 230 : 40;
      p[3] = 255;
    }
  }
  return test::png_of_rgba(rgba, w, h);
}

// The widget as it looks hovered, or hovered and held down: its own overrides applied.
Element in_state(Element e, bool hovered, bool pressed) {
  Style s = e.get_style();
  if (hovered && e.hover_style() != nullptr) s.apply(*e.hover_style());
  if (pressed && e.active_style() != nullptr) s.apply(*e.active_style());
  return std::move(e).style(std::move(s));
}

struct Texts {
  const char *study, *work, *both, *export_, *save, *pinned, *done, *style_names[3], *ring_main,
      *ring_caption, *ring_small, *initial;
};
const Texts kEnglish = {"Study", "Work",   "Both", "Export",
                        "Save",  "Pinned", "Done", {"Playful", "Pinterest", "Classic"},
                        "12h",   "of 20h", "60%",  "S"};
const Texts kPersian = {"مطالعه",
                        "کار",
                        "هر دو",
                        "خروجی",
                        "ذخیره",
                        "سنجاق‌شده",
                        "انجام‌شده",
                        {"بازیگوش", "پینترستی", "کلاسیک"},
                        "۱۲ ساعت",
                        "از ۲۰",
                        "۶۰٪",
                        "س"};

Element row(bool persian) {
  return div().direction(persian ? FlexDirection::RowReverse : FlexDirection::Row).items_center().gap(px(12));
}

// Every widget of one palette in its states; ids end in `suffix`.
Element widget_set(const Palette& p, const Texts& t, bool persian, const std::string& suffix) {
  return div()
      .flex_col()
      .gap(px(10))
      .child(row(persian)
                 .child(ui_chip("chip-" + suffix, t.study, false, p))
                 .child(ui_chip("chip-sel-" + suffix, t.work, true, p))
                 .child(in_state(ui_chip("chip-hover-" + suffix, t.both, false, p), true, false))
                 .child(in_state(ui_chip("chip-sel-hover-" + suffix, t.work, true, p), true, false))
                 .child(ui_pill(t.pinned, p.warning_soft, p.warning))
                 .child(ui_pill(t.done, p.success, p.on_accent)))
      .child(row(persian)
                 .items_start()
                 .child(ui_button("btn-" + suffix, t.export_, p))
                 .child(in_state(ui_button("btn-hover-" + suffix, t.export_, p), true, false))
                 .child(in_state(ui_button("btn-press-" + suffix, t.export_, p), true, true))
                 .child(ui_primary_button("pri-" + suffix, t.save, p))
                 .child(in_state(ui_primary_button("pri-hover-" + suffix, t.save, p), true, false))
                 .child(in_state(ui_primary_button("pri-press-" + suffix, t.save, p), true, true)));
}

Element gallery(const Page& page, std::shared_ptr<const EncodedImage> photo) {
  const Palette& p = page.palette;
  const Texts& t = page.persian ? kPersian : kEnglish;
  const bool fa = page.persian;

  Element cards = div().flex_col().items(fa ? Align::End : Align::Start).gap(px(16));
  for (int i = 0; i < 3; ++i) {
    const Palette ps = in_style(p, kStyles[i]);
    const std::string name(variant_name(kStyles[i]));
    cards.child(card_container(ps)
                    .id("card-" + name)
                    .padding(px(16))
                    .flex_col()
                    .gap(px(10))
                    .child(div()
                               .text_align(fa ? TextAlign::Right : TextAlign::Left)
                               .text_size(14)
                               .font_weight(700)
                               .text_color(ps.text)
                               .child(text(t.style_names[i])))
                    .child(widget_set(ps, t, fa, name)));
  }

  Element pictures = row(fa)
                         .gap(px(24))
                         .child(progress_ring(40, 0.6f, 0.25f, 0, p.accent, p.sky.solid, p.sun.solid,
                                              p.surface_alt, t.ring_small, "", p.text)
                                    .id("ring-40"))
                         .child(progress_ring(120, 0.45f, 0.3f, 0.1f, p.accent, p.sky.solid, p.sun.solid,
                                              p.surface_alt, t.ring_main, t.ring_caption, p.text)
                                    .id("ring-120"))
                         .child(brand_mark(26).id("mark-26"))
                         .child(brand_mark(88).id("mark-88"))
                         .child(avatar_element(photo, t.initial, 64, p).id("avatar-photo"))
                         .child(avatar_element(nullptr, t.initial, 64, p).id("avatar-64"))
                         .child(avatar_element(nullptr, t.initial, 38, p).id("avatar-38"))
                         .child(avatar_element(nullptr, t.initial, 20, p).id("avatar-20"))
                         .child(canvas(paint_mascot_illustration).id("mascot").size(px(192)).no_shrink())
                         .child(canvas(paint_mascot_illustration).id("mascot-20").size(px(20)).no_shrink())
                         .child(canvas(paint_week_illustration).id("week-owl").size(px(160)).no_shrink());

  return div()
      .id("root")
      .size_full()
      .bg(p.app_bg)
      .font_family(fa ? "Vazirmatn" : "Inter")
      .text_color(p.text)
      .padding(px(24))
      .flex_col()
      .gap(px(24))
      .child(div().id("page").flex_col().gap(px(10)).child(widget_set(p, t, fa, "page")))
      .child(std::move(cards))
      .child(std::move(pictures));
}

class ThemeGallery : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!test::gtk_ready()) GTEST_SKIP() << "no display";
  }
  TestApp app_;
};

Point on_ring(const Bounds& b, float turn) {
  const RingGeometry g = ring_geometry(b.width, b.height);
  const double a = 2 * std::numbers::pi * turn;
  return {b.center().x + g.radius * static_cast<float>(std::sin(a)),
          b.center().y - g.radius * static_cast<float>(std::cos(a))};
}

// Straight 8-bit blend of `top` at `alpha` over `base`.
Pixels::Rgba8 over(Pixels::Rgba8 base, Pixels::Rgba8 top, float alpha) {
  auto mix = [alpha](uint8_t b, uint8_t t) {
    return static_cast<uint8_t>(std::lround(b * (1 - alpha) + t * alpha));
  };
  return {mix(base.r, top.r), mix(base.g, top.g), mix(base.b, top.b), 255};
}

TEST_P(ThemeGallery, RendersEveryWidgetAndDrawing) {
  const Page page = GetParam() ? persian_page() : english_page();
  const Palette& p = page.palette;
  auto photo = image_from_bytes(striped_png());
  ASSERT_NE(photo, nullptr);

  // The file for review, through the framework's screenshot path.
  const std::string path = test::output_path(page.png);
  auto saved = render_tree_to_png(
      app_.app(), kViewport, [&](Window& w) { w.set_root([&](Window&) { return gallery(page, photo); }); },
      path);
  ASSERT_TRUE(saved.has_value()) << saved.error().full_text();

  // The same page again, to read its layout and pixels.
  OffscreenWindow offscreen(app_.app(), kViewport);
  offscreen.window().set_root([&](Window&) { return gallery(page, photo); });
  auto rendered = offscreen.render_pixels();
  ASSERT_TRUE(rendered.has_value()) << rendered.error().full_text();
  const Pixels& px_ = *rendered;
  Window& w = offscreen.window();
  EXPECT_TRUE(w.duplicate_ids().empty());
  auto box = [&](const std::string& id) {
    auto b = w.bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id;
    return b.value_or(Bounds{});
  };

  // The saved file holds the same picture.
  GdkTexture* file = gdk_texture_new_from_filename(path.c_str(), nullptr);
  ASSERT_NE(file, nullptr);
  const Pixels from_file = read_pixels(file);
  g_object_unref(file);
  ASSERT_EQ(from_file.width, static_cast<int>(kViewport.width));
  EXPECT_EQ(from_file.at(box("ring-120").center()), px_.at(box("ring-120").center()));

  // Ring segments at known angles: the first segment runs 0..0.438 turn, the second
  // 0.45..0.738, the third 0.75..0.838, the track shows after 0.85.
  const Bounds ring = box("ring-120");
  EXPECT_TRUE(near(px_.at(on_ring(ring, 0.2f)), rgba8(p.accent), 6)) << describe(px_.at(on_ring(ring, 0.2f)));
  EXPECT_TRUE(near(px_.at(on_ring(ring, 0.6f)), rgba8(p.sky.solid), 6))
      << describe(px_.at(on_ring(ring, 0.6f)));
  EXPECT_TRUE(near(px_.at(on_ring(ring, 0.8f)), rgba8(p.sun.solid), 6))
      << describe(px_.at(on_ring(ring, 0.8f)));
  EXPECT_TRUE(near(px_.at(on_ring(ring, 0.93f)), rgba8(p.surface_alt), 6))
      << describe(px_.at(on_ring(ring, 0.93f)));
  // The gap after the first segment shows the track.
  EXPECT_TRUE(near(px_.at(on_ring(ring, 0.444f)), rgba8(p.surface_alt), 10))
      << describe(px_.at(on_ring(ring, 0.444f)));

  // The badge's gradient: pink at the top left, orange at the bottom right (135°), the top
  // whitened by the gloss. Sampled on the diagonal, inside the rounded corners.
  const Bounds mark = box("mark-88");
  const Pixels::Rgba8 pink = rgba8(rgb_hex(0xFF3366)), orange = rgba8(rgb_hex(0xFF6B35));
  auto gradient_at = [&](float fx, float fy) {
    float t = (fx + fy) / 2;  // along the 135° line of a square
    auto mix = [t](uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); };
    return Pixels::Rgba8{mix(pink.r, orange.r), mix(pink.g, orange.g), mix(pink.b, orange.b), 255};
  };
  const float inset = 10;
  const Pixels::Rgba8 end = px_.at(Point{mark.right() - inset, mark.bottom() - inset});
  EXPECT_TRUE(near(end, gradient_at(1 - inset / 88, 1 - inset / 88), 8)) << describe(end);
  const Pixels::Rgba8 start = px_.at(Point{mark.x + inset, mark.y + inset});
  const float gloss = 72.0f / 255 * (1 - (inset - 1) / (0.53125f * 88));
  EXPECT_TRUE(near(start, over(gradient_at(inset / 88, inset / 88), {255, 255, 255, 255}, gloss), 10))
      << describe(start);
  EXPECT_GT(end.g, start.g - 60);  // sanity: the two ends differ the gradient's way
  EXPECT_LT(end.b, pink.b);

  // The owls' bodies.
  const Bounds mascot = box("mascot");
  EXPECT_TRUE(near(px_.at(Point{mascot.x + 48 * 2, mascot.y + 24 * 2}), rgba8(rgb_hex(0x58CC02)), 4));
  const Bounds owl = box("week-owl");
  EXPECT_TRUE(near(px_.at(Point{owl.x + 40 * 2, owl.y + 26 * 2}), rgba8(rgb_hex(0x58CC02)), 4));
  EXPECT_TRUE(near(px_.at(Point{owl.x + 40 * 2, owl.y + 48.5f * 2}), rgba8(rgb_hex(0xFF9600)), 4));  // beak

  // A selected chip is filled with the accent; an unselected one with the secondary fill.
  for (const std::string& id : {std::string("chip-sel-page"), std::string("chip-page")}) {
    const Bounds chip = box(id);
    const Point inside{chip.x + 6, chip.center().y};
    const Hsla want = id == "chip-sel-page" ? p.accent : p.surface_alt;
    EXPECT_TRUE(near(px_.at(inside), rgba8(want), 4)) << id << " " << describe(px_.at(inside));
  }

  // The avatar photo covers its circle: the blue middle of the wide photo at the centre, the
  // page at the corner outside the circle.
  const Bounds avatar = box("avatar-photo");
  EXPECT_TRUE(near(px_.at(avatar.center()), {20, 90, 230, 255}, 8)) << describe(px_.at(avatar.center()));
  EXPECT_TRUE(near(px_.at(Point{avatar.x + 2, avatar.y + 2}), rgba8(p.app_bg), 3));
  // The initial's circle is the accent.
  const Bounds initial = box("avatar-64");
  EXPECT_TRUE(near(px_.at(Point{initial.x + 12, initial.center().y}), rgba8(p.accent), 4));
}

INSTANTIATE_TEST_SUITE_P(EnglishAndPersian, ThemeGallery, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("PersianDark") : std::string("EnglishLight");
                         });

}  // namespace
}  // namespace velto::ui::gtk
