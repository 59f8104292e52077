// Session protection: authenticated encryption under the user's key, and where that key
// is found and kept (a keyring when one answers, else a private key file).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "platform/keyring.hpp"
#include "platform/known_folders.hpp"
#include "platform/session_protection.hpp"
#include "support/temp_dir.hpp"
#include "support/scoped_env.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;



// An in-memory keyring that can be told to be unreachable.
class FakeKeyring final : public SecretKeyring {
 public:
  // When false, lookup and store both fail as an unreachable keyring would, which sends the
  // protection to the key file.
  bool answers = true;
  // Mutable because the interface's lookup and store are const; nullopt means the keyring answers
  // but holds no key.
  mutable std::optional<std::string> secret;
  // Counts successful stores only, so a test can see whether a key was put into the keyring.
  mutable int stores = 0;
  Result<std::optional<std::string>> lookup() const override {
    if (!answers) return fail("keyring unreachable");
    return secret;
  }
  Status store(std::string_view s) const override {
    if (!answers) return fail("keyring unreachable");
    secret = std::string(s);
    ++stores;
    return {};
  }
};

// Gives the permission bits, set-id and sticky bits included, or 0 when stat fails, as for a
// missing file; 0600 means read and write for the owner alone.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

class ProtectionTest : public ::testing::Test {
 protected:
  // The key file lies two folders below the temporary folder, so the protection has to create
  // those folders itself.
  fs::path key_file() const { return dir_.path() / "config" / "velto" / "session.key"; }
  // No keyring, so the key lives only in the file; each call builds a new object, standing in for
  // a new process.
  SodiumSessionProtection file_only() const { return SodiumSessionProtection({nullptr, key_file()}); }
  TempDir dir_;
};

TEST_F(ProtectionTest, RoundTripsAndHidesThePlainText) {
  auto p = file_only();
  const std::string plain = "{\"accessToken\":\"secret-access-token\"}";
  auto blob = p.protect(plain);
  ASSERT_TRUE(blob.has_value()) << blob.error().full_text();
  EXPECT_EQ(blob->substr(0, kProtectedBlobMagic.size()), kProtectedBlobMagic);
  EXPECT_EQ(blob->find("secret-access-token"), std::string::npos);
  EXPECT_NE(*p.protect(plain), *blob) << "each blob has its own nonce";
  EXPECT_EQ(p.unprotect(*blob), plain);
  EXPECT_EQ(p.unprotect(*p.protect("")), "");

  // A new process (a new object) finds the same key in the file.
  auto later = file_only();
  EXPECT_EQ(later.unprotect(*blob), plain);
}

TEST_F(ProtectionTest, KeyFileIsPrivateInAPrivateFolder) {
  fs::create_directories(key_file().parent_path());
  // The folder is made open to everyone first, so the test shows that protect narrows an existing
  // folder to 0700.
  fs::permissions(key_file().parent_path(), fs::perms::all);  // too open: narrowed
  auto p = file_only();
  ASSERT_TRUE(p.protect("x").has_value());
  EXPECT_EQ(mode_of(key_file()), 0600u);
  EXPECT_EQ(mode_of(key_file().parent_path()), 0700u);
  // The file holds exactly kSessionKeyBytes bytes, whereas the keyring copy in a later test is
  // twice as long.
  EXPECT_EQ(fs::file_size(key_file()), kSessionKeyBytes);
  for (const auto& e : fs::directory_iterator(key_file().parent_path())) {
    EXPECT_EQ(e.path().filename(), "session.key") << "no temporary file is left behind";
  }

  // A key file that others could read is narrowed when it is read.
  fs::permissions(key_file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  auto later = file_only();
  // Both steps must succeed with the widened file: reading it narrows its mode rather than
  // refusing the key.
  ASSERT_TRUE(later.unprotect(*later.protect("y")).has_value());
  EXPECT_EQ(mode_of(key_file()), 0600u);
}

TEST_F(ProtectionTest, ForeignPlainDamagedAndShortContentFailsToUnprotect) {
  auto p = file_only();
  const std::string blob = *p.protect("{\"accessToken\":\"a\"}");
  TempDir other_dir;
  SodiumSessionProtection other({nullptr, other_dir.path() / "session.key"});
  const std::string foreign = *other.protect("{\"accessToken\":\"a\"}");

  std::string flipped = blob;
  // Flips the lowest bit of the middle byte, e.g. byte 40 of an 80-byte blob; header and length
  // stay intact, so only the authentication can refuse it.
  flipped[flipped.size() / 2] ^= 0x01;
  std::string bad_magic = blob;
  // Only the first byte changes, so the rest is still a valid blob and only the header check can
  // refuse it.
  bad_magic[0] = 'v';
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"plain JSON", "{\"accessToken\":\"a\",\"refreshToken\":\"b\"}"},
      {"empty", ""},
      {"header only", std::string(kProtectedBlobMagic)},
      {"truncated", blob.substr(0, blob.size() - 1)},
      {"one bit flipped", flipped},
      {"another header", bad_magic},
      {"made under another key", foreign},
  };
  // Every case must fail rather than give back wrong text; SCOPED_TRACE puts the case's name into
  // any failure message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plain = p.unprotect(c.content);
    EXPECT_FALSE(plain.has_value());
  }
}

TEST_F(ProtectionTest, UnprotectWithoutAnyKeyFailsAndCreatesNothing) {
  auto p = file_only();
  TempDir other_dir;
  SodiumSessionProtection other({nullptr, other_dir.path() / "session.key"});
  // p has no key yet; unprotect must fail without writing one, since a fresh key could not open
  // this blob anyway.
  EXPECT_FALSE(p.unprotect(*other.protect("x")).has_value());
  EXPECT_FALSE(fs::exists(key_file()));
}

TEST_F(ProtectionTest, DamagedKeyFileIsReplacedOnTheNextProtect) {
  fs::create_directories(key_file().parent_path());
  std::ofstream(key_file(), std::ios::binary) << "short";
  // The header plus 60 filler bytes gives the content a blob's shape, yet it still fails while the
  // key file is damaged.
  EXPECT_FALSE(file_only().unprotect(std::string(kProtectedBlobMagic) + std::string(60, 'x')).has_value());
  auto p = file_only();
  auto blob = p.protect("x");
  ASSERT_TRUE(blob.has_value()) << blob.error().full_text();
  EXPECT_EQ(fs::file_size(key_file()), kSessionKeyBytes);
  EXPECT_EQ(file_only().unprotect(*blob), "x");
}

// With an answering keyring the key is stored there once, and no key file is written.
TEST_F(ProtectionTest, KeyringHoldsTheKeyWhenItAnswers) {
  auto keyring = std::make_shared<FakeKeyring>();
  SodiumSessionProtection p({keyring, key_file()});
  auto blob = p.protect("x");
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(keyring->stores, 1);
  EXPECT_EQ(keyring->secret->size(), kSessionKeyBytes * 2);
  EXPECT_FALSE(fs::exists(key_file())) << "the key is kept in one place only";
  SodiumSessionProtection later({keyring, key_file()});
  EXPECT_EQ(later.unprotect(*blob), "x");
}

// The keyring fails at protect time, so the new key goes to the file, whose folders are made along
// the way.
TEST_F(ProtectionTest, KeyFileIsUsedWhenTheKeyringDoesNotAnswerOrHoldsNoKey) {
  auto keyring = std::make_shared<FakeKeyring>();
  keyring->answers = false;
  SodiumSessionProtection p({keyring, key_file()});
  auto blob = p.protect("x");
  ASSERT_TRUE(blob.has_value());
  EXPECT_TRUE(fs::exists(key_file()));

  // Later the keyring answers but holds nothing: the key made earlier is still found.
  keyring->answers = true;
  SodiumSessionProtection later({keyring, key_file()});
  EXPECT_EQ(later.unprotect(*blob), "x");
  // Zero stores: a key found in the file is not copied into the keyring once the keyring answers
  // empty.
  EXPECT_EQ(keyring->stores, 0);
}

// With neither a keyring nor a file path there is nowhere to keep a key, so protect fails.
TEST_F(ProtectionTest, NoKeyringAndNoKeyFolderIsAnError) {
  SodiumSessionProtection p({nullptr, std::nullopt});
  EXPECT_FALSE(p.protect("x").has_value());
}

// An absolute XDG_CONFIG_HOME wins. Otherwise the profile folder plus .config is used, and with no
// profile there is no key file at all.
TEST(SessionKeyFile, FollowsXdgConfigHomeElseTheHomeFolder) {
  FixedKnownFolders folders;
  folders.profile_dir = "/home/someone";
  ScopedKnownFolders scoped(folders);
  {
    ScopedEnv env("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(default_session_key_file(), fs::path("/cfg/velto/session.key"));
  }
  // Relative and empty values count as unset, e.g. relative/cfg still gives
  // /home/someone/.config/velto/session.key.
  for (const char* ignored : {"relative/cfg", ""}) {
    ScopedEnv env("XDG_CONFIG_HOME", ignored);
    EXPECT_EQ(default_session_key_file(), fs::path("/home/someone/.config/velto/session.key"));
  }
  ScopedEnv env("XDG_CONFIG_HOME", nullptr);
  // An empty FixedKnownFolders names no profile; this later scope stands over the one above until
  // the test ends.
  FixedKnownFolders homeless;
  ScopedKnownFolders no_home(homeless);
  EXPECT_EQ(default_session_key_file(), std::nullopt);
}

TEST(SystemKeyring, WithoutASessionBusItAnswersAtOnceWithAnError) {
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", nullptr);
  EXPECT_FALSE(session_bus_configured());
  SystemSecretKeyring keyring;
  EXPECT_FALSE(keyring.lookup().has_value());
  EXPECT_FALSE(keyring.store("x").has_value());
}

TEST(SystemKeyring, UnreachableBusAddressFailsQuickly) {
  TempDir dir;
  const std::string address = "unix:path=" + (dir.path() / "no-bus-here").string();
  ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", address.c_str());
  // The socket path lies in an empty temporary folder, so connecting fails; the keyring is given
  // 500 milliseconds.
  SystemSecretKeyring keyring(std::chrono::milliseconds(500));
  EXPECT_FALSE(keyring.lookup().has_value());
}

}  // namespace
}  // namespace velto
