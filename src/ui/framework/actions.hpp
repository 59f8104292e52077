#pragma once
// Actions: plain types, usually empty structs grouped in a namespace
// (`namespace velto_text_input { struct Submit {}; }`). A key binding carries one as a value;
// elements listen for an action by its type.

#include <memory>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace velto::ui {

class AnyAction {
 public:
  template <class A>
  static AnyAction of(A action) {
    return AnyAction(std::type_index(typeid(A)), std::make_shared<const A>(std::move(action)));
  }

  std::type_index type() const { return type_; }
  const void* get() const { return value_.get(); }
  template <class A>
  bool is() const {
    return type_ == std::type_index(typeid(A));
  }
  // The action as an A, or null when it is another type.
  template <class A>
  const A* as() const {
    return is<A>() ? static_cast<const A*>(value_.get()) : nullptr;
  }

 private:
  AnyAction(std::type_index type, std::shared_ptr<const void> value)
      : type_(type), value_(std::move(value)) {}
  std::type_index type_;
  std::shared_ptr<const void> value_;
};

}  // namespace velto::ui
