#include "ui/framework/clipboard.hpp"

#include "ui/framework/executor.hpp"

namespace velto::ui {

void FakeClipboard::write_text(std::string text) {
  contents_ = std::move(text);
  ++writes_;
}

void FakeClipboard::read_text(std::function<void(std::optional<std::string>)> done) {
  // The answer is what the clipboard holds when asked, as with a real one.
  foreground_.post([done = std::move(done), text = contents_]() mutable { done(std::move(text)); });
}

}  // namespace velto::ui
