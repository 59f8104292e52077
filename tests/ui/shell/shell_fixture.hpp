#pragma once
// A VeltoApp on a temporary store mounted as the root view of a headless window (1240 × 800
// unless told), with window controls that record what the window buttons asked for.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/app/plan_ops_fixture.hpp"
#include "ui/framework/window.hpp"
#include "ui/shell/root_render.hpp"

namespace velto::test {

class RecordingControls final : public ui::WindowControls {
 public:
  void minimize() override { calls.push_back("minimize"); }
  void toggle_maximize() override {
    calls.push_back("toggle_maximize");
    maximized = !maximized;
  }
  bool is_maximized() const override { return maximized; }
  void close() override { calls.push_back("close"); }
  void begin_move() override { calls.push_back("begin_move"); }

  std::vector<std::string> calls;
  bool maximized = false;
};

class ShellFixture : public PlanOpsFixture {
 protected:
  // Mounts the built state in a window of `viewport` and draws the first frame.
  ui::Window& mount(ui::Size viewport = {1240, 800}) {
    window_ = &harness_.open_window(viewport);
    controls_ = std::make_shared<RecordingControls>();
    window_->set_controls(controls_);
    ui::mount_velto_app(*window_, entity_);
    window_->draw();
    return *window_;
  }
  ui::Window& window() { return *window_; }

  template <class F>
  void change(F&& f) {
    entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) {
      f(a);
      cx.notify();
    });
    window_->draw();
  }

  // Presses the element with `button`, lets the work it started finish and draws again.
  bool press(std::string_view id, ui::MouseButton button = ui::MouseButton::Left) {
    const bool acted = window_->press(id, button);
    harness_.run_until_parked();
    window_->draw();
    return acted;
  }

  std::string text(std::string_view id) const { return window_->text_of(id).value_or("<missing>"); }
  ui::Bounds bounds(std::string_view id) const {
    auto b = window_->bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id;
    return b.value_or(ui::Bounds{});
  }
  bool shown(std::string_view id) const { return window_->find(id) != nullptr; }

  // The ids of the root box's children, in paint order.
  std::vector<std::string> root_children() const {
    std::vector<std::string> ids;
    const auto& nodes = window_->layout().nodes;
    const ui::LayoutNode* root = window_->find("velto-root");
    if (root == nullptr) return ids;
    const int root_index = static_cast<int>(root - nodes.data());
    for (int i = root_index + 1; i < root->end; i = nodes[static_cast<size_t>(i)].end) {
      ids.push_back(nodes[static_cast<size_t>(i)].element->element_id());
    }
    return ids;
  }

  ui::Window* window_ = nullptr;
  std::shared_ptr<RecordingControls> controls_;
};

// The interface language and window size a screen is checked in: each language at the default
// size and at the smallest the window takes.
struct ShellLook {
  Locale locale;
  ui::Size size;
  std::string name() const {
    return std::string(locale == Locale::En ? "English " : "Persian ") +
           std::to_string(static_cast<int>(size.width));
  }
};
inline constexpr ShellLook kShellLooks[] = {
    {Locale::En, {1240, 800}},
    {Locale::En, {960, 640}},
    {Locale::Fa, {1240, 800}},
    {Locale::Fa, {960, 640}},
};

// A text without its zero-width non-joiners.
inline std::string without_zwnj(std::string s) {
  const std::string zwnj = "\u200c";
  for (auto at = s.find(zwnj); at != std::string::npos; at = s.find(zwnj)) s.erase(at, zwnj.size());
  return s;
}

}  // namespace velto::test
