/*
 * Drives the assistant screen in tests over a real app and a fake service. build_in prepares the
 * app with a locale and an optional scripted status answer. mount opens a window whose root
 * closure renders the screen on every draw, and the query helpers find elements by id or by
 * "first/rest" paths. window_ stays null until mount, so build_in must come before mount, and
 * mount before any press or query. Chat answers are scripted on the fake before the step that
 * sends, and settle or run_until_parked lets background work finish before app state is read.
 */
#pragma once
// The assistant screen mounted in a test window over a real VeltoApp (temporary store, fake
// service on loopback), pressed by element id.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ui/app/plan_ops_fixture.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/palette.hpp"
#include "ui/views/assistant/assistant_view.hpp"

namespace velto::test {

// Chat requests are found by these paths, so chat_requests counts only POSTs to the chat path.
inline constexpr std::string_view kChatPath = "/v1/ai/assistant/chat";
inline constexpr std::string_view kStatusPath = "/v1/ai/assistant/status";

class AssistantViewFixture : public PlanOpsFixture {
 protected:
  // The local guest in `locale`, with the start-up status request answered and forgotten.
  void build_in(Locale locale, const std::string& status_body = "") {
    // An empty body leaves the status path unscripted.
    if (!status_body.empty())
      fake_.script("GET", std::string(kStatusPath), FakeAnswer::json(200, status_body));
    change_prefs([&](AppPreferences& p) {
      p.locale = locale;
      p.onboarding_completed = true;
    });
    build_guest();
    // Waiting until parked lets the start-up requests finish before the log is cleared, so later
    // request checks see only what the test itself sends.
    ASSERT_TRUE(harness_.run_until_parked());
    fake_.clear_log();
  }

  // The screen in the main content column, as the shell shows it.
  void mount(ui::Size viewport = {1240, 800}) {
    window_ = &harness_.open_window(viewport);
    // The closure reads the app on each draw, so state changed through with_app shows after the
    // next draw without mounting again.
    window_->set_root([this](ui::Window&) {
      const ui::VeltoApp& a = entity_.read();
      return ui::div()
          .id("content")
          .size_full()
          .padding(ui::rem(1.25f))
          .flex_col()
          .overflow_y_scroll()
          .child(ui::render_assistant(a, ui::build_palette(a.prefs), entity_.downgrade()));
    });
    window_->draw();
  }
  void draw() { window_->draw(); }

  void press(const std::string& id) {
    // A fatal assertion here returns only from press, so the test goes on after a missing id, with
    // the failure recorded.
    ASSERT_TRUE(window_->find(id) != nullptr) << "no element " << id;
    EXPECT_TRUE(window_->press(id)) << id;
    draw();
  }
  // "first/rest": the element "rest" below the first element with the id "first".
  std::string resolve(const std::string& id) const {
    // Example: "entry-7/bubble/name-row" finds the first "entry-7", takes its full id path and
    // appends "/bubble/name-row". With no slash, or no such first element, the id is returned
    // unchanged and the lookup fails as for a plain id.
    const auto slash = id.find('/');
    if (slash == std::string::npos) return id;
    const ui::LayoutNode* head = window_->find(id.substr(0, slash));
    if (head == nullptr) return id;
    return window_->id_path(*head) + id.substr(slash);
  }
  bool has(const std::string& id) const { return window_->find(resolve(id)) != nullptr; }
  std::string text(const std::string& id) const { return window_->text_of(resolve(id)).value_or("<none>"); }
  ui::Bounds bounds(const std::string& id) const {
    const auto b = window_->bounds_of(resolve(id));
    EXPECT_TRUE(b.has_value()) << id;
    return b.value_or(ui::Bounds{});
  }
  const ui::Style& style(const std::string& id) const {
    // The static fallback keeps the returned reference valid when no element matches; the EXPECT
    // records that miss.
    static const ui::Style none;
    const ui::Style* s = window_->style_of(resolve(id));
    EXPECT_NE(s, nullptr) << id;
    return s ? *s : none;
  }
  ui::Hsla background(const std::string& id) const {
    const auto& bg = style(id).background;
    if (!bg) return {};
    // An unset background and one that holds something other than a colour both compare as a
    // default Hsla.
    const auto* c = std::get_if<ui::Hsla>(&*bg);
    return c ? *c : ui::Hsla{};
  }
  ui::Hsla text_color(const std::string& id) const {
    const auto s = window_->text_style_of(resolve(id));
    EXPECT_TRUE(s.has_value()) << id;
    return s ? s->color : ui::Hsla{};
  }
  ui::Palette palette() const { return ui::build_palette(app().prefs); }

  void answer_chat(std::string body, bool hold = false, int status = 200) {
    FakeAnswer a = FakeAnswer::json(status, std::move(body));
    // A held answer is not delivered until fake_.release is called, which leaves the request in
    // flight.
    a.hold = hold;
    fake_.script("POST", std::string(kChatPath), std::move(a));
  }
  std::vector<RecordedRequest> chat_requests() const { return fake_.requests_to("POST", kChatPath); }
  nlohmann::ordered_json chat_body(std::size_t index) const {
    // The index counts chat POSTs in the order they were sent; at throws when fewer were sent.
    return nlohmann::ordered_json::parse(chat_requests().at(index).body);
  }
  void wait_for_chat_requests(std::size_t count) {
    // Polls at most 2000 times at 5 ms, about 10 s, then asserts the exact count, so extra
    // requests also fail.
    for (int i = 0; i < 2000 && chat_requests().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(chat_requests().size(), count);
  }
  // Lets the background answers arrive, then draws.
  void settle() {
    ASSERT_TRUE(harness_.run_until_parked());
    draw();
  }

  ui::Window* window_ = nullptr;
};

}  // namespace velto::test
