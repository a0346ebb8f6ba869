// Fixtures the planner's tests share: the built-in rule set under the
// default profile, and chapters extracted from real packages, so that the
// guard spans protect what they protect in a manuscript.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chapter/extract.h"
#include "docx/testing.h"
#include "rules/load.h"
#include "rules/profile.h"
#include "rules/set.h"

namespace autofix::testing {

// Every built-in rule file and coded rule under the default profile, built
// once per test program.
inline const rules::Set& builtinSet() {
  static const rules::Set set = [] {
    auto s = rules::Load(rules::DefaultProfile());
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().message());
    return s.ok() ? std::move(s).value() : rules::Set();
  }();
  return set;
}

// `text` with the three characters XML text may not hold as they are
// written as entities.
inline std::string escapeXML(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// One body paragraph a text, extracted as the commands extract a document.
inline chapter::Chapter extractedChapter(const std::vector<std::string>& texts) {
  std::string body;
  for (const std::string& t : texts) body += "<w:p><w:r><w:t xml:space=\"preserve\">" + escapeXML(t) + "</w:t></w:r></w:p>";
  auto doc = docx::testdoc::OpenBody(body);
  if (!doc) return {};
  auto ch = chapter::ExtractRaw(doc.get());
  EXPECT_TRUE(ch.ok());
  return ch.ok() ? std::move(ch).value() : chapter::Chapter{};
}

}  // namespace autofix::testing
