#include "storage/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace velto {

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  std::string out;
  // A regular file's size is known: one allocation of that size instead of a doubling string,
  // whose last growth held one and a half times the file at once.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    out.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return fail(std::strerror(err));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

Status write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(std::strerror(errno));
  std::size_t put = 0;
  while (put < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return fail(std::strerror(err));
    }
    put += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return fail(std::strerror(errno));
  return {};
}

namespace {

// Writes `bytes` to a new private (0600) file beside `path` and gives its name; on failure no
// file is left behind.
Result<std::string> write_temp_beside(const std::filesystem::path& path, std::string_view bytes) {
  std::string tmpl = path.string() + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return fail(std::strerror(errno));
  std::string temp(name.data());
  auto give_up = [&](int err) -> Result<std::string> {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(std::strerror(err));
  };
  if (::fchmod(fd, 0600) != 0) return give_up(errno);
  std::size_t put = 0;
  while (put < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return give_up(n < 0 ? errno : EIO);
    put += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return give_up(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return fail(std::strerror(err));
  }
  return temp;
}

}  // namespace

Status replace_file(const std::filesystem::path& path, std::string_view bytes) {
  auto temp = write_temp_beside(path, bytes);
  if (!temp) return Status(std::unexpected(std::move(temp.error())));
  if (::rename(temp->c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp->c_str());
    return fail(std::strerror(err));
  }
  return {};
}

Result<bool> create_new_file(const std::filesystem::path& path, std::string_view bytes) {
  auto temp = write_temp_beside(path, bytes);
  if (!temp) return std::unexpected(std::move(temp.error()));
  // A hard link never replaces an existing name, and the file appears complete or not at all.
  const int linked = ::link(temp->c_str(), path.c_str());
  const int err = errno;
  ::unlink(temp->c_str());
  if (linked == 0) return true;
  if (err == EEXIST) return false;
  return fail(std::strerror(err));
}

}  // namespace velto
