/*
 * Reads a written keystroke by peeling modifier names off its front, one dash at a time, until
 * only the key remains. It writes one back in a fixed modifier order, so that equal keystrokes
 * print alike.
 */
#include "ui/framework/keys.hpp"

#include <cctype>

namespace velto::ui {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<Keystroke> Keystroke::parse(std::string_view text) {
  Keystroke k;
  std::string_view rest = text;
  for (;;) {
    size_t dash = rest.find('-');
    // "ctrl--" binds the minus key: a dash at the very start is the key itself.
    if (dash == std::string_view::npos || dash == 0) break;
    std::string mod = lower(rest.substr(0, dash));
    bool* flag = nullptr;
    if (mod == "ctrl" || mod == "control") {
      flag = &k.modifiers.control;
    } else if (mod == "shift") {
      flag = &k.modifiers.shift;
    } else if (mod == "alt") {
      flag = &k.modifiers.alt;
    } else if (mod == "super" || mod == "cmd" || mod == "win") {
      flag = &k.modifiers.super;
    } else {
      return std::nullopt;
    }
    // A modifier named twice, even under two of its names as in "ctrl-control-a", fails.
    if (*flag) return std::nullopt;
    *flag = true;
    rest.remove_prefix(dash + 1);
  }
  // What is left must be the key. "ctrl-" leaves it empty and fails. "ctrl---" leaves "--", which
  // is longer than one character and holds a dash, so it fails, while "ctrl--" leaves "-", the
  // minus key.
  if (rest.empty() || (rest.size() > 1 && rest.find('-') != std::string_view::npos)) return std::nullopt;
  k.key = lower(rest);
  return k;
}

std::string Keystroke::to_string() const {
  std::string out;
  if (modifiers.control) out += "ctrl-";
  if (modifiers.alt) out += "alt-";
  if (modifiers.shift) out += "shift-";
  if (modifiers.super) out += "super-";
  return out + key;
}

}  // namespace velto::ui
