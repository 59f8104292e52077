#pragma once
// Typed changes a close by the system could not store: the program ends right after, so they
// are written to a file of their own in the data folder (storage/drafts_file.hpp), and the next
// start says where.

#include "ui/app/app_state.hpp"

namespace velto::ui {

// A close asked for by the system (SIGTERM, SIGINT, SIGHUP) is ending the program: the drafts
// of the plan still kept (refused at the close, or held back for a save made since) are written,
// as their forms hold them, to a new drafts file. Nothing is written when none is kept; the
// store is not touched. A file that cannot be written is told on standard error, with the
// drafts, and the end goes on.
void keep_drafts_left_at_exit(VeltoApp& app, AppContext& cx);

// At start-up: the drafts files earlier ends wrote that the person has not seen yet are named in
// a failure notice, in the interface language. They are named at each start until the person
// dismisses a notice that names them; a failure shown meanwhile joins it (see show_notice).
void tell_drafts_left_at_exit(VeltoApp& app);

// The person dismissed the banner's notice: drafts files it named count as seen from now on.
void dismiss_notice(VeltoApp& app);

}  // namespace velto::ui
