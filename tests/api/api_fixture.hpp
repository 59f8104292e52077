#pragma once
// A fake service on loopback and an API client pointed at it.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "api/client/api_client.hpp"
#include "support/fake_service.hpp"

namespace velto::test {

using HeaderMap = std::map<std::string, std::string>;

inline ApiClient client_for(const std::string& base_url,
                            std::chrono::milliseconds total = std::chrono::seconds(20)) {
  auto client = api_client_build(base_url, ApiClientOptions{total, std::chrono::seconds(8)});
  EXPECT_TRUE(client.has_value());
  return client ? std::move(*client) : ApiClient{};
}

class ApiTest : public ::testing::Test {
 protected:
  FakeService fake;
  ApiClient client = client_for(fake.base_url());

  // The one request the fake received.
  RecordedRequest only_request() const {
    auto log = fake.requests();
    EXPECT_EQ(log.size(), 1u);
    return log.empty() ? RecordedRequest{} : log.front();
  }
};

// The headers every request of ours carries, plus the content type, the length of a body
// and the Authorization value when given.
inline HeaderMap expected_headers(bool json, const std::string* body, const char* authorization = nullptr) {
  HeaderMap h{{"user-agent", std::string(kApiUserAgent)}};
  if (json) h["content-type"] = "application/json";
  if (body != nullptr) h["content-length"] = std::to_string(body->size());
  if (authorization != nullptr) h["authorization"] = authorization;
  return h;
}

inline std::string display(const ApiError& e) { return api_error_display_text(e, false); }

}  // namespace velto::test
