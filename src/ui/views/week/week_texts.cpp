/*
 * English and Persian texts of the week page sit in two compile-time tables, and week_texts picks
 * one by locale. Because it returns a reference to a namespace-scope constant, callers may keep
 * the reference for the whole run. Patterns such as the greeting carry "{}" places that fill_two
 * fills, and the Persian table swaps the arrow glyphs so "previous" points right, matching the
 * mirrored rows.
 */
#include "ui/views/week/week_texts.hpp"

#include "ui/app/app_texts.hpp"

namespace velto::ui {

namespace {

// Every field is a string literal, so the table is built at compile time and the views hold views
// into it.
constexpr WeekTexts kEnglish{
    .this_week = "This Week",
    .week_plan = "Week Plan",
    .greeting = "Hi {} · {}",
    .prev_arrow = "←",
    .next_arrow = "→",
    .today = "Today",
    .jalali = "Jalali",
    .gregorian = "Gregorian",
    .daily_hours = "◷ Daily Hours",
    .busy_days = "Busy Days",
    .add_task = "+ Add Task",
    .celebrate_named = "Amazing, {}! 100% of today's tasks are complete!",
    .celebrate = "Amazing! 100% of today's tasks are complete!",
    .celebrate_body = "You cleared everything on today's list — enjoy your calm win!",
    .blocks_title = "◷ Today's Visual Time-Blocks",
    .edit_hours = "Edit Hours",
    .no_blocks_hint = "Configure fixed Work / Study blocks to compute remaining open time for goals.",
    .use_work = "Work",
    .use_study = "Study",
    .use_both = "Work + Study",
    .use_goals = "Personal Goals",
    .use_unset = "Not set",
    .taken = "🔒 Taken",
    .open_window = "Open Goal Window",
    .assign = "+ Assign",
    .budget_title = "Today's Budget",
    .budget_fixed = "● Fixed",
    .budget_blocks = "● Blocks",
    .budget_free = "● Free",
    .ring_free = "Free",
    .capture = "Capture",
    .pinned = "★ Pinned",
    .kind_trip = "Trip",
    .kind_event = "Event",
    .kind_routine = "Routine",
    .your_time = "Your Time",
    .free_word = "free",
    .done = "Done",
    .due_soon = "Due Soon",
    .items_word = "items",
    .sync_status = "Sync Status",
    .sync_lost = "Connection lost · Retry ↻",
    .focus_today = "Open Focus Today",
    .overloaded = "Overloaded",
    .more_subtasks = "+{} more",
    .show_less = "Show less",
    .goals_title = "◎ Goals Now",
    .all_goals = "All Goals",
    .no_goals = "No goals pinned to this week yet. Create one in Goals.",
    .busy_title = "Busy Days",
    .busy_hint = "Click any day to cycle capacity (Normal → Reduced → Busy → Off).",
};

// Same fields as the English table; the previous and next arrows point the other way for
// right-to-left reading.
constexpr WeekTexts kPersian{
    .this_week = "این هفته",
    .week_plan = "برنامه هفته",
    .greeting = "سلام {} · {}",
    .prev_arrow = "→",
    .next_arrow = "←",
    .today = "امروز",
    .jalali = "شمسی",
    .gregorian = "میلادی",
    .daily_hours = "◷ ساعات روز",
    .busy_days = "روزهای شلوغ",
    .add_task = "+ افزودن کار",
    .celebrate_named = "آفرین {}! ۱۰۰٪ کارهای امروزت با موفقیت انجام شد!",
    .celebrate = "آفرین! ۱۰۰٪ کارهای امروزت با موفقیت انجام شد!",
    .celebrate_body =
        "همه برنامه‌های امروزت تیک خورد — حالا می‌تونی با خیال راحت استراحت کنی یا روی هدف بعدی کار "
        "کنی.",
    .blocks_title = "◷ نقشه ساعات امروز",
    .edit_hours = "تنظیم ساعات",
    .no_blocks_hint = "ساعات ثابت کار یا تحصیل را تنظیم کنید تا وقت آزاد اهداف خودکار محاسبه شود.",
    .use_work = "کار و شغل",
    .use_study = "درس و تحصیل",
    .use_both = "کار و تحصیل",
    .use_goals = "اهداف شخصی",
    .use_unset = "شخصی‌سازی نشده",
    .taken = "🔒 رزرو",
    .open_window = "بازه آزاد برای هدف",
    .assign = "+ اختصاص",
    .budget_title = "بودجه زمان امروز",
    .budget_fixed = "● رزرو ثابت",
    .budget_blocks = "● بازه روزانه",
    .budget_free = "● آزاد اهداف",
    .ring_free = "آزاد",
    .capture = "ثبت سریع",
    .pinned = "★ پین‌شده",
    .kind_trip = "سفر",
    .kind_event = "رویداد",
    .kind_routine = "روتین",
    .your_time = "زمان شما",
    .free_word = "آزاد",
    .done = "انجام‌شده",
    .due_soon = "نزدیک موعد",
    .items_word = "مورد",
    .sync_status = "وضعیت همگام‌سازی",
    .sync_lost = "اتصال قطع شد · تلاش مجدد ↻",
    .focus_today = "زمان آزاد اهداف امروز",
    .overloaded = "ظرفیت پر شده",
    .more_subtasks = "+{} زیرکار دیگر",
    .show_less = "جمع کردن",
    .goals_title = "◎ اهداف فعلی",
    .all_goals = "همه اهداف",
    .no_goals = "هنوز هدفی به هفته پین نشده است. از بخش اهداف یک هدف بسازید.",
    .busy_title = "مدیریت روزهای شلوغ",
    .busy_hint =
        "روی هر روز کلیک کنید تا ظرفیت آزاد تغییر کند (عادی ← نیمه‌شلوغ ← شلوغ ← "
        "آف).",
};

}  // namespace

// Any locale other than Fa falls back to English.
const WeekTexts& week_texts(Locale locale) { return locale == Locale::Fa ? kPersian : kEnglish; }

// The last "{}" takes `second`, and the text before it, which still holds the earlier place, is
// passed to fill_text with `first`; for "Hi {} · {}" with "A" and "B", "Hi {} · " goes to
// fill_text with "A", then "B" and the empty rest are appended.
std::string fill_two(std::string_view pattern, std::string_view first, std::string_view second) {
  // The second place is the last one: a "{}" inside the first value stays as it is.
  const size_t last = pattern.rfind("{}");
  // With no place both values are dropped; with a single place that place takes `second`, and the
  // prefix handed to fill_text holds none.
  if (last == std::string_view::npos) return std::string(pattern);
  // The +2 skips the two characters of "{}" so only the text after the last place is kept.
  return fill_text(pattern.substr(0, last), first) + std::string(second) +
         std::string(pattern.substr(last + 2));
}

}  // namespace velto::ui
