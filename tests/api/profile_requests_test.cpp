// The exact requests of the profile, photo and device calls.

#include "api/client/profile_calls.hpp"
#include "request_table.hpp"

namespace velto::test {
namespace {

// One JSON answer scripted for every row of the profile and photo tables; run_request_table
// expects each call to report success with it, so the calls must accept this body as their result.
const char* kUser = R"({"user":{"id":"u1"}})";

// Builds a PATCH /v1/auth/me row whose call sends `changes` with token "tok" and device id
// "win-1". `body` is the exact JSON text expected, so key order and spacing are part of the check.
RequestCase patch_me(std::string name, ProfileChanges changes, std::string body) {
  RequestCase c{
      std::move(name),
      [changes](const ApiClient& cl) { return update_profile(cl, "tok", "win-1", changes).has_value(); },
      "PATCH",
      "/v1/auth/me",
      "",
      {},
      std::move(body)};
  // Set after `c` is built so that expected_headers reads the body stored in the row and not the
  // moved-from parameter. The `true` asks for body headers and the token is expected as "Bearer
  // tok".
  c.headers = expected_headers(true, &c.body, "Bearer tok");
  return c;
}

TEST_F(ApiTest, ProfileUpdateRequests) {
  DailyTimeBlock block;
  block.id = "b1";
  block.title = "Focus";
  block.kind = BlockKind::Focus;
  // The expected text of a one-block list comes from daily_blocks_to_value and compact printing,
  // so the rows below check where "dailyBlocks" sits and in which order, not how a block is
  // spelled out.
  const std::string one_block = json_compact_text(daily_blocks_to_value({block}));
  // In each row "deviceId" comes first and only the fields set in ProfileChanges follow, in a
  // fixed order. The display name keeps its spaces, and a present but empty block list is still
  // sent as [].
  std::vector<RequestCase> rows = {
      patch_me("nothing but the device id", {}, R"({"deviceId":"win-1"})"),
      patch_me("the display name is sent unchanged", {.display_name = "  Sara "},
               R"({"deviceId":"win-1","displayName":"  Sara "})"),
      patch_me("an empty block list is sent as []", {.daily_blocks = std::vector<DailyTimeBlock>{}},
               R"({"deviceId":"win-1","dailyBlocks":[]})"),
      patch_me(
          "every key, in order",
          {.display_name = "Sara",
           .locale = Locale::En,
           .use_case = UseCase::Both,
           .theme_style = ThemeStyle::Classic,
           .daily_blocks = std::vector<DailyTimeBlock>{block}},
          R"({"deviceId":"win-1","displayName":"Sara","locale":"en","useCase":"both","themeStyle":"classic","dailyBlocks":)" +
              one_block + "}"),
      patch_me(
          "settings push: use case, style and blocks only",
          {.use_case = UseCase::Work, .theme_style = ThemeStyle::Playful, .daily_blocks = std::vector{block}},
          R"({"deviceId":"win-1","useCase":"work","themeStyle":"playful","dailyBlocks":)" + one_block + "}"),
      patch_me("Persian locale", {.locale = Locale::Fa}, R"({"deviceId":"win-1","locale":"fa"})"),
  };
  run_request_table(fake, client, rows, FakeAnswer::json(200, kUser));
}

TEST_F(ApiTest, PhotoRequests) {
  // The data URL goes into "imageBase64" as given, while the token " tok " is expected as "Bearer
  // tok": the token is trimmed and the picture text is not.
  std::string upload_body = R"({"imageBase64":"data:image/png;base64,iVBORw0KGgo="})";
  std::vector<RequestCase> rows = {
      {"upload sends the data URL unchanged",
       [](const ApiClient& c) {
         return upload_avatar(c, " tok ", "data:image/png;base64,iVBORw0KGgo=").has_value();
       },
       "POST", "/v1/auth/me/avatar", "", expected_headers(true, &upload_body, "Bearer tok"), upload_body},
      {"remove sends no body and no content type",
       [](const ApiClient& c) { return remove_avatar(c, "tok").has_value(); }, "DELETE", "/v1/auth/me/avatar",
       "", expected_headers(false, nullptr, "Bearer tok"), ""},
      {"remove with a blank token goes without Authorization",
       [](const ApiClient& c) { return remove_avatar(c, "  ").has_value(); }, "DELETE", "/v1/auth/me/avatar",
       "", expected_headers(false, nullptr), ""},
  };
  run_request_table(fake, client, rows, FakeAnswer::json(200, kUser));
}

TEST_F(ApiTest, DeviceSessionRequests) {
  // The list call gets its own table because it needs an answer holding a session list. The revoke
  // rows below are answered with an empty 204.
  std::vector<RequestCase> list = {
      {"list", [](const ApiClient& c) { return list_active_sessions(c, "tok").has_value(); }, "GET",
       "/v1/auth/sessions", "", expected_headers(false, nullptr, "Bearer tok"), ""},
  };
  run_request_table(fake, client, list,
                    FakeAnswer::json(200, R"({"maxConcurrentSessions":2,"sessions":[]})"));

  // Makes a DELETE row for revoking `id`, expecting `path` as the raw path the fake logs. The rows
  // show unreserved characters and "..." passing as they are. "/", space, "?" and "#" are
  // percent-encoded, and an id of exactly "." or ".." has its dots encoded too.
  auto revoke = [](std::string id, std::string path) {
    return RequestCase{"revoke \"" + id + "\"",
                       [id](const ApiClient& c) { return revoke_session(c, "tok", id).has_value(); },
                       "DELETE",
                       std::move(path),
                       "",
                       expected_headers(false, nullptr, "Bearer tok"),
                       ""};
  };
  // The id is one path segment whatever it holds: no id reaches another endpoint.
  std::vector<RequestCase> rows = {
      revoke("sess-1_a~b.c", "/v1/auth/sessions/sess-1_a~b.c"),
      revoke("...", "/v1/auth/sessions/..."),
      revoke("../me/avatar", "/v1/auth/sessions/..%2Fme%2Favatar"),
      revoke(".", "/v1/auth/sessions/%2E"),
      revoke("..", "/v1/auth/sessions/%2E%2E"),
      revoke("a b?c#d", "/v1/auth/sessions/a%20b%3Fc%23d"),
      revoke("دستگاه", "/v1/auth/sessions/%D8%AF%D8%B3%D8%AA%DA%AF%D8%A7%D9%87"),
  };
  // A 204 answer that is otherwise default-built. Every revoke row must still count as a success
  // with it.
  FakeAnswer no_content;
  no_content.status = 204;
  run_request_table(fake, client, rows, no_content);
}

TEST_F(ApiTest, PhotoDownloadAddressesAndHeaders) {
  // The fake's own base URL, used to build an absolute download address that points back at the
  // same server.
  const std::string base = fake.base_url();
  // Download rows expect no Authorization header and no body headers: expected_headers gets no
  // token and no body.
  auto download = [](std::string address, std::string path) {
    return RequestCase{"download \"" + address + "\"",
                       [address](const ApiClient& c) { return download_avatar(c, address).has_value(); },
                       "GET",
                       std::move(path),
                       "",
                       expected_headers(false, nullptr),
                       ""};
  };
  // A relative address with none, one or two leading slashes lands on the same path under the base
  // URL. An absolute address on the fake keeps its own path.
  std::vector<RequestCase> rows = {
      download("avatars/u1.png", "/avatars/u1.png"),
      download("/avatars/u1.png", "/avatars/u1.png"),
      download("//avatars/u1.png", "/avatars/u1.png"),
      download(base + "/cdn/u1.png?v=2", "/cdn/u1.png"),
      // An upper-case scheme is not an absolute address: it is appended to the base URL.
      download("HTTP://elsewhere/u1.png", "/HTTP://elsewhere/u1.png"),
  };
  // The query of the absolute address is logged apart from its path. The helper leaves query
  // empty, so this row sets the expected "v=2" by index.
  rows[3].query = "v=2";
  FakeAnswer photo;
  photo.content_type = "image/png";
  photo.body = std::string("\x89PNG\r\n\x1a\n", 8);
  run_request_table(fake, client, rows, photo);
}

}  // namespace
}  // namespace velto::test
