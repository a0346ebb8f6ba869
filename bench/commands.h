// The pieces the whole-command benchmarks share: the book as a .docx file,
// an edit batch against it, and the timed loop of one command.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "base/file.h"
#include "base/json.h"
#include "bench/bookdoc.h"
#include "bench/tempfiles.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "cli/frame.h"
#include "docx/accept.h"
#include "docx/document.h"
#include "docx/zip.h"

namespace bench {

// `name` in the temporary folder, under a prefix of these benchmarks; gone
// when the process ends.
inline std::string tempFile(const std::string& name) { return TempFile("bench_commands_" + name); }

// The 20,000-paragraph book with a style sheet, written once per process:
// as made, with its tracked changes (`accepted` false, for a run that
// accepts them itself), or with them accepted, as a manuscript stands once
// `accept` has run.
inline const std::string& bookFile(bool accepted) {
  static const std::string raw = [] {
    docx::zip::Writer w;
    auto add = [&](const std::string& name, const std::string& data) {
      w.Add(docx::zip::NewHeader(name), data).Ignore();
    };
    add("[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    add("word/document.xml", documentXML(20000));
    add("word/styles.xml",
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:style w:type=\"character\" w:styleId=\"CodeChar\"/></w:styles>");
    const std::string p = tempFile("book_raw.docx");
    base::WriteFile(p, w.Finish().value()).Ignore();
    return p;
  }();
  if (!accepted) return raw;
  static const std::string done = [] {
    auto d = docx::Open(raw);
    (void)docx::AcceptRevisions(**d);
    const std::string p = tempFile("book.docx");
    (*d)->Save(p).Ignore();
    return p;
  }();
  return done;
}

// 1,000 edits and 100 comments against the accepted book's chapter.
inline const std::string& editsFile() {
  static const std::string path = [] {
    auto d = docx::Open(bookFile(true));
    auto ch = chapter::Extract(d->get());
    chapter::EditList list;
    list.Schema = std::string(chapter::kEditListSchema);
    for (const chapter::Paragraph& p : ch->Paragraphs) {
      if (p.Text.find("bold claims") == std::string::npos || p.InTable()) continue;
      if (list.Edits.size() < 1000) {
        chapter::Edit e;
        e.Pid = p.Pid, e.Find = "copyeditor", e.Replace = "copy editor";
        list.Edits.push_back(e);
      } else if (list.Comments.size() < 100) {
        list.Comments.push_back({.Pid = p.Pid, .Find = "bold claims", .Occurrence = 0,
                                 .Text = "Check claim " + std::to_string(p.Pid) + "."});
      } else {
        break;
      }
    }
    const std::string p = tempFile("edits.json");
    base::WriteFile(p, base::json::Encode(chapter::ToJSON(list)).value()).Ignore();
    return p;
  }();
  return path;
}

// One command per iteration on captured streams; a failure (exit above 1)
// stops the benchmark with its message. The exit code is a counter.
inline void runCommand(benchmark::State& state, const cli::Args& args) {
  std::istringstream in;
  cli::BufferWriter out, err;
  const cli::IO io{in, out, err};
  int code = 0;
  for (auto _ : state) {
    out.clear();
    err.clear();
    code = cli::Main(io, args);
    if (code > 1) {
      state.SkipWithError((args[0] + " failed: " + err.str()).c_str());
      break;
    }
  }
  state.counters["exit"] = code;
}

}  // namespace bench
