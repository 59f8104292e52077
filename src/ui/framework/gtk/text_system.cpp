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
#include <utility>
#include <vector>

#include "ui/framework/gtk/bidi_isolation.hpp"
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

// Direction of the first strong character (none: left to right).
bool rtl_paragraph(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) return false;
    FriBidiCharType type = fribidi_get_bidi_type(c);
    if (FRIBIDI_IS_STRONG(type)) return FRIBIDI_IS_RTL(type);
    p = g_utf8_next_char(p);
  }
  return false;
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
bool has_paragraph_break(std::string_view text) {
  return text.find_first_of("\n\r") != std::string_view::npos ||
         text.find("\xE2\x80\xA9") != std::string_view::npos;  // U+2029 paragraph separator
}

void hash_mix(size_t& h, size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

}  // namespace

size_t PangoTextSystem::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<std::string>{}(k.text);
  const TextStyle& s = k.style;
  hash_mix(h, std::hash<std::string>{}(s.family));
  hash_mix(h, std::hash<float>{}(s.size));
  hash_mix(h, static_cast<size_t>(s.weight));
  hash_mix(h, std::hash<float>{}(s.line_height.value) + (s.line_height.relative ? 1 : 0));
  hash_mix(h, static_cast<size_t>(s.align) | (s.ellipsis ? 8u : 0u) | (s.strikethrough ? 16u : 0u) |
                  (s.wrap ? 32u : 0u));
  hash_mix(h, static_cast<size_t>(k.width));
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

void PangoTextSystem::prepare_fonts(std::vector<TextStyle> styles, std::string sample) {
  std::lock_guard lock(prepared_mutex);
  if (prepared_fonts.valid()) return;
  prepared_fonts = std::async(std::launch::async, [styles = std::move(styles), sample = std::move(sample)] {
    return prepared_font_map(styles, sample);
  });
}

PangoTextSystem::PangoTextSystem() = default;

PangoTextSystem::~PangoTextSystem() {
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

PangoLayout* PangoTextSystem::build_layout(std::string_view text, const TextStyle& style,
                                           std::optional<float> width) const {
  // Paths, dates and Latin words inside Persian text keep their own order.
  const std::string shown = isolate_left_to_right_runs(text);
  PangoLayout* layout = styled_layout(context(), shown, style);

  PangoAttrList* attrs = line_height_attributes(style);
  if (style.strikethrough) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (rtl_paragraph(text)) mark_separators(attrs, shown, style.size);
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
    bool rtl = rtl_paragraph(text);
    PangoAlignment a = PANGO_ALIGN_LEFT;
    if (style.align == TextAlign::Center) a = PANGO_ALIGN_CENTER;
    if (style.align == TextAlign::Left) a = rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
    if (style.align == TextAlign::Right) a = rtl ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, a);
  }
  return layout;
}

PangoLayout* PangoTextSystem::layout_for(std::string_view text, const TextStyle& style,
                                         std::optional<float> width) {
  Key key{std::string(text), style, width ? std::max(to_pango(*width), 0) : -1};
  key.style.color = black();  // colour is applied when painting
  if (!width) key.style.align = TextAlign::Left;
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    it->second.used = frame_;
    return it->second.layout;
  }
  if (cache_.size() >= 8192) end_frame();
  PangoLayout* layout = build_layout(text, style, width);
  cache_.emplace(std::move(key), Entry{layout, frame_});
  return layout;
}

void PangoTextSystem::end_frame() {
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.used + 1 < frame_) {
      g_object_unref(it->second.layout);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
  if (min_widths_.size() > 8192) min_widths_.clear();
  if (piece_widths_.size() > 8192) piece_widths_.clear();
  ++frame_;
}

PangoLayout* PangoTextSystem::unwrapped_if_fits(std::string_view text, const TextStyle& style, float width) {
  if (has_paragraph_break(text)) return nullptr;
  PangoLayout* whole = layout_for(text, style, std::nullopt);
  PangoRectangle logical;
  pango_layout_get_extents(whole, nullptr, &logical);
  if (pango_layout_get_line_count(whole) != 1 || logical.width > std::max(to_pango(width), 0)) return nullptr;
  return whole;
}

TextMetrics PangoTextSystem::measure(std::string_view text, const TextStyle& style,
                                     std::optional<float> wrap_width) {
  std::optional<float> width;
  if (wrap_width && (style.wrap || style.ellipsis)) width = std::max(*wrap_width, 0.0f);
  PangoLayout* layout = width ? unwrapped_if_fits(text, style, *width) : nullptr;
  if (layout == nullptr) layout = layout_for(text, style, width);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  TextMetrics m;
  m.lines = std::max(pango_layout_get_line_count(layout), 1);
  m.width = from_pango(logical.width);
  m.height = static_cast<float>(m.lines) * style.line_height_px();
  return m;
}

float PangoTextSystem::min_content_width(std::string_view text, const TextStyle& style) {
  if (!style.wrap || style.ellipsis) return style.ellipsis ? 0.0f : measure(text, style, std::nullopt).width;
  Key key{std::string(text), style, 0};
  key.style.color = black();
  auto found = min_widths_.find(key);
  if (found != min_widths_.end()) return found->second;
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
    widest = std::max(widest, unwrapped_width(piece.substr(0, keep + 1), style, text));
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
  Key key{std::string(piece), style, -1};
  key.style.color = black();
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

std::vector<DrawnGlyph> PangoTextSystem::drawn_glyphs(std::string_view text, const TextStyle& style) {
  PangoLayout* layout = layout_for(text, style, std::nullopt);
  const char* shown = pango_layout_get_text(layout);
  // Bytes of the shaped text back to bytes of `text`: the shaped text is `text` with isolate
  // marks added, whose glyphs get the index text.size().
  const std::string_view laid(shown, std::strlen(shown));
  std::vector<size_t> source(laid.size() + 1, text.size());
  for (size_t i = 0, j = 0; i < laid.size();) {
    const size_t n = static_cast<size_t>(g_utf8_next_char(laid.data() + i) - (laid.data() + i));
    const bool added = j >= text.size() || laid.compare(i, n, text.substr(j, n)) != 0;
    for (size_t k = 0; k < n; ++k) source[i + k] = added ? text.size() : j + k;
    if (!added) j += n;
    i += n;
  }
  std::vector<DrawnGlyph> out;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
    if (run == nullptr) continue;
    PangoRectangle run_logical;
    pango_layout_iter_get_run_extents(it, nullptr, &run_logical);
    PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
    const char* family = pango_font_description_get_family(used);
    int x = run_logical.x;
    const PangoGlyphString* gs = run->glyphs;
    for (int i = 0; i < gs->num_glyphs; ++i) {
      const auto index = static_cast<size_t>(run->item->offset + gs->log_clusters[i]);
      DrawnGlyph g;
      g.x = from_pango(x);
      g.advance = from_pango(gs->glyphs[i].geometry.width);
      g.index = index < source.size() ? source[index] : text.size();
      g.family = family != nullptr ? family : "";
      g.rtl = (run->item->analysis.level & 1) != 0;
      x += gs->glyphs[i].geometry.width;
      out.push_back(std::move(g));
    }
    pango_font_description_free(used);
  } while (pango_layout_iter_next_run(it));
  pango_layout_iter_free(it);
  return out;
}

ShapedLine PangoTextSystem::shape_line(std::string_view text, float font_size,
                                       std::span<const TextRun> runs) {
  ShapedLine line;
  line.text = std::string(text);
  line.font_size = font_size;
  line.runs.assign(runs.begin(), runs.end());
  line.rtl = rtl_paragraph(text);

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
  std::optional<float> width;
  // The box was sized from a measurement; half a pixel of slack keeps float rounding in the
  // layout from breaking or cutting a line that measured as fitting.
  if (style.wrap || style.ellipsis) width = box.width + 0.5f;
  PangoLayout* layout = nullptr;
  // Left-aligned text running left to right sits at the box's left edge either way.
  if (width && style.align == TextAlign::Left && !rtl_paragraph(text)) {
    layout = unwrapped_if_fits(text, style, *width);
  }
  if (layout == nullptr) {
    layout = layout_for(text, style, width);
  } else {
    width.reset();
  }
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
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
  gtk_snapshot_save(snapshot);
  graphene_point_t at = GRAPHENE_POINT_INIT(box.x + dx, box.y);
  gtk_snapshot_translate(snapshot, &at);
  GdkRGBA color = to_gdk(style.color);
  gtk_snapshot_append_layout(snapshot, layout, &color);
  gtk_snapshot_restore(snapshot);
}

}  // namespace velto::ui::gtk
