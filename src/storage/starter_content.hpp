#pragma once
// The first-run starter content: a small connected example of everything the views show,
// written once per database in the language of the preferences.

#include "core/error.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// Whether the starter content brings the use case's preset daily blocks or leaves the stored
// blocks as they are (the end of onboarding of a plan that belongs to an account, whose blocks
// are the account's and are stored with their own queued change).
enum class StarterBlocks : bool { Preset, Leave };

// Seeds a database that holds no planner items with the preset daily blocks of the use
// case (unless `blocks` is Leave), one goal with three steps, three items (the first with
// three subtasks) and a board with three columns, all local (version 1, not queued), and marks
// the database as seeded ("seeded_v1"). A database already marked gets nothing; one that
// already holds items only gets the mark. Runs as one transaction: a failure leaves the
// database as it was.
Status seed_demo_data(const LocalStore& store, StarterBlocks blocks = StarterBlocks::Preset);

}  // namespace velto
