// The conversation list of the assistant screen: one bubble per entry, then a card per proposed
// change, with the proposed time slots as small cards of their own.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "calendar/labels.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/assistant_proposals.hpp"
#include "ui/app/item_editing.hpp"
#include "ui/theme/drawings.hpp"
#include "ui/theme/widgets.hpp"
#include "ui/views/assistant/assistant_texts.hpp"
#include "ui/views/assistant/assistant_view.hpp"
#include "ui/views/view_kit.hpp"

namespace velto::ui {

namespace {

namespace at = assistant_texts;

constexpr int32_t kHighLoadPercent = 85;

// Applies the proposal (or, with a slot, that slot) on a press. The records are the frame's
// copies, so the listener never reads the list it was built from.
MouseListener on_apply(WeakEntity<VeltoApp> self, std::string key, AssistantAction action,
                       std::optional<AssistantSlotCandidate> slot) {
  return [self = std::move(self), key = std::move(key), action = std::move(action), slot = std::move(slot)](
             const MouseEvent&, EventContext&) {
    self.update([&](VeltoApp& app, AppContext& cx) {
      apply_assistant_action(app, cx, key, action, slot ? &*slot : nullptr);
    });
  };
}

Element bubble(const ChatEntry& entry, bool persian, const Palette& palette) {
  const bool user = entry.role == "user";
  Hsla background = user ? palette.accent_soft : palette.app_bg;
  Hsla border = user ? palette.accent : palette.border;
  Hsla ink = palette.text;
  if (entry.is_error) {
    background = palette.danger_soft;
    border = palette.border;
    ink = palette.danger;
  }
  Element box = div()
                    .id("bubble")
                    .flex_col()
                    .items(column_items(persian))
                    .w_full()
                    .gap(rem(0.375f))
                    .padding({rem(0.625f), rem(0.875f), rem(0.625f), rem(0.875f)})
                    .rounded(16)
                    .border(1)
                    .border_color(border)
                    .bg(background);
  if (!user) {
    box = std::move(box).child(
        mirrored_row(persian)
            .id("name-row")
            .w_full()
            .items_center()
            .gap(rem(0.375f))
            .child(
                div().w(px(24)).h(px(24)).no_shrink().child(canvas(&paint_mascot_illustration).size_full()))
            .child(label(std::string(at::kQuoliName.pick(persian)), 12, 800, palette.mint.ink)));
  }
  // Service texts may hold line feeds (a failure's detail sits on its own line): one text per
  // line, each wrapping at the bubble's width and shown whole however tall (the conversation
  // scrolls). Each line reads in its own direction: a Persian
  // message in the English interface starts at the bubble's right edge, an English one in the
  // Persian interface at its left.
  Element message = div()
                        .id("message")
                        .flex_col()
                        .items(column_items(persian))
                        .w_full()
                        .min_w(px(0))
                        .text_size(13)
                        .text_color(ink);
  // Shown whole, a line reads as its first letter however far into it that comes, as the text
  // system lays it out.
  auto reads_right_to_left = [&](std::string_view line) {
    const TextDirection direction = text_direction(line, line.size());
    return direction == TextDirection::None ? persian : direction == TextDirection::RightToLeft;
  };
  // A run of more than kLinesOneByOne lines that read one way (a long list) is one text across
  // the bubble, each line a paragraph of it at the run's reading side: it costs what a paragraph
  // as long costs, broken only as far as it is seen, where as many texts would each be laid out.
  constexpr size_t kLinesOneByOne = 16;
  std::string_view rest = entry.content;
  while (true) {
    size_t end = rest.find('\n');
    const bool rtl = reads_right_to_left(rest.substr(0, end));
    size_t lines = 1;
    while (end != std::string_view::npos) {
      const size_t next = rest.find('\n', end + 1);
      if (reads_right_to_left(rest.substr(end + 1, next == std::string_view::npos ? next : next - end - 1)) !=
          rtl) {
        break;
      }
      end = next;
      ++lines;
    }
    if (lines <= kLinesOneByOne) end = rest.find('\n');
    // A long text is held in a buffer of its own, which the text system knows by its address
    // from frame to frame instead of reading it again.
    const std::string_view piece = rest.substr(0, end);
    Element shown = (piece.size() > 1024 ? text_shared(std::make_shared<const std::string>(piece))
                                         : text(std::string(piece)))
                        .shown_whole();
    shown = lines <= kLinesOneByOne ? std::move(shown).self_align(rtl ? Align::End : Align::Start)
                                    : std::move(shown).self_align(Align::Stretch);
    message = std::move(message).child(std::move(shown).text_align(rtl ? TextAlign::Right : TextAlign::Left));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return std::move(box).child(std::move(message));
}

// Everything an entry with its proposal cards is built from, so that an entry whose inputs did
// not change is taken from the last frame as it stood (see memo() in element.hpp): a key typed
// beside a long conversation builds none of it.
struct EntryKey {
  ChatEntry entry;
  std::vector<std::string> applied;  // the keys of its proposals and slots that were applied
  Locale locale = Locale::Fa;
  NumeralSystem numerals = NumeralSystem::Persian;
  Palette palette;
  WeakEntity<VeltoApp> self;
  friend bool operator==(const EntryKey&, const EntryKey&) = default;

  bool persian() const { return locale != Locale::En; }
  bool is_applied(const std::string& key) const {
    return std::find(applied.begin(), applied.end(), key) != applied.end();
  }
};

Element slot_card(const AssistantSlotCandidate& slot, const std::string& key, bool added,
                  const AssistantAction& action, const EntryKey& k) {
  const bool persian = k.persian();
  const Palette& palette = k.palette;
  const bool high = slot_load_is_high(slot.load_percent_after);
  std::string when = slot.date;
  if (slot.start_minute) when += " · " + slot_time_text(*slot.start_minute);
  std::string free = std::string(at::kFreeAfter.pick(persian)) + ": " +
                     format_duration_long(slot.free_minutes_after, k.locale, k.numerals);

  Element last = added
                     ? ui_pill(std::string(at::kSlotAdded.pick(persian)), palette.mint.soft, palette.mint.ink)
                           .id("added-" + key)
                           .self_align(Align::Start)
                     : ui_primary_button("pick-" + key, std::string(at::kPickSlot.pick(persian)), palette)
                           .w_full()
                           .on_press(on_apply(k.self, key, action, slot));
  return div()
      .id("slot-" + key)
      .flex_col()
      .w(px(230))
      .max_w(full())
      .gap(rem(0.375f))
      .padding(rem(0.625f))
      .rounded(14)
      .bg(palette.app_bg)
      .border(1)
      .border_color(palette.border_strong)
      .child(div()
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .gap(rem(0.375f))
                 .child(label(slot.label, 12.5f, 700, palette.text).shrink().min_w(px(0)))
                 .child(ui_pill(std::to_string(slot.load_percent_after) + "%",
                                high ? palette.danger_soft : palette.accent_soft,
                                high ? palette.danger : palette.accent)
                            .id("load")
                            .no_shrink()))
      .child(label(std::move(when), 11, 400, palette.text_secondary).id("when"))
      .child(div()
                 .id("load-track")
                 .w_full()
                 .h(px(4))
                 .rounded(kFullyRounded)
                 .bg(palette.surface_alt)
                 .overflow_hidden()
                 .child(div()
                            .id("load-fill")
                            .h_full()
                            .w(percent(slot_load_fraction(slot.load_percent_after) * 100))
                            .rounded(kFullyRounded)
                            .bg(high ? palette.danger : palette.accent)))
      .child(label(std::move(free), 11, 400, palette.text_secondary).id("free"))
      .child(std::move(last));
}

Element action_card(const AssistantAction& action, std::size_t position, const EntryKey& k) {
  const bool persian = k.persian();
  const Palette& palette = k.palette;
  const std::string key = assistant_action_key(k.entry.id, action.id, position);
  const bool applied = k.is_applied(key);

  Element head = mirrored_row(persian).w_full().items_center().justify_between().gap(rem(0.5f)).child(
      ui_pill(assistant_action_label(action.type, persian), palette.violet.soft, palette.violet.ink)
          .id("type"));
  if (is_applicable_action_type(action.type)) {
    if (applied) {
      head = std::move(head).child(
          ui_pill(std::string(at::kApplied.pick(persian)), palette.mint.soft, palette.mint.ink)
              .id("applied-" + key));
    } else {
      head = std::move(head).child(
          ui_primary_button("apply-" + key, std::string(at::kApply.pick(persian)), palette)
              .on_press(on_apply(k.self, key, action, std::nullopt)));
    }
  }

  Element card = div()
                     .id("action-" + key)
                     .flex_col()
                     .items(column_items(persian))
                     .w_full()
                     .gap(rem(0.5f))
                     .padding(rem(0.75f))
                     .rounded(16)
                     .bg(palette.surface)
                     .border(2)
                     .border_color(applied ? palette.success : palette.border_strong)
                     .child(std::move(head));
  const std::optional<std::string>& title = action.title        ? action.title
                                            : action.item_title ? action.item_title
                                                                : action.label;
  if (title) card = std::move(card).child(label(*title, 14, 800, palette.text).id("title").min_w(px(0)));
  if (!action.reason.empty()) {
    card = std::move(card).child(
        label(action.reason, 12, 400, palette.text_secondary).id("reason").min_w(px(0)));
  }
  if (!action.candidates.empty()) {
    Element slots = div().id("slots").w_full().flex_row().flex_wrap().gap(rem(0.5f));
    for (std::size_t i = 0; i < action.candidates.size(); ++i) {
      const std::string slot_key = assistant_slot_key(key, i);
      slots = std::move(slots).child(
          slot_card(action.candidates[i], slot_key, k.is_applied(slot_key), action, k));
    }
    card = std::move(card).child(std::move(slots));
  }
  return card;
}

Element build_entry(const EntryKey& k) {
  Element column = div().flex_col().w_full().gap(rem(0.5f)).child(bubble(k.entry, k.persian(), k.palette));
  for (std::size_t i = 0; i < k.entry.actions.size(); ++i) {
    column = std::move(column).child(action_card(k.entry.actions[i], i, k));
  }
  return column;
}

}  // namespace

std::string slot_time_text(int32_t start_minute) { return clock_time_text(start_minute); }

float slot_load_fraction(int32_t load_percent) {
  return static_cast<float>(std::clamp(load_percent, 0, 100)) / 100.0f;
}

bool slot_load_is_high(int32_t load_percent) { return load_percent >= kHighLoadPercent; }

bool is_applicable_action_type(std::string_view type) {
  return type == "create_item" || type == "update_item" || type == "reschedule_item" ||
         type == "create_goal" || type == "set_busy_day";
}

std::vector<Element> render_chat_entries(const VeltoApp& app, const Palette& palette,
                                         const WeakEntity<VeltoApp>& self) {
  std::vector<Element> out;
  out.reserve(app.chat.size());
  for (const ChatEntry& entry : app.chat) {
    EntryKey key{.entry = entry,
                 .locale = app.prefs.locale,
                 .numerals = app.prefs.numeral_system,
                 .palette = palette,
                 .self = self};
    for (std::size_t i = 0; i < entry.actions.size(); ++i) {
      const std::string action = assistant_action_key(entry.id, entry.actions[i].id, i);
      if (app.applied_actions.contains(action)) key.applied.push_back(action);
      for (std::size_t j = 0; j < entry.actions[i].candidates.size(); ++j) {
        std::string slot = assistant_slot_key(action, j);
        if (app.applied_actions.contains(slot)) key.applied.push_back(std::move(slot));
      }
    }
    out.push_back(memo("entry-" + entry.id, std::move(key), build_entry));
  }
  return out;
}

}  // namespace velto::ui
