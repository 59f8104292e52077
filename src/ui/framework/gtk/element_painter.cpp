#include "ui/framework/gtk/element_painter.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "ui/framework/gtk/snapshot_paint.hpp"
#include "ui/framework/gtk/snapshot_painter.hpp"
#include "ui/framework/kept_reuse.hpp"

namespace velto::ui::gtk {
namespace {

float resolve_px(const Length& l, float base) { return l.resolve(base).value_or(0.0f); }

Bounds inset(const Bounds& b, float top, float right, float bottom, float left) {
  return {b.x + left, b.y + top, std::max(b.width - left - right, 0.0f), std::max(b.height - top - bottom, 0.0f)};
}

Bounds padding_box(const LayoutNode& n, const Style& s) {
  const Edges<float>& w = s.border_widths;
  return inset(n.bounds, w.top, w.right, w.bottom, w.left);
}

Bounds content_box(const LayoutNode& n, const Style& s) {
  Bounds p = padding_box(n, s);
  float base = n.bounds.width;
  return inset(p, resolve_px(s.padding.top, base), resolve_px(s.padding.right, base), resolve_px(s.padding.bottom, base),
               resolve_px(s.padding.left, base));
}

// Overflow clips at the padding box, on both axes, with its corners rounded.
void push_overflow_clip(GtkSnapshot* snapshot, const LayoutNode& n, const Style& s) {
  const RoundedBounds clip = overflow_clip(n.bounds, s);
  push_clip(snapshot, clip.rect, clip.radii);
}

// How far past its bounds a canvas's painting may stand out.
constexpr float kCanvasOverhang = 16;

// The style a text node is painted in.
TextStyle text_style_to_paint(const LayoutTree& tree, const LayoutNode& n) {
  TextStyle ts = tree.text_style(n);
  if (n.element->text_forms() > 1) {
    // A text with shorter forms keeps to one line; the last form is cut where it must be.
    ts.ellipsis = true;
    ts.wrap = false;
  }
  return ts;
}

void paint_content(GtkSnapshot* snapshot, const LayoutTree& tree, const LayoutNode& n, const Style& s,
                   Window& window, PangoTextSystem& text, ImageCache& images, KeptPaths* kept_paths) {
  const Element& e = *n.element;
  switch (e.kind()) {
    case ElementKind::Text: {
      if (const auto& shared = e.shared_text()) text.share_text(shared);
      text.paint_text(snapshot, n.shown_text(), text_style_to_paint(tree, n), content_box(n, s), n.clip);
      break;
    }
    case ElementKind::Canvas:
      // A canvas paints inside its bounds (strokes and shadows stand out a little): one whose
      // bounds lie outside the clips it is painted under adds nothing that shows.
      if (e.canvas_paint() && n.bounds.grown(kCanvasOverhang).overlaps(n.clip)) {
        SnapshotPainter painter(snapshot, kept_paths);
        e.canvas_paint()(n.bounds, painter);
      }
      break;
    case ElementKind::Image:
      if (e.image_source() && n.bounds.overlaps(n.clip)) {
        GdkTexture* t = images.texture(*e.image_source());
        const RoundedBounds inside = overflow_clip(n.bounds, s);
        paint_texture(snapshot, t, inside.rect, inside.radii);
      }
      break;
    case ElementKind::Custom:
      if (e.custom_element()) {
        SnapshotPainter painter(snapshot, kept_paths);
        e.custom_element()->paint(n.bounds, painter, window);
      }
      break;
    case ElementKind::Box:
    case ElementKind::View:
      break;
  }
}

// Where a box's shadows, background and border can fall: its border box, and each shadow's
// shape moved by its offset and grown by its spread and by its blur's reach (under twice the
// blur radius).
Bounds box_extent(const Bounds& bounds, const Style& s) {
  Bounds extent = bounds;
  for (const BoxShadow& b : s.shadows) {
    const Bounds shadow{bounds.x + b.offset.x, bounds.y + b.offset.y, bounds.width, bounds.height};
    extent = extent.unite(shadow.grown(std::max(b.spread, 0.0f) + 2 * std::max(b.blur, 0.0f)));
  }
  return extent;
}

}  // namespace

namespace {

// The style a node is painted with: its own, or (hovered or pressed, with a style for that) a
// copy in `changed` with the change applied. Most nodes are painted from their own style,
// uncopied.
const Style& style_to_paint(const LayoutNode& node, std::optional<Style>& changed) {
  const bool hover = node.hovered && node.element->hover_style() != nullptr;
  const bool active = node.pressed && node.element->active_style() != nullptr;
  if (!hover && !active) return node.style();
  changed.emplace(node.style());
  if (hover) changed->apply(*node.element->hover_style());
  if (active) changed->apply(*node.element->active_style());
  return *changed;
}

}  // namespace

Style painted_style(const LayoutNode& node) {
  std::optional<Style> changed;
  return style_to_paint(node, changed);
}

std::vector<DrawnText> drawn_texts(const Window& window, PangoTextSystem& text) {
  std::vector<DrawnText> out;
  const LayoutTree& tree = window.layout();
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    const LayoutNode& n = tree.nodes[i];
    if (n.element == nullptr || n.element->kind() != ElementKind::Text) continue;
    DrawnText d;
    d.node = static_cast<int>(i);
    d.box = content_box(n, painted_style(n));
    d.clip = n.clip;
    if (const auto& shared = n.element->shared_text()) text.share_text(shared);
    d.lines = text.drawn_lines(n.shown_text(), text_style_to_paint(tree, n), d.box, n.clip);
    out.push_back(std::move(d));
  }
  return out;
}

namespace {

// The caches painting takes pictures, drawn paths and painted text nodes from.
struct PaintCaches {
  ImageCache& images;
  KeptPaths* paths;
  PangoTextSystem& text;

  // Adds what painting takes from each cache to `holds` from now on (nothing when null).
  void record_into(KeptSubtrees::Holds* holds) const {
    images.record_into(holds != nullptr ? &holds->pictures : nullptr);
    if (paths != nullptr) paths->record_into(holds != nullptr ? &holds->paths : nullptr);
    text.record_into(holds != nullptr ? &holds->texts : nullptr);
  }
  void keep(const KeptSubtrees::Holds& holds) const {
    images.keep(holds.pictures);
    if (paths != nullptr) paths->keep(holds.paths);
    text.keep(holds.texts);
  }
};

// What the painter has pushed onto the snapshot, innermost last. Clips follow the layout's
// clip chains (LayoutNode::clip_owner): an absolutely positioned element is clipped only by the
// clipping ancestors of its containing block, as hit testing does, so painting it first leaves
// the other clips (and pushes the group opacities it sits in again) until its subtree ends.
//
// A memo's subtree painted to be kept is captured: painted into a snapshot of its own until it
// ends, then appended as one node and handed to the KeptSubtrees with what it took from the
// caches (which an enclosing capture holds too).
class PushStack {
 public:
  // `clip_ends` runs for a clipping node's clip just before it is popped, with the node.
  PushStack(GtkSnapshot* snapshot, const LayoutTree& tree, std::function<void(int)> clip_ends,
            KeptSubtrees* kept, PaintCaches caches)
      : snapshot_(snapshot), tree_(tree), clip_ends_(std::move(clip_ends)), kept_(kept), caches_(caches) {}
  ~PushStack() {
    close_before(std::numeric_limits<int>::max());
    caches_.record_into(nullptr);
  }

  // Appends a kept subtree's node, keeping what it holds in the caches.
  void append_kept(const KeptSubtrees::Entry& kept) {
    if (kept.node != nullptr) gtk_snapshot_append_node(snapshot_, kept.node);
    caches_.keep(kept.holds);
    if (KeptSubtrees::Holds* around = innermost_holds()) around->append(kept.holds);
  }

  // Where painting goes now: the window's snapshot, or the capture of the subtree being painted.
  GtkSnapshot* snapshot() const { return snapshot_; }

  // Ends what closes at or before node `i`.
  void close_before(int i) {
    while (!open_.empty() && open_.back().end <= i) {
      Entry e = std::move(open_.back());
      open_.pop_back();
      switch (e.kind) {
        case Kind::Capture: end_capture(e, true); continue;
        case Kind::Clip:
          if (clip_ends_) clip_ends_(e.node);
          gtk_snapshot_pop(snapshot_);
          continue;
        case Kind::Opacity: gtk_snapshot_pop(snapshot_); continue;
        case Kind::Resume: break;
      }
      for (Entry& r : e.suspended) {
        if (r.end > i) reopen(std::move(r));
      }
    }
  }

  // Paints what follows, up to node `end`, into a snapshot of its own, kept for `path` with the
  // subtree's `places`.
  void begin_capture(int end, uint64_t path, KeptSubtrees::Places places) {
    Entry e{end, Kind::Capture, -1, 0, {}};
    e.path = path;
    e.places = places;
    e.outer = snapshot_;
    e.holds = std::make_unique<KeptSubtrees::Holds>();
    caches_.record_into(e.holds.get());
    snapshot_ = gtk_snapshot_new();
    open_.push_back(std::move(e));
  }

  // Makes the open clips those of node `i`'s chain.
  void enter(int i) {
    const LayoutNode& n = tree_.nodes[static_cast<size_t>(i)];
    if (clips_match(n.clip_owner)) return;
    std::vector<int> chain;
    for (int c = n.clip_owner; c >= 0; c = tree_.nodes[static_cast<size_t>(c)].clip_owner) chain.push_back(c);
    auto in_chain = [&](int c) { return std::find(chain.begin(), chain.end(), c) != chain.end(); };
    size_t first = 0;
    while (first < open_.size() && !(open_[first].kind == Kind::Clip && !in_chain(open_[first].node))) ++first;
    if (first == open_.size()) return;
    Entry resume{n.end, Kind::Resume, -1, 0, {}};
    for (size_t k = open_.size(); k > first; --k) {
      Entry& e = open_[k - 1];
      if (e.kind == Kind::Capture) {
        // The subtree being captured paints outside its own clips (a box placed against one
        // outside it): what it painted so far goes out as it is, the rest goes out uncaptured.
        end_capture(e, false);
      } else if (e.kind != Kind::Resume) {
        gtk_snapshot_pop(snapshot_);
      }
    }
    resume.suspended.assign(std::make_move_iterator(open_.begin() + static_cast<std::ptrdiff_t>(first)),
                            std::make_move_iterator(open_.end()));
    open_.resize(first);
    std::vector<Entry> again;
    for (const Entry& e : resume.suspended) {
      if (e.kind == Kind::Opacity || (e.kind == Kind::Clip && in_chain(e.node))) again.push_back({n.end, e.kind, e.node, e.alpha, {}});
    }
    open_.push_back(std::move(resume));
    for (Entry& e : again) reopen(std::move(e));
  }

  void push_opacity(int end, float alpha) { reopen({end, Kind::Opacity, -1, alpha, {}}); }
  void push_clip(int end, int node) { reopen({end, Kind::Clip, node, 0, {}}); }

 private:
  enum class Kind : uint8_t { Opacity, Clip, Resume, Capture };
  struct Entry {
    int end;
    Kind kind;
    int node;     // clips: the node whose overflow clips
    float alpha;  // opacities
    std::vector<Entry> suspended;  // resumes: what comes back when the escaping subtree ends
    // captures: the memo's path and places, and the snapshot painting returns to; a capture
    // with no outer snapshot has ended early and captures nothing more.
    uint64_t path = 0;
    KeptSubtrees::Places places;
    GtkSnapshot* outer = nullptr;
    std::unique_ptr<KeptSubtrees::Holds> holds;
  };

  // What the innermost capture still open takes from the caches; null outside captures.
  KeptSubtrees::Holds* innermost_holds() const {
    for (size_t k = open_.size(); k > 0; --k) {
      const Entry& e = open_[k - 1];
      if (e.kind == Kind::Capture && e.outer != nullptr) return e.holds.get();
    }
    return nullptr;
  }

  // Appends what a capture painted to the snapshot around it; keeps it when `keep`.
  void end_capture(Entry& e, bool keep) {
    if (e.outer == nullptr) return;
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot_);
    snapshot_ = e.outer;
    e.outer = nullptr;
    if (node != nullptr) gtk_snapshot_append_node(snapshot_, node);
    KeptSubtrees::Holds* around = innermost_holds();
    if (around != nullptr) around->append(*e.holds);
    caches_.record_into(around);
    if (keep && kept_ != nullptr) {
      kept_->store(e.path, node, e.places, std::move(*e.holds));
    } else if (node != nullptr) {
      gsk_render_node_unref(node);
    }
  }

  // Whether the open clips, innermost first, are exactly `owner` and its chain.
  bool clips_match(int owner) const {
    for (size_t k = open_.size(); k > 0; --k) {
      const Entry& e = open_[k - 1];
      if (e.kind != Kind::Clip) continue;
      if (e.node != owner) return false;
      owner = tree_.nodes[static_cast<size_t>(owner)].clip_owner;
    }
    return owner < 0;
  }

  void reopen(Entry e) {
    switch (e.kind) {
      case Kind::Opacity: gtk_snapshot_push_opacity(snapshot_, e.alpha); break;
      case Kind::Clip: {
        const LayoutNode& owner = tree_.nodes[static_cast<size_t>(e.node)];
        push_overflow_clip(snapshot_, owner, owner.style());
        break;
      }
      case Kind::Resume:
      case Kind::Capture: break;
    }
    open_.push_back(std::move(e));
  }

  GtkSnapshot* snapshot_;
  const LayoutTree& tree_;
  std::function<void(int)> clip_ends_;
  KeptSubtrees* kept_;
  PaintCaches caches_;
  std::vector<Entry> open_;
};

// A scroll area's bars over its content, inside its own clip: a grey thumb that reads on light
// and dark backgrounds alike.
void paint_scroll_bars(GtkSnapshot* snapshot, const LayoutTree& tree, int node) {
  const LayoutNode& n = tree.nodes[static_cast<size_t>(node)];
  if (n.id_hash == 0) return;
  const ScrollBars bars = scroll_bars(n, tree.right_to_left);
  const Hsla thumb = rgb(128, 128, 128, 0.6f);
  const float r = kScrollBarThickness / 2;
  for (const auto& bar : {bars.vertical, bars.horizontal}) {
    if (bar) fill_box(snapshot, bar->thumb, {r, r, r, r}, thumb);
  }
}

}  // namespace

KeptSubtrees::~KeptSubtrees() {
  for (auto& [path, entry] : entries_) {
    if (entry.node != nullptr) gsk_render_node_unref(entry.node);
  }
}

void KeptSubtrees::end_frame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.used < frame_) {
      if (it->second.node != nullptr) gsk_render_node_unref(it->second.node);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  reused_ = reused_now_;
  reused_now_ = 0;
  ++frame_;
}

namespace {

uint64_t mixed(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

uint64_t bits_of(float x, float y) {
  uint32_t a = 0, b = 0;
  std::memcpy(&a, &x, sizeof a);
  std::memcpy(&b, &y, sizeof b);
  return uint64_t{a} << 32 | b;
}

}  // namespace

KeptSubtrees::Places KeptSubtrees::places_of(const LayoutTree& tree, int root) {
  // Two independently seeded chains: a subtree whose places changed passes for unchanged only
  // if both collide.
  Places d{0x9e3779b97f4a7c15ULL, 0x6a09e667f3bcc909ULL};
  auto add = [&d](uint64_t v) {
    d.a = mixed(d.a ^ v);
    d.b = mixed(d.b + v + 0x2545f4914f6cdd1dULL);
  };
  const LayoutNode& r = tree.nodes[static_cast<size_t>(root)];
  add(static_cast<uint64_t>(r.end - root));
  for (int k = root; k < r.end; ++k) {
    const LayoutNode& n = tree.nodes[static_cast<size_t>(k)];
    add(bits_of(n.bounds.x, n.bounds.y));
    add(bits_of(n.bounds.width, n.bounds.height));
    add(bits_of(n.clip.x, n.clip.y));
    add(bits_of(n.clip.width, n.clip.height));
    add(bits_of(n.scroll_offset.x, n.scroll_offset.y));
    add(bits_of(n.content_size.width, n.content_size.height));
    const uint64_t owner = n.clip_owner >= root ? static_cast<uint64_t>(n.clip_owner - root) : ~uint64_t{0};
    add(owner << 2 | uint64_t{n.hovered} << 1 | uint64_t{n.pressed});
  }
  return d;
}

const KeptSubtrees::Entry* KeptSubtrees::reusable(const LayoutTree& tree, const MemoSubtree& m) {
  if (!m.taken) return nullptr;
  auto it = entries_.find(m.path);
  if (it == entries_.end() || it->second.used + 1 != frame_) return nullptr;
  if (places_of(tree, m.node) != it->second.places) return nullptr;
  return &it->second;
}

bool KeptSubtrees::may_store(uint64_t path) const {
  auto it = entries_.find(path);
  return it == entries_.end() || it->second.used != frame_;
}

void KeptSubtrees::Holds::append(const Holds& other) {
  pictures.insert(pictures.end(), other.pictures.begin(), other.pictures.end());
  paths.insert(paths.end(), other.paths.begin(), other.paths.end());
  texts.insert(texts.end(), other.texts.begin(), other.texts.end());
}

void KeptSubtrees::store(uint64_t path, GskRenderNode* node, Places places, Holds holds) {
  Entry& e = entries_[path];
  if (e.node != nullptr) gsk_render_node_unref(e.node);
  e.node = node;
  e.places = places;
  e.holds = std::move(holds);
  e.used = frame_;
}

void KeptSubtrees::mark_reused(uint64_t path) {
  entries_[path].used = frame_;
  ++reused_now_;
}

void paint_frame(GtkSnapshot* window_snapshot, Window& window, PangoTextSystem& text, ImageCache& images,
                 KeptPaths* kept_paths, KeptSubtrees* kept_subtrees) {
  // Custom elements had their prepaint step when the frame was drawn.
  const LayoutTree& tree = window.layout();
  PushStack pushes(
      window_snapshot, tree, [&](int node) { paint_scroll_bars(pushes.snapshot(), tree, node); }, kept_subtrees,
      PaintCaches{images, kept_paths, text});
  const int count = static_cast<int>(tree.nodes.size());
  size_t next_memo = 0;
  for (int i = 0; i < count; ++i) {
    pushes.close_before(i);
    const LayoutNode& n = tree.nodes[static_cast<size_t>(i)];
    if (n.element == nullptr) continue;
    std::optional<Style> changed;
    const Style& s = style_to_paint(n, changed);
    if (s.opacity <= 0) {
      // Nothing of the subtree shows: skip to its end.
      i = std::max(n.end, i + 1) - 1;
      continue;
    }
    pushes.enter(i);
    while (next_memo < tree.memos.size() && tree.memos[next_memo].node < i) ++next_memo;
    if (kept_subtrees != nullptr && kept_reuse().paint && next_memo < tree.memos.size() &&
        tree.memos[next_memo].node == i) {
      const MemoSubtree& m = tree.memos[next_memo++];
      if (kept_subtrees->may_store(m.path)) {
        if (const KeptSubtrees::Entry* kept = kept_subtrees->reusable(tree, m)) {
          pushes.append_kept(*kept);
          kept_subtrees->mark_reused(m.path);
          i = std::max(n.end, i + 1) - 1;
          continue;
        }
        pushes.begin_capture(n.end, m.path, KeptSubtrees::places_of(tree, i));
      }
    }
    GtkSnapshot* snapshot = pushes.snapshot();
    const bool has_children = n.end > i + 1;
    if (s.opacity < 1) {
      if (has_children) {
        pushes.push_opacity(n.end, s.opacity);
      } else {
        gtk_snapshot_push_opacity(snapshot, s.opacity);
      }
    }
    // What lies wholly outside the clips it is painted under is left out of the snapshot: a
    // long scrolled list adds only the rows in view.
    if (box_extent(n.bounds, s).overlaps(n.clip)) {
      if (!s.shadows.empty()) {
        std::vector<ShadowSpec> shadows;
        for (const BoxShadow& b : s.shadows) shadows.push_back({b.color, b.offset, b.blur, b.spread});
        paint_shadows(snapshot, n.bounds, s.corner_radii, shadows);
      }
      if (s.background) paint_background(snapshot, n.bounds, s.corner_radii, *s.background);
      stroke_border(snapshot, n.bounds, s.corner_radii, s.border_widths, s.border_color);
    }
    paint_content(snapshot, tree, n, s, window, text, images, kept_paths);
    if (s.opacity < 1 && !has_children) gtk_snapshot_pop(snapshot);
    if (s.clips() && has_children) pushes.push_clip(n.end, i);
  }
}

const char* cursor_name(Cursor cursor) {
  switch (cursor) {
    case Cursor::Pointer: return "pointer";
    case Cursor::Text: return "text";
    case Cursor::Default: break;
  }
  return "default";
}

}  // namespace velto::ui::gtk
