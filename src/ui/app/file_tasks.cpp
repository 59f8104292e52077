#include "ui/app/file_tasks.hpp"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "calendar/ics.hpp"
#include "core/utf8.hpp"
#include "storage/entity_savers.hpp"
#include "storage/whole_file.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/sync_control.hpp"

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

// The whole file as text; a file that is not UTF-8 fails like an unreadable one.
Result<std::string> read_text_file(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return bytes;
  if (!is_valid_utf8(*bytes)) return fail(std::string(kNotUtf8FileError));
  return bytes;
}

// Saves the imported items in one transaction: all of them or none.
Status save_imported_items(const LocalStore& store, const std::vector<PlannerItem>& items, bool enqueue) {
  return store.transaction([&]() -> Status {
    for (const auto& item : items) {
      if (auto saved = save_planner_item(store, item.id, item, 1, enqueue); !saved) return saved;
    }
    return {};
  });
}

}  // namespace

void export_calendar_ics_task(const WeakEntity<VeltoApp>& self, const std::string& text, PromptAnswer answer,
                              bool persian) {
  const auto path = chosen_path(answer);
  if (!path) return;
  const Status written = write_whole_file(*path, text);
  self.update([&](VeltoApp& app, AppContext& cx) {
    app.notice = written ? fill_text(kCalendarExportedNotice.pick(persian), path->string())
                         : fill_text(kIcsExportErrorNotice, written.error().full_text());
    cx.notify();
  });
}

void import_ics_task(const WeakEntity<VeltoApp>& self, const std::optional<std::string>& owner,
                     PromptAnswer answer, bool persian) {
  const auto path = chosen_path(answer);
  if (!path) return;
  auto text = read_text_file(*path);
  self.update([&](VeltoApp& app, AppContext& cx) {
    follow_today(app, cx.app().clock());
    if (!text) {
      app.notice = fill_text(kIcsImportErrorNotice, text.error().full_text());
      cx.notify();
      return;
    }
    if (!ics_holds_calendar(*text)) {
      app.notice = fill_text(kIcsImportErrorNotice, kNoCalendarFileError);
      cx.notify();
      return;
    }
    const std::vector<PlannerItem> items = import_ics(*text, owner);
    const bool queued = is_signed_in(app);
    if (auto saved = save_imported_items(app.store, items, queued); !saved) {
      app.notice = fill_text(kIcsImportErrorNotice, saved.error().full_text());
      cx.notify();
      return;
    }
    reload_snapshot(app, cx);
    app.notice = fill_text(kIcsImportedNotice.pick(persian), std::to_string(items.size()));
    if (queued && !items.empty()) start_sync(app, cx, false);
    cx.notify();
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
