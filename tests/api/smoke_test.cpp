/*
 * Builds a client against a fake service and logs in once with a padded email and password. It
 * checks the single request body: the email is trimmed, the password is kept as typed, and the
 * device id, platform and app version follow in a fixed order.
 */
#include <gtest/gtest.h>

#include "api/client/auth_calls.hpp"
#include "support/fake_service.hpp"

namespace velto {
namespace {

TEST(ApiSmoke, LoginRoundTrip) {
  test::FakeService fake;
  fake.script("POST", "/v1/auth/login",
              test::FakeAnswer::json(200, R"({"accessToken":"a","refreshToken":"r","user":{"id":"u1"}})"));
  auto client = api_client_build(fake.base_url());
  ASSERT_TRUE(client);
  auto out = login_or_register(*client, false, " a@b.c ", " pw ", std::nullopt, "win-1", ThemeStyle::Playful,
                               std::nullopt, {});
  ASSERT_TRUE(out) << api_error_display_text(out.error(), false);
  EXPECT_EQ(out->user.id, "u1");
  auto log = fake.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(
      log[0].body,
      R"({"email":"a@b.c","password":" pw ","deviceId":"win-1","platform":"windows","appVersion":"1.0.0"})");
  for (auto& [k, v] : log[0].header_map()) std::printf("%s: %s\n", k.c_str(), v.c_str());
}

}  // namespace
}  // namespace velto
