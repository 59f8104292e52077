#pragma once
// The functional mode of the fake service: accounts with tokens and a versioned record store
// per account, spoken through the sync endpoints the app uses. It plugs into a FakeService
// as its fallback, so scripted answers still go first and a test can mix both.
//
//   POST /v1/auth/register, /v1/auth/login   {email, password, ...} -> a session
//   POST /v1/auth/refresh                    {refreshToken} -> a new session
//   GET  /v1/auth/me                         the account's user
//   GET  /v1/auth/me/schedule                the account's daily blocks (empty by default)
//   POST /v1/sync/push                       accepts an operation whose baseVersion equals
//                                            the record's version, else answers a conflict
//                                            with the current copy (null when deleted)
//   GET  /v1/sync/pull?cursor=&limit=        changes after the cursor, oldest first, one per
//                                            record (its latest), nextCursor as decimal text
//
// Every record change takes the next number of one global sequence; a deletion leaves a
// tombstone that pulls as a change with deletedAt. A request with a token that is not the
// account's current access token gets 401.

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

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

  // Installs itself as `service`'s fallback; `service` must outlive it.
  explicit FakeSyncService(FakeService& service);
  ~FakeSyncService();
  FakeSyncService(const FakeSyncService&) = delete;
  FakeSyncService& operator=(const FakeSyncService&) = delete;

  // Makes an account (password "secret" unless given) and gives its first session.
  Session add_account(const std::string& email, const std::string& password = "secret");
  // The account's session as the service sees it now.
  Session session_of(const std::string& user_id) const;
  // The current access token stops working (refused with 401) until the next refresh.
  void expire_access_token(const std::string& user_id);
  // Whether a refresh also replaces the refresh token (the old one is then refused).
  void set_rotate_refresh_tokens(bool rotate);
  // The daily blocks the schedule answer holds.
  void set_schedule(const std::string& user_id, Json daily_blocks);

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
  struct Account {
    std::string email;
    std::string password;
    Session session;
    bool access_expired = false;
    Json schedule = Json::array();
    std::map<std::pair<std::string, std::string>, Record> records;
  };

  FakeAnswer auth_answer(Account& account, bool is_new);
  Account* account_by_access(const RecordedRequest& request);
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
};

}  // namespace velto::test
