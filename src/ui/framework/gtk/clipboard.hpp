#pragma once
// The desktop's clipboard as plain text, through GdkClipboard.

#include <gtk/gtk.h>

#include "ui/framework/clipboard.hpp"

namespace velto::ui::gtk {

class GdkTextClipboard final : public Clipboard {
 public:
  explicit GdkTextClipboard(GdkClipboard* clipboard);
  ~GdkTextClipboard() override;
  GdkTextClipboard(const GdkTextClipboard&) = delete;
  GdkTextClipboard& operator=(const GdkTextClipboard&) = delete;

  void write_text(std::string text) override;
  // Answers from the main loop; nothing when the clipboard holds no text or cannot be read.
  void read_text(std::function<void(std::optional<std::string>)> done) override;

 private:
  GdkClipboard* clipboard_;
};

}  // namespace velto::ui::gtk
