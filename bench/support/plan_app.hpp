#pragma once
// The window's state over the benchmark plan, in a temporary folder of its own: no service (its
// address resolves nowhere), scripted file prompts, the start variables unset. The benchmark then
// sets the stage, the language and the day it measures.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

#include "api/client/api_client.hpp"
#include "platform/session_protection.hpp"
#include "storage/sqlite_store.hpp"
#include "support/plan_store/plan_store.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/prompts.hpp"
#include "ui/framework/testing.hpp"

namespace velto::bench {

struct PlanApp {
  std::filesystem::path dir;
  std::optional<ui::Entity<ui::VeltoApp>> app;
};

// Writes the plan into a new folder /tmp/<name>-XXXXXX and builds the state over it.
inline void open_plan_app(ui::TestApp& t, PlanApp& plan, const std::string& name) {
  std::string tmpl = "/tmp/" + name + "-XXXXXX";
  plan.dir = mkdtemp(tmpl.data());
  auto store = open_store(plan.dir / "velto.db");
  if (!store || !write_bench_plan(*store)) std::abort();
  auto api = api_client_build("http://127.0.0.1:9");
  if (!api) std::abort();
  ui::AppServices services{
      *store,
      *api,
      plan.dir,
      std::make_shared<SodiumSessionProtection>(SessionKeyPlaces{nullptr, plan.dir / "session.key"}),
      std::make_shared<ui::ScriptedFilePrompts>(t.app().foreground()),
      ui::StartVariables{}};
  auto made = ui::velto_app_new(t.app(), std::move(services));
  if (!made) std::abort();
  plan.app = std::move(*made);
}

}  // namespace velto::bench
