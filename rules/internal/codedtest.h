// Test helpers for coded rules: the rule as the registry builds it, run
// alone through a set (so findings arrive completed, filtered and sorted
// as lint shows them), chapters built from short paragraph records, and
// findings described one per line. For tests only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/utf8.h"
#include "chapter/chapter.h"
#include "rules/internal/registry.h"
#include "rules/profile.h"
#include "rules/rule.h"
#include "rules/set.h"

namespace codedtest {

// The registered rule `id` built for profile `p` (none: no options);
// nullptr when no row has that id.
inline std::unique_ptr<rules::Rule> coded(std::string_view id, const rules::Profile* p = nullptr) {
  for (const rules::codedRow& row : rules::codedRows()) {
    if (row.id == id) return row.make(rules::optionsView(p));
  }
  return nullptr;
}

// As `coded`, but a missing row is a test failure as well as a nullptr.
inline std::unique_ptr<rules::Rule> registered(std::string_view id, const rules::Profile* p = nullptr) {
  std::unique_ptr<rules::Rule> r = coded(id, p);
  if (!r) ADD_FAILURE() << id << " is not registered";
  return r;
}

// Rule `id` alone through a set's run over `ch`.
inline std::vector<rules::Diagnostic> run(std::string_view id, const chapter::Chapter& ch,
                                          const rules::Profile* p = nullptr) {
  std::unique_ptr<rules::Rule> r = coded(id, p);
  EXPECT_NE(r, nullptr) << id << " is not registered";
  if (!r) return {};
  std::vector<std::unique_ptr<rules::Rule>> rs;
  rs.push_back(std::move(r));
  return rules::Set(std::move(rs), p ? *p : rules::DefaultProfile()).Run(ch);
}

// One paragraph of a test chapter; pids are given by place.
struct P {
  std::string tag = "P";
  std::string text;
  std::string style;
  std::optional<chapter::ListInfo> list;
  std::optional<chapter::Cell> cell;
  bool editable = true;
  std::vector<chapter::Span> prot;
  std::vector<chapter::Span> bold;
};

// A bulleted (or numbered) item of style "ListBullet" ("ListNumber").
inline P item(std::string text, int64_t level = 0, bool ordered = false) {
  P p;
  p.text = std::move(text);
  p.style = ordered ? "ListNumber" : "ListBullet";
  p.list = chapter::ListInfo{level, ordered};
  return p;
}

// A picture-only paragraph in a figure style: no text, not editable.
inline P figure(std::string text = "") {
  P p;
  p.text = std::move(text);
  p.style = "Figure";
  p.editable = false;
  return p;
}

inline P code(std::string text) {
  P p;
  p.tag = "CODE";
  p.text = std::move(text);
  p.editable = false;
  return p;
}

inline P tagged(std::string tag, std::string text) {
  P p;
  p.tag = std::move(tag);
  p.text = std::move(text);
  return p;
}

inline chapter::Chapter chapterOf(const std::vector<P>& ps) {
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  for (const P& x : ps) {
    chapter::Paragraph p;
    p.Pid = static_cast<int64_t>(ch.Paragraphs.size());
    p.Tag = x.tag;
    p.Text = x.text;
    p.Style = x.style;
    p.List = x.list;
    p.Cell = x.cell;
    p.Editable = x.editable && x.tag != "CODE";
    p.Protected = x.tag == "CODE" ? std::vector<chapter::Span>{{0, int64_t(base::utf8::Count(x.text))}} : x.prot;
    p.Bold = x.bold;
    ch.Paragraphs.push_back(std::move(p));
  }
  return ch;
}

// "pid [start,end)", then " severity" when `severity`, then " fix
// find=>replace" or " suggest find=>replace".
inline std::string describe(const rules::Diagnostic& d, bool severity = false) {
  std::string s = base::Sprintf("%d [%d,%d)", d.Pid, d.Span.Start, d.Span.End);
  if (severity) s += " " + d.Severity;
  if (d.Fix) s += " fix " + d.Fix->Find + "=>" + d.Fix->Replace;
  if (d.Suggest) s += " suggest " + d.Suggest->Find + "=>" + d.Suggest->Replace;
  return s;
}

inline std::vector<std::string> describeAll(const std::vector<rules::Diagnostic>& ds, bool severity = false) {
  std::vector<std::string> out;
  for (const rules::Diagnostic& d : ds) out.push_back(describe(d, severity));
  return out;
}

// Rule `id` run over the chapter of `ps`, described.
inline std::vector<std::string> findings(std::string_view id, const std::vector<P>& ps, bool severity = false) {
  return describeAll(run(id, chapterOf(ps)), severity);
}

// Rule `id` run over the chapter of `ps` with the profile option `key` set
// to `value` (left unset when `value` is empty), described.
inline std::vector<std::string> findingsWithOption(std::string_view id, const std::string& key,
                                                   const std::string& value, const std::vector<P>& ps) {
  rules::Profile prof = rules::DefaultProfile();
  if (!value.empty()) prof.Options[key] = value;
  return describeAll(run(id, chapterOf(ps), &prof));
}

// "found=>replacement" of each finding: the text under its span, then its
// fix or, failing that, its suggestion ("found=>" when it has neither).
inline std::vector<std::string> found(const chapter::Chapter& ch, const std::vector<rules::Diagnostic>& ds) {
  std::vector<std::string> out;
  for (const rules::Diagnostic& d : ds) {
    const chapter::Paragraph* p = ch.Para(d.Pid);
    const auto& f = d.Fix ? d.Fix : d.Suggest;
    out.push_back((p ? p->Slice(d.Span) : "?") + "=>" + (f ? f->Replace : ""));
  }
  return out;
}

// As `found`, but telling a fix from a suggestion: "found=>replacement"
// for a fix, "found?>replacement" for a suggestion, and "found" alone for
// a finding with neither.
inline std::vector<std::string> shown(const chapter::Chapter& ch, const std::vector<rules::Diagnostic>& ds) {
  std::vector<std::string> out;
  for (const rules::Diagnostic& d : ds) {
    const chapter::Paragraph* p = ch.Para(d.Pid);
    std::string s = p ? p->Slice(d.Span) : "?";
    if (d.Fix) s += "=>" + d.Fix->Replace;
    if (d.Suggest) s += "?>" + d.Suggest->Replace;
    out.push_back(std::move(s));
  }
  return out;
}

// The registered rule's Meta, for the metadata checks.
inline rules::Meta metaOf(std::string_view id) {
  std::unique_ptr<rules::Rule> r = coded(id);
  EXPECT_NE(r, nullptr) << id;
  return r ? r->Meta() : rules::Meta{};
}

}  // namespace codedtest
