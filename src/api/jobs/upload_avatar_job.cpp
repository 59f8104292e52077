/*
 * Builds the photo job. Its lambda prepares the picture first, uploads it only when a stored
 * session exists, and turns any failure into a single text.
 */
#include "api/jobs/upload_avatar_job.hpp"

#include <utility>

#include "api/client/profile_calls.hpp"

namespace velto {

UploadAvatarJob upload_avatar_job(std::optional<StoredCredentials> session,
                                  std::filesystem::path picture_path, ApiClient client, bool persian) {
  return UploadAvatarJob(
      "upload_avatar_job",
      [session = std::move(session), picture_path = std::move(picture_path), client = std::move(client),
       persian]() -> std::expected<UploadedPhoto, std::string> {
        auto prepared = prepare_profile_photo(picture_path);
        // A preparation failure becomes its error code; for example, PhotoError::avatar_too_large
        // gives "avatar_too_large".
        if (!prepared) return std::unexpected(std::string(photo_error_code(prepared.error())));
        if (!session) return UploadedPhoto{std::move(prepared->bytes), prepared->format, std::nullopt};
        auto user = upload_avatar(client, session->access_token, photo_data_url(*prepared));
        // An upload failure becomes display text instead, chosen with the `persian` flag.
        if (!user) return std::unexpected(api_error_display_text(user.error(), persian));
        return UploadedPhoto{std::move(prepared->bytes), prepared->format, std::move(*user)};
      });
}

}  // namespace velto
