// The voice command: how far an edit moved the author's voice, on two
// texts or on a chapter and an edit list, against the built-in baseline;
// in the chapter mode with an account of the edits that touch the author's
// register.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/file.h"
#include "base/regex.h"
#include "base/utf8.h"
#include "cli/commands.h"
#include "cli/load.h"
#include "voice/voice.h"

namespace cli {

namespace {

// The house rules that license each kind of register change.
const std::map<std::string, std::set<std::string, std::less<>>, std::less<>>& voiceRuleFamilies() {
  static const auto* families = new std::map<std::string, std::set<std::string, std::less<>>, std::less<>>{
      {"pronouns", {"tovrel.voice.first-person", "tovrel.voice.readers-you", "tovrel.voice.our-the"}},
      {"contractions", {"tovrel.voice.contractions"}},
      {"hedges", {"tovrel.voice.hedging", "tovrel.words.may-might"}},
      {"fillers", {"tovrel.advice.fillers", "tovrel.words.empty-modifiers", "tovrel.words.clunky",
                   "tovrel.words.cliches"}},
  };
  return *families;
}

const base::Regex& contractionPattern() {
  static const base::Regex re = base::Regex::MustCompile(R"(\pL['’]\pL)");
  return re;
}
const base::Regex& firstPersonPattern() {
  static const base::Regex re = base::Regex::MustCompile(R"((?i)\b(we|our|us|ours)\b)");
  return re;
}
const base::Regex& secondPersonPattern() {
  static const base::Regex re = base::Regex::MustCompile(R"((?i)\b(you|your|yours)\b)");
  return re;
}
const base::Regex& hedgePattern() {
  static const base::Regex re =
      base::Regex::MustCompile(R"((?i)\b(perhaps|arguably|somewhat|fairly|rather|quite|kind of|sort of)\b)");
  return re;
}
const base::Regex& fillerPattern() {
  static const base::Regex re = base::Regex::MustCompile(R"((?i)\b(just|really|actually|basically|simply|very)\b)");
  return re;
}

// Edits of one kind, and how many of them name a rule of the kind's family.
struct tally {
  int64_t Total = 0;
  int64_t RuleBacked = 0;

  int64_t free() const { return Total - RuleBacked; }
  void count(const chapter::Edit& e, std::string_view family) {
    ++Total;
    if (voiceRuleFamilies().at(std::string(family)).contains(e.Rule)) ++RuleBacked;
  }
  base::json::Value json() const {
    base::json::Value v = base::json::Value::Object();
    v.Set("total", static_cast<long long>(Total));
    v.Set("ruleBacked", static_cast<long long>(RuleBacked));
    return v;
  }
};

// The account of one edit list.
struct editVoiceAccounting {
  int64_t TotalEdits = 0;
  tally ContractionsExpanded;
  tally ContractionsIntroduced;
  tally PronounShifts;
  tally HedgesRemoved;
  tally FillersRemoved;
  int64_t ExclamationsRemoved = 0;

  // The warnings, in the order they are printed.
  std::vector<std::string> flags() const {
    std::vector<std::string> out;
    auto unbacked = [&](int64_t n, std::string_view phrase, std::string_view advice) {
      if (n > 7 && 4 * n >= TotalEdits) {
        out.push_back(base::Sprintf(
            "%d of %s %s with no house rule named \u2014 rewording that erodes the register is flattening, "
            "not copyediting. %s",
            static_cast<long long>(n), base::Counted(TotalEdits, "edit"), phrase, advice));
      }
    };
    unbacked(ContractionsExpanded.free(), "expand contractions",
             "If the book's profile calls for expansion, name tovrel.voice.contractions on each; otherwise leave "
             "the author's register alone.");
    unbacked(PronounShifts.free(), "shift the author's pronouns",
             "Enforcing the second-person rule is correct at any volume \u2014 name tovrel.voice.first-person on "
             "each edit so the shift reads as enforcement.");
    unbacked(HedgesRemoved.free() + FillersRemoved.free(), "strip hedges or fillers",
             "The guide's own lists earn the cut; name the rule on each, and keep the words that are voice rather "
             "than noise.");
    if (ExclamationsRemoved > 2) {
      out.push_back(base::Sprintf("%s removed \u2014 no house rule removes them; enthusiasm is the "
                                  "author's",
                                  base::Counted(ExclamationsRemoved, "exclamation mark")));
    }
    return out;
  }

  void writeText(const IO& io) const {
    std::string b = base::Sprintf("\nedit-list voice accounting (%s):\n", base::Counted(TotalEdits, "edit"));
    auto row = [&](std::string_view label, const tally& t) {
      b += base::Sprintf("  %-24s %d (%d rule-backed)\n", label, static_cast<long long>(t.Total),
                         static_cast<long long>(t.RuleBacked));
    };
    row("contractions expanded", ContractionsExpanded);
    row("contractions introduced", ContractionsIntroduced);
    row("pronoun shifts", PronounShifts);
    row("hedges removed", HedgesRemoved);
    row("fillers removed", FillersRemoved);
    b += base::Sprintf("  %-24s %d\n", "exclamations removed", static_cast<long long>(ExclamationsRemoved));
    io.out.Write(b).Ignore();
  }

  base::json::Value json() const {
    base::json::Value v = base::json::Value::Object();
    v.Set("totalEdits", static_cast<long long>(TotalEdits));
    v.Set("contractionsExpanded", ContractionsExpanded.json());
    v.Set("contractionsIntroduced", ContractionsIntroduced.json());
    v.Set("pronounShifts", PronounShifts.json());
    v.Set("hedgesRemoved", HedgesRemoved.json());
    v.Set("fillersRemoved", FillersRemoved.json());
    v.Set("exclamationsRemoved", static_cast<long long>(ExclamationsRemoved));
    return v;
  }
};

editVoiceAccounting accountVoiceEdits(const std::vector<chapter::Edit>& edits) {
  editVoiceAccounting a;
  a.TotalEdits = static_cast<int64_t>(edits.size());
  for (const chapter::Edit& e : edits) {
    const std::string& find = e.Find;
    const std::string& repl = e.Replace;
    const bool contractionIn = contractionPattern().Match(find), contractionOut = contractionPattern().Match(repl);
    if (contractionIn && !contractionOut) {
      a.ContractionsExpanded.count(e, "contractions");
    } else if (contractionOut && !contractionIn) {
      a.ContractionsIntroduced.count(e, "contractions");
    }
    if (firstPersonPattern().Match(find) &&
        (!firstPersonPattern().Match(repl) || secondPersonPattern().Match(repl))) {
      a.PronounShifts.count(e, "pronouns");
    }
    if (hedgePattern().Match(find) && !hedgePattern().Match(repl)) a.HedgesRemoved.count(e, "hedges");
    if (fillerPattern().Match(find) && !fillerPattern().Match(repl)) a.FillersRemoved.count(e, "fillers");
    if (find.find('!') != std::string::npos && repl.find('!') == std::string::npos) ++a.ExclamationsRemoved;
  }
  return a;
}

// A paragraph whose text the voice measures: editable, not empty, no
// heading (captions count).
bool voiceProse(const chapter::Paragraph& p) { return p.Editable && !p.Text.empty() && !chapter::IsHeading(p.Tag); }

// The voice prose of a chapter: each such paragraph and one space.
std::string proseOf(const chapter::Chapter& ch) {
  std::string out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (voiceProse(p)) out += p.Text + " ";
  }
  return out;
}

// One edit located in its paragraph.
struct placed {
  chapter::Span span;
  const std::string* replace;
};

// The voice prose after `edits`. An edit that cannot be located is left
// out; the others of a paragraph are applied from the highest start down,
// each at the place it had in the unchanged text, overlapping ones too.
std::string applyToText(const chapter::Chapter& ch, const std::vector<chapter::Edit>& edits) {
  std::unordered_map<int64_t, std::vector<placed>> byPid;
  for (const chapter::Edit& e : edits) {
    const chapter::Paragraph* p = ch.Para(e.Pid);
    if (p == nullptr || !voiceProse(*p)) continue;
    base::Result<chapter::Span> at = ch.Locate(e);
    if (!at.ok()) continue;
    byPid[e.Pid].push_back({*at, &e.Replace});
  }
  std::string out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (!voiceProse(p)) continue;
    auto found = byPid.find(p.Pid);
    if (found == byPid.end() || found->second.empty()) {
      out += p.Text + " ";
      continue;
    }
    // Highest start first, so the spans still to apply keep their places;
    // of two with one start, the earlier in the list goes first. A span the
    // changes so far have pushed past the text is skipped.
    std::vector<placed>& list = found->second;
    std::stable_sort(list.begin(), list.end(), [](const placed& a, const placed& b) { return a.span.Start > b.span.Start; });
    std::u32string text = base::utf8::Decode(p.Text);
    for (const placed& q : list) {
      const int64_t n = static_cast<int64_t>(text.size());
      if (q.span.Start < 0 || q.span.End > n || q.span.Start > q.span.End) continue;
      text.replace(static_cast<size_t>(q.span.Start), static_cast<size_t>(q.span.End - q.span.Start),
                   base::utf8::Decode(*q.replace));
    }
    out += base::utf8::Encode(text) + " ";
  }
  return out;
}

// One side of the two-text mode, or 3 after printing why it cannot be read.
struct textInput {
  std::string text;
  int code = 0;
};

textInput readTextInput(const IO& io, const std::string& path) {
  const bool docx = isDocxPath(path);
  const bool json = path.size() >= 5 && path.ends_with(".json");
  if (docx || json) {
    loaded<chapter::Chapter> ch = loadChapterInput(io.in, path);
    if (!ch.ok()) return {"", report(io, ch.error())};
    return {proseOf(*ch), 0};
  }
  // Any other path is a text file, "-" included.
  auto bytes = base::ReadTextFile(path);
  if (!bytes.ok()) return {"", fail(io, "reading %s: %v", path, bytes.error())};
  return {std::move(*bytes), 0};
}

// A whole percentage for the table; a change that rounds to zero from
// below reads 0, not -0.
std::string percentCell(double fraction) {
  std::string s = base::Sprintf("%.0f", fraction * 100);
  if (s == "-0") s = "0";
  return base::Sprintf("%8s%%", s);
}

void writeVoiceText(const IO& io, const voice::Report& r) {
  struct row {
    std::string_view label, metric;
  };
  static const row rows[] = {
      {"words", "words"},
      {"mean sentence length", "meanSentenceLen"},
      {"contractions per word", "contractionRate"},
      {"\"we\" per 1,000 words", "wePer1k"},
      {"\"you\" per 1,000 words", "youPer1k"},
      {"exclamation marks", "exclamations"},
      {"questions", "questions"},
      {"hedges per 1,000 words", "hedgePer1k"},
      {"passive sentences", "passiveRate"},
  };
  std::string b = "Author voice, before and after editing:\n";
  b += base::Sprintf("\n  %-22s %10s %10s %9s\n", "", "before", "after", "change");
  for (const row& x : rows) {
    auto d = r.Delta.find(x.metric);
    b += base::Sprintf("  %-22s %10.2f %10.2f %s\n", x.label, r.Before.Metric(x.metric), r.After.Metric(x.metric),
                       percentCell(d == r.Delta.end() ? 0 : d->second));
  }
  if (r.Flags.empty()) {
    b += "\nNothing looks out of place: every measure moved the way a professional copyedit moves it.\n";
  } else {
    b += base::Sprintf("\n%s moved further than a copyedit usually does:\n", base::Counted(r.Flags.size(), "measure"));
    for (const voice::Flag& f : r.Flags) b += base::Sprintf("  - %s\n", f.Message);
    b += "\nThese are questions to ask, not faults. A book with its own contraction policy, or a chapter that "
         "genuinely needed heavy work, will show here too.\n";
  }
  io.out.Write(b).Ignore();
}

struct voiceFlags {
  explicit voiceFlags(const IO& io) : fs(newFlagSet(io, "voice")) {
    before = fs->String("before", "", "the author's text: a .docx, a chapter JSON, or a text file");
    after = fs->String("after", "", "the edited text: a .docx, a chapter JSON, or a text file");
    chapterPath = fs->String("chapter", "", "chapter to measure the effect of --edits on");
    edits = fs->String("edits", "", "edit list to measure, with --chapter");
    json = fs->Bool("json", false, "emit machine-readable JSON on stdout");
  }
  std::unique_ptr<FlagSet> fs;
  std::string* before;
  std::string* after;
  std::string* chapterPath;
  std::string* edits;
  bool* json;
};

int runVoiceBody(const IO& io, const voiceFlags& f) {
  std::string before, after;
  std::optional<editVoiceAccounting> account;
  if (!f.chapterPath->empty() && !f.edits->empty()) {
    loaded<chapter::Chapter> ch = loadChapterInput(io.in, *f.chapterPath);
    if (!ch.ok()) return report(io, ch.error());
    loaded<chapter::EditList> list = loadEditList(io.in, *f.edits);
    if (!list.ok()) return report(io, list.error());
    noteUnknownKeys(io, *f.edits, *list);
    // An edit without a required key is not measured, as apply would not
    // write it.
    for (const auto& [number, refusal] : incompleteRecords(*list).edits) {
      note(io, "%s: %s, so it is left out of the measure", inputName(*f.edits), refusal.Detail);
    }
    before = proseOf(*ch);
    after = applyToText(*ch, list->Edits);
    account = accountVoiceEdits(list->Edits);
  } else if (!f.before->empty() && !f.after->empty()) {
    textInput b = readTextInput(io, *f.before);
    if (b.code) return b.code;
    textInput a = readTextInput(io, *f.after);
    if (a.code) return a.code;
    before = std::move(b.text);
    after = std::move(a.text);
  } else {
    return usage(io, "voice needs either --before and --after, or --chapter and --edits");
  }

  voice::Report r = voice::NewReport(before, after, voice::DefaultBaseline());
  if (account) {
    for (std::string& w : account->flags()) r.Flags.push_back(voice::Flag{"editList", 0, 0, std::move(w)});
  }
  if (*f.json) {
    base::json::Value v = voice::ToJSON(r);
    if (account) v.Set("edits", account->json());
    if (auto err = writeJSON(io.out, v)) return fail(io, "writing JSON: %v", err);
  } else {
    writeVoiceText(io, r);
    if (account) account->writeText(io);
  }
  return r.Flags.empty() ? 0 : 1;
}

}  // namespace

int runVoice(const IO& io, const Args& args) {
  auto [reportPath, rest] = splitOutputArg(args);
  // Parsed before the redirection: a refused command line writes no
  // report file, and the report is checked against the inputs first.
  voiceFlags f(io);
  if (f.fs->Parse(rest)) return 2;
  // In the two-text mode "-" is a file of that name.
  auto asFile = [](const std::string& p) { return p == "-" ? std::string("./-") : p; };
  if (int code = refuseOutputOverInput(io, reportPath,
                                       {asFile(*f.before), asFile(*f.after), *f.chapterPath, *f.edits})) {
    return code;
  }
  return withOutput(io, reportPath, [&](const IO& body) { return runVoiceBody(body, f); });
}

}  // namespace cli
