// The preferences kept under "app_prefs": defaults when nothing readable is stored.

#include <gtest/gtest.h>

#include <string>

#include "storage/prefs_store.hpp"
#include "storage/store/store_fixture.hpp"

namespace velto {
namespace {

using testing::exec;
using testing::single;

class PrefsTest : public testing::StoreTest {
 protected:
  // Writes raw text under the preferences key, so a test can store any content, readable or not.
  void store_text(const std::string& text) { ASSERT_TRUE(meta_set(store(), kMetaAppPrefs, text)); }
};

TEST_F(PrefsTest, NothingStoredGivesTheBuiltInDefaultAndWritesNothing) {
  auto prefs = load_prefs(store());
  ASSERT_TRUE(prefs.has_value());
  EXPECT_EQ(*prefs, builtin_app_preferences());
  EXPECT_EQ(prefs->locale, Locale::Fa);
  EXPECT_EQ(prefs->week_start_day, 6);
  // Loading the defaults writes no key, so meta_kv stays empty.
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM meta_kv"), "0");
}

TEST_F(PrefsTest, SaveReplacesTheWholeRecordAndReadsBack) {
  AppPreferences first;
  first.locale = Locale::En;
  first.guest_display_name = "Sara";
  AppPreferences second;
  second.theme_mode = ThemeMode::Dark;
  second.use_case.reset();
  ASSERT_TRUE(save_prefs(store(), first));
  ASSERT_TRUE(save_prefs(store(), second));
  // Two saves leave a single row, which holds the second record's text form.
  EXPECT_EQ(single(store(), "SELECT COUNT(*) FROM meta_kv WHERE key = 'app_prefs'"), "1");
  EXPECT_EQ(single(store(), "SELECT value FROM meta_kv WHERE key = 'app_prefs'"), app_preferences_to_text(second));
  EXPECT_EQ(load_prefs(store()), second);
}

TEST_F(PrefsTest, StoredTextThatDoesNotReadGivesTheDefaultAndIsLeftAlone) {
  AppPreferences english;
  english.locale = Locale::En;
  const std::string good = app_preferences_to_text(english);
  std::string out_of_range = good;
  // Replaces 16 characters, the exact length of "\"weekStartDay\":6", with the out-of-range value
  // 300.
  out_of_range.replace(out_of_range.find("\"weekStartDay\":6"), 16, "\"weekStartDay\":300");
  // The same values given by position in an array; the test expects it to read as the English
  // preferences.
  std::string as_array = "[\"en\",\"jalali\",\"light\",\"pinterest\",\"coral\",\"both\",false,true,true,true,true,"
                         "\"persian\",240,60,45,6,9,true,true]";
  struct Case {
    const char* name;
    std::string text;
    bool reads_as_english;
  };
  // Only the text with trailing white space and the array form read as the English preferences.
  // Every other case gives the built-in default.
  const Case cases[] = {
      {"empty object", "{}", false},
      {"empty text", "", false},
      {"trailing white space", good + "  \n\r\t\n", true},
      {"second object after it", good + "{}", false},
      {"comma after it", good + ",", false},
      {"array form", as_array, true},
      {"member out of range", out_of_range, false},
      {"not JSON", "prefs", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_text(c.text);
    auto prefs = load_prefs(store());
    ASSERT_TRUE(prefs.has_value());
    EXPECT_EQ(*prefs, c.reads_as_english ? english : builtin_app_preferences());
    // Whatever was stored stays as written and is not reset to the default.
    EXPECT_EQ(single(store(), "SELECT value FROM meta_kv WHERE key = 'app_prefs'"), c.text);
  }
}

TEST_F(PrefsTest, DatabaseFailureIsAnErrorNotTheDefault) {
  // With the table dropped, both load and save fail, so a database error is reported rather than
  // hidden behind the defaults.
  exec(store(), "DROP TABLE meta_kv");
  EXPECT_FALSE(load_prefs(store()).has_value());
  EXPECT_FALSE(save_prefs(store(), AppPreferences{}).has_value());
}

}  // namespace
}  // namespace velto
