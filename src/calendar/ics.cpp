#include "calendar/ics.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "calendar/dates.hpp"
#include "calendar/ics_zone.hpp"
#include "calendar/regex.hpp"
#include "calendar/text_scan.hpp"
#include "core/clock.hpp"
#include "core/uuid.hpp"

namespace velto {
namespace {

constexpr int32_t kLastMinute = 1439;
constexpr int32_t kMinEventDuration = 15;
constexpr int32_t kMaxEventDuration = 720;
constexpr int32_t kDefaultDuration = 45;
// Zone lookups kept per import; further names are read again each time they occur.
constexpr size_t kMaxCachedZones = 64;

// Trimming and blank tests use Unicode White_Space, as every other text of the planner
// does: a title of no-break or ideographic spaces is as blank as one of plain spaces.
std::string_view trim(std::string_view s) { return trim_white_space(s); }

bool is_blank(std::string_view s) { return trim(s).empty(); }

// Whether the text holds four characters or more (code points; a byte that belongs to no
// well-formed sequence counts as one). Four characters take at most sixteen bytes.
bool at_least_four_characters(std::string_view s) {
  if (s.size() < 4) return false;
  const std::string head = make_valid_utf8(s.substr(0, 16));
  size_t count = 0;
  for (char c : head) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count >= 4;
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Replaces every byte that does not belong to a well-formed UTF-8 sequence with U+FFFD,
// so imported texts are always valid UTF-8 for the JSON form of the record.
std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t run = 0;  // start of the well-formed bytes not yet copied
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
      len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      len = 3;
      if (c == 0xe0) lo = 0xa0;
      if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      len = 4;
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;
    }
    bool ok = len > 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      ok = k == 1 ? (cc >= lo && cc <= hi) : (cc >= 0x80 && cc <= 0xbf);
    }
    if (ok) {
      i += len;
      continue;
    }
    out.append(s.substr(run, i - run));
    out.append("\xef\xbf\xbd");
    run = ++i;
  }
  out.append(s.substr(run));
  return out;
}

// ---- Writing ----

// Appends one content line with its CR LF. Lines are written whole, never folded: texts
// reach here escaped, so no control character can break a line early.
void append_line(std::string& out, std::string_view line) {
  out.append(line);
  out.append("\r\n");
}

std::string date_digits(const CivilDate& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", static_cast<int>(d.year), static_cast<int>(d.month),
                static_cast<int>(d.day));
  return buf;
}

std::string hhmm00(int32_t minute) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d00", static_cast<int>(minute / 60), static_cast<int>(minute % 60));
  return buf;
}

std::string utc_stamp(int64_t unix_ms) {
  const CivilTime t = utc_time_at(unix_ms);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld%02d%02dT%02d%02d%02dZ", static_cast<long long>(t.year), t.month, t.day,
                t.hour, t.minute, t.second);
  return buf;
}

bool has_control(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return is_control(static_cast<unsigned char>(c)); });
}

void append_event(std::string& out, const PlannerItem& item, const CivilDate& date, const std::string& stamp) {
  const std::string day = date_digits(date);
  append_line(out, "BEGIN:VEVENT");
  append_line(out, "UID:" + item.id + "@" + std::string(kIcsUidDomain));
  append_line(out, "DTSTAMP:" + stamp);
  if (item.start_minute) {
    const int64_t start = std::clamp<int64_t>(*item.start_minute, 0, kLastMinute);
    const int64_t length = std::max<int64_t>(item.duration_minutes, kMinEventDuration);
    const int64_t end = std::clamp<int64_t>(int64_t{*item.start_minute} + length, 0, kLastMinute);
    append_line(out, "DTSTART:" + day + "T" + hhmm00(static_cast<int32_t>(start)));
    append_line(out, "DTEND:" + day + "T" + hhmm00(static_cast<int32_t>(end)));
  } else {
    append_line(out, "DTSTART;VALUE=DATE:" + day);
    const CivilDate next = gregorian_from_day_number(day_number(date) + 1);
    // The last day of the readable calendar has no next day to name; an all-day event
    // without DTEND lasts that one day.
    if (next.year <= kMaxReadableYear) append_line(out, "DTEND;VALUE=DATE:" + date_digits(next));
  }
  append_line(out, "SUMMARY:" + ics_escape_text(item.title));
  if (item.notes && !is_blank(*item.notes)) append_line(out, "DESCRIPTION:" + ics_escape_text(*item.notes));
  append_line(out, item.status == ItemStatus::Done ? "STATUS:COMPLETED" : "STATUS:CONFIRMED");
  append_line(out, "END:VEVENT");
}

// ---- Reading ----

// A start or end as the item will hold it: local date text and an optional minute.
struct EventTime {
  std::string date;
  std::optional<int32_t> minute;
};

struct EventState {
  std::string summary;
  std::optional<std::string> description;
  std::optional<EventTime> start;
  std::optional<EventTime> end;
  bool completed = false;
  bool cancelled = false;
  uint64_t nested = 0;  // depth of components (alarms and others) inside the event
};

// The parts of one content line: NAME;PARAM=VALUE;...:value.
struct ContentLine {
  std::string name;  // upper case
  std::string_view params;
  std::string_view value;
};

// Splits at the first ":" outside a double-quoted parameter value; a line whose quotes
// never close is split at its first ":".
std::optional<ContentLine> split_content_line(std::string_view line) {
  size_t colon = std::string_view::npos;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string_view::npos) colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view head = line.substr(0, colon);
  std::string_view params;
  if (const size_t semi = head.find(';'); semi != std::string_view::npos) {
    params = head.substr(semi + 1);
    head = head.substr(0, semi);
  }
  ContentLine out;
  for (char c : trim(head)) out.name.push_back(ascii_upper(c));
  out.params = params;
  out.value = line.substr(colon + 1);
  return out;
}

// The value of one parameter (TZID=...), quotes removed; none when absent.
std::optional<std::string_view> parameter(std::string_view params, std::string_view wanted) {
  size_t i = 0;
  while (i <= params.size()) {
    bool quoted = false;
    size_t j = i;
    while (j < params.size() && (quoted || params[j] != ';')) {
      if (params[j] == '"') quoted = !quoted;
      ++j;
    }
    const std::string_view param = params.substr(i, j - i);
    if (const size_t eq = param.find('='); eq != std::string_view::npos && iequals(trim(param.substr(0, eq)), wanted)) {
      std::string_view v = trim(param.substr(eq + 1));
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      return trim(v);
    }
    i = j + 1;
  }
  return std::nullopt;
}

class ZoneCache {
 public:
  const ZoneRules* find(std::string_view name) {
    if (auto it = zones_.find(name); it != zones_.end()) return it->second ? &*it->second : nullptr;
    std::optional<ZoneRules> rules = ZoneRules::load(name);
    if (zones_.size() < kMaxCachedZones) {
      auto [it, inserted] = zones_.emplace(std::string(name), std::move(rules));
      return it->second ? &*it->second : nullptr;
    }
    overflow_ = std::move(rules);
    return overflow_ ? &*overflow_ : nullptr;
  }

 private:
  std::map<std::string, std::optional<ZoneRules>, std::less<>> zones_;
  std::optional<ZoneRules> overflow_;
};

// Local date and minute of a Unix instant, in the process time zone; none when the local
// date falls outside the readable years.
std::optional<EventTime> local_event_time(int64_t unix_seconds) {
  const CivilTime t = local_time_at(unix_seconds * 1000);
  if (t.year < kMinReadableYear || t.year > kMaxReadableYear) return std::nullopt;
  const CivilDate d{static_cast<int32_t>(t.year), t.month, t.day};
  return EventTime{format_ymd(d), t.hour * 60 + t.minute};
}

// Reads a DTSTART or DTEND: a UTC time ("Z") is moved to local time; a time with a TZID
// the zone database knows is moved from that zone to local time; any other time is local
// wall time already. None when the value does not read.
std::optional<EventTime> read_event_time(const ContentLine& line, ZoneCache& zones) {
  auto parsed = parse_ics_datetime(line.value);
  if (!parsed) return std::nullopt;
  EventTime wall{parsed->date, parsed->minute};
  if (!parsed->minute) return wall;
  const auto date = parse_ymd(parsed->date);
  if (!date) return wall;  // not a real date: left for the event check to refuse
  const int64_t wall_seconds = (day_number(*date) - day_number(CivilDate{1970, 1, 1})) * 86400 +
                               int64_t{*parsed->minute} * 60;
  const std::string_view value = trim(line.value);
  if (!value.empty() && value.back() == 'Z') {
    if (auto local = local_event_time(wall_seconds)) return local;
    return std::nullopt;
  }
  if (auto tzid = parameter(line.params, "TZID"); tzid && !tzid->empty()) {
    if (const ZoneRules* zone = zones.find(*tzid)) {
      if (auto local = local_event_time(zone->wall_to_unix(wall_seconds))) return local;
      return std::nullopt;
    }
  }
  return wall;
}

// Whole minutes from start to end, or none when the end does not come after the start.
std::optional<int64_t> minutes_between(const EventTime& start, const EventTime& end) {
  if (!start.minute || !end.minute) return std::nullopt;
  int64_t diff = int64_t{*end.minute} - *start.minute;
  const auto start_date = parse_ymd(start.date);
  const auto end_date = parse_ymd(end.date);
  if (start_date && end_date) diff += (day_number(*end_date) - day_number(*start_date)) * 1440;
  if (diff <= 0) return std::nullopt;
  return diff;
}

class EventReader {
 public:
  EventReader(const std::optional<std::string>& owner, int64_t now_ms,
              const std::function<bool(PlannerItem&&)>& take)
      : owner_(owner), now_ms_(now_ms), take_(take) {}

  // The sink refused an item: the rest of the text is not read.
  bool stopped() const { return stopped_; }
  size_t count() const { return count_; }

  void line(std::string_view line) {
    const std::string_view t = trim(line);
    if (in_event_ && iequals(t, "END:VEVENT")) {
      finish();
      in_event_ = false;
      return;
    }
    if (iequals(t, "BEGIN:VEVENT")) {
      event_ = EventState{};
      in_event_ = true;
      return;
    }
    if (!in_event_) return;
    auto content = split_content_line(line);
    if (!content) return;
    if (content->name == "BEGIN") {
      ++event_.nested;
      return;
    }
    if (content->name == "END") {
      if (event_.nested > 0) --event_.nested;
      return;
    }
    if (event_.nested > 0) return;
    property(*content);
  }

 private:
  void property(const ContentLine& c) {
    if (c.name == "DTSTART") {
      if (auto v = read_event_time(c, zones_)) event_.start = std::move(v);
    } else if (c.name == "DTEND") {
      if (auto v = read_event_time(c, zones_)) event_.end = std::move(v);
    } else if (c.name == "SUMMARY") {
      event_.summary = ics_unescape_text(c.value);
    } else if (c.name == "DESCRIPTION") {
      std::string d = ics_unescape_text(c.value);
      if (!is_blank(d)) event_.description = std::move(d);
    } else if (c.name == "STATUS") {
      const std::string_view s = trim(c.value);
      event_.completed = iequals(s, "COMPLETED");
      event_.cancelled = iequals(s, "CANCELLED");
    }
  }

  void finish() {
    const std::string summary = valid_utf8(event_.summary);
    const std::string_view title = trim(summary);
    if (title.empty() || !event_.start || event_.cancelled) return;
    const auto date = parse_ymd(event_.start->date);
    if (!date) return;

    int64_t duration = kDefaultDuration;
    if (event_.end) {
      if (auto minutes = minutes_between(*event_.start, *event_.end)) {
        duration = std::clamp<int64_t>(*minutes, kMinEventDuration, kMaxEventDuration);
      }
    }

    PlannerItem item;
    item.id = new_uuid_v7();
    item.owner_id = owner_;
    item.title = std::string(title);
    if (event_.description) item.notes = valid_utf8(*event_.description);
    item.kind = ItemKind::Event;
    item.status = event_.completed ? ItemStatus::Done : ItemStatus::Todo;
    item.scheduled_date = format_ymd(*date);
    item.start_minute = event_.start->minute;
    item.duration_minutes = static_cast<int32_t>(duration);
    item.is_pinned = false;
    item.priority = 0;
    item.sort_order = now_ms_ + static_cast<int64_t>(count_);
    if (event_.completed) item.completed_at = now_ms_;
    item.created_at = now_ms_;
    item.updated_at = now_ms_;
    item.version = 1;
    ++count_;
    if (!take_(std::move(item))) stopped_ = true;
  }

  const std::optional<std::string>& owner_;
  int64_t now_ms_;
  bool in_event_ = false;
  EventState event_;
  ZoneCache zones_;
  const std::function<bool(PlannerItem&&)>& take_;
  size_t count_ = 0;
  bool stopped_ = false;
};

// A guess of the number of events, so a large file does not move its items again and
// again while the list grows. No event takes fewer than about 64 bytes.
size_t expected_events(std::string_view text) {
  size_t count = 0;
  for (size_t at = text.find("END:VEVENT"); at != std::string_view::npos; at = text.find("END:VEVENT", at + 10)) {
    ++count;
  }
  return std::min(count, text.size() / 64);
}

}  // namespace

std::string ics_escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out.append("\\\\"); break;
      case ';': out.append("\\;"); break;
      case ',': out.append("\\,"); break;
      case '\n': out.append("\\n"); break;
      case '\r':
        // CR LF is one line break; a lone CR is one too.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out.append("\\n");
        break;
      case '\t': out.push_back(c); break;
      default:
        if (!is_control(static_cast<unsigned char>(c))) out.push_back(c);
        break;
    }
  }
  return out;
}

std::string ics_unescape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out.push_back(c);
      continue;
    }
    const char next = text[i + 1];
    switch (next) {
      case 'n':
      case 'N': out.push_back('\n'); ++i; break;
      case ',':
      case ';':
      case '\\': out.push_back(next); ++i; break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

std::optional<int32_t> parse_two_digits(std::string_view two) {
  if (two.size() != 2) return std::nullopt;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(two[1])) return std::nullopt;
  const int32_t low = two[1] - '0';
  if (two[0] == '+') return low;
  if (two[0] == '-') return -low;
  if (digit(two[0])) return (two[0] - '0') * 10 + low;
  return std::nullopt;
}

std::optional<IcsDateTime> parse_ics_datetime(std::string_view value) {
  std::string_view v = trim(value);
  while (!v.empty() && v.back() == 'Z') v.remove_suffix(1);
  if (v.size() < 8) return std::nullopt;
  for (size_t i = 0; i < 8; ++i) {
    if (v[i] < '0' || v[i] > '9') return std::nullopt;
  }
  IcsDateTime out;
  out.date.reserve(10);
  out.date.append(v.substr(0, 4)).append("-").append(v.substr(4, 2)).append("-").append(v.substr(6, 2));
  const size_t t = v.find('T');
  if (t == std::string_view::npos || !at_least_four_characters(v.substr(t + 1))) return out;
  const auto hours = parse_two_digits(v.substr(t + 1, 2));
  const auto minutes = parse_two_digits(v.substr(t + 3, 2));
  if (!hours || !minutes) return std::nullopt;
  if (*hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59) return out;
  out.minute = *hours * 60 + *minutes;
  return out;
}

std::string build_ics_calendar(std::span<const PlannerItem> items) {
  std::string out;
  append_line(out, "BEGIN:VCALENDAR");
  append_line(out, "VERSION:2.0");
  append_line(out, "PRODID:-//Velto//Velto Desktop Windows 1.0.0//EN");
  append_line(out, "CALSCALE:GREGORIAN");
  append_line(out, "METHOD:PUBLISH");
  const std::string stamp = utc_stamp(now_unix_ms());
  for (const PlannerItem& item : items) {
    if (item.status == ItemStatus::Cancelled || !item.scheduled_date || has_control(item.id)) continue;
    const auto date = parse_ymd(*item.scheduled_date);
    if (!date) continue;
    append_event(out, item, *date, stamp);
  }
  append_line(out, "END:VCALENDAR");
  return out;
}

size_t import_ics_each(std::string_view text, const std::optional<std::string>& owner_id,
                       const std::function<bool(PlannerItem&&)>& take) {
  EventReader reader(owner_id, now_unix_ms(), take);
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);

  // Physical lines end at LF (a CR before it is dropped); a line that starts with a space
  // or a tab continues the one before it.
  std::string logical;
  bool have_logical = false;
  size_t pos = 0;
  while (pos < text.size() && !reader.stopped()) {
    size_t lf = text.find('\n', pos);
    const size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    std::string_view physical = text.substr(pos, (lf == std::string_view::npos ? text.size() : lf) - pos);
    pos = next;
    while (!physical.empty() && physical.back() == '\r') physical.remove_suffix(1);
    if (have_logical && !physical.empty() && (physical.front() == ' ' || physical.front() == '\t')) {
      logical.append(physical.substr(1));
      continue;
    }
    if (have_logical) reader.line(logical);
    logical.assign(physical);
    have_logical = true;
  }
  if (have_logical && !reader.stopped()) reader.line(logical);
  return reader.count();
}

std::vector<PlannerItem> import_ics(std::string_view text, const std::optional<std::string>& owner_id) {
  std::vector<PlannerItem> items;
  items.reserve(expected_events(text));
  import_ics_each(text, owner_id, [&items](PlannerItem&& item) {
    items.push_back(std::move(item));
    return true;
  });
  return items;
}

bool ics_has_calendar(std::string_view text) {
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  // Content lines unfolded as the reader sees them: a physical line that starts with a space or
  // a tab continues the one before, so a calendar line can neither hide in a continuation nor be
  // missed when folded.
  std::string logical;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t lf = text.find('\n', pos);
    const size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view physical = text.substr(pos, end - pos);
    if (physical.ends_with('\r')) physical.remove_suffix(1);
    if (!physical.empty() && (physical.front() == ' ' || physical.front() == '\t')) {
      logical.append(physical.substr(1));
    } else {
      if (iequals(trim(logical), "BEGIN:VCALENDAR")) return true;
      logical.assign(physical);
    }
    if (lf == std::string_view::npos) break;
    pos = end + 1;
  }
  return iequals(trim(logical), "BEGIN:VCALENDAR");
}

}  // namespace velto
