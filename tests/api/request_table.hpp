#pragma once
// One row of a request table: a call made against the fake, and the exact request it must
// send (method, raw path, raw query, every header but Host, body bytes).

#include <functional>
#include <string>

#include "api_fixture.hpp"

namespace velto::test {

struct RequestCase {
  std::string name;
  std::function<bool(const ApiClient&)> call;  // true when the call succeeded
  std::string method;
  std::string path;
  std::string query;
  HeaderMap headers;
  std::string body;
};

// Scripts `answer` for each row, makes the call and compares the one request it sent.
inline void run_request_table(FakeService& fake, const ApiClient& client,
                              const std::vector<RequestCase>& rows, const FakeAnswer& answer) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fake.clear_log();
    fake.script(row.method, row.path, answer);
    EXPECT_TRUE(row.call(client));
    auto log = fake.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, row.method);
    EXPECT_EQ(log[0].path, row.path);
    EXPECT_EQ(log[0].query, row.query);
    EXPECT_EQ(log[0].header_map(), row.headers);
    EXPECT_EQ(log[0].body, row.body);
  }
}

}  // namespace velto::test
