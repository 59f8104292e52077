// Every text drawn stays inside its box, its clip and the window, and every tab, chip and button
// keeps a part in sight: each main view and each dialog, in both languages and both window sizes
// (the smaller one reached by resizing the larger), with every name of the plan 1, 40, 300 and a
// million characters long (megabytes). What is checked is what the text system drew: the lines of
// each text as Pango laid them out, where they were painted, and the clip they were painted
// under.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ui/app/daily_hours.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/shell/root_render.hpp"

namespace velto::test {
namespace {

using Painted = ui::gtk::PangoTextSystem::PaintedText;

// The words names are made of: of the interface's own script, or Latin and Persian mixed (a
// mixed title is the one that measures least like its lines), starting with a Latin word.
enum class Script { Own, Mixed };

// A name of `chars` characters of words in `script`, separated by spaces.
std::string name_of(size_t chars, Script script, bool persian) {
  static const std::vector<std::string_view> english = {"Plan", "the",    "trip",  "to",  "Shiraz",
                                                        "and",  "review", "notes", "for", "Sara"};
  static const std::vector<std::string_view> farsi = {"برنامه",          "سفر",  "به",   "شیراز", "و", "مرور",
                                                      "یادداشت\u200cها", "برای", "سارا", "کتاب"};
  static const std::vector<std::string_view> mixed = {
      "Plan", "سفر", "to", "شیراز", "and", "review", "یادداشت\u200cها", "notes", "برای", "Sara"};
  const std::vector<std::string_view>& words = script == Script::Mixed ? mixed : persian ? farsi : english;
  std::string out;
  size_t n = 0;
  for (size_t w = 0; n < chars; ++w) {
    const std::string_view word = words[w % words.size()];
    // The word's characters one by one (UTF-8 sequences kept whole).
    for (size_t i = 0; i < word.size() && n < chars; ++n) {
      const auto lead = static_cast<unsigned char>(word[i]);
      const size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      out.append(word.substr(i, len));
      i += len;
    }
    // A title is stored trimmed: no space at its end.
    if (n + 1 < chars) {
      out += ' ';
      ++n;
    }
  }
  return out;
}

enum class Page { Week, Month, Goals, Boards, WrapUp, Settings, TaskEditor, DailyHours, BusyDays };

struct PageCase {
  Page page;
  const char* name;
  const char* shown;  // an element only this page shows
};
constexpr PageCase kPages[] = {
    {Page::Week, "week", "wk-grid-scroll"},
    {Page::Month, "month", "mo-wd-0"},
    {Page::Goals, "goals", "goals-view"},
    {Page::Boards, "boards", "board-tabs"},
    {Page::WrapUp, "wrapup", "wrapup-view"},
    {Page::Settings, "settings", "settings-page"},
    {Page::TaskEditor, "editor", "task-modal-card"},
    {Page::DailyHours, "dailyhours", "sched-modal-card"},
    {Page::BusyDays, "busydays", "busy-modal-card"},
};

struct NameCase {
  size_t chars;
  const char* name;
};
constexpr NameCase kNames[] = {{1, "1"}, {40, "40"}, {300, "300"}, {1 << 20, "1M"}};

constexpr ui::Size kLarge{1240, 800};
constexpr ui::Size kSmall{960, 640};

// Slack for rounding between layout and Pango units, and for ink a glyph puts a little past its
// advance.
constexpr float kSlack = 2.0f;

float right(const ui::Bounds& b) { return b.x + b.width; }
float bottom(const ui::Bounds& b) { return b.y + b.height; }
float overlap(float a0, float a1, float b0, float b1) { return std::min(a1, b1) - std::max(a0, b0); }

std::string describe(const ui::Bounds& b) {
  std::ostringstream out;
  out << "[x " << b.x << ".." << right(b) << ", y " << b.y << ".." << bottom(b) << "]";
  return out.str();
}

std::string quoted(const Painted& t) {
  return "\"" + t.head + (t.size > t.head.size() ? "…" : "") + "\" (" + std::to_string(t.size) + " bytes)";
}

class TextBounds : public PlanOpsFixture {
 protected:
  void SetUp() override {
    if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  }

  // The starter plan with every name set to `name`: items, steps, goals, boards and their
  // columns, blocks and the guest's name; three boards, the first named `name` and the others
  // short. Today is a reduced day at a daily capacity of 5 hours.
  void fill(const std::string& name, bool persian) {
    change_prefs([&](AppPreferences& p) {
      p.locale = persian ? Locale::Fa : Locale::En;
      p.calendar_system = persian ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
      p.numeral_system = persian ? NumeralSystem::Persian : NumeralSystem::Latin;
      p.theme_mode = persian ? ThemeMode::Dark : ThemeMode::Light;
      p.daily_capacity_minutes = 300;
      p.guest_display_name = name;
    });
    build_guest();
    settle_start();
    entity_.update([&](ui::VeltoApp& a, ui::AppContext&) {
      for (auto& item : a.items) item.title = name;
      for (auto& subtask : a.subtasks) subtask.title = name;
      for (auto& goal : a.goals) {
        goal.title = name;
        goal.description = name;
      }
      for (auto& step : a.goal_steps) step.title = name;
      for (auto& column : a.board_columns) column.title = name;
      for (auto& block : a.daily_blocks) block.title = name;
      ASSERT_FALSE(a.boards.empty());
      a.boards.front().title = name;
      for (const char* other : {"Home", "Work"}) {
        Board board = a.boards.front();
        board.id = std::string("board-") + other;
        board.title = other;
        a.boards.push_back(board);
      }
      a.selected_board = a.boards.front().id;
      a.busy_days.push_back(BusyDay{"busy-today", a.today, BusyLevel::Reduced, 150, std::nullopt});
    });
  }

  void open(Page page) {
    entity_.update([&](ui::VeltoApp& a, ui::AppContext& cx) {
      switch (page) {
        case Page::Week:
          a.view = ui::MainView::Week;
          break;
        case Page::Month:
          a.view = ui::MainView::Month;
          break;
        case Page::Goals:
          a.view = ui::MainView::Goals;
          break;
        case Page::Boards:
          a.view = ui::MainView::Boards;
          break;
        case Page::WrapUp:
          a.view = ui::MainView::WrapUp;
          break;
        case Page::Settings:
          a.view = ui::MainView::Settings;
          break;
        case Page::TaskEditor:
          a.view = ui::MainView::Week;
          ui::open_item_editor(a, cx, a.items.front());
          break;
        case Page::DailyHours:
          a.view = ui::MainView::Week;
          ui::open_daily_hours_modal(a, cx);
          break;
        case Page::BusyDays:
          a.view = ui::MainView::Week;
          a.busy_days_open = true;
          break;
      }
    });
  }

  // Scrolls the main column (to its end with kToTheEnd).
  static constexpr float kToTheEnd = 1e9f;
  static void scroll_main(ui::gtk::OffscreenWindow& offscreen, float y) {
    ui::Window& window = offscreen.window();
    for (const ui::LayoutNode& n : window.layout().nodes) {
      if (n.element != nullptr && n.element->element_id() == "main-scroll-viewport") {
        window.set_scroll_offset(window.id_path(n), {0, y});
        return;
      }
    }
  }

  // Resizes the window as a person drags its corner: a frame at each width on the way.
  static void resize_by_steps(ui::gtk::OffscreenWindow& offscreen, ui::Size to) {
    offscreen.keep_painted(true);
    const ui::Size from = offscreen.window().viewport();
    constexpr int kSteps = 4;
    for (int k = 1; k <= kSteps; ++k) {
      offscreen.window().resize({from.width + (to.width - from.width) * k / kSteps,
                                 from.height + (to.height - from.height) * k / kSteps});
      GskRenderNode* node = offscreen.paint();
      if (node != nullptr) gsk_render_node_unref(node);
      offscreen.end_frame();
    }
  }

  // The texts the window's frame draws: frames are painted as the program's window paints them
  // (what it keeps from frame to frame kept) until they settle, then the next one is painted
  // whole, as it stands.
  std::vector<Painted> painted(ui::gtk::OffscreenWindow& offscreen) {
    offscreen.keep_painted(true);
    GskRenderNode* settling = offscreen.paint();
    if (settling != nullptr) gsk_render_node_unref(settling);
    offscreen.end_frame();
    offscreen.keep_painted(false);
    std::vector<Painted> texts;
    offscreen.text_system().record_painted(&texts);
    GskRenderNode* node = offscreen.paint(false);
    offscreen.text_system().record_painted(nullptr);
    if (node != nullptr) gsk_render_node_unref(node);
    offscreen.end_frame();
    return texts;
  }

  // Checks the frame the window shows; `where` names the case in each failure.
  void check(ui::gtk::OffscreenWindow& offscreen, const std::string& where) {
    const std::vector<Painted> texts = painted(offscreen);
    const ui::Size size = offscreen.window().viewport();
    const ui::LayoutTree& tree = offscreen.window().layout();
    // What the areas that scroll sideways show: what such an area cuts at its side is scrolled
    // out of sight, not drawn out of its box.
    std::vector<ui::Bounds> sideways;
    for (const ui::LayoutNode& n : tree.nodes) {
      if (n.element == nullptr || n.style().overflow_x != ui::Overflow::Scroll) continue;
      const ui::Bounds shown = ui::overflow_clip(n.bounds, n.style()).rect;
      // Only an area whose content is wider than it scrolls.
      if (n.content_size.width > shown.width + 1) sideways.push_back(shown.intersect(n.clip));
    }
    auto scrolled_sideways = [&](const ui::Bounds& clip, const ui::Bounds& ink) {
      for (const ui::Bounds& area : sideways) {
        if (overlap(area.y, bottom(area), ink.y, bottom(ink)) <= 0) continue;
        if ((ink.x < clip.x && std::abs(clip.x - area.x) <= 1) ||
            (right(ink) > right(clip) && std::abs(right(clip) - right(area)) <= 1)) {
          return true;
        }
      }
      return false;
    };
    size_t failures = 0;
    auto fail = [&](const std::string& what) {
      if (++failures <= 6) ADD_FAILURE() << where << ": " << what;
    };
    for (const Painted& t : texts) {
      const ui::Bounds& box = t.box;
      if (t.visible.width <= 0 || t.visible.height <= 0) continue;  // wholly scrolled away
      float last_bottom = box.y;
      for (size_t k = 0; k < t.lines.size(); ++k) {
        const auto& line = t.lines[k];
        last_bottom = std::max(last_bottom, bottom(line.logical));
        const std::string which = quoted(t) + " line " + std::to_string(k + 1) + " of box " + describe(box);
        // Every line's ink within the height of its box: none runs over what follows.
        if (line.ink.height > 0 && (line.ink.y < box.y - kSlack || bottom(line.ink) > bottom(box) + kSlack)) {
          fail("[line outside its box's height] " + which + " inked at " + describe(line.ink));
        }
        const bool in_sight =
            overlap(line.logical.y, bottom(line.logical), t.visible.y, bottom(t.visible)) > 0;
        if (!in_sight) continue;
        if (line.ink.width <= 0 || scrolled_sideways(t.visible, line.ink)) continue;
        // Within its box's width, its clip and the window.
        if (line.ink.x < box.x - kSlack || right(line.ink) > right(box) + kSlack) {
          fail("[line outside its box's width] " + which + " inked at " + describe(line.ink));
        }
        if (line.ink.x < t.visible.x - kSlack || right(line.ink) > right(t.visible) + kSlack) {
          fail("[line cut by its clip] " + which + " inked at " + describe(line.ink) + " under clip " +
               describe(t.visible));
        }
        if (line.ink.x < -kSlack || right(line.ink) > static_cast<float>(size.width) + kSlack) {
          fail("[line outside the window] " + which + " inked at " + describe(line.ink));
        }
      }
      // A wrapped text whose box ends in sight fills it with lines: no blank line is left under
      // its last one.
      if (t.style.wrap && !t.lines.empty() && bottom(box) >= t.visible.y &&
          bottom(box) <= bottom(t.visible)) {
        const float line_height = std::max(t.style.line_height_px(), 1.0f);
        if (bottom(box) - last_bottom > 0.75f * line_height) {
          fail("[blank lines under the text] " + quoted(t) + ": box " + describe(box) +
               ", last line ends at y " + std::to_string(last_bottom) + " (" +
               std::to_string(t.lines.size()) + " lines drawn)");
        }
      }
    }
    // Every tab, chip and button (whatever takes a press) keeps a part of its width in sight.
    for (const ui::LayoutNode& n : tree.nodes) {
      if (n.element == nullptr || !n.element->has_listener(ui::ListenerKind::MouseDown)) continue;
      if (n.clip.width <= 0 || n.clip.height <= 0 || scrolled_sideways(n.clip, n.bounds)) continue;
      if (overlap(n.bounds.y, bottom(n.bounds), n.clip.y, bottom(n.clip)) <= 0) continue;  // scrolled away
      const float seen = std::min({overlap(n.bounds.x, right(n.bounds), n.clip.x, right(n.clip)),
                                   overlap(n.bounds.x, right(n.bounds), 0, static_cast<float>(size.width))});
      if (seen <= 0) {
        fail("[pressable out of sight] \"" + n.element->element_id() + "\" at " + describe(n.bounds) +
             " under clip " + describe(n.clip));
      }
    }
    if (failures > 6) ADD_FAILURE() << where << ": and " << failures - 6 << " more";
  }
};

TEST_F(TextBounds, EveryViewInBothLanguagesAndSizesWithNamesOfEveryLength) {
  if (IsSkipped()) return;
  for (const bool persian : {false, true}) {
    for (const NameCase& name : kNames) {
      for (const Script script : {Script::Own, Script::Mixed}) {
        fill(name_of(name.chars, script, persian), persian);
        for (const PageCase& page : kPages) {
          open(page.page);
          const std::string where = std::string(page.name) + (persian ? " fa" : " en") + " name " +
                                    name.name + (script == Script::Mixed ? " mixed" : "");
          ui::gtk::OffscreenWindow offscreen(harness_.app(), kLarge);
          ui::mount_velto_app(offscreen.window(), entity_);
          check(offscreen, where + " 1240x800");
          EXPECT_TRUE(offscreen.window().bounds_of(page.shown).has_value())
              << where << " shows no " << page.shown;
          scroll_main(offscreen, kToTheEnd);
          check(offscreen, where + " 1240x800 scrolled to the end");
          resize_by_steps(offscreen, kSmall);
          check(offscreen, where + " 960x640 (resized) scrolled to the end");
          scroll_main(offscreen, 0);
          check(offscreen, where + " 960x640 (resized)");
          entity_.update([](ui::VeltoApp& a, ui::AppContext&) {
            a.item_editor.reset();
            a.daily_hours.reset();
            a.busy_days_open = false;
          });
        }
      }
    }
  }
}

}  // namespace
}  // namespace velto::test
