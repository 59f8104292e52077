/*
 * Implements the child list and the element builders. ElementList is a growable array whose
 * storage comes from the block cache; it builds elements in place and destroys them by hand, and
 * each of its moves takes the other list's storage before freeing its own. Element keeps its
 * rarely used parts in a pooled Extras, made on the first write. Its readers return shared empty
 * statics when an element has none. Free factory functions make the leaves of each kind and set
 * their payload in Extras.
 */
#include "ui/framework/element.hpp"

#include <algorithm>
#include <stdexcept>

#include "ui/framework/block_cache.hpp"

namespace velto::ui {

// --- ElementList --------------------------------------------------------------------------

ElementList& ElementList::operator=(ElementList&& o) noexcept {
  if (this == &o) return *this;
  // Taken before the old children go: `o` may live below one of them.
  Element* data = o.data_;
  const uint32_t size = o.size_, capacity = o.capacity_;
  o.data_ = nullptr;
  o.size_ = o.capacity_ = 0;
  release();
  data_ = data;
  size_ = size;
  capacity_ = capacity;
  return *this;
}

void ElementList::release() noexcept {
  if (data_ == nullptr) return;
  Element* data = data_;
  // The fields are cleared before the children are destroyed, so the list is already empty while
  // their destructors run.
  const size_t size = size_, capacity = capacity_;
  data_ = nullptr;
  size_ = capacity_ = 0;
  for (size_t k = 0; k < size; ++k) data[k].~Element();
  // This byte count rounds back to the allocated block's size. regrow set the capacity from the
  // rounded block, so capacity * sizeof(Element) lies between the size asked for and the block,
  // and rounding it gives the same block.
  detail::free_block(data, capacity * sizeof(Element));
}

const Element& ElementList::at(size_t i) const {
  if (i >= size_) throw std::out_of_range("ElementList::at");
  return data_[i];
}

Element& ElementList::at(size_t i) {
  if (i >= size_) throw std::out_of_range("ElementList::at");
  return data_[i];
}

Element* ElementList::regrow(size_t n) {
  // The capacity takes whatever the rounded block holds, so it can be larger than n.
  const size_t bytes = detail::block_size_for(n * sizeof(Element));
  auto* fresh = static_cast<Element*>(detail::allocate_block(bytes));
  capacity_ = static_cast<uint32_t>(bytes / sizeof(Element));
  return fresh;
}

void ElementList::push_back_grown(Element&& e) {
  Element* old = data_;
  const size_t size = size_, old_capacity = capacity_;
  // A first block holds a few children (most elements have one to three).
  Element* fresh = regrow(old_capacity == 0 ? 3 : old_capacity * 2);
  // Built in the new storage first: `e` may be one of ours.
  ::new (static_cast<void*>(fresh + size)) Element(std::move(e));
  // The moves are noexcept, so each old element is moved and destroyed in turn without a
  // half-moved list to undo.
  for (size_t k = 0; k < size; ++k) {
    ::new (static_cast<void*>(fresh + k)) Element(std::move(old[k]));
    old[k].~Element();
  }
  // old is null only on the first growth, when there is no block to hand back.
  if (old != nullptr) detail::free_block(old, old_capacity * sizeof(Element));
  data_ = fresh;
  // The size grows only after every old element is in place, with the new one at the old size's
  // index.
  size_ = static_cast<uint32_t>(size + 1);
}

void ElementList::reserve(size_t n) {
  // Never shrinks, and it leaves the size as it is.
  if (n <= capacity_) return;
  Element* old = data_;
  const size_t size = size_, old_capacity = capacity_;
  Element* fresh = regrow(n);
  for (size_t k = 0; k < size; ++k) {
    ::new (static_cast<void*>(fresh + k)) Element(std::move(old[k]));
    old[k].~Element();
  }
  if (old != nullptr) detail::free_block(old, old_capacity * sizeof(Element));
  data_ = fresh;
}

void ElementList::clear() { release(); }

// --- Element ------------------------------------------------------------------------------

Element& Element::operator=(Element&& o) noexcept {
  if (this == &o) return *this;
  kind_ = o.kind_;
  id_ = std::move(o.id_);
  style_ = std::move(o.style_);
  extras_ = std::move(o.extras_);
  text_ = std::move(o.text_);
  // Last: `o` may be one of the children this drops (an element replaced by its own child).
  children_ = std::move(o.children_);
  return *this;
}

// Made on the first write only, so an element that never sets hover, listeners or a leaf payload
// carries no Extras.
Element::Extras& Element::extras() {
  if (!extras_) extras_.emplace();
  return *extras_;
}

namespace {
// Returned by reference when an element has no Extras, so the readers build nothing.
const CanvasPaint kNoCanvas;
const std::shared_ptr<const EncodedImage> kNoImage;
const std::shared_ptr<CustomElement> kNoCustom;
const std::function<Element(Window&)> kNoView;
const std::shared_ptr<const MemoSource> kNoMemo;
const std::vector<Listener> kNoListeners;
// Never changed, and readable while statics are still being made or already gone.
constinit const Style kDefaultStyle{};
}  // namespace

const Style& Element::default_style() { return kDefaultStyle; }

// Starts from a default Style, which st() then edits.
void Element::own_style() { style_.emplace(); }

const CanvasPaint& Element::canvas_paint() const { return extras_ ? extras_->canvas : kNoCanvas; }
const std::shared_ptr<const EncodedImage>& Element::image_source() const {
  return extras_ ? extras_->image : kNoImage;
}
const std::shared_ptr<CustomElement>& Element::custom_element() const {
  return extras_ ? extras_->custom : kNoCustom;
}
const std::function<Element(Window&)>& Element::view_render() const {
  return extras_ ? extras_->view : kNoView;
}
const std::shared_ptr<const MemoSource>& Element::memo_source() const {
  return extras_ ? extras_->memo : kNoMemo;
}
const std::vector<Listener>& Element::listeners() const {
  return extras_ ? extras_->listeners : kNoListeners;
}

Element&& Element::hover(StyleOverride o) {
  extras().hover = std::move(o);
  return std::move(*this);
}

Element&& Element::active(StyleOverride o) {
  extras().active = std::move(o);
  return std::move(*this);
}

Element&& Element::id(std::string id) {
  id_ = std::move(id);
  return std::move(*this);
}

Element&& Element::child(Element&& child) {
  children_.push_back(std::move(child));
  return std::move(*this);
}

Element&& Element::child(std::optional<Element>&& child) {
  // An empty optional adds nothing.
  if (child) children_.push_back(std::move(*child));
  return std::move(*this);
}

Element&& Element::children(std::vector<Element> children) {
  // Reserves once for all of them, so the list grows at most once for the whole vector.
  children_.reserve(children_.size() + children.size());
  for (auto& c : children) children_.push_back(std::move(c));
  return std::move(*this);
}

Element&& Element::on_mouse_down(MouseButton button, MouseListener fn) {
  extras().listeners.push_back({ListenerKind::MouseDown, button, std::move(fn)});
  return std::move(*this);
}

Element&& Element::on_mouse_up(MouseButton button, MouseListener fn) {
  extras().listeners.push_back({ListenerKind::MouseUp, button, std::move(fn)});
  return std::move(*this);
}

Element&& Element::on_mouse_up_out(MouseButton button, MouseListener fn) {
  extras().listeners.push_back({ListenerKind::MouseUpOutside, button, std::move(fn)});
  return std::move(*this);
}

Element&& Element::on_mouse_move(MouseListener fn) {
  extras().listeners.push_back({ListenerKind::MouseMove, std::nullopt, std::move(fn)});
  return std::move(*this);
}

Element&& Element::stop_press_propagation() {
  // Adds a left-button mouse-down listener whose only work is to stop propagation.
  return on_press([](const MouseEvent&, EventContext& cx) { cx.stop_propagation(); });
}

bool Element::has_listener(ListenerKind kind) const {
  const std::vector<Listener>& all = listeners();
  // An element without Extras gets the empty static list here, so it has no listener of any kind.
  return std::any_of(all.begin(), all.end(), [kind](const Listener& l) { return l.kind == kind; });
}

Element text(std::string s) {
  Element e(ElementKind::Text);
  e.text_ = std::move(s);
  return e;
}

Element text_shared(std::shared_ptr<const std::string> s) {
  Element e(ElementKind::Text);
  // A null pointer leaves held_text unset, so text_content() falls back to the empty text_.
  if (s) e.extras().held_text = std::move(s);
  return e;
}

Element text_fitting(std::vector<std::string> forms) {
  Element e(ElementKind::Text);
  // No forms at all gives an empty text leaf.
  if (forms.empty()) return e;
  e.text_ = std::move(forms.front());
  // The first form goes in text_ and the rest in shorter_texts: {"Wednesday", "Wed", "W"} gives
  // text_ "Wednesday" and shorter forms {"Wed", "W"}.
  if (forms.size() > 1) {
    forms.erase(forms.begin());
    e.extras().shorter_texts = std::move(forms);
  }
  return e;
}

Element text_fitting_alike(std::shared_ptr<const std::vector<std::vector<std::string>>> row, size_t which) {
  // A null row or an index past its end gives an empty leaf with no peers.
  if (!row || which >= row->size()) return text_fitting({});
  // The row is shared and const, so its forms for this label are copied.
  Element e = text_fitting((*row)[which]);
  e.extras().form_peers = std::move(row);
  return e;
}

const std::vector<std::vector<std::string>>* Element::text_form_peers() const {
  return extras_ ? extras_->form_peers.get() : nullptr;
}

const std::shared_ptr<const std::string>& Element::shared_text() const {
  static const std::shared_ptr<const std::string> none;
  return extras_ ? extras_->held_text : none;
}

size_t Element::text_forms() const { return 1 + (extras_ ? extras_->shorter_texts.size() : 0); }

const std::string& Element::text_form(size_t i) const {
  // Form 0 is the text itself; form i then reads shorter_texts[min(i, n) - 1]. With {"Wed", "W"},
  // i 1 gives "Wed", while i 2 and i 5 both give "W".
  if (i == 0 || !extras_ || extras_->shorter_texts.empty()) return text_content();
  return extras_->shorter_texts[std::min(i, extras_->shorter_texts.size()) - 1];
}

Element canvas(CanvasPaint paint) {
  Element e(ElementKind::Canvas);
  e.extras().canvas = std::move(paint);
  return e;
}

Element image(std::shared_ptr<const EncodedImage> source) {
  Element e(ElementKind::Image);
  e.extras().image = std::move(source);
  return e;
}

Element custom(std::shared_ptr<CustomElement> element) {
  Element e(ElementKind::Custom);
  e.extras().custom = std::move(element);
  return e;
}

Element view_element(std::function<Element(Window&)> render) {
  Element e(ElementKind::View);
  e.extras().view = std::move(render);
  return e;
}

Element memo_element(std::string id, std::shared_ptr<const MemoSource> source) {
  // A memo is a View element that carries its own id and the memo source in place of a render
  // function.
  Element e(ElementKind::View);
  e.id_ = std::move(id);
  e.extras().memo = std::move(source);
  return e;
}

std::shared_ptr<const EncodedImage> make_image(ImageFormat format, std::vector<uint8_t> bytes,
                                               std::shared_ptr<const DecodedPicture> decoded) {
  // FNV-1a over the bytes and the format: the host's decode cache key.
  uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(format);
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  auto img = std::make_shared<EncodedImage>();
  img->format = format;
  img->bytes = std::move(bytes);
  img->key = h;
  img->decoded = std::move(decoded);
  return img;
}

}  // namespace velto::ui
