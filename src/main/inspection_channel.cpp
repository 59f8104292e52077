#include "main/inspection_channel.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "records/json_text.hpp"
#include "ui/framework/gtk/first_frame.hpp"
#include "ui/framework/gtk/host_access.hpp"

namespace velto {
namespace {

JsonValue bounds_json(const ui::Bounds& b) {
  JsonValue v = JsonValue::object();
  v["x"] = b.x;
  v["y"] = b.y;
  v["width"] = b.width;
  v["height"] = b.height;
  return v;
}

bool has_area(const ui::Bounds& b) { return b.width > 0 && b.height > 0; }

struct Channel {
  int fd = -1;
  guint source = 0;
  ui::gtk::HostWindow* host = nullptr;  // null once the window is gone
  std::shared_ptr<ui::ScriptedFilePrompts> prompts;
  std::string pending;  // bytes read that do not end a line yet
  // A "frame" request waiting for a frame painted after the one it names; requests after it wait
  // their turn.
  std::optional<uint64_t> wait_after;
  // What the window's calls hold of the channel, which may go first (when the other end closes).
  std::shared_ptr<Channel*> self = std::make_shared<Channel*>(this);

  ~Channel() {
    if (fd >= 0) ::close(fd);
  }

  // A call from the window that does nothing once the channel is gone.
  template <class F>
  static auto while_open(const std::shared_ptr<Channel*>& self, F f) {
    return [weak = std::weak_ptr<Channel*>(self), f = std::move(f)](auto... args) {
      if (auto alive = weak.lock()) f(**alive, args...);
    };
  }

  void answer_prompt(std::optional<std::filesystem::path> path) {
    if (prompts->open_prompts() > 0) {
      prompts->answer(std::move(path));
    } else {
      prompts->script(std::move(path));
    }
  }

  JsonValue handle(const JsonValue& request) {
    JsonValue out = JsonValue::object();
    if (!request.is_object() || !request.contains("op") || !request["op"].is_string()) {
      out["error"] = "a request is an object with a string \"op\"";
      return out;
    }
    const std::string op = request["op"].get<std::string>();
    auto arg = [&](const char* name) -> std::optional<std::string> {
      if (!request.contains(name) || !request[name].is_string()) return std::nullopt;
      return request[name].get<std::string>();
    };
    if (op == "ping") {
      out["ok"] = true;
      return out;
    }
    if (op == "answer_open" || op == "answer_save" || op == "cancel") {
      if (op == "cancel") {
        answer_prompt(std::nullopt);
      } else if (auto path = arg("path")) {
        answer_prompt(std::filesystem::path(*path));
      } else {
        out["error"] = "\"path\" is missing";
        return out;
      }
      out["ok"] = true;
      return out;
    }
    if (host == nullptr) {
      out["error"] = "the window is closed";
      return out;
    }
    ui::Window& window = ui::gtk::framework_window(*host);
    if (op == "bounds" || op == "text" || op == "drawn") {
      const auto id = arg("id");
      if (!id) {
        out["error"] = "\"id\" is missing";
        return out;
      }
      const ui::LayoutNode* node = window.find(*id);
      if (op == "bounds") {
        if (node == nullptr) {
          out["bounds"] = nullptr;
        } else {
          out["bounds"] = bounds_json(node->bounds);
          out["visible"] = bounds_json(node->visible());
        }
      } else if (op == "text") {
        if (auto text = window.text_of(*id)) {
          out["text"] = *text;
        } else {
          out["text"] = nullptr;
        }
      } else {
        out["drawn"] = node != nullptr && has_area(node->visible());
      }
      return out;
    }
    if (op == "ids") {
      const std::string prefix = arg("prefix").value_or("");
      JsonValue ids = JsonValue::array();
      std::unordered_set<std::string> seen;
      for (const ui::LayoutNode& node : window.layout().nodes) {
        if (node.element == nullptr) continue;
        const std::string& id = node.element->element_id();
        if (id.empty() || !id.starts_with(prefix) || !has_area(node.visible())) continue;
        if (seen.insert(id).second) ids.push_back(id);
      }
      out["ids"] = std::move(ids);
      return out;
    }
    if (op == "frame") {
      out["requested"] = window.app().frame_requested();
      out["painted"] = ui::gtk::frames_painted(*host);
      out["work_ms"] = ui::gtk::frame_work_ms(*host);
      return out;
    }
    if (op == "window") {
      const auto frame = ui::gtk::frame_on_screen(*host);
      const ui::Size viewport = window.viewport();
      out["x"] = frame ? frame->x : 0;
      out["y"] = frame ? frame->y : 0;
      out["width"] = frame ? frame->width : static_cast<int>(viewport.width);
      out["height"] = frame ? frame->height : static_cast<int>(viewport.height);
      return out;
    }
    if (op == "screenshot") {
      const auto path = arg("path");
      if (!path) {
        out["error"] = "\"path\" is missing";
        return out;
      }
      if (auto saved = ui::gtk::save_screenshot(*host, *path); saved) {
        out["ok"] = true;
      } else {
        out["error"] = saved.error().full_text();
      }
      return out;
    }
    out["error"] = "unknown op \"" + op + "\"";
    return out;
  }

  // False when the socket is done with.
  bool write_line(const std::string& line) {
    size_t sent = 0;
    while (sent < line.size()) {
      const ssize_t n = ::write(fd, line.data() + sent, line.size() - sent);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // False when the socket is done with.
  bool read_requests() {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    pending.append(buffer, static_cast<size_t>(n));
    return answer_pending();
  }

  // Answers the whole request lines read, in order, until one waits for a frame.
  bool answer_pending() {
    size_t start = 0;
    for (size_t end; !wait_after && (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string_view line(pending.data() + start, end - start);
      JsonValue answer;
      if (auto request = parse_json_text(line)) {
        // {"op": "frame_after", "painted": N} is answered once a frame after the N-th has been
        // painted and rendered, as "frame" would answer then.
        if (host != nullptr && request->is_object() && request->value("op", std::string()) == "frame_after" &&
            request->contains("painted") && (*request)["painted"].is_number_unsigned()) {
          const uint64_t after = (*request)["painted"].get<uint64_t>();
          if (ui::gtk::frames_painted(*host) <= after) {
            wait_after = after;
            ui::gtk::after_frames_painted(
                *host, after, while_open(self, [](Channel& c, bool painted) { c.frame_done(painted); }));
            continue;
          }
          JsonValue frame = JsonValue::object();
          frame["op"] = "frame";
          answer = handle(frame);
        } else {
          answer = handle(*request);
        }
      } else {
        answer = JsonValue::object();
        answer["error"] = request.error().text();
      }
      if (!write_line(answer.dump() + "\n")) return false;
    }
    pending.erase(0, start);
    return true;
  }

  // The frame waited for was painted, or the window went first: the waiting request gets the
  // answer "frame" gives now (an error once the window is closed), and the requests after it go on.
  void frame_done(bool painted) {
    if (!painted) host = nullptr;  // the window is gone with its host
    if (!wait_after) return;
    wait_after.reset();
    JsonValue frame = JsonValue::object();
    frame["op"] = "frame";
    if (!write_line(handle(frame).dump() + "\n")) return;
    (void)answer_pending();
  }

  void window_closed() {
    host = nullptr;
    // No frame will come: a waiting request gets the answer a request to a closed window gets.
    if (wait_after) frame_done(false);
  }
};

gboolean on_readable(gint, GIOCondition condition, gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  if ((condition & G_IO_IN) != 0 && channel->read_requests()) return G_SOURCE_CONTINUE;
  if ((condition & G_IO_IN) == 0 && (condition & (G_IO_HUP | G_IO_ERR)) == 0) return G_SOURCE_CONTINUE;
  channel->source = 0;
  return G_SOURCE_REMOVE;
}

}  // namespace

std::optional<int> inspection_fd_from_environment() {
  const char* text = std::getenv("VELTO_INSPECT_FD");
  if (text == nullptr || *text == '\0') return std::nullopt;
  int fd = -1;
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, fd);
  if (ec != std::errc() || ptr != end || fd < 0 || fcntl(fd, F_GETFD) < 0) return std::nullopt;
  return fd;
}

std::shared_ptr<ui::ScriptedFilePrompts> make_inspection_prompts(ui::App& app) {
  return std::make_shared<ui::ScriptedFilePrompts>(app.foreground());
}

void open_inspection_channel(int fd, ui::gtk::HostWindow& host,
                             std::shared_ptr<ui::ScriptedFilePrompts> prompts) {
  auto* channel = new Channel;
  channel->fd = fd;
  channel->host = &host;
  channel->prompts = std::move(prompts);
  // Not inherited by anything the program starts.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  ui::gtk::when_closed(host, Channel::while_open(channel->self, [](Channel& c) { c.window_closed(); }));
  // Just below the window system's events: input that arrived before a request is handled first.
  GSource* source = g_unix_fd_source_new(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
  g_source_set_callback(source, G_SOURCE_FUNC(on_readable), channel,
                        [](gpointer d) { delete static_cast<Channel*>(d); });
  g_source_set_priority(source, G_PRIORITY_DEFAULT + 10);
  channel->source = g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace velto
