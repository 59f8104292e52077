#pragma once
// A VeltoApp on the onboarding stage (temporary store, the fake service on loopback, UTC),
// mounted in a test window under a small root like the shell's, with window controls that
// record what the wizard asks of the host.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/app/plan_ops_fixture.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/palette.hpp"
#include "ui/views/onboarding/onboarding.hpp"

namespace velto::test {

class RecordingControls final : public ui::WindowControls {
 public:
  void minimize() override { ++minimized; }
  void toggle_maximize() override { maximized = !maximized; }
  bool is_maximized() const override { return maximized; }
  void close() override { ++closed; }
  void begin_move() override { ++moves; }
  void set_backdrop(ui::WindowBackdrop backdrop) override { backdrops.push_back(backdrop); }

  int minimized = 0;
  bool maximized = false;
  int closed = 0;
  int moves = 0;
  std::vector<ui::WindowBackdrop> backdrops;
};

// The root the shell draws around the wizard: the palette, the font of the language and the
// wizard while the stage is onboarding (else an empty main stage).
inline ui::Element onboarding_test_root(ui::VeltoApp& app, ui::Window& window, ui::AppContext& cx) {
  const ui::Palette palette = ui::build_palette(app.prefs);
  const bool persian = app.prefs.locale == Locale::Fa;
  ui::Element root = ui::div()
                         .id("root")
                         .size_full()
                         .flex_col()
                         .bg(palette.app_bg)
                         .font_family(persian ? "Vazirmatn" : "Inter")
                         .text_color(palette.text);
  if (app.stage != ui::AppStage::Onboarding)
    return std::move(root).child(ui::div().id("main-stage").size_full());
  return std::move(root).child(ui::render_onboarding(app, window, palette, cx.weak_entity()));
}

class OnboardingFixture : public PlanOpsFixture {
 protected:
  void english() {
    change_prefs([](AppPreferences& p) {
      p.locale = Locale::En;
      p.calendar_system = CalendarSystem::Gregorian;
      p.numeral_system = NumeralSystem::Latin;
    });
  }

  // The wizard at `step`, as the start variable would open it.
  void open_wizard(int step = 0, ui::Size viewport = {1240, 800}) {
    start_.stage = "onboarding";
    start_.onboarding_step = std::to_string(step);
    build();
    mount(viewport);
  }

  void mount(ui::Size viewport = {1240, 800}) {
    window_ = &harness_.open_window(viewport);
    controls_ = std::make_shared<RecordingControls>();
    window_->set_controls(controls_);
    window_->set_root_view(entity_, &onboarding_test_root);
    window_->draw();
  }

  void set_step(uint8_t step) {
    with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
      a.onboarding_step = step;
      cx.notify();
    });
    window_->draw();
  }

  // Presses the element, lets the work it started finish, and draws the next frame.
  void press(const std::string& id) {
    ASSERT_TRUE(window_->find(id) != nullptr) << id << " is not on screen";
    window_->press(id);
    harness_.run_until_parked();
    window_->draw();
  }
  void redraw() {
    harness_.run_until_parked();
    window_->draw();
  }

  bool shown(const std::string& id) const { return window_->find(id) != nullptr; }
  std::string text(const std::string& id) const { return window_->text_of(id).value_or("<missing>"); }
  ui::Bounds bounds(const std::string& id) const {
    auto b = window_->bounds_of(id);
    EXPECT_TRUE(b.has_value()) << id;
    return b.value_or(ui::Bounds{});
  }
  std::optional<ui::Hsla> fill(const std::string& id) const {
    const ui::Style* s = window_->style_of(id);
    if (s == nullptr || !s->background) return std::nullopt;
    if (const auto* c = std::get_if<ui::Hsla>(&*s->background)) return *c;
    return std::nullopt;
  }
  ui::Palette palette() const { return ui::build_palette(app().prefs); }
  AppPreferences stored_prefs() const {
    auto prefs = load_prefs(*store_);
    EXPECT_TRUE(prefs.has_value());
    return prefs.value_or(AppPreferences{});
  }

  ui::Window* window_ = nullptr;
  std::shared_ptr<RecordingControls> controls_;
};

// The text with every U+200C removed.
inline std::string without_zwnj(std::string s) {
  const std::string zwnj = "\u200c";
  for (auto at = s.find(zwnj); at != std::string::npos; at = s.find(zwnj)) s.erase(at, zwnj.size());
  return s;
}

}  // namespace velto::test
