#include "ui/app/drafts_notice.hpp"

#include <algorithm>

#include "calendar/digits.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/draft_forms.hpp"

namespace velto::ui {

namespace {

using Kept = Drafts::Kept;

bool of_plan_in_force(const VeltoApp& app, const Kept& kept) { return kept.draft.plan == app.plan; }

// What to mend of the first draft of the plan that its form's Save would refuse: why, and for a
// task's draft, which task it is; none when every draft would be taken.
std::optional<std::string> first_to_mend(const VeltoApp& app) {
  const bool persian = is_persian(app);
  for (const Kept& kept : app.drafts->list) {
    if (!of_plan_in_force(app, kept)) continue;
    const std::optional<TextPair> why = form_ops(kept.draft.form).check(app, as_form_holds(app, kept));
    if (!why) continue;
    std::string text(why->pick(persian));
    if (const auto task = listed(app.items, kept.draft.record);
        task && kept.draft.form == TypedForm::TaskEditor) {
      const std::string quoted =
          std::string(kQuoteOpen.pick(persian)) + task->title + std::string(kQuoteClose.pick(persian));
      text += ' ';
      text += fill_text(kDraftOfTaskNotice.pick(persian), quoted);
    }
    return text;
  }
  return std::nullopt;
}

}  // namespace

// Shows `notice` with the typed text of `drafts` quoted, each text in quotes, so the person can
// copy what cannot come back into a form.
void quote_in_notice(VeltoApp& app, const std::vector<Kept>& drafts, const TextPair& notice) {
  const bool persian = is_persian(app);
  std::string quoted;
  const auto quote = [&](const std::string& text) {
    if (text.empty()) return;
    if (!quoted.empty()) quoted += kQuotedLinesSeparator.pick(persian);
    quoted += kQuoteOpen.pick(persian);
    quoted += text;
    quoted += kQuoteClose.pick(persian);
  };
  for (const Kept& kept : drafts) {
    if (kept.draft.editor) {
      quote(kept.draft.editor->typed.title);
      quote(kept.draft.editor->typed.notes);
      quote(kept.draft.editor->typed.pending_step);
      for (const ItemSubtask& step : kept.draft.editor->subtasks) quote(step.title);
    }
    if (kept.draft.wrapup) {
      quote(kept.draft.wrapup->wins);
      quote(kept.draft.wrapup->blockers);
      quote(kept.draft.wrapup->next_focus);
    }
    if (kept.draft.hours) {
      for (const DailyTimeBlock& block : kept.draft.hours->change.saved) quote(block.title);
    }
    // A line's own text (onboarding's block: its title; its times say nothing alone).
    const std::size_t own = kept.draft.form == TypedForm::DailyBlock ? 1 : kept.draft.texts.size();
    for (std::size_t i = 0; i < kept.draft.texts.size() && i < own; ++i) quote(kept.draft.texts[i].second);
  }
  if (quoted.empty()) return;
  show_notice(app, fill_text(notice.pick(persian), quoted), NoticeKind::Failure);
}

// The drafts' notice of `kind` as the list now stands; none once nothing is left to tell.
std::optional<std::string> drafts_notice_text(const VeltoApp& app, NoticeKind kind) {
  const bool persian = is_persian(app);
  const std::size_t kept = drafts_kept(app);
  if (!app.drafts || kept == 0) return std::nullopt;
  const Drafts& drafts = *app.drafts;
  if (kind == NoticeKind::DraftsAtClose) {
    const bool latin = app.prefs.numeral_system == NumeralSystem::Latin;
    const std::string count = localized_number(static_cast<long long>(kept), !persian, latin);
    if (const std::optional<std::string> what = first_to_mend(app))
      return fill_text(fill_text(kDraftsToMendAtCloseNotice.pick(kept, persian), count), *what);
    // Drafts held back because their record was saved since are not stored by closing again.
    const bool held = std::any_of(drafts.list.begin(), drafts.list.end(),
                                  [&](const Kept& k) { return of_plan_in_force(app, k) && k.saved_since; });
    const CountedText& text = held ? kDraftsSavedSinceAtCloseNotice : kDraftsKeptAtCloseNotice;
    return fill_text(text.pick(kept, persian), count);
  }
  const auto any = [&](auto&& pred) {
    return std::any_of(drafts.list.begin(), drafts.list.end(),
                       [&](const Kept& k) { return of_plan_in_force(app, k) && pred(k); });
  };
  std::vector<std::string_view> sentences;
  if (lines_waiting(app)) {
    sentences.push_back(kCouldNotSaveLinesWaitNotice.pick(persian));
  } else if (any([](const Kept& k) {
               return k.draft.form == TypedForm::TaskEditor && k.place == DraftPlace::Waiting;
             })) {
    sentences.push_back(kEditorDraftWaitsNotice.pick(persian));
  } else if (drafts.tell_refusal) {
    // A refused save is told, whatever else the notice holds.
    sentences.push_back(kCouldNotSaveNotice.pick(persian));
  }
  if (any([](const Kept& k) {
        return k.draft.form == TypedForm::TaskEditor && k.place == DraftPlace::SetAside;
      }))
    sentences.push_back(kEditorDraftSetAsideNotice.pick(persian));
  if (any([](const Kept& k) {
        return k.draft.form == TypedForm::DailyHours && k.place != DraftPlace::InForm;
      }))
    sentences.push_back(kDailyHoursDraftSetAsideNotice.pick(persian));
  if (any([](const Kept& k) {
        return k.draft.form == TypedForm::WrapUp && k.place == DraftPlace::InForm && k.saved_since;
      }))
    sentences.push_back(kWrapUpSavedSinceNotice.pick(persian));
  if (sentences.empty()) return std::nullopt;
  std::string text;
  for (const std::string_view sentence : sentences) {
    if (!text.empty()) text += ' ';
    text += sentence;
  }
  return text;
}

void tell_refusal(VeltoApp& app) {
  drafts_of(app).tell_refusal = true;
  show_drafts_notice(app, NoticeKind::Drafts);
}

void show_drafts_notice(VeltoApp& app, NoticeKind kind) {
  // After a close that stayed for them, the notice keeps offering to close without them.
  if (app.notice && app.notice_kind == NoticeKind::DraftsAtClose) kind = NoticeKind::DraftsAtClose;
  // A refusal with nothing kept is a plain failure; its notice needs no working out.
  const auto text = drafts_kept(app) > 0 ? drafts_notice_text(app, kind) : std::nullopt;
  if (!text) {
    show_notice(app, std::string(kCouldNotSaveNotice.pick(is_persian(app))), NoticeKind::Failure);
    return;
  }
  show_notice(app, *text, kind);
}

void refresh_drafts_notice(VeltoApp& app) {
  if (!app.drafts) return;
  if (!app.notice ||
      (app.notice_kind != NoticeKind::Drafts && app.notice_kind != NoticeKind::DraftsAtClose)) {
    // The refusal was told, and the notice dismissed or replaced since.
    app.drafts->tell_refusal = false;
    return;
  }
  auto text = drafts_notice_text(app, app.notice_kind);
  if (!text) {
    app.notice.reset();
    app.drafts->tell_refusal = false;
    return;
  }
  show_notice(app, std::move(*text), app.notice_kind);
}

}  // namespace velto::ui
