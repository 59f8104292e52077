#pragma once
// Every text the shell shows, English and Persian side by side.

#include <string_view>

#include "records/enums.hpp"
#include "ui/app/app_state.hpp"
#include "ui/app/app_texts.hpp"

namespace velto::ui {

inline constexpr TextPair kBrandName = {"Velto", "ولتو"};
inline constexpr TextPair kGuestPill = {"Guest", "مهمان"};
inline constexpr TextPair kSignInButton = {"Sign In / Account", "ورود / ساخت حساب"};
inline constexpr TextPair kSyncNowButton = {"Sync Now ↻", "همگام‌سازی الان ↻"};
inline constexpr TextPair kSyncingButton = {"Syncing...", "در حال همگام‌سازی..."};
inline constexpr TextPair kSyncingPill = {"Syncing…", "در حال همگام‌سازی…"};
inline constexpr TextPair kConnectionLostPill = {"Connection lost · Retrying…",
                                                 "اتصال قطع شد · در حال تلاش مجدد…"};
// The theme toggle names the mode a press switches to.
inline constexpr TextPair kToDarkToggle = {"Dark", "شب"};
inline constexpr TextPair kToLightToggle = {"Light", "روز"};
// The language toggle names the language a press switches to.
inline constexpr TextPair kLanguageToggle = {"فارسی", "EN"};
inline constexpr TextPair kSplashCredit = {
    "Velto · plan your week, keep your pace",
    "ولتو · هفته‌ات را برنامه‌ریزی کن، با ریتم خودت"};

// The banner while a close waits for the changes to be stored: one the person may call off by
// going on working, and one the system asked for.
inline constexpr TextPair kClosingBanner = {
    "Closing once your changes are saved… Press or type anything to keep working.",
    "پنجره پس از ذخیره‌شدن تغییرهایتان بسته می‌شود… برای ادامهٔ کار، جایی را بزنید یا چیزی بنویسید."};
inline constexpr TextPair kClosingForSystemBanner = {
    "Closing once your changes are saved…", "پنجره پس از ذخیره‌شدن تغییرهایتان بسته می‌شود…"};

inline constexpr std::string_view kMinimizeGlyph = "─";
inline constexpr std::string_view kMaximizeGlyph = "□";
inline constexpr std::string_view kRestoreGlyph = "❐";
inline constexpr std::string_view kCloseGlyph = "✕";
inline constexpr std::string_view kDismissGlyph = "×";
// The notice's offer after a close that stayed for refused typed changes.
inline constexpr TextPair kCloseWithoutDraftsButton = {"Close without them", "بستن بدون آن‌ها"};

// One sidebar entry: its view, id, glyph (empty for the owl) and label.
struct NavEntry {
  MainView view;
  std::string_view id;
  std::string_view icon;
  TextPair label;
};
inline constexpr NavEntry kNavEntries[] = {
    {MainView::Week, "nav-Week", "◫", {"This Week", "این هفته"}},
    {MainView::Month, "nav-Month", "▦", {"Month", "نمای ماه"}},
    {MainView::Assistant, "nav-Assistant", "", {"Quoli AI", "دستیار کوالی"}},
    {MainView::Goals, "nav-Goals", "◎", {"Goals", "اهداف"}},
    {MainView::Boards, "nav-Boards", "▤", {"Boards", "بورد کانبان"}},
    {MainView::WrapUp, "nav-WrapUp", "▥", {"Wrap-Up", "جمع‌بندی هفته"}},
    {MainView::Settings, "nav-Settings", "⚙", {"Settings", "تنظیمات"}},
};

struct StyleChip {
  ThemeStyle style;
  TextPair label;
};
inline constexpr StyleChip kStyleChips[] = {
    {ThemeStyle::Playful, {"Playful", "شاد"}},
    {ThemeStyle::Pinterest, {"Bento", "بنتو"}},
    {ThemeStyle::Classic, {"Classic", "کلاسیک"}},
};

}  // namespace velto::ui
