// The stored session: "session.dpapi" in the data folder, protected, written whole by one
// writer at a time.

#include "storage/session_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/known_folders.hpp"
#include "platform/session_protection.hpp"
#include "storage/data_dir.hpp"
#include "storage/store/store_fixture.hpp"

namespace velto {
namespace {

namespace fs = std::filesystem;
using testing::read_file_bytes;

// Builds one fixed record in which only the access token varies. Equal arguments give equal
// records and different ones give distinct records. The tokens and the email are also the strings
// later searched for in the raw file bytes.
StoredCredentials sample(std::string access = "access-token-123") {
  StoredCredentials c;
  c.access_token = std::move(access);
  c.refresh_token = "refresh-token-456";
  c.session_id = "session-1";
  c.user.id = "user-1";
  c.user.email = "someone@example.com";
  c.user.display_name = "سارا";
  return c;
}

// A protection whose protect always fails (nothing reaches the disk).
class RefusingProtection final : public SessionProtection {
 public:
  // Both directions return an error, so any save through it fails at the protect step before a
  // file is written; the failed-save test relies on this to show the earlier file survives.
  Result<std::string> protect(std::string_view) const override { return fail("no key"); }
  Result<std::string> unprotect(std::string_view) const override { return fail("no key"); }
};

// The loaded value; a load error shows up as a failure and as a distinct marker value.
std::optional<StoredCredentials> value_of(const Result<std::optional<StoredCredentials>>& loaded) {
  // A failed load is reported as a test failure, with the error's full text, without stopping the
  // test.
  EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().full_text());
  // Returns a non-empty record whose access token no sample uses. Any comparison against an
  // expected value, including the empty optional, then fails instead of passing by accident.
  if (!loaded) return StoredCredentials{"<load error>", "", std::nullopt, {}};
  return *loaded;
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  // Keeps only the permission bits, including the setuid, setgid and sticky bits. A failed stat
  // gives 0, which never equals the expected 0600.
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class SessionFileTest : public ::testing::Test {
 protected:
  // The data folder is a sibling of the config folder that holds the key, so replacing or deleting
  // the session file never touches the key.
  fs::path data() const { return dir_.path() / "data" / "Velto"; }
  fs::path file() const { return data() / "session.dpapi"; }
  // Writes the bytes as given, with no protection, creating the folder first, so a test can plant
  // any content at the path load reads.
  void write_raw(const std::string& bytes) {
    fs::create_directories(data());
    // The temporary stream is flushed and closed at the end of this statement, before any later
    // load.
    std::ofstream(file(), std::ios::binary) << bytes;
  }
  Result<std::optional<StoredCredentials>> load() { return load_credentials(data(), protection_); }

  testing::TempDir dir_;
  // Declared after dir_, so it is built once the temporary directory exists, and its key path can
  // use dir_.path().
  SodiumSessionProtection protection_{{nullptr, dir_.path() / "config" / "velto" / "session.key"}};
};

TEST_F(SessionFileTest, SaveThenLoadRoundTripsWithAndWithoutASessionId) {
  StoredCredentials with_id = sample();
  ASSERT_TRUE(save_credentials(data(), protection_, with_id));
  EXPECT_EQ(value_of(load()), std::optional(with_id));
  // The saved file is expected to be readable and writable by its owner only.
  EXPECT_EQ(mode_of(file()), 0600u);

  StoredCredentials without_id = sample("other-access");
  without_id.session_id.reset();
  ASSERT_TRUE(save_credentials(data(), protection_, without_id));
  EXPECT_EQ(value_of(load()), std::optional(without_id));
  // Checked after a second save that replaces an existing file, so the replacement also leaves
  // nothing but the target name.
  for (const auto& e : fs::directory_iterator(data())) {
    EXPECT_EQ(e.path().filename(), "session.dpapi") << "no temporary file is left behind";
  }
}

TEST_F(SessionFileTest, ConditionalSaveWritesOnlyWhileStillWanted) {
  ASSERT_TRUE(save_credentials(data(), protection_, sample("first")));
  // A predicate that returns false skips the save. The result is still a success, holding false,
  // and the file keeps the "first" record.
  auto skipped = save_credentials_if(data(), protection_, sample("late"), [] { return false; });
  ASSERT_TRUE(skipped.has_value()) << skipped.error().full_text();
  EXPECT_FALSE(*skipped);
  EXPECT_EQ(value_of(load()), std::optional(sample("first")));

  auto written = save_credentials_if(data(), protection_, sample("second"), [] { return true; });
  ASSERT_TRUE(written.has_value());
  EXPECT_TRUE(*written);
  EXPECT_EQ(value_of(load()), std::optional(sample("second")));

  // Asked under the file's lock: a delete that decided first is not undone.
  ASSERT_TRUE(delete_credentials(data()));
  // The predicate reads the flag a sign-out has set. With the file already deleted it answers
  // false, so the save must not recreate the file.
  std::atomic<bool> signed_out{true};
  EXPECT_FALSE(
      *save_credentials_if(data(), protection_, sample("stale"), [&] { return !signed_out.load(); }));
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SessionFileTest, FileAloneRevealsNoToken) {
  ASSERT_TRUE(save_credentials(data(), protection_, sample()));
  const std::string bytes = read_file_bytes(file());
  // "accessToken" is a JSON member name, so its absence shows that the record's plain text form is
  // not on disk either.
  for (const char* secret : {"access-token-123", "refresh-token-456", "someone@example.com", "accessToken"}) {
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  }
  // Without the user's key (another user's or a lost key) the file is no session.
  SodiumSessionProtection stranger({nullptr, dir_.path() / "stranger" / "session.key"});
  // A protection with a different key file cannot unprotect the blob. The load therefore fails
  // with the unprotect error instead of giving a session or no session.
  auto other = load_credentials(data(), stranger);
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error().text(), kUnprotectFailedText);
}

TEST_F(SessionFileTest, MissingOrEmptyFileIsNoSession) {
  // A missing file gives a success holding an empty optional, and an empty file then gives the
  // same.
  EXPECT_EQ(value_of(load()), std::optional<StoredCredentials>());
  write_raw("");
  EXPECT_EQ(value_of(load()), std::optional<StoredCredentials>());
}

TEST_F(SessionFileTest, ContentThatIsNotOursIsAnErrorAndIsLeftOnDisk) {
  ASSERT_TRUE(save_credentials(data(), protection_, sample()));
  const std::string good = read_file_bytes(file());
  SodiumSessionProtection other({nullptr, dir_.path() / "other" / "session.key"});
  // A validly protected blob under another key, so only the key differs from a good file.
  const std::string foreign = *other.protect(stored_credentials_to_text(sample()));
  struct Case {
    const char* name;
    std::string content;
    std::string_view error;
  };
  // The first three cases fail at unprotect, and the last two unprotect but fail to deserialise.
  // The two error texts tell these layers apart.
  const Case cases[] = {
      {"plain JSON", stored_credentials_to_text(sample()), kUnprotectFailedText},
      {"truncated blob", good.substr(0, good.size() / 2), kUnprotectFailedText},
      {"blob of another key", foreign, kUnprotectFailedText},
      {"protected text with a character after the record",
       *protection_.protect(stored_credentials_to_text(sample()) + "x"), kDeserializeCredentialsText},
      {"protected text that is not a session", *protection_.protect("{\"accessToken\":1}"),
       kDeserializeCredentialsText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_raw(c.content);
    auto loaded = load();
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().text(), c.error);
    // The full error text must not contain the access token, even in the trailing-character case,
    // where the unprotected text holds the sample record.
    EXPECT_EQ(loaded.error().full_text().find("access-token-123"), std::string::npos);
    // A failed load leaves the file exactly as it was written.
    EXPECT_EQ(read_file_bytes(file()), c.content);
  }
  // Protected text with white space around the record reads.
  write_raw(*protection_.protect(" \n" + stored_credentials_to_text(sample()) + "\n "));
  EXPECT_EQ(value_of(load()), std::optional(sample()));
}

TEST_F(SessionFileTest, UnreadableFileGivesTheReadError) {
  // A folder at the file's path makes the read fail; the error text names the read and the path.
  fs::create_directories(file());  // a folder where the file should be
  auto loaded = load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().text(), "read " + file().string());
}

TEST_F(SessionFileTest, FailedSaveKeepsTheEarlierFile) {
  ASSERT_TRUE(save_credentials(data(), protection_, sample()));
  const std::string before = read_file_bytes(file());
  RefusingProtection refusing;
  // Protect fails before any write, so the error is the protect text and the earlier bytes stay.
  auto saved = save_credentials(data(), refusing, sample("new"));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().text(), kProtectFailedText);
  EXPECT_EQ(read_file_bytes(file()), before);

  fs::remove(file());
  // A non-empty folder at the target makes the final replace fail; the error names the write and
  // the path.
  fs::create_directories(file() / "occupied");  // rename cannot replace a non-empty folder
  auto blocked = save_credentials(data(), protection_, sample());
  ASSERT_FALSE(blocked.has_value());
  EXPECT_EQ(blocked.error().text(), "write " + file().string());
}

TEST_F(SessionFileTest, DeleteRemovesTheFileAndTwiceIsFine) {
  ASSERT_TRUE(save_credentials(data(), protection_, sample()));
  EXPECT_TRUE(delete_credentials(data()));
  EXPECT_FALSE(fs::exists(file()));
  // Deleting a file that is already gone still succeeds, and a load afterwards gives no session.
  EXPECT_TRUE(delete_credentials(data()));
  EXPECT_EQ(value_of(load()), std::optional<StoredCredentials>());
}

// Writers on several threads (the UI and a sync refreshing the session) never leave a mixed
// or partial file: every read sees one whole session.
TEST_F(SessionFileTest, ConcurrentSavesAndDeletesNeverLeaveAPartialFile) {
  // The file exists before the reader starts. A missing file, which only writer 3's deletes cause,
  // loads as no session rather than as an error, so it is not counted as a bad read.
  ASSERT_TRUE(save_credentials(data(), protection_, sample()));
  std::atomic<bool> stop{false};
  std::atomic<int> bad_reads{0};
  // Loads repeatedly until stopped. Any failed load, such as one that meets a partly written file,
  // counts as a bad read.
  std::thread reader([&] {
    while (!stop) {
      auto loaded = load();
      if (!loaded) ++bad_reads;
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 40; ++i) {
        // Writer 3 deletes at i = 0, 10, 20 and 30, four times in its 40 steps. Every other step
        // saves a token made distinct by writer and step.
        if (w == 3 && i % 10 == 0) {
          (void)delete_credentials(data());
        } else {
          (void)save_credentials(data(), protection_,
                                 sample("token-" + std::to_string(w) + "-" + std::to_string(i)));
        }
      }
    });
  }
  for (auto& t : writers) t.join();
  // Set only after every writer has joined, so the reader runs through the whole writing period.
  stop = true;
  reader.join();
  EXPECT_EQ(bad_reads.load(), 0);
  // Once all threads have finished, the session file must be the only entry in the data folder.
  for (const auto& e : fs::directory_iterator(data())) EXPECT_EQ(e.path().filename(), "session.dpapi");
}

// Both scoped overrides last until the end of the test. The no-argument save, load and delete
// forms therefore use these folders and this fixture's protection, and the file is looked for
// under app_data_dir().
TEST_F(SessionFileTest, DefaultFormsUseTheDataFolderAndTheProcessProtection) {
  FixedKnownFolders folders;
  folders.profile_dir = dir_.path();
  folders.roaming_dir = dir_.path() / "data";
  folders.local_dir = dir_.path() / "state";
  ScopedKnownFolders scoped_folders(folders);
  ScopedSessionProtection scoped_protection(protection_);
  ASSERT_TRUE(save_credentials(sample()));
  EXPECT_TRUE(fs::exists(app_data_dir() / "session.dpapi"));
  EXPECT_EQ(value_of(load_credentials()), std::optional(sample()));
  ASSERT_TRUE(delete_credentials());
  EXPECT_EQ(value_of(load_credentials()), std::optional<StoredCredentials>());
}

}  // namespace
}  // namespace velto
