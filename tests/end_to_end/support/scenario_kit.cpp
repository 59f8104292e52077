/*
 * Collects the helpers that scenarios share: preparing the store and environment before a start,
 * reading ids and texts off the drawn frame, pressing and typing at window points, and starting
 * the program when it is expected to end on its own. eventually is the shared polling loop. Record
 * ids are recognised by their shape, and a new record is found by comparing the id lists taken
 * before and after an action. The last helper keeps the store locked while the program captures a
 * line and hands that lock to the caller.
 */
#include "end_to_end/support/scenario_kit.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "end_to_end/support/e2e_store.hpp"
#include "storage/prefs_store.hpp"
#include "storage/sqlite_store.hpp"
#include "support/program_x11.hpp"

extern char** environ;

namespace velto::test::e2e {

void store_start_preferences(const ProgramHome& home, Locale locale, std::optional<CalendarSystem> calendar) {
  AppPreferences prefs;
  prefs.locale = locale;
  prefs.calendar_system =
      calendar.value_or(locale == Locale::Fa ? CalendarSystem::Jalali : CalendarSystem::Gregorian);
  prefs.onboarding_completed = true;
  store_prefs(home, prefs);
}

LaunchOptions main_stage(std::string api_url) {
  LaunchOptions options;
  options.api_url = std::move(api_url);
  // Starts straight at the main stage in the fixed test zone, so the dates shown do not depend on
  // the machine's zone.
  options.env["VELTO_START_STAGE"] = "main";
  options.env["TZ"] = std::string(kZone);
  return options;
}

std::string today_text() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // The date is taken in UTC, not in kZone; its ten characters plus the terminator fit in buf.
  gmtime_r(&now, &utc);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
  return buf;
}

std::vector<std::string> record_ids(Program& program, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& id : program.ids_with_prefix(prefix)) {
    const std::string rest = id.substr(prefix.size());
    // Keeps only suffixes shaped like a UUID: 36 characters with four dashes. Example: with prefix
    // row-, row- followed by such an id yields the id, while row-menu is dropped.
    if (rest.size() == 36 && std::count(rest.begin(), rest.end(), '-') == 4) out.push_back(rest);
  }
  return out;
}

std::string new_id(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> added;
  for (const auto& id : after) {
    if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
  }
  // Exactly one id must be new; none or several fail the test and give an empty string.
  if (added.size() != 1) {
    ADD_FAILURE() << "expected one new record, found " << added.size();
    return {};
  }
  return added.front();
}

std::string wait_new_record(Program& program, std::string_view prefix,
                            const std::vector<std::string>& before) {
  std::vector<std::string> now;
  if (!eventually([&] {
        now = record_ids(program, prefix);
        // Waits only for the count to grow; new_id then checks that exactly one id is new.
        return now.size() > before.size();
      })) {
    ADD_FAILURE() << "no new \"" << prefix << "\" record came";
    return {};
  }
  return new_id(before, now);
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // done is checked first, so a condition that is already true returns at once without sleeping.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

std::string notice_text(Program& program) {
  std::string text = program.text("notice-banner").value_or("");
  // The banner's text ends with its dismiss button's text after a newline, and that part is cut
  // off. Example: Saved\nDismiss with dismiss text Dismiss gives Saved. An empty dismiss text
  // leaves a one-character tail, and nothing is cut.
  const std::string tail = "\n" + program.text("dismiss-banner").value_or("");
  if (tail.size() > 1 && text.size() >= tail.size() &&
      text.compare(text.size() - tail.size(), std::string::npos, tail) == 0) {
    text.resize(text.size() - tail.size());
  }
  return text;
}

bool wait_notice(Program& program, std::string_view message, std::chrono::milliseconds timeout) {
  // An exact match once the dismiss text is removed, not a substring.
  return eventually([&] { return notice_text(program) == message; }, timeout);
}

void press_at(Program& program, ui::Point point) {
  const auto window = program.request({{"op", "window"}});
  if (!window) {
    ADD_FAILURE() << "the window does not answer";
    return;
  }
  // The window origin plus the point, truncated to whole pixels; unlike Program's clicks, the
  // window is not raised first.
  x11::click(window->value("x", 0) + static_cast<int>(point.x),
             window->value("y", 0) + static_cast<int>(point.y));
  program.settle();
}

void type_at(Program& program, ui::Point point, std::string_view text) {
  press_at(program, point);
  program.type(text);
}

std::optional<std::string> field_text(Program& program, ui::Point point) {
  // Cleared first so that a copy that fails leaves no earlier text to be mistaken for the field's.
  x11::forget_clipboard();
  press_at(program, point);
  // Pressing the field focuses it; then select-all and copy put its whole text on the clipboard.
  program.key("ctrl+a");
  program.key("ctrl+c");
  return x11::clipboard_text();
}

std::optional<std::string> field_text(Program& program, std::string_view id) {
  const auto at = program.bounds(id);
  if (!at) {
    ADD_FAILURE() << "no field \"" << id << "\" is drawn";
    return std::nullopt;
  }
  return field_text(program, at->center());
}

std::string file_bytes(const std::filesystem::path& path) {
  // Binary mode keeps the bytes as they are; a missing file gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

EndedStart start_expecting_end(const ProgramHome& home, std::chrono::milliseconds timeout) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // The same environment as a normal start but with no inspection descriptor, since nothing talks
  // to this run.
  for (const char* name : {"VELTO_START_STAGE", "VELTO_START_VIEW", "VELTO_ONBOARDING_STEP",
                           "VELTO_FIRST_FRAME_FD", "VELTO_INSPECT_FD"})
    all.erase(name);
  all["HOME"] = home.root.string();
  all["XDG_DATA_HOME"] = (home.root / "data").string();
  all["XDG_CONFIG_HOME"] = (home.root / "config").string();
  all["XDG_STATE_HOME"] = (home.root / "state").string();
  all["VELTO_API_URL"] = "http://127.0.0.1:9";
  all["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/velto-tests-no-bus";
  all["GTK_A11Y"] = "none";
  all["TZ"] = std::string(kZone);
  std::vector<std::string> entries;
  for (const auto& [k, v] : all) entries.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Each call truncates this one file, so only the latest ended start's output is kept.
  const auto error_path = home.root / "stderr-ended.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string program = VELTO_PROGRAM;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  EndedStart out;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    return out;
  }
  int status = 0;
  // Checks without blocking every 25 ms; on timeout the child is killed and reaped, and out.status
  // keeps whatever EndedStart starts with.
  const bool ended = eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  } else {
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  out.error_output = file_bytes(error_path);
  return out;
}

std::optional<sqlite::Database> refuse_capture_while_typing(Program& program, const ProgramHome& home,
                                                            const std::string& captured,
                                                            const std::string& typing) {
  const std::string today = "day-" + today_text();
  // The store is locked before the capture, so the program cannot write the new line while the
  // holder lives.
  auto holder = hold_store(home);
  if (!holder) return std::nullopt;
  program.click("quick-capture-field");
  program.type(captured);
  program.key("Return");
  // The line first appears in today's column, found by the id day- plus the UTC date.
  if (!program.wait_text(today, captured)) {
    ADD_FAILURE() << "the line does not show in today's column";
    return std::nullopt;
  }
  program.type(typing);
  // More typing follows, and then the line must leave today's column within 30 s.
  if (!eventually([&] { return !program.text(today).value_or("").contains(captured); },
                  std::chrono::seconds(30))) {
    ADD_FAILURE() << "the line was not refused";
    return std::nullopt;
  }
  // The lock stays held for as long as the caller keeps the returned Database.
  return holder;
}

}  // namespace velto::test::e2e
