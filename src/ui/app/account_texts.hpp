#pragma once
// The texts of sign-in, the profile card and its photo, English and Persian side by side.
// "{}" takes a code, a name or an error text.

#include <string_view>

#include "ui/app/app_texts.hpp"

namespace velto::ui {

// Sign-in forms
inline constexpr TextPair kOtpCodeTooShort = {"Please enter the OTP code.", "کد تایید را وارد کنید."};
inline constexpr TextPair kPhoneTooShort = {"Enter a valid mobile number (e.g. 09123456789).",
                                            "شماره موبایل معتبر وارد کنید (مثلاً 09123456789)."};
inline constexpr TextPair kOtpSent = {"OTP SMS sent. Please enter the 6-digit code.",
                                      "کد تایید پیامک شد. لطفاً کد ۶ رقمی را وارد کنید."};
// The same English text in both languages.
inline constexpr std::string_view kOtpSentWithDevCode = "OTP sent (dev code: {})";
inline constexpr TextPair kPhoneSignedIn = {"Signed in with phone ✓", "با شماره موبایل وارد شدید ✓"};
inline constexpr TextPair kEmailSignedIn = {"Signed in! Cloud sync started ✓",
                                            "ورود موفق! همگام\u200cسازی ابری آغاز شد ✓"};
inline constexpr TextPair kEnterEmailAndPassword = {"Please enter email and password.",
                                                    "لطفاً ایمیل و رمز عبور را وارد کنید."};
// Put before the HTTP client's description of a failed exchange.
inline constexpr std::string_view kNetworkErrorPrefix = "Network error: ";
// A sign-in that stopped before replacing the device's data (English in both languages).
inline constexpr std::string_view kSignInBackupError = "Backup error: {}";
inline constexpr std::string_view kSignInResetError = "Could not clear local data: {}";
// The notice when a sign-in or a sign-out went on but its store step could not note which
// account the plan belongs to; "{}" is the store's error.
inline constexpr TextPair kSignedInAccountNotNoted = {
    "Signed in, but the local data could not note that this plan belongs to your account: {}",
    "وارد شدید، اما ثبت اینکه این برنامه متعلق به حساب شماست در داده\u200cهای محلی ممکن نشد: {}"};
inline constexpr TextPair kSignedOutAccountNotNoted = {
    "Signed out, but the local data could not note that this plan belongs to your account: {}",
    "از حساب خارج شدید، اما ثبت اینکه این برنامه متعلق به حساب شماست در داده\u200cهای محلی ممکن نشد: {}"};
// The notice after a sign-in replaced a plan holding records; "{}" is the backup's file name.
inline constexpr TextPair kEarlierPlanSaved = {"Your earlier local plan was saved to {}",
                                               "برنامهٔ محلی قبلی شما در {} ذخیره شد"};
// The same when the backup also holds typed changes the store had refused (the drafts of the
// plan that gave way), and when it holds those alone, besides no record.
inline constexpr TextPair kEarlierPlanAndDraftsSaved = {
    "Your earlier local plan and your unsaved typed changes were saved to {}",
    "برنامهٔ محلی قبلی شما و تغییرهای نوشته\u200cشده\u200cای که ذخیره نشده بود در {} ذخیره شد"};
inline constexpr TextPair kUnsavedDraftsSaved = {
    "Your unsaved typed changes were saved to {}",
    "تغییرهای نوشته\u200cشدهٔ شما که ذخیره نشده بود در {} ذخیره شد"};

// Profile card
inline constexpr TextPair kEnterDisplayName = {"Please enter a display name.",
                                               "لطفاً نام نمایشی خود را وارد کنید."};
inline constexpr TextPair kGuestNameSaved = {"Hi {}! Your display name was saved ✓",
                                             "سلام {}! نام نمایشی شما ذخیره شد ✓"};
inline constexpr TextPair kProfileNameSaved = {"Hi {}! Profile name saved ✓",
                                               "سلام {}! نام پروفایل ذخیره شد ✓"};
inline constexpr TextPair kChooseProfilePhotoTitle = {"Choose Profile Photo (JPG / PNG / WebP)",
                                                      "انتخاب عکس پروفایل (JPG / PNG / WebP)"};
inline constexpr TextPair kProcessingPhoto = {"Processing & uploading profile photo...",
                                              "در حال پردازش و بارگذاری عکس پروفایل..."};
inline constexpr TextPair kPhotoUpdatedFor = {"Profile photo updated for {} ✓",
                                              "عکس پروفایل {} با موفقیت ذخیره شد ✓"};
inline constexpr TextPair kPhotoUpdated = {"Profile photo updated ✓", "عکس پروفایل با موفقیت ذخیره شد ✓"};
inline constexpr TextPair kPhotoRemoved = {"Profile photo removed ✓", "عکس پروفایل حذف شد ✓"};

}  // namespace velto::ui
