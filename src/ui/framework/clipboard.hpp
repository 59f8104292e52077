#pragma once
// The clipboard, as plain text. Reads answer later (the desktop's clipboard may belong to
// another program), on the UI thread.

#include <functional>
#include <optional>
#include <string>

namespace velto::ui {

class ForegroundExecutor;

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void write_text(std::string text) = 0;
  // `done` gets the clipboard's text, or nothing when it holds no text. It runs on the UI
  // thread, never before read_text returns.
  virtual void read_text(std::function<void(std::optional<std::string>)> done) = 0;
};

// A clipboard of the process's own, for tests and for hosts without one: reads answer through
// the foreground executor.
class FakeClipboard final : public Clipboard {
 public:
  explicit FakeClipboard(ForegroundExecutor& foreground) : foreground_(foreground) {}
  void write_text(std::string text) override;
  void read_text(std::function<void(std::optional<std::string>)> done) override;

  // What it holds (nothing: empty, or something other than text).
  const std::optional<std::string>& contents() const { return contents_; }
  void set_contents(std::optional<std::string> text) { contents_ = std::move(text); }
  int writes() const { return writes_; }

 private:
  ForegroundExecutor& foreground_;
  std::optional<std::string> contents_;
  int writes_ = 0;
};

}  // namespace velto::ui
