// The notice banner is seen wherever the main column is scrolled to: it stays at the top of the
// column's visible area, over the view, and the view under it does not move when it comes.
// In both languages and both window sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>

#include "ui/app/app_texts.hpp"
#include "ui/app/calendar_files.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/app/window_close.hpp"
#include "ui/framework/window_input.hpp"
#include "ui/shell/shell_fixture.hpp"
#include "ui/shell/shell_texts.hpp"

namespace velto::test {
namespace {

using ui::Bounds;

class NoticeInSight : public ShellFixture {
 protected:
  void start(const ShellLook& look, ui::MainView view) {
    change_prefs([&](AppPreferences& p) { p.locale = look.locale; });
    build_guest();
    settle_start();
    mount(look.size);
    change([view](ui::VeltoApp& a) { a.view = view; });
  }
  // Scrolls the main column to its end.
  void scroll_to_end() {
    const Bounds column = bounds("main-scroll-viewport");
    window().scroll(column.center(), 0, 100000);
    window().draw();
  }
  float column_offset() { return window().find("main-scroll-viewport")->scroll_offset.y; }
  // The view's element: the main column's first child.
  Bounds view_bounds() {
    const ui::LayoutNode* column = window().find("main-scroll-viewport");
    return column[1].bounds;
  }
  void capture(const std::string& line) {
    type_into(app().quick_capture_input, line);
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  }
  void press_key(std::string_view key) {
    ui::KeyEvent event;
    event.keystroke.key = std::string(key);
    event.text = std::string(key);
    window().input().key_down(event);
    window().draw();
  }

  // The banner shows whole at the top of the column's visible area and takes a press there.
  void expect_banner_in_sight(const std::string& text_id) {
    const Bounds column = bounds("main-scroll-viewport");
    const ui::LayoutNode* banner = window().find("notice-banner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->bounds.y, column.y + 16);
    EXPECT_EQ(banner->visible(), banner->bounds);
    const ui::LayoutNode* text = window().find(text_id);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text->visible().height, 0);
    // Nothing of the view lies over it: a press on its middle reaches it.
    const ui::LayoutTree& tree = window().layout();
    const int hit = tree.hit_test(banner->bounds.center());
    ASSERT_GE(hit, 0);
    bool inside_banner = false;
    for (int n = hit; n >= 0 && !inside_banner; n = tree.nodes[static_cast<size_t>(n)].parent) {
      inside_banner = &tree.nodes[static_cast<size_t>(n)] == banner;
    }
    EXPECT_TRUE(inside_banner);
  }
  // Lets the held lane go and what waited on it finish.
  void release_lane() {
    if (!lane_) return;
    lane_->set_value();
    lane_.reset();
    settle();
  }

  std::optional<std::promise<void>> lane_;
};

// Each way a notice comes while the column is scrolled to its end: one set by an action, the
// waiting close's own notice, a close called off, a failure met while closing, and a wrap-up saved
// from the bottom of its page. The notice is in sight, and the view stands where it stood.
TEST_F(NoticeInSight, ANoticeComingWhileTheColumnIsScrolledShowsAtItsTopAndTheViewStaysPut) {
  struct Case {
    const char* name;
    ui::MainView view;
    std::function<void(bool persian)> act;
    const char* shown_text;  // the id of the banner's text that must show
  };
  const Case cases[] = {
      {"a notice", ui::MainView::Week,
       [this](bool) {
         change([](ui::VeltoApp& a) { ui::show_notice(a, "Calendar file saved", ui::NoticeKind::Done); });
       },
       "dismiss-banner"},
      {"a close that waits", ui::MainView::Week,
       [this](bool) {
         lane_ = hold_lane();
         capture("Captured before closing");
         window().close();
         window().draw();
         ASSERT_TRUE(ui::is_closing(app()));
       },
       "closing-notice"},
      {"a close called off", ui::MainView::Week,
       [this](bool persian) {
         lane_ = hold_lane();
         capture("Captured before closing");
         window().close();
         window().draw();
         press_key("a");
         ASSERT_FALSE(ui::is_closing(app()));
         EXPECT_EQ(app().notice, std::string(ui::kCloseCalledOffNotice.pick(persian)));
       },
       "dismiss-banner"},
      {"a failure while closing", ui::MainView::Settings,
       [this](bool) {
         std::filesystem::create_directories(data_dir() / ("velto-backup-" + app().today + ".json") /
                                             "in-the-way");
         lane_ = hold_lane();
         with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::export_backup(a, cx); });
         window().close();
         window().draw();
         release_lane();
         window().draw();
         ASSERT_FALSE(ui::is_closing(app()));
         ASSERT_TRUE(app().notice.has_value());
         EXPECT_TRUE(app().notice->starts_with("Backup error: ")) << *app().notice;
       },
       "dismiss-banner"},
      {"a wrap-up saved at the page's end", ui::MainView::WrapUp,
       [this](bool persian) {
         const Bounds save = bounds("wu-save-btn");
         EXPECT_TRUE(press("wu-save-btn"));
         EXPECT_EQ(app().notice, std::string(ui::kWrapUpSavedNotice.pick(persian)));
         EXPECT_EQ(bounds("wu-save-btn"), save);
       },
       "dismiss-banner"},
  };
  for (const Case& c : cases) {
    for (const ShellLook& look : kShellLooks) {
      const bool persian = look.locale == Locale::Fa;
      SCOPED_TRACE(std::string(c.name) + ", " + look.name());
      start(look, c.view);
      scroll_to_end();
      ASSERT_GT(column_offset(), 100);  // the page is longer than the window
      ASSERT_FALSE(shown("notice-banner"));
      // The view's top: what the view holds may grow (a captured line) but does not move.
      const float view_top = view_bounds().y;
      c.act(persian);
      window().draw();
      expect_banner_in_sight(c.shown_text);
      EXPECT_EQ(view_bounds().y, view_top);
      release_lane();
      entity_ = {};
      controls_->calls.clear();
    }
  }
}

// At the top of the column the notice stands above the view and pushes it down, as before; once
// the column scrolls, the notice stays at its top over the view, and going away leaves the view
// where it stood.
TEST_F(NoticeInSight, TheBannerStaysAtTheTopWhileTheColumnScrolls) {
  for (const ShellLook& look : kShellLooks) {
    SCOPED_TRACE(look.name());
    start(look, ui::MainView::Week);
    const Bounds column = bounds("main-scroll-viewport");
    const Bounds resting = view_bounds();
    change([](ui::VeltoApp& a) { ui::show_notice(a, "Calendar file saved", ui::NoticeKind::Done); });
    const Bounds banner = bounds("notice-banner");
    EXPECT_EQ(banner.y, column.y + 16);
    EXPECT_NEAR(view_bounds().y, banner.y + banner.height + 14, 0.5f);  // the column's gap
    EXPECT_GT(view_bounds().y, resting.y);

    for (const float step : {120.0f, 100000.0f}) {
      window().scroll(column.center(), 0, step);
      window().draw();
      ASSERT_GT(column_offset(), 0);
      expect_banner_in_sight("dismiss-banner");
    }
    const Bounds scrolled = view_bounds();
    EXPECT_TRUE(press("dismiss-banner"));
    EXPECT_FALSE(shown("notice-banner"));
    EXPECT_EQ(view_bounds(), scrolled);
    entity_ = {};
  }
}

// A notice that quotes a typed line of thousands of letters (here 6,000 and 15,000) takes at
// most a third of the window: the quoted line scrolls inside the banner to its last line while
// the banner's ✕ stays whole in sight, and the ✕ takes the press.
TEST_F(NoticeInSight, ALongNoticeScrollsInsideABannerAThirdOfTheWindowTall) {
  const auto inside = [](const Bounds& inner, const Bounds& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom() && !inner.empty();
  };
  for (const size_t chars : {6000u, 15000u}) {
    for (const ShellLook& look : kShellLooks) {
      const bool persian = look.locale == Locale::Fa;
      SCOPED_TRACE(std::to_string(chars) + " letters, " + look.name());
      start(look, ui::MainView::Week);
      // A typed line of words, as long as asked, quoted whole by the notice.
      std::string line;
      size_t letters = 0;
      for (size_t k = 0; letters < chars; ++k) {
        const std::string word =
            persian ? (k % 2 == 0 ? "تمرین " : "مسابقه ") : (k % 2 == 0 ? "train " : "race ");
        line += word;
        letters += persian ? (word.size() + 1) / 2 : word.size();
      }
      const std::string quoted =
          std::string(ui::kQuoteOpen.pick(persian)) + line + std::string(ui::kQuoteClose.pick(persian));
      change([&](ui::VeltoApp& a) {
        ui::show_notice(a, ui::fill_text(ui::kLinesRecordGoneNotice.pick(persian), quoted),
                        ui::NoticeKind::Failure);
      });
      const Bounds window_box{0, 0, look.size.width, look.size.height};
      const Bounds banner = bounds("notice-banner");
      EXPECT_LE(banner.height, look.size.height / 3);
      EXPECT_EQ(window().find("notice-banner")->visible(), banner);
      // The view still shows under it.
      EXPECT_LT(view_bounds().y, bounds("main-scroll-viewport").bottom() - 100);

      const auto expect_dismiss_in_sight = [&] {
        const ui::LayoutNode* dismiss = window().find("dismiss-banner");
        ASSERT_NE(dismiss, nullptr);
        EXPECT_EQ(dismiss->visible(), dismiss->bounds);
        EXPECT_TRUE(inside(dismiss->bounds, window_box));
        EXPECT_TRUE(inside(dismiss->bounds, window().find("notice-banner")->visible()));
      };
      expect_dismiss_in_sight();

      // The notice is shown whole, and scrolls inside the banner to its last line; the column
      // stays where it was.
      EXPECT_TRUE(text("notice-text") == *app().notice);
      window().scroll(bounds("notice-text").center(), 0, 1e6f);
      window().draw();
      const ui::LayoutNode* box = window().find("notice-text");
      ASSERT_NE(box, nullptr);
      EXPECT_GT(box->scroll_offset.y, 0);
      EXPECT_EQ(column_offset(), 0);
      const Bounds shown_part = box->visible();
      const ui::LayoutNode& words = box[1];
      ASSERT_EQ(words.element->kind(), ui::ElementKind::Text);
      // Drawn whole to its last line, not cut where a box that does not scroll would cut it.
      EXPECT_TRUE(window().layout().text_style(words).whole);
      const float padding = box->style().padding.bottom.resolve(std::nullopt).value_or(0);
      EXPECT_NEAR(words.bounds.bottom(), shown_part.bottom() - padding, 0.5f);
      EXPECT_EQ(bounds("notice-banner"), banner);
      expect_dismiss_in_sight();

      EXPECT_TRUE(press("dismiss-banner"));
      EXPECT_FALSE(shown("notice-banner"));
      EXPECT_FALSE(app().notice.has_value());
      entity_ = {};
    }
  }
}

// Onboarding shows the notice too: the end of onboarding refused (another program holds the
// file) leaves the wizard on its last step with the could-not-save notice between the top bar and
// the step, in the step's column, whole in sight. A notice of thousands of letters takes at most a
// third of the window, the step still shows under it, and its ✕ takes the press.
TEST_F(NoticeInSight, OnboardingShowsTheNoticeBetweenItsTopBarAndTheStep) {
  const auto inside = [](const Bounds& inner, const Bounds& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.right() <= outer.right() + 0.5f &&
           inner.bottom() <= outer.bottom() + 0.5f && !inner.empty();
  };
  for (const ShellLook& look : kShellLooks) {
    const bool persian = look.locale == Locale::Fa;
    SCOPED_TRACE(look.name());
    change_prefs([&](AppPreferences& p) { p.locale = look.locale; });
    start_.stage = "onboarding";
    start_.onboarding_step = "3";
    build();
    settle_start();
    mount(look.size);
    ASSERT_FALSE(shown("notice-banner"));

    give_up_quickly();
    hold_store_elsewhere();
    EXPECT_TRUE(press("ob-guest-footer-btn"));
    release_store();
    EXPECT_EQ(app().stage, ui::AppStage::Onboarding);
    EXPECT_EQ(text("notice-text"), std::string(ui::kCouldNotSaveNotice.pick(persian)));
    const auto expect_in_place = [&] {
      const Bounds banner = bounds("notice-banner");
      EXPECT_EQ(window().find("notice-banner")->visible(), banner);
      EXPECT_GE(banner.y, bounds("ob-topbar").bottom() - 0.5f);
      EXPECT_LE(banner.bottom(), bounds("onboarding-scroll").y + 0.5f);
      EXPECT_NEAR(banner.x, bounds("ob-content").x, 0.5f);
      EXPECT_NEAR(banner.width, bounds("ob-content").width, 0.5f);
      EXPECT_LE(banner.height, look.size.height / 3);
      EXPECT_GT(bounds("onboarding-scroll").height, look.size.height / 3);
      const ui::LayoutNode* dismiss = window().find("dismiss-banner");
      ASSERT_NE(dismiss, nullptr);
      EXPECT_EQ(dismiss->visible(), dismiss->bounds);
      EXPECT_TRUE(inside(dismiss->bounds, banner));
    };
    expect_in_place();

    std::string line;
    while (line.size() < 12000) line += persian ? "تمرین مسابقه " : "train race ";
    change([&](ui::VeltoApp& a) { ui::show_notice(a, line, ui::NoticeKind::Failure); });
    expect_in_place();
    EXPECT_TRUE(press("dismiss-banner"));
    EXPECT_FALSE(shown("notice-banner"));
    EXPECT_FALSE(app().notice.has_value());
    entity_ = {};
  }
}

}  // namespace
}  // namespace velto::test
