#include "storage/session_file.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "storage/data_dir.hpp"
#include "storage/whole_file.hpp"

namespace velto {
namespace {

// Serialises every change of the session file within the process.
std::mutex& session_file_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path session_path(const std::filesystem::path& data_dir) {
  return data_dir / kSessionFileName;
}

// Clears a text that held secrets before it is released.
struct Wiped {
  std::string text;
  ~Wiped() {
    if (!text.empty()) sodium_memzero(text.data(), text.size());
  }
};

}  // namespace

Result<std::optional<StoredCredentials>> load_credentials(const std::filesystem::path& data_dir,
                                                          const SessionProtection& protection) {
  const std::filesystem::path path = session_path(data_dir);
  Wiped blob;
  {
    // Under the writers' lock, so a delete cannot land between the look and the read.
    std::lock_guard lock(session_file_mutex());
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::optional<StoredCredentials>();
    auto read = read_whole_file(path);
    if (!read) return fail("read " + path.string(), std::move(read.error()));
    blob.text = std::move(*read);
  }
  if (blob.text.empty()) return std::optional<StoredCredentials>();

  auto plain = protection.unprotect(blob.text);
  if (!plain) return fail(std::string(kUnprotectFailedText), std::move(plain.error()));
  Wiped plain_text{std::move(*plain)};

  auto credentials = stored_credentials_from_bytes(plain_text.text);
  if (!credentials) {
    // The reader's message can quote a piece of the text, which holds tokens: keep only
    // where reading stopped.
    std::string where = "the stored session does not read";
    if (credentials.error().position) {
      where += " at line " + std::to_string(credentials.error().position->line) + " column " +
               std::to_string(credentials.error().position->column);
    }
    return fail(std::string(kDeserializeCredentialsText), Error(std::move(where)));
  }
  return std::optional<StoredCredentials>(std::move(*credentials));
}

Result<bool> save_credentials_if(const std::filesystem::path& data_dir, const SessionProtection& protection,
                                 const StoredCredentials& credentials,
                                 const std::function<bool()>& still_wanted) {
  const std::filesystem::path path = session_path(data_dir);
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return fail(ec.message());

  Wiped plain{stored_credentials_to_text(credentials)};
  auto blob = protection.protect(plain.text);
  if (!blob) return fail(std::string(kProtectFailedText), std::move(blob.error()));

  std::lock_guard lock(session_file_mutex());
  // Asked under the lock: a sign-out that deletes the file, or a sign-in that writes
  // another session, either went first (and the answer is no) or waits for this write.
  if (still_wanted && !still_wanted()) return false;
  if (auto written = replace_file(path, *blob); !written)
    return fail("write " + path.string(), std::move(written.error()));
  return true;
}

Status save_credentials(const std::filesystem::path& data_dir, const SessionProtection& protection,
                        const StoredCredentials& credentials) {
  auto saved = save_credentials_if(data_dir, protection, credentials, {});
  if (!saved) return std::unexpected(std::move(saved.error()));
  return {};
}

Status delete_credentials(const std::filesystem::path& data_dir) {
  const std::filesystem::path path = session_path(data_dir);
  std::lock_guard lock(session_file_mutex());
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(std::strerror(errno));
  return {};
}

Result<std::optional<StoredCredentials>> load_credentials() {
  return load_credentials(app_data_dir(), session_protection());
}

Status save_credentials(const StoredCredentials& credentials) {
  return save_credentials(app_data_dir(), session_protection(), credentials);
}

Result<bool> save_credentials_if(const StoredCredentials& credentials,
                                 const std::function<bool()>& still_wanted) {
  return save_credentials_if(app_data_dir(), session_protection(), credentials, still_wanted);
}

Status delete_credentials() { return delete_credentials(app_data_dir()); }

}  // namespace velto
