// Test helpers for the advisory checks. For tests only.
//
//   EXPECT_EQ(found(checkPassive, "The table was created by the script."),
//             (std::vector<std::string>{"was created"}));
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/internal/checks.h"
#include "base/utf8.h"

namespace analysis::checktest {

using check = spans (*)(const sentence&);

// The spans `c` reports over every sentence of a paragraph text, in order.
inline spans spansOf(check c, std::string_view text) {
  spans out;
  splitText st = splitSentences(text);
  for (const sentence& s : st.sentences) {
    for (const chapter::Span& sp : c(s)) out.push_back(sp);
  }
  return out;
}

// A check that reads the sentence before as well.
using pairCheck = spans (*)(const sentence&, const sentence*);

// The spans `c` reports over every sentence of a paragraph text, each
// given the sentence before it.
inline spans spansOf(pairCheck c, std::string_view text) {
  spans out;
  splitText st = splitSentences(text);
  for (size_t k = 0; k < st.sentences.size(); ++k) {
    for (const chapter::Span& sp : c(st.sentences[k], k > 0 ? &st.sentences[k - 1] : nullptr)) out.push_back(sp);
  }
  return out;
}

// The paragraph text under each span.
inline std::vector<std::string> textsOf(std::string_view text, const spans& ss) {
  std::vector<std::string> out;
  for (const chapter::Span& s : ss) {
    out.emplace_back(base::utf8::Slice(text, static_cast<size_t>(s.Start), static_cast<size_t>(s.End)));
  }
  return out;
}

// The text under each span `c` reports in `text`.
inline std::vector<std::string> found(check c, std::string_view text) { return textsOf(text, spansOf(c, text)); }
inline std::vector<std::string> found(pairCheck c, std::string_view text) { return textsOf(text, spansOf(c, text)); }

// A sentence's table row: the paragraph text and the texts the check
// should report in it (none: the sentence is not flagged).
struct row {
  std::string text;
  std::vector<std::string> want;
};

}  // namespace analysis::checktest
