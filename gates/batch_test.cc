// A generated batch judged end to end, against the digest of its verdicts
// recorded before the driver was made fast: what the gates say about every
// kind of edit (each intent, every entity kind, protected text, headings,
// lists, missing paragraphs, repeated quotations, overlaps and budgets) must
// not move when their insides are restructured. A deliberate change of a
// verdict changes the digests: record them again from the failure output.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/format.h"
#include "base/json.h"
#include "base/sha256.h"
#include "base/utf8.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "gates/gates.h"

namespace gates {
namespace {

// A fixed generator, so the batch is the same on every platform.
struct Lcg {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<uint32_t>(s >> 33);
  }
  size_t below(size_t n) { return n == 0 ? 0 : next() % n; }
  bool chance(int percent) { return static_cast<int>(below(100)) < percent; }
};

// Sentences that carry every entity kind, acronym definitions and uses,
// product names, quotes, list-like and code-like text.
const char* const kSentences[] = {
    "The API returns 3 results.",
    "An application programming interface (API) is a contract.",
    "See https://example.com/docs. for details.",
    "Call getValue() or use $HOME_DIR here.",
    "Version 2.50 of the SDK ships with IPv4 support.",
    "Install PostgreSql first, then open Github.",
    "Twelve items, and three steps remain.",
    "Use the `config.yaml` file and my_var together.",
    "He said \u201chello\u201d and \u2018bye\u2019 \u2014 don\u2019t.",
    "The I/O layer handles 1,000 requests per second.",
    "Apples, pears, and plums are fruit.",
    "Visit www.example.org today (or tomorrow).",
    "A user-interface (UI) helps, with UIs everywhere.",
    "Note this. Figure 3 shows the GPU at work.",
    "A software development kit (SDK) bundles tools.",
    "The quick brown fox jumps over the lazy dog.",
    "Caf\u00e9 owners serve 0.5 litres at 12:30.",
    "Run os.path.join( carefully, then the CLI exits.",
    "Numbers like 3.0 and 1.50 normalise; so does .5 here.",
    "The GPUs and APIs (APIs) of the cluster were slow.",
    "Read the NASA report and the JSON schema now.",
    "and so it goes, with five or six more examples.",
};
constexpr size_t kSentenceCount = sizeof(kSentences) / sizeof(kSentences[0]);

const char* const kTags[] = {"P", "P", "P", "P", "P", "H1", "H2", "CAPTION", "CODE", "INFOBOX"};

// The code-point span of the first `needle` in `text`, if any.
bool spanOf(const std::string& text, const std::string& needle, chapter::Span& out) {
  const size_t at = text.find(needle);
  if (at == std::string::npos) return false;
  out.Start = static_cast<int64_t>(base::utf8::Count(std::string_view(text).substr(0, at)));
  out.End = out.Start + static_cast<int64_t>(base::utf8::Count(needle));
  return true;
}

// `undefined`: no paragraph defines an acronym.
chapter::Chapter generatedChapter(Lcg& rng, size_t n, bool shuffledPids, bool repeatPids, bool undefined) {
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  for (size_t i = 0; i < n; ++i) {
    chapter::Paragraph p;
    p.Pid = static_cast<int64_t>(i);
    if (shuffledPids) p.Pid = static_cast<int64_t>((i * 7 + 3) % (n + 5)) + 100;
    if (repeatPids && i % 9 == 4) p.Pid = ch.Paragraphs[i - 1].Pid;
    p.Tag = kTags[rng.below(10)];
    p.Editable = p.Tag != "CODE";
    p.Style = p.Tag == "CODE" ? "SourceCode" : "";
    const size_t count = 1 + rng.below(4);
    for (size_t k = 0; k < count; ++k) {
      if (k) p.Text += " ";
      const char* sentence = kSentences[rng.below(kSentenceCount)];
      while (undefined && std::string_view(sentence).find('(') != std::string_view::npos) {
        sentence = kSentences[rng.below(kSentenceCount)];
      }
      p.Text += sentence;
    }
    // Facts the chapter holds once: a number, and the definition of an
    // acronym that a later paragraph uses.
    if (i == 17 && !undefined) p.Text += " The quick ordering rule (QOR) is defined here once.";
    if (i == 18) p.Text += " Use QOR daily.";
    if (i == 20) p.Text += " Ticket 424242 stays open.";
    if (rng.chance(15)) p.List = chapter::ListInfo{.Level = 0, .Ordered = rng.chance(50)};
    for (const char* prot : {"`config.yaml`", "getValue()", "https://example.com/docs.", "$HOME_DIR"}) {
      chapter::Span s;
      if (rng.chance(60) && spanOf(p.Text, prot, s)) p.Protected.push_back(s);
    }
    ch.Paragraphs.push_back(std::move(p));
  }
  if (shuffledPids && !repeatPids) ch.Index();
  return ch;
}

// A run of whole words of `text`, as bytes: from a word start to a word end.
std::string wordWindow(Lcg& rng, const std::string& text) {
  std::vector<size_t> starts{0}, ends;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') {
      ends.push_back(i);
      starts.push_back(i + 1);
    }
  }
  ends.push_back(text.size());
  const size_t a = rng.below(starts.size());
  const size_t len = rng.chance(10) ? ends.size() : 1 + rng.below(12);
  const size_t b = std::min(ends.size() - 1, a + len - 1);
  return text.substr(starts[a], ends[b] - starts[a]);
}

std::string replaceFirst(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// The replacement made from `find` by one of many edits, good and bad.
std::string transformed(Lcg& rng, const std::string& find) {
  switch (rng.below(24)) {
    case 0: return find;
    case 1: {
      const size_t sp = find.find(' ');
      return sp == std::string::npos ? find + "s" : find.substr(sp + 1);
    }
    case 2: return replaceFirst(find, "3", "4");
    case 3: return find + " (API)";
    case 4: return find + " and this adds several more words to the sentence right here.";
    case 5: return "";
    case 6: return replaceFirst(replaceFirst(find, "PostgreSql", "PostgreSQL"), "Github", "GitHub");
    case 7: {
      std::string s = find;
      if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
      else if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
      return s;
    }
    case 8: return replaceFirst(replaceFirst(find, "\u201c", "\""), "\u2019", "'");
    case 9: return find + " **bold** ... ()";
    case 10: return "- " + find;
    case 11: return find + "\r";
    case 12: return replaceFirst(find, " and", "");
    case 13: return replaceFirst(replaceFirst(find, "3", "three"), "Twelve", "12");
    case 14: {
      const char* const acronyms[] = {" with the SDK", " with the XYZ", " for QOR", " on GPU", " for the NASA team"};
      return rng.chance(30) ? replaceFirst(replaceFirst(find, "GPUs", "GPU"), "APIs", "API")
                            : find + acronyms[rng.below(5)];
    }
    case 15: {
      std::string s;
      for (int i = 0; i < 7; ++i) s += find + " ";
      return s + "and much more besides, at length, again and again and again.";
    }
    case 16: return "as shown in " + find;
    case 17: return replaceFirst(replaceFirst(find, "getValue()", "get_value()"), "IPv4", "IPv6");
    case 18: return "Briefly, " + find;
    case 19: return replaceFirst(find, "https://example.com/docs", "https://example.com/guide");
    case 20: return "   ";
    case 21: return replaceFirst(find, "2.50", "2.5");
    case 22: return find + "\ttab\nline";
    default: return replaceFirst(find, "the", "a");
  }
}

const char* const kIntents[] = {"", "", "", "", "", "rewrite", "rewrite", "delete", "delete", "insert", "insert",
                                "Rewrite"};

std::vector<chapter::Edit> generatedEdits(Lcg& rng, const chapter::Chapter& ch) {
  std::vector<chapter::Edit> out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    const size_t count = rng.below(4);  // none to three edits
    for (size_t k = 0; k < count; ++k) {
      chapter::Edit e;
      e.Pid = p.Pid;
      e.Find = wordWindow(rng, p.Text);
      if (rng.chance(4)) e.Find = "text that is not there";
      if (rng.chance(3)) e.Find = "";
      if (rng.chance(5)) e.Find = "  " + e.Find + "\n";
      e.Replace = transformed(rng, e.Find);
      if (rng.chance(8)) e.Occurrence = static_cast<int64_t>(rng.below(4)) - 1;
      e.Intent = kIntents[rng.below(12)];
      if (e.Intent == "delete" && rng.chance(70)) e.Replace = "";
      if (e.Intent == "insert" && rng.chance(70)) e.Replace = e.Find + " " + wordWindow(rng, p.Text);
      if (rng.chance(10)) e.Comment = "Check this.";
      if (rng.chance(3)) e.Pid = 999999;
      out.push_back(std::move(e));
    }
  }
  // Edits the random ones reach too rarely.
  auto add = [&](size_t index, std::string find, std::string replace, std::string intent) {
    if (index >= ch.Paragraphs.size()) return;
    out.push_back({.Pid = ch.Paragraphs[index].Pid, .Find = std::move(find), .Replace = std::move(replace),
                   .Intent = std::move(intent)});
  };
  add(17, "The quick ordering rule (QOR) is defined here once.", "", "delete");
  add(20, "Ticket 424242 stays open.", "", "delete");
  add(21, ch.Paragraphs[21].Text, ch.Paragraphs[21].Text + " It also ships 987654 widgets to every customer.",
      "insert");
  add(22, ch.Paragraphs[22].Text, "two words", "");
  for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
    const chapter::Paragraph& p = ch.Paragraphs[i];
    if (p.List && p.List->Ordered) add(i, p.Text, "", "delete");
  }
  return out;
}

std::string encoded(const std::vector<Verdict>& vs) {
  base::Result<std::string> s = base::json::Encode(ToJSON(NewReport(vs)));
  return s.ok() ? *s : "(encoding failed)";
}

TEST(RunAllDigest, GeneratedBatchesJudgedAsRecorded) {
  struct Case {
    uint64_t seed;
    size_t paragraphs;
    bool shuffledPids, repeatPids, undefined;
    std::string want;
  } cases[] = {
      {1, 400, false, false, false,
       "475f6b37f123321249dfa1dfb1c2e8f153ae40b48583a270a54195eda3a796d8"},
      {2, 400, true, false, false,
       "81c72ca39a8fa2321d50b876dc3830c7309ed8673631310297d259a321b94cd7"},
      {3, 300, true, true, false,
       "cc1518ca18f573ab09db7bfae67771cbf5c5eea15c81c96b2bd39de324953baf"},
      {4, 300, false, true, false,
       "f497d1f75436fb5b010afbcde735b9dbbf629363eae7973997620260edfb6ed4"},
      {5, 300, false, false, true,
       "9f0913c9f7f76b3e69ebe3ccd6a2780eb68a26cdd799fd816d4b94fe7e91dbc3"},
  };
  std::map<std::string, int> failedBy;
  for (const Case& c : cases) {
    Lcg rng{c.seed};
    const chapter::Chapter ch = generatedChapter(rng, c.paragraphs, c.shuffledPids, c.repeatPids, c.undefined);
    const std::vector<chapter::Edit> edits = generatedEdits(rng, ch);
    base::Sha256 h;
    for (int64_t budget : {int64_t{0}, int64_t{-1}, int64_t{40}}) {
      const std::vector<Verdict> vs = RunAll(ch, edits, budget);
      for (const Verdict& v : vs) {
        for (const CheckResult& r : v.Checks) {
          if (!r.Pass) ++failedBy[r.Name];
          // Entity drift counted per kind too, read from its detail
          // ("... drops a number: ...", "... drops an acronym: ...").
          if (!r.Pass && r.Name == "entity_drift") {
            for (const char* kind : {"link", "identifier", "number", "acronym", "name"}) {
              const std::string k = base::WithArticle(kind);
              if (r.Detail.find(k + ":") != std::string::npos || r.Detail.find(k + " that") != std::string::npos) {
                ++failedBy[std::string("entity_drift/") + kind];
              }
            }
          }
        }
      }
      h.Update(encoded(vs));
    }
    // The single-edit entry gives each edit's own checks alike.
    std::vector<Verdict> single;
    for (size_t i = 0; i < edits.size(); i += 11) single.push_back(gates::Run(ch, edits[i]));
    h.Update(encoded(single));
    EXPECT_EQ(h.FinishHex(), c.want) << "seed " << c.seed;
  }
  // The batch stays worth its digest: every check of the vocabulary fails
  // somewhere in it.
  for (const char* name :
       {"pid_range", "code_paragraph", "heading_deletion", "heading_degraded", "find_missing", "find_ambiguous",
        "protected_span", "intent_unknown", "overlap", "budget_exceeded", "noop_edit", "degenerate_find",
        "oversize_replace", "large_insertion", "collapsed_replace", "undeclared_deletion", "case_mismatch_start",
        "artifact_parens", "artifact_dots", "bullet_artifact", "reversed_insertion", "and_removed",
        "markdown_introduced", "control_chars", "quote_churn", "comment_on_deletion", "entity_drift",
        "rewrite_scope", "rewrite_bounds", "rewrite_ratio", "rewrite_retention", "delete_shape", "delete_scope",
        "delete_bounds", "delete_last_entity", "delete_expansion", "delete_ordered_item", "insert_anchor",
        "insert_scope", "insert_entities", "entity_drift/link", "entity_drift/identifier", "entity_drift/number",
        "entity_drift/acronym", "entity_drift/name"}) {
    EXPECT_GT(failedBy[name], 0) << name << " never fails in the generated batches";
  }
}

// The driver writes each verdict over the one before it. A caller that
// reads the verdicts where they are handed over, without taking them, must
// see every one as RunAll gives it: no result, detail or edit of an earlier
// verdict left behind, whatever the lengths of the lists that follow one
// another.
TEST(RunEach, VerdictsReadInPlaceAreRunAllsVerdicts) {
  for (uint64_t seed : {uint64_t{1}, uint64_t{3}, uint64_t{5}}) {
    Lcg rng{seed};
    const chapter::Chapter ch = generatedChapter(rng, 300, seed == 3, seed == 3, seed == 5);
    const std::vector<chapter::Edit> edits = generatedEdits(rng, ch);
    for (int64_t budget : {int64_t{0}, int64_t{40}}) {
      const std::vector<Verdict> want = RunAll(ch, edits, budget);
      std::vector<Verdict> got;
      RunEach(ch, edits, budget, [&got](Verdict& v) { got.push_back(v); });
      ASSERT_EQ(got.size(), want.size()) << "seed " << seed;
      for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], want[i]) << "seed " << seed << " budget " << budget << " edit " << i;
      }
    }
  }
}

}  // namespace
}  // namespace gates
