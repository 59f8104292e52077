// The main shell in English light and Persian dark (another style) and the splash at 300 ms in
// light and dark, rendered offscreen to PNGs for review, with pixel checks of the regions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/texts.hpp"
#include "ui/app/account_texts.hpp"
#include "ui/app/app_texts.hpp"
#include "ui/app/daily_hours.hpp"
#include "ui/app/plan_ops_fixture.hpp"
#include "ui/app/profile_photo.hpp"
#include "ui/framework/clipboard.hpp"
#include "ui/framework/gtk/element_painter.hpp"
#include "ui/framework/gtk/gtk_fixture.hpp"
#include "ui/framework/gtk/screenshot.hpp"
#include "ui/shell/root_render.hpp"
#include "ui/shell/splash_screen.hpp"
#include "ui/text_input/text_input.hpp"
#include "ui/theme/palette.hpp"

namespace velto::test {
namespace {

using ui::gtk::Pixels;
using ui::gtk::test::describe;
using ui::gtk::test::near;
using ui::gtk::test::rgba8;

class ShellGallery : public PlanOpsFixture {
 protected:
  void SetUp() override {
    if (!ui::gtk::test::gtk_ready()) GTEST_SKIP() << "no display";
  }

  Pixels shoot(const std::string& png, ui::Size size = {1240, 800}) {
    ui::gtk::OffscreenWindow offscreen(harness_.app(), size);
    ui::mount_velto_app(offscreen.window(), entity_);
    EXPECT_TRUE(offscreen.save_png(ui::gtk::test::output_path(png)));
    auto pixels = offscreen.render_pixels();
    EXPECT_TRUE(pixels.has_value());
    return pixels.value_or(Pixels{});
  }

  // English light or Persian dark, each with its calendar, and with its digits when `digits`.
  void in_look(bool persian, bool digits) {
    change_prefs([&](AppPreferences& p) {
      p.locale = persian ? Locale::Fa : Locale::En;
      p.calendar_system = persian ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
      if (digits) p.numeral_system = persian ? NumeralSystem::Persian : NumeralSystem::Latin;
      p.theme_mode = persian ? ThemeMode::Dark : ThemeMode::Light;
    });
  }

  template <class F>
  void change(F&& f) {
    entity_.update([&](ui::VeltoApp& a, ui::AppContext&) { f(a); });
  }
};

TEST_F(ShellGallery, EnglishLightPlayful) {
  change_prefs([](AppPreferences& p) {
    p.locale = Locale::En;
    p.theme_mode = ThemeMode::Light;
    p.theme_style = ThemeStyle::Playful;
    p.guest_display_name = "Sara Rahimi-Longname Whose Name Does Not Fit";
  });
  build_guest();
  change([](ui::VeltoApp& a) { a.notice = "Weekly wrap-up saved ✓"; });
  const Pixels px = shoot("shell_en_light.png");
  const ui::Palette palette = ui::build_palette(app().prefs);
  EXPECT_TRUE(near(px.at(8, 400), rgba8(palette.sidebar_bg))) << describe(px.at(8, 400));
  EXPECT_TRUE(near(px.at(227, 300), rgba8(palette.content_bg))) << describe(px.at(227, 300));
  EXPECT_TRUE(near(px.at(400, 10), rgba8(palette.titlebar_bg))) << describe(px.at(400, 10));
}

TEST_F(ShellGallery, PersianDarkClassicSignedInWhileSyncing) {
  change_prefs([](AppPreferences& p) {
    p.locale = Locale::Fa;
    p.theme_mode = ThemeMode::Dark;
    p.theme_style = ThemeStyle::Classic;
    p.accent_preset = AccentPreset::Indigo;
  });
  build_signed_in();
  change([](ui::VeltoApp& a) {
    a.sync_status = ui::SyncStatus::failed("offline");
    a.view = ui::MainView::WrapUp;
    a.notice = "فایل تقویم (.ics) ذخیره شد: /home/sara/Downloads/velto.ics";
  });
  const Pixels px = shoot("shell_fa_dark.png");
  const ui::Palette palette = ui::build_palette(app().prefs);
  EXPECT_TRUE(near(px.at(1232, 400), rgba8(palette.sidebar_bg))) << describe(px.at(1232, 400));
  EXPECT_TRUE(near(px.at(1013, 300), rgba8(palette.content_bg))) << describe(px.at(1013, 300));
}

// The sidebar's avatar with a photo, drawn from the pixels decoded when the photo was checked:
// a picture with a blue upper and an orange lower half shows both halves inside the circle, at
// the card's start in either direction.
TEST_F(ShellGallery, SidebarAvatarWithAPhoto) {
  constexpr int kSide = 400;
  std::vector<uint8_t> rgba(static_cast<size_t>(kSide) * kSide * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const bool upper = i / 4 / kSide < kSide / 2;
    rgba[i] = upper ? 40 : 240;
    rgba[i + 1] = upper ? 110 : 140;
    rgba[i + 2] = upper ? 220 : 30;
    rgba[i + 3] = 255;
  }
  auto photo = ui::checked_profile_photo(ui::gtk::test::png_of_rgba(rgba, kSide, kSide));
  ASSERT_NE(photo, nullptr);
  for (const bool persian : {false, true}) {
    change_prefs([&](AppPreferences& p) {
      p.locale = persian ? Locale::Fa : Locale::En;
      p.theme_mode = persian ? ThemeMode::Dark : ThemeMode::Light;
      p.guest_display_name = persian ? "سارا رحیمی" : "Sara Rahimi";
    });
    build_guest();
    change([&](ui::VeltoApp& a) { a.avatar_image = photo; });
    ui::gtk::OffscreenWindow offscreen(harness_.app(), {1240, 800});
    ui::mount_velto_app(offscreen.window(), entity_);
    EXPECT_TRUE(offscreen.save_png(
        ui::gtk::test::output_path(persian ? "sidebar_photo_fa_dark.png" : "sidebar_photo_en_light.png")));
    auto px = offscreen.render_pixels();
    ASSERT_TRUE(px.has_value());
    const auto card = offscreen.window().bounds_of("sidebar-user-card");
    ASSERT_TRUE(card.has_value());
    // Border, padding, then the middle of the 38 px circle.
    const float centre_x = persian ? card->x + card->width - 30 : card->x + 30;
    const float centre_y = card->y + card->height / 2;
    const auto upper = px->at(static_cast<int>(centre_x), static_cast<int>(centre_y - 8));
    const auto lower = px->at(static_cast<int>(centre_x), static_cast<int>(centre_y + 8));
    EXPECT_TRUE(near(upper, {40, 110, 220, 255}, 4)) << describe(upper);
    EXPECT_TRUE(near(lower, {240, 140, 30, 255}, 4)) << describe(lower);
    EXPECT_EQ(offscreen.images().decodes(), 0u);
  }
}

// Every main view in the smallest window the program allows, with the starter content.
TEST_F(ShellGallery, EveryViewAtTheMinimumSize) {
  struct Page {
    ui::MainView view;
    const char* name;
  };
  const Page pages[] = {{ui::MainView::Week, "week"},           {ui::MainView::Month, "month"},
                        {ui::MainView::Assistant, "assistant"}, {ui::MainView::Goals, "goals"},
                        {ui::MainView::Boards, "boards"},       {ui::MainView::WrapUp, "wrapup"},
                        {ui::MainView::Settings, "settings"}};
  for (const bool persian : {false, true}) {
    in_look(persian, true);
    build_guest();
    for (const Page& page : pages) {
      change([&](ui::VeltoApp& a) { a.view = page.view; });
      shoot(std::string("shell_960_") + page.name + (persian ? "_fa_dark.png" : "_en_light.png"), {960, 640});
    }
  }
}

// The account notices with their longest texts: the backup's name after a sign-in replaced the
// plan (a success), and the ended session (a failure) on the week page and on the settings page
// that offers the sign-in again, in both window sizes.
TEST_F(ShellGallery, AccountNoticesInBothSizes) {
  for (const bool persian : {false, true}) {
    in_look(persian, false);
    build_signed_in();
    const std::string language = persian ? "_fa_dark" : "_en_light";
    change([&](ui::VeltoApp& a) {
      ui::show_notice(
          a,
          persian ? "برنامهٔ محلی قبلی شما در velto-backup-2025-12-06-before-sign-in-12.json ذخیره شد"
                  : "Your earlier local plan was saved to velto-backup-2025-12-06-before-sign-in-12.json",
          ui::NoticeKind::Done);
    });
    shoot("notice_backup" + language + ".png");
    shoot("notice_backup_960" + language + ".png", {960, 640});
    change([&](ui::VeltoApp& a) {
      a.session_ended = true;
      a.sync_status = ui::SyncStatus::signed_out();
      ui::show_notice(a,
                      persian ? "نشست شما منقضی شده است. لطفاً دوباره وارد شوید."
                              : "Your session expired. Please sign in again.",
                      ui::NoticeKind::SessionEnded);
    });
    shoot("notice_session_ended" + language + ".png");
    shoot("notice_session_ended_960" + language + ".png", {960, 640});
    change([](ui::VeltoApp& a) { a.view = ui::MainView::Settings; });
    shoot("session_ended_settings" + language + ".png");
    shoot("session_ended_settings_960" + language + ".png", {960, 640});
    change([](ui::VeltoApp& a) { a.view = ui::MainView::Week; });
    // A start that names a drafts file of an earlier end and finds the session over: the expiry
    // joins the notice that names the file.
    change([&](ui::VeltoApp& a) {
      a.notice.reset();
      a.drafts_files_sentence =
          ui::fill_text(ui::kDraftsWrittenAtExitNotice.pick(persian),
                        "/home/sara/.local/share/velto/velto-unsaved-drafts-2025-12-05-221530.json");
      ui::show_notice(a, a.drafts_files_sentence, ui::NoticeKind::Failure);
      ui::show_notice(a, ui::api_error_message("refresh_token_invalid", persian),
                      ui::NoticeKind::SessionEnded);
    });
    shoot("notice_drafts_file_session_ended" + language + ".png");
    shoot("notice_drafts_file_session_ended_960" + language + ".png", {960, 640});
    change([](ui::VeltoApp& a) { a.drafts_files_sentence.clear(); });
  }
}

// The could-not-save notice while typed lines wait for their field, its longest form, and the
// notice quoting lines whose record is gone (two short ones, and one of thousands of letters
// that scrolls inside the banner), on the week page in both window sizes.
TEST_F(ShellGallery, TheCouldNotSaveNoticeWithLinesWaiting) {
  for (const bool persian : {false, true}) {
    in_look(persian, false);
    build_guest();
    change([&](ui::VeltoApp& a) {
      ui::show_notice(a, std::string(ui::kCouldNotSaveLinesWaitNotice.pick(persian)),
                      ui::NoticeKind::Failure);
    });
    const std::string language = persian ? "_fa_dark" : "_en_light";
    shoot("notice_lines_wait" + language + ".png");
    shoot("notice_lines_wait_960" + language + ".png", {960, 640});
    // A refused Daily Hours change whose dialog the person closed: the refusal, and where the
    // change is kept.
    change([&](ui::VeltoApp& a) {
      ui::show_notice(a,
                      std::string(ui::kCouldNotSaveNotice.pick(persian)) + " " +
                          std::string(ui::kDailyHoursDraftSetAsideNotice.pick(persian)),
                      ui::NoticeKind::Drafts);
    });
    shoot("notice_hours_set_aside" + language + ".png");
    shoot("notice_hours_set_aside_960" + language + ".png", {960, 640});
    // Two lines whose goal is gone, quoted.
    change([&](ui::VeltoApp& a) {
      std::string quoted;
      for (const char* line : {persian ? "خرید کفش دو برای مسابقه" : "Buy running shoes for the race",
                               persian ? "تمرین سه بار در هفته" : "Train three times a week"}) {
        if (!quoted.empty()) quoted += ui::kQuotedLinesSeparator.pick(persian);
        quoted +=
            std::string(ui::kQuoteOpen.pick(persian)) + line + std::string(ui::kQuoteClose.pick(persian));
      }
      ui::show_notice(a, ui::fill_text(ui::kLinesRecordGoneNotice.pick(persian), quoted),
                      ui::NoticeKind::Failure);
    });
    shoot("notice_lines_gone" + language + ".png");
    shoot("notice_lines_gone_960" + language + ".png", {960, 640});
    // A typed line of 15,000 letters, quoted: the banner keeps to a third of the window and its
    // ✕ in sight, at the line's start and scrolled to its end.
    change([&](ui::VeltoApp& a) {
      std::string line;
      while (line.size() < (persian ? 30'000u : 15'000u))
        line += persian ? "تمرین سه بار در هفته " : "Train three times a week ";
      ui::show_notice(a,
                      ui::fill_text(ui::kLinesRecordGoneNotice.pick(persian),
                                    std::string(ui::kQuoteOpen.pick(persian)) + line +
                                        std::string(ui::kQuoteClose.pick(persian))),
                      ui::NoticeKind::Failure);
    });
    for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
      const std::string width = std::to_string(static_cast<int>(size.width));
      ui::gtk::OffscreenWindow offscreen(harness_.app(), size);
      ui::Window& w = offscreen.window();
      ui::mount_velto_app(w, entity_);
      w.draw();
      for (const std::string at : {"_start_", "_end_"}) {
        SCOPED_TRACE(width + at + language);
        const ui::Bounds banner = *w.bounds_of("notice-banner");
        const ui::Bounds dismiss = *w.bounds_of("dismiss-banner");
        EXPECT_LE(banner.height, size.height / 3);
        EXPECT_EQ(dismiss.intersect(banner), dismiss);
        EXPECT_EQ(w.find("dismiss-banner")->visible(), dismiss);
        if (at == "_end_") {
          // The notice's last line is drawn, at the bottom of the part in sight.
          const ui::LayoutNode* box = w.find("notice-text");
          ASSERT_NE(box, nullptr);
          const auto leaf = static_cast<int>(box + 1 - w.layout().nodes.data());
          const float padding = box->style().padding.bottom.resolve(std::nullopt).value_or(0);
          bool drawn = false;
          for (const ui::gtk::DrawnText& d : ui::gtk::drawn_texts(w, offscreen.text_system())) {
            if (d.node != leaf) continue;
            drawn = !d.lines.empty();
            ASSERT_TRUE(drawn);
            EXPECT_NEAR(d.lines.back().bottom(), d.box.bottom(), 0.5f);
            EXPECT_NEAR(d.box.bottom(), box->visible().bottom() - padding, 0.5f);
          }
          EXPECT_TRUE(drawn);
        }
        EXPECT_TRUE(offscreen.save_png(
            ui::gtk::test::output_path("notice_long_line" + at + width + language + ".png")));
        // To the end, as far as the lines known after each frame reach.
        for (int frame = 0; frame < 8; ++frame) {
          const ui::LayoutNode* box = w.find("notice-text");
          ASSERT_NE(box, nullptr);
          if (box->scroll_offset.y + box->bounds.height >= box->content_size.height - 0.5f) break;
          w.scroll(box->bounds.center(), 0, 100000);
          EXPECT_TRUE(offscreen.render_pixels().has_value());
        }
      }
    }
  }
}

// A paste too long for quick capture, refused: the field stays empty and the banner says why,
// with the numbers in the interface's digits, in both window sizes.
TEST_F(ShellGallery, APasteRefusedForItsLength) {
  for (const bool persian : {false, true}) {
    in_look(persian, true);
    build_guest();
    auto clipboard = std::make_shared<ui::FakeClipboard>(harness_.app().foreground());
    clipboard->set_contents(std::string(2'000'000, 'x'));
    app().quick_capture_input.update(
        [&](ui::TextInput& t, ui::TextInputContext& cx) { ui::on_text_input_paste(t, cx, *clipboard); });
    settle();
    EXPECT_EQ(text_of(app().quick_capture_input), "");
    ASSERT_TRUE(app().notice.has_value());
    EXPECT_EQ(*app().notice,
              ui::paste_too_long_notice(ui::kTextInputMaxPastedChars, 2'000'000, persian, !persian));
    const std::string language = persian ? "_fa_dark" : "_en_light";
    shoot("notice_paste_too_long" + language + ".png");
    shoot("notice_paste_too_long_960" + language + ".png", {960, 640});
  }
}

// Onboarding's last step after its end was refused (another program holds the file): the
// could-not-save notice between the top bar and the step, and a refused paste's notice on the
// sign-in form, in both window sizes.
TEST_F(ShellGallery, OnboardingWithANotice) {
  for (const bool persian : {false, true}) {
    in_look(persian, true);
    start_.stage = "onboarding";
    start_.onboarding_step = "3";
    build();
    settle();
    give_up_quickly();
    hold_store_elsewhere();
    with_app([](ui::VeltoApp& a, ui::AppContext& cx) { ui::finish_onboarding(a, cx); });
    settle();
    release_store();
    ASSERT_EQ(app().stage, ui::AppStage::Onboarding);
    ASSERT_EQ(app().notice, std::string(ui::kCouldNotSaveNotice.pick(persian)));
    const std::string language = persian ? "_fa_dark" : "_en_light";
    shoot("onboarding_not_ended" + language + ".png");
    shoot("onboarding_not_ended_960" + language + ".png", {960, 640});
    change([&](ui::VeltoApp& a) {
      ui::show_notice(a,
                      ui::paste_too_long_notice(ui::kTextInputMaxPastedChars, 2'000'000, persian, !persian),
                      ui::NoticeKind::PasteRefused);
      a.auth_tab = ui::AuthTab::EmailSignIn;
    });
    shoot("onboarding_paste_refused_960" + language + ".png", {960, 640});
  }
}

// The notices of a sign-out's and a sign-in's store step that failed (with the store's error as it
// reads when another program holds the file), on the week page in both window sizes.
TEST_F(ShellGallery, StoreStepFailureNotices) {
  for (const bool persian : {false, true}) {
    in_look(persian, false);
    build_guest();
    const std::string language = persian ? "_fa_dark" : "_en_light";
    for (const auto& [name, text] : {std::pair{"signed_out", &ui::kSignedOutAccountNotNoted},
                                     std::pair{"signed_in", &ui::kSignedInAccountNotNoted}}) {
      change([&, text = text](ui::VeltoApp& a) {
        ui::show_notice(a, ui::fill_text(text->pick(persian), "database is locked"), ui::NoticeKind::Failure);
      });
      shoot(std::string("notice_account_not_noted_") + name + language + ".png");
      shoot(std::string("notice_account_not_noted_") + name + "_960" + language + ".png", {960, 640});
    }
  }
}

// The banner of a close that waits for the saves (the window's own and the system's), the notice
// of a close called off, and that of a close that stayed for refused typed changes, in both
// window sizes.
TEST_F(ShellGallery, ClosingNoticesInBothSizes) {
  for (const bool persian : {false, true}) {
    in_look(persian, false);
    build_guest();
    const std::string language = persian ? "_fa_dark" : "_en_light";
    change([](ui::VeltoApp& a) { a.close = ui::WindowClose::ForPerson; });
    shoot("notice_closing" + language + ".png");
    shoot("notice_closing_960" + language + ".png", {960, 640});
    change([](ui::VeltoApp& a) { a.close = ui::WindowClose::ForSystem; });
    shoot("notice_closing_signal_960" + language + ".png", {960, 640});
    change([&](ui::VeltoApp& a) {
      a.close = ui::WindowClose::Open;
      ui::show_notice(a, std::string(ui::kCloseCalledOffNotice.pick(persian)), ui::NoticeKind::Done);
    });
    shoot("notice_close_called_off_960" + language + ".png", {960, 640});
    // A close that stayed for refused typed changes: the count and the offer to close without them.
    change([&](ui::VeltoApp& a) {
      ui::show_notice(a, ui::fill_text(ui::kDraftsKeptAtCloseNotice.pick(3, persian), persian ? "۳" : "3"),
                      ui::NoticeKind::DraftsAtClose);
    });
    shoot("notice_drafts_kept_at_close" + language + ".png");
    shoot("notice_drafts_kept_at_close_960" + language + ".png", {960, 640});
    // The same where one of them would be refused by its form's Save as it stands: what to mend.
    change([&](ui::VeltoApp& a) {
      ui::show_notice(
          a,
          ui::fill_text(ui::fill_text(ui::kDraftsToMendAtCloseNotice.pick(2, persian), persian ? "۲" : "2"),
                        ui::kEditorDateInvalid.pick(persian)),
          ui::NoticeKind::DraftsAtClose);
    });
    shoot("notice_drafts_to_mend_at_close_960" + language + ".png", {960, 640});
    change([](ui::VeltoApp& a) {
      a.close = ui::WindowClose::ForPerson;
      a.stage = ui::AppStage::Onboarding;
      a.onboarding_step = 1;
    });
    shoot("notice_closing_onboarding_960" + language + ".png", {960, 640});
  }
}

// Texts that end in "…" in the frame: the one-line texts under elements whose id starts with
// `prefix` whose shown form measures wider than the box they were given, each with both widths.
std::vector<std::string> cut_texts(ui::Window& w, std::string_view prefix) {
  std::vector<std::string> out;
  const ui::LayoutTree& tree = w.layout();
  for (const ui::LayoutNode& n : tree.nodes) {
    if (n.element->kind() != ui::ElementKind::Text) continue;
    bool under = false;
    for (int up = n.parent; up >= 0 && !under; up = tree.nodes[static_cast<size_t>(up)].parent) {
      under = tree.nodes[static_cast<size_t>(up)].element->element_id().starts_with(prefix);
    }
    if (!under) continue;
    const ui::TextStyle style = tree.text_style(n);
    if (!style.ellipsis) continue;
    const float natural = w.text_system().measure(n.shown_text(), style, std::nullopt).width;
    if (natural > n.bounds.width + 0.5f) {
      out.push_back(n.shown_text() + " (" + std::to_string(natural) + " px in " +
                    std::to_string(n.bounds.width) + ")");
    }
  }
  return out;
}

// In both languages and both window sizes, no label of the month's cells and weekday row or of
// the week's day cards is cut: at the default size the pills show the count and the hours; in the
// smallest window the pills show the count alone and the weekdays all their short names. The
// Persian settings page and month view for review.
TEST_F(ShellGallery, MonthAndWeekLabelsTakeTheirShortFormsBeforeTheyAreCut) {
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "Persian" : "English");
    in_look(persian, true);
    build_guest();
    std::string busy_day;
    change([&](ui::VeltoApp& a) {
      // Today with an hour and a half in one item, and a day of the same month with twelve.
      PlannerItem one;
      one.id = "one";
      one.title = persian ? "مطالعه" : "Reading";
      one.scheduled_date = a.today;
      one.duration_minutes = 90;
      a.items.push_back(one);
      busy_day = a.today.substr(0, 8) + (a.today.substr(8) == "20" ? "21" : "20");
      for (int i = 0; i < 12; ++i) {
        PlannerItem more = one;
        more.id = "more-" + std::to_string(i);
        more.scheduled_date = busy_day;
        more.duration_minutes = 95;
        a.items.push_back(more);
      }
      ui::plan_lists_edited(a);
    });
    const std::string twelve = persian ? "۱۲" : "12";
    for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
      const bool small = size.width < 1000;
      SCOPED_TRACE(size.width);
      for (const ui::MainView view : {ui::MainView::Month, ui::MainView::Week, ui::MainView::Settings}) {
        if (small && view == ui::MainView::Settings) continue;
        change([&](ui::VeltoApp& a) { a.view = view; });
        ui::gtk::OffscreenWindow offscreen(harness_.app(), size);
        ui::Window& w = offscreen.window();
        ui::mount_velto_app(w, entity_);
        w.draw();
        if (view == ui::MainView::Month) {
          const std::string busy_pill = w.text_of("mo-pill-" + busy_day).value_or("");
          EXPECT_EQ(busy_pill, small ? twelve : twelve + " · " + (persian ? "۱۹ س" : "19h"));
          const std::string today_pill = w.text_of("mo-pill-" + app().today).value_or("");
          EXPECT_EQ(today_pill.find("·") == std::string::npos, small) << today_pill;
          EXPECT_EQ(cut_texts(w, "mo-pill-"), std::vector<std::string>{});
          EXPECT_EQ(cut_texts(w, "mo-wd-"), std::vector<std::string>{});
          if (small) {
            for (int d = 0; d < 7; ++d) {
              const int weekday = (6 - 1 + d) % 7 + 1;  // the default week starts on Saturday
              EXPECT_EQ(w.text_of("mo-wd-" + std::to_string(d)),
                        std::string(calendar_text::weekday_short(weekday, !persian)));
            }
          }
        }
        if (view == ui::MainView::Week) {
          ASSERT_TRUE(w.find("day-name"));
          EXPECT_EQ(cut_texts(w, "day-name"), std::vector<std::string>{});
        }
        if (persian && !small && view != ui::MainView::Week) {
          const char* name = view == ui::MainView::Month ? "shell_fa_month.png" : "shell_fa_settings.png";
          EXPECT_TRUE(offscreen.save_png(ui::gtk::test::output_path(name)));
        }
        if (small && view == ui::MainView::Month) {
          EXPECT_TRUE(offscreen.save_png(ui::gtk::test::output_path(
              std::string("shell_960_month_labels") + (persian ? "_fa_dark.png" : "_en_light.png"))));
        }
        if (persian && view == ui::MainView::Settings) {
          // The page's end, with the version line and the calendar file buttons.
          const ui::Bounds page = *w.bounds_of("main-scroll-viewport");
          w.scroll(page.center(), 0, 100000);
          w.draw();
          EXPECT_TRUE(offscreen.save_png(ui::gtk::test::output_path("shell_fa_settings_end.png")));
        }
      }
    }
  }
}

// A load pill whose whole label fits its cell in a window of the default size shows the count
// and the hours, in both languages, the Persian one with its roomier separator and wider digits
// included: three items of 195 minutes as well as the days beside it.
TEST_F(ShellGallery, LoadPillsThatFitTheirCellsKeepTheirHours) {
  for (const bool persian : {false, true}) {
    SCOPED_TRACE(persian ? "Persian" : "English");
    in_look(persian, true);
    build_guest();
    change([&](ui::VeltoApp& a) {
      a.view = ui::MainView::Month;
      a.items.clear();
      const std::pair<const char*, std::vector<int32_t>> days[] = {
          {"2025-12-09", {45, 45}}, {"2025-12-10", {65, 65, 65}}, {"2025-12-11", {60, 50, 50, 50}}};
      for (const auto& [date, minutes] : days) {
        for (const int32_t m : minutes) {
          PlannerItem item;
          item.id = std::string(date) + "-" + std::to_string(a.items.size());
          item.title = persian ? "مطالعه" : "Reading";
          item.scheduled_date = date;
          item.duration_minutes = m;
          a.items.push_back(item);
        }
      }
      ui::plan_lists_edited(a);
    });
    ui::gtk::OffscreenWindow offscreen(harness_.app(), {1240, 800});
    ui::Window& w = offscreen.window();
    ui::mount_velto_app(w, entity_);
    w.draw();
    EXPECT_EQ(w.text_of("mo-pill-2025-12-09"), persian ? "۲ · ۱.۵ س" : "2 · 1.5h");
    EXPECT_EQ(w.text_of("mo-pill-2025-12-10"), persian ? "۳ · ۳.۳ س" : "3 · 3.3h");
    EXPECT_EQ(w.text_of("mo-pill-2025-12-11"), persian ? "۴ · ۳.۵ س" : "4 · 3.5h");
    EXPECT_EQ(cut_texts(w, "mo-pill-"), std::vector<std::string>{});
    for (const char* date : {"2025-12-09", "2025-12-10", "2025-12-11"}) {
      const ui::Bounds pill = *w.bounds_of(std::string("mo-pill-") + date);
      const ui::Bounds cell = *w.bounds_of(std::string("mcell-") + date);
      EXPECT_GE(pill.x, cell.x);
      EXPECT_LE(pill.right(), cell.right());
    }
    EXPECT_TRUE(offscreen.save_png(ui::gtk::test::output_path(std::string("shell_month_pills") +
                                                              (persian ? "_fa_dark.png" : "_en_light.png"))));
  }
}

// Failures in the danger colours: the sign-in and profile messages of the settings page and
// a failed sync's card on the week view, in both looks and both window sizes.
TEST_F(ShellGallery, FailedMessagesInTheDangerColours) {
  for (const bool persian : {false, true}) {
    change_prefs([&](AppPreferences& p) {
      p.locale = persian ? Locale::Fa : Locale::En;
      p.theme_mode = persian ? ThemeMode::Dark : ThemeMode::Light;
    });
    build_guest();
    change([&](ui::VeltoApp& a) {
      a.view = ui::MainView::Settings;
      a.auth_tab = ui::AuthTab::EmailSignIn;
      ui::show_profile_message(a,
                               persian ? "لطفاً نام نمایشی خود را وارد کنید." : "Please enter a display name.",
                               ui::MessageTone::Failure);
      ui::show_auth_message(a, "error sending request for url (https://api.velto.invalid/v1/auth/login)",
                            ui::MessageTone::Failure);
    });
    const std::string look = persian ? "_fa_dark.png" : "_en_light.png";
    for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
      const std::string width = std::to_string(static_cast<int>(size.width));
      shoot("failed_settings_" + width + look, size);
    }
    change([](ui::VeltoApp& a) {
      a.view = ui::MainView::Week;
      a.sync_status = ui::SyncStatus::failed("offline");
    });
    for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
      const std::string width = std::to_string(static_cast<int>(size.width));
      shoot("failed_sync_week_" + width + look, size);
    }
  }
}

// The boards page with a board name of 300 letters beside two short ones, and the week with
// today reduced at a capacity of five hours, in both looks and both window sizes.
TEST_F(ShellGallery, ALongBoardNameAndAReducedDay) {
  for (const bool persian : {false, true}) {
    change_prefs([&](AppPreferences& p) {
      p.locale = persian ? Locale::Fa : Locale::En;
      p.calendar_system = persian ? CalendarSystem::Jalali : CalendarSystem::Gregorian;
      p.numeral_system = persian ? NumeralSystem::Persian : NumeralSystem::Latin;
      p.theme_mode = persian ? ThemeMode::Dark : ThemeMode::Light;
      p.daily_capacity_minutes = 300;
    });
    build_guest();
    change([&](ui::VeltoApp& a) {
      const std::string word = persian ? "برنامه " : "Planning ";
      std::string long_name;
      while (long_name.size() < 300) long_name += word;
      const std::string names[] = {long_name, persian ? "خانه" : "Home", persian ? "کار" : "Work"};
      int64_t order = 0;
      for (const std::string& name : names) {
        Board board;
        board.id = "board-" + std::to_string(order);
        board.title = name;
        board.sort_order = order++;
        a.boards.push_back(board);
      }
      BusyDay reduced;
      reduced.id = "busy-today";
      reduced.date = a.today;
      reduced.level = BusyLevel::Reduced;
      reduced.available_minutes = 150;
      a.busy_days.push_back(reduced);
      ui::plan_lists_edited(a);
    });
    const std::string look = persian ? "_fa_dark.png" : "_en_light.png";
    for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
      const std::string width = std::to_string(static_cast<int>(size.width));
      change([](ui::VeltoApp& a) { a.view = ui::MainView::Boards; });
      shoot("long_board_name_" + width + look, size);
      // The week scrolled down to its day cards.
      change([](ui::VeltoApp& a) { a.view = ui::MainView::Week; });
      ui::gtk::OffscreenWindow offscreen(harness_.app(), size);
      ui::Window& w = offscreen.window();
      ui::mount_velto_app(w, entity_);
      w.draw();
      const ui::Bounds column = *w.bounds_of("main-scroll-viewport");
      w.scroll(column.center(), 0, w.bounds_of("day-" + app().today)->y - column.y - 16);
      w.draw();
      EXPECT_TRUE(offscreen.save_png(ui::gtk::test::output_path("reduced_day_" + width + look)));
    }
  }
}

// A notice that comes while the column is scrolled to its end: the week with a notice and the
// wrap-up saved from the bottom of its page, in both looks and both window sizes.
TEST_F(ShellGallery, NoticesOverAScrolledColumn) {
  for (const bool persian : {false, true}) {
    in_look(persian, true);
    build_guest();
    const std::string look = persian ? "_fa_dark.png" : "_en_light.png";
    for (const ui::Size size : {ui::Size{1240, 800}, ui::Size{960, 640}}) {
      const std::string width = std::to_string(static_cast<int>(size.width));
      for (const ui::MainView view : {ui::MainView::Week, ui::MainView::WrapUp}) {
        change([&](ui::VeltoApp& a) {
          a.view = view;
          a.notice.reset();
        });
        ui::gtk::OffscreenWindow offscreen(harness_.app(), size);
        ui::Window& w = offscreen.window();
        ui::mount_velto_app(w, entity_);
        w.draw();
        w.scroll(w.bounds_of("main-scroll-viewport")->center(), 0, 100000);
        w.draw();
        change([&](ui::VeltoApp& a) {
          ui::show_notice(a,
                          std::string(view == ui::MainView::Week ? ui::kCloseCalledOffNotice.pick(persian)
                                                                 : ui::kWrapUpSavedNotice.pick(persian)),
                          ui::NoticeKind::Done);
        });
        w.draw();
        const std::string name =
            view == ui::MainView::Week ? "notice_scrolled_week_" : "notice_scrolled_wrapup_";
        EXPECT_TRUE(offscreen.save_png(ui::gtk::test::output_path(name + width + look)));
      }
    }
  }
}

TEST_F(ShellGallery, SplashAt300msLightAndDark) {
  for (const bool dark : {false, true}) {
    change_prefs([&](AppPreferences& p) {
      p.locale = dark ? Locale::Fa : Locale::En;
      p.theme_mode = dark ? ThemeMode::Dark : ThemeMode::Light;
    });
    start_.stage = "splash";
    build();
    change([](ui::VeltoApp& a) { a.splash_elapsed_ms = 300; });
    const Pixels px = shoot(dark ? "splash_300_dark.png" : "splash_300_light.png");
    const ui::SplashColors colors = ui::splash_colors(dark);
    EXPECT_TRUE(near(px.at(20, 200), rgba8(colors.background))) << describe(px.at(20, 200));
    // The outer halo (198.55 px across at 300 ms) tints the background around the logo.
    const auto halo = px.at(620 - 85, 400);
    EXPECT_FALSE(near(halo, rgba8(colors.background), 2)) << describe(halo);
  }
}

}  // namespace
}  // namespace velto::test
