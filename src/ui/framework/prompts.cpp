/*
 * Records each open or save request, then answers it from the queued script or parks its callback
 * until answer() supplies one. Every answer, scripted or late, goes through deliver(), which hands
 * the callback to the foreground executor's post() instead of calling it here.
 */
#include "ui/framework/prompts.hpp"

#include "ui/framework/executor.hpp"

namespace velto::ui {

void ScriptedFilePrompts::open_file(std::string title, PromptCallback done) {
  request(Request{Request::Kind::Open, std::move(title), {}, {}}, std::move(done));
}

void ScriptedFilePrompts::save_file(std::filesystem::path folder, std::string suggested_name,
                                    PromptCallback done) {
  request(Request{Request::Kind::Save, {}, std::move(folder), std::move(suggested_name)}, std::move(done));
}

void ScriptedFilePrompts::request(Request r, PromptCallback done) {
  requests_.push_back(std::move(r));
  // Scripted answers are used in the order the prompts are requested, oldest script entry first.
  if (!script_.empty()) {
    PromptAnswer a = std::move(script_.front());
    script_.pop_front();
    deliver(std::move(done), std::move(a));
  } else {
    pending_.push_back(std::move(done));
  }
}

bool ScriptedFilePrompts::answer(PromptAnswer answer) {
  // Parked callbacks are answered first in, first out.
  if (pending_.empty()) return false;
  PromptCallback done = std::move(pending_.front());
  pending_.pop_front();
  deliver(std::move(done), std::move(answer));
  return true;
}

void ScriptedFilePrompts::deliver(PromptCallback done, PromptAnswer answer) {
  foreground_.post(
      [done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
}

}  // namespace velto::ui
