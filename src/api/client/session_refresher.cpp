#include "api/client/session_refresher.hpp"

namespace velto {

ApiResult<AuthSessionResponse> SessionRefresher::run(const std::string& refresh_token, const Send& send) {
  std::shared_ptr<Flight> flight;
  {
    std::unique_lock lock(mutex_);
    if (auto it = flights_.find(refresh_token); it != flights_.end()) {
      flight = it->second;
      ++flight->callers;
      finished_.wait(lock, [&] { return flight->done; });
      return *flight->result;
    }
    flight = std::make_shared<Flight>();
    flights_.emplace(refresh_token, flight);
  }

  auto publish = [&](const ApiResult<AuthSessionResponse>& result) {
    {
      std::lock_guard lock(mutex_);
      flight->result = result;
      flight->done = true;
      flights_.erase(refresh_token);
    }
    finished_.notify_all();
  };
  // The request goes out without the lock, so other tokens and other callers go on.
  try {
    ApiResult<AuthSessionResponse> result = send();
    publish(result);
    return result;
  } catch (...) {
    // Waiters must not hang on a flight that will never land.
    publish(std::unexpected(
        transport_error(TransportError{TransportStage::Request, std::nullopt, "refresh failed"})));
    throw;
  }
}

std::size_t SessionRefresher::callers(std::string_view refresh_token) const {
  std::lock_guard lock(mutex_);
  auto it = flights_.find(refresh_token);
  return it == flights_.end() ? 0 : it->second->callers;
}

}  // namespace velto
