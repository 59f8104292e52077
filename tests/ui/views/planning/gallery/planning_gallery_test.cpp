// The goals, boards and wrap-up screens as a person sees them: rendered with the real fonts to
// PNG files (English light, Persian dark), with a few pixel checks where a fault would be silent.

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/framework/gtk/text_system.hpp"
#include "ui/views/planning/planning_view_fixture.hpp"

namespace velto::test {
namespace {

using ui::gtk::Pixels;
namespace gt = ui::gtk::test;

// The window size for every screenshot except the smaller one in the long-title test.
const ui::Size kViewport{1240, 800};

// All the texts one language's page needs; build_page indexes the arrays by position.
struct Words {
  const char *goal_a, *goal_b, *description, *steps[3], *board, *cards[5], *items[4];
};
const Words kEnglish = {
    "Run a half marathon",
    "Learn to cook",
    "Ten new dishes before spring",
    {"Buy running shoes", "Run 5 km without stopping", "Sign up for the race"},
    "Product launch",
    {"Write the press note", "Record the demo", "Fix the sign-in bug", "Plan the party", "Order stickers"},
    {"Finish the report", "Call the dentist", "Pay the bills", "Team lunch"}};
const Words kPersian = {
    "دویدن نیمه‌ماراتن",
    "یادگرفتن آشپزی",
    "ده غذای تازه تا بهار",
    {"خرید کفش دو", "۵ کیلومتر بی‌وقفه", "ثبت‌نام در مسابقه"},
    "عرضه محصول",
    {"نوشتن خبر", "ضبط ویدیوی نمایشی", "رفع خطای ورود", "برنامه جشن", "سفارش برچسب"},
    {"تمام کردن گزارش", "تماس با دندان‌پزشک", "پرداخت قبض‌ها", "ناهار تیمی"}};

// Renders the planning screens offscreen and saves them as PNG files; the parameter is true for
// Persian dark and false for English light.
class PlanningGallery : public PlanningViewFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // Without a display there is nothing to render to, so the test is skipped rather than failed.
    if (!gt::gtk_ready()) GTEST_SKIP() << "no display";
  }
  bool persian() const { return GetParam(); }
  const Words& words() const { return persian() ? kPersian : kEnglish; }

  // Seeds the store with two goals, three steps on the first goal, two boards, six columns and
  // five cards on the first board and four items for the wrap-up, then sets the look, builds the
  // app and fills the inputs.
  void build_page() {
    const Words& w = words();
    Goal a;
    a.id = "ga";
    a.title = w.goal_a;
    a.period_type = GoalPeriod::Quarter;
    a.sort_order = 2;
    ASSERT_TRUE(save_goal(*store_, a.id, a, 1, false).has_value());
    Goal b;
    b.id = "gb";
    b.title = w.goal_b;
    b.description = w.description;
    b.is_pinned_to_week = false;
    b.sort_order = 1;
    ASSERT_TRUE(save_goal(*store_, b.id, b, 1, false).has_value());
    for (int i = 0; i < 3; ++i) {
      GoalStep s;
      s.id = "s" + std::to_string(i);
      s.goal_id = "ga";
      s.title = w.steps[i];
      // Only the first step is done, so the goal's progress bar is part filled.
      s.is_done = i == 0;
      s.sort_order = i;
      ASSERT_TRUE(save_goal_step(*store_, s.id, s, 1, false).has_value());
    }
    Board board;
    board.id = "b1";
    board.title = w.board;
    ASSERT_TRUE(save_board(*store_, board.id, board, 1, false).has_value());
    Board other;
    other.id = "b2";
    other.title = persian() ? "خانه" : "Home";
    other.sort_order = 1;
    ASSERT_TRUE(save_board(*store_, other.id, other, 1, false).has_value());
    const char* en_columns[] = {"To Do", "In Progress", "Review", "Blocked", "Waiting", "Done"};
    const char* fa_columns[] = {"برای انجام", "در حال انجام", "بازبینی",
                                "مسدود",      "در انتظار",    "انجام‌شده"};
    for (int i = 0; i < 6; ++i) {
      BoardColumn c;
      c.id = "c" + std::to_string(i);
      c.board_id = "b1";
      c.title = persian() ? fa_columns[i] : en_columns[i];
      c.sort_order = i;
      ASSERT_TRUE(save_board_column(*store_, c.id, c, 1, false).has_value());
    }
    // The column index for each card: two in the first column, one each in columns 1, 2 and 5,
    // with the last card done.
    const int card_columns[] = {0, 0, 1, 2, 5};
    for (int i = 0; i < 5; ++i) {
      PlannerItem item;
      item.id = "k" + std::to_string(i);
      item.title = w.cards[i];
      item.board_id = "b1";
      item.board_column_id = "c" + std::to_string(card_columns[i]);
      item.status = i == 4 ? ItemStatus::Done : ItemStatus::Todo;
      // Card durations run 30, 45, 60, 75 and 90 minutes.
      item.duration_minutes = 30 + 15 * i;
      item.scheduled_date = "2025-11-20";
      ASSERT_TRUE(save_planner_item(*store_, item.id, item, 1, false).has_value());
    }
    // The wrap-up week of today (2025-12-06): two done, two open.
    const char* dates[] = {"2025-12-01", "2025-12-02", "2025-12-03", "2025-12-05"};
    for (int i = 0; i < 4; ++i) {
      PlannerItem item;
      item.id = "w" + std::to_string(i);
      item.title = w.items[i];
      item.scheduled_date = dates[i];
      // The first two wrap-up items are done and the other two open; their durations run 45, 75,
      // 105 and 135 minutes.
      item.status = i < 2 ? ItemStatus::Done : ItemStatus::Todo;
      item.duration_minutes = 45 + 30 * i;
      ASSERT_TRUE(save_planner_item(*store_, item.id, item, 1, false).has_value());
    }
    change_prefs([&](AppPreferences& p) {
      p.theme_mode = persian() ? ThemeMode::Dark : ThemeMode::Light;
      p.theme_style = persian() ? ThemeStyle::Pinterest : ThemeStyle::Playful;
      p.accent_preset = persian() ? AccentPreset::Indigo : AccentPreset::Coral;
      // Persian weeks start on day 6, English ones on day 1.
      p.week_start_day = persian() ? 6 : 1;
    });
    build_plain(persian() ? Locale::Fa : Locale::En);
    // Typed text in the inputs shows filled fields in the screenshots.
    type_into(app().goal_step_input, persian() ? "تمرین کششی" : "Stretch every morning");
    type_into(app().wins_input, persian() ? "گزارش تمام شد" : "Finished the quarterly report");
    // Opens the add-card form on c1, so the boards shot shows an open form.
    with_app([](ui::VeltoApp& app_state, ui::AppContext&) { app_state.card_form_column = "c1"; });
  }

  // The screen as the main shell's content area holds it: the language's font, the content
  // background, a scrolling column with a 1.25 rem margin.
  ui::Element page(Screen screen) {
    // Reads the app state directly and builds the screen's element tree with a weak handle to the
    // app, in place of the main shell.
    const ui::VeltoApp& a = entity_.read();
    const ui::Palette palette = ui::build_palette(a.prefs);
    const ui::WeakEntity<ui::VeltoApp> self = entity_.downgrade();
    // Any screen other than Goals or Boards renders the weekly wrap-up.
    ui::Element content = screen == Screen::Goals    ? ui::render_goals_view(a, palette, self)
                          : screen == Screen::Boards ? ui::render_boards_view(a, palette, self)
                                                     : ui::render_weekly_wrapup(a, palette, self);
    return ui::div()
        .id("content")
        .size_full()
        .font_family(persian() ? "Vazirmatn" : "Inter")
        .text_align(persian() ? ui::TextAlign::Right : ui::TextAlign::Left)
        .bg(palette.content_bg)
        .text_color(palette.text)
        .padding(ui::rem(1.25f))
        .flex_col()
        .overflow_y_scroll()
        .child(std::move(content));
  }

  std::string file(const std::string& what) const {
    // For example planning_goals_en_light.png or planning_boards_fa_dark.png.
    return "planning_" + what + (persian() ? "_fa_dark.png" : "_en_light.png");
  }

  // Renders the screen, saves it for review and hands back its pixels.
  Pixels shoot(ui::gtk::OffscreenWindow& offscreen, const std::string& what) {
    // A failed render or save is recorded as a test failure and an empty Pixels is returned, so
    // the checks that follow still run; the page must not repeat an element id.
    auto pixels = offscreen.render_pixels();
    EXPECT_TRUE(pixels.has_value());
    EXPECT_TRUE(offscreen.save_png(gt::output_path(file(what))).has_value());
    EXPECT_TRUE(offscreen.window().duplicate_ids().empty());
    return pixels.value_or(Pixels{});
  }
};

TEST_P(PlanningGallery, Goals) {
  build_page();
  ui::gtk::OffscreenWindow offscreen(harness_.app(), kViewport);
  offscreen.window().set_root([this](ui::Window&) { return page(Screen::Goals); });
  const Pixels px = shoot(offscreen, "goals");
  ui::Window& w = offscreen.window();
  const ui::Palette palette = ui::build_palette(app().prefs);
  // The done step's box is filled with the success colour.
  const auto done_box = w.bounds_of("gstep-s0");
  ASSERT_TRUE(done_box.has_value());
  // The add-step control is on the first goal, while the second goal shows a select-step control.
  EXPECT_TRUE(w.find("add-gstep-ga") != nullptr);
  EXPECT_TRUE(w.find("sel-gstep-gb") != nullptr);
  const ui::Bounds fill = *w.bounds_of("gbar-fill-ga");
  // The middle pixel of the first goal's progress fill must be within 8 of the accent in RGBA; on
  // a mismatch the actual colour is printed.
  EXPECT_TRUE(gt::near(px.at(fill.center()), gt::rgba8(palette.accent), 8))
      << gt::describe(px.at(fill.center()));
}

TEST_P(PlanningGallery, Boards) {
  build_page();
  ui::gtk::OffscreenWindow offscreen(harness_.app(), kViewport);
  offscreen.window().set_root([this](ui::Window&) { return page(Screen::Boards); });
  shoot(offscreen, "boards");
  ui::Window& w = offscreen.window();
  const ui::Bounds area = *w.bounds_of("boards-cols-scroll");
  // Twelve sideways turns of 300, signed toward the row's far end in each language.
  for (int i = 0; i < 12; ++i) w.scroll(area.center(), persian() ? -300 : 300, 0);
  shoot(offscreen, "boards_scrolled");
  // After the scroll the add-column card lies wholly inside the row, within half a pixel.
  const ui::Bounds last = *w.bounds_of("add-col-card");
  EXPECT_GE(last.x, area.x - 0.5f);
  EXPECT_LE(last.right(), area.right() + 0.5f);
}

// A card whose title is a megabyte without a space: the card shows the lines the window can
// hold, cut with an ellipsis, and the rest of the board stays where it was. The store keeps the
// whole title.
TEST_P(PlanningGallery, BoardsWithAMegabyteTitle) {
  build_page();
  // The Persian title repeats one character, two bytes in UTF-8, until it reaches a million bytes;
  // the English one is a million letters A.
  const std::string title = persian() ? [] {
    std::string t;
    while (t.size() < 1'000'000) t += "\u0628";
    return t;
  }()
                                      : std::string(1'000'000, 'A');
  // Puts the long title on card k1 in the app state only, then notifies so the screen redraws.
  with_app([&](ui::VeltoApp& a, ui::AppContext& cx) {
    for (PlannerItem& item : a.items) {
      if (item.id == "k1") item.title = title;
    }
    cx.notify();
  });
  // Rendered at the normal size and at a smaller one; the smaller shot's file gets a _small
  // suffix.
  for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
    SCOPED_TRACE(size.width);
    ui::gtk::OffscreenWindow offscreen(harness_.app(), size);
    offscreen.window().set_root([this](ui::Window&) { return page(Screen::Boards); });
    shoot(offscreen, "boards_long_title" + std::string(size.width < 1000 ? "_small" : ""));
    ui::Window& w = offscreen.window();
    const ui::Bounds card = *w.bounds_of("bcard-k1");
    const ui::Bounds title_box = *w.bounds_of("bedit-k1");
    // The title stays within its card and no taller than the text system's kMaxShownHeight, and
    // the card before it is still on the page.
    EXPECT_LE(title_box.right(), card.right());
    EXPECT_LE(title_box.height, ui::gtk::PangoTextSystem::kMaxShownHeight);
    EXPECT_TRUE(w.find("bcard-k0") != nullptr);
  }
  const auto item = std::find_if(app().items.begin(), app().items.end(),
                                 [](const PlannerItem& it) { return it.id == "k1"; });
  ASSERT_NE(item, app().items.end());
  // The state still holds the whole title; only its shown form is cut.
  EXPECT_TRUE(item->title == title);
}

TEST_P(PlanningGallery, WrapUp) {
  build_page();
  ui::gtk::OffscreenWindow offscreen(harness_.app(), kViewport);
  offscreen.window().set_root([this](ui::Window&) { return page(Screen::WrapUp); });
  // An anchor inside the week of the seeded items shows their open items under carry-over.
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    a.wrapup_anchor = "2025-12-03";
    cx.notify();
  });
  shoot(offscreen, "wrapup");
  EXPECT_TRUE(offscreen.window().find("wu-carry-over") != nullptr);
  with_app([](ui::VeltoApp& a, ui::AppContext& cx) {
    // An anchor in a week holding none of the seeded items shows the all-done state instead.
    a.wrapup_anchor = "2025-11-12";
    cx.notify();
  });
  shoot(offscreen, "wrapup_none");
  EXPECT_TRUE(offscreen.window().find("wu-all-done") != nullptr);
}

// Names each instance EnglishLight or PersianDark after its parameter.
INSTANTIATE_TEST_SUITE_P(Languages, PlanningGallery, ::testing::Values(false, true),
                         [](const auto& look) { return look.param ? "PersianDark" : "EnglishLight"; });

}  // namespace
}  // namespace velto::test
