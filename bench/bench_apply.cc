// The apply command as a whole run: 1,000 edits and 100 comments, with the
// mechanical plan, into the 20,000-paragraph book, against opening and
// saving the same document. Goal: at most twice open plus save.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "base/file.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "cli/frame.h"
#include "docx/accept.h"
#include "docx/document.h"
#include "docx/zip.h"
#include "bench/book.h"

namespace {

namespace fs = std::filesystem;

std::string tmp(const std::string& name) { return (fs::temp_directory_path() / ("bench_apply_" + name)).string(); }

// The book as a file, with a style sheet; its tracked changes are accepted
// by the run ("--accept"), as a real manuscript's would be.
const std::string& bookPath() {
  static const std::string path = [] {
    docx::zip::Writer w;
    auto add = [&](const std::string& name, const std::string& data) {
      w.Add(docx::zip::NewHeader(name), data).Ignore();
    };
    add("[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    add("word/document.xml", bench::documentXML(20000));
    add("word/styles.xml",
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:style w:type=\"character\" w:styleId=\"CodeChar\"/></w:styles>");
    const std::string p = tmp("book.docx");
    base::WriteFile(p, w.Finish().value()).Ignore();
    return p;
  }();
  return path;
}

// 1,000 edits and 100 comments against the accepted book's chapter.
const std::string& editsPath() {
  static const std::string path = [] {
    auto d = docx::Open(bookPath());
    docx::AcceptRevisions(**d);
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
    const std::string p = tmp("edits.json");
    base::WriteFile(p, base::json::Encode(chapter::ToJSON(list)).value()).Ignore();
    return p;
  }();
  return path;
}

void BM_OpenSave(benchmark::State& state) {
  for (auto _ : state) {
    auto d = docx::Open(bookPath());
    if (!d.ok() || (*d)->Save(tmp("plain_out.docx"))) state.SkipWithError("open or save failed");
  }
}
BENCHMARK(BM_OpenSave)->Unit(benchmark::kMillisecond);

void BM_ApplyMechanical(benchmark::State& state) {
  const std::string edits = editsPath();
  std::istringstream in;
  cli::BufferWriter out, err;
  const cli::IO io{in, out, err};
  int code = 0;
  for (auto _ : state) {
    out.clear();
    err.clear();
    code = cli::Main(io, {"apply", "-i", bookPath(), "-o", tmp("out.docx"), "--edits", edits, "--accept",
                          "--mechanical", "--json"});
    if (code > 1) {
      state.SkipWithError(("apply failed: " + err.str()).c_str());
      break;
    }
  }
  state.counters["exit"] = code;
}
BENCHMARK(BM_ApplyMechanical)->Unit(benchmark::kMillisecond);

}  // namespace
