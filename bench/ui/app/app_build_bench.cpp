// Building the window's state at start (`velto_app_new`, on the UI thread) for the local guest
// over an empty store, without a cached profile photo and with a 16-megapixel JPEG cached, the
// largest photo the check lets through. The photo is read and checked off the UI thread, so both
// cost about the same; the background work is waited for outside the measured time (and the
// photo must then be shown).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "api/client/api_client.hpp"
#include "api/test_pictures.hpp"
#include "platform/session_protection.hpp"
#include "storage/sqlite_store.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/testing.hpp"

namespace velto::ui {
namespace {

struct Folder {
  std::filesystem::path dir;
  Folder() {
    char tmpl[] = "/tmp/velto-bench-app-build-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr) std::abort();
    dir = made;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void BM_BuildState(benchmark::State& state) {
  const bool with_photo = state.range(0) != 0;
  Folder folder;
  auto store = open_store(folder.dir / "velto.db");
  if (!store) std::abort();
  if (with_photo) {
    // 4000 x 4000 of noise: decoding it is about as slow as a real photo of that size.
    test::write_file(folder.dir / kAvatarCacheFileName,
                     test::encode(test::noise_image(4000, 4000), ".jpg[Q=60]"));
  }
  auto api = api_client_build("http://127.0.0.1:9");
  if (!api) std::abort();
  auto protection =
      std::make_shared<SodiumSessionProtection>(SessionKeyPlaces{nullptr, folder.dir / "session.key"});

  for (auto _ : state) {
    state.PauseTiming();
    auto harness = std::make_unique<TestApp>();
    AppServices services{*store,
                         *api,
                         folder.dir,
                         protection,
                         std::make_shared<ScriptedFilePrompts>(harness->app().foreground()),
                         StartVariables{"main", std::nullopt, std::nullopt}};
    state.ResumeTiming();
    auto made = velto_app_new(harness->app(), std::move(services));
    state.PauseTiming();
    if (!made || !harness->run_until_parked(std::chrono::seconds(60))) std::abort();
    if (with_photo && made->read().avatar_image == nullptr) {
      state.SkipWithError("the cached photo was not shown");
      break;
    }
    made = std::unexpected(Error{});
    harness.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildState)->ArgName("photo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace velto::ui

BENCHMARK_MAIN();
