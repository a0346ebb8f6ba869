/*
 * Ranks severities, writes findings and rule descriptions as JSON, and runs rules that work
 * paragraph by paragraph. A finding can become a JSON value or go straight to a stream, with the
 * same keys either way. The paragraph rules call a stored check for each paragraph they cover and
 * stamp the results with that paragraph's Pid, so the check need not set it.
 */
#include "rules/rule.h"

#include <utility>

#include "rules/internal/rule_shapes.h"

namespace rules {

// Unknown severities rank 0, below advice.
int rank(std::string_view severity) {
  if (severity == kError) return 3;
  if (severity == kWarning) return 2;
  if (severity == kAdvice) return 1;
  return 0;
}

// An unknown minimum also ranks 0 and so lets every severity through, while an unknown severity
// passes only such a minimum.
bool AtLeast(std::string_view severity, std::string_view minimum) {
  return rank(severity) >= rank(minimum);
}

base::json::Value ToJSON(const Fix& f) {
  base::json::Value v = base::json::Value::Object();
  v.Set("find", f.Find).Set("replace", f.Replace);
  return v;
}

base::json::Value ToJSON(const AnchorRef& a) {
  base::json::Value v = base::json::Value::Object();
  v.Set("find", a.Find).SetIfNonZero("occurrence", a.Occurrence);
  return v;
}

// Keep the keys and their order in step with WriteJSON below: a field added to one has to be added
// to the other.
base::json::Value ToJSON(const Diagnostic& d) {
  base::json::Value span = base::json::Value::Array();
  span.Append(static_cast<long long>(d.Span.Start)).Append(static_cast<long long>(d.Span.End));
  base::json::Value v = base::json::Value::Object();
  v.Set("pid", static_cast<long long>(d.Pid))
      .Set("span", std::move(span))
      .Set("ruleId", d.RuleID)
      .Set("severity", d.Severity)
      .Set("message", d.Message)
      .Set("styleRef", d.StyleRef);
  // Optional parts are left out when unset, not written as null.
  if (d.Fix) v.Set("fix", ToJSON(*d.Fix));
  if (d.Suggest) v.Set("suggest", ToJSON(*d.Suggest));
  v.SetIfNotEmpty("context", d.Context).SetIfNotEmpty("why", d.Why);
  if (d.Anchor) v.Set("anchor", ToJSON(*d.Anchor));
  return v;
}

namespace {

void writeFix(base::json::Stream& w, std::string_view key, const Fix& f) {
  w.Key(key);
  w.BeginObject();
  w.Key("find");
  w.String(f.Find);
  w.Key("replace");
  w.String(f.Replace);
  w.EndObject();
}

}  // namespace

void WriteJSON(base::json::Stream& w, const Diagnostic& d) {
  auto text = [&](std::string_view key, std::string_view value) {
    w.Key(key);
    w.String(value);
  };
  w.BeginObject();
  w.Key("pid");
  w.Int(d.Pid);
  w.Key("span");
  w.BeginArray();
  w.Int(d.Span.Start);
  w.Int(d.Span.End);
  w.EndArray();
  text("ruleId", d.RuleID);
  text("severity", d.Severity);
  text("message", d.Message);
  text("styleRef", d.StyleRef);
  if (d.Fix) writeFix(w, "fix", *d.Fix);
  if (d.Suggest) writeFix(w, "suggest", *d.Suggest);
  if (!d.Context.empty()) text("context", d.Context);
  if (!d.Why.empty()) text("why", d.Why);
  if (d.Anchor) {
    w.Key("anchor");
    w.BeginObject();
    text("find", d.Anchor->Find);
    // Zero means no occurrence was given, so the key is omitted, as in ToJSON for AnchorRef.
    if (d.Anchor->Occurrence != 0) {
      w.Key("occurrence");
      w.Int(d.Anchor->Occurrence);
    }
    w.EndObject();
  }
  w.EndObject();
}

base::json::Value ToJSON(const Meta& m) {
  base::json::Value v = base::json::Value::Object();
  v.Set("id", m.ID)
      .Set("type", m.Type)
      .Set("severity", m.Severity)
      .Set("scope", m.Scope)
      .Set("autofix", m.Autofix)
      .Set("message", m.Message)
      .Set("styleRef", m.StyleRef)
      .Set("docs", m.Docs)
      .SetIfNotEmpty("why", m.Why);
  if (!m.ExemptTags.empty()) v.Set("exemptTags", base::json::Value::ArrayFrom(m.ExemptTags));
  v.SetIfTrue("exemptCells", m.ExemptCells);
  return v;
}

// Found from the object's real type, so a rule opts in just by deriving from DocumentScoped.
bool IsDocumentScoped(const Rule& r) { return dynamic_cast<const DocumentScoped*>(&r) != nullptr; }
bool IsProtectedAware(const Rule& r) { return dynamic_cast<const ProtectedAware*>(&r) != nullptr; }

namespace {

// The findings `check` gives for each paragraph of `ch`, in chapter order,
// each carrying its paragraph's Pid.
template <typename Check>
std::vector<Diagnostic> byParagraph(const chapter::Chapter& ch, const Check& check) {
  std::vector<Diagnostic> out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    std::vector<Diagnostic> found = check(p);
    for (Diagnostic& d : found) {
      // Overwrites whatever Pid the check may have put there.
      d.Pid = p.Pid;
      out.push_back(std::move(d));
    }
  }
  return out;
}

}  // namespace

// Without a selector, or when it returns false, every paragraph is checked. When it returns true,
// only the listed ones are, so true with an empty list gives no findings.
std::vector<Diagnostic> paragraphRule::Check(const chapter::Chapter& ch) const {
  std::vector<size_t> only;
  if (!select_ || !select_(ch, only)) return byParagraph(ch, check_);
  std::vector<Diagnostic> out;
  for (size_t i : only) {
    // The index is used unchecked, so the selector must give positions within ch.Paragraphs;
    // findings follow the order of its list.
    const chapter::Paragraph& p = ch.Paragraphs[i];
    std::vector<Diagnostic> found = check_(p);
    for (Diagnostic& d : found) {
      d.Pid = p.Pid;
      out.push_back(std::move(d));
    }
  }
  return out;
}

std::vector<Diagnostic> documentParagraphRule::Check(const chapter::Chapter& ch) const {
  // Runs once per chapter and before the first check, so checks can rely on what it worked out.
  if (prepare_) prepare_(ch);
  return byParagraph(ch, [&](const chapter::Paragraph& p) { return check_(ch, p); });
}

}  // namespace rules
