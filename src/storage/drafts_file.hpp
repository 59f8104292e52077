#pragma once
// Typed changes the window still kept when the program ended without being able to store them
// (an end asked for by the system while the database was held): written to a file of their own
// in the data folder, and told at the next start.
//
// The file, "velto-unsaved-drafts-<YYYY-MM-DD>-<HHMMSS>.json" (local time of the end; "-2", "-3"
// … before ".json" when that name is taken), holds one JSON object whose member
// "unsavedDrafts" is the backup's (see backup.hpp). It is private (0600), appears whole or not
// at all, never replaces an earlier file, and the program never deletes it. Its name is also
// noted in "unsaved-drafts-to-tell" beside it, which every start reads: a name stays there until
// the person dismissed the notice naming its file (or the file is gone), so each start names it
// until it was seen.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/error.hpp"
#include "storage/backup.hpp"

namespace velto {

inline constexpr std::string_view kDraftsToTellFileName = "unsaved-drafts-to-tell";

// The name of the drafts file of an end at `at`; `n` > 1 for the n-th of the same second.
std::string drafts_file_name(const CivilTime& at, int n);

// Writes `drafts` to a new file in `data_dir` (made when missing) under the first free name for
// `at`, and notes it to be told at the next start. Gives the file's path, or the error of the
// step that failed (nothing is written then). A note that cannot be written leaves the file
// as it is: it is only not told.
Result<std::filesystem::path> write_drafts_file(const std::filesystem::path& data_dir, const CivilTime& at,
                                                const std::vector<UnsavedDraft>& drafts);

// The drafts files of `data_dir` not yet seen, oldest first, as full paths (those removed
// since they were written are left out).
std::vector<std::filesystem::path> drafts_files_to_tell(const std::filesystem::path& data_dir);

// The person saw the notice naming `files`: they are no longer to be told (nor are files gone
// since). The files stay.
void drafts_files_seen(const std::filesystem::path& data_dir,
                       const std::vector<std::filesystem::path>& files);

}  // namespace velto
