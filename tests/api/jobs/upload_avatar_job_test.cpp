// The profile photo job against the fake service: the exact data URL goes out, nothing goes out
// without a session or after a failed preparation, and an upload error becomes its display text.

#include "api/jobs/upload_avatar_job.hpp"

#include <gtest/gtest.h>

#include "api/test_pictures.hpp"
#include "support/fake_service.hpp"
#include "support/temp_dir.hpp"

namespace velto {
namespace {

using test::FakeAnswer;
using test::FakeService;

// A session with both tokens and the user id that the fake's success answer names.
StoredCredentials session() {
  StoredCredentials c;
  c.access_token = "access-1";
  c.refresh_token = "refresh-1";
  c.user.id = "user-1";
  return c;
}

class PhotoUploadJob : public ::testing::Test {
 protected:
  // Encodes a 64x48 PNG and writes it as photo.png. png_ keeps the bytes, so tests can check that
  // the result and the upload carry exactly these bytes.
  PhotoUploadJob() {
    auto built = api_client_build(fake_.base_url());
    if (!built) ADD_FAILURE() << built.error().full_text();
    client_ = std::move(*built);
    png_ = test::encode(test::solid_image(64, 48, {10, 120, 200}), ".png");
    test::write_file(dir_.path() / "photo.png", png_);
  }

  FakeService fake_;
  ApiClient client_;
  test::TempDir dir_;
  test::Bytes png_;
};

TEST_F(PhotoUploadJob, UploadCarriesTheExactDataUrl) {
  fake_.script("POST", "/v1/auth/me/avatar",
               FakeAnswer::json(200, R"({"user":{"id":"user-1","avatarUrl":"/files/user-1.png"}})"));
  auto job = upload_avatar_job(session(), dir_.path() / "photo.png", client_, false);
  // The small PNG is kept byte for byte, so the result bytes equal the file. The body's single
  // field equals the data URL built from those bytes.
  auto result = job();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->bytes, png_);
  EXPECT_EQ(result->format, PhotoFormat::png);
  ASSERT_TRUE(result->user.has_value());
  EXPECT_EQ(result->user->avatar_url, "/files/user-1.png");

  const auto sent = fake_.requests_to("POST", "/v1/auth/me/avatar");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer access-1");
  const JsonValue body = JsonValue::parse(sent[0].body);
  EXPECT_EQ(body.size(), 1u);
  EXPECT_EQ(body["imageBase64"], photo_data_url({png_, PhotoFormat::png}));
  EXPECT_TRUE(body["imageBase64"].get<std::string>().starts_with("data:image/png;base64,iVBORw0KGgo"));
}

TEST_F(PhotoUploadJob, NothingIsSentWithoutASessionOrAPicture) {
  // Without a session the job only prepares the picture: it returns the bytes, with no user, and
  // sends nothing.
  auto prepared_only = upload_avatar_job(std::nullopt, dir_.path() / "photo.png", client_, false);
  auto result = prepared_only();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->bytes, png_);
  EXPECT_FALSE(result->user.has_value());

  // Text saved under a .png name is refused by its content, and a missing file counts as invalid
  // data. request_count then confirms that none of the three calls reached the fake.
  test::write_file(dir_.path() / "notes.png", std::string("not a picture"));
  auto refused = upload_avatar_job(session(), dir_.path() / "notes.png", client_, false);
  EXPECT_EQ(refused().error(), "unsupported_image_type");
  auto missing = upload_avatar_job(session(), dir_.path() / "gone.png", client_, false);
  EXPECT_EQ(missing().error(), "invalid_image_data");

  EXPECT_EQ(fake_.request_count(), 0u);
}

TEST_F(PhotoUploadJob, UploadErrorBecomesItsDisplayText) {
  const char* answer =
      R"({"error":"avatar_too_large","message":"عکس بزرگ است","messageEn":"Photo too large"})";
  // Two answers are scripted, one for each upload. The last argument picks the Persian message
  // over the English one.
  fake_.script("POST", "/v1/auth/me/avatar", FakeAnswer::json(413, answer));
  fake_.script("POST", "/v1/auth/me/avatar", FakeAnswer::json(413, answer));
  auto english = upload_avatar_job(session(), dir_.path() / "photo.png", client_, false);
  EXPECT_EQ(english().error(), "Photo too large");
  auto persian = upload_avatar_job(session(), dir_.path() / "photo.png", client_, true);
  EXPECT_EQ(persian().error(), "عکس بزرگ است");
}

}  // namespace
}  // namespace velto
