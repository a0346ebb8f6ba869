#include "base/file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/format.h"
#include "base/platform.h"
#include "base/utf8.h"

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
#ifdef _WIN32
#include <windows.h>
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
  const std::filesystem::path p = platform::FsPath(path);
  // The POSIX form opens a directory and fails on reading it; say the same.
  if (std::filesystem::is_directory(p, ec)) return osError("read", path, EISDIR);
  errno = 0;
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    const bool exists = std::filesystem::exists(p, ec);
    return osError("open", path, exists ? streamError(EACCES) : ENOENT);
  }
  std::string out;
  const auto size = std::filesystem::file_size(p, ec);
  if (!ec && size > 0) out.reserve(static_cast<size_t>(size));
  errno = 0;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return osError("read", path, streamError(EIO));
  return out;
}

Error WriteFile(const std::string& path, std::string_view bytes, unsigned mode) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p = platform::FsPath(path);
  const bool existed = fs::exists(p, ec);
  errno = 0;
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) {
    if (fs::is_directory(p, ec)) return osError("open", path, EISDIR);
    const fs::path parent = p.parent_path();
    if (!parent.empty() && !fs::exists(parent, ec)) return osError("open", path, ENOENT);
    return osError("open", path, streamError(EACCES));
  }
  // A new file keeps only the permissions of `mode` among those the system
  // gave it: the same as the POSIX form for any mode without execute bits.
  if (!existed) fs::permissions(p, ~fs::perms(mode) & fs::perms::mask, fs::perm_options::remove, ec);
  errno = 0;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) return osError("write", path, streamError(EIO));
  errno = 0;
  out.close();
  if (!out) return osError("close", path, streamError(EIO));
  return {};
}

#endif

#ifdef _WIN32

namespace {

// The file a path names, opened for nothing but its identity (a folder
// too); shared every way, so that no other program is kept out.
class identity {
 public:
  explicit identity(const std::string& path)
      : h_(CreateFileW(platform::FsPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {
    ok_ = h_ != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h_, &info_);
  }
  ~identity() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  identity(const identity&) = delete;
  identity& operator=(const identity&) = delete;

  // The volume and the file's index on it: the same for every spelling of
  // one file (case, separators, short names, "\\?\", links).
  bool operator==(const identity& o) const {
    return ok_ && o.ok_ && info_.dwVolumeSerialNumber == o.info_.dwVolumeSerialNumber &&
           info_.nFileIndexHigh == o.info_.nFileIndexHigh && info_.nFileIndexLow == o.info_.nFileIndexLow;
  }

 private:
  HANDLE h_;
  BY_HANDLE_FILE_INFORMATION info_{};
  bool ok_ = false;
};

// The "\\?\" prefix taken off ("\\?\UNC\" back to "\\"), for the calls
// that leave a prefixed path as it is.
std::wstring unprefixed(std::wstring p) {
  if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\" + p.substr(7);
  if (p.rfind(L"\\\\?\\", 0) == 0 || p.rfind(L"\\??\\", 0) == 0) return p.substr(4);
  return p;
}

// A path as the system resolves it: absolute, "/" as "\", "." and ".."
// gone, and its longest existing head in the long names and letter case
// the folder holds, links followed. Empty when it cannot be made.
std::wstring resolved(const std::string& path) {
  const std::wstring given = unprefixed(platform::FsPath(path).native());
  const DWORD n = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(given.c_str(), n, full.data(), nullptr);
  if (got == 0 || got >= n) return {};
  full.resize(got);
  // Walk up to the longest head that exists; the rest is appended as given.
  std::wstring head = full, tail;
  for (;;) {
    HANDLE h = CreateFileW(head.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      std::wstring final(MAX_PATH, L'\0');
      DWORD len = GetFinalPathNameByHandleW(h, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
      if (len >= final.size()) {
        final.resize(len + 1);
        len = GetFinalPathNameByHandleW(h, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
      }
      CloseHandle(h);
      if (len == 0 || len >= final.size()) return full;
      final.resize(len);
      head = unprefixed(final);
      break;
    }
    const size_t cut = head.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut + 1 == head.size()) return full;
    tail = head.substr(cut) + tail;
    head.resize(cut);
    if (!head.empty() && head.back() == L':') return full;  // a drive that is not there
  }
  if (!head.empty() && head.back() == L'\\' && !tail.empty()) head.pop_back();
  return head + tail;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  const identity ia(a);
  const identity ib(b);
  return ia == ib;
}

bool SameLocation(const std::string& a, const std::string& b) {
  const std::wstring ra = resolved(a);
  const std::wstring rb = resolved(b);
  // File names on Windows match whatever their case.
  return !ra.empty() && !rb.empty() &&
         CompareStringOrdinal(ra.data(), int(ra.size()), rb.data(), int(rb.size()), TRUE) == CSTR_EQUAL;
}

#else

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

bool SameLocation(const std::string& a, const std::string& b) {
  std::error_code ea, eb;
  const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ea);
  const std::filesystem::path cb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

#endif

Result<std::string> ReadTextFile(const std::string& path) {
  Result<std::string> bytes = ReadFile(path);
  if (!bytes.ok()) return bytes;
  return DecodeUserText(std::move(*bytes), path);
}

Result<std::string> DecodeUserText(std::string bytes, std::string_view name) {
  const bool little = bytes.starts_with("\xFF\xFE");
  if (!little && !bytes.starts_with("\xFE\xFF")) return bytes;
  auto refuse = [&](std::string_view why) {
    return Errorf("reading %s: the file is UTF-16 text with %s; save it as UTF-8", name, why);
  };
  if (bytes.size() % 2 != 0) return refuse("an odd number of bytes");
  auto unit = [&](size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return little ? char32_t(a | b << 8) : char32_t(a << 8 | b);
  };
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 2; i < bytes.size(); i += 2) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        utf8::Append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) return refuse(Sprintf("a lone surrogate at byte %d", i));
    utf8::Append(out, u);
  }
  return out;
}

}  // namespace base
