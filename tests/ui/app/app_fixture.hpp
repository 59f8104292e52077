/*
 * Builds one VeltoApp per test inside the harness. The constructor opens the store and the session
 * protection under the temporary folder, and `build` passes them to `velto_app_new` together with
 * a new API client and the start variables. The order is fixed: tests set `start_`, the stored
 * preferences or a stored session first, then call `build`, then read the state through `app()` or
 * let the background work finish through `harness_`. `count_redraws` observes whichever app
 * `entity_` holds when it is called, so it must come after the last `build`. `session_of` makes
 * credentials with fixed tokens for tests that start with a stored session.
 */
#pragma once
// A VeltoApp on a temporary store and data folder, a fixed clock in UTC, scripted prompts and
// an API client aimed at the loopback fake service.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "core/clock.hpp"
#include "platform/session_protection.hpp"
#include "storage/session_file.hpp"
#include "storage/sqlite_store.hpp"
#include "support/fake_service.hpp"
#include "support/temp_dir.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/testing.hpp"

namespace velto::test {

// 2025-12-06 05:46:40 UTC.
inline constexpr int64_t kMorningMs = 1'765'000'000'000;

class AppFixture : public ::testing::Test {
 protected:
  // tz_ and harness_ are set in the initializer list. The body then opens the store inside the
  // temporary folder, sets up session protection with its key path under the folder's config path,
  // and ties the scripted prompts to the harness foreground.
  explicit AppFixture(int64_t start_ms = kMorningMs) : tz_("UTC"), harness_(start_ms) {
    auto opened = open_store(dir_.path() / "velto.db");
    EXPECT_TRUE(opened.has_value());
    store_.emplace(std::move(*opened));
    protection_ = std::make_shared<SodiumSessionProtection>(
        SessionKeyPlaces{nullptr, dir_.path() / "config" / "velto" / "session.key"});
    prompts_ = std::make_shared<ui::ScriptedFilePrompts>(harness_.app().foreground());
  }

  // start_ is read when build calls this, so tests set it before build.
  ui::AppServices services() {
    ui::AppServices s{*store_, api(), data_dir(), protection_, prompts_, start_};
    return s;
  }

  // Makes a new client on every call, aimed at fake_'s base URL with a 10 s total timeout; a
  // failed build is recorded by EXPECT.
  ApiClient api() {
    ApiClientOptions options;
    options.total_timeout = std::chrono::seconds(10);
    auto client = api_client_build(fake_.base_url(), options);
    EXPECT_TRUE(client.has_value());
    return *client;
  }

  std::filesystem::path data_dir() const { return dir_.path(); }

  // Each call makes a new app and puts it in entity_ in place of the last one, so one test can
  // build several times on the same store and folder.
  ui::Entity<ui::VeltoApp>& build() {
    auto made = ui::velto_app_new(harness_.app(), services());
    EXPECT_TRUE(made.has_value());
    entity_ = std::move(*made);
    return entity_;
  }
  const ui::VeltoApp& app() const { return entity_.read(); }

  // Writes the credentials, protected, into the data folder, where the next build reads them.
  void store_session(const StoredCredentials& credentials) {
    ASSERT_TRUE(save_credentials(data_dir(), *protection_, credentials).has_value());
  }

  // Counts the redraw requests of the VeltoApp entity.
  void count_redraws() {
    // Makes an int entity that observes the app entity_ holds now and adds one on each
    // notification. Call it after build, since a later build replaces entity_.
    probe_ = harness_.app().new_entity_with<int>([&](ui::Context<int>& cx) {
      observer_ =
          cx.observe(entity_, [](int& n, const ui::Entity<ui::VeltoApp>&, ui::Context<int>&) { ++n; });
      return 0;
    });
  }
  int redraws() const { return probe_.read(); }

  // Members are constructed in this order: the temporary folder before the store opened inside it,
  // and the UTC zone before the harness.
  TempDir dir_{"velto-app"};
  ScopedTimeZone tz_;
  ui::TestApp harness_;
  FakeService fake_;
  // Empty until the constructor body opens the store.
  std::optional<LocalStore> store_;
  std::shared_ptr<SodiumSessionProtection> protection_;
  std::shared_ptr<ui::ScriptedFilePrompts> prompts_;
  ui::StartVariables start_;
  ui::Entity<ui::VeltoApp> entity_;
  ui::Entity<int> probe_;
  ui::Subscription observer_;
};

// Credentials with fixed tokens and session id. The user is marked as having finished onboarding,
// and the display name stays unset unless given.
inline StoredCredentials session_of(std::string user_id,
                                    std::optional<std::string> display_name = std::nullopt) {
  StoredCredentials c;
  c.access_token = "access-1";
  c.refresh_token = "refresh-1";
  c.session_id = "session-1";
  c.user.id = std::move(user_id);
  c.user.display_name = std::move(display_name);
  c.user.onboarding_completed = true;
  return c;
}

}  // namespace velto::test
