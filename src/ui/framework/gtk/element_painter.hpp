#pragma once
// Paints a laid-out frame into a GtkSnapshot, node by node in paint order: opacity, shadows,
// background, border, content (text, canvas, image, custom element), then the clip that the
// node's overflow puts around its descendants.

#include <gtk/gtk.h>

#include "ui/framework/gtk/image_cache.hpp"
#include "ui/framework/gtk/snapshot_paint.hpp"
#include "ui/framework/gtk/text_system.hpp"
#include "ui/framework/layout.hpp"
#include "ui/framework/window.hpp"

namespace velto::ui::gtk {

// The style a node paints with: its own, then the hover and pressed overrides that apply.
Style painted_style(const LayoutNode& node);

// Paints window.layout() (custom elements had their prepaint step in Window::draw). Canvas and
// custom element paths are drawn through `kept_paths` when given, else drawn anew.
void paint_frame(GtkSnapshot* snapshot, Window& window, PangoTextSystem& text, ImageCache& images,
                 KeptPaths* kept_paths = nullptr);

// The GSK cursor name of an element cursor.
const char* cursor_name(Cursor cursor);

}  // namespace velto::ui::gtk
