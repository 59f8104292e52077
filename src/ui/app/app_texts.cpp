/*
 * Holds the bilingual text tables and the small functions that choose, fill and look up texts from
 * them. Each entry pairs an English and a Persian string, and `pick` returns one of them. The
 * lookups scan short arrays from the front: action types and error codes match by being in an
 * entry's list, busy levels by enum value. Unknown input falls back to a generic action label, the
 * trimmed message itself, or an empty string. `fill_text` fills only the first "{}", so a text
 * with two placeholders is filled by two nested calls, first value first.
 */
#include "ui/app/app_texts.hpp"

#include <algorithm>
#include <initializer_list>

#include "calendar/digits.hpp"
#include "calendar/labels.hpp"
#include "calendar/text_scan.hpp"
#include "core/case_map.hpp"
#include "records/app_preferences.hpp"
#include "records/busy_day_wrap_up.hpp"
#include "ui/app/app_state.hpp"

namespace velto::ui {

// Persian texts carry their zero-width non-joiners (U+200C) where Persian spelling puts them.
const std::array<TextInputSlot, 25> kTextInputs = {{
    {&VeltoApp::quick_capture_input,
     {"Tell Velto — task, trip, goal... (e.g. tomorrow 2h design !)",
      "به ولتو بگو — کار، سفر، هدف... (مثلاً: فردا ۲ ساعت طراحی !)"}},
    {&VeltoApp::item_title_input,
     {"What do you want to get done?", "چه کاری می‌خوای انجام بدی؟"}},
    {&VeltoApp::item_notes_input, {"Optional notes...", "یادداشت اختیاری..."}},
    {&VeltoApp::subtask_input, {"Add checklist step & press Enter...", "افزودن زیرکار و Enter..."}},
    {&VeltoApp::item_time_input, {"16:00", "16:00"}},
    {&VeltoApp::item_date_input, {"YYYY-MM-DD", "YYYY-MM-DD"}},
    {&VeltoApp::block_title_input, {"Block title (e.g. Study Math)", "عنوان بازه (مثلاً مطالعه ریاضی)"}},
    {&VeltoApp::block_start_input, {"16:00", "16:00"}},
    {&VeltoApp::block_end_input, {"18:00", "18:00"}},
    {&VeltoApp::goal_title_input, {"New goal title...", "عنوان هدف جدید..."}},
    {&VeltoApp::goal_description_input, {"Short description (optional)...", "توضیح کوتاه (اختیاری)..."}},
    {&VeltoApp::goal_step_input, {"Add concrete next step...", "افزودن گام اجرایی جدید..."}},
    {&VeltoApp::board_name_input, {"New board name...", "نام بورد جدید..."}},
    {&VeltoApp::column_name_input, {"New column name...", "نام ستون جدید..."}},
    {&VeltoApp::card_title_input, {"New card title...", "عنوان کارت جدید..."}},
    {&VeltoApp::wins_input,
     {"Biggest wins this week...", "مهم‌ترین دستاوردهای این هفته..."}},
    {&VeltoApp::blockers_input,
     {"Blockers or distractions...", "موانع یا حواس‌پرتی‌ها..."}},
    {&VeltoApp::next_focus_input, {"Main focus for next week...", "تمرکز اصلی هفته آینده..."}},
    {&VeltoApp::assistant_input,
     {"Ask Quoli — e.g. Pick the best 2-hour spot tomorrow for design work...",
      "از کوالی بپرس — مثلاً: بهترین زمان فردا برای ۲ ساعت طراحی کی است؟"}},
    {&VeltoApp::display_name_input, {"Your display name", "نام نمایشی شما (مثلاً سوروان)"}},
    {&VeltoApp::email_input, {"you@example.com", "you@example.com"}},
    {&VeltoApp::password_input, {"Password (min 8 chars)", "رمز عبور (حداقل ۸ کاراکتر)"}, true},
    {&VeltoApp::signup_name_input, {"Display name (optional)", "نام نمایشی (اختیاری)"}},
    {&VeltoApp::phone_input, {"09123456789", "09123456789"}},
    {&VeltoApp::otp_input, {"6-digit SMS OTP code", "کد ۶ رقمی پیامک"}},
}};

const TextPair kCouldNotSaveNotice = {
    "Could not save your change. Nothing was lost — please try again.",
    "تغییر شما ذخیره نشد. چیزی از دست نرفت — لطفاً دوباره امتحان کنید.",
};

const TextPair kEditorDraftWaitsNotice = {
    "Could not save your change to a task. Nothing was lost — its editor opens again with what you typed "
    "when this one closes.",
    "تغییر شما در یک کار ذخیره نشد. "
    "چیزی از دست نرفت — ویرایشگر آن کار "
    "با نوشته‌های شما دوباره باز می‌شود، "
    "وقتی این یکی بسته شود.",
};

const TextPair kCouldNotSaveLinesWaitNotice = {
    "Could not save your change. Nothing was lost — your typed lines wait and come back into their field one "
    "by one.",
    "تغییر شما ذخیره نشد. چیزی از دست نرفت — خط‌های نوشته‌شده‌ی شما منتظر می‌مانند و یکی‌یکی "
    "به "
    "کادرشان برمی‌گردند.",
};

const TextPair kEditorDraftSetAsideNotice = {
    "Your unsaved change to a task is kept: open the task again to see it and save it.",
    "تغییر ذخیره‌نشده‌ی شما در یک کار نگه داشته شده است: "
    "برای دیدن و ذخیره‌کردنش، آن کار را دوباره باز کنید.",
};

const TextPair kDailyHoursDraftSetAsideNotice = {
    "Your unsaved change to your daily hours is kept: open Daily Hours again to see it and save it.",
    "تغییر ذخیره‌نشده‌ی شما در ساعات روز نگه داشته شده است: "
    "برای دیدن و ذخیره‌کردنش، ساعات روز را دوباره باز کنید.",
};

const TextPair kEditorSavedSinceMessage = {
    "This task was saved since you typed this. Nothing was lost — Save replaces the saved task with what you "
    "see here.",
    "این کار پس از نوشتن این متن ذخیره شده است. "
    "چیزی از دست نرفت — «ذخیره» کار ذخیره‌شده را با آنچه اینجا می‌بینید "
    "جایگزین "
    "می‌کند.",
};

const TextPair kWrapUpSavedSinceNotice = {
    "This week's wrap-up was saved since you typed these notes. Nothing was lost — Save replaces the saved "
    "wrap-up with them.",
    "جمع‌بندی این هفته پس از نوشتن این یادداشت‌ها ذخیره شده "
    "است. "
    "چیزی از دست نرفت — «ذخیره» جمع‌بندی ذخیره‌شده را با آن‌ها "
    "جایگزین "
    "می‌کند.",
};

// `CountedText::pick` takes `.one` only for a count of exactly 1, so a count of 0 gets the `.many`
// wording ("0 typed changes"). Both Persian forms are the same string, so only the English side
// changes with the count.
const CountedText kDraftsKeptAtCloseNotice = {
    .one = {"The window stayed open: {} typed change could not be saved and is kept here. Close again to try "
            "once more.",
            "پنجره باز ماند: {} تغییر نوشته‌شده ذخیره نشد و اینجا نگه داشته شده "
            "است. "
            "برای تلاش دوباره، پنجره را دوباره ببندید."},
    .many = {"The window stayed open: {} typed changes could not be saved and are kept here. Close again to "
             "try once more.",
             "پنجره باز ماند: {} تغییر نوشته‌شده ذخیره نشد و اینجا نگه داشته شده "
             "است. "
             "برای تلاش دوباره، پنجره را دوباره ببندید."},
};

const CountedText kDraftsSavedSinceAtCloseNotice = {
    .one =
        {"The window stayed open: {} typed change is kept here, for a task or wrap-up saved since you typed "
         "it. Open it to save or drop it, or close without it.",
         "پنجره باز ماند: {} تغییر نوشته‌شده اینجا نگه داشته شده است، برای کار یا "
         "جمع‌بندی‌ای "
         "که پس از نوشتنش ذخیره شده است. آن را باز کنید تا ذخیره یا رها شود، یا بدون آن ببندید."},
    .many =
        {"The window stayed open: {} typed changes are kept here, some of them for a task or wrap-up saved "
         "since you typed them. Open those to save or drop them, or close without them.",
         "پنجره باز ماند: {} تغییر نوشته‌شده اینجا نگه داشته شده است؛ بعضی برای کار "
         "یا "
         "جمع‌بندی‌ای که پس از نوشتنشان ذخیره شده است. آن‌ها را باز کنید تا ذخیره یا "
         "رها "
         "شوند، یا بدون آن‌ها ببندید."},
};

// The two "{}" are filled in order by successive `fill_text` calls: the count first, then the
// reason (for example `kDraftNeedsTitle`). Swapping the calls would put the reason where the count
// belongs.
const CountedText kDraftsToMendAtCloseNotice = {
    .one = {"The window stayed open: {} typed change is kept here and cannot be saved as it stands. {} Mend "
            "it, or close without it.",
            "پنجره باز ماند: {} تغییر نوشته‌شده اینجا نگه داشته شده است و همین‌طور که هست "
            "ذخیره "
            "نمی‌شود. {} آن را درست کنید، یا بدون آن ببندید."},
    .many = {"The window stayed open: {} typed changes are kept here, and one of them cannot be saved as it "
             "stands. {} Mend it, or close without them.",
             "پنجره باز ماند: {} تغییر نوشته‌شده اینجا نگه داشته شده است و یکی از "
             "آن‌ها "
             "همین‌طور که هست ذخیره نمی‌شود. {} آن را درست کنید، یا بدون آن‌ها "
             "ببندید."},
};

// Takes the title with its quotes already around it. `fill_text` inserts the value verbatim and
// adds no quote marks of its own.
const TextPair kDraftOfTaskNotice = {"It is a change to the task {}.", "این تغییری در کار {} است."};

const TextPair kDraftNeedsTitle = {"It needs a title.", "عنوان لازم است."};

const TextPair kDraftBlockTimesInvalid = {"Its start must come before its end.",
                                          "شروعش باید پیش از پایانش باشد."};

// The first "{}" is the limit and the second is the would-be length. `paste_too_long_notice`
// depends on this order, because each `fill_text` call fills only the leftmost remaining
// placeholder.
const TextPair kPasteTooLongNotice = {
    "Not pasted: a field takes at most {} characters, and this paste would have made it {}. The field is "
    "unchanged.",
    "متن چسبانده نشد: هر کادر حداکثر {} نویسه می\u200cگیرد و با این متن {} نویسه می\u200cشد. کادر دست "
    "نخورده است.",
};

// Both numbers get the same grouping and digit handling before they go into the chosen language's
// text. `limit` fills the first placeholder and `chars` the second.
std::string paste_too_long_notice(size_t limit, size_t chars, bool persian, bool latin_digits) {
  const auto grouped = [&](size_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
      // Puts a separator before every digit, except the first, whose count of remaining digits is
      // a multiple of three. For 12345 (size 5) that is i=2, since 5-2=3, giving "12,345". For
      // 1234567 it fires at i=1 and i=4, giving "1,234,567". Numbers under 1000 get no separator.
      // Persian uses U+066C in place of the comma.
      if (i > 0 && (digits.size() - i) % 3 == 0) out += persian ? "\u066C" : ",";
      out += digits[i];
    }
    // The grouped string, separators included, then goes to `apply_digit_rule` along with
    // `!persian` and `latin_digits`. The separator is inserted before this step, so it is already
    // present when the digit rule runs.
    return apply_digit_rule(out, !persian, latin_digits);
  };
  // The inner call fills the first "{}" with the grouped limit, and the outer call fills the one
  // that is left with the grouped length. Grouped digits can never contain "{}", so the outer call
  // cannot land inside the first value.
  return fill_text(fill_text(kPasteTooLongNotice.pick(persian), grouped(limit)), grouped(chars));
}

// Works on a copy, so `text` is never changed. If there is no "{}", the text comes back unchanged
// and `value` is dropped. Only the first occurrence is replaced, and any later "{}" stays literal.
std::string fill_text(std::string_view text, std::string_view value) {
  std::string out(text);
  if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// Returns a fresh pair for each kind. The switch has one case per listed enumerator.
TextPair default_block_title(BlockKind kind) {
  switch (kind) {
    case BlockKind::FixedWork:
      return {"Fixed Work Shift", "ساعت کاری ثابت"};
    case BlockKind::FixedSchool:
      return {"School / Uni (Fixed)", "مدرسه / دانشگاه (ثابت)"};
    case BlockKind::Study:
      return {"Daily Study", "مطالعه روزانه"};
    case BlockKind::Goal:
      return {"Goal / Project", "پروژه و هدف"};
    case BlockKind::Focus:
      return {"Deep Focus", "تمرکز عمیق"};
    case BlockKind::Routine:
      return {"Daily Routine", "روتین روزانه"};
  }
  // Reached only by a `BlockKind` value outside the listed enumerators. Such a value gets the same
  // title as `Study`.
  return {"Daily Study", "مطالعه روزانه"};
}

namespace {

// One label can stand for several type strings, such as "busy_day" and "set_busy_day", so aliases
// share one button text.
struct ActionLabel {
  std::initializer_list<std::string_view> types;
  TextPair label;
};

// Searched front to back and the first entry listing a type wins. Each type appears in only one
// entry here, so the order does not change any result.
const ActionLabel kActionLabels[] = {
    {{"create_item"}, {"Create item", "افزودن کار جدید"}},
    {{"update_item"}, {"Update item", "به‌روزرسانی کار"}},
    {{"delete_item"}, {"Delete item", "حذف کار"}},
    {{"toggle_item_done"}, {"Toggle done", "تغییر وضعیت انجام"}},
    {{"reschedule_item"}, {"Reschedule", "جابه‌جایی زمان"}},
    {{"create_goal"}, {"Create goal", "ساخت هدف جدید"}},
    {{"add_goal_step"}, {"Add goal step", "افزودن گام هدف"}},
    {{"busy_day", "set_busy_day"}, {"Set busy day", "تنظیم روز شلوغ"}},
    {{"suggest_slots"}, {"Suggested slots", "زمان‌های پیشنهادی"}},
};
// Used for every type string not listed above, including the empty string.
const TextPair kOtherActionLabel = {"Assistant action", "پیشنهاد دستیار"};

struct ErrorText {
  std::initializer_list<std::string_view> codes;
  TextPair text;
};

// `api_error_message` compares codes after lower-casing the incoming message, so these codes must
// be written in lower case. A code with an upper-case letter here could never match. Several codes
// can share one text, for example both session codes.
const ErrorText kErrorTexts[] = {
    {{"otp_expired"},
     {"Verification code expired. Please request a new one.",
      "کد تایید منقضی شده است. کد جدید دریافت کنید."}},
    {{"otp_invalid"}, {"Verification code is incorrect.", "کد تایید واردشده نادرست است."}},
    {{"otp_cooldown"},
     {"Please wait a moment before requesting another OTP code.",
      "لطفاً چند ثانیه صبر کنید و دوباره کد بخواهید."}},
    {{"email_exists"}, {"This email is already registered.", "این ایمیل قبلاً ثبت شده است."}},
    {{"unauthorized", "refresh_token_invalid"},
     {"Your session expired. Please sign in again.", "نشست شما منقضی شده است. لطفاً دوباره وارد شوید."}},
    {{"invalid_phone", "invalid_iran_mobile"},
     {"Please enter a valid Iranian mobile number (e.g. 09123456789).",
      "شماره موبایل ایران معتبر نیست (مثلاً 09123456789)."}},
    {{"invalid_payload"},
     {"Submitted fields are incomplete or invalid.", "اطلاعات واردشده کامل یا معتبر نیست."}},
    {{"avatar_too_large"},
     {"Profile photo must be smaller than 1.5 MB.", "حجم عکس پروفایل باید کمتر از ۱.۵ مگابایت باشد."}},
    {{"invalid_image_data", "unsupported_image_type"},
     {"Unsupported image format. Please pick JPG, PNG, or WebP.",
      "فرمت عکس پشتیبانی نمی‌شود. لطفاً JPG، PNG یا WebP انتخاب "
      "کنید."}},
    {{"invalid_credentials"}, {"Invalid email or password.", "ایمیل یا رمز عبور نادرست است."}},
};

struct BusyLabel {
  BusyLevel level;
  TextPair label;
};

// One entry per level. Both label functions search this table, so adding a level here gives it
// both a long and a short label.
const BusyLabel kBusyLabels[] = {
    {BusyLevel::Normal, {"Normal", "عادی"}},
    {BusyLevel::Reduced, {"Reduced", "نیمه‌شلوغ"}},
    {BusyLevel::Busy, {"Busy", "شلوغ"}},
    {BusyLevel::Unavailable, {"Off (0h)", "آف / تعطیل"}},
};

// The comparison is exact and case-sensitive, with no trimming. Any folding must be done by the
// caller, as `api_error_message` does.
bool contains(std::initializer_list<std::string_view> list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Unlike `api_error_message`, the type is neither trimmed nor lower-cased, so "Create_Item" or "
// create_item" get the generic label.
std::string assistant_action_label(std::string_view type, bool persian) {
  for (const auto& entry : kActionLabels) {
    if (contains(entry.types, type)) return std::string(entry.label.pick(persian));
  }
  return std::string(kOtherActionLabel.pick(persian));
}

std::string busy_level_label(BusyLevel level, int32_t daily_capacity_minutes,
                             int32_t busy_day_capacity_minutes, Locale locale, NumeralSystem numerals) {
  // Only `Locale::Fa` selects Persian. Every other locale gets the English text.
  const bool persian = locale == Locale::Fa;
  std::string_view label;
  // The loop does not stop at a match. If a level were absent from the table, `label` would stay
  // empty and only the duration part would show.
  for (const auto& entry : kBusyLabels) {
    if (entry.level == level) label = entry.label.pick(persian);
  }
  // Unavailable returns before any minutes are worked out, so its label never carries a duration.
  if (level == BusyLevel::Unavailable) return std::string(label);
  // The same minutes a busy-day record of this level holds.
  AppPreferences capacities;
  capacities.daily_capacity_minutes = daily_capacity_minutes;
  capacities.busy_day_capacity_minutes = busy_day_capacity_minutes;
  const int32_t minutes = busy_level_capacity(level, capacities);
  // For example, Busy with 180 minutes becomes "Busy (" + `format_duration_long`(180, …) + ")",
  // with the duration formatted for the same locale and numerals.
  return std::string(label) + " (" + format_duration_long(minutes, locale, numerals) + ")";
}

// Returns an empty string for a level not in `kBusyLabels`.
std::string busy_level_short_label(BusyLevel level, Locale locale) {
  for (const auto& entry : kBusyLabels) {
    if (entry.level == level) return std::string(entry.label.pick(locale == Locale::Fa));
  }
  return {};
}

// Trims, lower-cases, then looks the code up. " OTP_Expired\n" becomes "otp_expired" and gets the
// expiry message. " Timeout " matches nothing and comes back as "Timeout", trimmed but in its own
// case.
std::string api_error_message(std::string_view message, bool persian) {
  const std::string_view trimmed = trim_white_space(message);
  const std::string folded = utf8_lower(trimmed);
  for (const auto& entry : kErrorTexts) {
    if (contains(entry.codes, folded)) return std::string(entry.text.pick(persian));
  }
  // Returns the trimmed slice of the original, not `folded`, so unknown server text keeps its
  // capitals.
  return std::string(trimmed);
}

}  // namespace velto::ui
