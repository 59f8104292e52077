// Feeds arbitrary bytes to the stored session's sealed layer and to its key places: the session
// file's content, the key file's bytes, the keyring's secret (or a keyring that does not
// answer). Reading never changes the session file or the key, and whatever loads is exactly the
// stored session the opened bytes hold. Sealing then opening gives the bytes back; a sealed blob
// with one byte changed, or cut short, does not open; a new protection over the same key places
// opens what the first one sealed; a session saved then loaded is the same session.

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/session_protection.hpp"
#include "records/account_records.hpp"
#include "storage/session_file.hpp"
#include "support/fuzz_support.hpp"

namespace {

using namespace velto;
using velto::fuzz::check;
namespace fs = std::filesystem;

// A keyring that holds what the input gives it, or does not answer.
class InputKeyring final : public SecretKeyring {
 public:
  bool answers = true;
  mutable std::optional<std::string> secret;
  Result<std::optional<std::string>> lookup() const override {
    if (!answers) return fail("keyring unreachable");
    return secret;
  }
  Status store(std::string_view s) const override {
    if (!answers) return fail("keyring unreachable");
    secret = std::string(s);
    return {};
  }
};

// A key whose blobs the corpus can hold.
constexpr unsigned char kKnownKey[kSessionKeyBytes] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                       12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                                       23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
constexpr std::string_view kKnownKeyHex = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20";

std::optional<std::string> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(out.good(), "write a file");
  }
  ::chmod(path.c_str(), 0600);
}

// The error of opened bytes that are not a stored session: it says so and where reading
// stopped, and quotes nothing of the bytes (which hold tokens).
bool names_only_where_reading_stopped(const Error& error) {
  const std::string text = error.full_text();
  const std::string head = std::string(kDeserializeCredentialsText) + ": the stored session does not read";
  if (!text.starts_with(head)) return false;
  std::string_view rest = std::string_view(text).substr(head.size());
  if (rest.empty()) return true;
  auto number = [&](std::string_view prefix) {
    if (!rest.starts_with(prefix)) return false;
    rest.remove_prefix(prefix.size());
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    rest.remove_prefix(digits);
    return digits > 0;
  };
  return number(" at line ") && number(" column ") && rest.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path data_dir = fuzz::scratch_folder() / "data";
  static const fs::path key_file = fuzz::scratch_folder() / "config" / "velto" / "session.key";
  static const fs::path session_file = data_dir / kSessionFileName;

  FuzzedDataProvider in(data, size);
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  const std::size_t flip_at = in.ConsumeIntegral<uint16_t>();
  auto keyring = std::make_shared<InputKeyring>();
  keyring->answers = flags & 1;
  if (flags & 2) keyring->secret = (flags & 4) ? std::string(kKnownKeyHex) : in.ConsumeRandomLengthString(80);
  std::error_code ec;
  fs::remove_all(key_file.parent_path(), ec);
  fs::remove_all(data_dir, ec);
  if (flags & 8) {
    put_file(key_file, (flags & 16)
                           ? std::string_view(reinterpret_cast<const char*>(kKnownKey), kSessionKeyBytes)
                           : std::string_view(in.ConsumeRandomLengthString(40)));
  }
  const SessionKeyPlaces places{(flags & 32) ? keyring : nullptr, key_file};
  const std::string blob = in.ConsumeRemainingBytesAsString();

  // Reading: the raw bytes as the sealed session file.
  put_file(session_file, blob);
  const auto key_before = file_bytes(key_file);
  const auto secret_before = keyring->secret;
  {
    SodiumSessionProtection protection(places);
    auto opened = protection.unprotect(blob);
    auto loaded = load_credentials(data_dir, protection);
    check(file_bytes(session_file) == blob, "loading leaves the session file as it was");
    check(file_bytes(key_file) == key_before && keyring->secret == secret_before, "reading makes no key");
    if (loaded && *loaded) {
      check(opened.has_value(), "a loaded session was opened");
      auto expected = stored_credentials_from_bytes(*opened);
      check(expected.has_value() && *expected == **loaded, "the session is what the opened bytes hold");
    }
    if (!loaded && opened)
      check(names_only_where_reading_stopped(loaded.error()), "the error quotes no secret");
  }

  // Sealing the bytes as plain text, and what must then hold.
  SodiumSessionProtection protection(places);
  auto sealed = protection.protect(blob);
  if (!sealed) return 0;  // no key place could take a key
  auto opened = protection.unprotect(*sealed);
  check(opened.has_value() && *opened == blob, "what is sealed opens");
  {
    SodiumSessionProtection again(places);
    auto reopened = again.unprotect(*sealed);
    check(reopened.has_value() && *reopened == blob, "the key was kept where it is found again");
  }
  std::string changed = *sealed;
  changed[flip_at % changed.size()] ^= static_cast<char>(1 + (flags >> 6));
  check(!protection.unprotect(changed).has_value(), "a changed blob does not open");
  check(!protection.unprotect(std::string_view(*sealed).substr(0, sealed->size() - 1)).has_value(),
        "a cut blob does not open");

  put_file(session_file, *sealed);
  auto loaded = load_credentials(data_dir, protection);
  auto expected = stored_credentials_from_bytes(blob);
  if (expected) {
    check(loaded.has_value() && loaded->has_value() && **loaded == *expected, "a sealed session loads");
    check(save_credentials(data_dir, protection, *expected).has_value(), "a session saves");
    auto saved = load_credentials(data_dir, protection);
    check(saved.has_value() && saved->has_value() && **saved == *expected, "a saved session loads the same");
  } else if (!blob.empty()) {
    check(!loaded.has_value(), "what is not a session does not load");
    check(names_only_where_reading_stopped(loaded.error()), "a damaged session, quoting no secret");
  }
  return 0;
}
