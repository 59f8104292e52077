#pragma once
// What the scenarios share beyond the driver: the profile a person left behind before a start
// (language, calendar, onboarding done), today's date as the program sees it, the notice
// banner, text fields pressed where they lie (they carry no element id of their own), and a
// start that ends on its own before any window.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "end_to_end/support/e2e_program.hpp"
#include "storage/sqlite_db.hpp"
#include "records/enums.hpp"
#include "ui/framework/geometry.hpp"

namespace velto::test::e2e {

// The time zone both the suite and the program run in, so "today" is one date for both.
inline constexpr std::string_view kZone = "UTC";

// The interface language of a scenario.
struct Language {
  Locale locale;
  const char* name;  // for test names
  bool persian() const { return locale == Locale::Fa; }
};
inline constexpr Language kEnglish{Locale::En, "English"};
inline constexpr Language kPersian{Locale::Fa, "Persian"};
inline void PrintTo(const Language& lang, std::ostream* out) { *out << lang.name; }
// Names the instances of a test run in each language.
inline std::string language_name(const ::testing::TestParamInfo<Language>& info) { return info.param.name; }

// Stores the preferences an earlier run would have left: the language (and its usual
// calendar unless given), onboarding done.
void store_start_preferences(const ProgramHome& home, Locale locale,
                             std::optional<CalendarSystem> calendar = std::nullopt);

// A scenario run in each language, in a home whose earlier run left that language (onboarding
// done); skipped without a display the program can be driven on.
class InEachLanguage : public ::testing::TestWithParam<Language> {
 protected:
  void SetUp() override {
    if (!display_available()) GTEST_SKIP() << "needs an X display with XTEST";
    store_start_preferences(home_, GetParam().locale);
  }

  ProgramHome home_;
};

// Launch options for a finished profile: the main stage at once, the pinned zone.
LaunchOptions main_stage(std::string api_url = "http://127.0.0.1:9");

// Today as "YYYY-MM-DD" in the pinned zone.
std::string today_text();

// The record ids behind the drawn ids "<prefix><record id>" (record ids are 36-character UUIDs,
// so "goal-create" is not taken for a goal).
std::vector<std::string> record_ids(Program& program, std::string_view prefix);
// The one id of `after` that is not in `before`; fails the test and gives "" otherwise.
std::string new_id(const std::vector<std::string>& before, const std::vector<std::string>& after);
// Waits until a record id with `prefix` shows that is not in `before`; "" when none came.
std::string wait_new_record(Program& program, std::string_view prefix,
                            const std::vector<std::string>& before);

// Asks `done` again and again until it holds; false when `timeout` passed first.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The notice banner's message (without its dismiss glyph); empty while none is shown.
// Holds the store's file as another program does, captures `captured` into today's column and
// types `typing` after it, then waits until the store has turned the line down (it leaves the
// column and waits for its field). Gives the holder, which keeps the file until it rolls back;
// none (the test failed) when a step did not happen.
std::optional<sqlite::Database> refuse_capture_while_typing(Program& program, const ProgramHome& home,
                                                            const std::string& captured,
                                                            const std::string& typing);

std::string notice_text(Program& program);
bool wait_notice(Program& program, std::string_view message,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Presses the left button at a point of the window (window coordinates) with the real pointer.
void press_at(Program& program, ui::Point point);
// Presses a text field at `point` to put the caret there, then types `text`.
void type_at(Program& program, ui::Point point, std::string_view text);
// What the text field at `point` holds, copied as a person copies it (a press in it, select
// all, copy) and read from the clipboard; none when nothing was copied (an empty field).
std::optional<std::string> field_text(Program& program, ui::Point point);
// The same for the text field inside the element `id`.
std::optional<std::string> field_text(Program& program, std::string_view id);
// The height of a text field.
inline constexpr float kFieldHeight = 38;

// Reads a whole file as bytes (empty when missing).
std::string file_bytes(const std::filesystem::path& path);

// A start that must end before it shows a window, with the profile's folders as `Program`
// gives them: the exit status (-1 when it did not end in time) and the error output.
struct EndedStart {
  int status = -1;
  std::string error_output;
};
EndedStart start_expecting_end(const ProgramHome& home,
                               std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace velto::test::e2e
