#pragma once
// File prompts: the desktop's open-file prompt (one file, with a title) and save-file prompt
// (a folder and a suggested name). Each answers later, on the UI thread, with the chosen path,
// nothing when the person cancelled, or an error when no prompt could be shown.
//
// The GTK host implements this with GtkFileChooserNative (gtk/file_chooser.hpp); tests use
// ScriptedFilePrompts.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error.hpp"

namespace velto::ui {

class ForegroundExecutor;

using PromptAnswer = Result<std::optional<std::filesystem::path>>;
using PromptCallback = std::function<void(PromptAnswer)>;

class FilePrompts {
 public:
  virtual ~FilePrompts() = default;
  // `done` runs exactly once, on the UI thread, never before the call returns.
  virtual void open_file(std::string title, PromptCallback done) = 0;
  virtual void save_file(std::filesystem::path folder, std::string suggested_name, PromptCallback done) = 0;
};

// A scripted stand-in: each prompt takes the next scripted answer (delivered through the
// foreground executor); without one it stays open until answer() is called.
class ScriptedFilePrompts final : public FilePrompts {
 public:
  struct Request {
    enum class Kind { Open, Save } kind;
    std::string title;             // open
    std::filesystem::path folder;  // save
    std::string suggested_name;    // save
  };

  explicit ScriptedFilePrompts(ForegroundExecutor& foreground) : foreground_(foreground) {}
  void open_file(std::string title, PromptCallback done) override;
  void save_file(std::filesystem::path folder, std::string suggested_name, PromptCallback done) override;

  // Answers for the prompts to come, in order.
  void script(PromptAnswer answer) { script_.push_back(std::move(answer)); }
  // Answers the oldest prompt still open; false when none is.
  bool answer(PromptAnswer answer);
  const std::vector<Request>& requests() const { return requests_; }
  size_t open_prompts() const { return pending_.size(); }

 private:
  void request(Request r, PromptCallback done);
  void deliver(PromptCallback done, PromptAnswer answer);

  ForegroundExecutor& foreground_;
  std::deque<PromptAnswer> script_;
  std::deque<PromptCallback> pending_;
  std::vector<Request> requests_;
};

}  // namespace velto::ui
