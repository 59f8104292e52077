/*
 * Holds a reference on a GdkClipboard for its lifetime; writes set the text at once, while reads
 * finish asynchronously and call the callback once with the text or nothing.
 */
#include "ui/framework/gtk/clipboard.hpp"

#include <memory>

namespace velto::ui::gtk {

GdkTextClipboard::GdkTextClipboard(GdkClipboard* clipboard)
    : clipboard_(GDK_CLIPBOARD(g_object_ref(clipboard))) {}

GdkTextClipboard::~GdkTextClipboard() { g_object_unref(clipboard_); }

void GdkTextClipboard::write_text(std::string text) {
  // Offered as UTF-8 text to every program; a NUL byte (never in a field's text) would end it.
  gdk_clipboard_set_text(clipboard_, text.c_str());
}

void GdkTextClipboard::read_text(std::function<void(std::optional<std::string>)> done) {
  // The callback lives on the heap until the completion takes it back, calls it and frees it.
  auto* holder = new std::function<void(std::optional<std::string>)>(std::move(done));
  gdk_clipboard_read_text_async(
      clipboard_, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(std::optional<std::string>)>> fn(
            static_cast<std::function<void(std::optional<std::string>)>*>(data));
        GError* error = nullptr;
        char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error);
        // A failed read frees its error and answers with nothing.
        if (error != nullptr) g_error_free(error);
        std::optional<std::string> out;
        if (text != nullptr) {
          // Copied so the toolkit's string can be freed right away.
          out = std::string(text);
          g_free(text);
        }
        (*fn)(std::move(out));
      },
      holder);
}

}  // namespace velto::ui::gtk
