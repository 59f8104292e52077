// One element tree with every kind of painting, rendered offscreen to a PNG for review, with
// pixel checks that catch a broken painter.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "gtk_fixture.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/testing.hpp"
#include "ui/framework/gtk/test_colors.hpp"

namespace velto::ui::gtk {
namespace {

using test::near;
using test::rgba8;

const Hsla kInk = rgb_hex(0x1F1B2E);
const Hsla kSolid = rgb_hex(0x58CC02);
const Hsla kTrack = rgb_hex(0xE4E0D8);
const Hsla kSegment1 = rgb_hex(0xFF4B6E);
const Hsla kSegment2 = rgb_hex(0x1CB0F6);
const Hsla kClipChild = rgb_hex(0xFF9600);

// Four quadrants: red, green / blue, yellow.
std::vector<uint8_t> quadrant_png() {
  const int n = 32;
  std::vector<uint8_t> rgba(static_cast<size_t>(n * n * 4));
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      uint8_t* p = &rgba[static_cast<size_t>((y * n + x) * 4)];
      bool right = x >= n / 2, lower = y >= n / 2;
      p[0] = (!lower && !right) || (lower && right) ? 255 : 0;
      p[1] = (!lower && right) || (lower && right) ? 200 : 0;
      p[2] = lower && !right ? 255 : 0;
      p[3] = 255;
    }
  }
  return test::png_of_rgba(rgba, n, n);
}

// A ring like the week view's budget ring: a full track, then segments with small gaps, each
// arc an open polyline of 48 pieces per turn.
void paint_ring(const Bounds& b, Painter& painter) {
  float t = std::min(14.0f, std::max(6.0f, 0.135f * b.width));
  float r = std::max(std::min(b.width, b.height) / 2 - t / 2 - 2, 8.0f);
  Point c = b.center();
  auto arc = [&](float start, float sweep, Hsla color) {
    int n = std::max(static_cast<int>(std::ceil(48 * sweep)), 4);
    Path path;
    for (int i = 0; i <= n; ++i) {
      double a = 2 * std::numbers::pi * (start + sweep * static_cast<float>(i) / static_cast<float>(n)) - std::numbers::pi / 2;
      Point p{c.x + r * static_cast<float>(std::cos(a)), c.y + r * static_cast<float>(std::sin(a))};
      if (i == 0) path.move_to(p); else path.line_to(p);
    }
    painter.stroke_path(path, Stroke{t}, color);
  };
  arc(0, 1, kTrack);
  arc(0, 0.6f - 0.012f, kSegment1);
  arc(0.6f, 0.25f - 0.012f, kSegment2);
}

Element label(std::string s) { return text(std::move(s)); }

// A one-line field in the manner of the text input: shaped in prepaint, painted as a
// selection, the line and a caret.
class FieldElement final : public CustomElement {
 public:
  static constexpr Hsla kSelection = {0.6f, 0.9f, 0.8f, 1};
  static constexpr Hsla kCaret = {0.0f, 1.0f, 0.4f, 1};

  void request_layout(Style& style, const TextStyle& inherited, Window&) override {
    style.height = px(std::round(inherited.line_height_px()));
    style.width = full();
  }
  void prepaint(const Bounds&, Window& window) override {
    TextRun run{.length = text_.size(), .family = "Vazirmatn", .weight = 400, .color = kInk};
    line_ = window.text_system().shape_line(text_, 16, std::span(&run, 1));
    ++prepaints;
  }
  void paint(const Bounds& b, Painter& painter, Window&) override {
    // Right-to-left and narrower than the field: flush with its right edge.
    float shift = line_.rtl && line_.width < b.width ? b.width - line_.width : 0;
    float xs = b.x + shift + line_.x_for_index(0), xe = b.x + shift + line_.x_for_index(text_.find(' '));
    painter.paint_quad(Quad{.bounds = {std::min(xs, xe), b.y, std::abs(xe - xs), b.height}, .background = kSelection});
    painter.paint_line(line_, {b.x + shift, b.y}, b.height);
    painter.paint_quad(Quad{.bounds = {b.x + 4, b.y + 2, 2, b.height - 4}, .background = kCaret});
    caret_x = b.x + 4;
  }

  int prepaints = 0;
  float caret_x = 0;

 private:
  std::string text_ = "سلام دنیا";
  ShapedLine line_;
};

Element gallery(std::shared_ptr<const EncodedImage> photo, std::shared_ptr<FieldElement> field) {
  Element english = div().id("english").flex_col().gap(px(6)).w(px(380))
      .font_family("Inter").text_color(kInk)
      .child(div().id("title").font_weight(800).text_size(22).child(label("Velto · plan your week")))
      .child(div().id("para").text_size(13.5f).line_height(line_height_px(20))
             .child(label("A calm weekly planner: items, time blocks, goals and boards, "
                          "all stored on this machine. Done ✓ 🎉")))
      .child(div().id("cut").w(px(200)).ellipsis().text_size(14)
             .child(label("This line is far too long to fit inside its box")))
      .child(div().id("struck").strikethrough().text_color(kInk.with_alpha(0.6f)).child(label("Finished task")))
      .child(div().id("centred").w(px(380)).h(px(28)).text_center().bg(rgb_hex(0xEDE7FF))
             .rounded(999).child(label("Centred in a pill")));
  Element persian = div().id("persian").flex_col().gap(px(6)).w(px(380)).font_family("Vazirmatn")
      .text_color(kInk)
      .child(div().id("fa-title").font_weight(700).text_size(20).text_align(TextAlign::Right)
             .child(label("برنامه‌ریزی هفتگی")))
      .child(div().id("mixed").text_size(15).text_align(TextAlign::Right).child(label("Hi Sara · ۱۲ تا ۱۸ آذر ۱۴۰۵")))
      .child(div().id("fa-para").text_size(14).text_align(TextAlign::Right)
             .child(label("کارهای امروز را یکی‌یکی انجام بده و در پایان هفته جمع‌بندی بنویس.")))
      .child(div().id("field").w(px(380)).h(px(36)).padding_x(px(12)).flex_row().items_center().rounded(10)
             .bg(white()).border(2).border_color(rgb_hex(0x6B4EFF)).line_height(line_height_px(22))
             .child(custom(std::move(field)).id("field-text")));

  Element visuals = div().id("visuals").flex_row().gap(px(24)).items_start()
      .child(div().id("solid").size(px(64)).no_shrink().bg(kSolid))
      .child(div().id("badge").relative().size(px(64)).no_shrink().rounded(18).overflow_hidden()
             .border(1).border_color(white().with_alpha(64.0f / 255))
             .bg(LinearGradient{135, rgb_hex(0xFF3366), 0, rgb_hex(0xFF6B35), 1})
             .child(div().id("gloss").absolute().top(px(0)).left(px(0)).right(px(0)).h(px(34))
                    .rounded(Corners<float>{17, 17, 0, 0})
                    .bg(LinearGradient{180, white().with_alpha(72.0f / 255), 0, white().with_alpha(0), 1})))
      .child(div().id("card").size(px(110)).no_shrink().rounded(16).bg(white()).border(2)
             .border_color(rgb_hex(0xD9D3C7))
             .shadow({BoxShadow{black().with_alpha(1.0f / 3), {0, 20}, 48, -6},
                      BoxShadow{black().with_alpha(0.2f), {0, 1}, 0, 0}}))
      .child(div().id("sides").size(px(64)).no_shrink().bg(white()).border(Edges<float>{6, 0, 2, 12})
             .border_color(rgb_hex(0x6B4EFF)))
      .child(div().id("clip").size(px(72)).no_shrink().rounded(24).overflow_hidden()
             .child(div().id("clip-child").size(px(100)).bg(kClipChild)))
      .child(div().id("ring").relative().size(px(120)).no_shrink().center()
             .child(canvas(paint_ring).absolute().inset(px(0)))
             .child(div().flex_col().items_center().font_family("Inter").text_color(kInk)
                    .child(div().font_weight(800).text_size(16).child(label("85%")))
                    .child(div().font_weight(600).text_size(11.5f).opacity(0.75f).child(label("planned")))))
      .child(div().id("photo-frame").size(px(64)).no_shrink().rounded(999).overflow_hidden().border(2)
             .border_color(rgb_hex(0x6B4EFF))
             .child(image(std::move(photo)).id("photo").size(full())))
      .child(div().id("faded").size(px(48)).no_shrink().opacity(0.5f).bg(rgb_hex(0x0000FF)));

  return div().id("root").size(full()).bg(kPage).padding(px(24)).flex_col().gap(px(28))
      .child(div().flex_row().gap(px(40)).child(std::move(english)).child(std::move(persian)))
      .child(std::move(visuals));
}

class GtkGallery : public ::testing::Test {
 protected:
  void SetUp() override { test::gtk_ready(); }
  TestApp app_;
};

TEST_F(GtkGallery, RendersEveryKindOfPaintingToPng) {
  OffscreenWindow offscreen(app_.app(), {1000, 460});
  auto photo = make_image(ImageFormat::Png, quadrant_png());
  auto field = std::make_shared<FieldElement>();
  offscreen.window().set_root([photo, field](Window&) { return gallery(photo, field); });
  auto rendered = offscreen.render_pixels();
  ASSERT_TRUE(rendered.has_value()) << rendered.error().full_text();
  const Pixels& p = *rendered;
  ASSERT_EQ(p.width, 1000);
  ASSERT_EQ(p.height, 460);
  ASSERT_TRUE(test::save_pixels(p, "gallery.png"));
  Window& w = offscreen.window();
  auto box = [&](const char* id) {
    auto b = w.bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id;
    return b.value_or(Bounds{});
  };
  const Pixels::Rgba8 page = rgba8(kPage);

  // A solid box: its centre has its colour.
  EXPECT_TRUE(near(p.at(box("solid").center()), rgba8(kSolid))) << test::describe(p.at(box("solid").center()));

  // The badge: gradient from pink at the top left to orange at the bottom right, under a gloss
  // that whitens only its upper half; its rounded corners leave the page showing.
  Bounds badge = box("badge");
  Pixels::Rgba8 lower_left = p.at(static_cast<int>(badge.x + 8), static_cast<int>(badge.bottom() - 8));
  Pixels::Rgba8 lower_right = p.at(static_cast<int>(badge.right() - 4), static_cast<int>(badge.bottom() - 12));
  EXPECT_GT(lower_right.g, lower_left.g);  // 0x33 → 0x6B along the gradient
  EXPECT_GT(p.at(static_cast<int>(badge.center().x), static_cast<int>(badge.y + 6)).b,
            p.at(static_cast<int>(badge.center().x), static_cast<int>(badge.bottom() - 6)).b);
  EXPECT_TRUE(near(p.at(static_cast<int>(badge.x), static_cast<int>(badge.y)), page, 6));

  // The card's shadow: offset 20 down, blur 48 (a Gaussian of deviation 24, as in CSS),
  // spread −6 — dark below the card, faint above it, gone well beyond either.
  Bounds card = box("card");
  int cx = static_cast<int>(card.center().x);
  Pixels::Rgba8 below = p.at(cx, static_cast<int>(card.bottom() + 12));
  Pixels::Rgba8 above = p.at(cx, static_cast<int>(card.y - 8));
  EXPECT_LT(below.r, page.r - 20) << test::describe(below);
  EXPECT_GT(above.r, below.r + 15) << test::describe(above);
  EXPECT_TRUE(near(p.at(cx, static_cast<int>(card.bottom() + 20 + 48 + 8)), page, 2));
  EXPECT_TRUE(near(p.at(card.center()), rgba8(white())));

  // Per-side borders: 12 px on the left, none on the right.
  Bounds sides = box("sides");
  Pixels::Rgba8 violet = rgba8(rgb_hex(0x6B4EFF));
  EXPECT_TRUE(near(p.at(static_cast<int>(sides.x + 10), static_cast<int>(sides.center().y)), violet));
  EXPECT_TRUE(near(p.at(static_cast<int>(sides.right() - 1), static_cast<int>(sides.center().y)), rgba8(white())));
  EXPECT_TRUE(near(p.at(static_cast<int>(sides.center().x), static_cast<int>(sides.y + 5)), violet));

  // The rounded clip cuts the larger child at the corners.
  Bounds clip = box("clip");
  EXPECT_TRUE(near(p.at(clip.center()), rgba8(kClipChild)));
  EXPECT_TRUE(near(p.at(static_cast<int>(clip.x + 2), static_cast<int>(clip.y + 2)), page, 2));
  EXPECT_TRUE(near(p.at(static_cast<int>(clip.right() + 4), static_cast<int>(clip.center().y)), page, 2));

  // The ring: first segment at three o'clock, second at the bottom-left (0.6..0.85 turn
  // reaches nine o'clock), the track at eleven o'clock... the top-left quarter after 0.85.
  Bounds ring = box("ring");
  float t = 14, r = 60 - t / 2 - 2;
  Point c = ring.center();
  EXPECT_TRUE(near(p.at(Point{c.x + r, c.y}), rgba8(kSegment1), 6)) << test::describe(p.at(Point{c.x + r, c.y}));
  EXPECT_TRUE(near(p.at(Point{c.x - r, c.y + 2}), rgba8(kSegment2), 6));
  EXPECT_TRUE(near(p.at(Point{c.x - r * 0.7071f, c.y - r * 0.7071f}), rgba8(kTrack), 6));
  EXPECT_TRUE(near(p.at(Point{c.x + r * 0.3f, c.y + r * 0.3f + 20}), page, 2));  // inside the ring, below the labels

  // The image: decoded, scaled into the circle, the quadrants in place.
  Bounds frame = box("photo-frame");
  Pixels::Rgba8 top_left = p.at(static_cast<int>(frame.x + 18), static_cast<int>(frame.y + 18));
  Pixels::Rgba8 bottom_left = p.at(static_cast<int>(frame.x + 18), static_cast<int>(frame.bottom() - 18));
  EXPECT_TRUE(near(top_left, {255, 0, 0, 255}, 8)) << test::describe(top_left);
  EXPECT_TRUE(near(bottom_left, {0, 0, 255, 255}, 8)) << test::describe(bottom_left);
  EXPECT_TRUE(near(p.at(static_cast<int>(frame.x + 1), static_cast<int>(frame.y + 1)), page, 2));

  // The custom element: prepainted once per frame, then its selection, its right-aligned
  // Persian line and its caret.
  EXPECT_EQ(field->prepaints, 1);
  Bounds ft = box("field-text");
  EXPECT_FLOAT_EQ(ft.height, 22);
  EXPECT_TRUE(near(p.at(static_cast<int>(field->caret_x + 1), static_cast<int>(ft.center().y)), rgba8(FieldElement::kCaret)));
  int selection_pixels = 0, dark_right = -1;
  for (int y = static_cast<int>(ft.y); y < static_cast<int>(ft.bottom()); ++y)
    for (int x = static_cast<int>(ft.x); x < static_cast<int>(ft.right()); ++x) {
      if (near(p.at(x, y), rgba8(FieldElement::kSelection), 2)) ++selection_pixels;
      if (p.at(x, y).r < 100 && p.at(x, y).g < 100) dark_right = std::max(dark_right, x);
    }
  EXPECT_GT(selection_pixels, 200);
  EXPECT_GT(dark_right, static_cast<int>(ft.right()) - 4);

  // Group opacity 0.5 over the page.
  Pixels::Rgba8 faded = p.at(box("faded").center());
  EXPECT_NEAR(faded.b, (255 + page.b) / 2, 3);
  EXPECT_NEAR(faded.r, page.r / 2, 3);

  // Text: ink inside the title, the Persian title set against the right edge of its column,
  // and the cut line stays inside its 200 px box.
  test::InkBox title = test::ink_box(p, box("title"), 128);
  EXPECT_FALSE(title.empty());
  Bounds fa = box("fa-title");
  test::InkBox fa_ink = test::ink_box(p, fa, 1);
  ASSERT_FALSE(fa_ink.empty());
  // Compare against a copy of the page colour: ink is anything darker.
  int darkest_right = -1;
  for (int y = static_cast<int>(fa.y); y < static_cast<int>(fa.bottom()); ++y)
    for (int x = static_cast<int>(fa.x); x < static_cast<int>(fa.right()); ++x)
      if (p.at(x, y).r < 128) darkest_right = std::max(darkest_right, x);
  EXPECT_GT(darkest_right, static_cast<int>(fa.right()) - 6);
  Bounds cut = box("cut");
  for (int y = static_cast<int>(cut.y); y < static_cast<int>(cut.bottom()); ++y)
    for (int x = static_cast<int>(cut.right()) + 2; x < static_cast<int>(cut.right()) + 60; ++x)
      ASSERT_TRUE(near(p.at(x, y), page, 2)) << "ink beyond the ellipsis at " << x << "," << y;
}

TEST_F(GtkGallery, DecodesPngJpegAndWebpOnceAndRefusesOtherBytes) {
  std::vector<uint8_t> png = quadrant_png();
  // JPEG from gdk-pixbuf's encoder, WebP from libwebp's.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 16, 16);
  gdk_pixbuf_fill(pixbuf, 0x2080F0FF);
  gchar* jpeg_data = nullptr;
  gsize jpeg_size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &jpeg_data, &jpeg_size, "jpeg", nullptr, nullptr));
  std::vector<uint8_t> jpeg(jpeg_data, jpeg_data + jpeg_size);
  g_free(jpeg_data);
  g_object_unref(pixbuf);
  std::vector<uint8_t> webp = test::webp_of_color(16, 16, {240, 32, 128, 255});

  struct Case {
    ImageFormat format;
    std::vector<uint8_t> bytes;
    bool decodes;
  };
  std::vector<Case> cases = {
      {ImageFormat::Png, png, true},
      {ImageFormat::Jpeg, jpeg, true},
      {ImageFormat::Webp, webp, true},
      {ImageFormat::Jpeg, png, false},  // labelled with the wrong format
      {ImageFormat::Png, std::vector<uint8_t>(png.begin(), png.begin() + 40), false},  // truncated
      {ImageFormat::Webp, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 1, 2}, false},
      {ImageFormat::Png, {}, false},
      {ImageFormat::Svg, {'<', 's', 'v', 'g', '>'}, false},
  };
  for (const Case& c : cases) {
    GdkTexture* t = decode_image(c.format, c.bytes);
    EXPECT_EQ(t != nullptr, c.decodes) << static_cast<int>(c.format) << " of " << c.bytes.size() << " bytes";
    if (t != nullptr) g_object_unref(t);
  }

  ImageCache cache;
  auto jpeg_image = make_image(ImageFormat::Jpeg, jpeg);
  auto broken = make_image(ImageFormat::Png, {1, 2, 3});
  ASSERT_NE(cache.texture(*jpeg_image), nullptr);
  EXPECT_EQ(cache.texture(*jpeg_image), cache.texture(*jpeg_image));
  EXPECT_EQ(cache.texture(*broken), nullptr);
  EXPECT_EQ(cache.texture(*broken), nullptr);
  EXPECT_EQ(cache.decodes(), 2u);  // once each, the failure remembered too
  cache.end_frame();
  EXPECT_EQ(cache.size(), 2u);
  cache.end_frame();  // a frame that used neither drops both
  EXPECT_EQ(cache.size(), 0u);

  // A WebP picture painted through an image element keeps its colour.
  OffscreenWindow offscreen(app_.app(), {40, 40});
  auto webp_image = make_image(ImageFormat::Webp, webp);
  offscreen.window().set_root([webp_image](Window&) { return image(webp_image).size(full()); });
  auto p = offscreen.render_pixels();
  ASSERT_TRUE(p.has_value());
  EXPECT_TRUE(near(p->at(20, 20), {240, 32, 128, 255}, 2)) << test::describe(p->at(20, 20));
}

}  // namespace
}  // namespace velto::ui::gtk
