// The rule contract and the records every lint rule deals in.
//
//   class myRule : public rules::Rule {
//    public:
//     std::vector<rules::Diagnostic> Check(const chapter::Chapter& ch) const override;
//     std::string ID() const override { return "tovrel.words.such-as"; }
//     rules::Meta Meta() const override;
//   };
//
// A rule's Check returns raw findings: each has Pid and Span, and may carry
// a Message, Severity, StyleRef and a Fix whose Find is exactly the text
// under the span. The set's run (set.h) completes them from the rule's Meta,
// drops what is out of scope or on protected text, turns the fixes of rules
// that are not autofix, and those in paragraphs that are not English, into
// suggestions, sorts and de-duplicates. An autofix rule file makes a Fix only
// where its "evidence" proves the defect (internal/rulefile.h), a suggestion
// elsewhere. A Fix that leaves the engine is safe to apply without
// judgement; a Suggest needs a person.
//
// Rules hold only their configuration and never change the chapter. Check
// is const: a rule that caches something about the last chapter it saw
// keeps that cache in mutable or static state of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "chapter/chapter.h"

namespace rules {

// ---------------------------------------------------------------------------
// Severity and scope

// A finding's weight: "error", "warning" or "advice". Any other text is a
// severity of rank 0.
using Severity = std::string;

inline constexpr std::string_view kError = "error";
inline constexpr std::string_view kWarning = "warning";
inline constexpr std::string_view kAdvice = "advice";

// "error" 3, "warning" 2, "advice" 1, anything else 0.
int rank(std::string_view severity);

// True when `severity` ranks at least as high as `minimum`. The command
// line's "--fail-on" test.
bool AtLeast(std::string_view severity, std::string_view minimum);

// Which paragraphs a rule may report on: "all" (every tag), "heading" ("H1"
// to "H6") or "zoror" ("P", "CAPTION", "INFOBOX"); an empty or any other
// value counts as "zoror". Only editable, non-empty paragraphs are ever in
// scope.
using Scope = std::string;

inline constexpr std::string_view kScopeAll = "all";
inline constexpr std::string_view kScopeHeading = "heading";
inline constexpr std::string_view kScopeZoror = "zoror";

// ---------------------------------------------------------------------------
// Findings

// A replacement for the text under a finding's span. JSON "find", "replace".
struct Fix {
  std::string Find;     // the text under the span
  std::string Replace;  // the new text; empty deletes
  bool operator==(const Fix&) const = default;
};

// A finding's place as an edit-list quotation: the span widened to whole
// words, and which occurrence of that text in the paragraph is meant
// (1-based; 0 when it occurs once). Occurrences are counted without overlap,
// the way locating a quotation counts them, so the anchor copied into an
// edit list finds its own text. JSON "find", "occurrence" (left out when 0).
struct AnchorRef {
  std::string Find;
  int64_t Occurrence = 0;
  bool operator==(const AnchorRef&) const = default;
};

// One finding. JSON keys in field order; "fix", "suggest", "context", "why"
// and "anchor" are left out when empty or absent.
struct Diagnostic {
  int64_t Pid = 0;             // "pid"
  chapter::Span Span;          // "span": code points of the paragraph's Text
  std::string RuleID;          // "ruleId"
  rules::Severity Severity;    // "severity"
  std::string Message;         // "message"
  std::string StyleRef;        // "styleRef"
  std::optional<rules::Fix> Fix;      // "fix": safe without judgement
  std::optional<rules::Fix> Suggest;  // "suggest": needs a person
  std::string Context;         // "context": neighbouring text, span in « »
  std::string Why;             // "why": one sentence of reason
  std::optional<AnchorRef> Anchor;    // "anchor"
  bool operator==(const Diagnostic&) const = default;
};

base::json::Value ToJSON(const Fix& f);
base::json::Value ToJSON(const AnchorRef& a);
base::json::Value ToJSON(const Diagnostic& d);
// ToJSON(d) written straight into `w`, with no tree built: the same text.
void WriteJSON(base::json::Stream& w, const Diagnostic& d);

// ---------------------------------------------------------------------------
// Metadata

// A rule's metadata. JSON keys in field order; "why", "exemptTags" and
// "exemptCells" are left out when empty or false.
struct Meta {
  std::string ID;              // "id"
  std::string Type;            // "type": "paragraph", "document", "policy",
                               // "advisory", or the rule file's kind
  rules::Severity Severity;    // "severity": default for the findings
  rules::Scope Scope;          // "scope"
  bool Autofix = false;        // "autofix": fixes apply mechanically
  std::string Message;         // "message": default message
  std::string StyleRef;        // "styleRef"
  std::string Docs;            // "docs"
  std::string Why;             // "why"; empty: the first sentence of Docs
  std::vector<chapter::Tag> ExemptTags;  // "exemptTags": never reported on
  bool ExemptCells = false;    // "exemptCells": never inside table cells
  bool operator==(const Meta&) const = default;
};

base::json::Value ToJSON(const Meta& m);

// ---------------------------------------------------------------------------
// The contract

class Rule {
 public:
  virtual ~Rule() = default;

  // The rule's raw findings over the whole chapter, each with Pid and Span
  // set. Never fails; never changes the chapter.
  virtual std::vector<Diagnostic> Check(const chapter::Chapter& ch) const = 0;

  // The rule id, three dot-separated parts ("tovrel.words.such-as"). Sorts
  // the set and is tested against the profile.
  virtual std::string ID() const = 0;

  // The rule's metadata; read once per rule per run, before Check.
  virtual rules::Meta Meta() const = 0;
};

// Marker: the rule needs the whole chapter and is skipped entirely when one
// paragraph is linted (RunPid). A rule carries it by also deriving from it.
// (The marker has no operation of its own: a member cannot share its
// class's name, and the marker's presence is all that is ever asked.)
class DocumentScoped {
 public:
  virtual ~DocumentScoped() = default;
};

// Marker: the rule may report on protected text; the run then clears the
// fix and suggestion of each of its findings.
class ProtectedAware {
 public:
  virtual ~ProtectedAware() = default;
  virtual void InspectsProtected() const {}
};

// Whether `r` carries each marker.
bool IsDocumentScoped(const Rule& r);
bool IsProtectedAware(const Rule& r);

}  // namespace rules
