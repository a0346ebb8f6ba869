/*
 * Checks the path from rule file to rule set: reading, validation, compilation, and the choice the
 * profile makes. Small in-memory trees drive LoadFS through its order of checks and its exact
 * error texts, and narrower tests cover the parser, the validator, the coded-rule table and the
 * option reader. The last tests load the built-in files and hold Load and LoadFor to the findings
 * of the plain, eager route. A change to an error text, or to the number of built-in rule files,
 * has to be matched here.
 */
#include "rules/load.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "bench/bookdoc.h"
#include "rules/internal/kinds.h"
#include "rules/internal/registry.h"
#include "rules/internal/rulefile.h"
#include "styles/styles.h"

namespace rules {
namespace {

// A rule file of kind existence with the given id and extra keys.
std::string ruleYAML(const std::string& id, const std::string& extra = "") {
  return "id: " + id +
         "\ntype: existence\nmessage: Avoid this.\nstyleRef: House §1\ndocs: |\n\n  Why it matters. More.\n"
         "tokens: ['such as']\n" +
         extra;
}

// A file tree built from (path, content) pairs; keeps the texts alive.
class tree {
 public:
  // Both folders exist by default, even with no files in them, because LoadFS fails on a folder it
  // cannot list. The file system is built last, once the lists it is given are complete.
  tree(std::initializer_list<std::pair<std::string, std::string>> files, std::vector<std::string> dirs = {"tovrel", "cmos"}) {
    for (const auto& [p, c] : files) {
      paths_.push_back(p);
      contents_.push_back(c);
    }
    for (size_t i = 0; i < paths_.size(); ++i) files_.push_back({paths_[i], contents_[i]});
    for (const std::string& d : dirs) dirNames_.push_back(d);
    for (const std::string& d : dirNames_) dirs_.push_back(d);
    fs_ = base::EmbeddedFS(files_, dirs_);
  }
  const base::EmbeddedFS& fs() const { return fs_; }

 private:
  // dirs_ holds views of the strings in dirNames_, so those strings must not move. A deque leaves
  // its elements in place as it grows at the end; a vector could relocate them.
  std::deque<std::string> paths_, contents_, dirNames_;
  std::vector<base::EmbeddedFile> files_;
  std::vector<std::string_view> dirs_;
  base::EmbeddedFS fs_;
};

std::vector<std::string> ids(const Set& s) {
  std::vector<std::string> out;
  for (const auto& r : s.Rules()) out.push_back(r->ID());
  return out;
}

// The set without the coded rules, whose number grows as they are built.
std::vector<std::string> fileIds(const Set& s) {
  std::vector<std::string> out;
  for (const auto& r : s.Rules()) {
    bool coded = false;
    // Coded rules are recognized by id alone, so a rule file that took a coded rule's id would
    // vanish from this list.
    for (const codedRow& row : codedRows()) coded = coded || row.id == r->ID();
    if (!coded) out.push_back(r->ID());
  }
  return out;
}

TEST(LoadFSTest, BuildsSortedSetOfEnabledRules) {
  // The text file and the nested folder must be passed over: neither content has an id, so reading
  // either would fail the load. The misspelled key in words-a.yml shows that an unknown key is no
  // error.
  tree t({{"tovrel/words-b.yml", ruleYAML("tovrel.words.b")},
          {"tovrel/words-a.yml", ruleYAML("tovrel.words.a", "misspeled: true\n")},
          {"tovrel/notes.txt", "not a rule"},
          {"tovrel/sub/words-z.yml", "ignored: folder"},
          {"cmos/mech-a.yml", ruleYAML("cmos.mech.a")},
          {"cmos/mech-off.yml", ruleYAML("cmos.mech.off")}});
  Profile p = DefaultProfile();
  // This file is still read and compiled; only its rule is kept out of the set.
  p.Rules["cmos.mech.off"] = false;
  base::Result<Set> s = LoadFS(t.fs(), &p);
  ASSERT_TRUE(s.ok()) << s.error().message();
  // The set is ordered by id, not by reading order, so the cmos rule comes first although its
  // folder is read second.
  EXPECT_EQ(fileIds(*s), (std::vector<std::string>{"cmos.mech.a", "tovrel.words.a", "tovrel.words.b"}));
  EXPECT_EQ(s->profile().Rules, p.Rules);

  // Defaults and trimming reach the Meta.
  const Rule* a = s->Rules()[0].get();
  for (const auto& r : s->Rules()) {
    if (r->ID() == "tovrel.words.a") a = r.get();
  }
  Meta m = a->Meta();
  // The file sets neither severity nor scope, so both values come from defaults.
  EXPECT_EQ(m.Severity, "warning");
  EXPECT_EQ(m.Scope, "zoror");
  EXPECT_EQ(m.Type, "existence");
  // The leading blank line and the final line break of the block are gone.
  EXPECT_EQ(m.Docs, "Why it matters. More.");
}

TEST(LoadFSTest, CodedRulesFollowTheProfile) {
  // With no rule files, whatever the set holds comes from the coded rules.
  tree t({});
  ASSERT_FALSE(codedRows().empty());
  base::Result<Set> all = LoadFS(t.fs(), nullptr);
  ASSERT_TRUE(all.ok()) << all.error().message();
  // A null profile means DefaultProfile, so equal counts also show that the default enables every
  // coded rule.
  EXPECT_EQ(ids(*all).size(), codedRows().size());

  Profile p = DefaultProfile();
  // A key ending in a star covers all ids under that prefix.
  p.Rules["tovrel.voice.*"] = false;
  base::Result<Set> some = LoadFS(t.fs(), &p);
  ASSERT_TRUE(some.ok());
  for (const std::string& id : ids(*some)) EXPECT_NE(id, "tovrel.voice.contractions");
}

TEST(LoadFSTest, FirstFailureEndsTheLoad) {
  struct row {
    const char* name;
    tree files;
    std::string want;
  };
  // The unclosed group makes the pattern fail to compile, while the rest of the file is valid.
  const std::string bad = ruleYAML("tovrel.words.bad", "exclude: ['(x']\n");
  // Several rows break more than one rule, and so fix the order of the checks. In "repeat across
  // folders" the file x.yml also has the wrong package and the wrong name, yet the repeated id is
  // reported. An empty id likewise stops at the package check, before validation could call it
  // missing.
  row rows[] = {
      {"tovrel is read before cmos",
       tree({{"cmos/mech-a.yml", "id: [\n"}, {"tovrel/words-b.yml", "id: tovrel.words.b\n"}}),
       "style rule words-b.yml: rule tovrel.words.b: missing message (editors read this)"},
      {"repeated id names the first file",
       tree({{"tovrel/words-a.yml", ruleYAML("tovrel.words.a")}, {"tovrel/words-b.yml", ruleYAML("tovrel.words.a")}}),
       "style rule words-b.yml repeats id tovrel.words.a (already in tovrel/words-a.yml)"},
      {"repeat across folders", tree({{"tovrel/words-a.yml", ruleYAML("tovrel.words.a")}, {"cmos/x.yml", ruleYAML("tovrel.words.a")}}),
       "style rule x.yml repeats id tovrel.words.a (already in tovrel/words-a.yml)"},
      {"other package", tree({{"tovrel/mech-a.yml", ruleYAML("cmos.mech.a")}}),
       "style rule tovrel/mech-a.yml declares id cmos.mech.a, which belongs to a different package"},
      {"empty id is another package's", tree({{"tovrel/a.yml", "message: m\n"}}),
       "style rule tovrel/a.yml declares id , which belongs to a different package"},
      {"file name must follow the id", tree({{"tovrel/words-a.yml", ruleYAML("tovrel.words.b")}}),
       "style rule words-a.yml declares id tovrel.words.b, so it must be named words-b.yml"},
      {"repeated key", tree({{"tovrel/words-a.yml", ruleYAML("tovrel.words.a", "message: again\n")}}),
       "parsing style rule words-a.yml: yaml: line 9: mapping key \"message\" already defined at line 3"},
      {"wrong shape", tree({{"tovrel/words-a.yml", ruleYAML("tovrel.words.a", "autofix: yes\n")}}),
       "parsing style rule words-a.yml: yaml: line 9: key \"autofix\": cannot read \"yes\" as a boolean"},
      {"unknown type is exact", tree({{"tovrel/words-a.yml", "id: tovrel.words.a\ntype: Existence\nmessage: m\nstyleRef: s\ndocs: d\n"}}),
       "style rule words-a.yml: rule tovrel.words.a: unknown type \"Existence\""},
      {"empty type", tree({{"tovrel/words-a.yml", "id: tovrel.words.a\nmessage: m\nstyleRef: s\ndocs: d\n"}}),
       "style rule words-a.yml: rule tovrel.words.a: unknown type \"\""},
      {"bad pattern, even when disabled", tree({{"tovrel/words-bad.yml", bad}}),
       "style rule words-bad.yml: rule tovrel.words.bad: bad pattern \"(x\": error parsing regexp: missing ): \"(x\""},
      {"negative group", tree({{"tovrel/words-a.yml", ruleYAML("tovrel.words.a", "group: -1\n")}}),
       "style rule words-a.yml: rule tovrel.words.a: group must be 0 or more (got -1)"},
      {"group beyond the pattern",
       tree({{"tovrel/words-a.yml", "id: tovrel.words.a\ntype: regex\nmessage: m\nstyleRef: s\ndocs: d\n"
                                    "pattern: '(a)b'\ngroup: 2\n"}}),
       "style rule words-a.yml: rule tovrel.words.a: group 2 is beyond the pattern's 1 groups"},
      {"replacement names a missing group",
       tree({{"tovrel/words-a.yml", "id: tovrel.words.a\ntype: regex\nmessage: m\nstyleRef: s\ndocs: d\n"
                                    "pattern: '(a)b'\nreplacement: '$2'\n"}}),
       "style rule words-a.yml: rule tovrel.words.a: replacement \"$2\" names group \"2\", which the pattern lacks"},
      {"rewrite group negative",
       tree({{"tovrel/words-a.yml", "id: tovrel.words.a\ntype: rewrite\nmessage: m\nstyleRef: s\ndocs: d\n"
                                    "rewrites:\n  - pattern: a\n    replacement: b\n    group: -2\n"}}),
       "style rule words-a.yml: rule tovrel.words.a: group must be 0 or more (got -2)"},
      {"missing folder", tree({}, {"tovrel"}), "reading cmos style rules: open cmos: file does not exist"},
  };
  for (row& r : rows) {
    Profile p = DefaultProfile();
    // Turned off for every row, though only the bad-pattern row uses this id: a disabled file must
    // still end the load.
    p.Rules["tovrel.words.bad"] = false;
    base::Result<Set> s = LoadFS(r.files.fs(), &p);
    ASSERT_FALSE(s.ok()) << r.name;
    EXPECT_EQ(s.error().message(), r.want) << r.name;
  }
}

TEST(ValidateTest, Messages) {
  // Gives a fresh valid file each time, so one row's change cannot leak into the next.
  auto file = [] {
    ruleFile f;
    f.ID = "tovrel.words.x";
    f.Type = "existence";
    f.Message = "m";
    f.StyleRef = "s";
    f.Docs = "d";
    return f;
  };
  struct row {
    std::function<void(ruleFile&)> change;
    std::string want;
  };
  // The first row proves the base file valid, which ties each later message to the single field
  // its row changes. Severity and scope are left empty there, so empty is accepted for both. A
  // missing id has no "rule ...:" prefix, since there is no id to name.
  const row rows[] = {
      {[](ruleFile&) {}, ""},
      {[](ruleFile& f) { f.ID.clear(); }, "missing id"},
      {[](ruleFile& f) { f.ID = "house.words.x"; }, "rule house.words.x: id must start with a package name (tovrel, cmos)"},
      {[](ruleFile& f) { f.ID = "tovrel"; }, "rule tovrel: id must start with a package name (tovrel, cmos)"},
      {[](ruleFile& f) { f.Message.clear(); }, "rule tovrel.words.x: missing message (editors read this)"},
      {[](ruleFile& f) { f.StyleRef.clear(); }, "rule tovrel.words.x: missing styleRef (every rule cites the house style)"},
      {[](ruleFile& f) { f.Docs.clear(); }, "rule tovrel.words.x: missing docs (the rules reference is generated from it)"},
      {[](ruleFile& f) { f.Severity = "Error"; }, "rule tovrel.words.x: unknown severity \"Error\""},
      {[](ruleFile& f) { f.Scope = "prose"; }, "rule tovrel.words.x: unknown scope \"prose\""},
      {[](ruleFile& f) { f.Group = -1; }, "rule tovrel.words.x: group must be 0 or more (got -1)"},
  };
  for (const row& r : rows) {
    ruleFile f = file();
    r.change(f);
    // A file that passes is expected to give an empty message.
    EXPECT_EQ(validate(f).message(), r.want);
  }
}

TEST(ParseRuleFileTest, ReadsEveryKey) {
  // Every key is set here, so a key the parser stopped reading would show as a default value in
  // the checks that cover it.
  base::Result<ruleFile> f = parseRuleFile(R"(# a comment
id: tovrel.words.x
type: rewrite
severity: error
scope: all
autofix: true
message: m
styleRef: s
docs: d
why: w
exemptTags: [H1, CAPTION]
exemptCells: true
ignorecase: true
swap: {b: B, a: A}
tokens: [t1, t2]
pattern: '\bp\b'
replacement: '$1'
rewrites:
  - pattern: x
    replacement: y
  - pattern: z
    replacement: w
    group: 2
group: 1
exclude: ['e1']
either: [[a, b], [c, d, e]]
first: f
then: t
exempt: [API]
vocab: [MongoDB]
mode: features
)");
  ASSERT_TRUE(f.ok()) << f.error().message();
  EXPECT_EQ(f->Severity, "error");
  EXPECT_EQ(f->Scope, "all");
  EXPECT_TRUE(f->Autofix && f->ExemptCells && f->IgnoreCase);
  EXPECT_EQ(f->ExemptTags, (std::vector<std::string>{"H1", "CAPTION"}));
  // The file lists b before a; the map compares equal whatever the written order.
  EXPECT_EQ(f->Swap, (std::map<std::string, std::string>{{"a", "A"}, {"b", "B"}}));
  // Single quotes in YAML keep backslashes as written, so the pattern needs no doubling in a rule
  // file.
  EXPECT_EQ(f->Pattern, "\\bp\\b");
  ASSERT_EQ(f->Rewrites.size(), 2u);
  EXPECT_EQ(f->Rewrites[1].Group, 2);
  // The first rewrite names no group and gets 0.
  EXPECT_EQ(f->Rewrites[0].Group, 0);
  EXPECT_EQ(f->Group, 1);
  EXPECT_EQ(f->Either, (std::vector<std::vector<std::string>>{{"a", "b"}, {"c", "d", "e"}}));
  EXPECT_EQ(f->Vocab, (std::vector<std::string>{"MongoDB"}));
  EXPECT_EQ(f->Mode, "features");

  // Each text gives a known key the wrong shape: a list for a map, a flat list for a list of
  // lists, a map for a list, a fraction for a whole number. Only the failure is checked, not its
  // wording.
  for (std::string_view bad : {"swap: [a]\n", "either: [a]\n", "rewrites: {a: b}\n", "group: 1.5\n", "tokens: {a: b}\n"}) {
    EXPECT_FALSE(parseRuleFile(bad).ok()) << bad;
  }
}

TEST(FileNameForTest, Table) {
  EXPECT_EQ(fileNameFor("tovrel.words.such-as"), "words-such-as.yml");
  // Only the part up to the first period is cut; the two periods left in "mech.a.b" become
  // hyphens.
  EXPECT_EQ(fileNameFor("cmos.mech.a.b"), "mech-a-b.yml");
  // Without a period there is no package to cut, so the whole id is the name.
  EXPECT_EQ(fileNameFor("plain"), "plain.yml");
}

TEST(RegistryTest, RowsAreUniqueAndOrdered) {
  const std::vector<codedRow>& rows = codedRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_GE(rows[i].order, 0);
    EXPECT_LE(rows[i].order, 45);
    // Fatal, because the function is called a few lines down.
    ASSERT_NE(rows[i].make, nullptr);
    if (i > 0) {
      // Strictly rising order numbers rule out ties as well as rows out of place.
      EXPECT_LT(rows[i - 1].order, rows[i].order) << rows[i].id;
    }
    // Built with no profile, so each coded rule must manage with its default options. The id in
    // the row and the id the rule reports must agree, since fileIds matches on it.
    std::unique_ptr<Rule> r = rows[i].make(optionsView(nullptr));
    EXPECT_EQ(r->ID(), rows[i].id);
    EXPECT_EQ(r->Meta().ID, rows[i].id);
  }
}

TEST(OptionsViewTest, ReadsTheProfileWithDefaults) {
  Profile p;
  // One option for each way of reading: empty, plain text, flag words in mixed case, a word that
  // is no flag, and a list with stray commas and spaces.
  p.Options = {{"contractions", ""},
               {"book-data-verb", "plural"},
               {"on", " Yes "},
               {"off", "OFF"},
               {"odd", "maybe"},
               {"acronyms-known", " API, ,SDK ,, GPU"}};
  const optionsView none(nullptr);
  const optionsView view(&p);

  // Absent and empty both give the fallback, so an empty "contractions"
  // still reads as "neutral"; a set option is returned as written.
  EXPECT_EQ(none.text("contractions", "neutral"), "neutral");
  EXPECT_EQ(view.text("contractions", "neutral"), "neutral");
  EXPECT_EQ(view.text("book-data-verb"), "plural");
  EXPECT_EQ(view.text("book-caption-separator"), "");
  // Text comes back untrimmed; only the flag and list readings ignore the white space.
  EXPECT_EQ(view.text("on"), " Yes ");
  // An option set to nothing is present here, although reading its text gives the fallback.
  EXPECT_TRUE(view.has("contractions"));
  EXPECT_FALSE(view.has("book-caption-separator"));
  EXPECT_FALSE(none.has("contractions"));

  struct flagCase {
    const char* key;
    bool fallback;
    bool want;
  };
  // "odd" appears with both fallbacks, which shows that the result follows the fallback and is not
  // a fixed answer for unknown words.
  const std::vector<flagCase> flags = {
      {"on", false, true},      // case and white space ignored
      {"off", true, false},
      {"odd", true, true},      // not a flag word: the fallback
      {"odd", false, false},
      {"absent", true, true},
      {"contractions", true, true},  // empty
  };
  for (const flagCase& c : flags) {
    EXPECT_EQ(view.flag(c.key, c.fallback), c.want) << c.key << " " << c.fallback;
  }
  EXPECT_TRUE(none.flag("on", true));

  // Items are trimmed and empty ones dropped, so six pieces between commas leave three.
  EXPECT_EQ(view.list("acronyms-known"), (std::vector<std::string>{"API", "SDK", "GPU"}));
  EXPECT_EQ(view.list("book-data-verb"), std::vector<std::string>{"plural"});
  // An option set to nothing gives an empty list, not a list with one empty item.
  EXPECT_TRUE(view.list("contractions").empty());
  EXPECT_TRUE(none.list("acronyms-known").empty());
}

}  // namespace
}  // namespace rules

namespace rules {
namespace {

TEST(LoadTest, BuiltinFilesAllLoad) {
  // Every built-in file is read and compiled whatever the profile says.
  Profile none = DefaultProfile();
  // The lone star matches every id, coded rules included, so the set must come out empty.
  none.Rules["*"] = false;
  // With a rule image, Load decodes only the head of a disabled rule, so success here speaks for
  // the heads. Compiling disabled files is covered by the LoadFS test below.
  base::Result<Set> off = Load(none);
  ASSERT_TRUE(off.ok()) << off.error().message();
  EXPECT_TRUE(off->Rules().empty());

  // A plain Profile has no rule entries, and with none every rule file counts as enabled.
  Profile all;
  base::Result<Set> s = Load(all);
  ASSERT_TRUE(s.ok()) << s.error().message();
  // The number of built-in rule files; adding or removing one changes it.
  EXPECT_EQ(fileIds(*s).size(), 114u);
  for (size_t i = 1; i < s->Rules().size(); ++i) EXPECT_LE(s->Rules()[i - 1]->ID(), s->Rules()[i]->ID());
}

}  // namespace
}  // namespace rules

namespace rules {
namespace {

// Load defers the built-in patterns to first use; loading the same files
// through LoadFS compiles and checks every one of them, whatever the
// profile enables, so a broken built-in pattern fails here and never in a
// command. Both sets then find exactly the same.
TEST(LoadTest, BuiltinPatternsAllCompileAndDeferredSetsFindTheSame) {
  Profile none = DefaultProfile();
  none.Rules["*"] = false;
  // Called with no deferral in force, so patterns are compiled during the load and a bad one is
  // reported here.
  base::Result<Set> eagerNone = LoadFS(styles::FS(), &none);
  ASSERT_TRUE(eagerNone.ok()) << eagerNone.error().message();

  Profile all;
  base::Result<Set> eager = LoadFS(styles::FS(), &all);
  base::Result<Set> deferred = Load(all);
  ASSERT_TRUE(eager.ok()) << eager.error().message();
  ASSERT_TRUE(deferred.ok()) << deferred.error().message();
  // Fatal, since comparing findings says little when the sets hold different rules.
  ASSERT_EQ(eager->Rules().size(), deferred->Rules().size());
  for (const chapter::Chapter& ch : {bench::proseChapter(1200), bench::analysisChapter(1200)}) {
    // Running the deferred set is what builds its on-demand rules. A rule whose literals wrongly
    // ruled a chapter out would show up as findings missing on that side.
    EXPECT_EQ(deferred->Run(ch), eager->Run(ch));
  }
}

}  // namespace
}  // namespace rules

namespace rules {
namespace {

// A set loaded for a short chapter reads cheaper hints; it finds the same
// as Load's over that chapter and over one long enough for the shared hint
// pass.
TEST(LoadTest, ASetLoadedForAShortChapterFindsTheSameEverywhere) {
  Profile all;
  // The two sizes must fall on either side of the limit for the shared hint pass. The assertions
  // below check this, so a moved limit fails there instead of leaving one case untested.
  const chapter::Chapter small = bench::proseChapter(300);
  const chapter::Chapter large = bench::proseChapter(7000);
  ASSERT_FALSE(sharesHintPass(small));
  ASSERT_TRUE(sharesHintPass(large));
  base::Result<Set> full = Load(all);
  base::Result<Set> forSmall = LoadFor(all, small);
  ASSERT_TRUE(full.ok()) << full.error().message();
  ASSERT_TRUE(forSmall.ok()) << forSmall.error().message();
  // The large chapter matters most: the set was loaded for the small one, and its cheaper hints
  // may cost time there but must not lose a finding.
  for (const chapter::Chapter* ch : {&small, &large}) EXPECT_EQ(forSmall->Run(*ch), full->Run(*ch));
}

}  // namespace
}  // namespace rules
