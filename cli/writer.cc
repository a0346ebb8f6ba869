#include "cli/writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace cli {

FileWriter::FileWriter(std::FILE* f) : f_(f) {
#ifdef _WIN32
  _setmode(_fileno(f), _O_BINARY);
#endif
}

base::Error FileWriter::Write(std::string_view bytes) {
  if (bytes.empty()) return {};
  // A Windows console shows UTF-16 right whatever its code page; a file or
  // a pipe gets the bytes as they are, the same as on any other system.
  const bool wrote = base::platform::IsConsole(f_)
                         ? base::platform::WriteConsoleText(f_, bytes)
                         : std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size() && std::fflush(f_) == 0;
  if (!wrote) {
    return base::Error::New(std::string("write: ") + std::strerror(errno));
  }
  return {};
}

Writer& StdoutWriter() {
  static FileWriter w(stdout);
  return w;
}

Writer& StderrWriter() {
  static FileWriter w(stderr);
  return w;
}

}  // namespace cli
