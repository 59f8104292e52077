#include "ui/framework/gtk/text_system.hpp"

#include <fribidi.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ui/framework/gtk/bidi_isolation.hpp"
#include "ui/framework/gtk/line_breaking.hpp"
#include "ui/framework/gtk/snapshot_paint.hpp"

namespace velto::ui::gtk {
namespace {

constexpr uint32_t kNativeTag = 0x56544c4e;  // marks line data shaped by this text system

struct UnderlineRect {
  float x0 = 0, x1 = 0, thickness = 1;
  Hsla color;
};

// The Pango half of a ShapedLine.
struct NativeLine {
  uint32_t tag = kNativeTag;
  PangoLayout* layout = nullptr;
  float height = 0;    // logical height of the line
  float baseline = 0;  // from the line's top
  std::vector<UnderlineRect> underlines;
  ~NativeLine() {
    if (layout != nullptr) g_object_unref(layout);
  }
};

int to_pango(float px) { return static_cast<int>(std::lround(px * PANGO_SCALE)); }
float from_pango(int units) { return static_cast<float>(units) / PANGO_SCALE; }

guint16 channel(float v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535)); }

PangoWeight pango_weight(int weight) { return static_cast<PangoWeight>(std::clamp(weight, 100, 1000)); }

// The embedded Latin and Persian faces stand in for each other: a Persian title in the English
// interface is drawn in Vazirmatn, a Latin word in the Persian one in Inter, rather than in
// whatever face the system would pick.
std::string with_fallback(const std::string& family) {
  if (family.empty() || family == "Inter") return "Inter,Vazirmatn";
  if (family == "Vazirmatn") return "Vazirmatn,Inter";
  return family;
}

PangoFontDescription* font_description(const std::string& family, float size, int weight) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, with_fallback(family).c_str());
  pango_font_description_set_absolute_size(d, std::max(size, 0.1f) * PANGO_SCALE);
  pango_font_description_set_weight(d, pango_weight(weight));
  return d;
}

// A layout of `text` in the style's font.
PangoLayout* styled_layout(PangoContext* context, std::string_view text, const TextStyle& style) {
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  PangoFontDescription* desc = font_description(style.family, style.size, style.weight);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  return layout;
}

// New attributes holding the style's line height (the caller adds to them and sets them).
PangoAttrList* line_height_attributes(const TextStyle& style) {
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, pango_attr_line_height_new_absolute(to_pango(style.line_height_px())));
  return attrs;
}

// In Persian the middle dot of " · " is drawn like the digit zero, so "۳ · ۴ ساعت" reads as
// "۳۰۴ ساعت". The separator is drawn fainter and with room on both sides; the text is unchanged.
// A dot inside a Latin run ("C++ · GTK"), isolated from the Persian around it, is left as it is.
void mark_separators(PangoAttrList* attrs, std::string_view text, float font_size) {
  constexpr std::string_view kDot = "\u00B7";
  constexpr std::string_view kLatinStart = "\u2066";
  constexpr std::string_view kPop = "\u2069";
  for (size_t at = text.find(kDot); at != std::string_view::npos; at = text.find(kDot, at + kDot.size())) {
    const size_t opened = text.rfind(kLatinStart, at);
    const size_t closed = text.rfind(kPop, at);
    if (opened != std::string_view::npos && (closed == std::string_view::npos || closed < opened)) continue;
    const auto start = static_cast<guint>(at);
    const auto end = static_cast<guint>(at + kDot.size());
    PangoAttribute* alpha = pango_attr_foreground_alpha_new(static_cast<guint16>(65535 * 45 / 100));
    alpha->start_index = start;
    alpha->end_index = end;
    pango_attr_list_insert(attrs, alpha);
    PangoAttribute* room = pango_attr_letter_spacing_new(to_pango(font_size * 0.35f));
    room->start_index = start;
    room->end_index = end;
    pango_attr_list_insert(attrs, room);
  }
}

// Whether Pango would start a new paragraph inside `text` (a layout without a width keeps it
// on one line only when there is none).
bool has_paragraph_break(std::string_view text) { return first_paragraph_break(text) != std::string_view::npos; }

// Texts up to this many bytes are laid out whole and keyed whole; longer ones are laid out as
// far as they can be seen (their start), known by a digest, and measured from one shaping.
constexpr size_t kShortText = 1024;
// The start of a long text its narrowest width is taken from.
constexpr size_t kMinContentScan = 512;
// However little of it can be seen, no more of a text than this is shaped for a layout: text
// that fills no width (a megabyte of spaces, or of joiners) is cut here.
constexpr size_t kMostShaped = 64 * 1024;
// What a long text not shown whole shows (its layouts, measures and direction) follows from its
// length, this many bytes of its start and where in the next ones its first paragraph break is,
// so such a text is known by a digest of those: a key costs the same for a megabyte as for a
// page. A text shown whole shows every letter and is known by all of them.
constexpr size_t kKnownSpan = kMostShaped;
constexpr size_t kKnownBreakSpan = 4 * kKnownSpan;

// Whether the text may hold a run without a break opportunity longer than kLongRun characters
// (a run is no longer in characters than in bytes, and a space or a line feed ends one).
bool has_long_run(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find_first_of(" \n", at), text.size());
    if (end - at > kLongRun) return true;
    at = end + 1;
  }
  return false;
}

void hash_mix(size_t& h, size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

// Whether a text in `style` is shown whole (see TextStyle::whole): every line of it is drawn.
bool shown_whole(const TextStyle& style) { return style.whole && style.wrap && !style.ellipsis; }

// The direction of the first strong letter of `text`: 1 right to left, 0 left to right (also
// where the text stops being UTF-8), -1 none.
int first_strong_direction(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return 0;
    const FriBidiCharType type = fribidi_get_bidi_type(c);
    if (FRIBIDI_IS_STRONG(type)) return FRIBIDI_IS_RTL(type) ? 1 : 0;
    p = g_utf8_next_char(p);
  }
  return -1;
}

// Draws the lines of a layout where it is told, each into a GtkSnapshot as the text nodes GTK
// makes of a layout itself (colours and alpha from the layout's attributes over the text's own
// colour, strikethrough as a rectangle).
struct LineRenderer {
  PangoRenderer parent;
  GtkSnapshot* snapshot;
  GdkRGBA color;
};
struct LineRendererClass {
  PangoRendererClass parent_class;
};

GType line_renderer_get_type();

GdkRGBA part_color(PangoRenderer* renderer, PangoRenderPart part) {
  GdkRGBA c = reinterpret_cast<LineRenderer*>(renderer)->color;
  const PangoColor* set = pango_renderer_get_color(renderer, part);
  const guint16 alpha = pango_renderer_get_alpha(renderer, part);
  if (set != nullptr) {
    c.red = static_cast<float>(set->red) / 65535.0f;
    c.green = static_cast<float>(set->green) / 65535.0f;
    c.blue = static_cast<float>(set->blue) / 65535.0f;
  }
  if (alpha != 0) c.alpha = static_cast<float>(alpha) / 65535.0f;
  return c;
}

void line_renderer_draw_glyph_item(PangoRenderer* renderer, const char*, PangoGlyphItem* item, int x, int y) {
  const GdkRGBA c = part_color(renderer, PANGO_RENDER_PART_FOREGROUND);
  const graphene_point_t at = GRAPHENE_POINT_INIT(from_pango(x), from_pango(y));
  GskRenderNode* node = gsk_text_node_new(item->item->analysis.font, item->glyphs, &c, &at);
  if (node == nullptr) return;  // nothing inked
  gtk_snapshot_append_node(reinterpret_cast<LineRenderer*>(renderer)->snapshot, node);
  gsk_render_node_unref(node);
}

void line_renderer_draw_rectangle(PangoRenderer* renderer, PangoRenderPart part, int x, int y, int width,
                                  int height) {
  if (part != PANGO_RENDER_PART_FOREGROUND && part != PANGO_RENDER_PART_STRIKETHROUGH &&
      part != PANGO_RENDER_PART_UNDERLINE && part != PANGO_RENDER_PART_OVERLINE) {
    return;
  }
  const GdkRGBA c = part_color(renderer, part);
  const graphene_rect_t r =
      GRAPHENE_RECT_INIT(from_pango(x), from_pango(y), from_pango(width), from_pango(height));
  gtk_snapshot_append_color(reinterpret_cast<LineRenderer*>(renderer)->snapshot, &c, &r);
}

void line_renderer_init(LineRenderer* self) {
  self->snapshot = nullptr;
  self->color = GdkRGBA{0, 0, 0, 1};
}

void line_renderer_class_init(LineRendererClass* klass) {
  auto* renderer = PANGO_RENDERER_CLASS(klass);
  renderer->draw_glyph_item = line_renderer_draw_glyph_item;
  renderer->draw_rectangle = line_renderer_draw_rectangle;
}

GType line_renderer_get_type() {
  static const GType type = g_type_register_static_simple(
      PANGO_TYPE_RENDERER, "VeltoLineRenderer", sizeof(LineRendererClass),
      reinterpret_cast<GClassInitFunc>(+[](gpointer klass, gpointer) {
        line_renderer_class_init(static_cast<LineRendererClass*>(klass));
      }),
      sizeof(LineRenderer), reinterpret_cast<GInstanceInitFunc>(+[](GTypeInstance* self, gpointer) {
        line_renderer_init(reinterpret_cast<LineRenderer*>(self));
      }),
      static_cast<GTypeFlags>(0));
  return type;
}

// Where each line of a layout is drawn: every line a line height below the one before, as the
// text was measured. Pango stacks a line by its own extent, the union of its runs' boxes, each
// run's box centred on its own face's ascent and descent: a line that draws Latin letters in
// Inter and Persian ones in Vazirmatn stands taller than the line height (the two faces centre
// apart), and every such line would push those under it down, out of the box the text measured.
struct LinePlace {
  PangoLayoutLine* line = nullptr;
  int x = 0;         // left of the line's logical box, Pango units from the layout's left
  int width = 0;     // of the logical box
  int top = 0;       // of the line's band, from the layout's top
  int baseline = 0;  // from the layout's top
};

// The places of the lines of `layout` drawn `line_height` apart; `even` is set when Pango's own
// stacking puts each line there already (every line as tall as the line height).
std::vector<LinePlace> line_places(PangoLayout* layout, float line_height, bool* even) {
  std::vector<LinePlace> places;
  const int pitch = to_pango(line_height);
  bool same = true;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  int k = 0;
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(it, nullptr, &logical);
    const int baseline = pango_layout_iter_get_baseline(it);
    LinePlace place;
    place.line = pango_layout_iter_get_line_readonly(it);
    place.x = logical.x;
    place.width = logical.width;
    place.top = k * pitch;
    // The line keeps where its baseline stands in its own box, from its band's top.
    place.baseline = place.top + (baseline - logical.y);
    if (logical.y != place.top || logical.height != pitch) same = false;
    places.push_back(place);
    ++k;
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  if (even != nullptr) *even = same;
  return places;
}

// Appends `layout` drawn in `color` with its top left at the snapshot's origin, its lines
// `line_height` apart.
void append_layout_lines(GtkSnapshot* snapshot, PangoLayout* layout, const GdkRGBA& color,
                         float line_height) {
  bool even = false;
  const std::vector<LinePlace> places = line_places(layout, line_height, &even);
  if (even || places.size() < 2) {
    gtk_snapshot_append_layout(snapshot, layout, &color);
    return;
  }
  auto* renderer = static_cast<LineRenderer*>(g_object_new(line_renderer_get_type(), nullptr));
  renderer->snapshot = snapshot;
  renderer->color = color;
  for (const LinePlace& p : places) {
    pango_renderer_draw_layout_line(PANGO_RENDERER(renderer), p.line, p.x, p.baseline);
  }
  g_object_unref(renderer);
}

}  // namespace

namespace {

size_t hash_of_bytes(std::string_view text) { return std::hash<std::string_view>{}(text); }
PangoTextSystem::TextDigest text_digest = &hash_of_bytes;

}  // namespace

void PangoTextSystem::set_text_digest(TextDigest digest) {
  text_digest = digest ? digest : &hash_of_bytes;
}

bool PangoTextSystem::Key::operator==(const Key& o) const {
  if (length != o.length || digest != o.digest || width != o.width || from != o.from || to != o.to ||
      box_lines != o.box_lines || text != o.text || !(style == o.style)) {
    return false;
  }
  // Two texts may share a digest: the letters decide.
  return all == o.all || (all && o.all && *all == *o.all);
}

std::shared_ptr<const std::string> PangoTextSystem::whole_text(std::string_view text, size_t& digest) const {
  if (auto held = shared_.find(text.data());
      held != shared_.end() && held->second.text->size() == text.size()) {
    // The buffer is held here, unchanged: the text at its address is it.
    held->second.used = frame_;
    digest = held->second.digest;
    return held->second.text;
  }
  digest = text_digest(text);
  auto [at, end] = copies_.equal_range(digest);
  for (; at != end; ++at) {
    if (*at->second == text) return at->second;
  }
  return copies_.emplace(digest, std::make_shared<const std::string>(text))->second;
}

void PangoTextSystem::share_text(const std::shared_ptr<const std::string>& text) {
  if (!text || text->size() <= kShortText) return;
  auto [held, added] = shared_.try_emplace(text->data());
  if (!added && held->second.text->size() == text->size()) {
    held->second.used = frame_;
    return;
  }
  held->second = Shared{text, text_digest(*text), frame_};
}

void PangoTextSystem::drop_whole_texts() {
  for (auto it = shared_.begin(); it != shared_.end();) {
    // While a key holds the buffer it stays, and so does what its address says.
    it = it->second.used + 2 < frame_ && it->second.text.use_count() == 1 ? shared_.erase(it) : std::next(it);
  }
  for (auto it = copies_.begin(); it != copies_.end();) {
    it = it->second.use_count() == 1 ? copies_.erase(it) : std::next(it);
  }
}

PangoTextSystem::Key PangoTextSystem::key_of(std::string_view text, const TextStyle& style,
                                             int32_t width) const {
  Key key{std::string(text.substr(0, kShortText)), style, width, text.size(), 0};
  if (text.size() > kShortText && shown_whole(style)) {
    // A text shown whole draws every line: it is known by all of its letters, which confirm
    // a key found by its digest.
    key.all = whole_text(text, key.digest);
  } else if (text.size() > kShortText) {
    // What it shows follows from its start: the key holds those letters, which confirm a key
    // found by its digest.
    key.text = std::string(text.substr(0, kKnownSpan));
    key.digest = text_digest(key.text);
    hash_mix(key.digest, first_paragraph_break(text.substr(0, kKnownBreakSpan)));
  } else {
    // Hashed once, however many tables the key is looked for in.
    key.digest = std::hash<std::string_view>{}(text);
  }
  key.style.color = black();  // colour is applied when painting
  return key;
}

size_t PangoTextSystem::KeyHash::operator()(const Key& k) const {
  // The digest covers the text's start already.
  size_t h = k.digest != 0 ? k.digest : std::hash<std::string>{}(k.text);
  hash_mix(h, k.length);
  const TextStyle& s = k.style;
  hash_mix(h, std::hash<std::string>{}(s.family));
  hash_mix(h, std::hash<float>{}(s.size));
  hash_mix(h, static_cast<size_t>(s.weight));
  hash_mix(h, std::hash<float>{}(s.line_height.value) + (s.line_height.relative ? 1 : 0));
  hash_mix(h, static_cast<size_t>(s.align) | (s.ellipsis ? 8u : 0u) | (s.strikethrough ? 16u : 0u) |
                  (s.wrap ? 32u : 0u) | (s.whole ? 64u : 0u));
  hash_mix(h, static_cast<size_t>(k.width));
  hash_mix(h, k.from | (k.to << 20) | (k.box_lines << 40));
  return h;
}

namespace {

PangoContext* new_context(PangoFontMap* map) {
  PangoContext* context = pango_font_map_create_context(map);
  // Fractional sizes and positions: metrics are not hinted and glyphs are not snapped to
  // whole pixels, so a measured width is the painted width.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
  return context;
}

// Makes a new font map ready for `styles`: Pango matches each style's fonts, loads them and
// works out their metrics, as laying out `sample` in that style with a line height needs. Runs
// on a worker thread; no other thread uses the map until the worker hands it over.
PangoFontMap* prepared_font_map(const std::vector<TextStyle>& styles, const std::string& sample) {
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* context = new_context(map);
  for (const TextStyle& style : styles) {
    PangoLayout* layout = styled_layout(context, sample, style);
    PangoAttrList* attrs = line_height_attributes(style);
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
  }
  g_object_unref(context);
  return map;
}

std::mutex prepared_mutex;
std::future<PangoFontMap*> prepared_fonts;  // valid until a text system takes it

}  // namespace

void PangoTextSystem::prepare_fonts(std::vector<TextStyle> styles, std::string sample, std::function<void()> first) {
  {
    std::lock_guard lock(prepared_mutex);
    if (!prepared_fonts.valid()) {
      prepared_fonts = std::async(std::launch::async, [styles = std::move(styles), sample = std::move(sample),
                                                       first = std::move(first)] {
        if (first) first();
        return prepared_font_map(styles, sample);
      });
      return;
    }
  }
  if (first) first();
}

PangoTextSystem::PangoTextSystem() = default;

PangoTextSystem::~PangoTextSystem() {
  for (auto& [key, entry] : nodes_) {
    if (entry.node != nullptr) gsk_render_node_unref(entry.node);
    g_object_unref(key.layout);
  }
  for (auto& [key, entry] : cache_) g_object_unref(entry.layout);
  if (context_ != nullptr) g_object_unref(context_);
}

PangoContext* PangoTextSystem::context() const {
  if (context_ != nullptr) return context_;
  std::future<PangoFontMap*> prepared;
  {
    std::lock_guard lock(prepared_mutex);
    prepared = std::move(prepared_fonts);
  }
  if (prepared.valid()) {
    PangoFontMap* map = prepared.get();
    // The thread's own text (GTK's included) uses the prepared fonts from now on.
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
    context_ = new_context(map);
    g_object_unref(map);
  } else {
    context_ = new_context(pango_cairo_font_map_get_default());
  }
  return context_;
}

bool PangoTextSystem::right_to_left(std::string_view text, const TextStyle& style) const {
  return direction(text, style) == 1;
}

int PangoTextSystem::direction(std::string_view text, const TextStyle& style) const {
  if (text.size() <= kShortText) return first_strong_direction(text);
  // A long text without a strong letter in its start reads left to right: what can be shown
  // of it has none to read the other way by.
  const std::string_view known = text.substr(0, char_floor(text, kKnownSpan));
  const std::pair<size_t, size_t> key{text.size(), std::hash<std::string_view>{}(known)};
  auto found = directions_.find(key);
  if (found == directions_.end()) {
    if (directions_.size() > 8192) directions_.clear();
    found = directions_.emplace(key, first_strong_direction(known)).first;
  }
  if (found->second >= 0 || known.size() == text.size() || !shown_whole(style)) return found->second;
  // A text shown whole shows all of it: its first strong letter may come later.
  const std::pair<size_t, size_t> whole{text.size(), std::hash<std::string_view>{}(text)};
  auto later = whole_directions_.find(whole);
  if (later == whole_directions_.end()) {
    if (whole_directions_.size() > 8192) whole_directions_.clear();
    later = whole_directions_.emplace(whole, first_strong_direction(text.substr(known.size()))).first;
  }
  return later->second;
}

PangoLayout* PangoTextSystem::configured_layout(const std::string& shown, bool rtl, const TextStyle& style,
                                                std::optional<float> width, bool neutral) const {
  PangoLayout* layout = styled_layout(context(), shown, style);

  PangoAttrList* attrs = line_height_attributes(style);
  if (style.strikethrough) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (rtl) mark_separators(attrs, shown, style.size);
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);

  if (width) {
    pango_layout_set_width(layout, std::max(to_pango(*width), 0));
    if (style.ellipsis) {
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      pango_layout_set_single_paragraph_mode(layout, TRUE);
    } else {
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    // Pango mirrors left and right for right-to-left paragraphs; our alignment names edges.
    PangoAlignment a = PANGO_ALIGN_LEFT;
    if (style.align == TextAlign::Center) a = PANGO_ALIGN_CENTER;
    if (style.align == TextAlign::Left) a = rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
    if (style.align == TextAlign::Right) a = rtl ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
    // A wrapped text starts at the edge its own direction starts from (its first strong letter):
    // a Persian title in the English interface at the right, an English one in the Persian
    // interface at the left. Only a text without a strong letter, which reads either way, keeps
    // to the edge named. What is laid out may read otherwise than the text (a line of numbers
    // that starts a right-to-left text's paragraph), and Pango mirrors by that.
    if (style.align != TextAlign::Center && !style.ellipsis && !neutral) {
      const bool laid_rtl = reads_right_to_left(shown);
      a = laid_rtl == rtl ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
    }
    pango_layout_set_alignment(layout, a);
  }
  return layout;
}

BrokenLines PangoTextSystem::broken_lines(std::string_view text, bool rtl, const TextStyle& style, float width,
                                          const LineStart& from, size_t count, size_t budget, size_t most) const {
  // The text system shapes for the breaking, in the text's style.
  struct Shaper final : LineShaper {
    Shaper(const PangoTextSystem& s, bool r, const TextStyle& st) : system(s), rtl(r), style(st) {}
    PangoLayout* plain_layout(const std::string& shaped) const override {
      return system.configured_layout(shaped, rtl, style, std::nullopt);
    }
    float line_width(const std::string& drawn) const override { return system.line_natural_width(drawn, rtl, style); }
    float near() const override { return 3 * system.approximate_char_width(style); }
    float hyphen() const override { return system.hyphen_width(style); }
    bool right_to_left() const override { return rtl; }
    const PangoTextSystem& system;
    bool rtl;
    const TextStyle& style;
  };
  return break_lines(text, Shaper(*this, rtl, style), width, from, count, budget, most);
}

PangoLayout* PangoTextSystem::wrapped_long_layout(std::string_view text, const TextStyle& style, float width,
                                                  size_t max_lines, size_t budget, size_t from,
                                                  bool ellipsize) const {
  // A text shown whole is broken to its end.
  const bool rtl = right_to_left(text, style);
  const BrokenLines broken =
      broken_lines(text, rtl, style, width, LineStart{}, max_lines, budget, style.whole ? text.size() : kMostShaped);
  const bool cut = !broken.next.done;
  // Each line a paragraph of its own, so that Pango shapes each once. Lines before `from` are
  // broken but not laid out.
  std::string shown;
  for (size_t k = from; k < broken.lines.size(); ++k) {
    if (k > from) shown += '\n';
    // The next line's text runs past the last one, which then ends in an ellipsis.
    shown += k + 1 == broken.lines.size() && cut && ellipsize ? broken.running_on : broken.lines[k];
  }
  // A text that ends in a paragraph break ends in an empty line, as Pango lays it out.
  if (!cut && without_paragraph_break(text).size() < text.size()) shown += '\n';
  PangoLayout* layout = configured_layout(shown, rtl, style, width, direction(text, style) < 0);
  if (cut && ellipsize) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  return layout;
}

BreakLines PangoTextSystem::line_breaker(std::string_view text, bool rtl, const TextStyle& style, float width) const {
  return [this, text, rtl, &style, width](const LineStart& from, size_t count, size_t end,
                                          std::vector<std::string>& out) {
    const std::string_view upto = text.substr(0, end);
    const size_t budget =
        bytes_for_lines(upto, rtl, style, std::max(width, 1.0f) * static_cast<float>(count + 3));
    BrokenLines broken = broken_lines(upto, rtl, style, width, from, count, budget, upto.size());
    whole_lines_broken_ += broken.lines.size();
    out.insert(out.end(), std::make_move_iterator(broken.lines.begin()), std::make_move_iterator(broken.lines.end()));
    return broken.next;
  };
}

PangoTextSystem::WholeEntry& PangoTextSystem::whole_lines(std::string_view text, const TextStyle& style, float width) {
  return whole_lines(key_of(text, style, std::max(to_pango(width), 0)), text, style, width);
}

PangoTextSystem::WholeEntry& PangoTextSystem::whole_lines(Key key, std::string_view text, const TextStyle& style,
                                                          float width) {
  auto found = whole_lines_.find(key);
  if (found != whole_lines_.end()) {
    found->second.used = frame_;
    return found->second;
  }
  // As many lines as a box that does not scroll shows, and a few more: a first frame shows no
  // more of the text, wherever its view is scrolled to. A text of a few windows is broken
  // whole, and measured exactly. A longer one measured from its lines at another width keeps
  // that estimate and breaks only the lines that come into sight.
  auto estimated = estimates_.find(key);
  const size_t estimate =
      estimated != estimates_.end() && text.size() > kBrokenAtOnce ? estimated->second : size_t{0};
  size_t first =
      static_cast<size_t>(kMaxShownHeight / std::max(style.line_height_px(), 1.0f)) + WholeLines::kLinesAhead;
  if (text.size() <= kBrokenAtOnce) first = kWholeLines;
  if (estimate > 0) first = 0;
  const bool rtl = right_to_left(text, style);
  WholeEntry entry{WholeLines(text, rtl, line_breaker(text, rtl, style, width), first, estimate), frame_};
  // Measured before from another width's lines, the layout holds that estimate.
  if (estimated != estimates_.end()) {
    entry.measured = estimated->second;
    estimates_.erase(estimated);
  }
  return whole_lines_.emplace(std::move(key), std::move(entry)).first->second;
}

std::optional<size_t> PangoTextSystem::estimated_whole_lines(const Key& key, float width) {
  if (width < 1 || whole_lines_.contains(key)) return std::nullopt;
  // Only a text whose lines were known at another width in an earlier frame: within a frame a
  // text measured at several widths (while its box is being fitted) is broken at each.
  Key any = key;
  any.width = kAnyWidth;
  auto known = extents_.find(any);
  if (known == extents_.end() || known->second.frame >= frame_) return std::nullopt;
  const auto lines = static_cast<size_t>(std::ceil(known->second.extent / width));
  if (lines < 2) return std::nullopt;
  if (estimates_.size() > 8192) estimates_.clear();
  estimates_[key] = lines;
  return lines;
}

void PangoTextSystem::measured_whole(const Key& key, float width, size_t lines) {
  Key any = key;
  any.width = kAnyWidth;
  if (extents_.size() > 8192) extents_.clear();
  extents_[std::move(any)] = Extent{static_cast<double>(lines) * width, frame_};
}

std::vector<std::string_view> PangoTextSystem::drawn_whole_lines(WholeEntry& whole, std::string_view text,
                                                                const TextStyle& style, float width, size_t first,
                                                                size_t last, size_t box_lines) {
  std::vector<std::string_view> lines =
      whole.lines.lines(text, line_breaker(text, whole.lines.right_to_left(), style, width), first, last, box_lines);
  // Lines broken since the text was measured may show its height otherwise: the layout measures
  // it again.
  if (whole.measured != 0 && whole.lines.height() != whole.measured) {
    whole.measured = whole.lines.height();
    measure_changed(text);
  }
  return lines;
}

namespace {

// What a text's measure changes are known by (see measure_changes_).
uint64_t measure_mark(std::string_view text) {
  constexpr size_t kEnds = 16;
  size_t h = std::hash<std::string_view>{}(text.substr(0, kEnds));
  hash_mix(h, std::hash<std::string_view>{}(text.substr(text.size() - std::min(text.size(), kEnds))));
  hash_mix(h, text.size());
  return h;
}

}  // namespace

void PangoTextSystem::measure_changed(std::string_view text) {
  ++measure_generation_;
  if (measure_changes_.size() >= 8192) {
    measure_changes_.clear();
    changes_known_from_ = measure_generation_;
  }
  measure_changes_[measure_mark(text)] = measure_generation_;
}

bool PangoTextSystem::measure_changed_since(std::string_view text, uint64_t generation) const {
  if (generation == measure_generation_) return false;
  if (generation + 1 < changes_known_from_) return true;
  auto found = measure_changes_.find(measure_mark(text));
  return found != measure_changes_.end() && found->second > generation;
}

std::vector<std::string> PangoTextSystem::whole_lines_in_sight(std::string_view text, const TextStyle& style,
                                                               float width, size_t first, size_t last,
                                                               size_t box_lines) {
  std::vector<std::string> lines;
  WholeEntry& whole = whole_lines(text, style, width);
  for (std::string_view line : drawn_whole_lines(whole, text, style, width, first, last, box_lines)) {
    lines.push_back(shown_characters(line));
  }
  return lines;
}

const PangoTextSystem::FontWidths& PangoTextSystem::font_widths(const TextStyle& style) const {
  Key key = key_of("", style, -4);
  key.style.align = TextAlign::Left;
  key.style.ellipsis = false;
  key.style.wrap = false;
  // Kept for the thread rather than the text system: a font's widths stay what they are.
  thread_local std::unordered_map<Key, FontWidths, KeyHash> widths;
  auto found = widths.find(key);
  if (found != widths.end()) return found->second;
  FontWidths w;
  PangoFontDescription* desc = font_description(style.family, style.size, style.weight);
  PangoFontMetrics* metrics = pango_context_get_metrics(context(), desc, nullptr);
  w.approximate_char = from_pango(pango_font_metrics_get_approximate_char_width(metrics));
  pango_font_metrics_unref(metrics);
  pango_font_description_free(desc);
  w.hyphen = line_natural_width("\u2010", false, style);
  if (widths.size() > 256) widths.clear();
  return widths.emplace(std::move(key), w).first->second;
}

float PangoTextSystem::approximate_char_width(const TextStyle& style) const {
  return font_widths(style).approximate_char;
}

float PangoTextSystem::hyphen_width(const TextStyle& style) const { return font_widths(style).hyphen; }

float PangoTextSystem::line_natural_width(const std::string& line, bool rtl, const TextStyle& style) const {
  PangoLayout* layout = configured_layout(line, rtl, style, std::nullopt);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return from_pango(logical.width);
}

size_t PangoTextSystem::shown_lines(const TextStyle& style) {
  if (style.whole && style.wrap && !style.ellipsis) return kWholeLines;
  return static_cast<size_t>(std::max(1, static_cast<int>(kMaxShownHeight / std::max(style.line_height_px(), 1.0f))));
}

size_t PangoTextSystem::bytes_for_lines(std::string_view text, bool rtl, const TextStyle& style, float extent) const {
  // As many bytes as the lines take at the average advance of the text's start, which every
  // measure and paint of the text asks for: it is shaped once.
  const std::string_view sample = text.substr(0, char_floor(text, 256));
  Key key = key_of(sample, style, rtl ? -3 : -2);
  auto found = rates_.find(key);
  if (found == rates_.end()) {
    PangoLayout* l = configured_layout(std::string(sample), rtl, style, std::nullopt);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    const double sample_width =
        std::max(from_pango(logical.width), 1.0f) * std::max(pango_layout_get_line_count(l), 1);
    g_object_unref(l);
    if (rates_.size() > 8192) rates_.clear();
    found = rates_.emplace(std::move(key), static_cast<double>(sample.size()) / sample_width).first;
  }
  const double bytes_per_px = found->second;
  return static_cast<size_t>(std::min(bytes_per_px * extent * 1.15 + 64, 1e12));
}

std::optional<TextMetrics> PangoTextSystem::overflowing_metrics(std::string_view text, const TextStyle& style,
                                                                std::optional<float> width) const {
  if (text.size() <= kShortText || !style.wrap || style.ellipsis || style.whole) return std::nullopt;
  const size_t lines = width ? shown_lines(style) : 1;
  const float extent = width ? *width * static_cast<float>(lines + 2) : kMaxShownWidth;
  // Three times the bytes the shown lines take at the start's rate: however the words fall,
  // such a text fills every line that can be shown (lines broken between words are at least
  // half full at any width a word fits). A paragraph break in that stretch could end it
  // early, so such texts are measured by laying them out.
  const size_t need = bytes_for_lines(text, right_to_left(text, style), style, extent);
  if (need > text.size() / 3 || 3 * need > kKnownBreakSpan || has_paragraph_break(text.substr(0, 3 * need))) {
    return std::nullopt;
  }
  TextMetrics m;
  m.lines = static_cast<int>(lines);
  m.width = width ? *width : kMaxShownWidth;
  m.height = static_cast<float>(lines) * style.line_height_px();
  return m;
}

PangoLayout* PangoTextSystem::build_layout(std::string_view text, const TextStyle& style,
                                           std::optional<float> width) const {
  const bool wraps = width && !style.ellipsis;
  const float line_height = std::max(style.line_height_px(), 1.0f);
  const int max_lines = width && style.ellipsis ? 1 : static_cast<int>(shown_lines(style));
  const float across = width ? *width : kMaxShownWidth;
  // More lines than can be shown, or wider than can be shown when there is no width.
  auto overflows = [&](PangoLayout* l) {
    if (width && style.ellipsis) return pango_layout_is_ellipsized(l) != FALSE;
    if (pango_layout_get_line_count(l) > max_lines) return true;
    if (width) return false;
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    return from_pango(logical.width) > kMaxShownWidth;
  };
  // Cuts the layout to what can be shown: without a width each paragraph keeps one line, cut
  // at the widest that can be shown; wrapped, the lines that can be shown are kept. The last
  // line kept ends in an ellipsis.
  auto cut = [&](PangoLayout* l, bool paragraphs) {
    if (width && style.ellipsis) return;
    pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
    if (!width) {
      pango_layout_set_width(l, to_pango(kMaxShownWidth));
    } else if (paragraphs) {
      // A height in lines counts each paragraph's own; this counts them all.
      pango_layout_set_height(l, to_pango(static_cast<float>(max_lines) * line_height));
    } else {
      pango_layout_set_height(l, -max_lines);
    }
  };
  // Paragraphs after the last line that can be shown are never laid out.
  if (!(width && style.ellipsis)) {
    size_t at = 0;
    for (int k = 0; k < max_lines && at != std::string_view::npos; ++k) {
      at = text.find('\n', at);
      if (at != std::string_view::npos) ++at;
    }
    if (at != std::string_view::npos) text = text.substr(0, at);
  }

  size_t budget = text.size();
  if (wraps && text.size() <= kShortText && has_long_run(text)) {
    return wrapped_long_layout(text, style, *width, static_cast<size_t>(max_lines), text.size());
  }
  if (wraps && text.size() > kShortText) {
    budget =
        style.whole ? text.size() : bytes_for_lines(text, right_to_left(text, style), style, *width * static_cast<float>(max_lines + 2));
    return wrapped_long_layout(text, style, *width, static_cast<size_t>(max_lines), budget);
  }
  if (text.size() > kShortText) {
    // A first guess at the bytes that fill the lines, from the characters' average size and
    // a narrow advance; each try that falls short doubles it.
    const std::string_view head = text.substr(0, char_floor(text, 4096));
    const double chars = std::max<double>(1, static_cast<double>(g_utf8_strlen(head.data(), static_cast<gssize>(head.size()))));
    const double bytes_per_char = static_cast<double>(head.size()) / chars;
    const double per_line = across / std::max(style.size * 0.4f, 1.0f) + 2;
    const double lines = width && !style.ellipsis ? max_lines + 1 : 1;
    budget = std::min(static_cast<size_t>(bytes_per_char * per_line * lines) + 64, kMostShaped);
  }
  const int dir = direction(text, style);
  const bool rtl = dir == 1;
  const bool neutral = dir < 0;
  for (;;) {
    const size_t n = char_floor(text, budget);
    // A piece cut from the text ends where the cut fell: the spaces it may end in would end the
    // paragraph there and take its direction, and with them the "…" of a cut line (Pango gives
    // it the level of the last character it stands for), which would then stand beside the
    // start of a title that reads the other way instead of where the title is cut.
    std::string_view piece = text.substr(0, n);
    if (n < text.size()) piece = piece.substr(0, piece.find_last_not_of(" \t") + 1);
    // Paths, dates and Latin words inside Persian text keep their own order.
    PangoLayout* layout = configured_layout(isolate_left_to_right_runs(piece), rtl, style, width, neutral);
    const bool over = overflows(layout);
    if (over) cut(layout, has_paragraph_break(text.substr(0, n)));
    if (over || n >= text.size()) return layout;
    if (budget >= kMostShaped) {
      cut(layout, has_paragraph_break(text.substr(0, n)));
      return layout;
    }
    g_object_unref(layout);
    budget = std::min(std::max(budget * 2, n + 1), kMostShaped);
  }
}

PangoLayout* PangoTextSystem::layout_for(std::string_view text, const TextStyle& style,
                                         std::optional<float> width) {
  Key key = key_of(text, style, width ? std::max(to_pango(*width), 0) : -1);
  if (!width) key.style.align = TextAlign::Left;
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    it->second.used = frame_;
    return it->second.layout;
  }
  if (cache_.size() >= room_) make_room();
  PangoLayout* layout = build_layout(text, style, width);
  ++layouts_made_;
  cache_.emplace(std::move(key), Entry{layout, frame_});
  return layout;
}

size_t PangoTextSystem::NodeKeyHash::operator()(const NodeKey& k) const {
  size_t h = std::hash<const void*>{}(k.layout);
  for (float v : {k.red, k.green, k.blue, k.alpha, k.x, k.y})
    h = h * 1099511628211ULL ^ std::hash<float>{}(v);
  return h;
}

void PangoTextSystem::end_frame() {
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->second.used < frame_) {
      if (it->second.node != nullptr) gsk_render_node_unref(it->second.node);
      g_object_unref(it->first.layout);
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  // Layouts unused in the last two frames stay while the cache holds at most kKeptLayouts: a
  // view shown again, or a kept subtree painted again, finds its texts shaped. Beyond that the
  // least recently used go first. The layouts of the nodes painted (or kept) count as used.
  if (cache_.size() > kKeptLayouts) {
    std::unordered_set<const PangoLayout*> painted;
    for (const auto& [key, entry] : nodes_) painted.insert(key.layout);
    for (auto& [key, entry] : cache_) {
      if (painted.contains(entry.layout)) entry.used = frame_;
    }
    drop_layouts_used_before(frame_ - 1);
  }
  drop_whole_lines();
  drop_whole_texts();
  if (min_widths_.size() > 8192) min_widths_.clear();
  if (piece_widths_.size() > 8192) piece_widths_.clear();
  room_ = kMostLayouts;
  ++frame_;
}

void PangoTextSystem::drop_whole_lines() {
  auto held_by = [](const Key& key, const WholeEntry& e) { return key.text.size() + e.lines.bytes() + sizeof(e); };
  size_t held = 0;
  for (const auto& [key, entry] : whole_lines_) held += held_by(key, entry);
  if (held <= kKeptWholeBytes) return;
  std::vector<std::pair<uint64_t, const Key*>> unused;
  for (const auto& [key, entry] : whole_lines_) {
    if (entry.used + 1 < frame_) unused.emplace_back(entry.used, &key);
  }
  std::sort(unused.begin(), unused.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [used, key] : unused) {
    if (held <= kKeptWholeBytes) break;
    auto it = whole_lines_.find(*key);
    held -= held_by(it->first, it->second);
    whole_lines_.erase(it);
  }
}

void PangoTextSystem::make_room() {
  drop_layouts_used_before(frame_);
  // Layouts this frame used stay however many they are: the cache may grow by half as many
  // again before more are looked for, so that each new one does not look through them all.
  room_ = std::max(kMostLayouts, cache_.size() + kMostLayouts / 2);
}

void PangoTextSystem::drop_layouts_used_before(uint64_t frame) {
  if (cache_.size() <= kKeptLayouts) return;
  // A layout a painted node holds is not dropped: painting the text again finds the node.
  std::unordered_set<const PangoLayout*> painted;
  for (const auto& [key, entry] : nodes_) painted.insert(key.layout);
  auto droppable = [&](const Entry& e) { return e.used < frame && !painted.contains(e.layout); };
  std::vector<uint64_t> unused;
  for (const auto& [key, entry] : cache_) {
    if (droppable(entry)) unused.push_back(entry.used);
  }
  const size_t excess = std::min(cache_.size() - kKeptLayouts, unused.size());
  if (excess == 0) return;
  std::nth_element(unused.begin(), unused.begin() + static_cast<std::ptrdiff_t>(excess - 1), unused.end());
  const uint64_t last_dropped = unused[excess - 1];
  size_t dropped = 0;
  for (auto it = cache_.begin(); it != cache_.end() && dropped < excess;) {
    if (droppable(it->second) && it->second.used <= last_dropped) {
      g_object_unref(it->second.layout);
      it = cache_.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
}

PangoLayout* PangoTextSystem::unwrapped_if_fits(std::string_view text, const TextStyle& style, float width) {
  // A long text is laid out at the width: it is not worth looking for one that fits.
  if (text.size() > kShortText || has_paragraph_break(text)) return nullptr;
  PangoLayout* whole = layout_for(text, style, std::nullopt);
  PangoRectangle logical;
  pango_layout_get_extents(whole, nullptr, &logical);
  if (pango_layout_get_line_count(whole) != 1 || logical.width > std::max(to_pango(width), 0) ||
      pango_layout_is_ellipsized(whole)) {
    return nullptr;
  }
  return whole;
}

TextMetrics PangoTextSystem::measure(std::string_view text, const TextStyle& style,
                                     std::optional<float> wrap_width) {
  std::optional<float> width;
  if (wrap_width && (style.wrap || style.ellipsis)) width = std::max(*wrap_width, 0.0f);
  // A long text shown whole is measured from its lines, never laid out whole: only the lines in
  // sight are (see paint_long_wrapped).
  if (width && shown_whole(style) && text.size() > kShortText) {
    Key key = key_of(text, style, std::max(to_pango(*width), 0));
    // At a width new to it (a window made narrower beside a long answer) a text is measured
    // from its lines at the width it had, and broken when it comes into sight: a frame breaks
    // only what it shows.
    std::optional<size_t> count = estimated_whole_lines(key, *width);
    if (!count) {
      WholeEntry& whole = whole_lines(key, text, style, *width);
      count = whole.measured = whole.lines.height();
      measured_whole(key, *width, *count);
    }
    if (*count > 1) {
      TextMetrics m;
      m.lines = static_cast<int>(std::min<size_t>(*count, INT32_MAX));
      m.width = *width;
      m.height = static_cast<float>(m.lines) * style.line_height_px();
      return m;
    }
  }
  // A short text shown whole likewise, at a width new to it, from its measure at the width it
  // had (one line that fits is known to fit).
  std::optional<Key> short_whole;
  if (width && shown_whole(style) && !text.empty() && text.size() <= kShortText) {
    short_whole = key_of(text, style, std::max(to_pango(*width), 0));
    if (auto known = short_whole_.find(*short_whole); known != short_whole_.end()) return known->second;
    if (std::optional<TextMetrics> m = estimated_short_whole(*short_whole, *width, style)) return *m;
  }
  if (text.size() > kShortText) {
    Key key = key_of(text, style, width ? std::max(to_pango(*width), 0) : -1);
    if (auto found = overflows_.find(key); found != overflows_.end()) return found->second;
    if (std::optional<TextMetrics> m = overflowing_metrics(text, style, width)) {
      if (overflows_.size() > 8192) overflows_.clear();
      overflows_.emplace(std::move(key), *m);
      return *m;
    }
  }
  // A wrapped text that fits on one line within the painters' slack is drawn on one.
  PangoLayout* layout =
      width ? unwrapped_if_fits(text, style, style.ellipsis || !style.wrap ? *width : *width + 0.5f)
            : nullptr;
  if (layout == nullptr) layout = layout_for(text, style, width);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  TextMetrics m;
  m.lines = std::max(pango_layout_get_line_count(layout), 1);
  m.width = from_pango(logical.width);
  m.height = static_cast<float>(m.lines) * style.line_height_px();
  if (short_whole) measured_short_whole(*short_whole, *width, m);
  return m;
}

size_t PangoTextSystem::lines_in(const Bounds& box, const TextStyle& style) {
  return static_cast<size_t>(std::max(1L, std::lround(box.height / std::max(style.line_height_px(), 1.0f))));
}

std::optional<TextMetrics> PangoTextSystem::estimated_short_whole(const Key& key, float width,
                                                                   const TextStyle& style) {
  Key any = key;
  any.width = kAnyWidth;
  auto known = extents_.find(any);
  if (known == extents_.end() || known->second.frame >= frame_) return std::nullopt;
  // A text of one line is as wide as its extent: it fits where that does.
  const double extent = known->second.extent;
  TextMetrics m;
  m.lines = extent <= width ? 1 : std::max(2, static_cast<int>(std::min(std::ceil(extent / std::max(width, 1.0f)), 1e6)));
  m.width = extent <= width ? static_cast<float>(extent) : width;
  m.height = static_cast<float>(m.lines) * style.line_height_px();
  if (estimates_.size() > 8192) estimates_.clear();
  estimates_[key] = static_cast<size_t>(m.lines);
  return m;
}

void PangoTextSystem::measured_short_whole(const Key& key, float width, const TextMetrics& m) {
  if (short_whole_.size() > 8192) short_whole_.clear();
  short_whole_[key] = m;
  Key any = key;
  any.width = kAnyWidth;
  if (extents_.size() > 8192) extents_.clear();
  extents_[std::move(any)] =
      Extent{m.lines == 1 ? static_cast<double>(m.width) : static_cast<double>(m.lines) * width, frame_};
}

float PangoTextSystem::min_content_width(std::string_view text, const TextStyle& style) {
  if (!style.wrap || style.ellipsis) return style.ellipsis ? 0.0f : measure(text, style, std::nullopt).width;
  Key key = key_of(text, style, 0);
  auto found = min_widths_.find(key);
  if (found != min_widths_.end()) return found->second;
  if (text.size() > kShortText) {
    const float widest = long_min_content_width(text, style);
    min_widths_.emplace(std::move(key), widest);
    return widest;
  }
  // The widest piece between two line-break opportunities, trailing spaces left out.
  std::vector<std::string_view> pieces;
  // Break opportunities of the text itself: the shaped layout may hold added isolate marks.
  const int n_attrs = static_cast<int>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size()))) + 1;
  std::vector<PangoLogAttr> attr_store(static_cast<size_t>(n_attrs));
  pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_get_default(),
                      attr_store.data(), n_attrs);
  const PangoLogAttr* attrs = attr_store.data();
  size_t start = 0;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  int ch = 0;
  while (p < end) {
    const char* next = g_utf8_find_next_char(p, end);
    if (next == nullptr) next = end;
    ++ch;
    size_t at = static_cast<size_t>(next - text.data());
    bool forced = (ch < n_attrs && attrs[ch].is_mandatory_break);
    if (next == end || (ch < n_attrs && attrs[ch].is_line_break) || forced) {
      pieces.push_back(text.substr(start, at - start));
      start = at;
    }
    p = next;
  }
  float widest = 0;
  for (std::string_view piece : pieces) {
    size_t keep = piece.find_last_not_of(" \t\n\r");
    if (keep == std::string_view::npos) continue;
    piece = piece.substr(0, keep + 1);
    if (static_cast<size_t>(g_utf8_strlen(piece.data(), static_cast<gssize>(piece.size()))) > kLongRun) {
      // Too long for a word: it wraps at graphemes, so only its widest one counts.
      Characters c = characters_of(piece);
      PangoLayout* plain = styled_layout(context(), piece, style);
      add_advances(c, plain);
      g_object_unref(plain);
      widest = std::max(widest, narrowest_width(c, piece));
    } else {
      widest = std::max(widest, unwrapped_width(piece, style, text));
    }
  }
  min_widths_.emplace(std::move(key), widest);
  return widest;
}

float PangoTextSystem::unwrapped_width(std::string_view piece, const TextStyle& style,
                                       std::string_view text) {
  PangoRectangle logical;
  // A text of one piece is shaped once, for its natural width and for its narrowest.
  if (piece.size() == text.size()) {
    pango_layout_get_extents(layout_for(text, style, std::nullopt), nullptr, &logical);
    return from_pango(logical.width);
  }
  // Without a width, alignment, wrapping and ellipsis change nothing: words shared by many
  // texts are shaped once.
  Key key = key_of(piece, style, -1);
  key.style.align = TextAlign::Left;
  key.style.wrap = false;
  key.style.ellipsis = false;
  auto found = piece_widths_.find(key);
  if (found != piece_widths_.end()) return found->second;
  PangoLayout* l = build_layout(piece, style, std::nullopt);
  pango_layout_get_extents(l, nullptr, &logical);
  g_object_unref(l);
  const float width = from_pango(logical.width);
  piece_widths_.emplace(std::move(key), width);
  return width;
}

float PangoTextSystem::long_min_content_width(std::string_view text, const TextStyle& style) {
  // What can be shown of a long text starts within its first characters, and no piece is wider
  // than can be shown.
  const std::string_view scan = text.substr(0, char_floor(text, kMinContentScan));
  Characters c = characters_of(scan);
  PangoLayout* plain = styled_layout(context(), scan, style);
  add_advances(c, plain);
  g_object_unref(plain);
  return std::min(narrowest_width(c, scan), kMaxShownWidth);
}

std::vector<std::string> PangoTextSystem::wrapped_lines(std::string_view text, const TextStyle& style, float width) {
  PangoLayout* layout = layout_for(text, style, width);
  const std::string_view laid(pango_layout_get_text(layout));
  std::vector<std::string> lines;
  for (GSList* l = pango_layout_get_lines_readonly(layout); l != nullptr; l = l->next) {
    const auto* line = static_cast<const PangoLayoutLine*>(l->data);
    lines.push_back(shown_characters(
        laid.substr(static_cast<size_t>(line->start_index), static_cast<size_t>(line->length))));
  }
  return lines;
}

ShapedLine PangoTextSystem::shape_line(std::string_view text, float font_size,
                                       std::span<const TextRun> runs) {
  ShapedLine line;
  line.text = std::string(text);
  line.font_size = font_size;
  line.runs.assign(runs.begin(), runs.end());
  line.rtl = reads_right_to_left(text);

  auto native = std::make_shared<NativeLine>();
  PangoLayout* layout = pango_layout_new(context());
  native->layout = layout;
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  std::string base_family = runs.empty() ? std::string("Inter") : runs.front().family;
  int base_weight = runs.empty() ? 400 : runs.front().weight;
  PangoFontDescription* desc = font_description(base_family, font_size, base_weight);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);

  PangoAttrList* attrs = pango_attr_list_new();
  size_t offset = 0;
  for (const TextRun& run : runs) {
    if (offset >= text.size()) break;
    size_t len = std::min(run.length, text.size() - offset);
    auto add = [&](PangoAttribute* a) {
      a->start_index = static_cast<guint>(offset);
      a->end_index = static_cast<guint>(offset + len);
      pango_attr_list_insert(attrs, a);
    };
    Rgba c = run.color.to_rgba();
    add(pango_attr_family_new(with_fallback(run.family).c_str()));
    add(pango_attr_weight_new(pango_weight(run.weight)));
    add(pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)));
    add(pango_attr_foreground_alpha_new(std::max<guint16>(channel(c.a), 1)));
    if (run.strikethrough) add(pango_attr_strikethrough_new(TRUE));
    offset += len;
  }
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);

  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  line.width = from_pango(logical.width);
  native->height = from_pango(logical.height);
  native->baseline = from_pango(pango_layout_get_baseline(layout));

  // Glyphs in visual order: Pango keeps the runs of a line, and the glyphs of a run, in visual
  // order; each glyph's cluster gives the byte index of its character.
  struct Advance {
    float x0, x1;
    size_t index;
  };
  std::vector<Advance> advances;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
    if (run == nullptr) continue;
    PangoRectangle run_logical;
    pango_layout_iter_get_run_extents(it, nullptr, &run_logical);
    int x = run_logical.x - logical.x;
    PangoGlyphString* gs = run->glyphs;
    for (int i = 0; i < gs->num_glyphs; ++i) {
      size_t index = static_cast<size_t>(run->item->offset + gs->log_clusters[i]);
      float x0 = from_pango(x);
      x += gs->glyphs[i].geometry.width;
      line.glyphs.push_back(ShapedGlyph{x0, index, from_pango(x) - x0, (run->item->analysis.level & 1) != 0});
      advances.push_back(Advance{x0, from_pango(x), index});
    }
  } while (pango_layout_iter_next_run(it));
  pango_layout_iter_free(it);

  offset = 0;
  for (const TextRun& run : runs) {
    size_t len = std::min(run.length, text.size() - std::min(offset, text.size()));
    if (run.underline && len > 0) {
      float x0 = line.width, x1 = 0;
      for (const Advance& a : advances) {
        if (a.index >= offset && a.index < offset + len) {
          x0 = std::min(x0, a.x0);
          x1 = std::max(x1, a.x1);
        }
      }
      if (x1 > x0) native->underlines.push_back({x0, x1, run.underline->thickness, run.underline->color});
    }
    offset += len;
  }
  line.native = std::shared_ptr<const void>(native, native.get());
  return line;
}

void PangoTextSystem::paint_line(GtkSnapshot* snapshot, const ShapedLine& line, Point origin,
                                 float line_height) {
  if (!line.native) return;
  const auto* native = static_cast<const NativeLine*>(line.native.get());
  if (native->tag != kNativeTag || native->layout == nullptr) return;
  float top = origin.y + (line_height - native->height) / 2;
  gtk_snapshot_save(snapshot);
  graphene_point_t at = GRAPHENE_POINT_INIT(origin.x, top);
  gtk_snapshot_translate(snapshot, &at);
  GdkRGBA fallback{0, 0, 0, 1};
  gtk_snapshot_append_layout(snapshot, native->layout, &fallback);
  gtk_snapshot_restore(snapshot);
  // Underlines sit one pixel below the baseline, on whole pixels so a 1 px line stays crisp.
  float y = std::round(top + native->baseline) + 1;
  for (const UnderlineRect& u : native->underlines) {
    GdkRGBA c = to_gdk(u.color);
    graphene_rect_t r = GRAPHENE_RECT_INIT(origin.x + u.x0, y, u.x1 - u.x0, std::max(u.thickness, 0.5f));
    gtk_snapshot_append_color(snapshot, &c, &r);
  }
}

void PangoTextSystem::paint_text(GtkSnapshot* snapshot, std::string_view text, const TextStyle& style,
                                 const Bounds& box, const Bounds& visible) {
  if (text.empty() || style.color.transparent()) return;
  if (painted_ != nullptr) {
    size_t head = std::min<size_t>(text.size(), 80);
    while (head < text.size() && head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80) --head;
    painted_->push_back(PaintedText{std::string(text.substr(0, head)), text.size(), box, visible, style, {}});
  }
  std::optional<float> width;
  // The box was sized from a measurement; half a pixel of slack keeps float rounding in the
  // layout from breaking or cutting a line that measured as fitting. A text that does not fit on
  // one line is broken at the box's own width, where it was measured: broken at another, even
  // half a pixel wider, its words may fall otherwise and leave lines of its box empty.
  if (style.ellipsis) {
    width = box.width + 0.5f;
  } else if (style.wrap) {
    width = unwrapped_if_fits(text, style, box.width + 0.5f) != nullptr ? box.width + 0.5f : box.width;
  }
  if (width && style.wrap && !style.ellipsis && text.size() > kShortText) {
    paint_long_wrapped(snapshot, text, style, box, visible);
    return;
  }
  // A text shown whole is as tall as its lines (it sits in a view that scrolls, which measured
  // it): one scrolled out of sight is left without looking for its layout, so a frame of a long
  // conversation costs what the part in sight costs.
  if (style.whole && width && style.wrap && !style.ellipsis &&
      (box.y - style.size > visible.y + visible.height || box.y + box.height + style.size < visible.y)) {
    return;
  }
  PangoLayout* layout = nullptr;
  // A long text measured at the box's own width is drawn as measured: laying it out again
  // at the slack's width would cost as much again.
  if (width && text.size() > kShortText) {
    auto found = cache_.find(key_of(text, style, std::max(to_pango(box.width), 0)));
    if (found != cache_.end()) {
      found->second.used = frame_;
      layout = found->second.layout;
    }
  }
  // Left-aligned text running left to right sits at the box's left edge either way.
  if (layout == nullptr && width && style.align == TextAlign::Left && !right_to_left(text, style)) {
    layout = unwrapped_if_fits(text, style, *width);
    if (layout != nullptr) width.reset();
  }
  if (layout == nullptr) layout = layout_for(text, style, width);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  // A short text shown whole not measured at this width but from an estimate is now laid out:
  // where its lines show otherwise (than the estimate, or than its box holds when that is no
  // longer known), the layout measures it again.
  if (shown_whole(style) && text.size() <= kShortText) {
    const Key key = key_of(text, style, std::max(to_pango(box.width), 0));
    if (!short_whole_.contains(key)) {
      TextMetrics m;
      m.lines = std::max(pango_layout_get_line_count(layout), 1);
      m.width = from_pango(logical.width);
      m.height = static_cast<float>(m.lines) * style.line_height_px();
      auto estimated = estimates_.find(key);
      const size_t measured = estimated != estimates_.end() ? estimated->second : lines_in(box, style);
      if (static_cast<size_t>(m.lines) != measured) measure_changed(text);
      if (estimated != estimates_.end()) estimates_.erase(estimated);
      measured_short_whole(key, box.width, m);
    }
  }
  float dx = 0;
  if (!width) {
    float w = from_pango(logical.width);
    if (style.align == TextAlign::Center) dx = (box.width - w) / 2;
    if (style.align == TextAlign::Right) dx = box.width - w;
  }
  // Glyph ink can stand out of the lines' logical boxes (marks above and below, italic
  // overhangs), but by less than a font size.
  const Bounds lines{box.x + dx + from_pango(logical.x), box.y + from_pango(logical.y), from_pango(logical.width),
                     from_pango(logical.height)};
  if (!lines.grown(style.size).overlaps(visible)) return;
  append_text_node(snapshot, layout, to_gdk(style.color), box.x + dx, box.y, style.line_height_px());
  if (painted_ != nullptr) note_painted_lines(layout, box.x + dx, box.y, style.line_height_px());
}

void PangoTextSystem::note_painted_lines(PangoLayout* layout, float x, float y, float line_height) {
  if (painted_ == nullptr || painted_->empty()) return;
  // Each line stands where append_layout_lines puts it: one line height below the one before,
  // its ink moved with it.
  const int pitch = to_pango(line_height);
  auto rect = [&](const PangoRectangle& r, int shift) {
    return Bounds{x + from_pango(r.x), y + from_pango(r.y + shift), from_pango(r.width), from_pango(r.height)};
  };
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  int k = 0;
  do {
    PangoRectangle ink, logical;
    pango_layout_iter_get_line_extents(it, &ink, &logical);
    const int shift = k * pitch - logical.y;
    painted_->back().lines.push_back(PaintedLine{rect(ink, shift), rect(logical, shift)});
    ++k;
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
}

void PangoTextSystem::append_text_node(GtkSnapshot* snapshot, PangoLayout* layout, const GdkRGBA& color,
                                       float x, float y, float line_height) {
  const NodeKey key{layout, color.red, color.green, color.blue, color.alpha, x, y};
  auto [found, fresh] = nodes_.try_emplace(key);
  NodeEntry& entry = found->second;
  if (fresh) {
    g_object_ref(layout);
    GtkSnapshot* own = gtk_snapshot_new();
    graphene_point_t at = GRAPHENE_POINT_INIT(key.x, key.y);
    gtk_snapshot_translate(own, &at);
    append_layout_lines(own, layout, color, line_height);
    entry.node = gtk_snapshot_free_to_node(own);
    ++nodes_painted_;
  }
  entry.used = frame_;
  if (entry.node != nullptr) gtk_snapshot_append_node(snapshot, entry.node);
  if (record_ != nullptr) record_->push_back(key);
}

std::vector<Bounds> PangoTextSystem::drawn_lines(std::string_view text, const TextStyle& style,
                                                 const Bounds& box, const Bounds& visible) {
  std::vector<PaintedText> painted;
  std::vector<PaintedText>* outer = std::exchange(painted_, &painted);
  GtkSnapshot* scratch = gtk_snapshot_new();
  paint_text(scratch, text, style, box, visible);
  GskRenderNode* node = gtk_snapshot_free_to_node(scratch);
  if (node != nullptr) gsk_render_node_unref(node);
  painted_ = outer;
  // Each line a line height tall from the top of its band.
  const float line_height = std::max(style.line_height_px(), 1.0f);
  std::vector<Bounds> lines;
  for (const PaintedText& t : painted) {
    for (const PaintedLine& l : t.lines) lines.push_back({l.logical.x, l.logical.y, l.logical.width, line_height});
  }
  return lines;
}

PangoLayout* PangoTextSystem::whole_line_layout(std::string_view line, bool rtl, bool neutral,
                                                const TextStyle& style, float width) {
  // Known apart from a text of the same characters: the line is drawn as it stands, aligned by
  // the direction of the text it belongs to.
  Key key = key_of(line, style, std::max(to_pango(width), 0));
  key.from = kWholeLines;
  key.to = rtl ? 1 : (neutral ? 2 : 0);
  auto found = cache_.find(key);
  if (found != cache_.end()) {
    found->second.used = frame_;
    return found->second.layout;
  }
  if (cache_.size() >= room_) make_room();
  PangoLayout* layout = configured_layout(std::string(line), rtl, style, width, neutral);
  cache_.emplace(std::move(key), Entry{layout, frame_});
  return layout;
}

void PangoTextSystem::keep(std::span<const NodeKey> nodes) {
  for (const NodeKey& key : nodes) {
    auto it = nodes_.find(key);
    if (it != nodes_.end()) it->second.used = frame_;
  }
}

void PangoTextSystem::paint_long_wrapped(GtkSnapshot* snapshot, std::string_view text, const TextStyle& style,
                                         const Bounds& box, const Bounds& visible) {
  const float line_height = std::max(style.line_height_px(), 1.0f);
  // The lines the box was measured to show, and of those the ones in sight (a line more on
  // each side for ink standing out of its line).
  const auto box_lines = static_cast<size_t>(std::clamp(std::lround(box.height / line_height), 1L,
                                                        static_cast<long>(shown_lines(style))));
  const float top = visible.y - box.y;
  const float bottom = visible.y + visible.height - box.y;
  if (bottom <= -style.size || top >= box.height + style.size) return;
  const auto first = static_cast<size_t>(std::clamp(std::floor(top / line_height) - 1, 0.0f, static_cast<float>(box_lines)));
  const auto last = static_cast<size_t>(std::clamp(std::ceil(bottom / line_height) + 1, 0.0f, static_cast<float>(box_lines)));
  if (first >= last) return;
  // Lines are broken at the box's own width, where they were measured.
  const Key whole_key = key_of(text, style, std::max(to_pango(box.width), 0));
  Key key = whole_key;
  key.from = first;
  key.to = last;
  key.box_lines = box_lines;
  PangoLayout* layout = nullptr;
  // All of a text measured by laying it out is drawn from that layout.
  auto found = cache_.find(key);
  if (found == cache_.end() && first == 0 && last == box_lines) {
    found = cache_.find(whole_key);
  }
  // The lines in sight of a text shown whole are taken from the lines it was measured in,
  // broken on as far as they are seen, rather than broken again from its start. Each is laid out
  // on its own, once: a scroll lays out only the lines it brings into sight.
  if (found == cache_.end() && style.whole && box_lines > 1) {
    WholeEntry& whole = whole_lines(whole_key, text, style, box.width);
    // Not measured at this width, nor from an estimate still known: the box holds what it was.
    if (whole.measured == 0) whole.measured = box_lines;
    const bool rtl = whole.lines.right_to_left();
    const bool neutral = !rtl && direction(text, style) < 0;
    const std::vector<std::string_view> lines = drawn_whole_lines(whole, text, style, box.width, first, last, box_lines);
    // A line's node is kept wherever the line is scrolled to: it is painted at the box's top
    // left and moved to its place.
    const GdkRGBA color = to_gdk(style.color);
    for (size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].empty()) continue;
      gtk_snapshot_save(snapshot);
      const float line_top = box.y + static_cast<float>(first + k) * line_height;
      graphene_point_t at = GRAPHENE_POINT_INIT(box.x, line_top);
      gtk_snapshot_translate(snapshot, &at);
      PangoLayout* line = whole_line_layout(lines[k], rtl, neutral, style, box.width);
      append_text_node(snapshot, line, color, 0, 0, line_height);
      gtk_snapshot_restore(snapshot);
      if (painted_ != nullptr) note_painted_lines(line, box.x, line_top, line_height);
    }
    return;
  }
  if (found != cache_.end()) {
    found->second.used = frame_;
    layout = found->second.layout;
  } else {
    if (cache_.size() >= room_) make_room();
    const size_t budget = bytes_for_lines(text, right_to_left(text, style), style, box.width * static_cast<float>(last + 2));
    // Only the box's last line ends in an ellipsis when the text runs on.
    layout = wrapped_long_layout(text, style, box.width, last, budget, first, last == box_lines);
    cache_.emplace(std::move(key), Entry{layout, frame_});
  }
  gtk_snapshot_save(snapshot);
  const float lines_top = box.y + static_cast<float>(first) * line_height;
  graphene_point_t at = GRAPHENE_POINT_INIT(box.x, lines_top);
  gtk_snapshot_translate(snapshot, &at);
  GdkRGBA color = to_gdk(style.color);
  append_layout_lines(snapshot, layout, color, line_height);
  gtk_snapshot_restore(snapshot);
  if (painted_ != nullptr) note_painted_lines(layout, box.x, lines_top, line_height);
}

}  // namespace velto::ui::gtk
