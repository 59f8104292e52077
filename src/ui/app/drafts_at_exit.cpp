/*
 * Writes the plan's kept drafts to a drafts file when a system close ends the program, and at
 * start-up names unseen drafts files in a failure notice. The named files and the sentence shown
 * are stored on the app, so that dismissing a notice that still names them can mark exactly those
 * files as seen in the data folder.
 */
#include "ui/app/drafts_at_exit.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "storage/drafts_file.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/drafts.hpp"

namespace velto::ui {

void keep_drafts_left_at_exit(VeltoApp& app, AppContext& cx) {
  const std::vector<UnsavedDraft> left = drafts_for_backup(drafts_of_plan(app));
  if (left.empty()) return;
  // The file is stamped with the local time of the clock now; an empty list returned above, so no
  // empty file is written.
  auto written = write_drafts_file(app.data_dir, local_time_at(cx.app().clock().now_unix_ms()), left);
  if (written) return;
  // The last place left to find them.
  const std::string error = written.error().full_text();
  const std::string text = unsaved_drafts_text(left);
  std::fprintf(stderr, "velto: could not write the unsaved typed changes to %s: %s\n%s\n",
               app.data_dir.string().c_str(), error.c_str(), text.c_str());
  std::fflush(stderr);
}

void tell_drafts_left_at_exit(VeltoApp& app) {
  std::vector<std::filesystem::path> files = drafts_files_to_tell(app.data_dir);
  if (files.empty()) return;
  const bool persian = is_persian(app);
  std::string paths;
  for (const auto& file : files) {
    if (!paths.empty()) paths += kQuotedLinesSeparator.pick(persian);
    paths += file.string();
  }
  std::string sentence = fill_text(kDraftsWrittenAtExitNotice.pick(persian), paths);
  show_notice(app, sentence, NoticeKind::Failure);
  app.drafts_files_named = std::move(files);
  app.drafts_files_sentence = std::move(sentence);
}

void dismiss_notice(VeltoApp& app) {
  if (notice_names_drafts_files(app)) {
    // Files count as seen only when the dismissed notice names them; otherwise they are named
    // again at the next start.
    drafts_files_seen(app.data_dir, app.drafts_files_named);
    app.drafts_files_named.clear();
    app.drafts_files_sentence.clear();
  }
  app.notice.reset();
}

}  // namespace velto::ui
