#pragma once
// For driving the program from outside (the end-to-end tests): when the environment names an
// inherited socket in VELTO_INSPECT_FD, the main window answers line-based JSON requests on it,
// on the UI thread, from the last frame it drew. Without the variable there is no channel.
//
// Requests (one JSON object a line) and their answers (one JSON object a line):
//   {"op":"bounds","id":I}    {"bounds":{"x","y","width","height"},"visible":{…}} or {"bounds":null}
//   {"op":"text","id":I}      {"text":"…"} or {"text":null}
//   {"op":"drawn","id":I}     {"drawn":true|false}: the element is in the frame and partly visible
//   {"op":"ids","prefix":P}   {"ids":[…]}: drawn element ids that begin with P, in tree order
//   {"op":"window"}           {"x","y","width","height"}: the window on the screen
//   {"op":"screenshot","path":F}  {"ok":true} or {"error":"…"}: a PNG of the window as drawn
//   {"op":"answer_open"|"answer_save","path":F}, {"op":"cancel"}   {"ok":true}: the next file
//                             prompt (or the one open now) answers F, or is cancelled
//   {"op":"frame"}            {"requested":bool,"painted":N,"work_ms":W}: a new frame is wanted;
//                             frames drawn so far; the window's own work on them (built, laid out
//                             and painted into render nodes, not rendered) so far, in milliseconds
//   {"op":"ping"}             {"ok":true}, once input that arrived before it has been handled
// Anything else is answered with {"error":"…"}.

#include <memory>
#include <optional>

#include "ui/framework/entity.hpp"
#include "ui/framework/prompts.hpp"

namespace velto {

namespace ui::gtk {
class HostWindow;
}

// The descriptor VELTO_INSPECT_FD names, when it names an open one.
std::optional<int> inspection_fd_from_environment();

// The file prompts the channel answers; made before the window's state, which keeps them.
std::shared_ptr<ui::ScriptedFilePrompts> make_inspection_prompts(ui::App& app);

// Starts answering requests on `fd` about `host` (the main window). Lives until the window is
// destroyed or the other end closes.
void open_inspection_channel(int fd, ui::gtk::HostWindow& host,
                             std::shared_ptr<ui::ScriptedFilePrompts> prompts);

}  // namespace velto
