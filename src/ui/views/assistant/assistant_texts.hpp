/*
 * Fixed texts for the assistant screen, each a TextPair holding English and Persian that the view
 * code chooses between with pick(persian). The mode labels are read by casting an AssistantMode to
 * an index, so their order has to follow that enum. The starter cards are turned into
 * AssistantSuggestion records whenever the assistant status offers no suggestions of its own.
 */
#pragma once
// Every text the assistant view shows, English and Persian side by side.

#include <array>

#include "records/assistant_records.hpp"
#include "ui/app/app_texts.hpp"

namespace velto::ui::assistant_texts {

// Header.
inline constexpr TextPair kTitle = {"Quoli · Velto AI", "کوالی · دستیار هوشمند ولتو"};
inline constexpr TextPair kTagline = {
    "Your friendly planning owl — find open slots and organize a calm week in 1 click",
    "دوست جغدی برنامه‌ریزی تو — پیدا کردن بهترین زمان خالی و چیدمان آرام هفته با یک "
    "کلیک"};
// The button with this label appears only when the chat already has entries.
inline constexpr TextPair kNewChat = {"New Chat", "گفتگوی جدید"};

// Mode chips, in the order of AssistantMode.
inline constexpr std::array<TextPair, 5> kModeLabels = {{{"Auto", "خودکار"},
                                                         {"Best spot", "بهترین زمان"},
                                                         {"Organize", "چیدمان هفته"},
                                                         {"Goal steps", "خرد کردن هدف"},
                                                         {"Chat", "گفتگو"}}};

// Greeting and progress line. "{}" takes the greeting name.
inline constexpr TextPair kGreetingNamed = {"Hi {}! I'm Quoli, your Velto planning owl",
                                            "سلام {}! من کوالی هستم، دستیار هوشمند ولتو"};
// Used in place of kGreetingNamed when greeting_name() returns no name.
inline constexpr TextPair kGreeting = {"Hi! I'm Quoli, your Velto planning owl",
                                       "سلام! من کوالی هستم، دستیار هوشمند ولتو"};
inline constexpr TextPair kInvitation = {
    "How can I help align your week? Pick a starter card below or ask me anything.",
    "چطور می‌تونم این هفته‌ات رو ولتو کنم؟ یکی از پیشنهادهای زیر رو بزن یا هرچی دوست داری "
    "بپرس."};
// Shown below the chat entries only while assistant_busy is set and the chat is not empty.
inline constexpr TextPair kChecking = {"Quoli is checking your schedule and daily hours...",
                                       "کوالی در حال بررسی برنامه و ساعات روزانه توست..."};

// Prompt card.
inline constexpr TextPair kSend = {"Ask Quoli", "ارسال به کوالی"};
// Replaces kSend on the send button for as long as assistant_busy is set.
inline constexpr TextPair kSending = {"Sending...", "در حال ارسال..."};

// Conversation and proposal cards.
inline constexpr TextPair kQuoliName = {"Quoli", "کوالی"};
inline constexpr TextPair kApply = {"Apply & Sync", "اعمال روی برنامه"};
inline constexpr TextPair kApplied = {"Applied ✓", "اعمال شد ✓"};
inline constexpr TextPair kPickSlot = {"Pick & Sync Slot", "انتخاب این زمان"};
inline constexpr TextPair kSlotAdded = {"Added ✓", "ثبت شد ✓"};
inline constexpr TextPair kFreeAfter = {"Free after", "آزاد پس از ثبت"};

// The starter cards shown until the service sends its own.
struct StarterText {
  // The id decides the mode the card sends with through substring matching: "pick_best_spot"
  // contains "spot", "organize_week" contains "org", "rebalance_busy" contains "busy" and
  // "goal_breakdown" contains "goal". The id also forms the card's element id as "ai-sug-" + id.
  std::string_view id;
  // The short heading drawn on the card.
  TextPair label;
  // The text that is sent as the message when the card is pressed, in the language the screen is
  // showing.
  TextPair prompt;
};
// All four entries are copied into AssistantSuggestion records, in this order, by
// assistant_starter_cards.
inline constexpr std::array<StarterText, 4> kBuiltInStarters = {{
    {"pick_best_spot",
     {"Pick best spot", "بهترین زمان برای فعالیت جدید"},
     {"Pick the best free spot this week for a 90-minute deep work session.",
      "بهترین زمان خالی این هفته برای یک جلسه کار عمیق ۹۰ دقیقه‌ای کی "
      "است؟"}},
    {"organize_week",
     {"Organize my week", "چیدمان و مرتب‌سازی هفته"},
     {"Review and organize my week into a realistic, calm plan.",
      "برنامه این هفته‌ام را بررسی کن و یک چیدمان متعادل پیشنهاد "
      "بده."}},
    {"rebalance_busy",
     {"Rebalance busy days", "متعادل‌سازی روزهای شلوغ"},
     {"Find overloaded days and suggest moving unpinned tasks to lighter days.",
      "روزهای شلوغ این هفته را پیدا کن و کارهای غیرپین‌شده را جابه‌جا "
      "کن."}},
    {"goal_breakdown",
     {"Break down a goal", "خرد کردن هدف به گام‌ها"},
     {"Break down my active goal into 3–5 timed actionable steps.",
      "بر اساس اهداف فعالم، ۳ تا ۵ گام اجرایی با زمان پیشنهادی بچین."}},
}};

}  // namespace velto::ui::assistant_texts
