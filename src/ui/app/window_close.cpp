#include "ui/app/window_close.hpp"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"
#include "ui/app/drafts_at_exit.hpp"
#include "ui/app/plan_saves.hpp"

namespace velto::ui {

namespace {

// The close waits no more and the window stays: imports begun from now on read to their end,
// and the plan is loaded again for what an import stored while the window was closing.
void stop_waiting(VeltoApp& app, AppContext& cx) {
  app.close = WindowClose::Open;
  app.imports_stop = std::make_shared<std::atomic<bool>>(false);
  reload_plan(app, cx);
  cx.notify();
}

void begin_waiting(VeltoApp& app, AppContext& cx, WindowClose asked) {
  app.close = asked;
  app.close_kept_open = false;
  // An import still reading stores nothing of it; one in its commit is waited for.
  app.imports_stop->store(true);
  cx.notify();
}

void close_now(VeltoApp& app) {
  if (app.close_window) app.close_window();
}

}  // namespace

bool close_waits_for_work(const VeltoApp& app) { return app.store_jobs > 0 || app.imports_running > 0; }

namespace {

// Stores what the drafts kept allow (see close_step), then closes at once when nothing runs, or
// waits. The person's close stays for a draft it cannot store (saved since, to mend, quoted);
// the system's goes on (what is left is kept for the file written at the end).
void close_with_drafts(VeltoApp& app, AppContext& cx, WindowClose asked) {
  const CloseStep step = close_step(app, cx, asked == WindowClose::ForSystem);
  // A draft whose record's deletion is pending is looked at again once that is answered.
  app.close_revisits_drafts = step.pending;
  if (asked == WindowClose::ForPerson && step.holds) {
    if (is_closing(app)) stop_waiting(app, cx);
    app.close_kept_open = true;
    cx.notify();
    return;
  }
  if (!close_waits_for_work(app)) {
    app.close = WindowClose::Open;
    if (asked == WindowClose::ForSystem) keep_drafts_left_at_exit(app, cx);
    close_now(app);
    return;
  }
  if (is_closing(app)) {
    app.close = asked;
  } else {
    begin_waiting(app, cx, asked);
  }
  cx.notify();
}

}  // namespace

void request_close(VeltoApp& app, AppContext& cx) {
  if (is_closing(app)) return;
  close_with_drafts(app, cx, WindowClose::ForPerson);
}

void request_close_by_signal(VeltoApp& app, AppContext& cx) {
  // The program ends whatever is met: nothing can be left to wait for the person.
  if (is_closing(app)) {
    app.close = WindowClose::ForSystem;
    cx.notify();
    return;
  }
  close_with_drafts(app, cx, WindowClose::ForSystem);
}

void close_work_answered(VeltoApp& app, AppContext& cx) {
  if (!is_closing(app) || close_waits_for_work(app)) return;
  if (std::exchange(app.close_revisits_drafts, false) && drafts_kept(app) > 0) {
    close_with_drafts(app, cx, app.close);
    return;
  }
  if (app.close == WindowClose::ForSystem) keep_drafts_left_at_exit(app, cx);
  app.close = WindowClose::Open;
  cx.notify();
  close_now(app);
}

void keep_window_open(VeltoApp& app, AppContext& cx) {
  if (app.close != WindowClose::ForPerson) return;
  app.close_kept_open = true;
  stop_waiting(app, cx);
  // Refused typed changes kept: the notice counts them and offers to close without them, in
  // place of one that told of something done (a failure of another kind keeps its own notice).
  const bool drafts_notice =
      !app.notice || app.notice_kind == NoticeKind::Done || app.notice_kind == NoticeKind::Drafts ||
      app.notice_kind == NoticeKind::DraftsAtClose || app.notice == kCouldNotSaveNotice.pick(is_persian(app));
  if (drafts_kept(app) > 0 && drafts_notice) show_drafts_notice(app, NoticeKind::DraftsAtClose);
}

void close_without_drafts(VeltoApp& app, AppContext& cx) {
  drop_drafts(app, cx);
  if (app.notice && app.notice_kind == NoticeKind::DraftsAtClose) app.notice.reset();
  request_close(app, cx);
}

bool input_while_closing(VeltoApp& app, AppContext& cx) {
  if (!is_closing(app)) return true;
  if (app.close == WindowClose::ForSystem) return false;
  stop_waiting(app, cx);
  show_notice(app, std::string(kCloseCalledOffNotice.pick(is_persian(app))), NoticeKind::Done);
  return true;
}

}  // namespace velto::ui
