#pragma once
// The desktop keyring (Secret Service over the session D-Bus) as a holder of one small
// secret: the key that protects the stored session.
//
// The system keyring is asked only when a session bus is configured and a Secret Service
// already owns its bus name: nothing is started on demand, and every call gives up after a
// short timeout, so a machine without a desktop session (CI, a virtual display) falls
// through at once.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"

namespace velto {

class SecretKeyring {
 public:
  virtual ~SecretKeyring() = default;
  // The stored secret, or none when the keyring answers and holds none. An error when the
  // keyring does not answer (no bus, no service, timed out, refused).
  virtual Result<std::optional<std::string>> lookup() const = 0;
  // Stores the secret, replacing an earlier one.
  virtual Status store(std::string_view secret) const = 0;
};

// True when the environment names a session bus (DBUS_SESSION_BUS_ADDRESS is not empty).
bool session_bus_configured();

// The Secret Service of the running desktop session.
class SystemSecretKeyring final : public SecretKeyring {
 public:
  explicit SystemSecretKeyring(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000))
      : timeout_(timeout) {}
  Result<std::optional<std::string>> lookup() const override;
  Status store(std::string_view secret) const override;

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace velto
