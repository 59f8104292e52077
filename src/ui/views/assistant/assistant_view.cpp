/*
 * Rebuilds the assistant screen from VeltoApp on every render: render_assistant stacks a header,
 * the mode chips, the conversation card and the prompt card, and switches to Persian texts and
 * mirrored rows for any locale other than English. Each press goes through run_op with the weak
 * entity, and its handler changes the app (mode, new chat, sent message, submitted input) or calls
 * an app operation. While the chat is empty, the conversation card shows a greeting and starter
 * cards. Those cards come from the status suggestions or from the built-in set, get their mode
 * from their id, and get element ids made unique by starter_card_ids.
 */
#include "ui/views/assistant/assistant_view.hpp"

#include <set>
#include <utility>

#include "ui/app/assistant_conversation.hpp"
#include "ui/framework/window.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/views/assistant/assistant_texts.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::ui {

namespace {

namespace at = assistant_texts;

// The chips are drawn in this order and each one's label is looked up at
// static_cast<size_t>(mode), so this list, the enum values and kModeLabels must agree.
constexpr AssistantMode kModes[] = {AssistantMode::Auto, AssistantMode::PickBestSpot,
                                    AssistantMode::OrganizePlan, AssistantMode::GoalBreakdown,
                                    AssistantMode::Chat};

// Gives each mode a fixed ASCII name for its chip's element id, so the id does not change when the
// language does, for example "ai-int-PickBestSpot".
std::string_view mode_id_name(AssistantMode mode) {
  switch (mode) {
    case AssistantMode::Auto:
      return "Auto";
    case AssistantMode::PickBestSpot:
      return "PickBestSpot";
    case AssistantMode::OrganizePlan:
      return "OrganizePlan";
    case AssistantMode::GoalBreakdown:
      return "GoalBreakdown";
    case AssistantMode::Chat:
      return "Chat";
  }
  // Reached only for a value outside the listed enumerators; it falls back to the Auto name.
  return "Auto";
}

// A square owl picture of the given size. no_shrink keeps it from being squeezed by text beside it
// in a row.
Element owl_mark(float size) {
  return div().w(px(size)).h(px(size)).no_shrink().child(canvas(&paint_mascot_illustration).size_full());
}

Element header(const VeltoApp& app, bool persian, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  Element identity =
      mirrored_row(persian)
          .items_center()
          .gap(rem(0.75f))
          .child(owl_mark(50))
          .child(div()
                     .flex_col()
                     .items(column_items(persian))
                     .gap(rem(0.25f))
                     .shrink()
                     .min_w(px(0))
                     .child(label(at::kTitle.pick(persian), 21, 800, palette.text))
                     .child(label(at::kTagline.pick(persian), 12.5f, 400, palette.text_secondary)));
  Element row = mirrored_row(persian)
                    .id("ai-header")
                    .flex_wrap()
                    .items_center()
                    .justify_between()
                    .gap(rem(0.75f))
                    .child(std::move(identity));
  // "New Chat" is offered only when there is a conversation to clear.
  if (!app.chat.empty()) {
    row = std::move(row).child(
        ui_button_static("ai-new-chat", std::string(at::kNewChat.pick(persian)), palette)
            .on_press(run_op(self, [](VeltoApp& a, AppContext& cx) { start_new_chat(a, cx); })));
  }
  return row;
}

Element mode_chips(const VeltoApp& app, bool persian, const Palette& palette,
                   const WeakEntity<VeltoApp>& self) {
  Element row = mirrored_row(persian).id("ai-modes").flex_wrap().gap(rem(0.375f));
  for (const AssistantMode mode : kModes) {
    const std::string id = "ai-int-" + std::string(mode_id_name(mode));
    row = std::move(row).child(
        ui_chip_static(id, std::string(at::kModeLabels[static_cast<std::size_t>(mode)].pick(persian)),
                       app.assistant_mode == mode, palette)
            .on_press(run_op(self, [mode](VeltoApp& a, AppContext& cx) {
              // The chosen mode is stored on the app, and notify() then redraws so the active chip
              // changes.
              a.assistant_mode = mode;
              cx.notify();
            })));
  }
  return row;
}

Element progress_line(bool persian, const Palette& palette) {
  return mirrored_row(persian)
      .id("ai-progress")
      .items_center()
      .gap(rem(0.5f))
      .padding(rem(0.75f))
      .rounded(14)
      .bg(palette.mint.soft)
      .child(owl_mark(26))
      .child(label(at::kChecking.pick(persian), 12.5f, 700, palette.mint.ink).shrink().min_w(px(0)));
}

Element greeting_card(const VeltoApp& app, bool persian, const Palette& palette) {
  // When a name exists, it goes through isolated() before it replaces the "{}" in kGreetingNamed;
  // without a name, the plain greeting is used.
  const std::optional<std::string> name = greeting_name(app);
  const std::string greeting =
      name ? fill_text(at::kGreetingNamed.pick(persian), isolated(*name)) : std::string(at::kGreeting.pick(persian));
  return mirrored_row(persian)
      .id("ai-greeting")
      .items_center()
      .gap(rem(0.875f))
      .padding(rem(1))
      .rounded(18)
      .bg(palette.mint.soft)
      .border(1)
      .border_color(palette.mint.solid)
      .child(owl_mark(66))
      .child(
          div()
              .flex_col()
              .items(column_items(persian))
              .flex_1()
              .min_w(px(0))
              .gap(rem(0.25f))
              .text_color(palette.mint.ink)
              .child(text(greeting).id("ai-greeting-title").text_size(16).font_weight(800))
              .child(text(std::string(at::kInvitation.pick(persian))).id("ai-invitation").text_size(12.5f)));
}

Element starter_row(const VeltoApp& app, bool persian, const Palette& palette,
                    const WeakEntity<VeltoApp>& self) {
  // The ids are computed from the same vector, so ids[i] always belongs to cards[i].
  const std::vector<AssistantSuggestion> cards = assistant_starter_cards(app);
  const std::vector<std::string> ids = starter_card_ids(cards);
  Element row = mirrored_row(persian).id("ai-starters").flex_wrap().gap(rem(0.625f));
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const AssistantSuggestion& card = cards[i];
    // The prompt is copied into the closure, so a press sends the text in the language that was
    // shown when the card was built.
    std::string prompt = persian ? card.prompt_fa : card.prompt_en;
    // The mode comes from the card id alone, for example "rebalance_busy" gives OrganizePlan.
    const AssistantMode mode = starter_card_mode(card.id);
    row = std::move(row).child(
        div()
            .id(ids[i])
            .flex_col()
            .items(column_items(persian))
            .gap(rem(0.25f))
            .w(px(320))
            .max_w(full())
            .padding(rem(0.75f))
            .rounded(16)
            .bg(palette.app_bg)
            .border(1)
            .border_color(palette.border_strong)
            .cursor_pointer()
            .hover({.background = palette.accent_soft, .border_color = palette.accent})
            .child(label(persian ? card.label_fa : card.label_en, 13, 800, palette.accent))
            .child(label(prompt, 12, 400, palette.text_secondary))
            .on_press(run_op(self, [prompt, mode](VeltoApp& a, AppContext& cx) {
              send_assistant_message(a, cx, prompt, mode);
            })));
  }
  return row;
}

Element conversation_card(const VeltoApp& app, bool persian, const Palette& palette,
                          const WeakEntity<VeltoApp>& self) {
  Element card =
      card_container(palette).id("ai-conversation").flex_col().padding(rem(1)).min_h(px(340)).gap(rem(0.75f));
  // With no entries, the function returns early, so the progress line is never shown here even if
  // assistant_busy is set.
  if (app.chat.empty()) {
    return std::move(card)
        .child(greeting_card(app, persian, palette))
        .child(starter_row(app, persian, palette, self));
  }
  card = std::move(card).children(render_chat_entries(app, palette, self));
  // The progress line follows the last entry, which keeps it at the bottom of the conversation.
  if (app.assistant_busy) card = std::move(card).child(progress_line(persian, palette));
  return card;
}

Element prompt_card(const VeltoApp& app, bool persian, const Palette& palette,
                    const WeakEntity<VeltoApp>& self) {
  // The label swaps while a request runs; the button keeps its press handler either way.
  const TextPair& send = app.assistant_busy ? at::kSending : at::kSend;
  return card_container(palette)
      .id("ai-prompt")
      .direction(persian ? FlexDirection::RowReverse : FlexDirection::Row)
      .padding(rem(0.75f))
      .items_center()
      .gap(rem(0.5f))
      .child(div().flex_1().min_w(px(0)).child(view(app.assistant_input, text_input_render)))
      .child(ui_primary_button_static("ai-send-btn", std::string(send.pick(persian)), palette)
                 .no_shrink()
                 .on_press(run_op(self, [](VeltoApp& a, AppContext& cx) { submit_assistant_input(a, cx); })));
}

}  // namespace

std::vector<AssistantSuggestion> assistant_starter_cards(const VeltoApp& app) {
  // A non-empty suggestion list from the status replaces the built-in cards entirely, while an
  // empty list falls back to them.
  if (app.assistant_status && !app.assistant_status->suggestions.empty())
    return app.assistant_status->suggestions;
  std::vector<AssistantSuggestion> cards;
  for (const auto& s : at::kBuiltInStarters) {
    // Each built-in StarterText becomes a suggestion, with the Persian label and prompt passed
    // before the English ones.
    cards.push_back({std::string(s.id), std::string(s.label.fa), std::string(s.label.en),
                     std::string(s.prompt.fa), std::string(s.prompt.en)});
  }
  return cards;
}

AssistantMode starter_card_mode(std::string_view id) {
  // The checks run in a fixed order and the first match wins, so an id holding both "spot" and
  // "goal" gives PickBestSpot. The match is case-sensitive, so "Spot" falls through to Auto.
  if (id.find("spot") != std::string_view::npos) return AssistantMode::PickBestSpot;
  if (id.find("goal") != std::string_view::npos) return AssistantMode::GoalBreakdown;
  if (id.find("org") != std::string_view::npos) return AssistantMode::OrganizePlan;
  if (id.find("busy") != std::string_view::npos) return AssistantMode::OrganizePlan;
  return AssistantMode::Auto;
}

std::vector<std::string> starter_card_ids(const std::vector<AssistantSuggestion>& cards) {
  std::vector<std::string> ids;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    // set::insert returns false in .second for an id already seen, so only the second and later
    // copies get a suffix.
    const bool repeated = !seen.insert(cards[i].id).second;
    std::string id = "ai-sug-" + cards[i].id;
    // The suffix is the card's position: for ids a, b, a the result is ai-sug-a, ai-sug-b,
    // ai-sug-a-2.
    if (repeated) id += "-" + std::to_string(i);
    ids.push_back(std::move(id));
  }
  return ids;
}

Element render_assistant(const VeltoApp& app, const Palette& palette, const WeakEntity<VeltoApp>& self) {
  // Any locale other than Locale::En is drawn as Persian.
  const bool persian = app.prefs.locale != Locale::En;
  return div()
      .id("assistant-view")
      .flex_col()
      .w_full()
      .gap(rem(1))
      .child(header(app, persian, palette, self))
      .child(mode_chips(app, persian, palette, self))
      .child(conversation_card(app, persian, palette, self))
      .child(prompt_card(app, persian, palette, self));
}

}  // namespace velto::ui
