#pragma once
// File prompts on GtkFileChooserNative (the desktop portal's dialog where there is one, GTK's
// own file chooser elsewhere). GTK 4.8 has no GtkFileDialog.

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "ui/framework/prompts.hpp"

namespace velto::ui::gtk {

class GtkFilePrompts final : public FilePrompts {
 public:
  // Prompts are modal over `parent` (may be null).
  explicit GtkFilePrompts(GtkWindow* parent);
  // Open prompts close, answering nothing.
  ~GtkFilePrompts() override;
  GtkFilePrompts(const GtkFilePrompts&) = delete;
  GtkFilePrompts& operator=(const GtkFilePrompts&) = delete;

  void open_file(std::string title, PromptCallback done) override;
  void save_file(std::filesystem::path folder, std::string suggested_name, PromptCallback done) override;

  // Closes every open prompt; each answers nothing (cancelled) before this returns.
  void cancel_all();
  // The prompts being shown, oldest first.
  std::vector<GtkFileChooserNative*> open_dialogs() const;

  struct Pending;

 private:
  void show(GtkFileChooserNative* dialog, PromptCallback done);

  GtkWindow* parent_;
  std::vector<std::unique_ptr<Pending>> pending_;
};

}  // namespace velto::ui::gtk
