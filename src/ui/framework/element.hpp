#pragma once
// The element tree a view builds every frame.
//
//   div().id("wk-prev").flex_row().items_center().gap(rem(0.5)).padding(px(8))
//        .bg(palette.surface).rounded(12).cursor_pointer()
//        .hover({.background = palette.surface_alt})
//        .on_press([weak](const MouseEvent&, EventContext&) { ... })
//        .child(text("Previous"))
//
// Builder methods return the element as an rvalue so that chains move into their parent; on a
// named element, call them as statements (`row.child(x);`).
// Elements that share a parent never share an id; hover, pressed and scroll state are kept
// by the path of ids from the root.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ui/framework/block_cache.hpp"
#include "ui/framework/geometry.hpp"
#include "ui/framework/key_hooks.hpp"
#include "ui/framework/paint.hpp"
#include "ui/framework/style.hpp"

namespace velto::ui {

class App;
class Window;
class Element;

enum class MouseButton : uint8_t { Left, Right, Middle, Back, Forward };

struct Modifiers {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct MouseEvent {
  Point position;  // window coordinates
  MouseButton button = MouseButton::Left;
  Modifiers modifiers;
  int click_count = 1;
  bool button_held = false;  // move events: the left button is down
};

// Handed to pointer listeners while an event is dispatched.
class EventContext {
 public:
  EventContext(Window& window, App& app) : window_(window), app_(app) {}
  Window& window() { return window_; }
  App& app() { return app_; }
  // No listener of an enclosing element sees this event.
  void stop_propagation() { stopped_ = true; }
  bool propagation_stopped() const { return stopped_; }

 private:
  Window& window_;
  App& app_;
  bool stopped_ = false;
};

using MouseListener = std::function<void(const MouseEvent&, EventContext&)>;

enum class ElementKind : uint8_t { Box, Text, Canvas, Image, Custom, View };

enum class ImageFormat : uint8_t { Png, Jpeg, Webp, Svg };

// A picture's pixels, decoded beside the window: rows of 8-bit red, green, blue and alpha, the
// colours premultiplied by the alpha, `width * 4` bytes a row, top row first.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// An encoded picture; the host decodes it and caches the result by `key`. A picture whose
// pixels come with it (`decoded`) is drawn from those and never decoded while painting: a large
// photo takes a good part of a second to decode.
struct EncodedImage {
  ImageFormat format = ImageFormat::Png;
  std::vector<uint8_t> bytes;
  uint64_t key = 0;  // made from the bytes when built with make_image
  std::shared_ptr<const DecodedPicture> decoded;
};
std::shared_ptr<const EncodedImage> make_image(ImageFormat format, std::vector<uint8_t> bytes,
                                               std::shared_ptr<const DecodedPicture> decoded = nullptr);

// An element with its own layout request, prepaint and paint steps (the text field).
class CustomElement {
 public:
  virtual ~CustomElement() = default;
  // Adjusts the element's style before layout; `inherited` is the text style in force.
  virtual void request_layout(Style& style, const TextStyle& inherited, Window& window) {
    (void)style, (void)inherited, (void)window;
  }
  virtual void prepaint(const Bounds& bounds, Window& window) { (void)bounds, (void)window; }
  virtual void paint(const Bounds& bounds, Painter& painter, Window& window) = 0;
};

// What memo() hands the window: the key a subtree is built from and the build itself.
class MemoSource {
 public:
  virtual ~MemoSource() = default;
  // Whether `last`, the source the subtree standing at the same place was built from, has the
  // same build and the same key (and so would build the same subtree).
  virtual bool same_source(const MemoSource& last) const = 0;
  virtual Element build() const = 0;
};

enum class ListenerKind : uint8_t { MouseDown, MouseUp, MouseUpOutside, MouseMove };

struct Listener {
  ListenerKind kind;
  std::optional<MouseButton> button;  // nothing: any button (and move)
  MouseListener fn;
};

// An element's children, in order: a vector of elements whose storage comes from the block
// cache (block_cache.hpp), so building a frame's tree reuses the blocks the last one freed.
class ElementList {
 public:
  using value_type = Element;
  using size_type = size_t;
  using iterator = Element*;
  using const_iterator = const Element*;

  ElementList() = default;
  ElementList(ElementList&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
    o.data_ = nullptr;
    o.size_ = o.capacity_ = 0;
  }
  ElementList& operator=(ElementList&& o) noexcept;
  ElementList(const ElementList&) = delete;
  ElementList& operator=(const ElementList&) = delete;
  ~ElementList() {
    if (data_ != nullptr) release();
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  Element* begin() { return data_; }
  Element* end();
  const Element* begin() const { return data_; }
  const Element* end() const;
  Element& operator[](size_t i);
  const Element& operator[](size_t i) const;
  // Throws std::out_of_range past the end.
  const Element& at(size_t i) const;
  Element& at(size_t i);
  Element& front() { return (*this)[0]; }
  const Element& front() const { return (*this)[0]; }
  Element& back() { return (*this)[size_ - 1]; }
  const Element& back() const { return (*this)[size_ - 1]; }

  void push_back(Element&& e);
  void reserve(size_t n);
  void clear();

 private:
  // New storage for at least `n` elements (rounded up to fill its block); sets the capacity.
  Element* regrow(size_t n);
  void push_back_grown(Element&& e);
  void release() noexcept;

  Element* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

class Element {
 public:
  Element() = default;
  explicit Element(ElementKind kind) : kind_(kind) {}
  Element(Element&&) noexcept = default;
  // Safe for `e = std::move(e).child(...)`, where the builder hands back `e` itself.
  Element& operator=(Element&& o) noexcept;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  // --- Identity and children ---
  Element&& id(std::string id);
  Element&& child(Element&& child);
  Element&& children(std::vector<Element> children);
  // Adds the child when it holds one.
  Element&& child(std::optional<Element>&& child);

  // --- Flex container ---
  Element&& flex_row() { st().direction = FlexDirection::Row; return std::move(*this); }
  Element&& flex_col() { st().direction = FlexDirection::Column; return std::move(*this); }
  Element&& flex_row_reverse() { st().direction = FlexDirection::RowReverse; return std::move(*this); }
  Element&& direction(FlexDirection d) { st().direction = d; return std::move(*this); }
  Element&& flex_wrap() { st().wrap = true; return std::move(*this); }
  Element&& gap(Length g) { st().row_gap = g; st().column_gap = g; return std::move(*this); }
  Element&& gap_x(Length g) { st().column_gap = g; return std::move(*this); }
  Element&& gap_y(Length g) { st().row_gap = g; return std::move(*this); }
  Element&& justify(Justify j) { st().justify = j; return std::move(*this); }
  Element&& justify_start() { return justify(Justify::Start); }
  Element&& justify_center() { return justify(Justify::Center); }
  Element&& justify_end() { return justify(Justify::End); }
  Element&& justify_between() { return justify(Justify::SpaceBetween); }
  Element&& items(Align a) { st().align_items = a; return std::move(*this); }
  Element&& items_start() { return items(Align::Start); }
  Element&& items_center() { return items(Align::Center); }
  Element&& items_end() { return items(Align::End); }
  Element&& items_stretch() { return items(Align::Stretch); }
  // Centres children on both axes.
  Element&& center() { st().justify = Justify::Center; st().align_items = Align::Center; return std::move(*this); }

  // --- Flex item ---
  Element&& self_align(Align a) { st().align_self = a; return std::move(*this); }
  Element&& grow(float g = 1) { st().grow = g; return std::move(*this); }
  Element&& shrink(float s = 1) { st().shrink = s; return std::move(*this); }
  Element&& no_shrink() { st().shrink = 0; return std::move(*this); }
  Element&& basis(Length b) { st().basis = b; return std::move(*this); }
  // grow 1, shrink 1, basis 0.
  Element&& flex_1() { st().grow = 1; st().shrink = 1; st().basis = px(0); return std::move(*this); }

  // --- Size ---
  Element&& w(Length v) { st().width = v; return std::move(*this); }
  Element&& h(Length v) { st().height = v; return std::move(*this); }
  Element&& size(Length v) { st().width = v; st().height = v; return std::move(*this); }
  Element&& w_full() { return w(full()); }
  Element&& h_full() { return h(full()); }
  Element&& size_full() { return size(full()); }
  Element&& min_w(Length v) { st().min_width = v; return std::move(*this); }
  Element&& min_h(Length v) { st().min_height = v; return std::move(*this); }
  Element&& max_w(Length v) { st().max_width = v; return std::move(*this); }
  Element&& max_h(Length v) { st().max_height = v; return std::move(*this); }

  // --- Spacing ---
  Element&& padding(Length v) { st().padding = Edges<Length>::all(v); return std::move(*this); }
  Element&& padding(Edges<Length> v) { st().padding = v; return std::move(*this); }
  Element&& padding_x(Length v) { st().padding.left = v; st().padding.right = v; return std::move(*this); }
  Element&& padding_y(Length v) { st().padding.top = v; st().padding.bottom = v; return std::move(*this); }
  Element&& padding_top(Length v) { st().padding.top = v; return std::move(*this); }
  Element&& padding_right(Length v) { st().padding.right = v; return std::move(*this); }
  Element&& padding_bottom(Length v) { st().padding.bottom = v; return std::move(*this); }
  Element&& padding_left(Length v) { st().padding.left = v; return std::move(*this); }
  Element&& margin(Length v) { st().margin = Edges<Length>::all(v); return std::move(*this); }
  Element&& margin(Edges<Length> v) { st().margin = v; return std::move(*this); }
  Element&& margin_x(Length v) { st().margin.left = v; st().margin.right = v; return std::move(*this); }
  Element&& margin_y(Length v) { st().margin.top = v; st().margin.bottom = v; return std::move(*this); }
  Element&& margin_top(Length v) { st().margin.top = v; return std::move(*this); }
  Element&& margin_right(Length v) { st().margin.right = v; return std::move(*this); }
  Element&& margin_bottom(Length v) { st().margin.bottom = v; return std::move(*this); }
  Element&& margin_left(Length v) { st().margin.left = v; return std::move(*this); }

  // --- Position ---
  Element&& relative() { st().position = Position::Relative; return std::move(*this); }
  Element&& absolute() { st().position = Position::Absolute; return std::move(*this); }
  // A header that stays in sight while its parent, a vertical scroll area, scrolls:
  // - it takes the first place of the parent's flow wherever it stands among the children: put
  //   it last, so that it paints over what scrolls under it and takes the presses there;
  // - once the area has scrolled past its place, it stands at the area's top edge plus its top
  //   inset (none: the area's top padding), over the content;
  // - while the area is scrolled, the room it takes in the flow coming, changing or going moves
  //   the area's offset as much, so the content under it stays where it was on the screen; at
  //   the area's top it pushes the content down as any first child does.
  // It is the containing block of absolute descendants. Not for use inside a kept subtree.
  Element&& pinned_top() { st().position = Position::Pinned; return std::move(*this); }
  Element&& inset(Length v) { st().inset = Edges<Length>::all(v); return std::move(*this); }
  Element&& top(Length v) { st().inset.top = v; return std::move(*this); }
  Element&& right(Length v) { st().inset.right = v; return std::move(*this); }
  Element&& bottom(Length v) { st().inset.bottom = v; return std::move(*this); }
  Element&& left(Length v) { st().inset.left = v; return std::move(*this); }

  // --- Overflow ---
  Element&& overflow_hidden() { Style& s = st(); s.overflow_x = s.overflow_y = Overflow::Hidden; return std::move(*this); }
  Element&& overflow_x_hidden() { st().overflow_x = Overflow::Hidden; return std::move(*this); }
  Element&& overflow_y_hidden() { st().overflow_y = Overflow::Hidden; return std::move(*this); }
  Element&& overflow_y_scroll() { st().overflow_y = Overflow::Scroll; return std::move(*this); }
  Element&& overflow_x_scroll() { st().overflow_x = Overflow::Scroll; return std::move(*this); }

  // --- Visuals ---
  Element&& bg(Background b) { st().background = std::move(b); return std::move(*this); }
  Element&& border(float width) { st().border_widths = Edges<float>::all(width); return std::move(*this); }
  Element&& border(Edges<float> widths) { st().border_widths = widths; return std::move(*this); }
  Element&& border_top(float w) { st().border_widths.top = w; return std::move(*this); }
  Element&& border_right(float w) { st().border_widths.right = w; return std::move(*this); }
  Element&& border_bottom(float w) { st().border_widths.bottom = w; return std::move(*this); }
  Element&& border_left(float w) { st().border_widths.left = w; return std::move(*this); }
  Element&& border_color(Hsla c) { st().border_color = c; return std::move(*this); }
  Element&& rounded(float r) { st().corner_radii = Corners<float>::all(r); return std::move(*this); }
  Element&& rounded(Corners<float> r) { st().corner_radii = r; return std::move(*this); }
  Element&& shadow(std::vector<BoxShadow> s) { st().shadows = std::move(s); return std::move(*this); }
  Element&& opacity(float o) { st().opacity = o; return std::move(*this); }
  Element&& cursor(Cursor c) { st().cursor = c; return std::move(*this); }
  Element&& cursor_pointer() { return cursor(Cursor::Pointer); }

  // --- Text (inherited by everything below) ---
  Element&& font_family(std::string f) { st().text.set_family(std::move(f)); return std::move(*this); }
  Element&& text_size(float px_size) { st().text.set_size(px_size); return std::move(*this); }
  Element&& font_weight(int w) { st().text.set_weight(w); return std::move(*this); }
  Element&& text_color(Hsla c) { st().text.set_color(c); return std::move(*this); }
  Element&& line_height(LineHeight l) { st().text.set_line_height(l); return std::move(*this); }
  Element&& text_align(TextAlign a) { st().text.set_align(a); return std::move(*this); }
  Element&& text_center() { return text_align(TextAlign::Center); }
  // One line, cut with "…" at the available width.
  Element&& ellipsis() { st().text.set_ellipsis(true); st().text.set_wrap(false); return std::move(*this); }
  // Wrapped text shown with all its lines however tall, for a text inside a view that scrolls.
  Element&& shown_whole() { st().text.set_whole(true); return std::move(*this); }
  Element&& strikethrough(bool on = true) { st().text.set_strikethrough(on); return std::move(*this); }
  Element&& nowrap() { st().text.set_wrap(false); return std::move(*this); }

  // --- Interaction state (the element needs an id) ---
  Element&& hover(StyleOverride o);
  Element&& active(StyleOverride o);

  // --- Pointer listeners ---
  Element&& on_mouse_down(MouseButton button, MouseListener fn);
  // The left button pressed over the element: the pointer rule of every control.
  Element&& on_press(MouseListener fn) { return on_mouse_down(MouseButton::Left, std::move(fn)); }
  Element&& on_mouse_up(MouseButton button, MouseListener fn);
  // The button released while the pointer is outside the element.
  Element&& on_mouse_up_out(MouseButton button, MouseListener fn);
  // The pointer moved over the element, or anywhere while a press that began on it is held.
  Element&& on_mouse_move(MouseListener fn);
  // A left press inside this element reaches no enclosing element.
  Element&& stop_press_propagation();

  // --- Keyboard (window_input.hpp) ---
  // Keys go to this element and its ancestors while `handle` has focus; a left press on the
  // element gives it focus.
  Element&& track_focus(const FocusHandle& handle);
  // Bindings of `context` hold while the focus is on this element or inside it.
  Element&& key_context(std::string context);
  // fn(const A&, EventContext&) runs when an action of type A is dispatched to the focused path.
  template <class A, class F>
  Element&& on_action(F fn) {
    return add_action_listener(std::type_index(typeid(A)), [fn = std::move(fn)](const void* a, EventContext& cx) mutable {
      fn(*static_cast<const A*>(a), cx);
    });
  }
  Element&& add_action_listener(std::type_index type, std::function<void(const void*, EventContext&)> fn);

  Element&& style(Style s) { st() = std::move(s); return std::move(*this); }
  // Applies f(Element) -> Element when `condition` holds:
  //   .when(selected, [&](Element e) { return std::move(e).bg(palette.accent); })
  template <class F>
  Element&& when(bool condition, F f) {
    if (condition) *this = f(std::move(*this));
    return std::move(*this);
  }

  // --- Reading (layout, painters, tests) ---
  ElementKind kind() const { return kind_; }
  const std::string& element_id() const { return id_; }
  const Style& get_style() const { return style_ ? *style_ : default_style(); }
  Style& mutable_style() { return st(); }
  const StyleOverride* hover_style() const { return extras_ && extras_->hover ? &*extras_->hover : nullptr; }
  const StyleOverride* active_style() const { return extras_ && extras_->active ? &*extras_->active : nullptr; }
  const ElementList& child_elements() const { return children_; }
  ElementList& mutable_children() { return children_; }
  const std::vector<Listener>& listeners() const;
  // The text leaf's text (held by the element, or shared with whoever holds it: text_shared).
  const std::string& text_content() const {
    return extras_ && extras_->held_text ? *extras_->held_text : text_;
  }
  // The shared buffer a text leaf's text is held by (text_shared), or null.
  const std::shared_ptr<const std::string>& shared_text() const;
  // A text leaf's forms, longest first: its text, then the shorter forms it may take where the
  // text does not fit (see text_fitting()); form `i` past the last is the last.
  size_t text_forms() const;
  const std::string& text_form(size_t i) const;
  // The forms of the labels a fitting text changes form together with (itself among them; see
  // text_fitting_alike()), or null.
  const std::vector<std::vector<std::string>>* text_form_peers() const;
  const CanvasPaint& canvas_paint() const;
  const std::shared_ptr<const EncodedImage>& image_source() const;
  const std::shared_ptr<CustomElement>& custom_element() const;
  bool has_listener(ListenerKind kind) const;
  // Focus handle, key context and action listeners, or null.
  const KeyHooks* key_hooks() const;

  // Embedded views: produce the element in place of this one when the tree is built.
  const std::function<Element(Window&)>& view_render() const;
  // Memos (an embedded view too): the key and build of the subtree, or null.
  const std::shared_ptr<const MemoSource>& memo_source() const;

 private:
  friend Element text(std::string s);
  friend Element text_shared(std::shared_ptr<const std::string> s);
  friend Element text_fitting(std::vector<std::string> forms);
// Label `which` of `row`, a row of fitting texts in boxes of one width that change form together:
// a form shows only where every label's same form would fit, so the row reads alike (all whole
// weekday names or all short ones) instead of mixing them.
Element text_fitting_alike(std::shared_ptr<const std::vector<std::vector<std::string>>> row, size_t which);
  friend Element text_fitting_alike(std::shared_ptr<const std::vector<std::vector<std::string>>> row,
                                    size_t which);
  friend Element canvas(CanvasPaint paint);
  friend Element image(std::shared_ptr<const EncodedImage> source);
  friend Element custom(std::shared_ptr<CustomElement> element);
  friend Element view_element(std::function<Element(Window&)> render);
  friend Element memo_element(std::string id, std::shared_ptr<const MemoSource> source);

  // What only interactive elements, canvases, images, custom elements and embedded views
  // carry, kept out of line so that the many elements without any stay small to build and move.
  struct Extras {
    std::optional<StyleOverride> hover;
    std::optional<StyleOverride> active;
    std::vector<Listener> listeners;
    CanvasPaint canvas;
    std::shared_ptr<const EncodedImage> image;
    std::shared_ptr<CustomElement> custom;
    std::function<Element(Window&)> view;
    std::shared_ptr<const MemoSource> memo;
    std::unique_ptr<KeyHooks> keys;
    std::vector<std::string> shorter_texts;  // a fitting text's forms after the first
    std::shared_ptr<const std::vector<std::vector<std::string>>> form_peers;
    std::shared_ptr<const std::string> held_text;  // a text leaf's text held elsewhere (text_shared)
  };
  Extras& extras();

  // The style every element starts with (and a moved-from one has).
  static const Style& default_style();
  // The element's own style, made from the default on the first change.
  Style& st() {
    if (!style_) own_style();
    return *style_;
  }
  void own_style();

  ElementKind kind_ = ElementKind::Box;
  ElementList children_;
  detail::Pooled<Style> style_;  // none: the default style
  detail::Pooled<Extras> extras_;
  std::string id_;
  std::string text_;
};

inline Element* ElementList::end() { return data_ + size_; }
inline const Element* ElementList::end() const { return data_ + size_; }
inline Element& ElementList::operator[](size_t i) { return data_[i]; }
inline const Element& ElementList::operator[](size_t i) const { return data_[i]; }

inline void ElementList::push_back(Element&& e) {
  if (size_ < capacity_) {
    ::new (static_cast<void*>(data_ + size_)) Element(std::move(e));
    ++size_;
    return;
  }
  push_back_grown(std::move(e));
}

// A box with children.
inline Element div() { return Element(ElementKind::Box); }
// A text leaf, styled by the text properties in force.
Element text(std::string s);
// A text leaf showing `*s` without copying it, for a long text that something shared already
// holds (a title held by a shared list of records: `std::shared_ptr<const std::string>(list,
// &record.title)`). The element keeps the text alive as long as it stands, and nothing changes
// it meanwhile. Building a frame that shows a title of 50 MB so copies none of it, where
// text(title) would copy all of it on every build. Null: an empty text.
Element text_shared(std::shared_ptr<const std::string> s);
// A text leaf on one line that shows the first of `forms` (longest first) that fits the width
// its box gets, and the last cut with "…" where none does: a weekday name takes its short form
// before it is cut. It asks for the width of the first form and can shrink to nothing.
// The window tells which form shows (LayoutNode::shown_text()).
Element text_fitting(std::vector<std::string> forms);
// Label `which` of `row`, a row of fitting texts in boxes of one width that change form together:
// a form shows only where every label's same form would fit, so the row reads alike (all whole
// weekday names or all short ones) instead of mixing them.
Element text_fitting_alike(std::shared_ptr<const std::vector<std::vector<std::string>>> row, size_t which);
// A canvas painted by `paint` inside its laid-out bounds.
Element canvas(CanvasPaint paint);
// An image shown at the element's size.
Element image(std::shared_ptr<const EncodedImage> source);
// A custom element with its own layout request, prepaint and paint steps.
Element custom(std::shared_ptr<CustomElement> element);
// An element rendered when the tree is built (an embedded view; see view() in window.hpp).
Element view_element(std::function<Element(Window&)> render);

// A subtree built from `key` alone, and built again only when the key changes: a kept subtree.
// What a view author must know:
// - The build receives only the key, by its signature (a function, or a lambda without
//   captures, taking `const K&`): nothing it draws can come from state the key does not hold.
//   Put in the key copies (or shared immutable snapshots) of what the subtree shows, its
//   language, colours and the handles its listeners call; keys compare with ==.
// - When last frame had a memo at the same id path (the ids of the boxes around it, and `id`)
//   with the same build and a key equal to this one, the window takes that frame's subtree as
//   it stood instead of building it: its elements, and their layout while it gets the same
//   size; the painter appends the node it painted while it stands at the same places with the
//   same hover and press state. What that node holds of the painter's caches (decoded
//   pictures, drawn paths, painted text) stays cached meanwhile.
// - The subtree is built afresh whenever the pointer's hover or press state changed, and a
//   subtree holding embedded views or custom elements (their state is their own) is never kept.
// - Give each memo an id its siblings do not share: the id path is what finds last frame's.
// The subtree's root takes the id `id` (unless it is a memo itself).
// Each way of reusing a taken subtree pays on a key typed in quick capture (the whole shell on
// the week page, 2,900 elements, 13 kept subtrees; bench_week_view's BM_QuickCaptureKeyFrame,
// CPU time per frame, median of alternated runs with one way off, see kept_reuse.hpp): all on
// 0.54 ms; without copying the flattened nodes (so without the kept arrangement either) 2.2 to
// 2.9 ms; without appending the painted node 1.6 to 1.8 ms; without keeping the arrangement
// 1.0 ms. In the program (bench_interaction, cairo, six runs each) the key press's median frame
// is 3.9 ms with all on, against 7.5, 5.4 and 5.6 ms. A week step builds most of the page anew
// and shows no difference beyond the noise either way.
Element memo_element(std::string id, std::shared_ptr<const MemoSource> source);

template <class K>
Element memo(std::string id, K key, std::type_identity_t<Element (*)(const K&)> build) {
  struct Source final : MemoSource {
    Source(K k, Element (*f)(const K&)) : key(std::move(k)), fn(f) {}
    bool same_source(const MemoSource& last) const override {
      const auto* other = dynamic_cast<const Source*>(&last);
      return other != nullptr && other->fn == fn && other->key == key;
    }
    Element build() const override { return fn(key); }
    K key;
    Element (*fn)(const K&);
  };
  return memo_element(std::move(id), std::make_shared<Source>(std::move(key), build));
}

}  // namespace velto::ui
