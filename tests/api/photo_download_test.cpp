// The profile photo download: status judgement, the size cap, redirects and headers.

#include "api/client/profile_calls.hpp"
#include "api_fixture.hpp"

namespace velto::test {
namespace {

// Builds a body of size bytes that starts with 0xFF followed by 'x' bytes, labelled as JPEG.
FakeAnswer photo_of(std::size_t size) {
  FakeAnswer a;
  a.content_type = "image/jpeg";
  a.body.assign(size, 'x');
  a.body[0] = '\xFF';
  return a;
}

TEST_F(ApiTest, PhotoDownloadGivesTheBytesOfASuccess) {
  FakeAnswer odd = photo_of(3);
  // Status 203 with an HTML type still yields the bytes, because any success status is accepted.
  // The path "a.jpg" without a leading slash still reaches /a.jpg.
  odd.status = 203;
  odd.content_type = "text/html";  // no content-type check
  fake.script("GET", "/a.jpg", odd);
  auto out = download_avatar(client, "a.jpg");
  ASSERT_TRUE(out) << display(out.error());
  EXPECT_EQ(*out, std::string("\xFFxx"));
}

TEST_F(ApiTest, PhotoDownloadFailureStatus) {
  fake.script("GET", "/a.jpg", FakeAnswer::json(404, R"({"error":"gone","message":"no photo"})"));
  auto out = download_avatar(client, "/a.jpg");
  ASSERT_FALSE(out);
  // The service's own error body is ignored. The error always has the code download_failed and a
  // message naming the status.
  EXPECT_EQ(out.error(), service_error(404, "download_failed", "Avatar download failed (404)"));
}

TEST_F(ApiTest, PhotoDownloadStopsPastFiveMegabytes) {
  // A body of exactly kAvatarDownloadLimit bytes is accepted. One of 6 MiB fails as a body error
  // naming the URL.
  fake.script("GET", "/max.jpg", photo_of(kAvatarDownloadLimit));
  fake.script("GET", "/big.jpg", photo_of(6 * 1024 * 1024));
  auto max = download_avatar(client, "/max.jpg");
  ASSERT_TRUE(max) << display(max.error());
  EXPECT_EQ(max->size(), kAvatarDownloadLimit);
  auto big = download_avatar(client, "/big.jpg");
  ASSERT_FALSE(big);
  EXPECT_EQ(display(big.error()), "request or response body error for url (" + fake.base_url() + "/big.jpg)");
}

// The redirect to an HTTP URL is followed. Redirects to the ftp or file scheme fail as redirect
// errors naming the first URL.
TEST_F(ApiTest, PhotoDownloadFollowsHttpRedirectsOnlyAndNeverSendsAuthorization) {
  fake.script("GET", "/moved.jpg", FakeAnswer::redirect(302, fake.base_url() + "/a.jpg"));
  fake.script("GET", "/a.jpg", photo_of(10));
  fake.script("GET", "/ftp.jpg", FakeAnswer::redirect(302, "ftp://127.0.0.1/a.jpg"));
  fake.script("GET", "/file.jpg", FakeAnswer::redirect(302, "file:///etc/passwd"));
  auto moved = download_avatar(client, "/moved.jpg");
  ASSERT_TRUE(moved) << display(moved.error());
  EXPECT_EQ(moved->size(), 10u);
  for (const char* refused : {"/ftp.jpg", "/file.jpg"}) {
    auto out = download_avatar(client, refused);
    ASSERT_FALSE(out);
    EXPECT_EQ(display(out.error()), "error following redirect for url (" + fake.base_url() + refused + ")");
  }
  auto log = fake.requests();
  // The four requests are moved, a.jpg, ftp and file; the refused targets are never fetched. Every
  // request carries only the headers of a call with no token and no JSON body.
  EXPECT_EQ(log.size(), 4u);
  for (const auto& r : log) EXPECT_EQ(r.header_map(), expected_headers(false, nullptr)) << r.path;
}

}  // namespace
}  // namespace velto::test
