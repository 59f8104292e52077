#pragma once
// Single-flight session refreshes.
//
// A refresh token may be spent once: when the profile load and a sync both find their access
// token refused at the same moment, two refreshes with one token would race, and the loser
// would sign the user out. So refreshes that overlap share one request: the first caller with
// a given refresh token sends it, every caller that arrives with the same token while it is
// in flight waits for it, and all of them get the same result. A call that starts after the
// request has ended sends a new one. Different tokens never wait for each other.
//
// One refresher is shared by every copy of an ApiClient; `refresh_session` goes through it,
// so the sync run and the profile load need nothing else.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "api/client/api_error.hpp"
#include "records/account_records.hpp"

namespace velto {

class SessionRefresher {
 public:
  using Send = std::function<ApiResult<AuthSessionResponse>()>;

  // Runs `send` for this refresh token unless a refresh with the same token is in flight,
  // in which case it waits for that one and returns its result.
  ApiResult<AuthSessionResponse> run(const std::string& refresh_token, const Send& send);

  // How many callers share the refresh in flight for this token (0 when none is).
  std::size_t callers(std::string_view refresh_token) const;

 private:
  struct Flight {
    bool done = false;
    std::size_t callers = 1;
    std::optional<ApiResult<AuthSessionResponse>> result;
  };

  mutable std::mutex mutex_;
  std::condition_variable finished_;
  std::map<std::string, std::shared_ptr<Flight>, std::less<>> flights_;
};

}  // namespace velto
