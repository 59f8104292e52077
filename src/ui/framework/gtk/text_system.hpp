#pragma once
// The text system over Pango: measuring for layout, shaping single lines for text fields, and
// painting both into a GtkSnapshot. Families come from fontconfig ("Inter" and "Vazirmatn" once
// the embedded fonts are registered); symbols and emoji fall back to the system's fonts.

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/framework/geometry.hpp"
#include "ui/framework/gtk/line_breaking.hpp"
#include "ui/framework/gtk/whole_lines.hpp"
#include "ui/framework/text.hpp"

namespace velto::ui::gtk {

class PangoTextSystem final : public TextSystem {
 public:
  PangoTextSystem();
  ~PangoTextSystem() override;
  PangoTextSystem(const PangoTextSystem&) = delete;
  PangoTextSystem& operator=(const PangoTextSystem&) = delete;

  TextMetrics measure(std::string_view text, const TextStyle& style,
                      std::optional<float> wrap_width) override;
  float min_content_width(std::string_view text, const TextStyle& style) override;
  ShapedLine shape_line(std::string_view text, float font_size, std::span<const TextRun> runs) override;
  // A text shown whole measured from an estimate of its lines (see WholeLines), or at a width new
  // to it from its lines at another width, changes its height once the lines painted show it
  // otherwise: then this goes up.
  uint64_t measure_generation() const override { return measure_generation_; }
  bool measure_changed_since(std::string_view text, uint64_t generation) const override;
  // A long text in a shared buffer is hashed once, when it is first given, and known by its
  // address while the text system holds it (a frame or two past its last use).
  void share_text(const std::shared_ptr<const std::string>& text) override;

  // What a long text is known by besides its letters: std::hash of all of them (shown whole) or
  // of the start that decides what it shows. Tests put in one whose digests collide.
  using TextDigest = size_t (*)(std::string_view);
  static void set_text_digest(TextDigest digest);

  // Paints a text block laid out in `box` (width is the wrap and ellipsis width), its lines a
  // line height apart, aligned as the style says: left and right are literal edges for a text
  // kept to one line, while a wrapped text starts at the edge its own direction starts from
  // (the edge named only when it has no strong letter). Text whose lines lie wholly outside `visible`
  // (the clip it is painted under) adds nothing to the snapshot; a text shown whole is drawn
  // in its box (of the height its lines measured).
  void paint_text(GtkSnapshot* snapshot, std::string_view text, const TextStyle& style, const Bounds& box,
                  const Bounds& visible);
  // The lines paint_text draws `text` in (with the same arguments but the snapshot), in window
  // coordinates: each where it is drawn, as wide as its letters and a line height tall, one line
  // height below the one before. Lines left undrawn (out of `visible`) are not among them.
  std::vector<Bounds> drawn_lines(std::string_view text, const TextStyle& style, const Bounds& box,
                                  const Bounds& visible);
  // Paints a line from shape_line with its top left at `origin`, centred in `line_height`;
  // a line shaped elsewhere (no Pango data) paints nothing.
  static void paint_line(GtkSnapshot* snapshot, const ShapedLine& line, Point origin, float line_height);

  // Text of any length is laid out only as far as it can be seen: no layout is wider (without a
  // width) than kMaxShownWidth, nor taller (wrapped) than kMaxShownHeight (about a window), and
  // the text beyond is cut with an ellipsis. The text itself is never changed.
  static constexpr float kMaxShownWidth = 4096;
  static constexpr float kMaxShownHeight = 1024;
  // A text shown whole (TextStyle::whole) keeps this many lines: any text it can be given.
  static constexpr size_t kWholeLines = WholeLines::kMostLines;

  // The lines `text` is drawn in at `width` (wrapped in `style`), each as the characters of the
  // text it shows: without the direction marks, isolates and joiners added for drawing, nor the
  // white space and line break it ends in.
  std::vector<std::string> wrapped_lines(std::string_view text, const TextStyle& style, float width);

  // The lines a long text shown whole (TextStyle::whole) draws on lines [first, last) of a box
  // `width` wide measured at `box_lines` lines, as wrapped_lines gives them; a line not broken
  // yet is empty. Only as much of the text as these lines need is broken (see WholeLines).
  std::vector<std::string> whole_lines_in_sight(std::string_view text, const TextStyle& style, float width,
                                                size_t first, size_t last, size_t box_lines);
  // Texts up to this many bytes are broken whole when first measured.
  static constexpr size_t kBrokenAtOnce = 16 * 1024;
  // The lines of texts shown whole stay broken while frames use them; those no frame used in the
  // last two go, least recently used first, while all hold more than this many bytes.
  static constexpr size_t kKeptWholeBytes = 16 * 1024 * 1024;
  // How many lines of texts shown whole were broken, in all.
  size_t whole_lines_broken() const { return whole_lines_broken_; }
  // Lines in sight up to this far past the lines broken on from a line start are broken on
  // from there; further ones are broken from a new line start near where they are estimated.
  static constexpr size_t kLinesFar = WholeLines::kLinesFar;

  // Layouts are cached by text, style and width; call after each frame to drop, beyond
  // kKeptLayouts, the least recently used of those not used in the last two frames, and the
  // painted text nodes not used in the last one. A frame that lays out more than kMostLayouts
  // texts drops on the way, down to kKeptLayouts, what it can of the layouts it has not used
  // (nor painted nodes hold): what it used stays, and its nodes stay until it ends.
  void end_frame();
  static constexpr size_t kKeptLayouts = 4096;
  static constexpr size_t kMostLayouts = 8192;
  size_t cached_layouts() const { return cache_.size(); }
  // How many texts were laid out anew (not found laid out in the cache), in all.
  size_t layouts_made() const { return layouts_made_; }
  size_t cached_text_nodes() const { return nodes_.size(); }
  // How many text nodes were painted anew, in all.
  size_t text_nodes_painted() const { return nodes_painted_; }

  // What a painted text node is known by: its layout, colour and place.
  struct NodeKey {
    PangoLayout* layout = nullptr;
    float red = 0, green = 0, blue = 0, alpha = 0;
    float x = 0, y = 0;
    bool operator==(const NodeKey&) const = default;
  };
  // While `into` is set, the key of every text node paint_text appends is added to it.
  void record_into(std::vector<NodeKey>* into) { record_ = into; }
  // Counts the recorded text nodes, and the layouts they were painted from, as used this frame.
  void keep(std::span<const NodeKey> nodes);

  // What paint_text drew of one text, for checks of where texts land: the box it was laid out
  // in, the clip it was painted under, and each drawn line's ink and logical extents (window
  // coordinates). Lines left out because they lie out of sight are not listed.
  struct PaintedLine {
    Bounds ink;
    Bounds logical;
  };
  struct PaintedText {
    std::string head;  // the text's first characters (at most about 80 bytes)
    size_t size = 0;   // the text's length in bytes
    Bounds box;
    Bounds visible;
    TextStyle style;
    std::vector<PaintedLine> lines;
  };
  // While `into` is set, every text paint_text draws is added to it.
  void record_painted(std::vector<PaintedText>* into) { painted_ = into; }

  // The Pango context, made on first use (from the prepared fonts when there are some).
  PangoContext* context() const;

  // Starts making fonts ready on a worker thread: for each style, the fonts Pango matches to
  // its family, size and weight for the text of `sample` are loaded with their metrics. The
  // next text system to lay out text takes that font map (waiting
  // for the worker when it is not done yet), so a first frame in those styles finds its fonts
  // ready; other styles load as they would have. `first` (when given) runs on the worker
  // before anything else, for what the fonts need first (registering them), so that text
  // waits for it too; otherwise call once the fonts are registered. A call while one is
  // pending prepares nothing more and runs its `first` at once, on the calling thread.
  static void prepare_fonts(std::vector<TextStyle> styles, std::string sample,
                            std::function<void()> first = {});

 private:
  // A long text is known by its start, its length and a digest (of all of it when it is shown
  // whole, else of what it can show), so that a key never copies a megabyte.
  struct Key {
    std::string text;
    TextStyle style;
    int32_t width;  // Pango units, -1 for none
    size_t length = 0;
    size_t digest = 0;
    // A layout of some lines only: lines [from, to) of the box_lines a box shows. From
    // kWholeLines: a line of a text shown whole, drawn as it stands (`to` 1 in a text that reads
    // right to left).
    size_t from = 0, to = 0, box_lines = 0;
    // A long text shown whole: all of its letters (see whole_text), so that a key found by its
    // digest is confirmed by the text itself. Keys of one text mostly hold one buffer and
    // compare by its address.
    std::shared_ptr<const std::string> all;
    bool operator==(const Key& o) const;
  };
  Key key_of(std::string_view text, const TextStyle& style, int32_t width) const;
  // The buffer a key of `text`, a long text shown whole, holds, with the text's digest: a
  // shared buffer the text is (see share_text), without reading it; else the copy kept of a text
  // with its letters (compared with them), or a new copy.
  std::shared_ptr<const std::string> whole_text(std::string_view text, size_t& digest) const;
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    PangoLayout* layout = nullptr;
    uint64_t used = 0;
  };

  PangoLayout* layout_for(std::string_view text, const TextStyle& style, std::optional<float> width);
  // Drops layouts beyond kKeptLayouts while a frame lays out more than the cache has room for
  // (see end_frame).
  void make_room();
  // Drops, beyond kKeptLayouts, the least recently used layouts of those last used before
  // `frame` that no painted node holds.
  void drop_layouts_used_before(uint64_t frame);
  // Drops the broken lines of texts shown whole beyond kKeptWholeBytes (see there).
  void drop_whole_lines();
  // The layout of as much of `text` as the lines it can show need (see kMaxShownHeight).
  PangoLayout* build_layout(std::string_view text, const TextStyle& style, std::optional<float> width) const;
  // A layout of `shown` (text made ready to lay out, of a text that reads right to left when
  // `rtl`) with the style's attributes.
  // A wrapped layout starts at the edge the text's direction starts from, unless the text is
  // `neutral` (has no strong letter), which keeps to the edge the style names.
  PangoLayout* configured_layout(const std::string& shown, bool rtl, const TextStyle& style,
                                 std::optional<float> width, bool neutral = false) const;
  // A long text, or one holding a long unbroken run, wrapped at `width`: its lines are broken
  // from one shaping of as much of it as fills the lines that can be shown (see
  // line_breaking.hpp), each handed to Pango as a paragraph of its own. Lays out lines
  // [from, max_lines) only (the ones before are broken, not laid out); the last line ends in an
  // ellipsis when the text runs past it and `ellipsize` says so.
  PangoLayout* wrapped_long_layout(std::string_view text, const TextStyle& style, float width, size_t max_lines,
                                   size_t budget, size_t from = 0, bool ellipsize = true) const;
  // `count` lines of `text` broken from `from` at `width` (see break_lines in line_breaking.hpp).
  BrokenLines broken_lines(std::string_view text, bool rtl, const TextStyle& style, float width,
                           const LineStart& from, size_t count, size_t budget, size_t most) const;
  // What a font's lines are broken by: three of its average characters (how near a line's end
  // a break is looked at closely) and the hyphen a break inside a word adds.
  struct FontWidths {
    float approximate_char = 0;
    float hyphen = 0;
  };
  const FontWidths& font_widths(const TextStyle& style) const;
  float approximate_char_width(const TextStyle& style) const;
  float hyphen_width(const TextStyle& style) const;
  // The natural width of `line` (a piece of a text that reads right to left when `rtl`) laid out
  // on its own in the style.
  float line_natural_width(const std::string& line, bool rtl, const TextStyle& style) const;
  // Whether the text reads right to left (its first strong letter), for a long text not shown
  // whole from its start alone, worked out once.
  bool right_to_left(std::string_view text, const TextStyle& style) const;
  // The same as 1 (right to left), 0 (left to right) or -1 (no strong letter).
  int direction(std::string_view text, const TextStyle& style) const;
  // The lines a wrapped text shows at most.
  static size_t shown_lines(const TextStyle& style);
  // About how many bytes of `text` fill `extent` pixels of line, from the width of its start.
  size_t bytes_for_lines(std::string_view text, bool rtl, const TextStyle& style, float extent) const;
  // The metrics of a long wrapped text known, from its start alone, to fill every line that can
  // be shown (without a width: the widest line), measured without laying it out. Null when
  // that is not sure.
  std::optional<TextMetrics> overflowing_metrics(std::string_view text, const TextStyle& style,
                                                 std::optional<float> width) const;
  // What the lines of a long text shown whole are broken with (a few lines more than asked
  // are shaped for each stretch; see WholeLines).
  BreakLines line_breaker(std::string_view text, bool rtl, const TextStyle& style, float width) const;
  struct WholeEntry {
    WholeLines lines;
    uint64_t used = 0;
    size_t measured = 0;  // the lines the text was last measured at (0: not measured)
  };
  // The lines of a long text shown whole at `width`, kept for the text, style and width, with the
  // lines of a first frame broken; `key` is the text's key at that width, when already made.
  WholeEntry& whole_lines(std::string_view text, const TextStyle& style, float width);
  WholeEntry& whole_lines(Key key, std::string_view text, const TextStyle& style, float width);
  // Lines [first, last) of a box of `box_lines` lines, each as it is drawn, of `whole`, the lines
  // of `text` at `width`. When they show the text's height otherwise than it was measured at,
  // the measure generation goes up.
  std::vector<std::string_view> drawn_whole_lines(WholeEntry& whole, std::string_view text, const TextStyle& style,
                                                  float width, size_t first, size_t last, size_t box_lines);
  // The lines a text shown whole (`key` at `width`) is measured at without breaking it: at a width
  // it has no lines at, from its lines at the width an earlier frame measured it at. None when
  // it is to be broken.
  std::optional<size_t> estimated_whole_lines(const Key& key, float width);
  // Notes that a text shown whole (`key` at `width`) measured `lines`.
  void measured_whole(const Key& key, float width, size_t lines);
  // How many lines of `style` a box holds.
  static size_t lines_in(const Bounds& box, const TextStyle& style);
  // The same for a short text shown whole (laid out by Pango whole), by its measure.
  std::optional<TextMetrics> estimated_short_whole(const Key& key, float width, const TextStyle& style);
  void measured_short_whole(const Key& key, float width, const TextMetrics& m);
  // The layout of `line`, a line as it is drawn of a text shown whole (which reads right to left
  // when `rtl`), at `width`.
  PangoLayout* whole_line_layout(std::string_view line, bool rtl, bool neutral, const TextStyle& style,
                                 float width);
  // Appends the node `layout` paints in `color` with its top left at (x, y), kept from an earlier
  // frame when one of that layout, colour and place is (see NodeKey).
  // Its lines are drawn `line_height` apart.
  void append_text_node(GtkSnapshot* snapshot, PangoLayout* layout, const GdkRGBA& color, float x, float y,
                        float line_height);
  // Paints a long wrapped text laid out only as far as the lines in `visible`; one shown whole,
  // line by line.
  void paint_long_wrapped(GtkSnapshot* snapshot, std::string_view text, const TextStyle& style, const Bounds& box,
                          const Bounds& visible);
  // The narrowest width of a long text, from one shaping of the start that can be shown.
  float long_min_content_width(std::string_view text, const TextStyle& style);
  // The layout without a width when `text` is one paragraph whose natural width fits `width`:
  // wrapping or ellipsizing it there changes nothing, so one shaping serves every such width.
  // Null when it does not fit.
  PangoLayout* unwrapped_if_fits(std::string_view text, const TextStyle& style, float width);

  // The natural width of `piece`, a piece of `text` between two line-break opportunities
  // (the whole of it when it has none).
  float unwrapped_width(std::string_view piece, const TextStyle& style, std::string_view text);

  // Text painted again with the same layout, colour and place appends the node it was painted
  // as before: the frame is built without walking the layout, and GTK, finding the same node
  // where the last frame had it, sees at once that nothing there changed. An entry holds a
  // reference on its layout, so the address it is known by stays that layout's.
  struct NodeKeyHash {
    size_t operator()(const NodeKey& k) const;
  };
  struct NodeEntry {
    GskRenderNode* node = nullptr;  // null: the layout draws nothing
    uint64_t used = 0;
  };

  mutable PangoContext* context_ = nullptr;
  std::unordered_map<Key, Entry, KeyHash> cache_;
  // Shared buffers by their address, with their digest (see share_text), and the copies keys of
  // other long texts shown whole hold, by their digest; dropped at a frame's end once only
  // these tables hold them (a shared buffer unused for two frames).
  struct Shared {
    std::shared_ptr<const std::string> text;
    size_t digest = 0;
    uint64_t used = 0;
  };
  mutable std::unordered_map<const char*, Shared> shared_;
  mutable std::unordered_multimap<size_t, std::shared_ptr<const std::string>> copies_;
  void drop_whole_texts();
  std::unordered_map<NodeKey, NodeEntry, NodeKeyHash> nodes_;
  std::vector<NodeKey>* record_ = nullptr;
  std::vector<PaintedText>* painted_ = nullptr;
  // Adds the lines of `layout`, drawn with its top left at (x, y), to the painted text of the
  // paint_text call under way (the last one in painted_).
  void note_painted_lines(PangoLayout* layout, float x, float y, float line_height);
  size_t nodes_painted_ = 0;
  size_t layouts_made_ = 0;
  std::unordered_map<Key, float, KeyHash> min_widths_;
  std::unordered_map<Key, float, KeyHash> piece_widths_;  // words measured for min_widths_
  std::unordered_map<Key, TextMetrics, KeyHash> overflows_;  // measured by overflowing_metrics
  struct PairHash {
    size_t operator()(const std::pair<size_t, size_t>& p) const { return p.first * 31 ^ p.second; }
  };
  // Bytes per pixel of line of the starts of long texts (see bytes_for_lines).
  mutable std::unordered_map<Key, double, KeyHash> rates_;
  // Directions of long texts by length and digest of their start (1 right to left, 0 left to
  // right, -1 no strong letter there), and of those shown whole without a strong letter in their
  // start by length and digest of all of it.
  mutable std::unordered_map<std::pair<size_t, size_t>, int, PairHash> directions_;
  mutable std::unordered_map<std::pair<size_t, size_t>, int, PairHash> whole_directions_;
  std::unordered_map<Key, WholeEntry, KeyHash> whole_lines_;
  // Texts shown whole by key without their width (kAnyWidth): the pixels of line their lines
  // took (lines times width; a line's own width) when last measured, and in which frame.
  static constexpr int32_t kAnyWidth = -5;
  struct Extent {
    double extent = 0;
    uint64_t frame = 0;
  };
  std::unordered_map<Key, Extent, KeyHash> extents_;
  // The lines texts shown whole were measured at without being broken, by key.
  std::unordered_map<Key, size_t, KeyHash> estimates_;
  // Short texts shown whole as measured or painted, by key.
  std::unordered_map<Key, TextMetrics, KeyHash> short_whole_;
  uint64_t measure_generation_ = 0;
  // Notes that the measure of `text` changed: the measure generation goes up.
  void measure_changed(std::string_view text);
  // The texts whose measures changed, by their length and their first and last bytes (texts
  // alike there share a measure or not, so one changed counts for all of them): the generation
  // of the last change. Changes before `changes_known_from_` are forgotten.
  std::unordered_map<uint64_t, uint64_t> measure_changes_;
  uint64_t changes_known_from_ = 0;
  mutable size_t whole_lines_broken_ = 0;
  uint64_t frame_ = 1;
  size_t room_ = kMostLayouts;  // a frame that lays out a new text with this many cached makes room
};

}  // namespace velto::ui::gtk
