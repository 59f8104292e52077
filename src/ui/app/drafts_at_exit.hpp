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

// At start-up: the drafts files earlier ends wrote and no start has told yet are named in a
// failure notice, in the interface language, once.
void tell_drafts_left_at_exit(VeltoApp& app);

}  // namespace velto::ui
