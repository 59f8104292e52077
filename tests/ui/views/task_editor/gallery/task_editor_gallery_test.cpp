// The task editor dialog rendered to PNGs for review: a new task in English light, and an
// existing one with steps, notes and an overlap warning (its line starting at the edge its
// language reads from) in Persian dark; plus a short window scrolled to the footer.
#include <gtest/gtest.h>

#include "storage/entity_savers.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/views/task_editor/task_editor_fixture.hpp"

namespace velto::test {
namespace {

using ui::gtk::OffscreenWindow;
using ui::gtk::Pixels;

// Parameterised on one bool: false gives the English light look and true the Persian dark one.
// build_with turns that flag into every preference, so each TEST_P runs once per look through the
// instantiation at the end of the file.
class TaskEditorGallery : public TaskEditorFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // Without a display the whole suite is skipped instead of failing, because every test here
    // draws into an offscreen GTK window.
    if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  }

  // The stored event runs from minute 990 for 60 minutes, that is 16:30–17:30, on Monday
  // 2025-12-08. The fixed block covers 540–1020, that is 09:00–17:00, on weekdays 1–5. The two
  // therefore overlap by 30 minutes, and that overlap is the warning the edit test looks for.
  void build_with(bool persian) {
    change_prefs([&](AppPreferences& p) {
      p.onboarding_completed = true;
      p.locale = persian ? Locale::Fa : Locale::En;
      p.calendar_system = persian ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
      p.theme_mode = persian ? ThemeMode::Dark : ThemeMode::Light;
      p.numeral_system = persian ? NumeralSystem::Persian : NumeralSystem::Latin;
    });
    PlannerItem item;
    item.id = "stored";
    item.title = persian ? "جلسه با تیم طراحی" : "Design review with the team";
    item.notes = persian ? "اسلایدها را از قبل بفرستم" : "Send the slides the day before";
    item.scheduled_date = "2025-12-08";
    item.start_minute = 990;
    item.duration_minutes = 60;
    item.kind = ItemKind::Event;
    item.is_pinned = true;
    ASSERT_TRUE(save_planner_item(*store_, item.id, item, 1, false).has_value());
    const char* steps_en[] = {"Book the room", "Print the agenda", "Collect feedback"};
    const char* steps_fa[] = {"رزرو اتاق", "چاپ دستور جلسه", "جمع‌آوری بازخوردها"};
    for (int i = 0; i < 3; ++i) {
      ItemSubtask step;
      step.id = "step-" + std::to_string(i);
      step.item_id = item.id;
      step.title = persian ? steps_fa[i] : steps_en[i];
      // Only the first step is done, so the checklist shows one ticked row and two open ones.
      step.is_done = i == 0;
      step.sort_order = i;
      ASSERT_TRUE(save_item_subtask(*store_, step.id, step, 1, false).has_value());
    }
    DailyTimeBlock block;
    block.id = "work";
    block.title = persian ? "کار ثابت" : "Office hours";
    block.is_fixed = true;
    block.weekdays = {1, 2, 3, 4, 5};
    block.start_minute = 540;
    block.end_minute = 1020;
    ASSERT_TRUE(save_daily_block(*store_, block.id, block, 1, false).has_value());
    start_.stage = "main";
    build();
  }

  // Mounts the dialog the way task_editor_root does, draws once, saves the PNG and returns the
  // window's pixels. A failed save or render is recorded as a failure and leaves an empty Pixels,
  // and the ids in the drawn tree must be unique.
  Pixels render(OffscreenWindow& offscreen, const std::string& png) {
    offscreen.window().set_root_view(entity_, [](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
      return task_editor_root(app, cx.weak_entity());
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

TEST_P(TaskEditorGallery, NewTask) {
  const bool persian = GetParam();
  build_with(persian);
  entity_.update(
      [](ui::VeltoApp& a, ui::AppContext& cx) { ui::open_new_item_editor(a, cx, a.today, 600, 45); });
  OffscreenWindow offscreen(harness_.app(), {1240, 860});
  const Pixels px =
      render(offscreen, persian ? "task_editor_new_fa_dark.png" : "task_editor_new_en_light.png");
  // The card must be 540 wide in the 1240-wide window. A pixel 10 in from its left edge at
  // mid-height must be within 6 of the palette's surface colour, so the card is painted over the
  // backdrop.
  const ui::Bounds card = *offscreen.window().bounds_of("task-modal-card");
  EXPECT_FLOAT_EQ(card.width, 540);
  const ui::Palette p = ui::build_palette(app().prefs);
  EXPECT_TRUE(ui::gtk::test::near(px.at(ui::Point{card.x + 10, card.center().y}),
                                  ui::gtk::test::rgba8(p.surface), 6));
}

TEST_P(TaskEditorGallery, ExistingTaskWithStepsNotesAndOverlap) {
  const bool persian = GetParam();
  build_with(persian);
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) {
    const PlannerItem copy = a.items.front();
    // The front item is the only one build_with stored.
    ui::open_item_editor(a, cx, copy);
    // Shows the date field as well, so the picture includes it.
    ui::toggle_editor_date(a, cx);
  });
  OffscreenWindow offscreen(harness_.app(), {1240, 900});
  const Pixels px =
      render(offscreen, persian ? "task_editor_edit_fa_dark.png" : "task_editor_edit_en_light.png");
  ASSERT_TRUE(offscreen.window().find("modal-overlap"));
  const ui::Palette p = ui::build_palette(app().prefs);
  const ui::Bounds warning = *offscreen.window().bounds_of("modal-overlap");
  // The pixel 4 in from the warning box's left edge at mid-height must match its soft orange fill
  // within 8.
  EXPECT_TRUE(ui::gtk::test::near(px.at(ui::Point{warning.x + 4, warning.center().y}),
                                  ui::gtk::test::rgba8(p.orange.soft), 8));
  // The warning's one line starts at the edge its language reads from: its ink lies in the
  // right part of the box in Persian and in the left part in English.
  int ink_left = static_cast<int>(warning.right()), ink_right = static_cast<int>(warning.x);
  const int middle = static_cast<int>(warning.center().y);
  for (int y = middle - 5; y <= middle + 5; ++y) {
    // Scans an 11-row band around the box's centre line and skips 6 pixels at each side, so the
    // box's own edges are not taken for text.
    for (int x = static_cast<int>(warning.x) + 6; x < static_cast<int>(warning.right()) - 6; ++x) {
      // Any pixel farther than 40 from the fill counts as ink.
      if (ui::gtk::test::near(px.at(x, y), ui::gtk::test::rgba8(p.orange.soft), 40)) continue;
      ink_left = std::min(ink_left, x);
      ink_right = std::max(ink_right, x);
    }
  }
  ASSERT_LT(ink_left, ink_right);
  if (persian) {
    // Take a 500-wide box at x 100 as an example. Persian ink must begin right of 266.7 and reach
    // past 580, while English ink must begin before 120 and end before 433.3.
    EXPECT_GT(ink_left, warning.x + warning.width / 3);
    EXPECT_GT(ink_right, warning.right() - 20);
  } else {
    EXPECT_LT(ink_left, warning.x + 20);
    EXPECT_LT(ink_right, warning.right() - warning.width / 3);
  }
}

// A title of 300 characters and notes of twenty pasted paragraphs, the notes field focused with
// its caret at the end: each field shows the text around its caret, in both window sizes.
TEST_P(TaskEditorGallery, LongTitleAndNotesShowTheirCarets) {
  const bool persian = GetParam();
  build_with(persian);
  const std::string sentence = persian ? "پاراگراف یادداشت با چند کلمه برای آزمایش. " : "A paragraph of notes with a few words. ";
  std::string title, notes;
  while (title.size() < 300) title += persian ? "عنوان بلند " : "Long title ";
  for (int i = 1; i <= 20; ++i) notes += sentence + std::to_string(i) + (i < 20 ? "\n" : "");
  entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) {
    PlannerItem copy = a.items.front();
    copy.title = title;
    copy.notes = notes;
    ui::open_item_editor(a, cx, copy);
    // The toggle runs only while notes are hidden, so an already shown field is not switched off.
    if (!a.item_editor->show_notes) ui::toggle_editor_notes(a, cx);
  });
  // Each size gets a fresh offscreen window with its own draw, focus and scroll.
  for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
    OffscreenWindow offscreen(harness_.app(), size);
    ui::Window& w = offscreen.window();
    w.set_root_view(entity_, [](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
      return task_editor_root(app, cx.weak_entity());
    });
    w.draw();
    app().item_notes_input.read().focus_handle.focus(w);
    // The short window shows the notes field at the dialog's foot.
    if (size.height < 800) w.scroll(w.bounds_of("task-modal-card")->center(), 0, 4000);
    const std::string name = std::string("task_editor_long_text_") + (size.width > 1000 ? "1240x800_" : "960x640_") +
                             (persian ? "fa_dark.png" : "en_light.png");
    // Draws again after the focus and the scroll, so the saved picture shows both.
    render(offscreen, name);
    const ui::TextInput& field = app().item_notes_input.read();
    ASSERT_TRUE(field.last_bounds && field.last_line);
    // The caret must stand at the end of the content, counted in bytes.
    EXPECT_EQ(field.caret(), field.content.size());
    // Wider than the field, the line shows the caret at its end.
    EXPECT_GT(field.last_line->width, field.last_bounds->width);
    EXPECT_GE(field.last_caret_x, 0);
    // A caret x between 0 and the width less 2 means the field shifted its text so the end stays
    // visible.
    EXPECT_LE(field.last_caret_x, field.last_bounds->width - 2);
  }
}

TEST_P(TaskEditorGallery, ShortWindowScrolledToTheFooter) {
  const bool persian = GetParam();
  build_with(persian);
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) {
    const PlannerItem copy = a.items.front();
    ui::open_item_editor(a, cx, copy);
    ui::toggle_editor_date(a, cx);
    // pick gets whether the locale is other than English, so the message's language follows the
    // look. It adds a line above the footer.
    a.item_editor->message = std::string(ui::kEditorDateInvalid.pick(a.prefs.locale != Locale::En));
  });
  OffscreenWindow offscreen(harness_.app(), {960, 640});
  ui::Window& w = offscreen.window();
  w.set_root_view(entity_, [](ui::VeltoApp& app, ui::Window&, ui::AppContext& cx) {
    return task_editor_root(app, cx.weak_entity());
  });
  w.draw();
  const ui::Bounds card = *w.bounds_of("task-modal-card");
  w.scroll(card.center(), 0, 4000);
  w.draw();
  const ui::Bounds save = *w.bounds_of("modal-save-task");
  // The 0.01 slack absorbs float rounding at the card's bottom edge.
  EXPECT_LE(save.y + save.height, card.y + card.height + 0.01);
  auto saved = offscreen.save_png(ui::gtk::test::output_path(persian ? "task_editor_960x640_fa_dark.png"
                                                                     : "task_editor_960x640_en_light.png"));
  EXPECT_TRUE(saved.has_value());
}

// The English editor warning of a fixed block with a Persian title: the title reads right to
// left inside its quotes and the times follow it in their own order.
TEST_F(TaskEditorGallery, EnglishEditorWithAPersianBlockTitle) {
  build_with(false);
  entity_.update([](ui::VeltoApp& a, ui::AppContext& cx) {
    for (DailyTimeBlock& b : a.daily_blocks) {
      b.title = "مدرسه / دانشگاه";
      b.start_minute = 480;
      // Every block becomes 08:00–14:00 with a Persian title, so the stored item's 10:00 start
      // falls inside it.
      b.end_minute = 840;
    }
    // As every test here does, plan_lists_edited follows each edit of daily_blocks.
    ui::plan_lists_edited(a);
    PlannerItem copy = a.items.front();
    copy.start_minute = 600;
    ui::open_item_editor(a, cx, copy);
  });
  OffscreenWindow offscreen(harness_.app(), {1240, 900});
  render(offscreen, "task_editor_en_light_persian_block.png");
  const auto warning = offscreen.window().text_of("modal-overlap");
  ASSERT_TRUE(warning.has_value());
  // The Persian title sits between U+2068 and U+2069, the first-strong and pop directional
  // isolates, so it reads right to left without reordering the English words or the times.
  EXPECT_EQ(*warning, "🔒 Overlaps fixed block «\u2068مدرسه / دانشگاه\u2069» (08:00–14:00)");
}

// Test names end in EnglishLight or PersianDark instead of 0 or 1.
INSTANTIATE_TEST_SUITE_P(Looks, TaskEditorGallery, ::testing::Values(false, true),
                         [](const auto& look) { return look.param ? "PersianDark" : "EnglishLight"; });

}  // namespace
}  // namespace velto::test
