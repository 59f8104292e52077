/*
 * Shows GtkFileChooserNative prompts and hands each answer to its callback once. show() wraps each
 * dialog in a Pending record owned by pending_ and connects the dialog's response signal to it.
 * The response handler takes the record out of pending_ and passes it to finish(), which
 * disconnects the handler, destroys and unrefs the dialog, and only then calls back. cancel_all()
 * drains pending_ the same way with an empty answer, so a record is finished only by whichever
 * path removes it from pending_ first.
 */
#include "ui/framework/gtk/file_chooser.hpp"

#include <algorithm>

namespace velto::ui::gtk {

// One open prompt: its prompts object, the dialog it holds the creating reference to, the
// callback, and the response handler id that finish() disconnects.
struct GtkFilePrompts::Pending {
  GtkFilePrompts* owner = nullptr;
  GtkFileChooserNative* dialog = nullptr;
  PromptCallback done;
  gulong handler = 0;
};

namespace {

// Accept with a chosen file gives its local path; any other response, or no file, gives an empty
// optional (cancelled); a chosen file without a local path gives an error.
PromptAnswer answer_of(GtkFileChooserNative* dialog, int response) {
  if (response != GTK_RESPONSE_ACCEPT) return std::optional<std::filesystem::path>();
  GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
  if (file == nullptr) return std::optional<std::filesystem::path>();
  char* path = g_file_get_path(file);
  g_object_unref(file);
  if (path == nullptr) return fail("the chosen file is not on this computer");
  std::filesystem::path out(path);
  g_free(path);
  return std::optional<std::filesystem::path>(std::move(out));
}

// Ends a prompt: the dialog goes, and the answer is handed on.
void finish(std::unique_ptr<GtkFilePrompts::Pending> p, PromptAnswer answer) {
  // Disconnecting before destroying means the response handler can no longer be called with this
  // record as its data.
  g_signal_handler_disconnect(p->dialog, p->handler);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(p->dialog));
  g_object_unref(p->dialog);
  // The callback is moved out and the record freed before it runs, so a callback that opens
  // another prompt or calls cancel_all() no longer finds this one.
  PromptCallback done = std::move(p->done);
  p.reset();
  if (done) done(std::move(answer));
}

}  // namespace

GtkFilePrompts::GtkFilePrompts(GtkWindow* parent) : parent_(parent) {
  // The weak pointer sets parent_ to null if the window is finalized first; later prompts then
  // open without a parent and are not modal.
  if (parent_ != nullptr) g_object_add_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
}

GtkFilePrompts::~GtkFilePrompts() {
  cancel_all();
  if (parent_ != nullptr)
    g_object_remove_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
}

void GtkFilePrompts::open_file(std::string title, PromptCallback done) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
  show(dialog, std::move(done));
}

void GtkFilePrompts::save_file(std::filesystem::path folder, std::string suggested_name,
                               PromptCallback done) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(nullptr, parent_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  // An empty folder leaves the save chooser's starting folder to GTK.
  if (!folder.empty()) {
    GFile* dir = g_file_new_for_path(folder.c_str());
    // A folder that does not exist leaves the chooser where it would start anyway.
    (void)gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), dir, nullptr);
    g_object_unref(dir);
  }
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggested_name.c_str());
  show(dialog, std::move(done));
}

void GtkFilePrompts::show(GtkFileChooserNative* dialog, PromptCallback done) {
  auto p = std::make_unique<Pending>();
  p->owner = this;
  p->dialog = dialog;
  p->done = std::move(done);
  p->handler =
      g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, int response, gpointer data) {
                         auto* pending = static_cast<Pending*>(data);
                         GtkFilePrompts* owner = pending->owner;
                         // The record is found by address in pending_; one that is no longer there
                         // was already finished by cancel_all(), so the response is ignored.
                         auto it = std::find_if(owner->pending_.begin(), owner->pending_.end(),
                                                [&](const auto& q) { return q.get() == pending; });
                         if (it == owner->pending_.end()) return;
                         // Taking the record out of pending_ before finishing it keeps
                         // open_dialogs() and cancel_all() from seeing a prompt that is ending.
                         std::unique_ptr<Pending> mine = std::move(*it);
                         owner->pending_.erase(it);
                         finish(std::move(mine), answer_of(GTK_FILE_CHOOSER_NATIVE(d), response));
                       }),
                       p.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), parent_ != nullptr);
  // The record is stored before the dialog is shown, so a response emitted while showing still
  // finds it.
  pending_.push_back(std::move(p));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkFilePrompts::cancel_all() {
  // Moving pending_ out first means prompts opened by the callbacks below land in the emptied list
  // and stay open.
  std::vector<std::unique_ptr<Pending>> all = std::move(pending_);
  pending_.clear();
  for (auto& p : all) {
    // Hidden first, then finish() destroys it and answers with an empty optional.
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(p->dialog));
    finish(std::move(p), std::optional<std::filesystem::path>());
  }
}

std::vector<GtkFileChooserNative*> GtkFilePrompts::open_dialogs() const {
  std::vector<GtkFileChooserNative*> out;
  // pending_ keeps insertion order and erase keeps the rest in place, so the list runs oldest
  // first.
  for (const auto& p : pending_) out.push_back(p->dialog);
  return out;
}

}  // namespace velto::ui::gtk
