// Transport failures and their texts, redirects, and TLS against the HTTPS fake.

#include "api/client/auth_calls.hpp"
#include "api/client/profile_calls.hpp"
#include "api_fixture.hpp"
#include "support/scoped_env.hpp"

namespace velto::test {
namespace {

const char* kOtp = R"({"ok":true,"phone":"0912","expiresInSec":120})";

std::string otp_failure(const ApiClient& client) {
  auto out = request_otp(client, "0912");
  if (out) return "success";
  EXPECT_TRUE(out.error().is_transport());
  EXPECT_FALSE(out.error().status());
  EXPECT_FALSE(out.error().code());
  return display(out.error());
}

TEST(Transport, RefusedConnection) {
  int port = 0;
  {
    FakeService gone;
    port = gone.port();
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  ApiClient client = client_for(base);
  EXPECT_EQ(otp_failure(client), "error sending request for url (" + base + "/v1/auth/otp/request)");
}

TEST(Transport, BaseUrlsThatAreNotUrlsFailEveryRequestAsBuilderErrors) {
  for (const char* base :
       {"not a url", "127.0.0.1:8080", "ftp://127.0.0.1", "http://exa mple.com", "http://x/ "}) {
    SCOPED_TRACE(base);
    ApiClient client = client_for(base);
    EXPECT_EQ(otp_failure(client), "builder error");
    EXPECT_EQ(api_error_display_text(request_otp(client, "0912").error(), true), "builder error");
  }
}

TEST_F(ApiTest, RedirectLoopStopsAfterTenRedirects) {
  fake.redirect_loop("/v1/auth/otp/request");
  EXPECT_EQ(otp_failure(client),
            "error following redirect for url (" + fake.base_url() + "/v1/auth/otp/request)");
  EXPECT_EQ(fake.request_count(), 11u);  // the request and ten redirects
}

TEST_F(ApiTest, RedirectsAreFollowed) {
  fake.script("POST", "/v1/auth/otp/request", FakeAnswer::redirect(307, "/v2/otp"));
  fake.script("POST", "/v2/otp", FakeAnswer::json(200, kOtp));
  auto out = request_otp(client, "0912");
  ASSERT_TRUE(out) << display(out.error());
  auto log = fake.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].body, R"({"phone":"0912"})");
}

TEST_F(ApiTest, BodyDroppedMidway) {
  FakeAnswer answer = FakeAnswer::json(200, kOtp);
  answer.drop_after = 10;
  fake.script("POST", "/v1/auth/otp/request", answer);
  EXPECT_EQ(otp_failure(client),
            "request or response body error for url (" + fake.base_url() + "/v1/auth/otp/request)");
}

TEST_F(ApiTest, TimeOutBeforeTheAnswer) {
  ApiClient impatient = client_for(fake.base_url(), std::chrono::milliseconds(300));
  FakeAnswer held = FakeAnswer::json(200, kOtp);
  held.hold = true;
  fake.script("POST", "/v1/auth/otp/request", held);
  EXPECT_EQ(otp_failure(impatient),
            "error sending request for url (" + fake.base_url() + "/v1/auth/otp/request)");
  fake.release();
}

TEST(Transport, UserNameAndPasswordOfTheBaseUrlStayOutOfTheText) {
  ApiClient client = client_for("http://user:secret@127.0.0.1:1");
  EXPECT_EQ(otp_failure(client), "error sending request for url (http://127.0.0.1:1/v1/auth/otp/request)");
}

TEST(Https, TheTestAuthorityIsTrustedOnlyThroughSslCertFile) {
  FakeService fake(FakeService::Scheme::Https);
  fake.script("POST", "/v1/auth/otp/request", FakeAnswer::json(200, kOtp));
  fake.script("POST", "/v1/auth/otp/request", FakeAnswer::json(200, kOtp));
  {
    ScopedEnv file("SSL_CERT_FILE", fake.ca_file().string());
    ScopedEnv dir("SSL_CERT_DIR", nullptr);
    ApiClient client = client_for(fake.base_url());
    auto out = request_otp(client, "0912");
    ASSERT_TRUE(out) << display(out.error());
  }
  {
    ScopedEnv file("SSL_CERT_FILE", nullptr);
    ScopedEnv dir("SSL_CERT_DIR", nullptr);
    ApiClient client = client_for(fake.base_url());
    EXPECT_EQ(otp_failure(client),
              "error sending request for url (" + fake.base_url() + "/v1/auth/otp/request)");
  }
  EXPECT_EQ(fake.request_count(), 1u);
}

TEST(Https, ARedirectFromHttpsToHttpIsRefused) {
  FakeService secure(FakeService::Scheme::Https);
  FakeService plain;
  ScopedEnv file("SSL_CERT_FILE", secure.ca_file().string());
  secure.script("POST", "/v1/auth/otp/request",
                FakeAnswer::redirect(307, plain.base_url() + "/v1/auth/otp/request"));
  plain.script("POST", "/v1/auth/otp/request", FakeAnswer::json(200, kOtp));
  ApiClient client = client_for(secure.base_url());
  EXPECT_EQ(otp_failure(client),
            "error following redirect for url (" + secure.base_url() + "/v1/auth/otp/request)");
  EXPECT_EQ(plain.request_count(), 0u);
}

TEST(Https, ARedirectBackToHttpAfterAnHttpsHopIsRefused) {
  FakeService secure(FakeService::Scheme::Https);
  FakeService plain;
  ScopedEnv file("SSL_CERT_FILE", secure.ca_file().string());
  plain.script("GET", "/start.png", FakeAnswer::redirect(302, secure.base_url() + "/hop.png"));
  secure.script("GET", "/hop.png", FakeAnswer::redirect(302, plain.base_url() + "/end.png"));
  ApiClient client = client_for(plain.base_url());
  auto out = download_avatar(client, "/start.png");
  ASSERT_FALSE(out);
  EXPECT_EQ(display(out.error()), "error following redirect for url (" + plain.base_url() + "/start.png)");
  EXPECT_EQ(plain.requests_to("GET", "/end.png").size(), 0u);
  EXPECT_EQ(secure.request_count(), 1u);
}

}  // namespace
}  // namespace velto::test
