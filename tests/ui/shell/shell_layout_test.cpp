// The frame of the main shell in both languages, the stages that draw nothing of it, the
// dialogs' order and the ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/ics.hpp"
#include "storage/entity_savers.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/app/quick_capture.hpp"
#include "ui/shell/shell_fixture.hpp"
#include "ui/theme/palette.hpp"
#include "ui/shell/view_slots.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto::test {
namespace {

using ui::AppStage;
using ui::Bounds;
using ui::MainView;
using ui::VeltoApp;

// Adds nothing to ShellFixture; it only gives these layout tests their own suite name while they
// use the fixture's build, mount, change and lookup helpers.
class ShellLayout : public ShellFixture {};

TEST_F(ShellLayout, FrameInEnglishAndPersian) {
  change_prefs([](AppPreferences& p) { p.locale = Locale::En; });
  build_guest();
  mount();

  // The English frame, traced: the title bar spans x 1 to 1239 and y 1 to 47. The sidebar starts
  // below it at y 47 and is 218 wide, so the content viewport begins at x 219 = 1 + 218, and its
  // width of 1020 again ends at 1239.
  EXPECT_EQ(bounds("title-bar"), (Bounds{1, 1, 1238, 46}));
  EXPECT_EQ(bounds("sidebar"), (Bounds{1, 47, 218, 752}));
  EXPECT_EQ(bounds("main-scroll-viewport"), (Bounds{219, 47, 1020, 752}));
  // The root's font family follows the locale: Inter here, Vazirmatn after the switch below.
  EXPECT_EQ(window().text_style_of("velto-root")->family, "Inter");
  // The sidebar's border faces the content.
  EXPECT_EQ(window().style_of("sidebar")->border_widths.right, 1);
  EXPECT_EQ(window().style_of("sidebar")->border_widths.left, 0);
  // Each entry: icon, then label, left to right.
  EXPECT_LT(bounds("nav-Week").x, 30);

  // The locale is switched on the running app, without a rebuild, so the same window must reflow.
  change([](VeltoApp& a) { a.prefs.locale = Locale::Fa; });
  EXPECT_EQ(bounds("title-bar"), (Bounds{1, 1, 1238, 46}));
  // Mirrored: the same 218-wide sidebar moves to x 1021 = 1 + 1020, and the 1020-wide content
  // takes x 1. Both columns keep their widths and swap sides.
  EXPECT_EQ(bounds("sidebar"), (Bounds{1021, 47, 218, 752}));
  EXPECT_EQ(bounds("main-scroll-viewport"), (Bounds{1, 47, 1020, 752}));
  EXPECT_EQ(window().text_style_of("velto-root")->family, "Vazirmatn");
  // The border flips with the sidebar, so it still faces the content.
  EXPECT_EQ(window().style_of("sidebar")->border_widths.left, 1);
  EXPECT_EQ(window().style_of("sidebar")->border_widths.right, 0);
  // The title bar is not mirrored: brand on the left, window buttons on the right, close last.
  EXPECT_LT(bounds("tb-drag-area").x, 20);
  // The close button's right edge, x + width, meets the title bar's right edge at 1 + 1238 = 1239.
  EXPECT_EQ(bounds("win-btn-close").x + bounds("win-btn-close").width, 1239);
  EXPECT_LT(bounds("win-btn-min").x, bounds("win-btn-max").x);
  EXPECT_LT(bounds("win-btn-max").x, bounds("win-btn-close").x);
  EXPECT_EQ(bounds("win-btn-min").height, 45);  // full height of the bar above its bottom border
  // The style chips keep their order; the account card is mirrored (avatar on the right).
  EXPECT_LT(bounds("sb-style-Playful").x, bounds("sb-style-Pinterest").x);
  EXPECT_LT(bounds("sb-style-Pinterest").x, bounds("sb-style-Classic").x);
}

TEST_F(ShellLayout, TextsOfTheRegionsInBothLanguages) {
  change_prefs([](AppPreferences& p) { p.locale = Locale::En; });
  build_guest();
  mount();
  // Each pair is an element id and its whole expected text. Nav entries put the icon glyph and the
  // label on separate lines, and the Assistant entry has no icon line. The language toggle names
  // the other language.
  const std::vector<std::pair<std::string, std::string>> english = {
      {"nav-Week", "◫\nThis Week"},
      {"nav-Month", "▦\nMonth"},
      {"nav-Assistant", "Quoli AI"},
      {"nav-Goals", "◎\nGoals"},
      {"nav-Boards", "▤\nBoards"},
      {"nav-WrapUp", "▥\nWrap-Up"},
      {"nav-Settings", "⚙\nSettings"},
      {"sb-style-Playful", "Playful"},
      {"sb-style-Pinterest", "Bento"},
      {"sb-style-Classic", "Classic"},
      {"sb-signin-btn", "Sign In / Account"},
      {"sidebar-user-card", "G\nGuest User\nGuest"},
      {"tb-theme-toggle", "Dark"},
      {"tb-lang-toggle", "فارسی"},
      {"win-btn-min", "─"},
      {"win-btn-max", "□"},
      {"win-btn-close", "✕"},
  };
  // Streaming the id names the element whose text failed.
  for (const auto& [id, expected] : english) EXPECT_EQ(text(id), expected) << id;
  EXPECT_EQ(text("tb-drag-area"), "Velto");

  change([](VeltoApp& a) { a.prefs.locale = Locale::Fa; });
  // The Persian list leaves out the window buttons, whose glyphs are not rechecked, and
  // nav-WrapUp, whose label is checked below with its non-joiner.
  const std::vector<std::pair<std::string, std::string>> persian = {
      {"nav-Week", "◫\nاین هفته"},
      {"nav-Month", "▦\nنمای ماه"},
      {"nav-Assistant", "دستیار کوالی"},
      {"nav-Goals", "◎\nاهداف"},
      {"nav-Boards", "▤\nبورد کانبان"},
      {"nav-Settings", "⚙\nتنظیمات"},
      {"sb-style-Playful", "شاد"},
      {"sb-style-Pinterest", "بنتو"},
      {"sb-style-Classic", "کلاسیک"},
      {"sb-signin-btn", "ورود / ساخت حساب"},
      {"sidebar-user-card", "ک\nکاربر مهمان\nمهمان"},
      {"tb-theme-toggle", "شب"},
      {"tb-lang-toggle", "EN"},
  };
  // Texts pass through without_zwnj before comparing, so these expectations are written without
  // zero-width non-joiners; the WrapUp label is compared raw instead.
  for (const auto& [id, expected] : persian) EXPECT_EQ(without_zwnj(text(id)), expected) << id;
  // "جمع‌بندی" keeps its non-joiner.
  EXPECT_EQ(text("nav-WrapUp"), "▥\nجمع\u200cبندی هفته");
  EXPECT_EQ(text("tb-drag-area"), "ولتو");
}

TEST_F(ShellLayout, SelectedEntryAndChipFollowTheState) {
  change_prefs([](AppPreferences& p) {
    p.locale = Locale::En;
    p.theme_style = ThemeStyle::Playful;
  });
  build_guest();
  mount();
  // The palette is built from the app's own preferences, so the expected accent is whatever accent
  // those preferences give Playful.
  const ui::Palette playful = ui::build_palette(app().prefs);
  // The selected entry is marked by weight 800, against 600 for the others.
  EXPECT_EQ(window().text_style_of("nav-Week")->weight, 800);
  EXPECT_EQ(window().text_style_of("nav-Month")->weight, 600);
  EXPECT_EQ(window().style_of("nav-Week")->border_widths.top, 2);  // playful marks the selection
  // Playful adds a 2-px top border in the accent at 45% alpha.
  EXPECT_EQ(window().style_of("nav-Week")->border_color, playful.accent.with_alpha(0.45f));
  // The active chip is filled with the full accent; an inactive chip has no background at all, not
  // a transparent one.
  EXPECT_EQ(std::get<ui::Hsla>(*window().style_of("sb-style-Playful")->background), playful.accent);
  EXPECT_FALSE(window().style_of("sb-style-Classic")->background.has_value());

  // Style and view change in one step. Under Classic the selection keeps its 800 weight but loses
  // the top border.
  change([](VeltoApp& a) {
    a.prefs.theme_style = ThemeStyle::Classic;
    a.view = MainView::Goals;
  });
  EXPECT_EQ(window().text_style_of("nav-Goals")->weight, 800);
  EXPECT_EQ(window().style_of("nav-Goals")->border_widths.top, 0);
  EXPECT_TRUE(window().style_of("sb-style-Classic")->background.has_value());
}

TEST_F(ShellLayout, EachViewHasItsSlotInTheMainColumn) {
  build_guest();
  mount();
  const MainView views[] = {MainView::Week,   MainView::Month,  MainView::Assistant, MainView::Goals,
                            MainView::Boards, MainView::WrapUp, MainView::Settings};
  const ui::Palette palette = ui::build_palette(app().prefs);
  for (const MainView view : views) {
    change([view](VeltoApp& a) { a.view = view; });
    // The slot's own element sits in the main column, whatever the slot draws.
    const std::string slot_id = ui::render_main_view_slot(app(), palette, entity_.downgrade()).element_id();
    ASSERT_FALSE(slot_id.empty());
    // The slot is found by its full path, so it must be a direct child of the scroll viewport; on
    // failure the view is reported as its enum's integer.
    ASSERT_NE(window().find("velto-root/main-row/main-scroll-viewport/" + slot_id), nullptr)
        << static_cast<int>(view);
  }
}

// A title of a megabyte without a space, captured, is drawn on every screen and in the task
// editor, and stays whole in the app, in the store and in a calendar export.
TEST_F(ShellLayout, ATitleOfAMegabyteIsDrawnEverywhereAndKeptWhole) {
  build_guest();
  mount();
  // One million 'A's with no space gives the text no place to break.
  const std::string title(1'000'000, 'A');
  change([&](VeltoApp& a) {
    a.quick_capture_input.update([&](ui::TextInput& input, ui::TextInputContext& icx) {
      ui::text_input_set_text(input, icx, title);
    });
  });
  // The capture goes through the quick-capture submit, and the wait lets its store write finish
  // before the item and the store are read.
  entity_.update([](VeltoApp& a, ui::AppContext& cx) { ui::quick_capture_submit(a, cx); });
  ASSERT_TRUE(harness_.run_until_parked());
  std::string id;
  // The capture assigns the id, so the item is found by its title length; if several match, the
  // last one wins.
  for (const auto& item : app().items) {
    if (item.title.size() == title.size()) id = item.id;
  }
  ASSERT_FALSE(id.empty());
  // Every view but Settings is shown with the item in the plan; nothing is checked per view beyond
  // the switch raising no failure.
  for (const MainView view : {MainView::Week, MainView::Month, MainView::Assistant, MainView::Goals,
                              MainView::Boards, MainView::WrapUp}) {
    change([view](VeltoApp& a) { a.view = view; });
  }
  // The editor is opened inside an update so it gets the app context, with the Week view behind
  // it.
  entity_.update([&](VeltoApp& a, ui::AppContext& cx) {
    a.view = MainView::Week;
    for (const auto& item : a.items) {
      if (item.id == id) ui::open_item_editor(a, cx, item);
    }
  });
  window().draw();
  ASSERT_TRUE(shown("task-modal-card"));
  EXPECT_EQ(text_input_text(app().item_title_input.read()), title);

  const auto stored = load_planner_items(*store_);
  ASSERT_TRUE(stored.has_value());
  size_t whole = 0;
  // This counts items whose id and full title both match: exactly one means the title was neither
  // cut nor stored twice.
  for (const auto& item : *stored) whole += item.id == id && item.title == title ? 1 : 0;
  EXPECT_EQ(whole, 1u);
  // A round trip through the calendar format: the stored items are written out as ICS and read
  // back, and the title must come through whole exactly once.
  const std::vector<PlannerItem> exported = import_ics(build_ics_calendar(*stored), std::nullopt);
  whole = 0;
  for (const auto& item : exported) whole += item.title == title ? 1 : 0;
  EXPECT_EQ(whole, 1u);
}

TEST_F(ShellLayout, SplashAndOnboardingDrawNothingOfTheShell) {
  build();  // the splash stage
  mount();
  // The dialogs and the notice are set while still on the splash, so the check covers state that
  // would otherwise draw over the shell.
  change([](VeltoApp& a) {
    a.item_editor = ui::ItemEditor{};
    a.busy_days_open = true;
    a.notice = "a notice";
  });
  ASSERT_EQ(app().stage, AppStage::Splash);
  EXPECT_EQ(root_children(), std::vector<std::string>{"splash-root"});
  for (const char* id : {"title-bar", "sidebar", "main-scroll-viewport", "notice-banner", "win-btn-close"}) {
    EXPECT_FALSE(shown(id)) << id;
  }

  // Onboarding draws exactly one root child, which is neither the shell nor the splash.
  change([](VeltoApp& a) { a.stage = AppStage::Onboarding; });
  const auto children = root_children();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_NE(children[0], "title-bar");
  for (const char* id : {"title-bar", "sidebar", "main-scroll-viewport", "splash-root"})
    EXPECT_FALSE(shown(id)) << id;
}

TEST_F(ShellLayout, DialogsStackTaskEditorThenDailyHoursThenBusyDays) {
  build_guest();
  mount();
  // With no dialog open, the root holds only the title bar and the main row.
  EXPECT_EQ(root_children(), (std::vector<std::string>{"title-bar", "main-row"}));

  const std::string task = "task-modal-backdrop";
  const std::string hours = "sched-modal-backdrop";
  const std::string busy = "busy-modal-backdrop";

  // Opened together, the task editor still comes before busy days.
  change([](VeltoApp& a) {
    a.busy_days_open = true;
    a.item_editor = ui::ItemEditor{};
  });
  EXPECT_EQ(root_children(), (std::vector<std::string>{"title-bar", "main-row", task, busy}));

  change([](VeltoApp& a) { a.daily_hours = ui::DailyHoursDraft{}; });
  // The daily hours dialog, opened last, lands between the other two. The order is fixed by dialog
  // kind, not by opening order, and the last child is on top.
  EXPECT_EQ(root_children(), (std::vector<std::string>{"title-bar", "main-row", task, hours, busy}));
  // Each dialog covers the whole window; the busy days dialog is on top.
  EXPECT_EQ(bounds(busy), (Bounds{1, 1, 1238, 798}));
  // A press in the middle lands in the busy days dialog.
  const auto& nodes = window().layout().nodes;
  // (620, 400) is the window's centre: 1 + 1238 / 2 and 1 + 798 / 2.
  int hit = window().layout().hit_test({620, 400});
  ASSERT_GE(hit, 0);
  while (nodes[static_cast<size_t>(hit)].parent > 0) hit = nodes[static_cast<size_t>(hit)].parent;
  EXPECT_EQ(nodes[static_cast<size_t>(hit)].element->element_id(), busy);
}

// The texts that read right to left and sit at the left of a box wider than they are: on every
// view and dialog of the Persian interface there is none (the task editor's overlap warning, the
// busy days hint and the boards' add-column heading among them); a text a Part centres is
// centred, and the English interface starts its lines at the left.
TEST_F(ShellLayout, PersianParagraphsStartAtTheRightOfTheirBoxes) {
  // The same checks run once per language, each on a freshly built app.
  for (const bool persian : {true, false}) {
    SCOPED_TRACE(persian ? "Persian" : "English");
    change_prefs([&](AppPreferences& p) { p.locale = persian ? Locale::Fa : Locale::En; });
    build_guest();
    mount();
    change([&](VeltoApp& a) {
      // A fixed block from minute 480 to 840, 08:00 to 14:00, so that a task moved to 08:30
      // overlaps it and the editor shows its overlap warning.
      DailyTimeBlock school;
      school.id = "school";
      school.title = persian ? "مدرسه" : "School";
      school.is_fixed = true;
      school.start_minute = 480;
      school.end_minute = 840;
      a.daily_blocks.push_back(school);
      ui::plan_lists_edited(a);
    });
    std::vector<std::string> at_the_left;
    // Scans every text node of the current layout and records each one whose alignment is wrong
    // for the language.
    const auto look = [&](std::string_view where) {
      const ui::LayoutTree& tree = window().layout();
      for (const ui::LayoutNode& n : tree.nodes) {
        if (n.element->kind() != ui::ElementKind::Text) continue;
        const ui::TextStyle style = tree.text_style(n);
        if (style.align == ui::TextAlign::Center) continue;
        // The width is measured with no wrap limit. If it comes within 1 px of the box, as 99 in a
        // box of 100 does, alignment cannot show and the node is skipped; 98 in 100 is checked.
        const float natural = window().text_system().measure(n.shown_text(), style, std::nullopt).width;
        if (natural + 1 >= n.bounds.width) continue;
        // Persian: a right-to-left text that is not aligned right is reported.
        if (persian && ui::text_direction(n.shown_text()) == ui::TextDirection::RightToLeft &&
            style.align != ui::TextAlign::Right) {
          // The report names the place and the text's first 60 bytes.
          at_the_left.push_back(std::string(where) + ": " + n.shown_text().substr(0, 60));
        }
        // English: every text that is not aligned left is reported, whatever its direction.
        if (!persian && style.align != ui::TextAlign::Left) {
          at_the_left.push_back(std::string(where) + " (English): " + n.shown_text().substr(0, 60));
        }
      }
    };
    const MainView views[] = {MainView::Week,   MainView::Month,  MainView::Assistant, MainView::Goals,
                              MainView::Boards, MainView::WrapUp, MainView::Settings};
    for (const MainView view : views) {
      change([view](VeltoApp& a) { a.view = view; });
      look("view " + std::to_string(static_cast<int>(view)));
    }
    change([](VeltoApp& a) {
      a.view = MainView::Week;
      PlannerItem item;
      item.id = "at-eight";
      item.title = "x";
      item.scheduled_date = "2025-12-08";
      item.start_minute = 480;
      ui::ItemEditor editor;
      editor.item = item;
      editor.has_start_time = true;
      a.item_editor = editor;
    });
    change([](VeltoApp& a) {
      // Typing 08:30 into the time field puts the task inside the school block; the assertion
      // below makes sure the warning is drawn before it is scanned.
      a.item_time_input.update([](ui::TextInput& t, ui::TextInputContext& icx) { ui::text_input_set_text(t, icx, "08:30"); });
    });
    ASSERT_TRUE(shown("modal-overlap"));
    look("task editor");
    change([](VeltoApp& a) {
      // Each dialog is closed before the next one opens, so each scan sees one dialog at a time.
      a.item_editor.reset();
      a.daily_hours = ui::DailyHoursDraft{};
    });
    look("daily hours");
    change([](VeltoApp& a) {
      a.daily_hours.reset();
      a.busy_days_open = true;
    });
    ASSERT_TRUE(shown("busy-hint"));
    look("busy days");
    // The list is compared with an empty one so that a failure prints every offending text.
    EXPECT_EQ(at_the_left, std::vector<std::string>{});
  }
}

TEST_F(ShellLayout, NoIdIsUsedTwice) {
  build_signed_in();
  mount();
  // Everything that can draw at once is opened: a notice, a failed sync status and all three
  // dialogs, so their ids meet those of each view.
  change([](VeltoApp& a) {
    a.notice = "Saved";
    a.sync_status = ui::SyncStatus::failed("offline");
    a.item_editor = ui::ItemEditor{};
    a.daily_hours = ui::DailyHoursDraft{};
    a.busy_days_open = true;
  });
  for (MainView view : {MainView::Week, MainView::Month, MainView::Assistant, MainView::Goals,
                        MainView::Boards, MainView::WrapUp, MainView::Settings}) {
    change([view](VeltoApp& a) { a.view = view; });
    // gtest evaluates the streamed message only when the check fails, so front() is only called on
    // a non-empty list.
    EXPECT_TRUE(window().duplicate_ids().empty())
        << static_cast<int>(view) << ": " << window().duplicate_ids().front();
  }
  // The same state behind the splash must not repeat an id either.
  change([](VeltoApp& a) { a.stage = AppStage::Splash; });
  EXPECT_TRUE(window().duplicate_ids().empty());
}

}  // namespace
}  // namespace velto::test
