#pragma once
// Every record of the plan and the preferences.

#include "records/app_preferences.hpp"
#include "records/busy_day_wrap_up.hpp"
#include "records/daily_time_block.hpp"
#include "records/goal_board.hpp"
#include "records/planner_item.hpp"
