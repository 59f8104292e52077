/*
 * Maps each starter-text identifier to its English and Persian wording through one constant table
 * indexed by the enumerator's value. A compile-time check keeps every row at its enumerator's
 * position, so a lookup is a single array access with no search.
 */
#include "storage/starter_texts.hpp"

#include <array>
#include <cstddef>

namespace velto {
namespace {

// One table row; `id` is never read by the lookup and exists so the compile-time check can confirm
// the row sits at its enumerator's index.
struct TextPair {
  StarterText id;
  std::string_view en;
  std::string_view fa;
};

// One row per text, in the order of the enumeration.
constexpr std::array<TextPair, static_cast<std::size_t>(StarterText::kCount)> kTexts{{
    {StarterText::GoalTitle, "Build a calm weekly rhythm",
     "راه\u200cاندازی نظم هفتگی با ولتو"},
    {StarterText::GoalDescription, "Plan around fixed daily blocks and real free hours",
     "برنامه\u200cریزی واقع\u200cبینانه بر اساس ساعات آزاد روزانه"},
    {StarterText::StepFixedHours, "Set fixed Work / Study hours",
     "تنظیم ساعات کاری / تحصیلی ثابت"},
    {StarterText::StepCaptureTasks, "Capture this week's key tasks",
     "ثبت کارهای کلیدی این هفته"},
    {StarterText::StepWrapUp, "Complete weekly wrap-up review",
     "جمع\u200cبندی پایان هفته در ولتو"},
    {StarterText::ItemPriorities, "Review today's top priorities",
     "مرور اولویت\u200cهای امروز و زمان تمرکز"},
    {StarterText::ItemPrioritiesNotes, "Focus on pinned deep work blocks first",
     "روی کارهای پین\u200cشده قبل از ظهر تمرکز کن"},
    {StarterText::ItemDeepWork, "Deep work sprint on main project",
     "کار عمیق روی پروژه اصلی"},
    {StarterText::ItemConnectCloud, "Connect Velto cloud account for mobile sync",
     "اتصال حساب ابری ولتو برای همگام\u200cسازی موبایل"},
    {StarterText::SubtaskCheckBudget, "Check daily time-block budget",
     "بررسی نقشه ساعات روزانه"},
    {StarterText::SubtaskPickTasks, "Pick 2 key tasks for today",
     "انتخاب ۲ کار مهم امروز"},
    {StarterText::SubtaskStartFocus, "Start first deep focus block",
     "شروع اولین بازه تمرکز"},
    {StarterText::BoardTitle, "Projects Board",
     "بورد پروژه\u200cها"},
    {StarterText::ColumnToDo, "To Do",
     "برای انجام"},
    {StarterText::ColumnInProgress, "In Progress",
     "در حال انجام"},
    {StarterText::ColumnDone, "Done",
     "انجام\u200cشده"},
}};

// Fails at the first row whose id differs from its index: swapping the first two rows puts
// GoalDescription (value 1) at index 0 and stops the build. A row left out at the end is
// value-initialised with id 0 (GoalTitle), so it fails too.
constexpr bool rows_in_order() {
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    if (static_cast<std::size_t>(kTexts[i].id) != i) return false;
  }
  return true;
}
static_assert(rows_in_order(), "the text table must follow the enumeration");

}  // namespace

// The enumerator's value is the array index, so `id` must be a real text below kCount.
std::string_view starter_text(StarterText id, bool english) {
  const TextPair& row = kTexts[static_cast<std::size_t>(id)];
  return english ? row.en : row.fa;
}

}  // namespace velto
