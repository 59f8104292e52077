#include "platform/keyring.hpp"

#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sodium.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/library_symbols.hpp"

namespace velto {
namespace {

constexpr const char* kSecretServiceName = "org.freedesktop.secrets";
constexpr const char* kLabel = "Velto session key";

const SecretSchema* key_schema() {
  static const SecretSchema schema = {
      "app.velto.SessionKey",
      SECRET_SCHEMA_NONE,
      {
          {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

constexpr const char* kPurpose = "session-key";

// The calls of libsecret we make. The library is opened the first time a running Secret
// Service is to be asked, and stays open for the life of the process.
struct SecretCalls {
  decltype(&::secret_password_lookup_sync) lookup = nullptr;
  decltype(&::secret_password_store_sync) store = nullptr;
  decltype(&::secret_password_free) free = nullptr;
};

// None when the library cannot be opened or lacks a call we make.
const SecretCalls* secret_calls() {
  static const SecretCalls* const calls = []() -> const SecretCalls* {
    void* library = dlopen(VELTO_SECRET_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static SecretCalls c;
    const bool found = look_up(library, "secret_password_lookup_sync", c.lookup) &&
                       look_up(library, "secret_password_store_sync", c.store) &&
                       look_up(library, "secret_password_free", c.free);
    return found ? &c : nullptr;
  }();
  return calls;
}

constexpr const char* kNoSecretLibrary = "the keyring library (libsecret) cannot be opened";

Error take_gerror(GError* error, const char* fallback) {
  Error out(error != nullptr && error->message != nullptr ? error->message : fallback);
  if (error != nullptr) g_error_free(error);
  return out;
}

// Cancels `cancellable` when the guarded work has not finished within `timeout`.
class Deadline {
 public:
  Deadline(GCancellable* cancellable, std::chrono::milliseconds timeout)
      : watcher_([this, cancellable, timeout] {
          std::unique_lock lock(mutex_);
          if (!cv_.wait_for(lock, timeout, [this] { return done_; })) g_cancellable_cancel(cancellable);
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    watcher_.join();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watcher_;
};

// Checks, without starting anything, that a Secret Service owns its name on the session bus.
Status secret_service_running(GCancellable* cancellable, int timeout_ms) {
  if (!session_bus_configured()) return fail("no session bus");
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
  if (bus == nullptr) return std::unexpected(take_gerror(error, "the session bus does not answer"));
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kSecretServiceName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms,
      cancellable, &error);
  g_object_unref(bus);
  if (reply == nullptr) return std::unexpected(take_gerror(error, "the session bus does not answer"));
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  if (!owned) return fail("no Secret Service is running");
  return {};
}

// What the look-up and the store share: once a Secret Service is found running and libsecret's
// calls are there, `ask` runs with them and a cancellable that the deadline cancels after
// `timeout`; otherwise the answer is why it could not.
template <class T, class Ask>
Result<T> ask_secret_service(std::chrono::milliseconds timeout, Ask ask) {
  if (!session_bus_configured()) return fail("no session bus");
  GCancellable* cancellable = g_cancellable_new();
  Result<T> out = [&]() -> Result<T> {
    Deadline deadline(cancellable, timeout);
    if (auto running = secret_service_running(cancellable, static_cast<int>(timeout.count())); !running)
      return std::unexpected(std::move(running.error()));
    const SecretCalls* calls = secret_calls();
    if (calls == nullptr) return fail(kNoSecretLibrary);
    return ask(*calls, cancellable);
  }();
  g_object_unref(cancellable);
  return out;
}

}  // namespace

bool session_bus_configured() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr && *address != '\0';
}

Result<std::optional<std::string>> SystemSecretKeyring::lookup() const {
  return ask_secret_service<std::optional<std::string>>(
      timeout_,
      [](const SecretCalls& calls, GCancellable* cancellable) -> Result<std::optional<std::string>> {
        GError* error = nullptr;
        gchar* found = calls.lookup(key_schema(), cancellable, &error, "purpose", kPurpose, nullptr);
        if (error != nullptr) return std::unexpected(take_gerror(error, "the keyring refused the lookup"));
        if (found == nullptr) return std::nullopt;
        std::optional<std::string> out(found);
        calls.free(found);
        return out;
      });
}

Status SystemSecretKeyring::store(std::string_view secret) const {
  std::string text(secret);
  Status out =
      ask_secret_service<void>(timeout_, [&](const SecretCalls& calls, GCancellable* cancellable) -> Status {
        GError* error = nullptr;
        const gboolean stored = calls.store(key_schema(), SECRET_COLLECTION_DEFAULT, kLabel, text.c_str(),
                                            cancellable, &error, "purpose", kPurpose, nullptr);
        if (!stored) return std::unexpected(take_gerror(error, "the keyring refused to store the key"));
        return {};
      });
  sodium_memzero(text.data(), text.size());
  return out;
}

}  // namespace velto
