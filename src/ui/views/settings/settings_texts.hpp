/*
 * Holds the settings page's fixed labels as constexpr constants, grouped by the card they belong
 * to. Each TextPair gives the English text first and the Persian text second. The plain
 * string_view constants hold texts that read the same in either language.
 */
#pragma once
// Every text of the settings page, English and Persian side by side.

#include <string_view>

#include "ui/app/app_texts.hpp"

namespace velto::ui::settings_text {

inline constexpr TextPair kTitle = {"⚙ Settings & Account", "⚙ تنظیمات و حساب کاربری"};

// Profile card
inline constexpr TextPair kProfileTitle = {"Profile & Personalization", "پروفایل و شخصی\u200cسازی"};
inline constexpr TextPair kLocalGuest = {"Local Guest", "مهمان محلی"};
// The idle label and its in-progress form come in pairs: kSaveName with kSaving, kSignIn with
// kSigningIn, and kCreateAccount with kCreatingAccount.
inline constexpr TextPair kSaveName = {"Save Name", "ذخیره نام"};
inline constexpr TextPair kSaving = {"Saving...", "در حال ذخیره..."};
inline constexpr TextPair kUploadPhoto = {"Upload Photo", "تغییر عکس پروفایل"};
inline constexpr TextPair kRemovePhoto = {"Remove Photo", "حذف عکس"};
// The Persian half has its digits written in Persian numerals directly, so a change to the 1.5 MB
// figure must be made in both halves.
inline constexpr TextPair kPhotoNote = {"JPG / PNG / WebP · auto-sized < 1.5 MB",
                                        "JPG / PNG / WebP · حداکثر ۱.۵ مگابایت"};

// Account and cloud sync card
inline constexpr TextPair kAccountTitle = {"Account & Cloud Sync", "حساب کاربری و همگام\u200cسازی ابری"};
inline constexpr TextPair kTabEmail = {"Email Login", "ورود ایمیل"};
inline constexpr TextPair kTabRegister = {"Register", "ثبت\u200cنام ایمیل"};
inline constexpr TextPair kTabPhone = {"Phone OTP", "ورود با موبایل (OTP)"};
inline constexpr TextPair kSignIn = {"Sign In", "ورود به حساب ولتو"};
inline constexpr TextPair kSigningIn = {"Signing in...", "در حال ورود..."};
inline constexpr TextPair kCreateAccount = {"Create Account", "ساخت حساب جدید"};
inline constexpr TextPair kCreatingAccount = {"Creating account...", "در حال ثبت\u200cنام..."};
inline constexpr TextPair kSendOtp = {"Send OTP SMS", "ارسال کد تایید"};
inline constexpr TextPair kVerifyOtp = {"Verify & Sign In", "تایید و ورود"};
inline constexpr TextPair kFullSync = {"Full Sync", "همگام\u200cسازی کامل"};
inline constexpr TextPair kSignOut = {"Sign Out", "خروج"};
// A single string_view, not a pair, so both languages show the same dash.
inline constexpr std::string_view kNoContact = "—";

// Appearance card
inline constexpr TextPair kAppearanceTitle = {"Appearance & Theme Studio (v3)", "ظاهر و استودیوی تم (v3)"};
inline constexpr TextPair kDesignStyle = {"Design Style", "سبک طراحی"};
inline constexpr TextPair kColorMode = {"Color Mode", "حالت روشنایی"};
inline constexpr TextPair kLight = {"Light", "روشن"};
inline constexpr TextPair kDark = {"Dark", "تاریک"};
// The count of seven is written into both halves of the label and matches the seven entries of
// kAccentNames; adding a colour means editing this text too.
inline constexpr TextPair kAccentPalette = {"Accent Palette (7 Colors)", "پالت رنگ اصلی (۷ رنگ)"};
inline constexpr TextPair kBackdrop = {"Windows 11 Native Mica / Acrylic Glass",
                                       "جلوه شیشه\u200cای Windows 11 Mica / Acrylic"};
inline constexpr TextPair kStylePlayful = {"Playful 3D", "شاد (۳بعدی)"};
inline constexpr TextPair kStylePinterest = {"Pinterest Bento", "بنتو پینترست"};
inline constexpr TextPair kStyleClassic = {"Classic", "کلاسیک"};
// An array, so each name is reached by its position; reordering the entries changes which name
// belongs to which position.
inline constexpr TextPair kAccentNames[] = {
    {"Coral Pop", "مرجانی شاد"}, {"Duo Green", "سبز دوولینگو"}, {"Jade", "یشمی"}, {"Indigo", "نیلی"},
    {"Emerald", "زمردی"},        {"Amber", "کهربایی"},          {"Rose", "رز"}};

// Language, calendar and daily hours card
inline constexpr TextPair kLanguageTitle = {"Language, Calendar & Daily Hours", "زبان، تقویم و ساعات روزانه"};
inline constexpr TextPair kLanguage = {"Language", "زبان برنامه"};
// Each chip is written in its own language rather than as a pair, so it reads the same whichever
// interface language is active.
inline constexpr std::string_view kPersianChip = "فارسی (RTL)";
inline constexpr std::string_view kEnglishChip = "English (LTR)";
inline constexpr TextPair kCalendar = {"Calendar", "تقویم"};
inline constexpr TextPair kJalali = {"Jalali", "شمسی (جلالی)"};
inline constexpr TextPair kGregorian = {"Gregorian", "میلادی"};
inline constexpr TextPair kDailyCapacity = {"Daily Capacity", "ظرفیت روزانه"};
inline constexpr TextPair kHoursMode = {"Daily Hours Mode", "حالت ساعات روزانه"};
inline constexpr TextPair kEditHours = {"Edit Daily Hours", "ویرایش ساعات روزانه"};
// Four entries in a fixed order; kUseCaseNotSet is kept separate from the array.
inline constexpr TextPair kUseCaseNames[] = {{"Work", "کار و شغل"},
                                             {"Study", "درس و تحصیل"},
                                             {"Work + Study", "کار و تحصیل"},
                                             {"Personal Goals", "اهداف شخصی"}};
inline constexpr TextPair kUseCaseNotSet = {"Not set", "شخصی\u200cسازی نشده"};

// Connected devices card, about and data
inline constexpr TextPair kDevicesTitle = {"Connected Devices", "دستگاه\u200cهای متصل"};
inline constexpr TextPair kRefresh = {"Refresh ↻", "بروزرسانی ↻"};
inline constexpr TextPair kLoadingDevices = {"Loading active devices...",
                                             "در حال دریافت لیست دستگاه\u200cها..."};
inline constexpr TextPair kNoDevicesLoaded = {"Click Refresh to load active sessions.",
                                              "دستگاهی بارگذاری نشده — روی بروزرسانی کلیک کنید."};
// The Persian half is made of adjacent string literals, which the compiler joins into one text.
inline constexpr TextPair kGuestDevices = {
    "Sign in to view and manage all your active Windows, Android & Web sessions here.",
    "پس از ورود به حساب، لیست دستگاه\u200cهای فعال (ویندوز، اندروید، وب) در این بخش نمایش داده "
    "می\u200cشود."};
inline constexpr TextPair kThisDevice = {"This device", "این دستگاه"};
inline constexpr TextPair kRevoke = {"Revoke", "خروج دستگاه"};
inline constexpr TextPair kDesktopApp = {"Velto Windows (GTK)", "ولتو ویندوز (GTK)"};
inline constexpr TextPair kAndroidApp = {"Android App", "اپلیکیشن اندروید"};
inline constexpr TextPair kIosApp = {"iPhone / iPad", "آیفون / آیپد"};
inline constexpr TextPair kWindowsWeb = {"Windows Web", "ویندوز (وب)"};
inline constexpr TextPair kWebBrowser = {"Web Browser", "مرورگر وب"};
// The same in both languages; only the text after it varies.
inline constexpr std::string_view kDatabasePrefix = "SQLite WAL: ";
// The version number appears in both halves, so a new version must be written into both.
inline constexpr TextPair kVersionLine = {"Velto Desktop, native Windows build (C++ · GTK 4) v1.0.0",
                                          "ولتو دسکتاپ، نسخه بومی ویندوز (C++ · GTK 4) v1.0.0"};
inline constexpr TextPair kReplayOnboarding = {"Replay Onboarding", "راهنمای شروع مجدد"};
// The file type names ".ics" and "JSON" stay in Latin letters in both halves.
inline constexpr TextPair kImportIcs = {"Import .ics", "ورود .ics"};
inline constexpr TextPair kExportIcs = {"Export .ics", "خروجی .ics"};
inline constexpr TextPair kExportJson = {"Export JSON Backup", "خروجی پشتیبان JSON"};

}  // namespace velto::ui::settings_text
