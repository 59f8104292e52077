#pragma once
// The functional mode of the fake service: accounts with tokens and a versioned record store
// per account, spoken through the sync endpoints the app uses. It plugs into a FakeService
// as its fallback, so scripted answers still go first and a test can mix both.
//
//   POST /v1/auth/register                   {email, password, ..., dailyBlocks?} -> the new
//                                            account's first session (isNewUser true); the
//                                            blocks become its schedule
//   POST /v1/auth/login                      {email, password, ...} -> a new session of the
//                                            account (one per signed-in device)
//   POST /v1/auth/refresh                    {refreshToken} -> a new access token for that
//                                            session; 401 refresh_token_invalid once the
//                                            session is gone
//   GET  /v1/auth/me                         the account's user
//   PATCH /v1/auth/me                        {displayName?, dailyBlocks?, ...} -> the user;
//                                            the blocks replace the schedule (or as
//                                            set_profile_updates says)
//   GET  /v1/auth/me/schedule                the account's daily blocks (empty by default)
//   DELETE /v1/auth/sessions/<id>            ends a session of the caller's account
//   POST /v1/sync/push                       accepts an operation whose baseVersion equals
//                                            the record's version, else answers a conflict
//                                            with the current copy (null when deleted, and
//                                            serverVersion 0 with null for a record it lacks)
//   GET  /v1/sync/pull?cursor=&limit=        changes after the cursor, oldest first, one per
//                                            record (its latest), nextCursor as decimal text
//
// Every record change takes the next number of one global sequence; a deletion leaves a
// tombstone that pulls as a change with deletedAt. A request with a token that is not the
// current access token of one of the account's sessions gets 401 unauthorized.

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_service.hpp"

namespace velto::test {

class FakeSyncService {
 public:
  using Json = nlohmann::ordered_json;

  struct Session {
    std::string user_id;
    std::string access_token;
    std::string refresh_token;
    std::string session_id;
  };

  struct Record {
    int64_t version = 0;
    int64_t seq = 0;
    Json payload;  // null for a tombstone
    bool deleted = false;
    std::string origin_device_id;
    int64_t updated_at = 0;
  };

  // Installs itself as `service`'s fallback; `service` must outlive it. Its end stops `service`
  // (see FakeService::stop) before the accounts go, so that no request still being answered,
  // through the fallback or a route handler that wraps `answer`, reads them after.
  explicit FakeSyncService(FakeService& service);
  ~FakeSyncService();
  FakeSyncService(const FakeSyncService&) = delete;
  FakeSyncService& operator=(const FakeSyncService&) = delete;

  // Makes an account (password "secret" unless given) and gives its first session.
  Session add_account(const std::string& email, const std::string& password = "secret");
  // Opens one more session of the account, as another device signing in would.
  Session add_session(const std::string& user_id);
  // The account's first session that is still open, as the service sees it now.
  Session session_of(const std::string& user_id) const;
  // The session `session_id` ends (signed out from another device): its access and refresh
  // tokens are refused from now on. False when no open session has that id.
  bool revoke_session(const std::string& session_id);
  // The number of the account's open sessions.
  std::size_t open_sessions(const std::string& user_id) const;
  // The current access token of the first session stops working (refused with 401) until the
  // next refresh.
  void expire_access_token(const std::string& user_id);
  // Whether a refresh also replaces the refresh token (the old one is then refused).
  void set_rotate_refresh_tokens(bool rotate);
  // While unreachable, as when the network between a device and the service is down, every
  // request this mode would answer is read and its connection closed without an answer.
  void set_reachable(bool reachable);
  // The same for one device: while its session is cut off, every request this mode would answer
  // that carries the session's access or refresh token is read and its connection closed
  // without an answer; the account's other devices are answered as before.
  void set_session_reachable(const std::string& session_id, bool reachable);

  // How the service answers a profile update (PATCH /v1/auth/me) of a signed-in device.
  enum class ProfileUpdates {
    Taken,    // applied, answered with the user (the default)
    Refused,  // not applied, answered with the refusal status and an error body
    Garbled,  // applied, answered 200 with a body that does not read as a user
    Dropped,  // read, nothing applied, and its connection closed without an answer
  };
  // From now on; `refusal_status` is the status of a refusal.
  void set_profile_updates(ProfileUpdates answer, int refusal_status = 400);
  // The daily blocks the schedule answer holds.
  void set_schedule(const std::string& user_id, Json daily_blocks);
  // The account's daily blocks live only in its profile schedule, as a registration or a
  // profile update leaves them on a service that keeps no records of them: the account holds
  // no daily-block record. A device that took them from the schedule (at the versions the
  // blocks carry) and pushes one of them against that version meets a record the service
  // lacks: a conflict with serverVersion 0 and a null serverPayload.
  void set_schedule_only(const std::string& user_id, Json daily_blocks);
  Json schedule(const std::string& user_id) const;

  // The payload of a plain half-hour task on `date`, as another device would write it.
  static Json task_payload(const std::string& id, const std::string& title, const std::string& date);
  // Writes a record as another device would (next version, next sequence number).
  void put_record(const std::string& user_id, const std::string& type, const std::string& id, Json payload);
  void delete_record(const std::string& user_id, const std::string& type, const std::string& id);
  std::optional<Record> record(const std::string& user_id, const std::string& type,
                               const std::string& id) const;
  // Every live (not deleted) record of the account, by (type, id).
  std::map<std::pair<std::string, std::string>, Json> live_records(const std::string& user_id) const;
  int64_t sequence() const;
  int refresh_count() const;

  // The functional answer to a request (none for a path it does not serve): what the
  // fallback gives, for route handlers that wrap it.
  std::optional<FakeAnswer> answer(const RecordedRequest& request);

 private:
  struct OpenSession {
    Session session;
    bool access_expired = false;
  };
  struct Account {
    std::string user_id;
    std::string email;
    std::string password;
    std::optional<std::string> display_name;
    std::vector<OpenSession> sessions;  // open sessions, oldest first
    Json schedule = Json::array();
    std::map<std::pair<std::string, std::string>, Record> records;
    // Each record's key by its sequence number, for the pulls.
    std::map<int64_t, std::pair<std::string, std::string>> by_seq;
  };

  Json user_json(const Account& account) const;
  FakeAnswer auth_answer(const Account& account, const Session& session, bool is_new) const;
  Session open_session(Account& account);
  // Whether the request carries the access or refresh token of a session that is cut off.
  bool from_cut_off_session(const RecordedRequest& request, const Json& body) const;
  // The account and the open session whose current access token the request carries.
  std::pair<Account*, OpenSession*> by_access(const RecordedRequest& request);
  FakeAnswer push(Account& account, const Json& body);
  FakeAnswer pull(Account& account, const std::string& query);
  void write_record(Account& account, const std::string& type, const std::string& id, Json payload,
                    bool deleted, const std::string& device);
  std::string next_token(const char* kind);

  FakeService& service_;
  mutable std::mutex mutex_;
  std::map<std::string, Account> accounts_;  // by user id
  int64_t sequence_ = 0;
  int64_t tokens_ = 0;
  int refreshes_ = 0;
  bool rotate_refresh_ = false;
  bool reachable_ = true;
  std::set<std::string> cut_off_sessions_;
  ProfileUpdates profile_updates_ = ProfileUpdates::Taken;
  int profile_refusal_status_ = 400;
};

}  // namespace velto::test
