/*
 * An account and sync backend built on FakeService's fallback hook: the constructor installs
 * answer() as the fallback, so scripts and route handlers still come first, and the destructor
 * stops the service before removing it. answer() holds this object's own mutex_ for the whole
 * request and routes by method and path: the auth endpoints work on accounts_, whose accounts each
 * keep a list of open sessions, and the other known paths need a bearer access token that
 * by_access matches to an account. Records are versioned per (type, id), and write_record stamps
 * each write with a sequence number shared by all accounts and indexed in by_seq; push checks base
 * versions against the records, and pull pages through by_seq by cursor. The test-facing setters
 * change how answer() responds, and private helpers such as open_session and write_record expect
 * the caller to hold mutex_.
 */
#include "support/fake_sync_service.hpp"

#include <charconv>
#include <stdexcept>

namespace velto::test {
namespace {

using Json = FakeSyncService::Json;

// Serialises the JSON with dump() and sends it through FakeAnswer::json, so the content type stays
// application/json.
FakeAnswer json_answer(int status, const Json& body) { return FakeAnswer::json(status, body.dump()); }

// The code doubles as the message, so a client sees the same text in both fields.
FakeAnswer error_answer(int status, const std::string& code) {
  return json_answer(status, Json{{"error", code}, {"message", code}});
}

// Yields what follows a case-sensitive "Bearer " prefix (7 characters): "Bearer access-4" gives
// "access-4", while "bearer access-4" or a missing header gives none.
std::optional<std::string> bearer(const RecordedRequest& request) {
  auto value = request.header("Authorization");
  if (!value || value->rfind("Bearer ", 0) != 0) return std::nullopt;
  return value->substr(7);
}

// The value of `name` in a raw query ("a=1&b=2"), undecoded.
std::optional<std::string> query_value(const std::string& query, const std::string& name) {
  // Splits on '&' and returns the first part that starts with "name=". For "cursor=5&limit=10" and
  // "limit", the part "cursor=5" is skipped, start moves to 9, and "10" is returned. The <= bound
  // also tests an empty last part; an empty query tests one empty part and ends with none.
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(start, end - start);
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    start = end + 1;
  }
  return std::nullopt;
}

// The whole text must parse: "12x", "" and "+5" give none, and so does a value beyond int64_t,
// which from_chars reports as out of range.
std::optional<int64_t> parse_i64(const std::string& text) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

// The fallback captures this, and the object keeps a reference to the service, so the service must
// outlive it.
FakeSyncService::FakeSyncService(FakeService& service) : service_(service) {
  service_.set_fallback([this](const RecordedRequest& request) { return answer(request); });
}

// Stopping first means no request is still inside answer() on this object when it goes away; only
// then is the fallback cleared.
FakeSyncService::~FakeSyncService() {
  service_.stop();
  service_.set_fallback({});
}

// One counter serves every kind, so the first account gets access-1, refresh-2 and session-3, and
// every token stays distinct. The caller holds mutex_.
std::string FakeSyncService::next_token(const char* kind) {
  return std::string(kind) + "-" + std::to_string(++tokens_);
}

// Appends the session to the account, so sessions run oldest first, and returns a copy of its
// tokens.
FakeSyncService::Session FakeSyncService::open_session(Account& account) {
  OpenSession open;
  open.session.user_id = account.user_id;
  open.session.access_token = next_token("access");
  open.session.refresh_token = next_token("refresh");
  open.session.session_id = next_token("session");
  account.sessions.push_back(open);
  return open.session;
}

// Ids count up from user-1 by the number of accounts. The email is not checked against existing
// accounts here, unlike in register.
FakeSyncService::Session FakeSyncService::add_account(const std::string& email, const std::string& password) {
  std::lock_guard lock(mutex_);
  const std::string user_id = "user-" + std::to_string(accounts_.size() + 1);
  Account& account = accounts_[user_id];
  account.user_id = user_id;
  account.email = email;
  account.password = password;
  return open_session(account);
}

// at() throws std::out_of_range for an unknown user id, as in every accessor below that uses it.
FakeSyncService::Session FakeSyncService::add_session(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  return open_session(accounts_.at(user_id));
}

// Gives the oldest session that is still open.
FakeSyncService::Session FakeSyncService::session_of(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  const Account& account = accounts_.at(user_id);
  if (account.sessions.empty()) throw std::logic_error("the account has no open session");
  return account.sessions.front().session;
}

// Searches every account. Erasing and returning at once means the loop never uses the invalidated
// iterator.
bool FakeSyncService::revoke_session(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  for (auto& [id, account] : accounts_) {
    for (auto it = account.sessions.begin(); it != account.sessions.end(); ++it) {
      if (it->session.session_id != session_id) continue;
      account.sessions.erase(it);
      return true;
    }
  }
  return false;
}

std::size_t FakeSyncService::open_sessions(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  return accounts_.at(user_id).sessions.size();
}

// Marks only the oldest session. by_access then refuses its access token with 401 until a refresh
// clears the flag; at(0) throws when the account has no session.
void FakeSyncService::expire_access_token(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  accounts_.at(user_id).sessions.at(0).access_expired = true;
}

void FakeSyncService::set_rotate_refresh_tokens(bool rotate) {
  std::lock_guard lock(mutex_);
  rotate_refresh_ = rotate;
}

void FakeSyncService::set_reachable(bool reachable) {
  std::lock_guard lock(mutex_);
  reachable_ = reachable;
}

// Requests carrying a cut-off session's access or refresh token are closed without an answer; see
// from_cut_off_session.
void FakeSyncService::set_session_reachable(const std::string& session_id, bool reachable) {
  std::lock_guard lock(mutex_);
  if (reachable) {
    cut_off_sessions_.erase(session_id);
  } else {
    cut_off_sessions_.insert(session_id);
  }
}

// The status is used only in Refused mode.
void FakeSyncService::set_profile_updates(ProfileUpdates answer, int refusal_status) {
  std::lock_guard lock(mutex_);
  profile_updates_ = answer;
  profile_refusal_status_ = refusal_status;
}

void FakeSyncService::set_schedule(const std::string& user_id, Json daily_blocks) {
  std::lock_guard lock(mutex_);
  accounts_.at(user_id).schedule = std::move(daily_blocks);
}

// Also drops every "daily_blocks" record from records and by_seq, so no later pull returns one.
// sequence_ is left as it was.
void FakeSyncService::set_schedule_only(const std::string& user_id, Json daily_blocks) {
  std::lock_guard lock(mutex_);
  Account& account = accounts_.at(user_id);
  account.schedule = std::move(daily_blocks);
  std::erase_if(account.records, [](const auto& entry) { return entry.first.first == "daily_blocks"; });
  std::erase_if(account.by_seq, [](const auto& entry) { return entry.second.first == "daily_blocks"; });
}

FakeSyncService::Json FakeSyncService::schedule(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  return accounts_.at(user_id).schedule;
}

// Each write raises the version by one and takes the next global sequence number. The old sequence
// entry is erased first, so by_seq lists a record once, at its latest write: a record written at
// seq 3 and again at seq 7 is found only under 7. A delete keeps the record as a tombstone with a
// null payload, and updated_at grows with seq.
void FakeSyncService::write_record(Account& account, const std::string& type, const std::string& id,
                                   Json payload, bool deleted, const std::string& device) {
  Record& r = account.records[{type, id}];
  r.version += 1;
  account.by_seq.erase(r.seq);
  r.seq = ++sequence_;
  account.by_seq.emplace(r.seq, std::make_pair(type, id));
  r.deleted = deleted;
  r.payload = deleted ? Json() : std::move(payload);
  r.origin_device_id = device;
  r.updated_at = 1'760'000'000'000 + r.seq;
}

// A fixed task object; only id, title and scheduledDate vary.
FakeSyncService::Json FakeSyncService::task_payload(const std::string& id, const std::string& title,
                                                    const std::string& date) {
  return Json{{"id", id},
              {"title", title},
              {"kind", "task"},
              {"status", "todo"},
              {"scheduledDate", date},
              {"durationMinutes", 30},
              {"priority", 1},
              {"isPinned", false},
              {"sortOrder", 0},
              {"createdAt", 1},
              {"updatedAt", 1},
              {"version", 1}};
}

// Written as "other-device", so a pull reports the change as coming from another device.
void FakeSyncService::put_record(const std::string& user_id, const std::string& type, const std::string& id,
                                 Json payload) {
  std::lock_guard lock(mutex_);
  write_record(accounts_.at(user_id), type, id, std::move(payload), false, "other-device");
}

void FakeSyncService::delete_record(const std::string& user_id, const std::string& type,
                                    const std::string& id) {
  std::lock_guard lock(mutex_);
  write_record(accounts_.at(user_id), type, id, Json(), true, "other-device");
}

// A copy, tombstones included.
std::optional<FakeSyncService::Record> FakeSyncService::record(const std::string& user_id,
                                                               const std::string& type,
                                                               const std::string& id) const {
  std::lock_guard lock(mutex_);
  const Account& account = accounts_.at(user_id);
  auto it = account.records.find({type, id});
  if (it == account.records.end()) return std::nullopt;
  return it->second;
}

// Leaves deleted records out.
std::map<std::pair<std::string, std::string>, FakeSyncService::Json> FakeSyncService::live_records(
    const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  std::map<std::pair<std::string, std::string>, Json> out;
  for (const auto& [key, r] : accounts_.at(user_id).records) {
    if (!r.deleted) out.emplace(key, r.payload);
  }
  return out;
}

int64_t FakeSyncService::sequence() const {
  std::lock_guard lock(mutex_);
  return sequence_;
}

// Counts only refreshes that matched a session.
int FakeSyncService::refresh_count() const {
  std::lock_guard lock(mutex_);
  return refreshes_;
}

FakeSyncService::Json FakeSyncService::user_json(const Account& account) const {
  Json user{{"id", account.user_id}, {"email", account.email}};
  if (account.display_name) user["displayName"] = *account.display_name;
  return user;
}

// is_new is true only for a newly registered account; expiresInSec is always 900.
FakeAnswer FakeSyncService::auth_answer(const Account& account, const Session& session, bool is_new) const {
  return json_answer(200, Json{{"accessToken", session.access_token},
                               {"refreshToken", session.refresh_token},
                               {"sessionId", session.session_id},
                               {"expiresInSec", 900},
                               {"user", user_json(account)},
                               {"isNewUser", is_new}});
}

// Matches either the bearer access token or the refreshToken in the body, so refresh calls are cut
// off as well. The caller holds mutex_.
bool FakeSyncService::from_cut_off_session(const RecordedRequest& request, const Json& body) const {
  const auto token = bearer(request);
  const std::string refresh = body.is_object() ? body.value("refreshToken", "") : "";
  for (const auto& [id, account] : accounts_) {
    for (const OpenSession& open : account.sessions) {
      if (!cut_off_sessions_.contains(open.session.session_id)) continue;
      if (token == open.session.access_token || refresh == open.session.refresh_token) return true;
    }
  }
  return false;
}

// The first session with that access token decides. An expired token gives the same empty pair as
// an unknown one, so the caller answers 401.
std::pair<FakeSyncService::Account*, FakeSyncService::OpenSession*> FakeSyncService::by_access(
    const RecordedRequest& request) {
  auto token = bearer(request);
  if (!token) return {nullptr, nullptr};
  for (auto& [id, account] : accounts_) {
    for (OpenSession& open : account.sessions) {
      if (open.session.access_token != *token) continue;
      if (open.access_expired) return {nullptr, nullptr};
      return {&account, &open};
    }
  }
  return {nullptr, nullptr};
}

// The order matters: an unreachable service closes even requests with bad bodies, and a body that
// fails to parse gives 400 before any session check (parse is called so it does not throw).
std::optional<FakeAnswer> FakeSyncService::answer(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  if (!reachable_) return FakeAnswer::closed();
  const std::string& path = request.path;
  Json body;
  if (!request.body.empty()) {
    body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded()) return error_answer(400, "invalid_payload");
  }
  if (!cut_off_sessions_.empty() && from_cut_off_session(request, body)) return FakeAnswer::closed();

  // Register and login share the lookup by email: an existing email makes register answer 409, and
  // a wrong password makes login answer 401.
  if (request.method == "POST" && (path == "/v1/auth/register" || path == "/v1/auth/login")) {
    const std::string email = body.value("email", "");
    const std::string password = body.value("password", "");
    for (auto& [id, account] : accounts_) {
      if (account.email != email) continue;
      if (path == "/v1/auth/register") return error_answer(409, "email_exists");
      if (account.password != password) return error_answer(401, "invalid_credentials");
      return auth_answer(account, open_session(account), false);
    }
    if (path == "/v1/auth/login") return error_answer(401, "invalid_credentials");
    // Only register reaches this point, with an email no account has.
    const std::string user_id = "user-" + std::to_string(accounts_.size() + 1);
    Account& account = accounts_[user_id];
    account.user_id = user_id;
    account.email = email;
    account.password = password;
    if (body.contains("displayName") && body["displayName"].is_string()) {
      account.display_name = body["displayName"].get<std::string>();
    }
    if (body.contains("dailyBlocks") && body["dailyBlocks"].is_array()) account.schedule = body["dailyBlocks"];
    return auth_answer(account, open_session(account), true);
  }
  // The old access token stops matching at once. Without rotation the refresh token stays the
  // same, so it can be used again.
  if (request.method == "POST" && path == "/v1/auth/refresh") {
    const std::string token = body.value("refreshToken", "");
    for (auto& [id, account] : accounts_) {
      for (OpenSession& open : account.sessions) {
        if (open.session.refresh_token != token) continue;
        ++refreshes_;
        open.session.access_token = next_token("access");
        if (rotate_refresh_) open.session.refresh_token = next_token("refresh");
        open.access_expired = false;
        return auth_answer(account, open.session, false);
      }
    }
    // Worded as a service words it: only the code says what happened.
    return json_answer(401, Json{{"error", "refresh_token_invalid"}, {"message", "Refresh token is not valid"}});
  }
  // Answers ok without closing any session.
  if (request.method == "POST" && path == "/v1/auth/logout") return json_answer(200, Json{{"ok", true}});

  // Sessions are ended with DELETE on this prefix followed by a session id.
  constexpr std::string_view kSessionsPrefix = "/v1/auth/sessions/";
  const bool session_path = request.method == "DELETE" && path.rfind(kSessionsPrefix, 0) == 0;
  const bool known = path == "/v1/auth/me" || path == "/v1/auth/me/schedule" || path == "/v1/sync/push" ||
                     path == "/v1/sync/pull" || session_path;
  // Paths outside this set fall back to the 404 answer. Known paths need a valid token before the
  // method is checked, so PUT /v1/auth/me with a valid token reaches the final none and still gets
  // 404.
  if (!known) return std::nullopt;
  Account* account = by_access(request).first;
  if (!account) return error_answer(401, "unauthorized");

  if (request.method == "GET" && path == "/v1/auth/me") return json_answer(200, Json{{"user", user_json(*account)}});
  if (request.method == "PATCH" && path == "/v1/auth/me") {
    // Dropped closes without an answer. Refused answers with the configured status. Garbled saves
    // the changes but answers 200 with a body that is not JSON.
    if (profile_updates_ == ProfileUpdates::Dropped) return FakeAnswer::closed();
    if (profile_updates_ == ProfileUpdates::Refused) return error_answer(profile_refusal_status_, "refused");
    if (!body.is_object()) return error_answer(400, "invalid_payload");
    if (body.contains("displayName") && body["displayName"].is_string()) {
      account->display_name = body["displayName"].get<std::string>();
    }
    if (body.contains("dailyBlocks") && body["dailyBlocks"].is_array()) account->schedule = body["dailyBlocks"];
    if (profile_updates_ == ProfileUpdates::Garbled) return FakeAnswer::json(200, "<html>saved</html>");
    return json_answer(200, Json{{"user", user_json(*account)}});
  }
  // Only sessions of the caller's own account can be ended; another account's session id gives
  // 404.
  if (session_path) {
    const std::string id = path.substr(kSessionsPrefix.size());
    for (auto it = account->sessions.begin(); it != account->sessions.end(); ++it) {
      if (it->session.session_id != id) continue;
      account->sessions.erase(it);
      return json_answer(200, Json{{"ok", true}});
    }
    return error_answer(404, "session_not_found");
  }
  // Apart from dailyBlocks the fields are fixed.
  if (request.method == "GET" && path == "/v1/auth/me/schedule") {
    return json_answer(200, Json{{"useCase", nullptr},
                                 {"themeStyle", "playful"},
                                 {"onboardingCompleted", true},
                                 {"dailyBlocks", account->schedule}});
  }
  if (request.method == "POST" && path == "/v1/sync/push") return push(*account, body);
  if (request.method == "GET" && path == "/v1/sync/pull") return pull(*account, request.query);
  return std::nullopt;
}

// Ops run in order, and an invalid op aborts with 400 while earlier accepted ops stay written. An
// op conflicts when baseVersion differs from the current version (0 for an unknown record, and a
// missing baseVersion is -1, which always conflicts). With a record at version 2, an op with base
// 2 makes it 3, and a second op in the same push with base 2 then conflicts with serverVersion 3.
FakeAnswer FakeSyncService::push(Account& account, const Json& body) {
  if (!body.is_object() || !body.contains("ops") || !body["ops"].is_array()) {
    return error_answer(400, "invalid_payload");
  }
  const std::string device = body.value("deviceId", "");
  Json accepted = Json::array();
  Json conflicts = Json::array();
  for (const Json& op : body["ops"]) {
    if (!op.is_object()) return error_answer(400, "invalid_payload");
    const std::string op_id = op.value("opId", "");
    const std::string type = op.value("entityType", "");
    const std::string id = op.value("entityId", "");
    const std::string operation = op.value("operation", "");
    const int64_t base = op.value("baseVersion", int64_t{-1});
    if (op_id.empty() || type.empty() || id.empty() || (operation != "UPSERT" && operation != "DELETE")) {
      return error_answer(400, "invalid_payload");
    }
    auto it = account.records.find({type, id});
    const int64_t current = it == account.records.end() ? 0 : it->second.version;
    if (base != current) {
      const Record* r = it == account.records.end() ? nullptr : &it->second;
      conflicts.push_back(Json{{"opId", op_id},
                               {"entityType", type},
                               {"entityId", id},
                               {"serverVersion", current},
                               {"serverPayload", r && !r->deleted ? r->payload : Json()}});
      continue;
    }
    // A missing payload becomes an empty object; a DELETE stores a tombstone instead.
    write_record(account, type, id, op.contains("payload") ? op["payload"] : Json::object(),
                 operation == "DELETE", device);
    const Record& r = account.records[{type, id}];
    accepted.push_back(
        Json{{"opId", op_id}, {"entityId", id}, {"newVersion", r.version}, {"serverSeq", r.seq}});
  }
  // The cursor is the global sequence, which other accounts' writes also advance.
  return json_answer(
      200,
      Json{{"accepted", accepted}, {"conflicts", conflicts}, {"serverCursor", std::to_string(sequence_)}});
}

// The cursor is exclusive: upper_bound starts at the first sequence above it. If by_seq holds 2, 5
// and 9 and the request has cursor 2 and limit 1, the answer holds seq 5, nextCursor "5" and
// hasMore true. With no changes, nextCursor repeats the cursor.
FakeAnswer FakeSyncService::pull(Account& account, const std::string& query) {
  auto cursor = query_value(query, "cursor").and_then(parse_i64);
  auto limit = query_value(query, "limit").and_then(parse_i64);
  if (!cursor || !limit || *cursor < 0 || *limit < 1) return error_answer(400, "invalid_payload");
  Json changes = Json::array();
  int64_t next = *cursor;
  auto it = account.by_seq.upper_bound(*cursor);
  for (; it != account.by_seq.end() && static_cast<int64_t>(changes.size()) < *limit; ++it) {
    const auto& key = it->second;
    const Record& r = account.records.at(key);
    changes.push_back(Json{{"entityType", key.first},
                           {"entityId", key.second},
                           {"version", r.version},
                           {"serverSeq", r.seq},
                           {"deletedAt", r.deleted ? Json(r.updated_at) : Json()},
                           {"payload", r.deleted ? Json() : r.payload},
                           {"originDeviceId", r.origin_device_id},
                           {"updatedAt", r.updated_at}});
    next = r.seq;
  }
  // True when entries remain past the limit.
  const bool has_more = it != account.by_seq.end();
  return json_answer(200,
                     Json{{"changes", changes}, {"nextCursor", std::to_string(next)}, {"hasMore", has_more}});
}

}  // namespace velto::test
