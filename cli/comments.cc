// The comments command: the Word comments a document already carries and
// the text each is anchored to.
#include <algorithm>
#include <cstdint>

#include "cli/commands.h"
#include "cli/load.h"
#include "docx/comments.h"
#include "docx/document.h"

namespace cli {

// Wrong usage returns 2 before the document is loaded, and failures from loading onwards go
// through report or fail. Both formats are built in one memory buffer that is written as the last
// step, so an earlier failure leaves no partial report.
int runComments(const IO& io, const Args& args) {
  auto fs = newFlagSet(io, "comments");
  std::string* in = inputFlag(*fs, inputKind::document);
  std::string* out = outputFlag(*fs, outputUse::fileOrStdout);
  bool* jsonOut = jsonFlag(*fs);
  if (fs->Parse(args)) return 2;

  if (in->empty()) return usage(io, "comments needs an input file: -i chapter_CE.docx");
  // This has to stand before the write at the end, which would otherwise replace the document
  // being read.
  if (int code = refuseOutputOverInput(io, *out, {*in})) return code;

  auto doc = loadDocument(*in);
  if (!doc.ok()) return report(io, doc.error());
  auto list = docx::Comments(**doc);
  if (!list.ok()) return fail(io, "%v", list.error());
  // In the order a reader meets their anchors; those anchored to nothing
  // after, in the part's order.
  std::vector<docx::WrittenComment>& comments = *list;
  // A negative Order becomes the largest key, since left as it is it would sort first: orders -1,
  // 5, 0 come out as 0, 5, -1. Comments with equal keys keep their places because the sort is
  // stable.
  std::stable_sort(comments.begin(), comments.end(), [](const auto& a, const auto& b) {
    return (a.Order < 0 ? INT64_MAX : a.Order) < (b.Order < 0 ? INT64_MAX : b.Order);
  });

  int64_t orphans = 0;
  for (const auto& c : comments) {
    // Paragraph 0 is a real place, so only a negative Pid counts as unanchored, here and in the
    // text below.
    if (c.Pid < 0) ++orphans;
  }

  BufferWriter buf;
  if (*jsonOut) {
    base::json::Value report = base::json::Value::Object();
    report.Set("schema", "tovrel-zoror/comments@1");
    report.Set("source", *in);
    report.Set("count", static_cast<long long>(comments.size()));
    // The key is left out when the count is zero.
    report.SetIfNonZero("orphans", static_cast<long long>(orphans));
    // null, not [], for a document without comments.
    report.Set("comments", comments.empty() ? base::json::Value()
                                            : base::json::Value::ArrayFrom(comments, [](const auto& c) {
                                                return c.ToJSON();
                                              }));
    if (auto err = writeJSON(buf, report)) return fail(io, "writing JSON: %v", err);
  } else if (comments.empty()) {
    buf.Write(base::Sprintf("%s carries no comments.\n", *in)).Ignore();
  } else {
    std::string b = base::Sprintf("%s in %s.\n\n", base::Counted(comments.size(), "comment"), *in);
    for (const auto& c : comments) {
      std::string where = c.Pid < 0 ? std::string("not anchored")
                                    : base::Sprintf("paragraph %d", static_cast<long long>(c.Pid));
      b += base::Sprintf("%s, by %s\n", where, c.Author);
      if (!c.Anchor.empty()) b += base::Sprintf("  on: %q\n", c.Anchor);
      // The text goes in whole, so only its first line is indented.
      b += base::Sprintf("  %s\n\n", c.Text);
    }
    if (orphans > 0) {
      b += base::Sprintf("%d of them %s anchored to nothing, so Word shows %s against no text.\n",
                         static_cast<long long>(orphans), base::Agree(orphans, "is", "are"),
                         base::Agree(orphans, "it", "them"));
    }
    buf.Write(b).Ignore();
  }
  // The result is 0 however many comments were found.
  if (auto err = writeOutput(io, *out, buf.str())) return fail(io, "writing %s: %v", *out, err);
  return 0;
}

}  // namespace cli
