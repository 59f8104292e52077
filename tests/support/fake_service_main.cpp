// The fake service as a program, to try the app against: it prints its base URL, serves
// the functional account and sync endpoints on 127.0.0.1, and stops on Ctrl+C.
//
//   VELTO_API_URL=$(velto_fake_service_app | head -n1) velto

#include <signal.h>

#include <cstdio>

#include "support/fake_service.hpp"
#include "support/fake_sync_service.hpp"

int main() {
  // Blocked before the server's threads start, so only the wait below takes the signal.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  velto::test::FakeService service;
  velto::test::FakeSyncService accounts(service);
  std::printf("%s\n", service.base_url().c_str());
  std::fflush(stdout);

  int signal_number = 0;
  sigwait(&stop, &signal_number);
  return 0;
}
