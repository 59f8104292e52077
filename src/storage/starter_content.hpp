#pragma once
// The first-run starter content: a small connected example of everything the views show,
// written once per database in the language of the preferences.

#include "core/error.hpp"
#include "storage/sqlite_store.hpp"

namespace velto {

// Seeds a database that holds no planner items with the preset daily blocks of the use
// case, one goal with three steps, three items (the first with three subtasks) and a board
// with three columns, all local (version 1, not queued), and marks the database as seeded
// ("seeded_v1"). A database already marked gets nothing; one that already holds items only
// gets the mark. Runs as one transaction: a failure leaves the database as it was.
Status seed_demo_data(const LocalStore& store);

}  // namespace velto
