#pragma once
// The real program, started as a person starts it and driven as a person drives it: real pointer
// presses and key presses (XTEST) aimed at elements found by id through the program's inspection
// channel, which answers from the frame the window last drew.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/json_text.hpp"
#include "ui/framework/geometry.hpp"

namespace velto::test {
class TempDir;
}

namespace velto::test::e2e {

using namespace std::chrono_literals;

// True when DISPLAY names an X server with XTEST (the suite skips without one).
bool display_available();

// A temporary HOME with XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_STATE_HOME inside; survives
// restarts of the program within one test and is removed with everything in it afterwards.
struct ProgramHome {
  explicit ProgramHome();
  std::filesystem::path root, data_dir /* where velto.db lives */;
  std::filesystem::path database() const;

 private:
  std::shared_ptr<TempDir> dir_;
};

struct LaunchOptions {
  std::string api_url = "http://127.0.0.1:9";  // VELTO_API_URL; a FakeService base_url() for sync tests
  std::map<std::string, std::string> env;      // extra variables (VELTO_START_STAGE, LANG, TZ …)
};

class Program {
 public:
  // Starts the program; the window is up and answering when it returns (or the test failed).
  Program(const ProgramHome& home, LaunchOptions options = {});
  ~Program();  // kills it if still running
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Whether the program started and its window answers.
  bool running() const { return channel_ >= 0 && !status_; }
  // The program's process (the benchmarks read its CPU time).
  pid_t pid() const { return pid_; }

  // The element is drawn: in the last frame with some part visible. A wait that fails leaves a
  // PNG of the window in <build>/tests/end_to_end/screens/failed/.
  bool wait_for(std::string_view id, std::chrono::milliseconds timeout = 30s);
  bool wait_gone(std::string_view id, std::chrono::milliseconds timeout = 30s);
  // The element's text (its own and its descendants', joined by "\n") contains `text`.
  bool wait_text(std::string_view id, std::string_view text, std::chrono::milliseconds timeout = 30s);
  // Window coordinates; none when the element is not in the last frame.
  std::optional<ui::Bounds> bounds(std::string_view id);
  std::optional<std::string> text(std::string_view id);
  bool exists(std::string_view id);                                   // drawn
  std::vector<std::string> ids_with_prefix(std::string_view prefix);  // drawn ids starting so, in tree order

  // Real pointer (XTEST) at the centre of the element's visible part; fails the test when the
  // element is not drawn.
  void click(std::string_view id);
  void right_click(std::string_view id);
  // Turns the real wheel over the centre of `area` until `id` is wholly visible (or as much of
  // it as the area shows); fails the test when it cannot be brought into view.
  void scroll_into_view(std::string_view id, std::string_view area = "main-scroll-viewport");
  // Real key presses; characters not on the keyboard map (Persian letters and digits) go through
  // a temporarily mapped spare keycode, so GTK's input method turns them into text.
  void type(std::string_view utf8);
  // "Return", "Escape", "Tab", "ctrl+a", "BackSpace".
  void key(std::string_view chord);

  // Scripted file prompts: the next prompt (or the one open now) answers the path, or is cancelled.
  void answer_next_open(const std::filesystem::path& path);
  void answer_next_save(const std::filesystem::path& path);
  void cancel_next_prompt();

  // A PNG of the window as drawn: <build>/tests/end_to_end/screens/<name>.png.
  void screenshot(const std::string& name);
  static std::filesystem::path screens_dir();

  // Presses the title bar's close button (the onboarding's or the splash's while they show),
  // waits for the program to end and returns its status (-1 when it did not end).
  int close_with_button();
  // The exit status (a signal counts as 128 + its number); -1 when it did not end in time.
  int wait_exit(std::chrono::milliseconds timeout = 30s);
  std::string stderr_text() const;

  // One request on the inspection channel (see src/main/inspection_channel.hpp); none when the
  // program did not answer in time or has ended.
  std::optional<JsonValue> request(const JsonValue& request, std::chrono::milliseconds timeout = 30s);
  // Returns once input sent before it has been handled by the program and drawn.
  void settle();

 private:
  void press_at_centre(std::string_view id, int button);
  // Raises the window above any other program's window, which may cover it, and gives it the
  // keyboard.
  void to_front();
  // A failed wait: a PNG of the window goes to screens/failed/ and its path to the log.
  void show_failure(const std::string& what);
  std::optional<int> poll_exit();

  pid_t pid_ = -1;
  int channel_ = -1;
  std::string received_;  // answer bytes read past the last line handed out
  std::optional<int> status_;
  std::filesystem::path stderr_path_;
  int failures_ = 0;
};

}  // namespace velto::test::e2e
