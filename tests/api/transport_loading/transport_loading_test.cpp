// The HTTP client in a program that does not link libcurl: the library stays out of the process
// until the first request, then opens and answers as it does when linked.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "api/client/http_transport.hpp"
#include "support/fake_service.hpp"

namespace velto::test {
namespace {

bool curl_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libcurl") != std::string::npos) return true;
  }
  return false;
}

TEST(TransportLoading, LibraryOpensOnTheFirstRequestAndWorks) {
  auto client = HttpClient::create(HttpClientOptions{.user_agent = "velto-test"});
  ASSERT_TRUE(client);
  EXPECT_FALSE(curl_mapped()) << "libcurl was loaded with the program or the client";

  FakeService fake;
  fake.script("GET", "/ping", FakeAnswer::json(200, R"({"ok":true})"));
  HttpRequest request;
  request.url = fake.base_url() + "/ping";
  auto answer = (*client)->perform(request);
  ASSERT_TRUE(answer) << answer.error().detail;
  EXPECT_TRUE(curl_mapped());
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, R"({"ok":true})");
  ASSERT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(fake.requests().front().header("User-Agent"), "velto-test");

  // A second client of the process shares the opened library.
  auto second = HttpClient::create(HttpClientOptions{.user_agent = "velto-test"});
  ASSERT_TRUE(second);
  HttpRequest bad;
  bad.url = "not a url";
  auto refused = (*second)->perform(bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().stage, TransportStage::Builder);
}

}  // namespace
}  // namespace velto::test
