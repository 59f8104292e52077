#include "ui/framework/window.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

#include "ui/framework/flex_layout.hpp"
#include "ui/framework/kept_reuse.hpp"

namespace velto::ui {

namespace {

bool matches(const Listener& l, ListenerKind kind, std::optional<MouseButton> button) {
  return l.kind == kind && (!l.button || !button || *l.button == *button);
}

// Hash of an id path: each id is folded into the hash of the path above it.
uint64_t path_hash(uint64_t parent, std::string_view id) {
  uint64_t h = (parent ^ 0x9e3779b97f4a7c15ull) * 1099511628211ull;
  for (unsigned char c : id) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h == 0 ? 1 : h;
}

uint64_t hash_of_path(std::string_view path) {
  uint64_t h = 0;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    h = path_hash(h, path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return h;
    start = slash + 1;
  }
}

}  // namespace

namespace detail {

// What a frame placed where a memo (see memo() in element.hpp) stands, by id path.
struct MemoRecord {
  std::shared_ptr<const MemoSource> source;  // the key the subtree was built from
  Element* kept = nullptr;  // the subtree in the last frame's tree (parents keep children in place)
  uint64_t frame = 0;       // the generation that placed it
  uint64_t taken = 0;       // the generation that took it again
  TextStyle inherited;      // the text style the subtree's root inherited
  // Where the subtree stands in that frame: its root node, and its entries in `by_hash`.
  int node = 0;
  size_t first_id = 0, end_id = 0;
  // Nothing in it is placed against a box outside: its flattened nodes and layout depend on it
  // alone, and are taken from that frame as they stand.
  bool self_contained = false;
};

}  // namespace detail

using detail::MemoRecord;

struct Window::Impl {
  std::vector<detail::FrameNode> frame;
  // The last frame's nodes, ids and text styles while the next one is built: kept subtrees are
  // copied from them.
  std::vector<detail::FrameNode> last_frame;
  std::vector<std::pair<uint64_t, int>> last_by_hash;
  std::vector<TextStyle> last_text_styles;
  std::vector<std::pair<uint32_t, int>> style_moves;  // scratch of the Flattener, by last text style
  std::vector<int> last_abs;  // while a frame is built: the tails of the nodes' absolute lists
  std::vector<std::pair<uint64_t, int>> by_hash;  // (id path hash, node) in paint order
  // The first node of each id path, by hash: open addressing with linear probing, rebuilt for
  // every frame at most half full. Hash 0 (no id) marks an empty slot.
  std::vector<std::pair<uint64_t, int>> id_slots;
  size_t id_mask = 0;
  std::unordered_map<uint64_t, Point> scroll;  // kept offsets by id path
  // Vertical scroll areas by id path: where the first child not pinned stood in the last frame,
  // from the area's border box, and whether a pinned child stood before it (see
  // Element::pinned_top()).
  struct FlowStart {
    float y = 0;
    bool after_pinned = false;
  };
  std::unordered_map<uint64_t, FlowStart> flow_starts;
  std::set<uint64_t> hovered;                  // hover-styled id paths under the pointer
  std::set<uint64_t> pressed;                  // id paths held by the left button
  std::optional<Point> pointer;
  bool left_held = false;
  // A scroll bar's thumb held by the left button: the area's id path, the axis, and where on
  // the thumb it was taken.
  struct BarDrag {
    uint64_t area = 0;
    bool horizontal = false;
    float grab = 0;
  };
  std::optional<BarDrag> bar_drag;
  std::vector<uint64_t> press_paths;  // where the held press began (ids)
  std::vector<int> press_nodes;       // ... and the nodes, valid while the frame is unchanged
  uint64_t generation = 0;
  uint64_t press_generation = 0;
  Element retired;  // the previous frame's tree while the next one is built
  std::unordered_map<uint64_t, MemoRecord> memos;  // what the last frame placed at each memo
  // The hover and press state the last frame was built with: a change restyles kept subtrees.
  std::set<uint64_t> memo_hovered, memo_pressed;
  // Scratch space of draw(), kept between frames.
  detail::LayoutScratch layout_scratch;
  std::vector<Bounds> child_clip;  // by node: the clip its children get
  std::vector<int> child_clip_owner;
  std::vector<int> custom_nodes;

  // The first node with this id path, or -1.
  int node_of(uint64_t hash) const {
    if (id_slots.empty()) return -1;
    for (size_t k = slot_of(hash);; k = (k + 1) & id_mask) {
      const auto& slot = id_slots[k];
      if (slot.first == hash) return slot.second;
      if (slot.first == 0) return -1;
    }
  }
  size_t slot_of(uint64_t hash) const { return static_cast<size_t>(hash ^ (hash >> 31)) & id_mask; }

  // Indexes this frame's ids; the nodes whose id path an earlier node already has are put in
  // `duplicates`, ordered by hash and then by node.
  void index_ids(std::vector<std::pair<uint64_t, int>>& duplicates) {
    size_t capacity = 16;
    while (capacity < by_hash.size() * 2) capacity <<= 1;
    id_slots.assign(capacity, {0, -1});
    id_mask = capacity - 1;
    duplicates.clear();
    for (const auto& [hash, node] : by_hash) {
      for (size_t k = slot_of(hash);; k = (k + 1) & id_mask) {
        auto& slot = id_slots[k];
        if (slot.first == 0) {
          slot = {hash, node};
          break;
        }
        if (slot.first == hash) {
          duplicates.emplace_back(hash, node);
          break;
        }
      }
    }
    std::sort(duplicates.begin(), duplicates.end());
  }

  // Nodes from `hit` up to the root.
  std::vector<int> chain(const LayoutTree& tree, int hit) const {
    std::vector<int> out;
    for (int n = hit; n >= 0; n = tree.nodes[static_cast<size_t>(n)].parent) out.push_back(n);
    return out;
  }
};

Window::Window(App& app, TextSystem& text, Size viewport)
    : app_(app), text_(text), viewport_(viewport), impl_(std::make_unique<Impl>()) {}

Window::~Window() = default;

void Window::resize(Size viewport) {
  viewport_ = viewport;
  request_redraw();
}

void Window::set_root(std::function<Element(Window&)> render) {
  render_ = std::move(render);
  request_redraw();
}

// --- Building a frame ---------------------------------------------------------------------

namespace {

struct Flattener {
  Window& window;
  std::vector<detail::FrameNode>& frame;
  std::vector<TextStyle>& text_styles;
  const std::set<uint64_t>& hovered;
  const std::set<uint64_t>& pressed;
  std::vector<std::pair<uint64_t, int>>& by_hash;
  std::vector<int>& last_abs;
  float rem;
  std::unordered_map<uint64_t, MemoRecord>* memos = nullptr;
  uint64_t generation = 0;
  bool may_take = false;  // kept subtrees may be taken again this frame
  // Measures of texts changed since the last frame (laid out at `measured_generation` of
  // `text`): the texts in subtrees copied from it whose measures changed measure anew, and the
  // boxes that hold them.
  bool fresh_measures = false;
  const TextSystem* text = nullptr;
  uint64_t measured_generation = 0;
  // The last frame, which kept subtrees are copied from.
  const std::vector<detail::FrameNode>* last_frame = nullptr;
  const std::vector<std::pair<uint64_t, int>>* last_by_hash = nullptr;
  const std::vector<TextStyle>* last_text_styles = nullptr;
  // By last text style: the copy that last moved it (see copy_kept), and where it went.
  std::vector<std::pair<uint32_t, int>>* style_moves = nullptr;
  uint32_t copies = 0;
  // The memos placed in this frame, and those whose subtree is being walked.
  struct Placed {
    uint64_t hash = 0;
    int node = 0;
    Element* at = nullptr;
    std::shared_ptr<const MemoSource> source;
    const MemoRecord* taken = nullptr;  // the record whose subtree was taken again
    bool keepable = true;
    bool copied = false;  // the subtree's nodes were copied from the last frame
    size_t first_id = 0, end_id = 0;  // its entries in by_hash
  };
  std::vector<Placed> placed;
  std::vector<size_t> open;

  // Nothing holding state of its own can be kept: the memos around lose their subtree.
  void unkeepable() {
    for (size_t k : open) placed[k].keepable = false;
  }

  // Puts the memo's subtree in place of `e`: the last frame's when its build and key are the
  // same, else a new one. Returns the record taken, or null.
  const MemoRecord* place_memo(Element& e, int parent, int parent_text, uint64_t parent_hash) {
    std::shared_ptr<const MemoSource> source = e.memo_source();
    std::string id = e.element_id();
    const uint64_t hash = path_hash(parent_hash, id);
    MemoRecord* rec = nullptr;
    if (may_take && parent >= 0) {
      auto it = memos->find(hash);
      if (it != memos->end()) rec = &it->second;
    }
    const bool take = rec != nullptr && rec->frame + 1 == generation && rec->taken != generation &&
                      rec->kept != nullptr && rec->inherited == text_styles[static_cast<size_t>(parent_text)] &&
                      source->same_source(*rec->source);
    if (take) {
      rec->taken = generation;
      e = std::move(*rec->kept);
    } else {
      e = source->build();
      if (!e.memo_source()) e.id(std::move(id));  // a memo built by a memo keeps its own id
    }
    placed.push_back({hash, static_cast<int>(frame.size()), &e, std::move(source), take ? rec : nullptr, parent >= 0});
    return take ? rec : nullptr;
  }

  // Text styles resolved lately: siblings mostly refine the same parent style the same way, and
  // share one resolved style.
  struct ResolvedText {
    int parent = -1;
    TextStyleRefinement refinement;
    int index = 0;
  };
  std::array<ResolvedText, 4> recent{};
  size_t next_recent = 0;

  int resolve_text(int parent_text, const TextStyleRefinement& refinement) {
    for (const ResolvedText& r : recent) {
      if (r.parent == parent_text && r.refinement == refinement) return r.index;
    }
    TextStyle resolved = text_styles[static_cast<size_t>(parent_text)];
    refinement.apply_to(resolved);
    text_styles.push_back(std::move(resolved));
    const int index = static_cast<int>(text_styles.size()) - 1;
    recent[next_recent++ % recent.size()] = {parent_text, refinement, index};
    return index;
  }

  // Puts a subtree taken again, whose root has just been moved into `e`, into the frame as the
  // last frame flattened it: its descendants are the same elements at the same addresses, with
  // their hover and press styles applied, so only the indices move, and the text styles it
  // resolved come along (they were resolved from the same inherited style). Returns the root.
  int copy_kept(Element& e, Placed& p, int parent, int parent_text) {
    const MemoRecord& rec = *p.taken;
    const std::vector<detail::FrameNode>& last = *last_frame;
    const auto old = static_cast<size_t>(rec.node);
    const auto idx = static_cast<int>(frame.size());
    const int delta = idx - rec.node;
    ++copies;
    std::vector<std::pair<uint32_t, int>>& moves = *style_moves;
    moves[static_cast<size_t>(last[static_cast<size_t>(last[old].parent)].text_style)] = {copies, parent_text};
    frame.insert(frame.end(), last.begin() + static_cast<std::ptrdiff_t>(old),
                 last.begin() + static_cast<std::ptrdiff_t>(last[old].end));
    last_abs.resize(frame.size(), -1);
    auto shift = [delta](int& n) {
      if (n >= 0) n += delta;
    };
    for (size_t k = static_cast<size_t>(idx); k < frame.size(); ++k) {
      detail::FrameNode& f = frame[k];
      f.parent += delta;
      f.end += delta;
      shift(f.containing_block);
      shift(f.first_flow);
      shift(f.next_flow);
      shift(f.first_abs);
      shift(f.next_abs);
      f.kept_arrangement = false;
      auto& moved = moves[static_cast<size_t>(f.text_style)];
      if (moved.first != copies) {
        text_styles.push_back((*last_text_styles)[static_cast<size_t>(f.text_style)]);
        moved = {copies, static_cast<int>(text_styles.size()) - 1};
      }
      f.text_style = moved.second;
    }
    detail::FrameNode& root = frame[static_cast<size_t>(idx)];
    root.element = &e;
    root.style = &e.get_style();
    root.parent = parent;
    root.next_flow = -1;  // linked by the parent
    root.kept_arrangement = kept_reuse().arrange && !(fresh_measures && measure_again(idx));
    p.copied = true;
    p.first_id = by_hash.size();
    for (size_t k = rec.first_id; k < rec.end_id; ++k) {
      const auto& [hash, node] = (*last_by_hash)[k];
      by_hash.emplace_back(hash, node + delta);
    }
    p.end_id = by_hash.size();
    return idx;
  }

  // Forgets the measures of the texts of the subtree copied to `idx` whose measures changed,
  // and of the boxes that hold them; returns whether there were any.
  bool measure_again(int idx) {
    bool any = false;
    for (size_t k = static_cast<size_t>(idx); k < frame.size(); ++k) {
      const detail::FrameNode& f = frame[k];
      if (f.kind != ElementKind::Text) continue;
      bool changed = false;
      for (size_t form = 0; form < f.element->text_forms() && !changed; ++form) {
        changed = text->measure_changed_since(f.element->text_form(form), measured_generation);
      }
      if (!changed) continue;
      any = true;
      for (int n = static_cast<int>(k); n >= idx; n = frame[static_cast<size_t>(n)].parent) {
        frame[static_cast<size_t>(n)].measured[0] = frame[static_cast<size_t>(n)].measured[1] = {-1, 0};
      }
    }
    return any;
  }

  // Adds the node of `e` and its subtree; returns the node.
  int walk(Element& e, int parent, int parent_text, uint64_t parent_hash, int cb) {
    // An embedded view is replaced by what it renders; a memo by its subtree. A memo whose
    // build gives an embedded view or another memo is not kept (the innermost memo may be).
    bool memo = false;
    const size_t first_placed = placed.size();
    auto chain_unkeepable = [&] {
      for (size_t k = first_placed; k < placed.size(); ++k) placed[k].keepable = false;
    };
    while (e.kind() == ElementKind::View) {
      if (e.memo_source()) {
        chain_unkeepable();
        place_memo(e, parent, parent_text, parent_hash);
        memo = true;
        continue;
      }
      unkeepable();
      chain_unkeepable();
      auto render = e.view_render();
      e = render(window);
    }
    if (memo) {
      Placed& p = placed.back();
      // A subtree laid out against boxes of its own is copied from the last frame (the children
      // of a leaf are not laid out: those are walked).
      if (kept_reuse().copy && p.taken != nullptr && p.taken->self_contained &&
          !frame[static_cast<size_t>(parent)].leaf) {
        return copy_kept(e, p, parent, parent_text);
      }
      p.first_id = by_hash.size();
      open.push_back(placed.size() - 1);
    }
    if (e.kind() == ElementKind::Custom) unkeepable();
    const int idx = static_cast<int>(frame.size());
    frame.emplace_back();
    last_abs.push_back(-1);
    uint64_t hash = parent_hash;
    if (!e.element_id().empty()) {
      hash = path_hash(parent_hash, e.element_id());
      by_hash.emplace_back(hash, idx);
      if (e.hover_style() != nullptr && hovered.count(hash) != 0) e.mutable_style().apply(*e.hover_style());
      if (e.active_style() != nullptr && pressed.count(hash) != 0) e.mutable_style().apply(*e.active_style());
    }
    const int ts = e.get_style().text.empty() ? parent_text : resolve_text(parent_text, e.get_style().text);
    if (e.kind() == ElementKind::Custom && e.custom_element()) {
      e.custom_element()->request_layout(e.mutable_style(), text_styles[static_cast<size_t>(ts)], window);
    }
    const Style& s = e.get_style();
    {
      detail::FrameNode& f = frame.back();
      f.element = &e;
      f.style = &s;
      f.parent = parent;
      f.text_style = ts;
      f.id_hash = e.element_id().empty() ? 0 : hash;
      f.kind = e.kind();
      f.leaf = e.kind() != ElementKind::Box;
      f.position_kind = s.position;
      f.overflow_x = s.overflow_x;
      f.overflow_y = s.overflow_y;
      f.scrolls_from_end = scrolls_from_end(s);
      auto px_of = [&](const Length& l) { return l.resolve(std::nullopt, rem).value_or(0); };
      f.padding = {px_of(s.padding.top), px_of(s.padding.right), px_of(s.padding.bottom), px_of(s.padding.left)};
      f.margin = {px_of(s.margin.top), px_of(s.margin.right), px_of(s.margin.bottom), px_of(s.margin.left)};
      f.inset_w = f.padding.left + f.padding.right + s.border_widths.left + s.border_widths.right;
      f.inset_h = f.padding.top + f.padding.bottom + s.border_widths.top + s.border_widths.bottom;
    }
    const bool absolute = parent >= 0 && s.position == Position::Absolute;
    if (absolute) {
      frame[static_cast<size_t>(idx)].containing_block = cb;
      int& tail = last_abs[static_cast<size_t>(cb)];
      if (tail < 0) {
        frame[static_cast<size_t>(cb)].first_abs = idx;
      } else {
        frame[static_cast<size_t>(tail)].next_abs = idx;
      }
      tail = idx;
    }
    const int child_cb = (parent < 0 || s.position != Position::Static) ? idx : cb;
    // In-flow children are linked in order as they are added.
    int last_flow = -1;
    for (auto& c : e.mutable_children()) {
      const int child = walk(c, idx, ts, hash, child_cb);
      if (frame[static_cast<size_t>(child)].containing_block >= 0) continue;  // absolute
      if (frame[static_cast<size_t>(child)].position_kind == Position::Pinned && last_flow >= 0) {
        // Laid out ahead of the siblings before it.
        frame[static_cast<size_t>(child)].next_flow = frame[static_cast<size_t>(idx)].first_flow;
        frame[static_cast<size_t>(idx)].first_flow = child;
        continue;
      }
      if (last_flow < 0) {
        frame[static_cast<size_t>(idx)].first_flow = child;
      } else {
        frame[static_cast<size_t>(last_flow)].next_flow = child;
      }
      last_flow = child;
    }
    frame[static_cast<size_t>(idx)].end = static_cast<int>(frame.size());
    if (memo) {
      placed[open.back()].end_id = by_hash.size();
      open.pop_back();
    }
    return idx;
  }
};

}  // namespace

const LayoutTree& Window::draw() {
  app_.frame_drawn();
  Impl& im = *impl_;
  // The last frame's tree is dropped once this frame is laid out: queries made while the view
  // renders still read it, and the new tree is flattened while it is still in the cache.
  {
    Element next = render_ ? render_(*this) : div();
    im.retired = std::move(root_);
    root_ = std::move(next);
  }

  const size_t last_size = im.frame.size();
  im.last_frame.swap(im.frame);
  im.frame.clear();
  im.frame.reserve(last_size + 16);
  im.last_by_hash.swap(im.by_hash);
  im.by_hash.clear();
  im.by_hash.reserve(last_size);
  duplicate_ids_.clear();
  im.last_text_styles.swap(tree_.text_styles);
  tree_.text_styles.clear();
  tree_.text_styles.emplace_back();
  tree_.viewport = viewport_;
  tree_.right_to_left = right_to_left_;
  ++im.generation;

  im.last_abs.clear();
  Flattener flat{*this,      im.frame,   tree_.text_styles, im.hovered,
                 im.pressed, im.by_hash, im.last_abs,       rem_size()};
  flat.memos = &im.memos;
  flat.generation = im.generation;
  flat.last_frame = &im.last_frame;
  flat.last_by_hash = &im.last_by_hash;
  flat.last_text_styles = &im.last_text_styles;
  im.style_moves.assign(im.last_text_styles.size(), {0, -1});
  flat.style_moves = &im.style_moves;
  // Kept subtrees carry the hover and press styles of the frame they were built in, and the
  // measures of its texts unless those changed since.
  flat.may_take = im.hovered == im.memo_hovered && im.pressed == im.memo_pressed;
  flat.fresh_measures = measures_changed();
  flat.text = &text_;
  flat.measured_generation = measured_generation_;
  measured_generation_ = text_.measure_generation();
  im.memo_hovered = im.hovered;
  im.memo_pressed = im.pressed;
  flat.walk(root_, -1, 0, 0, -1);
  std::vector<std::pair<uint64_t, int>> duplicates;
  im.index_ids(duplicates);

  // Subtrees copied from the last frame start from the measures they had, and keep their
  // arrangement where they get the size they had.
  detail::FlexLayout(im.frame, text_, tree_.text_styles, rem_size(), im.layout_scratch).run(viewport_);

  // What this frame's memos built, kept for the next frame.
  for (auto& p : flat.placed) {
    if (!p.keepable) {
      im.memos.erase(p.hash);
      continue;
    }
    MemoRecord& rec = im.memos[p.hash];
    const auto root = static_cast<size_t>(p.node);
    rec.source = std::move(p.source);
    rec.kept = p.at;
    rec.frame = im.generation;
    rec.node = p.node;
    rec.first_id = p.first_id;
    rec.end_id = p.end_id;
    rec.inherited = tree_.text_styles[static_cast<size_t>(im.frame[static_cast<size_t>(im.frame[root].parent)].text_style)];
    // An absolute node placed against a box outside the subtree is laid out by that box (a
    // subtree copied was looked at when it was built).
    rec.self_contained = true;
    if (p.copied) continue;
    for (size_t k = root; k < static_cast<size_t>(im.frame[root].end); ++k) {
      // A pinned node follows the scroll of an area around it.
      if ((im.frame[k].containing_block >= 0 && static_cast<size_t>(im.frame[k].containing_block) < root) ||
          (k > root && im.frame[k].position_kind == Position::Pinned)) {
        rec.self_contained = false;
        break;
      }
    }
  }
  std::erase_if(im.memos, [&](const auto& m) { return m.second.frame != im.generation; });
  tree_.memos.clear();
  for (const auto& p : flat.placed) {
    if (!p.keepable) continue;
    auto it = im.memos.find(p.hash);
    if (it != im.memos.end() && it->second.self_contained) tree_.memos.push_back({p.node, p.hash, p.taken != nullptr});
  }

  // Which form of a text leaf shows: the first whose natural width fits the width its box got
  // (with the half pixel of slack the painters give), else the last, cut with "…".
  auto fitting_form = [&](const detail::FrameNode& f) -> uint8_t {
    const size_t forms = std::min<size_t>(f.element->text_forms(), 255);
    if (forms < 2) return 0;
    const TextStyle& style = tree_.text_styles[static_cast<size_t>(f.text_style)];
    const size_t k = detail::first_fitting_form(*f.element, text_, style, f.size.width - f.inset_w + 0.5f);
    return static_cast<uint8_t>(std::min(k, forms - 1));
  };

  // A vertical scroll area scrolled away from its top keeps its content where it was on the
  // screen when the room its pinned children take changes: its offset moves by as much as the
  // first child not pinned moved in the flow (see Element::pinned_top()).
  auto keep_content_under_pinned = [&im](const detail::FrameNode& area, float& offset_y) {
    bool after_pinned = false;
    int first = area.first_flow;
    for (; first >= 0 && im.frame[static_cast<size_t>(first)].position_kind == Position::Pinned;
         first = im.frame[static_cast<size_t>(first)].next_flow) {
      after_pinned = true;
    }
    if (first < 0) {
      im.flow_starts.erase(area.id_hash);
      return;
    }
    const float y = im.frame[static_cast<size_t>(first)].position.y;
    auto [last, fresh] = im.flow_starts.try_emplace(area.id_hash, Impl::FlowStart{y, after_pinned});
    if (!fresh && offset_y > 0 && (after_pinned || last->second.after_pinned)) offset_y += y - last->second.y;
    last->second = {y, after_pinned};
  };

  // Window coordinates, clips and scroll offsets, parents before children.
  const size_t n = im.frame.size();
  tree_.nodes.resize(n);
  std::vector<Bounds>& child_clip = im.child_clip;  // every entry is set before it is read
  std::vector<int>& child_clip_owner = im.child_clip_owner;
  std::vector<int>& custom_nodes = im.custom_nodes;
  child_clip.resize(n);
  child_clip_owner.resize(n);
  custom_nodes.clear();
  for (size_t i = 0; i < n; ++i) {
    const detail::FrameNode& f = im.frame[i];
    LayoutNode& out = tree_.nodes[i];
    out.element = f.element;
    out.parent = f.parent;
    out.end = f.end;
    out.id_hash = f.id_hash;
    out.text_style = f.text_style;

    Point origin{0, 0};
    if (f.parent < 0) {
      out.clip = {0, 0, viewport_.width, viewport_.height};
      out.clip_owner = -1;
    } else {
      const size_t ref = static_cast<size_t>(f.position_kind == Position::Absolute ? f.containing_block : f.parent);
      const LayoutNode& r = tree_.nodes[ref];
      const float shift_x = im.frame[ref].scrolls_from_end ? r.scroll_offset.x : -r.scroll_offset.x;
      origin = {r.bounds.x + shift_x, r.bounds.y - r.scroll_offset.y};
      out.clip = child_clip[ref];
      out.clip_owner = child_clip_owner[ref];
    }
    float x = origin.x + f.position.x, y = origin.y + f.position.y;
    if (f.position_kind == Position::Relative && f.parent >= 0) {
      const Size ps = im.frame[static_cast<size_t>(f.parent)].size;
      const Edges<Length>& inset = f.style->inset;
      if (auto l = inset.left.resolve(ps.width)) {
        x += *l;
      } else if (auto r = inset.right.resolve(ps.width)) {
        x -= *r;
      }
      if (auto t = inset.top.resolve(ps.height)) {
        y += *t;
      } else if (auto b = inset.bottom.resolve(ps.height)) {
        y -= *b;
      }
    }
    if (f.position_kind == Position::Pinned && f.parent >= 0) {
      const detail::FrameNode& area = im.frame[static_cast<size_t>(f.parent)];
      if (area.overflow_y == Overflow::Scroll) {
        const LayoutNode& a = tree_.nodes[static_cast<size_t>(f.parent)];
        const float inset = f.style->inset.top.resolve(area.size.height).value_or(area.padding.top);
        y = std::max(y, a.bounds.y + area.style->border_widths.top + inset);
      }
    }
    out.bounds = {x, y, f.size.width, f.size.height};
    out.reach = out.visible();  // grows by the subtree below
    if (f.kind == ElementKind::Custom) custom_nodes.push_back(static_cast<int>(i));
    out.text_form = f.kind != ElementKind::Text ? 0 : f.text_form_decided ? f.text_form : fitting_form(f);

    out.scroll_offset = {};
    out.content_size = f.content_size;
    out.hovered = out.pressed = false;
    if (f.id_hash != 0) {
      out.hovered = im.hovered.count(f.id_hash) != 0;
      out.pressed = im.pressed.count(f.id_hash) != 0;
    }
    child_clip_owner[i] = out.clip_owner;
    child_clip[i] = out.clip;
    if (f.overflow_x == Overflow::Visible && f.overflow_y == Overflow::Visible) continue;
    // Scrolling: the kept offset, clamped to what the content allows.
    const Style& s = *f.style;
    const bool scroll_x = f.overflow_x == Overflow::Scroll, scroll_y = f.overflow_y == Overflow::Scroll;
    if ((scroll_x || scroll_y) && f.id_hash != 0) {
      const Bounds padding_box{x + s.border_widths.left, y + s.border_widths.top,
                               std::max(0.0f, f.size.width - s.border_widths.left - s.border_widths.right),
                               std::max(0.0f, f.size.height - s.border_widths.top - s.border_widths.bottom)};
      Point kept{};
      if (auto it = im.scroll.find(f.id_hash); it != im.scroll.end()) kept = it->second;
      if (scroll_y) keep_content_under_pinned(f, kept.y);
      float max_x = std::max(0.0f, f.content_size.width - padding_box.width);
      float max_y = std::max(0.0f, f.content_size.height - padding_box.height);
      out.scroll_offset = {scroll_x ? std::clamp(kept.x, 0.0f, max_x) : 0.0f, scroll_y ? std::clamp(kept.y, 0.0f, max_y) : 0.0f};
      im.scroll[f.id_hash] = out.scroll_offset;
    }
    child_clip[i] = out.clip.intersect(overflow_clip(out.bounds, s).rect);
    child_clip_owner[i] = static_cast<int>(i);
  }
  // Scroll areas no longer shown lose their offsets: a dialog opened again starts at its top.
  if (!im.flow_starts.empty()) {
    std::erase_if(im.flow_starts, [&](const auto& kept) { return im.node_of(kept.first) < 0; });
  }
  if (!im.scroll.empty()) {
    std::erase_if(im.scroll, [&](const auto& kept) { return im.node_of(kept.first) < 0; });
    if (im.bar_drag && im.node_of(im.bar_drag->area) < 0) im.bar_drag.reset();
  }
  // What each subtree shows, children before parents (they come later in paint order).
  for (size_t i = n; i-- > 1;) {
    LayoutNode& node = tree_.nodes[i];
    LayoutNode& up = tree_.nodes[static_cast<size_t>(node.parent)];
    up.reach = up.reach.unite(node.reach);
  }
  for (const auto& d : duplicates)
    duplicate_ids_.push_back(id_path(tree_.nodes[static_cast<size_t>(d.second)]));
  im.retired = Element();

  // Prepaint of custom elements, in paint order.
  for (int i : custom_nodes) {
    const LayoutNode& node = tree_.nodes[static_cast<size_t>(i)];
    if (node.element->custom_element()) node.element->custom_element()->prepaint(node.bounds, *this);
  }

  // The new layout may have moved things under a resting pointer.
  if (im.pointer) {
    std::set<uint64_t> now;
    int hit = tree_.hit_test(*im.pointer);
    for (int c : im.chain(tree_, hit)) {
      const LayoutNode& ln = tree_.nodes[static_cast<size_t>(c)];
      if (ln.id_hash != 0 && ln.element->hover_style() != nullptr) now.insert(ln.id_hash);
    }
    if (now != im.hovered) {
      im.hovered = std::move(now);
      request_redraw();
    }
  }
  return tree_;
}

std::string Window::id_path(const LayoutNode& node) const {
  std::vector<const std::string*> ids;
  if (node.element->element_id().empty()) return "";
  for (int n = static_cast<int>(&node - tree_.nodes.data()); n >= 0; n = tree_.nodes[static_cast<size_t>(n)].parent) {
    const std::string& id = tree_.nodes[static_cast<size_t>(n)].element->element_id();
    if (!id.empty()) ids.push_back(&id);
  }
  std::string out;
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += **it;
  }
  return out;
}

// --- Pointer input ------------------------------------------------------------------------

namespace {

struct Call {
  int node;
  MouseListener fn;
};

}  // namespace

static bool run_listeners(Window& w, App& app, const LayoutTree& tree, const std::vector<int>& nodes, ListenerKind kind,
                          std::optional<MouseButton> button, const MouseEvent& ev, bool bubbling) {
  std::vector<Call> calls;
  for (int n : nodes) {
    for (const auto& l : tree.nodes[static_cast<size_t>(n)].element->listeners()) {
      if (matches(l, kind, button)) calls.push_back({n, l.fn});
    }
  }
  if (calls.empty()) return false;
  EventContext cx(w, app);
  int current = calls.front().node;
  for (auto& c : calls) {
    if (c.node != current) {
      if (bubbling && cx.propagation_stopped()) break;
      current = c.node;
    }
    c.fn(ev, cx);
  }
  return true;
}

namespace {

// The bar of a scroll area under `p` (with its reach beside it), innermost area first.
struct BarHit {
  int node = -1;
  ScrollBar bar;
};

std::optional<BarHit> bar_at(const LayoutTree& tree, const std::vector<int>& path, Point p) {
  for (int c : path) {
    const LayoutNode& ln = tree.nodes[static_cast<size_t>(c)];
    if (ln.id_hash == 0) continue;
    const ScrollBars bars = scroll_bars(ln, tree.right_to_left);
    for (const auto& bar : {bars.vertical, bars.horizontal}) {
      if (!bar) continue;
      const Bounds reach = bar->track.grown(kScrollBarReach).intersect(ln.visible());
      if (reach.contains(p)) return BarHit{c, *bar};
    }
  }
  return std::nullopt;
}

}  // namespace

bool Window::pointer_down(Point p, MouseButton button, Modifiers mods, int click_count) {
  if (!input_passes()) return false;
  Impl& im = *impl_;
  im.pointer = p;
  const std::vector<int> path = im.chain(tree_, tree_.hit_test(p));
  if (button == MouseButton::Left) {
    if (auto hit = bar_at(tree_, path, p)) {
      const LayoutNode& ln = tree_.nodes[static_cast<size_t>(hit->node)];
      const ScrollBar& bar = hit->bar;
      const float at = bar.horizontal ? p.x : p.y;
      const float start = bar.horizontal ? bar.thumb.x : bar.thumb.y;
      const float length = bar.horizontal ? bar.thumb.width : bar.thumb.height;
      float grab = at - start;
      if (grab < 0 || grab > length) {
        // Off the thumb: it jumps to centre under the pointer, and is held there.
        grab = length / 2;
        Point next = ln.scroll_offset;
        (bar.horizontal ? next.x : next.y) = offset_for_thumb(bar, at - grab, scrolls_from_end(ln.style()));
        im.scroll[ln.id_hash] = next;
        request_redraw();
      }
      im.bar_drag = Impl::BarDrag{ln.id_hash, bar.horizontal, grab};
      return true;
    }
  }
  bool changed = false;
  if (button == MouseButton::Left) {
    std::set<uint64_t> now;
    bool styled = false;
    im.press_paths.clear();
    for (int c : path) {
      const LayoutNode& ln = tree_.nodes[static_cast<size_t>(c)];
      if (ln.id_hash == 0) continue;
      now.insert(ln.id_hash);
      im.press_paths.push_back(ln.id_hash);
      styled = styled || ln.element->active_style() != nullptr;
    }
    im.press_nodes = path;
    im.press_generation = im.generation;
    im.left_held = true;
    if (now != im.pressed) {
      im.pressed = std::move(now);
      if (styled) {
        request_redraw();
        changed = true;
      }
    }
  }
  MouseEvent ev{p, button, mods, click_count, im.left_held};
  return run_listeners(*this, app_, tree_, path, ListenerKind::MouseDown, button, ev, true) || changed;
}

bool Window::pointer_up(Point p, MouseButton button, Modifiers mods) {
  Impl& im = *impl_;
  im.pointer = p;
  const std::vector<int> path = im.chain(tree_, tree_.hit_test(p));
  bool changed = false;
  if (button == MouseButton::Left && im.bar_drag) {
    im.bar_drag.reset();
    return true;
  }
  if (button == MouseButton::Left) {
    im.left_held = false;
    im.press_paths.clear();
    im.press_nodes.clear();
    if (!im.pressed.empty()) {
      bool styled = false;
      for (const auto& ps : im.pressed) {
        int at = im.node_of(ps);
        if (at >= 0 && tree_.nodes[static_cast<size_t>(at)].element->active_style() != nullptr) styled = true;
      }
      im.pressed.clear();
      if (styled) {
        request_redraw();
        changed = true;
      }
    }
  }
  MouseEvent ev{p, button, mods, 1, false};
  bool ran = run_listeners(*this, app_, tree_, path, ListenerKind::MouseUp, button, ev, true);
  std::vector<int> outside;
  for (int i = static_cast<int>(tree_.nodes.size()) - 1; i >= 0; --i) {
    if (std::find(path.begin(), path.end(), i) == path.end()) outside.push_back(i);
  }
  ran = run_listeners(*this, app_, tree_, outside, ListenerKind::MouseUpOutside, button, ev, false) || ran;
  return ran || changed;
}

bool Window::pointer_move(Point p, Modifiers mods) {
  Impl& im = *impl_;
  im.pointer = p;
  if (im.bar_drag) {
    const int at = im.node_of(im.bar_drag->area);
    if (at < 0) return false;
    const LayoutNode& ln = tree_.nodes[static_cast<size_t>(at)];
    const ScrollBars bars = scroll_bars(ln, tree_.right_to_left);
    const std::optional<ScrollBar>& bar = im.bar_drag->horizontal ? bars.horizontal : bars.vertical;
    if (!bar) return false;
    Point next = im.scroll.count(ln.id_hash) != 0 ? im.scroll[ln.id_hash] : ln.scroll_offset;
    const float start = (bar->horizontal ? p.x : p.y) - im.bar_drag->grab;
    (bar->horizontal ? next.x : next.y) = offset_for_thumb(*bar, start, scrolls_from_end(ln.style()));
    im.scroll[ln.id_hash] = next;
    request_redraw();
    return true;
  }
  std::vector<int> path = im.chain(tree_, tree_.hit_test(p));
  std::set<uint64_t> now;
  for (int c : path) {
    const LayoutNode& ln = tree_.nodes[static_cast<size_t>(c)];
    if (ln.id_hash != 0 && ln.element->hover_style() != nullptr) now.insert(ln.id_hash);
  }
  bool changed = false;
  if (now != im.hovered) {
    im.hovered = std::move(now);
    request_redraw();
    changed = true;
  }
  // A held press keeps receiving moves where it began.
  if (im.left_held) {
    std::vector<int> origin;
    if (im.press_generation == im.generation) {
      origin = im.press_nodes;
    } else {
      for (const auto& ps : im.press_paths) {
        if (int at = im.node_of(ps); at >= 0) origin.push_back(at);
      }
    }
    for (int o : origin) {
      if (std::find(path.begin(), path.end(), o) == path.end()) path.push_back(o);
    }
  }
  MouseEvent ev{p, MouseButton::Left, mods, 0, im.left_held};
  return run_listeners(*this, app_, tree_, path, ListenerKind::MouseMove, std::nullopt, ev, false) || changed;
}

bool Window::pointer_leave() {
  Impl& im = *impl_;
  im.pointer.reset();
  if (im.hovered.empty()) return false;
  im.hovered.clear();
  request_redraw();
  return true;
}

bool Window::scroll(Point p, float dx, float dy, Modifiers mods) {
  Impl& im = *impl_;
  if (mods.shift && dx == 0) std::swap(dx, dy);
  if (dx == 0 && dy == 0) return false;
  for (int c : im.chain(tree_, tree_.hit_test(p))) {
    const LayoutNode& ln = tree_.nodes[static_cast<size_t>(c)];
    const Style& s = ln.style();
    if (ln.id_hash == 0) continue;
    const float view_w = ln.bounds.width - s.border_widths.left - s.border_widths.right;
    const float view_h = ln.bounds.height - s.border_widths.top - s.border_widths.bottom;
    const float max_x = std::max(0.0f, ln.content_size.width - view_w);
    const float max_y = std::max(0.0f, ln.content_size.height - view_h);
    const bool scroll_x = s.overflow_x == Overflow::Scroll, scroll_y = s.overflow_y == Overflow::Scroll;
    if (!scroll_x && !scroll_y) continue;
    // Start from the kept offset, which wheel events since the last frame may already have
    // moved, clamped to the content size the last frame knew.
    Point kept = ln.scroll_offset;
    if (auto it = im.scroll.find(ln.id_hash); it != im.scroll.end()) kept = it->second;
    const Point off{scroll_x ? std::clamp(kept.x, 0.0f, max_x) : 0.0f, scroll_y ? std::clamp(kept.y, 0.0f, max_y) : 0.0f};
    Point next = off;
    // A wheel turned right moves the view right: toward the start of an area that scrolls from
    // the end.
    if (scroll_x && dx != 0) next.x = std::clamp(scrolls_from_end(s) ? off.x - dx : off.x + dx, 0.0f, max_x);
    if (scroll_y && dy != 0) next.y = std::clamp(off.y + dy, 0.0f, max_y);
    // A plain wheel over a row that scrolls only sideways moves it on in its reading order.
    if (scroll_x && !scroll_y && dx == 0 && dy != 0) next.x = std::clamp(off.x + dy, 0.0f, max_x);
    if (next == off) continue;  // cannot move this way: the next area out gets the wheel
    im.scroll[ln.id_hash] = next;
    request_redraw();
    return true;
  }
  return false;
}

Cursor Window::cursor() const {
  if (!impl_->pointer) return Cursor::Default;
  for (int c : impl_->chain(tree_, tree_.hit_test(*impl_->pointer))) {
    if (auto cur = tree_.nodes[static_cast<size_t>(c)].style().cursor) return *cur;
  }
  return Cursor::Default;
}

// --- Window controls ----------------------------------------------------------------------

void Window::minimize() {
  if (controls_) controls_->minimize();
}
void Window::toggle_maximize() {
  if (controls_) controls_->toggle_maximize();
}
bool Window::is_maximized() const { return controls_ && controls_->is_maximized(); }
void Window::close() {
  if (close_handler_) {
    close_handler_();
  } else {
    close_now();
  }
}
void Window::close_now() {
  if (controls_) controls_->close();
}
std::function<void()> Window::closer() const {
  return [controls = std::weak_ptr<WindowControls>(controls_)] {
    if (auto held = controls.lock()) held->close();
  };
}
void Window::begin_move() {
  if (controls_) controls_->begin_move();
}
void Window::set_backdrop(WindowBackdrop backdrop) {
  if (controls_) controls_->set_backdrop(backdrop);
}

// --- Queries ------------------------------------------------------------------------------

const LayoutNode* Window::find(std::string_view id) const {
  if (id.find('/') != std::string_view::npos) {
    int at = impl_->node_of(hash_of_path(id));
    return at < 0 ? nullptr : &tree_.nodes[static_cast<size_t>(at)];
  }
  for (const auto& n : tree_.nodes) {
    if (n.element->element_id() == id) return &n;
  }
  return nullptr;
}

std::optional<Bounds> Window::bounds_of(std::string_view id) const {
  const LayoutNode* n = find(id);
  if (n == nullptr) return std::nullopt;
  return n->bounds;
}

std::optional<std::string> Window::text_of(std::string_view id) const {
  const LayoutNode* n = find(id);
  if (n == nullptr) return std::nullopt;
  std::string out;
  const size_t first = static_cast<size_t>(n - tree_.nodes.data());
  for (size_t i = first; i < static_cast<size_t>(n->end); ++i) {
    const Element& e = *tree_.nodes[i].element;
    if (e.kind() != ElementKind::Text) continue;
    if (!out.empty()) out += '\n';
    out += tree_.nodes[i].shown_text();
  }
  return out;
}

const Style* Window::style_of(std::string_view id) const {
  const LayoutNode* n = find(id);
  return n == nullptr ? nullptr : &n->style();
}

std::optional<TextStyle> Window::text_style_of(std::string_view id) const {
  const LayoutNode* n = find(id);
  if (n == nullptr) return std::nullopt;
  return tree_.text_style(*n);
}

bool Window::press(std::string_view id, MouseButton button) {
  const LayoutNode* n = find(id);
  if (n == nullptr) return false;
  Bounds v = n->visible();
  if (v.empty()) return false;
  Point c = v.center();
  pointer_down(c, button);
  pointer_up(c, button);
  return true;
}

bool Window::hover(std::string_view id) {
  const LayoutNode* n = find(id);
  if (n == nullptr) return false;
  Bounds v = n->visible();
  if (v.empty()) return false;
  pointer_move(v.center());
  return true;
}

Point Window::scroll_offset(std::string_view id_path) const {
  auto it = impl_->scroll.find(hash_of_path(id_path));
  return it == impl_->scroll.end() ? Point{} : it->second;
}

void Window::set_scroll_offset(std::string_view id_path, Point offset) {
  impl_->scroll[hash_of_path(id_path)] = offset;
  request_redraw();
}

}  // namespace velto::ui
