// The shared labels and error messages, in both languages.

#include "ui/app/app_texts.hpp"

#include <gtest/gtest.h>

namespace velto::ui {
namespace {

// Labels are looked up by the exact type. A capital letter, a leading space or an empty type gives
// the generic label, and busy_day and set_busy_day share one label.
TEST(AssistantActionLabel, KnownTypesExactlyElseTheGenericLabel) {
  struct Case {
    const char* type;
    const char* en;
    const char* fa;
  };
  const Case cases[] = {
      {"create_item", "Create item", "افزودن کار جدید"},
      {"update_item", "Update item", "به\u200cروزرسانی کار"},
      {"delete_item", "Delete item", "حذف کار"},
      {"toggle_item_done", "Toggle done", "تغییر وضعیت انجام"},
      {"reschedule_item", "Reschedule", "جابه\u200cجایی زمان"},
      {"create_goal", "Create goal", "ساخت هدف جدید"},
      {"add_goal_step", "Add goal step", "افزودن گام هدف"},
      {"busy_day", "Set busy day", "تنظیم روز شلوغ"},
      {"set_busy_day", "Set busy day", "تنظیم روز شلوغ"},
      {"suggest_slots", "Suggested slots", "زمان\u200cهای پیشنهادی"},
      {"Create_item", "Assistant action", "پیشنهاد دستیار"},
      {" create_item", "Assistant action", "پیشنهاد دستیار"},
      {"", "Assistant action", "پیشنهاد دستیار"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The second argument picks Persian when true.
    EXPECT_EQ(assistant_action_label(c.type, false), c.en);
    EXPECT_EQ(assistant_action_label(c.type, true), c.fa);
  }
}

// Normal shows the daily capacity and Busy the busy-day capacity. The Reduced rows agree with half
// the daily capacity, but no less than the busy-day capacity and no more than the daily one: 240
// gives 120 (2h), 100 gives 60 (1h) since half would be 50, and 50 gives 50. Whole hours print as
// h, under an hour as m, and mixed as 1h 30m.
TEST(BusyLevelLabel, MinutesAgreeWithTheBusyDayCapacity) {
  struct Case {
    BusyLevel level;
    int32_t daily, busy;
    const char* en;
    const char* fa_latin;
  };
  const Case cases[] = {
      {BusyLevel::Normal, 240, 60, "Normal (4h)", "عادی (4 ساعت)"},
      {BusyLevel::Reduced, 240, 60, "Reduced (2h)", "نیمه\u200cشلوغ (2 ساعت)"},
      {BusyLevel::Reduced, 100, 60, "Reduced (1h)", "نیمه\u200cشلوغ (1 ساعت)"},
      // Never more than a normal day.
      {BusyLevel::Reduced, 50, 60, "Reduced (50m)", "نیمه\u200cشلوغ (50 دقیقه)"},
      {BusyLevel::Busy, 240, 90, "Busy (1h 30m)", "شلوغ (1 ساعت و 30 دقیقه)"},
      {BusyLevel::Unavailable, 240, 60, "Off (0h)", "آف / تعطیل"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.en);
    // English ignores the numeral system and prints Latin digits even when Persian numerals are
    // asked for. Persian with Latin numerals prints Latin digits, and the check below shows
    // Persian digits otherwise.
    EXPECT_EQ(busy_level_label(c.level, c.daily, c.busy, Locale::En, NumeralSystem::Persian), c.en);
    EXPECT_EQ(busy_level_label(c.level, c.daily, c.busy, Locale::Fa, NumeralSystem::Latin), c.fa_latin);
  }
  EXPECT_EQ(busy_level_label(BusyLevel::Reduced, 240, 60, Locale::Fa, NumeralSystem::Persian),
            "نیمه\u200cشلوغ (۲ ساعت)");
}

// Known codes match after trimming, including a no-break and an ideographic space, and ignore
// case; several codes share one message. Any other text comes back trimmed, with its case kept and
// the same in both languages. Blank text gives an empty message.
TEST(ApiErrorMessage, KnownCodesTrimmedAndFoldedOthersKeepTheirCase) {
  struct Case {
    const char* text;
    const char* en;
    const char* fa;
  };
  const Case cases[] = {
      {"  OTP_EXPIRED \n", "Verification code expired. Please request a new one.",
       "کد تایید منقضی شده است. کد جدید دریافت کنید."},
      {"otp_invalid", "Verification code is incorrect.", "کد تایید واردشده نادرست است."},
      {"otp_cooldown", "Please wait a moment before requesting another OTP code.",
       "لطفاً چند ثانیه صبر کنید و دوباره کد بخواهید."},
      {"email_exists", "This email is already registered.", "این ایمیل قبلاً ثبت شده است."},
      {"\u00a0Unauthorized\u3000", "Your session expired. Please sign in again.",
       "نشست شما منقضی شده است. لطفاً دوباره وارد شوید."},
      {"refresh_token_invalid", "Your session expired. Please sign in again.",
       "نشست شما منقضی شده است. لطفاً دوباره وارد شوید."},
      {"invalid_iran_mobile", "Please enter a valid Iranian mobile number (e.g. 09123456789).",
       "شماره موبایل ایران معتبر نیست (مثلاً 09123456789)."},
      {"invalid_phone", "Please enter a valid Iranian mobile number (e.g. 09123456789).",
       "شماره موبایل ایران معتبر نیست (مثلاً 09123456789)."},
      {"invalid_payload", "Submitted fields are incomplete or invalid.",
       "اطلاعات واردشده کامل یا معتبر نیست."},
      {"avatar_too_large", "Profile photo must be smaller than 1.5 MB.",
       "حجم عکس پروفایل باید کمتر از ۱.۵ مگابایت باشد."},
      {"unsupported_image_type", "Unsupported image format. Please pick JPG, PNG, or WebP.",
       "فرمت عکس پشتیبانی نمی\u200cشود. لطفاً JPG، PNG یا WebP انتخاب کنید."},
      {"INVALID_IMAGE_DATA", "Unsupported image format. Please pick JPG, PNG, or WebP.",
       "فرمت عکس پشتیبانی نمی\u200cشود. لطفاً JPG، PNG یا WebP انتخاب کنید."},
      {"invalid_credentials", "Invalid email or password.", "ایمیل یا رمز عبور نادرست است."},
      {"  Sync pull failed (500) ", "Sync pull failed (500)", "Sync pull failed (500)"},
      {"Network error: Couldn't connect", "Network error: Couldn't connect",
       "Network error: Couldn't connect"},
      {"otp expired", "otp expired", "otp expired"},
      {"   ", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(api_error_message(c.text, false), c.en);
    EXPECT_EQ(api_error_message(c.text, true), c.fa);
  }
}

// The same notice is shown after a failed save, as the assistant tests check.
TEST(CouldNotSaveNotice, OneNoticeInEachLanguage) {
  EXPECT_EQ(kCouldNotSaveNotice.pick(false),
            "Could not save your change. Nothing was lost — please try again.");
  EXPECT_EQ(kCouldNotSaveNotice.pick(true),
            "تغییر شما ذخیره نشد. چیزی از دست نرفت — لطفاً دوباره امتحان کنید.");
}

}  // namespace
}  // namespace velto::ui
