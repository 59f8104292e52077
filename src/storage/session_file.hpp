#pragma once
// The signed-in session kept between runs: "session.dpapi" in the data folder, whose whole
// content is the protected compact JSON of the stored credentials.
//
// Writes and deletes of the file are serialised by one lock of the process, and a write
// goes to a private temporary file (0600) that is renamed into place, so a reader sees the
// old file or the new one, never a mix.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/error.hpp"
#include "platform/session_protection.hpp"
#include "records/account_records.hpp"

namespace velto {

inline constexpr std::string_view kSessionFileName = "session.dpapi";

// Error texts the callers can match.
inline constexpr std::string_view kUnprotectFailedText = "Windows DPAPI CryptUnprotectData failed";
inline constexpr std::string_view kProtectFailedText = "Windows DPAPI CryptProtectData failed";
inline constexpr std::string_view kDeserializeCredentialsText = "deserialize credentials";
inline constexpr std::string_view kSerializeCredentialsText = "serialize credentials";

// The stored session; none when the file is missing or empty. Errors: "read <path>", the
// unprotect text for content that does not unprotect (plain, damaged or foreign), the
// deserialize text for protected content that is not a stored session. Nothing on disk
// changes. The callers at start-up treat every error as no session.
Result<std::optional<StoredCredentials>> load_credentials();
// Protects and writes the session, replacing an earlier one whole. Errors: the I/O error of
// creating the data folder, the protect text, or "write <path>"; a failure leaves the earlier
// file as it was.
Status save_credentials(const StoredCredentials& credentials);
// Writes the session like save_credentials, but only when `still_wanted()` (asked under
// the lock that serialises every change of the file, right before the write) holds; an
// empty function always holds. Gives whether the file was written.
Result<bool> save_credentials_if(const StoredCredentials& credentials,
                                 const std::function<bool()>& still_wanted);
// Removes the session file; a file already gone is success.
Status delete_credentials();

// The same, for the session file in `data_dir`, protected with `protection`.
Result<std::optional<StoredCredentials>> load_credentials(const std::filesystem::path& data_dir,
                                                          const SessionProtection& protection);
Status save_credentials(const std::filesystem::path& data_dir, const SessionProtection& protection,
                        const StoredCredentials& credentials);
Result<bool> save_credentials_if(const std::filesystem::path& data_dir, const SessionProtection& protection,
                                 const StoredCredentials& credentials,
                                 const std::function<bool()>& still_wanted);
Status delete_credentials(const std::filesystem::path& data_dir);

}  // namespace velto
