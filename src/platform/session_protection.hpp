#pragma once
// Protection of the stored session: authenticated encryption (XChaCha20-Poly1305) under a
// random 256-bit key of the user's.
//
// The key lives in the desktop keyring when one answers, otherwise in a key file of the
// user's configuration folder ($XDG_CONFIG_HOME/velto/session.key, file 0600 in a folder
// 0700); never beside the data it protects and never in the program. A protected blob
// starts with a fixed header; anything else (plain text, a damaged blob, a blob made under
// another key) fails to unprotect.
//
// Product code asks `session_protection()`; tests replace it with ScopedSessionProtection
// or build a SodiumSessionProtection over a temporary key file and a fake keyring.

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "platform/keyring.hpp"

namespace velto {

// The first bytes of every protected blob.
inline constexpr std::string_view kProtectedBlobMagic = "VeltoSP\x01";
inline constexpr std::size_t kSessionKeyBytes = 32;

class SessionProtection {
 public:
  virtual ~SessionProtection() = default;
  // Protects `plain`; makes the user's key on first use.
  virtual Result<std::string> protect(std::string_view plain) const = 0;
  // The plain bytes of a blob made by `protect` under the same key, or an error.
  virtual Result<std::string> unprotect(std::string_view blob) const = 0;
};

// Where the key is looked for and kept. Either may be missing.
struct SessionKeyPlaces {
  std::shared_ptr<const SecretKeyring> keyring;
  std::optional<std::filesystem::path> key_file;
};

// $XDG_CONFIG_HOME/velto/session.key (an absolute XDG_CONFIG_HOME), else
// ~/.config/velto/session.key; none when no home folder can be found.
std::optional<std::filesystem::path> default_session_key_file();

// The key places of the running user: the system keyring when a session bus is configured,
// and the default key file.
SessionKeyPlaces default_session_key_places();

class SodiumSessionProtection final : public SessionProtection {
 public:
  explicit SodiumSessionProtection(SessionKeyPlaces places);
  ~SodiumSessionProtection() override;
  SodiumSessionProtection(const SodiumSessionProtection&) = delete;
  SodiumSessionProtection& operator=(const SodiumSessionProtection&) = delete;

  Result<std::string> protect(std::string_view plain) const override;
  Result<std::string> unprotect(std::string_view blob) const override;

 private:
  using Key = std::array<unsigned char, kSessionKeyBytes>;
  // The user's key: from the keyring, else from the key file; made and stored when
  // `create` and none exists yet.
  Result<Key> key(bool create) const;

  SessionKeyPlaces places_;
  mutable std::mutex mutex_;
  mutable std::optional<Key> key_;
};

// The protection in force for the process (the user's key places by default).
const SessionProtection& session_protection();

// Replaces the process's session protection for the lifetime of this object (tests).
class ScopedSessionProtection {
 public:
  explicit ScopedSessionProtection(const SessionProtection& protection);
  ~ScopedSessionProtection();
  ScopedSessionProtection(const ScopedSessionProtection&) = delete;
  ScopedSessionProtection& operator=(const ScopedSessionProtection&) = delete;

 private:
  const SessionProtection* previous_;
};

}  // namespace velto
