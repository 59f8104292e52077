// The week page and the busy days dialog rendered offscreen with the real fonts, written as PNGs
// for people to look at: English light and Persian dark with blocks, free windows, busy and
// overloaded days, an open checklist, the banner and pinned goals; the classic style; Persian in
// a small window scrolled to the grid; the dialog in both languages; block chips whose titles
// are cut, and a quick capture line wider than its field, in both languages and window sizes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <hb.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "calendar/texts.hpp"
#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/week/week_fixture.hpp"

namespace velto::test {
namespace {

struct Scene {
  const char* png;
  Locale locale;
  ThemeMode mode;
  ThemeStyle style;
  ui::Size size;
  bool dialog;
  bool scrolled;
};

class WeekGallery : public WeekViewFixture, public ::testing::WithParamInterface<Scene> {
 protected:
  void SetUp() override {
    if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
    WeekViewFixture::SetUp();
  }

  // A full week: fixed and flexible blocks, a busy and an overloaded day, rows in every state,
  // a long checklist opened, goals pinned.
  void fill_week(const Scene& scene) {
    change_prefs([&](AppPreferences& p) {
      p.locale = scene.locale;
      const bool fa = scene.locale == Locale::Fa;
      p.calendar_system = fa ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
      p.numeral_system = fa ? NumeralSystem::Persian : NumeralSystem::Latin;
      p.theme_mode = scene.mode;
      p.theme_style = scene.style;
      p.guest_display_name = fa ? "مینا" : "Mina";
    });
    const bool fa = scene.locale == Locale::Fa;
    DailyTimeBlock work = block_of("work", 540, 1020, true, {1, 2, 3, 4, 6});
    work.title = fa ? "کار" : "Work";
    work.color_token = "orange";
    DailyTimeBlock read = block_of("read", 1080, 1140, false);
    read.title = fa ? "مطالعه" : "Reading";
    read.color_token = "violet";
    put(work);
    put(read);
    put(BusyDay{"b1", "2025-12-08", BusyLevel::Busy, 60, {}});
    put(BusyDay{"b2", "2025-12-10", BusyLevel::Unavailable, 0, {}});

    auto titled = [&](PlannerItem it, const char* en, const char* persian) {
      it.title = fa ? persian : en;
      return it;
    };
    PlannerItem a =
        titled(item_on("a", "2025-12-06", 90), "Draft the report outline", "پیش‌نویس گزارش");
    a.start_minute = 480;
    PlannerItem b = titled(item_on("b", "2025-12-06", 30), "Call the bank", "تماس با بانک");
    b.is_pinned = true;
    PlannerItem c = titled(item_on("c", "2025-12-06", 45), "Gym", "باشگاه");
    c.status = ItemStatus::Done;
    PlannerItem d = titled(item_on("d", "2025-12-07", 120), "Study chapter 4", "مطالعه فصل ۴");
    d.start_minute = 1080;
    PlannerItem e = titled(item_on("e", "2025-12-08", 120), "Client meeting", "جلسه با مشتری");
    PlannerItem f = titled(item_on("f", "2025-12-09", 200), "Write tests", "نوشتن آزمون‌ها");
    PlannerItem g = titled(item_on("g", "2025-12-09", 100), "Review pull requests", "بازبینی تغییرات");
    PlannerItem h = titled(item_on("h", "2025-12-11", 60), "Groceries", "خرید خانه");
    for (const auto& it : {a, b, c, d, e, f, g, h}) put(it);
    const char* steps_en[] = {"Collect figures", "Outline sections", "Write summary", "Send to Sara",
                              "Fix charts"};
    const char* steps_fa[] = {"جمع‌آوری ارقام", "طرح بخش‌ها", "نوشتن خلاصه",
                              "ارسال برای سارا", "اصلاح نمودارها"};
    for (int n = 0; n < 5; ++n) {
      put(ItemSubtask{"as" + std::to_string(n), "a", fa ? steps_fa[n] : steps_en[n], n < 2, n, 0, 1});
    }
    for (int n = 0; n < 4; ++n) {
      put(ItemSubtask{"fs" + std::to_string(n), "f", fa ? steps_fa[n] : steps_en[n], false, n, 0, 1});
    }
    Goal g1;
    g1.id = "g1";
    g1.title = fa ? "پایان‌نامه" : "Finish the thesis";
    Goal g2 = g1;
    g2.id = "g2";
    g2.title = fa ? "دویدن ۱۰ کیلومتر" : "Run 10 km";
    put(g1);
    put(g2);
    for (int n = 0; n < 3; ++n) put(GoalStep{"s" + std::to_string(n), "g1", "x", n == 0, {}, n});
  }
};

// The looks a scene is drawn in for review: English light and Persian dark, at the default
// window size and the smallest; `png` names the picture.
struct Look {
  std::string png;
  Locale locale;
  ThemeMode mode;
  ui::Size size;
  bool persian() const { return locale == Locale::Fa; }
};
std::vector<Look> four_looks(const std::string& stem) {
  return {{stem + "_en_light.png", Locale::En, ThemeMode::Light, {1240, 800}},
          {stem + "_fa_dark.png", Locale::Fa, ThemeMode::Dark, {1240, 800}},
          {stem + "_en_light_small.png", Locale::En, ThemeMode::Light, {960, 640}},
          {stem + "_fa_dark_small.png", Locale::Fa, ThemeMode::Dark, {960, 640}}};
}
// The look's language, with its calendar and digits, and its colours.
void wear(ui::VeltoApp& app, const Look& look) {
  app.prefs.locale = look.locale;
  app.prefs.theme_mode = look.mode;
  app.prefs.calendar_system = look.persian() ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
  app.prefs.numeral_system = look.persian() ? NumeralSystem::Persian : NumeralSystem::Latin;
}
// Writes the offscreen window's picture for people to look at.
void save_picture(ui::gtk::OffscreenWindow& offscreen, const std::string& png) {
  const std::string path = ui::gtk::test::output_path(png);
  const Status saved = offscreen.save_png(path);
  ASSERT_TRUE(saved.has_value()) << saved.error().full_text();
  std::printf("wrote %s\n", path.c_str());
}

TEST_P(WeekGallery, RendersForReview) {
  const Scene scene = GetParam();
  fill_week(scene);
  build();
  entity_.update([&](ui::VeltoApp& app, ui::AppContext&) {
    app.celebrate_today = true;
    app.expanded_subtasks.insert("a");
    app.busy_days_open = scene.dialog;
    if (scene.locale == Locale::En && !scene.dialog) {
      app.quick_capture_input.update([](ui::TextInput& input, ui::TextInputContext& icx) {
        ui::text_input_set_text(input, icx, "tomorrow 2h trip to the coast !");
      });
    }
  });
  ui::gtk::OffscreenWindow offscreen(harness_.app(), scene.size);
  ui::Window& w = offscreen.window();
  w.set_right_to_left(scene.locale == Locale::Fa);  // as the shell's root sets it
  ui::Entity<ui::VeltoApp> root = entity_;
  ui::TestApp* harness = &harness_;
  w.set_root_view(root, [harness](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
    return page_root(app, cx, harness->clock());
  });
  w.draw();
  EXPECT_TRUE(w.duplicate_ids().empty()) << w.duplicate_ids().front();
  if (scene.scrolled) {
    const ui::Bounds grid = *w.bounds_of("wk-grid-scroll");
    w.scroll({grid.x + grid.width / 2, 300}, 0, grid.y - 80);
    w.draw();
    const ui::Bounds moved = *w.bounds_of("wk-grid-scroll");
    w.scroll({moved.x + moved.width / 2, moved.y + 40}, scene.locale == Locale::Fa ? -130.0f : 130.0f, 0);
    w.draw();
  }
  const std::string path = ui::gtk::test::output_path(scene.png);
  const Status saved = offscreen.save_png(path);
  ASSERT_TRUE(saved.has_value()) << saved.error().full_text();
  std::printf("wrote %s\n", path.c_str());
}

// With the real fonts, in both languages and both window sizes: every day card's header is one
// line of the same height, so the load bars and block chips under it stand level across the
// week (a block on every day, a busy tag on none); the weekday names show all whole or, where one
// does not fit, all in their short forms, and stay clear of the date and the add button.
TEST_F(WeekViewFixture, DayHeadersLineUpAcrossTheWeek) {
  if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  put(block_of("w", 480, 1020, true));
  build();
  struct Case {
    Locale locale;
    ui::Size size;
  } cases[] = {{Locale::En, {1240, 800}}, {Locale::En, {960, 640}}, {Locale::Fa, {1240, 800}}, {Locale::Fa, {960, 640}}};
  for (const Case& c : cases) {
    const bool fa = c.locale == Locale::Fa;
    SCOPED_TRACE(std::string(fa ? "Persian " : "English ") + std::to_string(static_cast<int>(c.size.width)));
    entity_.update([&](ui::VeltoApp& app, ui::AppContext& cx) {
      app.prefs.locale = c.locale;
      app.prefs.calendar_system = fa ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
      app.prefs.numeral_system = fa ? NumeralSystem::Persian : NumeralSystem::Latin;
      ui::apply_preferences_to_ui(app, cx);
    });
    ui::gtk::OffscreenWindow offscreen(harness_.app(), c.size);
    ui::Window& w = offscreen.window();
    ui::TestApp* harness = &harness_;
    w.set_root_view(entity_, [harness](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
      return page_root(app, cx, harness->clock());
    });
    w.draw();
    std::optional<ui::Bounds> first_head, first_track, first_chip;
    int shown_short = 0;
    bool a_full_name_is_too_wide = false;
    for (int d = 6; d <= 12; ++d) {
      const std::string date = "2025-12-" + std::string(d < 10 ? "0" : "") + std::to_string(d);
      SCOPED_TRACE(date);
      const std::string card = w.id_path(*w.find("day-" + date));
      const ui::Bounds head = *w.bounds_of(card + "/day-head");
      const ui::Bounds track = *w.bounds_of(card + "/load-track");
      const ui::Bounds chip = *w.bounds_of(card + "/blk-0");
      if (!first_head) {
        first_head = head;
        first_track = track;
        first_chip = chip;
      }
      EXPECT_FLOAT_EQ(head.y, first_head->y);
      EXPECT_FLOAT_EQ(head.height, first_head->height);
      EXPECT_FLOAT_EQ(track.y, first_track->y);
      EXPECT_FLOAT_EQ(chip.y, first_chip->y);

      const std::string name_path = card + "/day-head/day-name";
      const ui::Bounds name = *w.bounds_of(name_path);
      const ui::Bounds number = *w.bounds_of(card + "/day-head/day-num");
      const ui::Bounds add = *w.bounds_of(card + "/day-head/add-day-" + date);
      const std::string shown = w.text_of(name_path).value_or("");
      const int iso_weekday = (d - 6 + 5) % 7 + 1;  // the 6th is a Saturday
      const std::string full(calendar_text::weekday_full(iso_weekday, !fa));
      const std::string brief(calendar_text::weekday_short(iso_weekday, !fa));
      EXPECT_TRUE(shown == full || shown == brief) << shown;
      const ui::TextStyle style = *w.text_style_of(name_path);
      EXPECT_LE(w.text_system().measure(shown, style, std::nullopt).width, name.width + 0.5f);  // whole
      if (shown == brief) ++shown_short;
      // The header's width less the date, the add button and the two gaps of 0.25 rem.
      const float room = head.width - number.width - add.width - 8 + 0.5f;
      a_full_name_is_too_wide = a_full_name_is_too_wide || w.text_system().measure(full, style, std::nullopt).width >
                                                               room;
      if (fa) {
        EXPECT_GE(number.x, add.right());
        EXPECT_GE(add.x, head.x);
      } else {
        EXPECT_LE(number.right(), add.x);
        EXPECT_LE(add.right(), head.right());
      }
    }
    EXPECT_TRUE(shown_short == 0 || shown_short == 7) << shown_short;
    EXPECT_EQ(shown_short == 7, a_full_name_is_too_wide);
  }
}

// A block chip reads in the interface's direction whatever its title's script: in English a
// Persian title stands after the lock, at its right; in Persian an English title stands after
// the lock, at its left. The glyphs as the real text system draws the chip's label.
TEST_F(WeekViewFixture, BlockChipsReadInTheInterfacesDirection) {
  if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  DailyTimeBlock school = block_of("school", 480, 840, true);
  put(school);
  build();
  for (const bool fa : {false, true}) {
    SCOPED_TRACE(fa ? "Persian" : "English");
    const std::string title = fa ? "School" : "مدرسه و دانشگاه";
    entity_.update([&](ui::VeltoApp& app, ui::AppContext& cx) {
      app.prefs.locale = fa ? Locale::Fa : Locale::En;
      app.daily_blocks.front().title = title;
      ui::plan_lists_edited(app);
      ui::apply_preferences_to_ui(app, cx);
    });
    ui::gtk::OffscreenWindow offscreen(harness_.app(), {1240, 800});
    ui::Window& w = offscreen.window();
    ui::TestApp* harness = &harness_;
    w.set_root_view(entity_, [harness](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
      return page_root(app, cx, harness->clock());
    });
    w.draw();
    const std::string chip = w.id_path(*w.find("day-2025-12-08")) + "/blk-0";
    const std::string shown = w.text_of(chip).value_or("");
    const std::string label = shown.substr(0, shown.find('\n'));
    const size_t lock = label.find("🔒");
    const size_t title_at = label.find(title);
    ASSERT_NE(lock, std::string::npos) << label;
    ASSERT_NE(title_at, std::string::npos) << label;
    float lock_x = -1, title_left = 1e9f, title_right = -1;
    for (const auto& g : ui::gtk::test::drawn_glyphs(offscreen.text_system(), label, *w.text_style_of(chip))) {
      if (g.index == lock) lock_x = g.x;
      if (g.index >= title_at && g.index < title_at + title.size()) {
        title_left = std::min(title_left, g.x);
        title_right = std::max(title_right, g.x + g.advance);
      }
    }
    ASSERT_GE(lock_x, 0.0f);
    if (fa) {
      EXPECT_GT(lock_x, title_right);
    } else {
      EXPECT_LT(lock_x, title_left);
    }
  }
}

// A glyph as the frame paints it: where it stands and whether it is its font's "…".
struct PaintedGlyph {
  float x = 0, advance = 0, baseline = 0;
  bool ellipsis = false;
};

void painted_glyphs(GskRenderNode* root, std::vector<PaintedGlyph>& out) {
  ui::gtk::test::for_each_text_node(root, [&](GskRenderNode* node, float dx, float dy) {
    hb_codepoint_t ellipsis = 0;
    const bool has_ellipsis =
        hb_font_get_nominal_glyph(pango_font_get_hb_font(gsk_text_node_get_font(node)), 0x2026, &ellipsis);
    const graphene_point_t* at = gsk_text_node_get_offset(node);
    // The count comes apart: GTK declares the getter of the glyphs pure, so what it writes
    // through its pointer may never be read.
    const guint n = gsk_text_node_get_num_glyphs(node);
    const PangoGlyphInfo* glyphs = gsk_text_node_get_glyphs(node, nullptr);
    float x = dx + at->x;
    for (guint i = 0; i < n; ++i) {
      const float advance = static_cast<float>(glyphs[i].geometry.width) / PANGO_SCALE;
      out.push_back({x + static_cast<float>(glyphs[i].geometry.x_offset) / PANGO_SCALE, advance, dy + at->y,
                     has_ellipsis && glyphs[i].glyph == ellipsis});
      x += advance;
    }
  });
}

// Block chips whose titles are cut end each title in "…" where it is cut, whatever the title's
// script and the interface's language: left of what shows of a Persian title, right of what
// shows of an English one, in the glyphs the frame paints; and so again with each title run on
// to megabytes (the chip is drawn from the title's start). English light and Persian dark, in
// both window sizes, written as PNGs.
TEST_F(WeekViewFixture, CutChipTitlesEndInAnEllipsisWhereTheyAreCut) {
  if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  struct Chip {
    const char* title;
    bool rtl;
  };
  const Chip chips[] = {{"کار در دفتر مرکزی شرکت", true}, {"Work at the head office", false}};
  DailyTimeBlock persian = block_of("persian", 480, 840, true);
  persian.title = chips[0].title;
  DailyTimeBlock english = block_of("english", 900, 960, true);
  english.title = chips[1].title;
  english.color_token = "violet";
  put(persian);
  put(english);
  build();
  for (const bool long_titles : {false, true}) {
    if (long_titles) {
      // Not on today's weekday: today's card would show each title wrapped, a window high.
      entity_.update([](ui::VeltoApp& app, ui::AppContext& cx) {
        for (DailyTimeBlock& b : app.daily_blocks) {
          const std::string once = b.title;
          while (b.title.size() < 4'000'000) b.title += " " + once;
          b.weekdays = {1, 2, 3, 4, 5};
        }
        ui::plan_lists_edited(app);
        cx.notify();
      });
    }
    const std::vector<Look> looks = four_looks(long_titles ? "week_cut_long_chips" : "week_cut_chips");
    for (const Look& c : looks) {
      SCOPED_TRACE(c.png);
      const bool fa = c.persian();
      entity_.update([&](ui::VeltoApp& app, ui::AppContext& cx) {
        wear(app, c);
        ui::apply_preferences_to_ui(app, cx);
      });
      ui::gtk::OffscreenWindow offscreen(harness_.app(), c.size);
      ui::Window& w = offscreen.window();
      w.set_right_to_left(fa);
      ui::TestApp* harness = &harness_;
      w.set_root_view(entity_, [harness](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
        return page_root(app, cx, harness->clock());
      });
      w.draw();
      // The page scrolled to the grid, as someone looking at the day cards has it.
      const ui::Bounds grid = *w.bounds_of("wk-grid-scroll");
      w.scroll({grid.x + grid.width / 2, 300}, 0, grid.y - 80);
      w.draw();
      GskRenderNode* frame = ui::gtk::frame_node(w, offscreen.text_system(), offscreen.images());
      std::vector<PaintedGlyph> glyphs;
      painted_glyphs(frame, glyphs);
      gsk_render_node_unref(frame);

      const auto& nodes = w.layout().nodes;
      const std::string card = w.id_path(*w.find("day-2025-12-08"));
      for (size_t k = 0; k < std::size(chips); ++k) {
        SCOPED_TRACE(chips[k].title);
        // The chip's label: the text below the chip that holds the title.
        const ui::LayoutNode* chip = w.find(card + "/blk-" + std::to_string(k));
        ASSERT_NE(chip, nullptr);
        std::optional<ui::Bounds> label;
        for (auto i = static_cast<size_t>(chip - nodes.data()) + 1; i < static_cast<size_t>(chip->end); ++i) {
          if (nodes[i].element->kind() == ui::ElementKind::Text &&
              nodes[i].shown_text().find(chips[k].title) != std::string::npos)
            label = nodes[i].bounds;
        }
        ASSERT_TRUE(label);
        std::vector<PaintedGlyph> in_label;
        for (const PaintedGlyph& g : glyphs) {
          if (g.x >= label->x - 0.5f && g.x + g.advance <= label->right() + 0.5f && g.baseline >= label->y &&
              g.baseline <= label->bottom())
            in_label.push_back(g);
        }
        std::sort(in_label.begin(), in_label.end(),
                  [](const PaintedGlyph& a, const PaintedGlyph& b) { return a.x < b.x; });
        // The lock comes first in the chip's reading order: at the left in English, at the right
        // in Persian. What shows of the title follows it, the mark at the title's end: its left
        // end for a Persian title, its right end for an English one.
        ASSERT_GE(in_label.size(), 4u);
        in_label.erase(fa ? in_label.end() - 1 : in_label.begin());
        const auto mark =
            std::find_if(in_label.begin(), in_label.end(), [](const PaintedGlyph& g) { return g.ellipsis; });
        ASSERT_NE(mark, in_label.end()) << "the title is not cut";
        EXPECT_EQ(mark, chips[k].rtl ? in_label.begin() : in_label.end() - 1)
            << "the mark is glyph " << mark - in_label.begin() << " of " << in_label.size();
      }
      save_picture(offscreen, c.png);
    }
  }
}

// A line typed into quick capture that is wider than its field, at its end with the field
// focused, in English light and Persian dark, in both window sizes: its letters stay inside
// the field's text area, clear of the padding and the border. Written as PNGs.
TEST_F(WeekViewFixture, ALongQuickCaptureLineShowsInsideItsTextArea) {
  if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  build();
  const std::vector<Look> looks = four_looks("week_long_capture");
  for (const Look& c : looks) {
    SCOPED_TRACE(c.png);
    const bool fa = c.persian();
    std::string line;
    while (line.size() < 300)
      line += fa ? "فردا ۲ ساعت طراحی صفحه‌ی اصلی و بازبینی "
                 : "tomorrow 2h design the home page and review ";
    ui::Hsla surface;
    entity_.update([&](ui::VeltoApp& app, ui::AppContext& cx) {
      wear(app, c);
      ui::apply_preferences_to_ui(app, cx);
      surface = ui::build_palette(app.prefs).surface;
      app.quick_capture_input.update([&](ui::TextInput& input, ui::TextInputContext& icx) {
        ui::text_input_set_text(input, icx, line);
      });
    });
    ui::gtk::OffscreenWindow offscreen(harness_.app(), c.size);
    ui::Window& w = offscreen.window();
    w.set_right_to_left(fa);
    ui::TestApp* harness = &harness_;
    w.set_root_view(entity_, [harness](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
      return page_root(app, cx, harness->clock());
    });
    const ui::Entity<ui::TextInput> input = entity_.read().quick_capture_input;
    input.read().focus_handle.focus(w);
    w.draw();
    ASSERT_TRUE(offscreen.render().has_value());  // a first frame places the line
    save_picture(offscreen, c.png);

    auto pixels = offscreen.render_pixels();
    ASSERT_TRUE(pixels.has_value());
    const ui::Bounds b = *input.read().last_bounds;
    ASSERT_GT(input.read().last_line->width, b.width);
    // The padding beside the text area holds only the field's background (the columns next to
    // the border aside, which its rounded corners reach).
    for (const float from : {b.x - 9, b.right()}) {
      for (int y = static_cast<int>(b.y); y < static_cast<int>(b.bottom()); ++y) {
        for (int x = static_cast<int>(from) + 1; x < static_cast<int>(from + 9) - 1; ++x) {
          ASSERT_TRUE(ui::gtk::test::near(pixels->at(x, y), ui::gtk::test::rgba8(surface), 8))
              << x << "," << y << " " << ui::gtk::test::describe(pixels->at(x, y));
        }
      }
    }
  }
}

// A title of a megabyte without a space, in English light and Persian dark, in both window sizes:
// its lines stay inside its day card, as many as about a window holds, and the item keeps it.
TEST_F(WeekViewFixture, ATitleOfAMegabyteIsDrawnInsideItsDayCard) {
  if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  const std::vector<Look> looks = four_looks("week_long_title");
  bool built = false;
  for (const Look& c : looks) {
    SCOPED_TRACE(c.png);
    const bool fa = c.persian();
    std::string title;
    while (title.size() < 1'000'000) title += fa ? "برنامه" : "Aa";
    if (!built) {
      put(item_on("short", "2025-12-06", 30));
      build();
      built = true;
    }
    entity_.update([&](ui::VeltoApp& app, ui::AppContext& cx) {
      wear(app, c);
      PlannerItem long_one = item_on("long", "2025-12-07", 60);
      long_one.title = title;
      std::erase_if(app.items, [](const PlannerItem& i) { return i.id == "long"; });
      app.items.push_back(long_one);
      ui::plan_lists_edited(app);
      ui::apply_preferences_to_ui(app, cx);
    });
    ui::gtk::OffscreenWindow offscreen(harness_.app(), c.size);
    ui::Window& w = offscreen.window();
    ui::TestApp* harness = &harness_;
    w.set_root_view(entity_, [harness](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
      return page_root(app, cx, harness->clock());
    });
    w.draw();
    const std::string edit_path = w.id_path(*w.find("edit-long"));
    const ui::Bounds edit = *w.bounds_of(edit_path);
    const ui::Bounds card = *w.bounds_of(w.id_path(*w.find("day-2025-12-07")));
    EXPECT_GE(edit.x, card.x);
    EXPECT_LE(edit.right(), card.right());
    EXPECT_GT(edit.height, 100.0f);
    EXPECT_LE(edit.height, ui::gtk::PangoTextSystem::kMaxShownHeight);
    EXPECT_EQ(w.text_of(edit_path).value_or("").size(), title.size());
    save_picture(offscreen, c.png);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, WeekGallery,
    ::testing::Values(Scene{"week_en_light.png",
                            Locale::En,
                            ThemeMode::Light,
                            ThemeStyle::Playful,
                            {1240, 800},
                            false,
                            false},
                      Scene{"week_fa_dark.png",
                            Locale::Fa,
                            ThemeMode::Dark,
                            ThemeStyle::Pinterest,
                            {1240, 800},
                            false,
                            false},
                      Scene{"week_en_classic.png",
                            Locale::En,
                            ThemeMode::Light,
                            ThemeStyle::Classic,
                            {1240, 800},
                            false,
                            false},
                      Scene{"week_fa_small_scrolled.png",
                            Locale::Fa,
                            ThemeMode::Dark,
                            ThemeStyle::Playful,
                            {960, 640},
                            false,
                            true},
                      Scene{"busy_dialog_en.png",
                            Locale::En,
                            ThemeMode::Light,
                            ThemeStyle::Playful,
                            {1240, 800},
                            true,
                            false},
                      Scene{"busy_dialog_fa.png",
                            Locale::Fa,
                            ThemeMode::Dark,
                            ThemeStyle::Pinterest,
                            {1240, 800},
                            true,
                            false}),
    [](const auto& param_info) {
      return std::string(param_info.param.png).substr(0, std::string(param_info.param.png).find('.'));
    });

}  // namespace
}  // namespace velto::test
