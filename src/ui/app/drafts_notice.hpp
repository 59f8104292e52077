#pragma once
// The notices about drafts (drafts.hpp), read from the drafts themselves each time the list
// changes: the lines that wait, a task's or a Daily Hours draft that waits or was set aside, a
// week saved since, a refusal still to be told, the drafts a close stayed for (how many, and what
// to mend), and the quotes of drafts that cannot come back into a form.

#include <optional>
#include <string>
#include <vector>

#include "ui/app/app_state.hpp"
#include "ui/app/drafts.hpp"

namespace velto::ui {

// Shows `notice` with the typed text of `drafts` quoted, each text in quotes, so the person can
// copy what cannot come back into a form.
void quote_in_notice(VeltoApp& app, const std::vector<Drafts::Kept>& drafts, const TextPair& notice);

// The drafts' notice of `kind` as the list now stands; none once nothing is left to tell.
std::optional<std::string> drafts_notice_text(const VeltoApp& app, NoticeKind kind);

}  // namespace velto::ui
