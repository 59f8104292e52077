/*
 * Provides the first-run wizard's click listeners, each a run_op on the app. The step listeners go
 * through moving_step, which limits both the current step and the new one to kOnboardingLastStep
 * and then asks for a redraw without storing anything. The remaining listeners pass the use case,
 * preset or daily-block changes on to the daily-hours functions, which decide what is saved.
 */
#include "ui/views/onboarding/onboarding_actions.hpp"

#include <algorithm>
#include <utility>

#include "ui/app/daily_hours.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::ui {

namespace {

// Changes the step only; nothing is stored.
template <class Next>
MouseListener moving_step(WeakEntity<VeltoApp> self, Next next) {
  return run_op(std::move(self), [next = std::move(next)](VeltoApp& app, AppContext& cx) {
    // Limits the stored step first, so a value above the last step moves as if it were the last.
    // For example, back from 7 goes to 2.
    const uint8_t current = std::min(app.onboarding_step, kOnboardingLastStep);
    // Limits the result as well: next from the last step stays there instead of passing it.
    app.onboarding_step = std::min(next(current), kOnboardingLastStep);
    cx.notify();
  });
}

}  // namespace

MouseListener on_step_dot_click(WeakEntity<VeltoApp> self, uint8_t step) {
  return moving_step(std::move(self), [step](uint8_t) { return step; });
}

MouseListener on_onboarding_skip(WeakEntity<VeltoApp> self) {
  return moving_step(std::move(self), [](uint8_t) { return kOnboardingLastStep; });
}

MouseListener on_onboarding_back(WeakEntity<VeltoApp> self) {
  // The zero check matters: uint8_t(0 - 1) would wrap to 255, and the limit would then jump to the
  // last step.
  return moving_step(std::move(self),
                     [](uint8_t step) { return step == 0 ? uint8_t{0} : uint8_t(step - 1); });
}

MouseListener on_onboarding_next(WeakEntity<VeltoApp> self) {
  return moving_step(std::move(self), [](uint8_t step) { return uint8_t(step + 1); });
}

MouseListener on_continue_as_guest(WeakEntity<VeltoApp> self) {
  return run_op(std::move(self), [](VeltoApp& app, AppContext& cx) { finish_onboarding(app, cx); });
}

MouseListener on_use_case_card_click(WeakEntity<VeltoApp> self, UseCase use_case) {
  return run_op(std::move(self),
                [use_case](VeltoApp& app, AppContext& cx) { apply_use_case_preset(app, cx, use_case); });
}

MouseListener on_remove_block_click(WeakEntity<VeltoApp> self, std::string block_id) {
  return run_op(std::move(self), [block_id = std::move(block_id)](VeltoApp& app, AppContext& cx) {
    remove_daily_block(app, cx, block_id);
  });
}

MouseListener on_reset_preset_click(WeakEntity<VeltoApp> self) {
  return run_op(std::move(self), [](VeltoApp& app, AppContext& cx) {
    // Falls back to UseCase::Both when no use case has been stored yet.
    apply_use_case_preset(app, cx, app.prefs.use_case.value_or(UseCase::Both));
  });
}

MouseListener on_block_kind_chip_click(WeakEntity<VeltoApp> self, BlockKind kind) {
  return run_op(std::move(self), [kind](VeltoApp& app, AppContext& cx) {
    // Only picks the kind for the next block added; nothing is stored until add_daily_block runs.
    app.new_block_kind = kind;
    cx.notify();
  });
}

MouseListener on_add_block_click(WeakEntity<VeltoApp> self) {
  return run_op(std::move(self), [](VeltoApp& app, AppContext& cx) { add_daily_block(app, cx); });
}

}  // namespace velto::ui
