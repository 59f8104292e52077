// Quick capture: the line typed into the week view's box becomes a stored item.

#include "ui/app/quick_capture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "ui/app/app_texts.hpp"
#include "ui/app/goal_board_ops.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/framework/clipboard.hpp"
#include "ui/text_input/text_input.hpp"

namespace velto::test {
namespace {

class QuickCapture : public PlanOpsFixture {
 protected:
  const PlannerItem* item_titled(const std::string& title) const {
    const auto& items = app().items;
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const PlannerItem& i) { return i.title == title; });
    return it == items.end() ? nullptr : &*it;
  }
  void capture(const std::string& line) {
    type_into(app().quick_capture_input, line);
    run(&ui::quick_capture_submit);
    settle();
  }
  // Pastes `text` into `input` as Ctrl+V would, and lets the clipboard answer.
  void paste(const ui::Entity<ui::TextInput>& input, const std::string& text) {
    if (!clipboard_) clipboard_ = std::make_shared<ui::FakeClipboard>(harness_.app().foreground());
    clipboard_->set_contents(text);
    input.update(
        [&](ui::TextInput& t, ui::TextInputContext& cx) { ui::on_text_input_paste(t, cx, *clipboard_); });
    settle();
  }

  std::shared_ptr<ui::FakeClipboard> clipboard_;
};

TEST_F(QuickCapture, BuildsTheItemWithOrWithoutTheParser) {
  struct Case {
    bool parser;
    int32_t default_minutes;
    std::string line;
    std::string title;
    std::string date;
    int32_t minutes;
    ItemKind kind;
    bool important;
  };
  const Case cases[] = {
      {true, 45, "tomorrow 2h design !", "design", "2025-12-07", 120, ItemKind::Task, true},
      {false, 45, "tomorrow 2h design !", "tomorrow 2h design !", "2025-12-06", 45, ItemKind::Task, false},
      {true, 10, "read a chapter", "read a chapter", "2025-12-06", 15, ItemKind::Task, false},
      {false, 10, "  read a novel  ", "read a novel", "2025-12-06", 10, ItemKind::Task, false},
      {true, 45, "مطالعه ۱٫۵ ساعت", "مطالعه", "2025-12-06", 90, ItemKind::Task, false},
      {true, 45, "جلسه تیم فردا مهم", "جلسه تیم", "2025-12-07", 45, ItemKind::Event, true},
  };
  build_guest();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.prefs.offline_smart_parser = c.parser;
      a.prefs.default_task_duration_minutes = c.default_minutes;
    });
    capture(c.line);
    const PlannerItem* item = item_titled(c.title);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->scheduled_date, c.date);
    EXPECT_EQ(item->duration_minutes, c.minutes);
    EXPECT_EQ(item->kind, c.kind);
    EXPECT_EQ(item->is_pinned, c.important);
    EXPECT_EQ(item->priority, c.important ? 2 : 0);
    EXPECT_EQ(item->status, ItemStatus::Todo);
    EXPECT_EQ(item->owner_id, std::nullopt);
    EXPECT_EQ(item->id.size(), 36u);
    EXPECT_EQ(item->sort_order, kMorningMs);
    EXPECT_EQ(item->created_at, kMorningMs);
    EXPECT_EQ(item->start_minute, std::nullopt);
    EXPECT_EQ(text_of(app().quick_capture_input), "");
  }
  // The local guest queues nothing and starts no sync.
  EXPECT_TRUE(outbox().empty());
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(sync_runs(), 0u);
}

TEST_F(QuickCapture, ABlankLineStoresNothingAndStays) {
  build_guest();
  const auto before = app().items.size();
  capture("   ");
  EXPECT_EQ(app().items.size(), before);
  EXPECT_EQ(text_of(app().quick_capture_input), "   ");
}

TEST_F(QuickCapture, EnterInTheBoxCaptures) {
  build_guest();
  type_into(app().quick_capture_input, "water the plants");
  app().quick_capture_input.update(
      [](ui::TextInput& t, ui::TextInputContext& cx) { ui::on_text_input_submit(t, cx); });
  EXPECT_NE(item_titled("water the plants"), nullptr);
  EXPECT_EQ(text_of(app().quick_capture_input), "");
}

TEST_F(QuickCapture, AFailedSaveKeepsTheLineAndSaysSo) {
  build_guest();
  fail_record_writes();
  const auto before = app().items.size();
  capture("buy milk");
  EXPECT_EQ(app().items.size(), before);
  EXPECT_EQ(text_of(app().quick_capture_input), "buy milk");
  EXPECT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.fa));
}

TEST_F(QuickCapture, ASignedInCaptureIsQueuedAndSyncedOnce) {
  build_signed_in();
  settle_start();
  capture("call the bank");
  const PlannerItem* item = item_titled("call the bank");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->owner_id, account_.user_id);
  const std::string id = item->id;
  ASSERT_TRUE(harness_.run_until_parked());
  EXPECT_EQ(pushed(), (std::vector<Op>{{"planner_items", "UPSERT"}}));
  EXPECT_EQ(sync_runs(), 1u);
  EXPECT_TRUE(sync_.record(account_.user_id, "planner_items", id).has_value());
}

// A paste that would leave a field holding more than a field takes is refused whole, in quick
// capture and in any other field: the field keeps its text and the banner says why, with the
// limit and the length the paste would have made, in the interface's language and digits. A
// paste that fits goes in without a notice.
TEST_F(QuickCapture, APasteTooLongForAFieldIsRefusedWithANotice) {
  struct Case {
    const char* name;
    Locale locale;
    NumeralSystem numerals;
    const char* expected;
  } cases[] = {
      {"English", Locale::En, NumeralSystem::Latin,
       "Not pasted: a field takes at most 100,000 characters, and this paste would have made it 100,006. The "
       "field is unchanged."},
      {"Persian", Locale::Fa, NumeralSystem::Persian,
       "متن چسبانده نشد: هر کادر حداکثر ۱۰۰٬۰۰۰ نویسه می\u200cگیرد و با این متن ۱۰۰٬۰۰۶ نویسه می\u200cشد. "
       "کادر دست نخورده است."},
  };
  build_guest();
  const std::string too_long(100'000, 'x');
  std::string persian;  // the limit counts characters, not bytes
  for (int i = 0; i < 100'000; ++i) persian += "ب";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    with_app([&](ui::VeltoApp& a, ui::AppContext&) {
      a.prefs.locale = c.locale;
      a.prefs.numeral_system = c.numerals;
    });
    for (const ui::Entity<ui::TextInput>* input : {&app().quick_capture_input, &app().goal_title_input}) {
      type_into(*input, "Plan: ");
      with_app([](ui::VeltoApp& a, ui::AppContext&) { a.notice.reset(); });
      paste(*input, too_long);  // "Plan: " and the paste: 100,006
      EXPECT_EQ(text_of(*input), "Plan: ");
      EXPECT_EQ(app().notice, std::optional<std::string>(c.expected));
      EXPECT_TRUE(ui::notice_reports_failure(app()));

      with_app([](ui::VeltoApp& a, ui::AppContext&) { a.notice.reset(); });
      type_into(*input, "");
      paste(*input, persian);  // 100,000 characters in 200,000 bytes: taken
      EXPECT_EQ(text_of(*input), persian);
      EXPECT_EQ(app().notice, std::nullopt);
      type_into(*input, "");
    }
  }
}

// The notice of a refused paste is about its field, and goes once it is out of date: when a later
// paste or an edit goes into that field, or the field's form is submitted (Enter, or its button,
// which empties the field). A paste into another field, and a notice shown since, are left alone.
TEST_F(QuickCapture, APasteNoticeGoesWithTheNextChangeOrSubmitOfItsField) {
  build_guest();
  const std::string too_long(100'001, 'x');
  const ui::Entity<ui::TextInput> line = app().quick_capture_input;
  const ui::Entity<ui::TextInput> goal = app().goal_title_input;
  const auto refused_into = [&](const ui::Entity<ui::TextInput>& input) {
    paste(input, too_long);
    ASSERT_TRUE(app().notice.has_value());
    ASSERT_TRUE(app().notice->starts_with("متن چسبانده نشد")) << *app().notice;
  };
  const auto edit = [](const ui::Entity<ui::TextInput>& input, std::string_view typed) {
    input.update([&](ui::TextInput& t, ui::TextInputContext& cx) {
      ui::text_input_replace_text_in_range(t, cx, std::nullopt, typed);
    });
  };
  const auto enter = [](const ui::Entity<ui::TextInput>& input) {
    input.update([](ui::TextInput& t, ui::TextInputContext& cx) { ui::on_text_input_submit(t, cx); });
  };

  // A later paste that fits, into the same field; one into another field first changes nothing.
  refused_into(line);
  paste(goal, "Run a marathon");
  EXPECT_TRUE(app().notice.has_value());
  paste(line, "buy milk");
  EXPECT_EQ(text_of(line), "buy milk");
  EXPECT_EQ(app().notice, std::nullopt);

  // A letter typed into the field.
  refused_into(line);
  edit(goal, "!");
  EXPECT_TRUE(app().notice.has_value());
  edit(line, "s");
  EXPECT_EQ(app().notice, std::nullopt);

  // Enter in the field, empty after the refused paste: nothing is added, and the notice goes.
  type_into(line, "");
  refused_into(line);
  const auto items = app().items.size();
  enter(line);
  settle();
  EXPECT_EQ(app().items.size(), items);
  EXPECT_EQ(app().notice, std::nullopt);

  // The goal form's Add, which stores the goal and empties the field.
  refused_into(goal);
  run(&ui::add_goal);
  settle();
  EXPECT_EQ(text_of(goal), "");
  EXPECT_EQ(app().notice, std::nullopt);

  // A notice shown since the refused paste stays through the field's next change.
  refused_into(line);
  with_app(
      [](ui::VeltoApp& a, ui::AppContext&) { ui::show_notice(a, "Backup exported", ui::NoticeKind::Done); });
  paste(line, " today");
  EXPECT_EQ(app().notice, std::optional<std::string>("Backup exported"));
}

class QuickCaptureAfterMidnight : public PlanOpsFixture {
 protected:
  QuickCaptureAfterMidnight() : PlanOpsFixture(1'765'065'600'000 - 60'000) {}  // 2025-12-06 23:59 UTC
};

TEST_F(QuickCaptureAfterMidnight, ALineWithoutADayWordTakesTheNewDay) {
  build_guest();
  // Past midnight, before any timer noticed the change.
  harness_.clock().advance_ms(2 * 60'000);
  for (const bool parser : {true, false}) {
    with_app([&](ui::VeltoApp& a, ui::AppContext&) { a.prefs.offline_smart_parser = parser; });
    const std::string line = parser ? "night owl" : "night owl off";
    type_into(app().quick_capture_input, line);
    run(&ui::quick_capture_submit);
    const auto& items = app().items;
    const auto it =
        std::find_if(items.begin(), items.end(), [&](const PlannerItem& i) { return i.title == line; });
    ASSERT_NE(it, items.end());
    EXPECT_EQ(it->scheduled_date, "2025-12-07");
  }
}

}  // namespace
}  // namespace velto::test
