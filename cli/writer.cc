#include "cli/writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace cli {
namespace {

class FileWriter : public Writer {
 public:
  explicit FileWriter(std::FILE* f) : f_(f) {
#ifdef _WIN32
    _setmode(_fileno(f), _O_BINARY);
#endif
  }
  base::Error Write(std::string_view bytes) override {
    if (bytes.empty()) return {};
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size() || std::fflush(f_) != 0) {
      return base::Error::New(std::string("write: ") + std::strerror(errno));
    }
    return {};
  }

 private:
  std::FILE* f_;
};

}  // namespace

Writer& StdoutWriter() {
  static FileWriter w(stdout);
  return w;
}

Writer& StderrWriter() {
  static FileWriter w(stderr);
  return w;
}

Writer* outWriter = &StdoutWriter();
Writer* errWriter = &StderrWriter();

}  // namespace cli
