// The client's own rules: the base URL, the header map, the user record of a profile
// answer and the text of an error.

#include <gtest/gtest.h>

#include "api/client/api_client.hpp"
#include "support/scoped_env.hpp"

namespace velto::test {
namespace {

// Each case either sets VELTO_API_URL or leaves it unset, and may also give an override.
// choose_api_base_url and the base URL of the built client must then give the same answer.
TEST(ApiClientRules, BaseUrl) {
  struct Case {
    const char* name;
    std::optional<std::string> override_url;
    std::optional<std::string> env;
    std::string expected;
  };
  // The default is expected whenever the chosen value is unset, empty, blank (including Unicode
  // spaces) or not valid UTF-8.
  const std::string def(kDefaultApiBaseUrl);
  const Case cases[] = {
      {"unset", std::nullopt, std::nullopt, def},
      {"empty", std::nullopt, "", def},
      {"spaces only", std::nullopt, "   ", def},
      {"Unicode white space only", std::nullopt, "\u3000\u00a0", def},
      {"invalid UTF-8", std::nullopt, "http://h\xFF", def},
      {"three trailing slashes go", std::nullopt, "http://h:1///", "http://h:1"},
      {"a space after the last slash keeps both", std::nullopt, "http://h/ ", "http://h/ "},
      {"the value is not trimmed", std::nullopt, " http://h/", " http://h"},
      {"a blank override gives the default even with the variable set", " ", "http://env", def},
      {"an override wins over the variable", "http://o//", "http://env", "http://o"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The variable is set for this iteration only; ScopedEnv restores it when the loop body ends,
    // so no case leaks its value into the next one. A nullopt env means the variable is absent.
    ScopedEnv env("VELTO_API_URL", c.env);
    std::optional<std::string_view> o;
    // o stays empty unless the case names an override, so "no override" is tested apart from an
    // override that is blank.
    if (c.override_url) o = *c.override_url;
    EXPECT_EQ(choose_api_base_url(o), c.expected);
    // Building must apply the same rule. The ASSERT stops this case before base_url is read if the
    // build fails.
    auto client = api_client_build(o);
    ASSERT_TRUE(client);
    EXPECT_EQ(client->base_url, c.expected);
  }
}

// A copy of ApiClient shares its HTTP client and refresher rather than making new ones, so the
// pointers compare equal. The fixed transport options are checked on the same client.
TEST(ApiClientRules, CopiesShareTheHttpClientAndTheRefresher) {
  auto client = api_client_build("http://127.0.0.1:1");
  ASSERT_TRUE(client);
  ApiClient copy = *client;
  EXPECT_EQ(copy.http_client.get(), client->http_client.get());
  EXPECT_EQ(copy.refresher.get(), client->refresher.get());
  EXPECT_EQ(client->http_client->options().total_timeout, std::chrono::seconds(25));
  EXPECT_EQ(client->http_client->options().connect_timeout, std::chrono::seconds(8));
  EXPECT_EQ(client->http_client->options().max_redirects, 10);
  EXPECT_EQ(client->http_client->options().user_agent,
            "VeltoDesktopWindows/1.0.0 (Windows NT 10.0; Win64; velto-ui-gtk)");
}

TEST(ApiClientRules, RequestHeaders) {
  struct Case {
    std::optional<std::string> token;
    bool json;
    HttpHeaders expected;
  };
  const HttpHeader type{"Content-Type", "application/json"};
  // No token gives no Authorization header, and json puts Content-Type first. Surrounding white
  // space is trimmed but an inner tab stays. A token that is empty, blank, or holds LF, CR, DEL or
  // 0x1f is dropped entirely. Non-ASCII letters pass through unchanged.
  const Case cases[] = {
      {std::nullopt, false, {}},
      {std::nullopt, true, {type}},
      {"tok", true, {type, {"Authorization", "Bearer tok"}}},
      {" \t tok \n", false, {{"Authorization", "Bearer tok"}}},
      {"a\tb", false, {{"Authorization", "Bearer a\tb"}}},
      {"", true, {type}},
      {"   ", false, {}},
      {"a\nb", true, {type}},
      {"a\rb", false, {}},
      {"a\x7f", false, {}},
      {"a\x1f", false, {}},
      {"توکن", false, {{"Authorization", "Bearer توکن"}}},
  };
  for (const auto& c : cases) {
    // value_or gives the absent token a readable trace label.
    SCOPED_TRACE(c.token.value_or("<none>"));
    std::optional<std::string_view> t;
    if (c.token) t = *c.token;
    EXPECT_EQ(request_headers(t, c.json), c.expected);
  }
}

TEST(ApiClientRules, DecodeUserResponse) {
  struct Case {
    const char* json;
    std::optional<std::string> id;
    std::string error;
  };
  // A "user" member wins over top-level fields, so the first case gives u1, not outer. A plain
  // object is read as the user itself. An array whose first element is the id also decodes. Null
  // values and string values fail with a type message, and an object without id names the missing
  // field.
  const Case cases[] = {
      {R"({"user":{"id":"u1"},"id":"outer"})", "u1", ""},
      {R"({"id":"u2","role":"admin"})", "u2", ""},
      {R"(["u3"])", "u3", ""},
      {"null", std::nullopt, "invalid type: null, expected struct VeltoUser"},
      {R"({"user":null})", std::nullopt, "invalid type: null, expected struct VeltoUser"},
      {R"({"user":"u1"})", std::nullopt, "invalid type: string \"u1\", expected struct VeltoUser"},
      {R"({"name":"x"})", std::nullopt, "missing field `id`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto out = decode_user_response(JsonValue::parse(c.json));
    if (c.id) {
      ASSERT_TRUE(out);
      EXPECT_EQ(out->id, *c.id);
    } else {
      ASSERT_FALSE(out);
      // Decode failures carry status 200 and the code decode_error, with the decoder's message as
      // the text.
      EXPECT_EQ(out.error(), service_error(200, "decode_error", c.error));
    }
  }
}

TEST(ApiClientRules, ErrorDisplayText) {
  struct Case {
    ApiError error;
    bool persian;
    std::string expected;
  };
  // The English text is used when persian is false and that text is not blank. A blank or absent
  // English text falls back to the Persian one, and text is never trimmed. Transport errors ignore
  // the language flag and the detail text such as "Connection refused". Each stage has a fixed
  // phrase, and the cases given a URL end with it in parentheses.
  const Case cases[] = {
      {service_error(400, "x", "پیام", "Message"), false, "Message"},
      {service_error(400, "x", "پیام", "Message"), true, "پیام"},
      {service_error(400, "x", "پیام", "  \t"), false, "پیام"},
      {service_error(400, "x", "پیام", ""), false, "پیام"},
      {service_error(400, "x", "پیام"), false, "پیام"},
      {service_error(400, "x", "m", " Message "), false, " Message "},
      {transport_error({TransportStage::Request, "http://h/v1/auth/me", "Connection refused"}), true,
       "error sending request for url (http://h/v1/auth/me)"},
      {transport_error({TransportStage::Builder, std::nullopt, ""}), false, "builder error"},
      {transport_error({TransportStage::Redirect, "http://h/a", ""}), false,
       "error following redirect for url (http://h/a)"},
      {transport_error({TransportStage::Body, "http://h/a", ""}), false,
       "request or response body error for url (http://h/a)"},
      {transport_error({TransportStage::Decode, "http://h/a", ""}), false,
       "error decoding response body for url (http://h/a)"},
      {transport_error({TransportStage::Upgrade, std::nullopt, ""}), false, "error upgrading connection"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(api_error_display_text(c.error, c.persian), c.expected);
  }
}

}  // namespace
}  // namespace velto::test
