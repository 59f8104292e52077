/*
 * Starts the file dialogs and the backup write that move the plan in and out of files. The import
 * and the calendar export ask app.prompts for a path. They pass the answer, a weak handle to the
 * app and the language to file tasks. Without prompts no dialog opens. The backup needs no dialog:
 * it queues a job on the store's writer lane and reports the result in a notice.
 */
#include "ui/app/calendar_files.hpp"

#include <optional>
#include <string>
#include <utility>

#include "calendar/ics.hpp"
#include "storage/backup.hpp"
#include "storage/data_dir.hpp"
#include "storage/whole_file.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/file_tasks.hpp"

namespace velto::ui {

void import_ics_dialog(VeltoApp& app, AppContext& cx) {
  follow_today(app, cx.app().clock());
  // Read before the dialog opens and carried with the answer, so the imported items belong to
  // whoever was signed in when the import began.
  const std::optional<std::string> owner = plan_owner(app);
  const bool persian = is_persian(app);
  if (app.prompts) {
    app.prompts->open_file(std::string(kChooseIcsFileTitle.pick(persian)),
                           [self = cx.weak_entity(), owner, persian](PromptAnswer answer) {
                             import_ics_task(self, owner, std::move(answer), persian);
                           });
  }
  cx.notify();
}

void export_calendar_ics(VeltoApp& app, AppContext& cx) {
  follow_today(app, cx.app().clock());
  // Built from the items as they stand before the save dialog opens; changes made while it is open
  // are not in the file.
  std::string text = build_ics_calendar(app.items);
  std::string name = "velto-calendar-" + app.today + ".ics";
  const bool persian = is_persian(app);
  if (app.prompts) {
    app.prompts->save_file(downloads_dir(), std::move(name),
                           [self = cx.weak_entity(), text = std::move(text), persian](PromptAnswer answer) {
                             export_calendar_ics_task(self, text, std::move(answer), persian);
                           });
  }
  cx.notify();
}

void export_backup(VeltoApp& app, AppContext& cx) {
  follow_today(app, cx.app().clock());
  const auto path = app.data_dir / ("velto-backup-" + app.today + ".json");
  // Written on the writer lane, after the saves made before it, so the backup holds them.
  auto work = [path](StoreLane::Turn&, const LocalStore& store) -> Status {
    auto text = export_snapshot_json(store);
    // An export failure is returned unchanged, so done shows its full text.
    if (!text) return std::unexpected(std::move(text.error()));
    return replace_file(path, *text);
  };
  auto done = [path](VeltoApp& a, AppContext& acx, Status written) {
    // The path in the success notice is the full path inside the data folder.
    if (written) {
      show_notice(a, fill_text(kBackupExportedNotice.pick(is_persian(a)), path.string()), NoticeKind::Done);
    } else {
      show_notice(a, fill_text(kBackupErrorNotice, written.error().full_text()), NoticeKind::Failure);
    }
    acx.notify();
  };
  queue_store_job<Status>(app, cx, std::move(work), std::move(done));
}

}  // namespace velto::ui
