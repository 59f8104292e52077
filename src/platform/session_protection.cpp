/*
 * Encrypts and decrypts the stored session with XChaCha20-Poly1305 under one per-user key that is
 * found or made lazily. key() looks first in the keyring, then in the key file. When allowed, it
 * makes a random key and stores it in the keyring or, failing that, in the file, and caches the
 * result behind a mutex for the object's life. protect() builds a blob of header, random nonce and
 * ciphertext with tag, binding the header as associated data; unprotect() checks that shape before
 * it looks up the key. session_protection() returns a test override when one is set, else a static
 * instance over the user's default places.
 */
#include "platform/session_protection.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "core/random.hpp"
#include "platform/known_folders.hpp"

namespace velto {
namespace {

// A blob is laid out as the header, then a kNonceBytes nonce, then the ciphertext followed by a
// kTagBytes tag; the static_assert keeps the 32-byte key array equal to the cipher's key size.
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(kSessionKeyBytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

void ensure_sodium() {
  unsigned char unused = 0;
  random_bytes(&unused, 1);  // initialises libsodium once
}

Error errno_error(const std::string& what, int err) { return Error(what + ": " + std::strerror(err)); }

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Missing means no file (ENOENT), Damaged a file of the wrong length, and Present exactly
// kSessionKeyBytes bytes, copied into key.
enum class KeyFileState { Missing, Damaged, Present };

struct KeyFileRead {
  KeyFileState state = KeyFileState::Missing;
  std::array<unsigned char, kSessionKeyBytes> key{};
};

// Reads the key file: a regular file of the user's holding exactly the key's bytes. A file
// that others could read is narrowed to 0600 first.
Result<KeyFileRead> read_key_file(const std::filesystem::path& path) {
  KeyFileRead out;
  // O_NOFOLLOW makes open fail when the path is a symbolic link, so a link is reported as an error
  // rather than followed.
  Fd f{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (f.fd < 0) {
    if (errno == ENOENT) return out;
    return std::unexpected(errno_error("open session key file " + path.string(), errno));
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return std::unexpected(errno_error("stat session key file", errno));
  if (!S_ISREG(st.st_mode)) return fail("the session key file is not a regular file");
  if (st.st_uid != ::geteuid()) return fail("the session key file belongs to another user");
  // Group or other bits are cleared to 0600 before the bytes are read; only a failing fchmod is an
  // error.
  if ((st.st_mode & 077) != 0 && ::fchmod(f.fd, 0600) != 0)
    return std::unexpected(errno_error("restrict session key file", errno));
  // One byte more than the key is read so that a longer file is seen: with a 32-byte key, reading
  // stops at 33 bytes, and any count but 32 marks the file Damaged.
  unsigned char buf[kSessionKeyBytes + 1];
  std::size_t got = 0;
  while (got < sizeof buf) {
    ssize_t n = ::read(f.fd, buf + got, sizeof buf - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(errno_error("read session key file", errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != kSessionKeyBytes) {
    out.state = KeyFileState::Damaged;
  } else {
    out.state = KeyFileState::Present;
    std::memcpy(out.key.data(), buf, kSessionKeyBytes);
  }
  sodium_memzero(buf, sizeof buf);
  return out;
}

// Makes the key file's folder private to the user (0700), creating it when missing.
Status prepare_key_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // Only the parents get default modes; the key's own folder is made with mkdir at 0700, and an
  // existing one is accepted and then checked.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return fail("create " + folder.parent_path().string() + ": " + ec.message());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(errno_error("create " + folder.string(), errno));
  struct stat st {};
  // lstat does not follow a link, so a symbolic link at the folder's name fails the folder check.
  if (::lstat(folder.c_str(), &st) != 0) return std::unexpected(errno_error("stat " + folder.string(), errno));
  if (!S_ISDIR(st.st_mode)) return fail(folder.string() + " is not a folder");
  if (st.st_uid != ::geteuid()) return fail(folder.string() + " belongs to another user");
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    return std::unexpected(errno_error("restrict " + folder.string(), errno));
  return {};
}

// Writes the key to a private temporary file and puts it in place: replacing a damaged
// file when `replace`, else only when no file exists (`false` is returned when another
// writer got there first).
Result<bool> write_key_file(const std::filesystem::path& path, const unsigned char* key, bool replace) {
  // A bare file name puts the key in the current folder.
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  if (auto ok = prepare_key_folder(folder); !ok) return std::unexpected(std::move(ok.error()));
  std::string tmpl = (folder / ".session.key.XXXXXX").string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  // mkstemp rewrites the XXXXXX in place, so it needs a writable NUL-terminated buffer; the
  // temporary sits in the target folder, so the rename or link stays on one file system.
  Fd f{::mkstemp(name.data())};
  if (f.fd < 0) return std::unexpected(errno_error("create session key file", errno));
  const std::string temp(name.data());
  auto give_up = [&](const std::string& what, int err) -> Result<bool> {
    ::unlink(temp.c_str());
    return std::unexpected(errno_error(what, err));
  };
  if (::fchmod(f.fd, 0600) != 0) return give_up("restrict session key file", errno);
  std::size_t put = 0;
  while (put < kSessionKeyBytes) {
    ssize_t n = ::write(f.fd, key + put, kSessionKeyBytes - put);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes would loop forever, so it is treated as an I/O error.
    if (n <= 0) return give_up("write session key file", n < 0 ? errno : EIO);
    put += static_cast<std::size_t>(n);
  }
  // The bytes are flushed to disk before the file gets its final name.
  if (::fsync(f.fd) != 0) return give_up("write session key file", errno);
  // rename replaces a damaged file outright. link instead fails with EEXIST when any file already
  // has the name, which detects a concurrent writer that won; the temporary name is removed either
  // way.
  if (replace) {
    if (::rename(temp.c_str(), path.c_str()) != 0) return give_up("write session key file", errno);
    return true;
  }
  const bool linked = ::link(temp.c_str(), path.c_str()) == 0;
  // errno is saved before unlink can change it.
  const int err = errno;
  ::unlink(temp.c_str());
  if (linked) return true;
  if (err == EEXIST) return false;
  return std::unexpected(errno_error("write session key file", err));
}

std::string key_to_hex(const unsigned char* key) {
  char hex[kSessionKeyBytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, key, kSessionKeyBytes);
  std::string out(hex);
  sodium_memzero(hex, sizeof hex);
  return out;
}

// Only exactly 64 hex digits are taken for a 32-byte key; anything else makes the decode fail or
// yield too few bytes, and either rejects the value.
bool key_from_hex(std::string_view hex, unsigned char* key) {
  if (hex.size() != kSessionKeyBytes * 2) return false;
  std::size_t len = 0;
  return sodium_hex2bin(key, kSessionKeyBytes, hex.data(), hex.size(), nullptr, &len, nullptr) == 0 &&
         len == kSessionKeyBytes;
}

std::atomic<const SessionProtection*> g_override{nullptr};

}  // namespace

std::optional<std::filesystem::path> default_session_key_file() {
  // Only an absolute XDG_CONFIG_HOME is used. Otherwise the home folder comes from
  // known_folders(), so replacing the known folders in tests also moves the key file.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0') {
    std::filesystem::path p(config);
    if (p.is_absolute()) return p / "velto" / "session.key";
  }
  auto home = known_folders().profile();
  if (!home) return std::nullopt;
  return *home / ".config" / "velto" / "session.key";
}

SessionKeyPlaces default_session_key_places() {
  // The keyring is always given. Without a session bus its look-up returns an error at once, which
  // key() treats as a keyring that does not answer.
  return SessionKeyPlaces{std::make_shared<SystemSecretKeyring>(), default_session_key_file()};
}

SodiumSessionProtection::SodiumSessionProtection(SessionKeyPlaces places) : places_(std::move(places)) {
  // libsodium is readied before any key or cipher call.
  ensure_sodium();
}

SodiumSessionProtection::~SodiumSessionProtection() {
  if (key_) sodium_memzero(key_->data(), key_->size());
}

Result<SodiumSessionProtection::Key> SodiumSessionProtection::key(bool create) const {
  std::lock_guard lock(mutex_);
  // A key found or made once is kept for the object's life, so later calls touch neither the
  // keyring nor the file.
  if (key_) return *key_;

  Key k{};
  bool keyring_answers = false;
  if (places_.keyring) {
    auto found = places_.keyring->lookup();
    // A keyring error leaves keyring_answers false, so a new key goes to the file. An answer with
    // no secret, or one that is not valid hex, still counts as answering, and the search goes on
    // to the file.
    if (found) {
      keyring_answers = true;
      if (*found) {
        const bool ok = key_from_hex(**found, k.data());
        sodium_memzero((*found)->data(), (*found)->size());
        if (ok) return *(key_ = k);
      }
    }
  }

  bool replace_file = false;
  if (places_.key_file) {
    auto read = read_key_file(*places_.key_file);
    // A file that cannot be read (wrong owner, not a regular file, an I/O error) fails the whole
    // call; it is not replaced.
    if (!read) return std::unexpected(std::move(read.error()));
    if (read->state == KeyFileState::Present) {
      key_ = read->key;
      sodium_memzero(read->key.data(), read->key.size());
      return *key_;
    }
    replace_file = read->state == KeyFileState::Damaged;
  }
  // unprotect passes create=false, so only protect can ever make a key.
  if (!create) return fail("no session key is stored for this user");

  random_bytes(k.data(), k.size());
  // A new key goes to the keyring when that answered the look-up; if storing there fails, the file
  // is used instead.
  if (keyring_answers) {
    std::string hex = key_to_hex(k.data());
    Status stored = places_.keyring->store(hex);
    sodium_memzero(hex.data(), hex.size());
    if (stored) return *(key_ = k);
  }
  if (!places_.key_file) {
    sodium_memzero(k.data(), k.size());
    return fail("no keyring answers and no folder for the session key is known");
  }
  auto written = write_key_file(*places_.key_file, k.data(), replace_file);
  if (!written) {
    sodium_memzero(k.data(), k.size());
    return std::unexpected(std::move(written.error()));
  }
  if (!*written) {
    // Another writer made the key first: use theirs.
    sodium_memzero(k.data(), k.size());
    auto read = read_key_file(*places_.key_file);
    if (!read) return std::unexpected(std::move(read.error()));
    if (read->state != KeyFileState::Present) return fail("the session key file is damaged");
    key_ = read->key;
    return *key_;
  }
  return *(key_ = k);
}

Result<std::string> SodiumSessionProtection::protect(std::string_view plain) const {
  auto k = key(true);
  if (!k) return std::unexpected(std::move(k.error()));
  // The size is header + nonce + plain text + tag. For example, 10 plain bytes with the 8-byte
  // header, a 24-byte nonce and a 16-byte tag give 58 bytes.
  std::string out(kProtectedBlobMagic.size() + kNonceBytes + plain.size() + kTagBytes, '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  std::memcpy(bytes, kProtectedBlobMagic.data(), kProtectedBlobMagic.size());
  unsigned char* nonce = bytes + kProtectedBlobMagic.size();
  random_bytes(nonce, kNonceBytes);
  unsigned long long written = 0;
  // The header is passed as associated data, so a blob whose header was altered fails to open even
  // though the header is not encrypted.
  const int rc = crypto_aead_xchacha20poly1305_ietf_encrypt(
      nonce + kNonceBytes, &written, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
      reinterpret_cast<const unsigned char*>(kProtectedBlobMagic.data()), kProtectedBlobMagic.size(), nullptr, nonce,
      k->data());
  // The caller's copy of the key is wiped as soon as the cipher is done with it.
  sodium_memzero(k->data(), k->size());
  if (rc != 0) return fail("encryption failed");
  out.resize(kProtectedBlobMagic.size() + kNonceBytes + static_cast<std::size_t>(written));
  return out;
}

Result<std::string> SodiumSessionProtection::unprotect(std::string_view blob) const {
  const std::size_t header = kProtectedBlobMagic.size() + kNonceBytes;
  // Anything shorter than header, nonce and tag, or with a different header, is rejected before
  // the key is looked up.
  if (blob.size() < header + kTagBytes || blob.substr(0, kProtectedBlobMagic.size()) != kProtectedBlobMagic)
    return fail("the data is not a protected session");
  auto k = key(false);
  if (!k) return std::unexpected(std::move(k.error()));
  const auto* bytes = reinterpret_cast<const unsigned char*>(blob.data());
  // The output holds the ciphertext minus the tag, so a blob of exactly header, nonce and tag
  // opens to an empty string.
  std::string out(blob.size() - header - kTagBytes, '\0');
  unsigned long long got = 0;
  const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
      reinterpret_cast<unsigned char*>(out.data()), &got, nullptr, bytes + header, blob.size() - header,
      bytes, kProtectedBlobMagic.size(), bytes + kProtectedBlobMagic.size(), k->data());
  sodium_memzero(k->data(), k->size());
  if (rc != 0) {
    // Partly written plain bytes are wiped before the error is returned.
    sodium_memzero(out.data(), out.size());
    return fail("the protected session does not open with this user's key (damaged, or made under another key)");
  }
  out.resize(static_cast<std::size_t>(got));
  return out;
}

const SessionProtection& session_protection() {
  // An override set by ScopedSessionProtection wins. Otherwise a function-local static is built on
  // the first call, so the key places are read then, not at load time.
  if (const SessionProtection* p = g_override.load()) return *p;
  static const SodiumSessionProtection system_protection(default_session_key_places());
  return system_protection;
}

ScopedSessionProtection::ScopedSessionProtection(const SessionProtection& protection)
    : previous_(g_override.exchange(&protection)) {}

ScopedSessionProtection::~ScopedSessionProtection() { g_override.store(previous_); }

}  // namespace velto
