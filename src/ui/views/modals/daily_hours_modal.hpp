#pragma once
// The daily hours dialog: edits the recurring daily time blocks on the working copy held in
// `VeltoApp.daily_hours`; nothing reaches the store before the save button.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

// The dialog over the whole window while the working copy exists, an empty element otherwise.
Element render_daily_hours_modal(const VeltoApp& app, const Palette& palette,
                                 const WeakEntity<VeltoApp>& self);

// The three shares of a 840-minute day the budget preview draws: fixed, flexible and free.
struct DayShares {
  float fixed = 0;
  float flexible = 0;
  float free = 0;
};
DayShares day_budget_shares(int32_t fixed_minutes, int32_t flexible_minutes);

// A weekday chip of the new-block form: removes a chosen day unless it is the last one, adds
// another and keeps the list ascending.
void toggle_block_weekday(std::vector<uint8_t>& weekdays, uint8_t weekday);

// A block's time as the rows show it: 24-hour "HH:MM", 1440 and more "24:00", below 0 "00:00",
// digits by the digit rule.
std::string block_clock_text(int32_t minute, Locale locale, NumeralSystem numerals);

MouseListener on_schedule_close(WeakEntity<VeltoApp> self);
MouseListener on_schedule_save(WeakEntity<VeltoApp> self);
MouseListener on_schedule_use_case_chip(WeakEntity<VeltoApp> self, UseCase use_case);
MouseListener on_schedule_preview_weekday_chip(WeakEntity<VeltoApp> self, uint8_t weekday);
MouseListener on_schedule_block_remove(WeakEntity<VeltoApp> self, std::string block_id);
MouseListener on_schedule_block_kind_chip(WeakEntity<VeltoApp> self, BlockKind kind);
MouseListener on_schedule_weekday_toggle(WeakEntity<VeltoApp> self, uint8_t weekday);
MouseListener on_schedule_block_add(WeakEntity<VeltoApp> self);

}  // namespace velto::ui
