#pragma once
// The profile photo job: prepares the chosen picture file, then uploads it as a data URL.
// All the picture work runs on the job's pool thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/client/api_client.hpp"
#include "api/jobs/api_job.hpp"
#include "api/picture/photo_preparation.hpp"
#include "records/account_records.hpp"

namespace velto {

struct UploadedPhoto {
  std::vector<std::uint8_t> bytes;  // as prepared: the file unchanged, or the re-encoded JPEG
  PhotoFormat format = PhotoFormat::jpeg;
  std::optional<VeltoUser> user;  // the service's answer; none when nothing was uploaded
};

// On failure, one text: "invalid_image_data", "unsupported_image_type", "avatar_too_large", or
// the display text of the upload's error.
using UploadAvatarJob = ApiJob<std::expected<UploadedPhoto, std::string>>;

// Without a stored session the picture is prepared and nothing is sent.
UploadAvatarJob upload_avatar_job(std::optional<StoredCredentials> session,
                                  std::filesystem::path picture_path, ApiClient client, bool persian);

}  // namespace velto
