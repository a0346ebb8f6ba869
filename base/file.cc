#include "base/file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/format.h"

// The system's own calls where it has them. The portable build (any other
// system, or ZOROR_PLAIN_MEMORY defined, the switch that also selects the
// platform layer's plain fallback) goes through the standard library
// instead, so that a POSIX machine keeps building and testing it too.
#if !defined(ZOROR_PLAIN_MEMORY) && (defined(__unix__) || defined(__APPLE__))
#define ZOROR_POSIX_FILES 1
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#include <iterator>
#endif

namespace base {
namespace {

// System messages in the lower-case form every other message uses.
std::string reason(int err) {
  std::string s = std::strerror(err);
  if (!s.empty()) s[0] = char(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

Error osError(const char* op, const std::string& path, int err) {
  return Error::New(Sprintf("%s %s: %s", op, path, reason(err)));
}

}  // namespace

#ifdef ZOROR_POSIX_FILES

Result<std::string> ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return osError("open", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return osError("read", path, EISDIR);
  }
  std::string out;
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return osError("read", path, e);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

Error WriteFile(const std::string& path, std::string_view bytes, unsigned mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (fd < 0) return osError("open", path, errno);
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return osError("write", path, e);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return osError("close", path, errno);
  return {};
}

#else

namespace {

// The reason a stream gave up: the C library's errno where it set one,
// else `otherwise`.
int streamError(int otherwise) { return errno != 0 ? errno : otherwise; }

}  // namespace

Result<std::string> ReadFile(const std::string& path) {
  std::error_code ec;
  // The POSIX form opens a directory and fails on reading it; say the same.
  if (std::filesystem::is_directory(path, ec)) return osError("read", path, EISDIR);
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const bool exists = std::filesystem::exists(path, ec);
    return osError("open", path, exists ? streamError(EACCES) : ENOENT);
  }
  std::string out;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > 0) out.reserve(static_cast<size_t>(size));
  errno = 0;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return osError("read", path, streamError(EIO));
  return out;
}

Error WriteFile(const std::string& path, std::string_view bytes, unsigned mode) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    if (fs::is_directory(path, ec)) return osError("open", path, EISDIR);
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::exists(parent, ec)) return osError("open", path, ENOENT);
    return osError("open", path, streamError(EACCES));
  }
  // A new file keeps only the permissions of `mode` among those the system
  // gave it: the same as the POSIX form for any mode without execute bits.
  if (!existed) fs::permissions(path, ~fs::perms(mode) & fs::perms::mask, fs::perm_options::remove, ec);
  errno = 0;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) return osError("write", path, streamError(EIO));
  errno = 0;
  out.close();
  if (!out) return osError("close", path, streamError(EIO));
  return {};
}

#endif

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

}  // namespace base
