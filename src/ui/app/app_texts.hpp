#pragma once
// The controller's user-visible texts, English and Persian side by side, and the three shared
// label functions built on them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/enums.hpp"

namespace velto::ui {

struct TextPair {
  std::string_view en;
  std::string_view fa;
  std::string_view pick(bool persian) const { return persian ? fa : en; }
};

// The 25 text inputs with their placeholders are one table, `kTextInputs` (app_state.hpp).

// The one notice of a change the store did not take: nothing was lost, the draft stays.
extern const TextPair kCouldNotSaveNotice;
// The notice of a refused editor save while another item's editor is open: its draft waits and
// opens again when that editor closes.
extern const TextPair kEditorDraftWaitsNotice;
// The same notice while typed lines of refused changes wait to come back into their field.
extern const TextPair kCouldNotSaveLinesWaitNotice;
// A refused draft of a task whose editor the person closed: kept until the task is opened again
// (or a close stores it).
extern const TextPair kEditorDraftSetAsideNotice;
// A refused Daily Hours change whose dialog the person closed: kept until Daily Hours is opened
// again (or a close stores it).
extern const TextPair kDailyHoursDraftSetAsideNotice;
// The task editor's message over a refused draft of an item that was saved since it was typed.
extern const TextPair kEditorSavedSinceMessage;
// The notice over a refused wrap-up draft of a week whose wrap-up was saved since it was typed.
extern const TextPair kWrapUpSavedSinceNotice;
// A text that takes a count: English has a form for one; Persian says both alike.
struct CountedText {
  TextPair one;
  TextPair many;
  std::string_view pick(std::size_t count, bool persian) const {
    return (count == 1 ? one : many).pick(persian);
  }
};

// A close that stayed because refused typed changes are still kept: "{}" takes how many (by the
// digit rule); the banner offers to close without them.
extern const CountedText kDraftsKeptAtCloseNotice;
// The same where some of them are of a task or wrap-up saved since they were typed: a close does
// not store those over the newer save.
extern const CountedText kDraftsSavedSinceAtCloseNotice;
// The same where one of them would be refused by its form's own Save as it stands: the first "{}"
// takes how many, the second what to mend (one of the reasons below).
extern const CountedText kDraftsToMendAtCloseNotice;
// Said after what to mend where it is a task's draft: "{}" takes the task's title, quoted.
extern const TextPair kDraftOfTaskNotice;
// Why a form's Save refuses typed text: no title; onboarding's block with no room in the day.
extern const TextPair kDraftNeedsTitle;
extern const TextPair kDraftBlockTimesInvalid;
// A refused line whose goal, board or column is gone cannot come back: the notice quotes it,
// each line in quotes, "{}" taking them all.
inline constexpr TextPair kLinesRecordGoneNotice = {
    "Could not save {}: what it was typed under is gone. Copy it from here to keep it.",
    "{} ذخیره نشد: چیزی که زیرش نوشته شده بود دیگر نیست. "
    "برای نگه‌داشتنش آن را از همین‌جا کپی کنید."};
// A refused change typed in the plan a sign-in has since replaced: it cannot come back into this
// plan, so the notice quotes it.
inline constexpr TextPair kDraftOfReplacedPlanNotice = {
    "Could not save {}: it was typed in the plan this sign-in replaced. Copy it from here to keep it.",
    "{} ذخیره نشد: در برنامه‌ای نوشته شده بود که این ورود جایش "
    "را "
    "گرفت. "
    "برای نگه‌داشتنش آن را از همین‌جا کپی کنید."};
inline constexpr TextPair kQuoteOpen = {"\u201C", "\u00AB"};
inline constexpr TextPair kQuoteClose = {"\u201D", "\u00BB"};
inline constexpr TextPair kQuotedLinesSeparator = {", ", "\u060C "};

// Notices and labels of the plan operations.
inline constexpr TextPair kGoalStepScheduledNotice = {"Goal step scheduled to Today ✓",
                                                      "گام هدف به برنامه امروز اضافه شد ✓"};
// The item made from a goal step notes its goal as "{prefix}: {goal title}".
inline constexpr TextPair kGoalNotePrefix = {"Goal", "هدف"};
// The columns a new board starts with, in order; stored as text, so a later change of language
// does not rename them.
inline constexpr std::array<TextPair, 3> kDefaultBoardColumns = {TextPair{"To Do", "برای انجام"},
                                                                 TextPair{"In Progress", "در حال انجام"},
                                                                 TextPair{"Done", "انجام\u200cشده"}};
// "{}" is the number of items moved, always in ASCII digits.
inline constexpr TextPair kCarriedOverNotice = {"Carried {} unfinished tasks to next week ✓",
                                                "{} کار ناتمام به هفته بعد منتقل شد ✓"};

inline constexpr TextPair kWrapUpSavedNotice = {"Weekly wrap-up saved ✓",
                                                "جمع‌بندی هفته ذخیره شد ✓"};
// The task editor refuses a typed date that is not a real day.
inline constexpr TextPair kEditorDateInvalid = {
    "Enter a real date as YYYY-MM-DD, for example 2025-01-05.",
    "تاریخ را به شکل YYYY-MM-DD و یک روز واقعی بنویسید، مثلاً 2025-01-05."};

// The title the daily-hours dialog gives a block added without one.
TextPair default_block_title(BlockKind kind);

// Names of an account without a display name.
inline constexpr TextPair kGuestUserName = {"Guest User", "کاربر مهمان"};
inline constexpr TextPair kVeltoUserName = {"Velto User", "کاربر ولتو"};

// Calendar files and backups. Error texts are English in both languages; "{}" takes the path,
// the count (by the digit rule) or the error text.
inline constexpr TextPair kChooseIcsFileTitle = {"Choose iCalendar (.ics) file", "انتخاب فایل تقویم (.ics)"};
inline constexpr TextPair kCalendarExportedNotice = {"Calendar exported (.ics): {}",
                                                     "فایل تقویم (.ics) ذخیره شد: {}"};
inline constexpr std::string_view kIcsExportErrorNotice = "ICS export error: {}";
inline constexpr TextPair kIcsImportedNotice = {"Imported {} events from .ics file ✓",
                                                "{} رویداد از فایل .ics وارد برنامه شد ✓"};
inline constexpr std::string_view kIcsImportErrorNotice = "ICS import error: {}";
inline constexpr std::string_view kNotUtf8FileError = "the file is not UTF-8 text";
inline constexpr std::string_view kNoCalendarFileError = "the file holds no calendar";
inline constexpr std::string_view kImportStoppedError = "the import was stopped";
inline constexpr TextPair kBackupExportedNotice = {"Backup exported: {}", "فایل پشتیبان ذخیره شد: {}"};
inline constexpr std::string_view kBackupErrorNotice = "Backup error: {}";
// A close that waited was called off by new work in the window.
inline constexpr TextPair kCloseCalledOffNotice = {
    "Close called off: the window stays open while you keep working.",
    "بستن پنجره لغو شد؛ پنجره برای ادامهٔ کارتان باز "
    "می‌ماند."};

// The start after a close by the system that could not store typed changes: "{}" takes the
// full path of the file they were written to (several paths, separated as quoted lines are).
inline constexpr TextPair kDraftsWrittenAtExitNotice = {
    "Typed changes that could not be saved when Velto was closed were written to {}",
    "تغییرهای نوشته\u200cشده\u200cای که هنگام بسته\u200cشدن ولتو ذخیره نشد، "
    "در این فایل نگه داشته شد: {}"};

// A paste a field refused for its length: the first "{}" takes the most characters a paste may
// leave in a field, the second how many this one would have left (see paste_too_long_notice).
extern const TextPair kPasteTooLongNotice;
// kPasteTooLongNotice filled: the numbers in groups of three, with the digit rule applied.
std::string paste_too_long_notice(size_t limit, size_t chars, bool persian, bool latin_digits);

// `text` with its first "{}" replaced by `value`.
std::string fill_text(std::string_view text, std::string_view value);

// The label on the apply button of a proposed assistant action; the type is compared exactly.
std::string assistant_action_label(std::string_view type, bool persian);

// The assistant conversation. A failed request's entry is the failure text, a line feed and
// the error's message in parentheses.
inline constexpr TextPair kAssistantFailureText = {
    "Could not reach Quoli right now. Check your internet connection or use Offline Quick Capture.",
    "ارتباط با کوالی برقرار نشد. از ثبت سریع آفلاین یا تلاش مجدد استفاده کنید."};
inline constexpr TextPair kAssistantAppliedNotice = {"Assistant proposal applied to your schedule ✓",
                                                     "پیشنهاد دستیار روی برنامه شما اعمال شد ✓"};

// The label of a busy-day level with the minutes such a day holds, "Normal (4h)"; unavailable
// has no duration part. The minutes are those the busy-day records get for the level.
std::string busy_level_label(BusyLevel level, int32_t daily_capacity_minutes,
                             int32_t busy_day_capacity_minutes, Locale locale, NumeralSystem numerals);
// The same label in its short form, the level's name without the minutes ("Reduced"), for a
// box too narrow for the whole label; unavailable keeps its one form.
std::string busy_level_short_label(BusyLevel level, Locale locale);

// The text put into a message field for a failed service call: a known error code (compared
// trimmed and lower-cased) becomes its fixed message; any other text comes back trimmed, in
// its own letter case.
std::string api_error_message(std::string_view message, bool persian);

}  // namespace velto::ui
