#include "ui/app/window_close.hpp"

#include <atomic>
#include <memory>
#include <string>

#include "ui/app/app_texts.hpp"
#include "ui/app/plan_saves.hpp"

namespace velto::ui {

namespace {

// The close waits no more and the window stays: imports begun from now on read to their end,
// and the plan is loaded again for what an import stored while the window was closing.
void stop_waiting(VeltoApp& app, AppContext& cx) {
  app.closing = false;
  app.imports_stop = std::make_shared<std::atomic<bool>>(false);
  reload_plan(app, cx);
  cx.notify();
}

void begin_waiting(VeltoApp& app, AppContext& cx) {
  app.closing = true;
  app.close_refused = false;
  // An import still reading stores nothing of it; one in its commit is waited for.
  app.imports_stop->store(true);
  cx.notify();
}

void close_now(VeltoApp& app) {
  if (app.close_window) app.close_window();
}

}  // namespace

bool close_waits_for_work(const VeltoApp& app) { return app.store_jobs > 0 || app.imports_running > 0; }

void request_close(VeltoApp& app, AppContext& cx) {
  if (app.closing) return;
  if (!close_waits_for_work(app)) {
    close_now(app);
    return;
  }
  app.close_by_signal = false;
  begin_waiting(app, cx);
}

void request_close_by_signal(VeltoApp& app, AppContext& cx) {
  app.close_by_signal = true;
  if (!close_waits_for_work(app)) {
    close_now(app);
    return;
  }
  if (!app.closing) begin_waiting(app, cx);
  cx.notify();
}

void store_job_answered(VeltoApp& app, AppContext& cx) {
  if (!app.closing) return;
  if (app.close_refused && !app.close_by_signal) {
    stop_waiting(app, cx);
    return;
  }
  if (close_waits_for_work(app)) return;
  app.closing = false;
  cx.notify();
  close_now(app);
}

void keep_window_open(VeltoApp& app, AppContext& cx) {
  app.close_refused = true;
  if (app.closing && !app.close_by_signal) stop_waiting(app, cx);
}

bool input_while_closing(VeltoApp& app, AppContext& cx) {
  if (!app.closing) return true;
  if (app.close_by_signal) return false;
  stop_waiting(app, cx);
  show_notice(app, std::string(kCloseCalledOffNotice.pick(is_persian(app))), NoticeKind::Done);
  return true;
}

}  // namespace velto::ui
