// The quick pass for stored record text against the exact reader, on a table of damaged and
// unusual rows: the same record or the same error (message and position), and a load of a
// store holding such rows equals a load with the exact reader alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "records/plan_records.hpp"
#include "records/stored_record_reader.hpp"
#include "storage/entity_savers.hpp"
#include "storage/snapshot.hpp"
#include "storage/store/store_fixture.hpp"

namespace velto {
namespace {

// A complete planner item payload in compact form with every field present; most cases are built
// from it by replacing one fragment.
const std::string kItem =
    R"({"id":"a","ownerId":null,"title":"Tea","notes":null,"kind":"task","status":"todo",)"
    R"("scheduledDate":"2025-03-01","endDate":null,"startMinute":540,"durationMinutes":45,"dueAt":null,)"
    R"("reminderAt":null,"isPinned":false,"priority":1,"goalId":null,"boardId":null,"boardColumnId":null,)"
    R"("recurrenceRule":null,"sortOrder":3,"completedAt":null,"createdAt":17,"updatedAt":18,"version":1})";

// Replaces the first occurrence of from with to. A missing fragment fails the test, but the text
// is returned unchanged so the case still runs.
std::string with(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Checks one payload three ways. The quick pass must accept it exactly when quick_expected says
// so. When it does accept, the record must equal the exact reader's, and the ascii flag must be
// true exactly when no byte has the high bit set. Finally read_stored_record must give the same
// record, or the same error with the same text.
template <class R>
void expect_agree(const std::string& text, bool quick_expected) {
  SCOPED_TRACE(text);
  auto exact = read_from_text<R>(text);
  R quick{};
  bool ascii = false;
  EXPECT_EQ(read_plain_stored_record(text, quick, &ascii), quick_expected);
  if (quick_expected) {
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(quick, *exact);
    // Masking with 0x80 tests the high bit whether char is signed or not.
    EXPECT_EQ(ascii, std::ranges::none_of(text, [](char b) { return (b & 0x80) != 0; }));
  }
  auto stored = read_stored_record<R>(text);
  // An assertion here, so the error branch never reads an error that is absent.
  ASSERT_EQ(stored.has_value(), exact.has_value());
  if (exact) {
    EXPECT_EQ(*stored, *exact);
  } else {
    EXPECT_EQ(stored.error(), exact.error());
    EXPECT_EQ(stored.error().text(), exact.error().text());
  }
}

TEST(StoredRecordReader, DamagedAndUnusualRowsReadAsTheExactReaderReadsThem) {
  struct Case {
    std::string text;
    bool quick;  // the quick pass reads it
  };
  // The quick pass takes plain keys in any order, compact or spaced, with surrounding whitespace,
  // -0 and large integers. Escapes, nested values, bare arrays, the int64 maximum, duplicate or
  // missing keys, malformed or out-of-range numbers and trailing text are left to the exact
  // reader.
  const std::vector<Case> cases = {
      {kItem, true},
      {"  \n" + kItem + " \t\r\n", true},
      {R"({"id":"a","title":"چای با دوستان"})", true},
      {R"({ "id" : "a" , "title" : "x" , "startMinute" : -0 })", true},
      {R"({"title":"x","id":"a","priority":2147483647,"sortOrder":-922337203685477580})", true},
      // Unusual but readable: the exact reader decides.
      {with(kItem, R"("title":"Tea")", R"("title":"T\u00e9a \"hot\"")"), false},
      {with(kItem, R"("kind":"task",)", R"("kind":{"trip":null},)"), false},
      {with(kItem, R"("version":1)", R"("version":1,"extra":{"deep":[1,2,{"x":null}]})"), false},
      {R"(["a",null,"Tea"])", false},
      {with(kItem, R"("sortOrder":3)", R"("sortOrder":9223372036854775807)"), false},
      // Damaged: the exact reader's error.
      {with(kItem, R"("title":"Tea",)", R"("title":"Tea","title":"Again",)"), false},
      {with(kItem, R"("title":"Tea",)", ""), false},
      {with(kItem, R"("durationMinutes":45)", R"("durationMinutes":45.0)"), false},
      {with(kItem, R"("durationMinutes":45)", R"("durationMinutes":"45")"), false},
      {with(kItem, R"("durationMinutes":45)", R"("durationMinutes":045)"), false},
      {with(kItem, R"("durationMinutes":45)", R"("durationMinutes":4e1)"), false},
      {with(kItem, R"("durationMinutes":45)", R"("durationMinutes":2147483648)"), false},
      {with(kItem, R"("durationMinutes":45)", R"("durationMinutes":99999999999999999999)"), false},
      {with(kItem, R"("durationMinutes":45)", R"("durationMinutes":null)"), false},
      {with(kItem, R"("kind":"task")", R"("kind":"Task")"), false},
      {with(kItem, R"("isPinned":false)", R"("isPinned":fals)"), false},
      {with(kItem, R"("isPinned":false)", R"("isPinned":0)"), false},
      {with(kItem, R"("title":"Tea")",
            "\"title\":\"T\x01"
            "ea\""),
       false},
      {with(kItem, R"("title":"Tea")", R"("title":"T\x")"), false},
      {with(kItem, R"("title":"Tea")", R"("title":"\ud800")"), false},
      // Bytes outside ASCII in every place of an eight-byte word, ahead of the closing quote
      // (ill-formed UTF-8 among them: the store rejects such rows after this pass).
      {with(kItem, R"("title":"Tea")",
            "\"title\":\"T\x98"
            "a\""),
       true},
      {with(kItem, R"("title":"Tea")", "\"title\":\"Teapot \xd8\""), true},
      {with(kItem, R"("title":"Tea")",
            "\"title\":\"\xd8\xb1"
            "123456\""),
       true},
      {with(kItem, R"("title":"Tea")", "\"title\":\"1234567\xd8\xb1\""), true},
      {kItem + " x", false},
      {kItem + "}", false},
      {kItem.substr(0, kItem.size() - 1), false},
      {kItem.substr(0, 40), false},
      {with(kItem, R"(,"version":1)", R"(,"version":1,)"), false},
      {with(kItem, R"("id":"a",)", R"("id":"a",,)"), false},
      {with(kItem, R"("id":"a")", R"("id" "a")"), false},
      {"", false},
      {"null", false},
      {"{}", false},
      {std::string(200, '['), false},
      {"{\"id\":" + std::string(200, '[') + std::string(200, ']') + "}", false},
  };
  // Every case is read as a PlannerItem, including texts that are not items at all.
  for (const Case& c : cases) expect_agree<PlannerItem>(c.text, c.quick);

  // Lists, nested limits and enumerations of the other stored records.
  const std::string block =
      R"({"id":"b","title":"Focus","kind":"focus","isFixed":false,"weekdays":[1,2,3],"startMinute":480,)"
      R"("endMinute":540,"goalId":null,"colorToken":"mint","isEnabled":true,"sortOrder":0,"createdAt":0,)"
      R"("updatedAt":0,"version":1})";
  // For a weekday list, the quick pass reads the list and an empty one with a space inside. It
  // leaves 256, a negative value, a trailing comma, a missing comma and a null list to the exact
  // reader.
  expect_agree<DailyTimeBlock>(block, true);
  expect_agree<DailyTimeBlock>(with(block, "[1,2,3]", "[ ]"), true);
  expect_agree<DailyTimeBlock>(with(block, "[1,2,3]", "[1,256]"), false);
  expect_agree<DailyTimeBlock>(with(block, "[1,2,3]", "[1,-1]"), false);
  expect_agree<DailyTimeBlock>(with(block, "[1,2,3]", "[1,2,]"), false);
  expect_agree<DailyTimeBlock>(with(block, "[1,2,3]", "[1 2]"), false);
  expect_agree<DailyTimeBlock>(with(block, "[1,2,3]", "null"), false);
  // The quick pass declines an unknown level such as "very busy". It accepts an extra null label
  // but not a numeric one.
  const std::string busy = R"({"id":"busy-1","date":"2025-03-01","level":"busy","availableMinutes":60})";
  expect_agree<BusyDay>(busy, true);
  expect_agree<BusyDay>(with(busy, "\"busy\",", "\"very busy\","), false);
  expect_agree<BusyDay>(with(busy, "60", "60,\"label\":null"), true);
  expect_agree<BusyDay>(with(busy, "60", "60,\"label\":7"), false);
}

// The plain store fixture, with nothing added.
class StoredRowsTest : public testing::StoreTest {};

// A store holding damaged rows of every kind loads exactly as with the exact reader alone.
TEST_F(StoredRowsTest, ALoadOfDamagedRowsEqualsALoadWithTheExactReader) {
  // One payload of each kind: plain, escaped title, duplicate key, fractional number, unknown key,
  // trailing text, bytes that are not UTF-8, a high byte inside a title, and text that is not
  // JSON.
  const std::vector<std::string> payloads = {
      kItem,
      with(kItem, R"("title":"Tea")", R"("title":"T\u00e9a")"),
      with(kItem, R"("title":"Tea",)", R"("title":"Tea","title":"Again",)"),
      with(kItem, R"("durationMinutes":45)", R"("durationMinutes":45.0)"),
      with(kItem, R"("version":1)", R"("version":1,"later":[true])"),
      kItem + " x",
      "\xff\xfe",
      with(kItem, R"("title":"Tea")",
           "\"title\":\"T\x98"
           "a\""),
      "not json",
  };
  // Each payload goes in as a hex blob literal so its bytes reach the table unaltered. The ids are
  // row0, row1 and so on, with updated_at equal to the index.
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    testing::exec(
        store(),
        "INSERT INTO entities (entity_type, entity_id, payload_json, version, updated_at) VALUES "
        "('planner_items', 'row" +
            std::to_string(i) + "', X'" +
            [&] {
              std::string hex;
              for (unsigned char ch : payloads[i]) {
                // Two hex digits per byte, high nibble first; for example 0xD8 becomes "D8".
                static const char* d = "0123456789ABCDEF";
                hex += d[ch >> 4];
                hex += d[ch & 15];
              }
              return hex;
            }() +
            "', 1, " + std::to_string(i) + ")");
  }
  // Turns the blobs into text, so both loaders see stored record text rather than blobs.
  testing::exec(store(), "UPDATE entities SET payload_json = CAST(payload_json AS TEXT)");
  auto quick = load_snapshot(store());
  auto exact = load_snapshot_uncached(store());
  ASSERT_TRUE(quick && exact);
  EXPECT_EQ(*quick, *exact);
  // The other six rows are dropped by both loads alike.
  EXPECT_EQ(exact->items.size(), 3u);  // the plain row, the escaped title and the unknown key
}

}  // namespace
}  // namespace velto
