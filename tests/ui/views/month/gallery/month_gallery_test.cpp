// The month view (Gregorian English light, Jalali Persian dark) and the daily hours dialog
// (English light, Persian dark, and a 960×640 window scrolled to its footer) rendered to PNGs
// for review, with a few pixel checks that catch a broken paint.
#include <gtest/gtest.h>

#include "ui/app/daily_hours.hpp"
#include "ui/framework/text.hpp"
#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/views/modals/daily_hours_modal.hpp"
#include "ui/views/month/month_view.hpp"
#include "ui/views/month/month_view_fixture.hpp"

namespace velto::test {
namespace {

using ui::gtk::OffscreenWindow;
using ui::gtk::Pixels;

struct Look {
  bool persian;
  const char* png;
};

class MonthGallery : public PlanOpsFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  }

  void build_with(bool persian) {
    change_prefs([&](AppPreferences& p) {
      p.onboarding_completed = false;
      p.locale = persian ? Locale::Fa : Locale::En;
      p.calendar_system = persian ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
      p.theme_mode = persian ? ThemeMode::Dark : ThemeMode::Light;
      p.numeral_system = NumeralSystem::Persian;
    });
    build();
  }

  // A full day, an overloaded one, busy days and a selected day with done and open items.
  void fill_plan() {
    entity_.update([](ui::VeltoApp& a, ui::AppContext&) {
      auto titled = [](PlannerItem i, std::string title) {
        i.title = std::move(title);
        return i;
      };
      a.items = {titled(item_on("a", "2025-12-06", 90, ItemStatus::Done), "Morning review"),
                 titled(item_on("b", "2025-12-06", 60), "Write the quarterly report for the finance team"),
                 titled(item_on("c", "2025-12-06", 45), "Call Sara"),
                 titled(item_on("d", "2025-12-09", 120), "Workshop"),
                 titled(item_on("e", "2025-12-09", 120), "Prepare slides"),
                 titled(item_on("f", "2025-12-15", 200), "Deep work"),
                 titled(item_on("g", "2025-12-15", 90), "Errands"),
                 titled(item_on("h", "2025-12-22", 30), "Dentist")};
      a.busy_days = {busy_on("2025-12-11", BusyLevel::Busy, 60),
                     busy_on("2025-12-18", BusyLevel::Unavailable, 0),
                     busy_on("2025-12-22", BusyLevel::Reduced, 120)};
      ui::plan_lists_edited(a);
    });
  }

  Pixels render(OffscreenWindow& offscreen, const ViewRender& view, const std::string& png) {
    offscreen.window().set_root_view(entity_, [view](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
      return mounted_root(app, view, cx.weak_entity());
    });
    offscreen.window().draw();
    auto saved = offscreen.save_png(ui::gtk::test::output_path(png));
    EXPECT_TRUE(saved.has_value()) << (saved ? "" : saved.error().full_text());
    auto pixels = offscreen.render_pixels();
    EXPECT_TRUE(pixels.has_value());
    EXPECT_TRUE(offscreen.window().duplicate_ids().empty());
    return pixels.value_or(Pixels{});
  }
};

TEST_P(MonthGallery, MonthView) {
  const bool persian = GetParam();
  build_with(persian);
  fill_plan();
  OffscreenWindow offscreen(harness_.app(), {1280, 820});
  const Pixels px =
      render(offscreen, ui::render_month_view, persian ? "month_fa_dark.png" : "month_en_light.png");
  const ui::Palette p = ui::build_palette(app().prefs);
  ui::Window& w = offscreen.window();
  // The busy dot of a busy day is drawn in the danger colour.
  const ui::Bounds dot = *w.bounds_of("mo-dot-2025-12-11");
  EXPECT_TRUE(ui::gtk::test::near(px.at(dot.center()), ui::gtk::test::rgba8(p.danger), 12))
      << ui::gtk::test::describe(px.at(dot.center()));
  // Nothing of the selected day's panel spills out of it.
  const ui::Bounds panel = *w.bounds_of("mo-panel");
  const ui::Bounds title = *w.bounds_of("mo-edit-b");
  EXPECT_LE(title.x + title.width, panel.x + panel.width);
}

TEST_P(MonthGallery, DailyHoursDialog) {
  const bool persian = GetParam();
  build_with(persian);
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_daily_hours_modal(a, cx); });
  OffscreenWindow offscreen(harness_.app(), {1240, 860});
  const Pixels px = render(offscreen, ui::render_daily_hours_modal,
                           persian ? "daily_hours_fa_dark.png" : "daily_hours_en_light.png");
  const ui::Bounds card = *offscreen.window().bounds_of("sched-modal-card");
  EXPECT_LE(card.height, 740.01);
  const ui::Palette p = ui::build_palette(app().prefs);
  EXPECT_TRUE(
      ui::gtk::test::near(px.at(ui::Point{card.x + 40, card.y + 10}), ui::gtk::test::rgba8(p.surface), 6));
}

TEST_P(MonthGallery, DailyHoursDialogScrolledToItsFooter) {
  const bool persian = GetParam();
  build_with(persian);
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_daily_hours_modal(a, cx); });
  OffscreenWindow offscreen(harness_.app(), {960, 640});
  ui::Window& w = offscreen.window();
  w.set_root_view(entity_, [](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
    return mounted_root(app, ui::render_daily_hours_modal, cx.weak_entity());
  });
  w.draw();
  const ui::Bounds card = *w.bounds_of("sched-modal-card");
  w.scroll(card.center(), 0, 4000);
  w.draw();
  const ui::Bounds save = *w.bounds_of("save-sched");
  EXPECT_LE(save.y + save.height, card.y + card.height + 0.01);
  auto saved = offscreen.save_png(ui::gtk::test::output_path(persian ? "daily_hours_960x640_fa_dark.png"
                                                                     : "daily_hours_960x640_en_light.png"));
  EXPECT_TRUE(saved.has_value());
}

// Two items of the selected day whose titles run to megabytes, one in each script, at the
// default window size and the smallest: each title shows on its one line, cut with "…" where
// the words stop, inside its row and beside its hours, drawn from the start of the title.
TEST_P(MonthGallery, TitlesOfMegabytesAreCutOnTheirLines) {
  const bool persian = GetParam();
  build_with(persian);
  std::string latin = "Write";
  while (latin.size() < 2'000'000) latin += " the quarterly report";
  std::string farsi = "نوشتن";
  while (farsi.size() < 2'000'000) farsi += " گزارش فصلی تیم مالی";
  entity_.update([&](ui::VeltoApp& a, ui::AppContext&) {
    PlannerItem en = item_on("en", "2025-12-06", 60);
    en.title = latin;
    PlannerItem fa = item_on("fa", "2025-12-06", 45);
    fa.title = farsi;
    a.items = {en, fa};
    ui::plan_lists_edited(a);
  });
  for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
    SCOPED_TRACE(size.width);
    OffscreenWindow offscreen(harness_.app(), size);
    const std::string png = std::string("month_long_titles_") + (persian ? "fa_dark" : "en_light") +
                            (size.width < 1000 ? "_small" : "") + ".png";
    render(offscreen, ui::render_month_view, png);
    ui::Window& w = offscreen.window();
    const ui::Bounds panel = *w.bounds_of("mo-panel");
    for (const auto& [id, title] : {std::pair{std::string("en"), &latin}, std::pair{std::string("fa"), &farsi}}) {
      SCOPED_TRACE(id);
      const ui::Bounds row = *w.bounds_of("mo-item-" + id);
      const ui::Bounds shown = *w.bounds_of("mo-edit-" + id);
      EXPECT_GE(shown.x, row.x);
      EXPECT_LE(shown.right(), row.right());
      EXPECT_GE(row.x, panel.x);
      EXPECT_LE(row.right(), panel.right());
      EXPECT_LT(shown.height, 2 * 13 * 1.2f);  // one line
      EXPECT_GT(shown.width, 100.0f);
      EXPECT_EQ(w.text_of("mo-edit-" + id).value_or(""), ui::cut_line_start(*title));
    }
  }
}

// A short title of the selected day stands at the edge of its own direction in its row, in
// either interface: a Persian one at the right, an English one at the left, as in the week's
// day cards. At the default window size and the smallest.
TEST_P(MonthGallery, ShortTitlesStandAtTheEdgeOfTheirOwnDirection) {
  const bool persian = GetParam();
  build_with(persian);
  entity_.update([](ui::VeltoApp& a, ui::AppContext&) {
    PlannerItem fa = item_on("fa", "2025-12-06", 60);
    fa.title = "خرید نان و شیر";
    PlannerItem en = item_on("en", "2025-12-06", 45);
    en.title = "Buy bread and milk";
    a.items = {fa, en};
    ui::plan_lists_edited(a);
  });
  for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
    SCOPED_TRACE(size.width);
    OffscreenWindow offscreen(harness_.app(), size);
    render(offscreen, ui::render_month_view,
           std::string("month_title_edges_") + (persian ? "fa_dark" : "en_light") +
               (size.width < 1000 ? "_small" : "") + ".png");
    ui::Window& w = offscreen.window();
    const ui::LayoutTree& tree = w.layout();
    for (const bool rtl : {true, false}) {
      const std::string id = std::string("mo-edit-") + (rtl ? "fa" : "en");
      SCOPED_TRACE(id);
      const ui::Bounds box = *w.bounds_of(id);
      std::vector<ui::gtk::test::PaintedLine> lines;
      for (const ui::LayoutNode& n : tree.nodes) {
        if (n.element->kind() != ui::ElementKind::Text || n.parent < 0) continue;
        if (tree.nodes[static_cast<size_t>(n.parent)].element->element_id() != id) continue;
        lines = ui::gtk::test::painted_lines(offscreen.text_system(), n.shown_text(), tree.text_style(n),
                                             n.bounds);
      }
      ASSERT_EQ(lines.size(), 1u);
      if (rtl) {
        EXPECT_NEAR(lines[0].right, box.right(), 1.0f);
      } else {
        EXPECT_NEAR(lines[0].left, box.x, 1.0f);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, MonthGallery, ::testing::Values(false, true),
                         [](const auto& look) { return look.param ? "PersianDark" : "EnglishLight"; });

}  // namespace
}  // namespace velto::test
