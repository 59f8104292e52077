#pragma once
// The assistant screen: the chat with the planning owl Quoli. A header with "New Chat", the
// request-mode chips, the conversation (or, while it is empty, a greeting and starter cards)
// with its proposal cards, and the prompt with its send button. Drawn from VeltoApp alone.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/assistant_records.hpp"
#include "ui/app/app_state.hpp"
#include "ui/framework/element.hpp"
#include "ui/framework/entity.hpp"
#include "ui/theme/palette.hpp"

namespace velto::ui {

// Columns hold their lines at the right in Persian (a wrapped paragraph fills the width and the
// text system places right-to-left lines itself).
inline Align column_items(bool persian) { return persian ? Align::End : Align::Stretch; }

Element render_assistant(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self);

// The starter cards: the status's suggestions when it has any, else the four built-in ones.
std::vector<AssistantSuggestion> assistant_starter_cards(const VeltoApp& app);
// The mode a starter card sends with, from its id (case-sensitive): "spot", then "goal", then
// "org" or "busy" (organize), else auto.
AssistantMode starter_card_mode(std::string_view id);
// Element ids of the starter cards, in order: "ai-sug-" + id, and for an id already used by an
// earlier card "ai-sug-" + id + "-" + its position, so siblings never share an id.
std::vector<std::string> starter_card_ids(const std::vector<AssistantSuggestion>& cards);

// The conversation's entries with their proposal cards, one element per entry, each a kept
// subtree (see memo() in element.hpp): an entry that did not change, nor which of its proposals
// were applied, is taken from the last frame rather than built again.
std::vector<Element> render_chat_entries(const VeltoApp& app, const Palette& palette,
                                         const WeakEntity<VeltoApp>& self);
// A slot's time, "HH:MM": 1440 and later read "24:00", negative minutes "00:00".
std::string slot_time_text(int32_t start_minute);
// How much of the load bar a slot's projected load fills, 0..1.
float slot_load_fraction(int32_t load_percent);
// Whether the load pill and bar take the danger colours (85 % and more).
bool slot_load_is_high(int32_t load_percent);
// Whether a proposal of this type gets an apply button (the type compared exactly).
bool is_applicable_action_type(std::string_view type);

}  // namespace velto::ui
