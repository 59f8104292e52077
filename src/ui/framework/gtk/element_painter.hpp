#pragma once
// Paints a laid-out frame into a GtkSnapshot, node by node in paint order: opacity, shadows,
// background, border, content (text, canvas, image, custom element), then the clip that the
// node's overflow puts around its descendants.

#include <gtk/gtk.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ui/framework/gtk/image_cache.hpp"
#include "ui/framework/gtk/snapshot_paint.hpp"
#include "ui/framework/gtk/text_system.hpp"
#include "ui/framework/layout.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui::gtk {

// The style a node paints with: its own, then the hover and pressed overrides that apply.
Style painted_style(const LayoutNode& node);

// A text of the laid-out frame as the painter draws it: its node, the box it is laid out in,
// the clip it is painted under and the lines it draws there (see PangoTextSystem::drawn_lines).
struct DrawnText {
  int node = -1;
  Bounds box;
  Bounds clip;
  std::vector<Bounds> lines;
};
// Every text of window.layout() with the lines a frame draws of it (none of a text out of sight).
std::vector<DrawnText> drawn_texts(const Window& window, PangoTextSystem& text);

// The painted nodes of memo subtrees (LayoutTree::memos), kept from frame to frame. A subtree
// taken again from the last frame, at the same places, with the same clips, scroll offsets and
// hover and press state in every node, appends the node it was painted as before: the painter
// does not walk it, and GTK sees at once that nothing in it changed. Pixels are the same as a
// subtree painted anew.
//
// What a kept node holds of the painter's caches (its pictures, drawn paths and painted text
// nodes) stays in them while the node is reused: the subtree painted anew later (hovered,
// moved) finds them as they were, and no picture is decoded again for it.
class KeptSubtrees {
 public:
  KeptSubtrees() = default;
  ~KeptSubtrees();
  KeptSubtrees(const KeptSubtrees&) = delete;
  KeptSubtrees& operator=(const KeptSubtrees&) = delete;

  // Call after each frame: drops the subtrees the frame did not paint.
  void end_frame();
  // How many subtrees the last frame appended as kept.
  size_t reused() const { return reused_; }

  // What painting reads of a subtree's nodes from the layout, besides their elements (places,
  // clips, scroll offsets and extents, clip owners, hover and press), digested into 128 bits.
  struct Places {
    uint64_t a = 0, b = 0;
    bool operator==(const Places&) const = default;
  };
  // What painting a subtree took from the painter's caches.
  struct Holds {
    std::vector<uint64_t> pictures;                 // ImageCache keys
    std::vector<const GskRenderNode*> paths;        // KeptPaths nodes
    std::vector<PangoTextSystem::NodeKey> texts;    // painted text nodes
    void append(const Holds& other);
  };
  struct Entry {
    GskRenderNode* node = nullptr;  // null: the subtree paints nothing
    Places places;
    Holds holds;
    uint64_t used = 0;
  };

  static Places places_of(const LayoutTree& tree, int root);
  // The entry to append for memo `m`, when it may be: taken, painted last frame, unchanged places.
  const Entry* reusable(const LayoutTree& tree, const MemoSubtree& m);
  // Whether a capture of `path` may be kept (the first of its path in this frame).
  bool may_store(uint64_t path) const;
  // Keeps `node` (ownership passes) as what `path` painted, holding `holds`.
  void store(uint64_t path, GskRenderNode* node, Places places, Holds holds);
  void mark_reused(uint64_t path);

 private:
  std::unordered_map<uint64_t, Entry> entries_;
  uint64_t frame_ = 1;
  size_t reused_ = 0, reused_now_ = 0;
};

// Paints window.layout() (custom elements had their prepaint step in Window::draw). Canvas and
// custom element paths are drawn through `kept_paths` when given, else drawn anew; memo subtrees
// through `kept_subtrees` when given.
void paint_frame(GtkSnapshot* snapshot, Window& window, PangoTextSystem& text, ImageCache& images,
                 KeptPaths* kept_paths = nullptr, KeptSubtrees* kept_subtrees = nullptr);

// The GSK cursor name of an element cursor.
const char* cursor_name(Cursor cursor);

}  // namespace velto::ui::gtk
