// Output streams of the command line.
//
// Every command prints through the two process-wide writers, never to the
// standard streams directly, so a report can be captured into a file (the
// "-o" redirection) and tests can read what a command printed.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/format.h"

namespace cli {

// Something bytes can be written to. Write either takes all of the bytes or
// returns the reason it could not.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual base::Error Write(std::string_view bytes) = 0;
};

// Collects everything written into memory.
class BufferWriter : public Writer {
 public:
  base::Error Write(std::string_view bytes) override {
    buf_.append(bytes);
    return {};
  }
  const std::string& str() const { return buf_; }
  void clear() { buf_.clear(); }

 private:
  std::string buf_;
};

// The process's standard output and standard error, written unbuffered in
// binary mode (no line-end translation on any platform).
Writer& StdoutWriter();
Writer& StderrWriter();

// The writer commands print their output to: standard output, or a report
// buffer while withOutput runs.
extern Writer* outWriter;
// The writer for messages; never redirected by the program.
extern Writer* errWriter;

// Formats and writes; a failed write is returned (most callers print to a
// terminal and cannot do anything useful about it).
template <typename... A>
base::Error Printf(Writer& w, std::string_view format, const A&... args) {
  return w.Write(base::Sprintf(format, args...));
}

}  // namespace cli
