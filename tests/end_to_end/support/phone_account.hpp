#pragma once
// An account of the fake service that signs in by phone and lists its devices, on top of the
// fake's functional mode (tokens, records, sync), and the sign-ins (by phone, by e-mail) as a
// person does them on the settings page.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "end_to_end/support/e2e_program.hpp"
#include "end_to_end/support/scenario_kit.hpp"
#include "support/fake_service.hpp"
#include "support/fake_sync_service.hpp"

namespace velto::test::e2e {

class PhoneAccount {
 public:
  static constexpr std::string_view kPhone = "09123456789";
  static constexpr std::string_view kCode = "123456";
  static constexpr std::string_view kEmail = "sara@example.com";
  // The account's other signed-in device, an Android phone.
  static constexpr std::string_view kOtherSession = "sess-android-1";

  // Answers the code request and verification of kPhone (code kCode; others are refused as
  // the service refuses them; each verification opens a new session of the account) and the
  // device list, on `service`; `sync` holds the account.
  PhoneAccount(FakeService& service, FakeSyncService& sync);

  const std::string& user_id() const { return user_id_; }
  // The device id the program sent with its verification, once it did.
  std::optional<std::string> device_id() const;
  // The session the latest verification opened (each opens a new one), once there was one.
  std::optional<std::string> session_id() const;

 private:
  struct Shared {
    std::mutex mutex;
    std::optional<std::string> device_id;
    std::optional<std::string> session_id;
  };
  std::string user_id_;
  std::shared_ptr<Shared> shared_;
};

// Opens the settings page from the sidebar, chooses the phone tab, types the number, asks for
// the code, types it and verifies. Digits are typed in the language's own digits. Returns once
// the sidebar offers the sync button (signed in); fails the test otherwise.
void sign_in_with_phone(Program& program, const Language& lang);
// The first half: the settings page's phone form opened, the number typed, the code asked for.
void request_code(Program& program, const Language& lang);
// The second half, once the code was sent: the code typed and verified; returns once signed in.
void verify_code(Program& program, const Language& lang);

// Opens the settings page's e-mail form (the sign-in tab, or the registration tab), types the
// address and the password and presses its button. Returns once the sidebar offers the sync
// button (signed in); fails the test otherwise.
void sign_in_with_email(Program& program, std::string_view email, std::string_view password,
                        bool register_account = false);

// What the settings page says once a code was sent.
std::string code_sent_text(const Language& lang);

}  // namespace velto::test::e2e
