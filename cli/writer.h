// Output streams of the command line.
//
// Every command prints through the writers it is handed (cli::IO, in
// frame.h), never to the standard streams directly, so a report can be
// captured into a file (the "-o" redirection) and tests can read what a
// command printed.
#pragma once

#include <cstdio>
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

// An open C stream, written unbuffered in binary mode (no line-end
// translation on any platform): each Write is flushed, so a full disk or a
// closed pipe is reported by the Write that hit it. Does not own the stream.
class FileWriter : public Writer {
 public:
  explicit FileWriter(std::FILE* f);
  base::Error Write(std::string_view bytes) override;

 private:
  std::FILE* f_;
};

// The process's standard output and standard error as FileWriters.
Writer& StdoutWriter();
Writer& StderrWriter();

// Formats and writes; a failed write is returned (most callers print to a
// terminal and cannot do anything useful about it).
template <typename... A>
base::Error Printf(Writer& w, std::string_view format, const A&... args) {
  return w.Write(base::Sprintf(format, args...));
}

}  // namespace cli
