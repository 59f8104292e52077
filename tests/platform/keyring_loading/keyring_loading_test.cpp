// The system keyring in a program that does not link libsecret: the library stays out of the
// process until a running Secret Service is to be asked, then opens and makes the call.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/keyring.hpp"
#include "support/scoped_env.hpp"

namespace velto {
namespace {

using test::ScopedEnv;

bool secret_library_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libsecret") != std::string::npos) return true;
  }
  return false;
}

// A private session bus for the test: a dbus-daemon of its own, a child of the test that ends
// with it.
class PrivateBus {
 public:
  PrivateBus() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    // The daemon prints its address once it listens (or ends without a word).
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(fds[0]);
  }
  ~PrivateBus() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool running() const { return pid_ > 0 && !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

TEST(KeyringLoading, LibraryOpensOnlyWhenASecretServiceIsToBeAsked) {
  EXPECT_FALSE(secret_library_mapped()) << "libsecret was loaded with the program";

  {
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    EXPECT_FALSE(SystemSecretKeyring().lookup().has_value());
    EXPECT_FALSE(SystemSecretKeyring().store("x").has_value());
  }
  EXPECT_FALSE(secret_library_mapped()) << "libsecret was opened without a session bus";

  PrivateBus bus;
  if (!bus.running()) GTEST_SKIP() << "needs dbus-daemon";
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
  const SystemSecretKeyring keyring(std::chrono::milliseconds(2000));

  // A bus where no Secret Service runs: the keyring answers without opening the library.
  auto none = keyring.lookup();
  ASSERT_FALSE(none.has_value());
  EXPECT_NE(none.error().full_text().find("no Secret Service"), std::string::npos) << none.error().full_text();
  EXPECT_FALSE(secret_library_mapped());

  // A connection that owns the service's name but answers none of its calls: the library opens
  // and its call fails (refused or timed out) with an error instead of a secret.
  GError* error = nullptr;
  GDBusConnection* service = g_dbus_connection_new_for_address_sync(
      bus.address().c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_NE(service, nullptr) << (error != nullptr ? error->message : "");
  GVariant* owned = g_dbus_connection_call_sync(
      service, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  ASSERT_NE(owned, nullptr) << (error != nullptr ? error->message : "");
  g_variant_unref(owned);

  auto refused = keyring.lookup();
  EXPECT_FALSE(refused.has_value());
  EXPECT_TRUE(secret_library_mapped()) << "the library did not open for a running service";
  EXPECT_FALSE(keyring.store("x").has_value());

  g_dbus_connection_close_sync(service, nullptr, nullptr);
  g_object_unref(service);
}

}  // namespace
}  // namespace velto
