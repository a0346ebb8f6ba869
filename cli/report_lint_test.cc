/*
 * Checks the streamed JSON report against the same report built as a tree and encoded whole, and
 * checks that a writer's failure reaches the caller. Both tests draw on one deterministic
 * generator of findings.
 */
#include "cli/report_lint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/frame.h"
#include "cli/writer.h"
#include "rules/set.h"

namespace cli {
namespace {

// A writer that fails once it has taken `limit` bytes.
class failingWriter : public Writer {
 public:
  explicit failingWriter(size_t limit) : limit_(limit) {}
  base::Error Write(std::string_view bytes) override {
    // A refused write leaves the total unchanged, and one that lands exactly on the limit still
    // passes.
    if (taken_ + bytes.size() > limit_) return base::Error::New("disk full");
    taken_ += bytes.size();
    return {};
  }

 private:
  size_t limit_;
  size_t taken_ = 0;
};

// The differing moduli mix filled and empty fields: finding 5 has a Fix, an Anchor and a Why but
// no Suggest. The message carries quotes, a backslash, a newline and U+2028 to exercise string
// escaping.
std::vector<rules::Diagnostic> findings(size_t n) {
  std::vector<rules::Diagnostic> out;
  for (size_t i = 0; i < n; ++i) {
    rules::Diagnostic d;
    d.Pid = static_cast<int64_t>(i / 3);
    d.Span = {static_cast<int64_t>(i % 7), static_cast<int64_t>(i % 7 + 4)};
    d.RuleID = i % 2 ? "tovrel.words.such-as" : "cmos.mech.nested-parens";
    d.Severity = i % 3 == 0 ? "error" : (i % 3 == 1 ? "warning" : "advice");
    d.Message = "Say \u201Clike\u201D here \\ not \"such as\",\nplease <&>\u2028";
    d.StyleRef = i % 4 ? "STYLE \u00a73" : "";
    if (i % 5 == 0) d.Fix = rules::Fix{"such as", "like"};
    if (i % 5 == 1) d.Suggest = rules::Fix{"a\tb", ""};
    d.Context = i % 6 == 4 ? "" : "before \u00absuch as\u00bb after";
    d.Why = i % 2 ? "Because." : "";
    if (i % 3 == 2) d.Anchor = rules::AnchorRef{"such as", static_cast<int64_t>(i % 4)};
    out.push_back(d);
  }
  return out;
}

// The streamed report is byte for byte the report encoded whole: with no
// findings, one, and enough to cross the writer's chunks many times.
TEST(WriteReportJSONTest, SameBytesAsTheWholeTree) {
  // None takes the early return, one needs no separator, two need one, and 3000 force writes
  // inside the loop.
  for (size_t n : {0u, 1u, 2u, 3000u}) {
    const std::vector<rules::Diagnostic> ds = findings(n);
    BufferWriter whole, streamed;
    ASSERT_FALSE(writeJSON(whole, rules::ToJSON(rules::NewReport("default", ds))));
    ASSERT_FALSE(writeReportJSON(streamed, "default", ds));
    EXPECT_EQ(streamed.str(), whole.str()) << n << " findings";
  }
}

TEST(WriteReportJSONTest, ReportsTheWritersError) {
  // The limit lies between one chunk and two: the first piece, just over 65,536 bytes, is accepted
  // and the second refused, so the error arises midway through the report.
  failingWriter w(100000);
  base::Error err = writeReportJSON(w, "default", findings(3000));
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "disk full");
}

}  // namespace
}  // namespace cli
