#include "ui/app/file_tasks.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calendar/digits.hpp"
#include "calendar/ics.hpp"
#include "core/clock.hpp"
#include "core/utf8.hpp"
#include "storage/entity_rows.hpp"
#include "storage/entity_stage.hpp"
#include "storage/snapshot.hpp"
#include "storage/whole_file.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/plan_saves.hpp"
#include "ui/app/window_close.hpp"

namespace velto::ui {

namespace {

constexpr auto kSplashTick = std::chrono::milliseconds(33);
constexpr uint64_t kSplashDoneMs = 1200;
constexpr uint64_t kSplashHoldMs = 600;

// The chosen path of a prompt's answer; none when the prompt failed or was cancelled.
std::optional<std::filesystem::path> chosen_path(PromptAnswer& answer) {
  if (!answer || !*answer) return std::nullopt;
  return std::move(**answer);
}

// The whole file as text; a file that is not UTF-8 fails like an unreadable one, and so does
// one without a calendar in it.
Result<std::string> read_calendar_file(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) return fail(std::string(kNotUtf8FileError));
  if (!ics_has_calendar(*bytes)) return fail(std::string(kNoCalendarFileError));
  return bytes;
}

// Events parsed between two visits to the store. Each visit keeps them aside in one short
// transaction, so the UI thread's own saves wait a few milliseconds at most meanwhile.
constexpr size_t kImportBatch = 500;

// What the pool thread's part of an import hands back to the UI thread.
struct ImportOutcome {
  Status saved;      // every item saved or none
  size_t count = 0;  // events found
};

// The work of an import that may take long, done on a pool thread. The events are read and
// kept aside in batches as they are read (the file's items are never all in memory at once,
// nor is the store held while the text is parsed); once the whole file is read they go into
// the plan in one transaction of a few statements: every item or none. The import is dropped, and nothing
// stored, once the state that started it is gone, the session changed or a close of the window
// told it to stop before its commit began (a commit under way ends). Then the text is let
// go; the plan is loaded afresh on the writer lane (after the saves made meanwhile), and the UI
// thread only swaps the lists in.
struct ImportJob {
  LocalStore store;
  std::string text;
  std::optional<std::string> owner;
  bool queued = false;
  std::weak_ptr<const SessionGeneration> counter;
  uint64_t generation = 0;
  std::shared_ptr<const std::atomic<bool>> stop;

  Status still_wanted() const {
    const auto current = counter.lock();
    if (!current || stop->load()) return fail(std::string(kImportStoppedError));
    if (current->current() != generation) return fail(std::string(kSessionChangedText));
    return {};
  }

  Status save(size_t& count) {
    auto stage = EntityStage::open(store, entity_type::kPlannerItems);
    if (!stage) return std::unexpected(stage.error());
    std::vector<std::pair<std::string, JsonValue>> batch;
    batch.reserve(kImportBatch);
    auto keep_batch = [&]() -> Status {
      if (batch.empty()) return {};
      if (auto wanted = still_wanted(); !wanted) return wanted;
      Status kept = stage->add(batch, now_unix_ms());
      batch.clear();
      return kept;
    };
    Status going;
    count = import_ics_each(text, owner, [&](PlannerItem&& item) {
      JsonValue value = planner_item_to_value(item);
      batch.emplace_back(std::move(item.id), std::move(value));
      if (batch.size() >= kImportBatch) going = keep_batch();
      return going.has_value();
    });
    if (!going) return going;
    if (auto kept = keep_batch(); !kept) return kept;
    // The commit of so many rows leaves the log to be moved into the file after it, beside the
    // store, instead of moving it while the store is held.
    CheckpointDeferral deferral(store);
    return store.transaction([&]() -> Status {
      if (auto wanted = still_wanted(); !wanted) return wanted;
      return stage->publish(1, queued);
    });
  }

  ImportOutcome operator()() {
    ImportOutcome out;
    out.saved = save(out.count);
    std::string().swap(text);
    return out;
  }
};

// The import's count notice, in the language the import was started in; the count follows the
// digit rule of that language and the numeral preference.
std::string imported_notice(const VeltoApp& app, std::size_t count, bool persian) {
  const bool latin = app.prefs.numeral_system == NumeralSystem::Latin;
  return fill_text(kIcsImportedNotice.pick(persian),
                   localized_number(static_cast<long long>(count), !persian, latin));
}

// The import has answered: counted off, so a close that waited for it goes on.
void import_answered(VeltoApp& app, AppContext& cx) {
  --app.imports_running;
  close_work_answered(app, cx);
}

// A failed import tells why; unless a close stopped it, a close waiting now keeps the window
// open with that notice.
void import_failed(VeltoApp& app, AppContext& cx, const Error& error, bool stopped_by_close) {
  show_notice(app, fill_text(kIcsImportErrorNotice, error.full_text()), NoticeKind::Failure);
  if (!stopped_by_close) keep_window_open(app, cx);
  cx.notify();
  import_answered(app, cx);
}

void finish_import(VeltoApp& app, AppContext& cx, ImportOutcome outcome, bool queued, bool persian,
                   const std::shared_ptr<std::atomic<bool>>& stop) {
  follow_today(app, cx.app().clock());
  if (!outcome.saved) {
    const bool stopped = stop->load() && outcome.saved.error().full_text() == kImportStoppedError;
    import_failed(app, cx, outcome.saved.error(), stopped);
    return;
  }
  if (is_closing(app)) {
    // The window is about to go: the plan is not loaded into it for the imported items (a close
    // that ends with the window open loads it again), nor a sync started (the queued changes
    // wait in the store for the next one).
    show_notice(app, imported_notice(app, outcome.count, persian), NoticeKind::Done);
    cx.notify();
    import_answered(app, cx);
    return;
  }
  // The plan is loaded beside the window after the saves made meanwhile; the count shows
  // with the imported items.
  save_plan_change(app, cx,
                   {.queued = queued && outcome.count > 0,
                    .answered = [count = outcome.count, persian](VeltoApp& a, AppContext&, bool) {
                      show_notice(a, imported_notice(a, count, persian), NoticeKind::Done);
                    }});
  import_answered(app, cx);
}

void import_text(VeltoApp& app, AppContext& cx, Result<std::string> text,
                 const std::optional<std::string>& owner, bool persian,
                 std::shared_ptr<std::atomic<bool>> stop) {
  follow_today(app, cx.app().clock());
  if (!text) {
    import_failed(app, cx, text.error(), false);
    return;
  }
  if (stop->load()) {
    import_failed(app, cx, Error(std::string(kImportStoppedError)), true);
    return;
  }
  const bool queued = owner.has_value();
  ImportJob job{
      app.store, std::move(*text),       owner,
      queued,    app.session_generation, app.session_generation ? app.session_generation->current() : 0,
      stop};
  cx.spawn_background(std::move(job),
                      [queued, persian, stop](VeltoApp& a, ImportOutcome outcome, AppContext& acx) {
                        finish_import(a, acx, std::move(outcome), queued, persian, stop);
                      });
}

}  // namespace

void export_calendar_ics_task(const WeakEntity<VeltoApp>& self, const std::string& text, PromptAnswer answer,
                              bool persian) {
  const auto path = chosen_path(answer);
  if (!path) return;
  const Status written = write_whole_file(*path, text);
  self.update([&](VeltoApp& app, AppContext& cx) {
    if (written) {
      show_notice(app, fill_text(kCalendarExportedNotice.pick(persian), path->string()), NoticeKind::Done);
    } else {
      show_notice(app, fill_text(kIcsExportErrorNotice, written.error().full_text()), NoticeKind::Failure);
    }
    cx.notify();
  });
}

void import_ics_task(const WeakEntity<VeltoApp>& self, const std::optional<std::string>& owner,
                     PromptAnswer answer, bool persian) {
  const auto path = chosen_path(answer);
  if (!path) return;
  self.update([&](VeltoApp& app, AppContext& cx) {
    // A file chosen while a close waits is new work: it calls the close off (a close the system
    // asked for takes none).
    if (!input_while_closing(app, cx)) return;
    // From here to its answer the import is work a close waits for (or stops, while it reads).
    ++app.imports_running;
    cx.spawn_background(
        [file = *path] { return read_calendar_file(file); },
        [owner, persian, stop = app.imports_stop](VeltoApp& a, Result<std::string> text, AppContext& acx) {
          import_text(a, acx, std::move(text), owner, persian, stop);
        });
  });
}

void splash_ticker_task(VeltoApp&, AppContext& cx, bool hold) {
  const int64_t start_ns = cx.app().clock().monotonic_ns();
  cx.every(kSplashTick, [start_ns, hold](VeltoApp& app, AppContext& tick) -> bool {
    const int64_t now_ns = tick.app().clock().monotonic_ns();
    const uint64_t elapsed = now_ns > start_ns ? static_cast<uint64_t>((now_ns - start_ns) / 1'000'000) : 0;
    if (app.stage != AppStage::Splash) return false;
    if (hold) {
      app.splash_elapsed_ms = std::min(elapsed, kSplashHoldMs);
      tick.notify();
      return true;
    }
    app.splash_elapsed_ms = elapsed;
    if (elapsed >= kSplashDoneMs) {
      app.stage = app.prefs.onboarding_completed ? AppStage::Main : AppStage::Onboarding;
      tick.notify();
      return false;
    }
    tick.notify();
    return true;
  });
}

}  // namespace velto::ui
