#include "spelling/spelling.h"

#include <gtest/gtest.h>

#include <string>

#include "base/gzip.h"

namespace spelling {
namespace {

WordList small() {
  return WordList::FromText(
      "kubelet\ndeploy\nstop\ncarry\nbaby\nquick\nkind\nbake\nray\nlike\nhappy\ndon't\no'clock\nx\n"
      "  spaced  \n\nlet\n");
}

TEST(WordListTest, BuiltinHoldsEveryLineOfItsFile) {
  std::optional<std::string_view> gz = Data().Read("words.txt.gz");
  ASSERT_TRUE(gz);
  base::Result<std::string> text = base::Gunzip(*gz);
  ASSERT_TRUE(text.ok()) << text.error().message();
  size_t lines = 0;
  for (char c : *text) lines += c == '\n';
  // A damaged or truncated list would question every word of a chapter
  // without any other sign; the count says so here.
  EXPECT_EQ(WordList::Builtin().size(), lines);
  EXPECT_GT(lines, 200000u);
  EXPECT_EQ(&WordList::Builtin(), &WordList::Builtin());
}

TEST(WordListTest, DamagedDataIsAnError) {
  EXPECT_FALSE(WordList::FromGzip("not gzip").ok());
  EXPECT_EQ(WordList().size(), 0u);
  EXPECT_TRUE(WordList().Suspect("word"));
}

TEST(WordListTest, LinesAreTrimmedAndSurviveMoves) {
  WordList l = small();
  WordList moved = std::move(l);
  EXPECT_TRUE(moved.Has("spaced"));
  EXPECT_TRUE(moved.Has("kubelet"));
  EXPECT_FALSE(moved.Has(""));
  EXPECT_EQ(moved.size(), 16u);
}

TEST(WordListTest, Known) {
  const WordList l = small();
  struct row {
    const char* word;
    bool known;
  };
  const row rows[] = {
      {"kubelet", true},     {"Kubelet", true},     {"KUBELET", true},    {"kubelets", true},
      {"kubelet's", true},   {"kubelets'", true},   {"kubelet\u2019s", true}, {"kubelets\u2019", true},
      {"'kubelet'", true},   {"-kubelet-", true},   {"redeploy", true},   {"stopped", true},
      {"stopping", true},    {"carried", true},     {"babies", true},     {"quickly", true},
      {"kindness", true},    {"baked", true},       {"happily", false},   {"x-ray-like", true},
      {"x-ray-lake", false}, {"ray\u2013like", true}, {"don't", true},    {"don\u2019t", true},
      {"DON\u2019T", true},  {"dont", false},       {"oclock", false},    {"o\u2019clock", true},
      {"let's", true},       {"let\u2019s", true},  {"q", true},          {"", true},
      {"k8s", true},         {"ab\u0663c", true},   {"kubelot", false},   {"bakes", true},
  };
  for (const row& r : rows) EXPECT_EQ(l.Known(r.word), r.known) << r.word;
}

// An ending doubles only a consonant English doubles, after a vowel: a
// doubled x or a tripled letter is a slip, not an inflection.
TEST(WordListTest, DoubledConsonantsBeforeAnEnding) {
  for (const char* w : {"fixxed", "fixxing", "misssing", "misssed", "boxxed"}) {
    EXPECT_TRUE(Suspect(w)) << w;
  }
  for (const char* w : {"stopped", "stopping", "controlled", "equipped", "quizzed", "fixed", "missing", "missed",
                        "installed", "programmed"}) {
    EXPECT_FALSE(Suspect(w)) << w;
  }
}

TEST(WordListTest, Suspect) {
  const WordList l = small();
  struct row {
    const char* word;
    bool suspect;
  };
  const row rows[] = {
      {"kubelot", true},      {"kubelot.", true},   {"(kubelot),", true},  {"\u201Ckubelot\u201D", true},
      {"teh", false},         {"zzz", false},       {"Kubelot", false},    {"myFunc", false},
      {"foo.bar", false},     {"foo/bar", false},   {"foo\\bar", false},   {"foo_bar", false},
      {"ab12", false},        {"kubelets", false},  {"redeploy", false},   {"happily", true},
      {"don\u2019t", false},  {"\u00E9bauchx", true}, {"\u0130stanbulx", false},
  };
  for (const row& r : rows) EXPECT_EQ(l.Suspect(r.word), r.suspect) << r.word;
}

// An inflection is known over its stem unless the list spells the same stem
// and ending another way: then it is the misspelling of that form.
TEST(WordListTest, InflectionsTheListSpellsAnotherWay) {
  const WordList l = WordList::FromText(
      "occur\noccurring\nrefer\nreferring\nrun\nrunning\nrune\nwrite\nwriting\nstop\nlabel\nbenefit\n"
      "travel\ntraveled\nnotice\nnoticeable\nargue\nargument\ndefinite\ndefinitely\nbig\nbigger\n"
      "open\nopening\nhope\nhoping\nhopping\nsample\n");
  struct row {
    const char* word;
    bool known;
    const char* respelled;  // Respelling's answer
  };
  const row rows[] = {
      // Consonant doubled or single against the listed form.
      {"occuring", false, "occurring"},
      {"refering", false, "referring"},
      {"runing", false, "running"},  // not saved by "rune"
      {"biger", false, "bigger"},
      {"openning", false, "opening"},
      {"travelled", false, "traveled"},  // the list holds the other variant
      // A silent e kept or dropped against the listed form.
      {"writeing", false, "writing"},
      {"hopeing", false, "hoping"},
      {"noticable", false, "noticeable"},
      {"arguement", false, "argument"},
      {"definitly", false, "definitely"},
      // Correct inflections of listed stems.
      {"stopped", true, ""},
      {"stopping", true, ""},
      {"labeled", true, ""},
      {"labelled", true, ""},
      {"benefited", true, ""},
      {"benefitted", true, ""},
      {"traveled", true, ""},
      {"runs", true, ""},
      {"writes", true, ""},
      {"hoped", true, ""},
      {"samples", true, ""},
      // Where Suspect trims, and hyphenated words by their parts.
      {"occuring,", false, "occurring,"},
      {"(occuring)", false, "(occurring)"},
      {"re-occuring", false, "re-occurring"},
      {"occuring-stop", false, "occurring-stop"},
      // No listed form to offer, or not questioned at all.
      {"kubelot", false, ""},
      {"occuring's", false, ""},
      {"Occuring", false, ""},  // capitalized: Suspect never asks
      {"occurring", true, ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(l.Known(r.word), r.known) << r.word;
    EXPECT_EQ(l.Respelling(r.word), r.respelled) << r.word;
  }
}

// A y after a consonant turns to i, and s, x, z, ch and sh take "es":
// the other spelling of such an inflection is a misspelling of it. A word
// one doubled or single consonant away from exactly one listed word is
// offered that word.
TEST(WordListTest, InflectionsOfYAndSibilantStemsAndConsonantSlips) {
  const WordList l = WordList::FromText(
      "copy\ncopied\ncopies\ncopying\nhappy\nhappier\nhappiest\nhappily\nhappiness\nplay\nbox\nboxes\n"
      "match\nmatches\nstomach\naddress\nuntil\nfinal\nfinally\nbus\nbuses\nmonarch\nabbcd\nabccd\n");
  struct row {
    const char* word;
    bool known;
    const char* respelled;
  };
  const row rows[] = {
      {"copyed", false, "copied"},   {"copys", false, "copies"},     {"happyer", false, "happier"},
      {"happyest", false, "happiest"}, {"happyly", false, "happily"}, {"happyness", false, "happiness"},
      {"boxs", false, "boxes"},      {"matchs", false, "matches"},   {"adress", false, "address"},
      {"untill", false, "until"},    {"finaly", false, "finally"},
      // Right as they stand: the y kept before -ing and after a vowel, the
      // plain plural where the stem takes it, and "es" of a listed plural.
      {"copying", true, ""},         {"played", true, ""},           {"plays", true, ""},
      {"stomachs", true, ""},        {"monarchs", true, ""},         {"buses", true, ""},
      // Two listed words one slip away: which was meant is not guessed.
      {"abcd", false, ""},
  };
  for (const row& r : rows) {
    EXPECT_EQ(l.Known(r.word), r.known) << r.word;
    EXPECT_EQ(l.Respelling(r.word), r.respelled) << r.word;
  }
}

// The common misspellings of inflected words that people make, over the
// built-in list: each is questioned, with the standard form offered.
TEST(WordListTest, BuiltinQuestionsCommonInflectionSlips) {
  struct row {
    const char* word;
    const char* standard;
  };
  const row rows[] = {
      {"copyed", "copied"},
      {"cryed", "cried"},
      {"tryed", "tried"},
      {"carryed", "carried"},
      {"studyed", "studied"},
      {"applyed", "applied"},
      {"replyed", "replied"},
      {"denyed", "denied"},
      {"emptyed", "emptied"},
      {"worryed", "worried"},
      {"hurryed", "hurried"},
      {"happyer", "happier"},
      {"happyest", "happiest"},
      {"easyer", "easier"},
      {"busyer", "busier"},
      {"copys", "copies"},
      {"studys", "studies"},
      {"replys", "replies"},
      {"babys", "babies"},
      {"partys", "parties"},
      {"boxs", "boxes"},
      {"fixs", "fixes"},
      {"taxs", "taxes"},
      {"crashs", "crashes"},
      {"pushs", "pushes"},
      {"wishs", "wishes"},
      {"matchs", "matches"},
      {"catchs", "catches"},
      {"droping", "dropping"},
      {"begining", "beginning"},
      {"runing", "running"},
      {"geting", "getting"},
      {"seting", "setting"},
      {"puting", "putting"},
      {"shoping", "shopping"},
      {"ploted", "plotted"},
      {"commited", "committed"},
      {"occured", "occurred"},
      {"refered", "referred"},
      {"prefered", "preferred"},
      {"transfered", "transferred"},
      {"controled", "controlled"},
      {"omited", "omitted"},
      {"admited", "admitted"},
      {"permited", "permitted"},
      {"submited", "submitted"},
      {"droped", "dropped"},
      {"biger", "bigger"},
      {"hoter", "hotter"},
      {"finaly", "finally"},
      {"realy", "really"},
      {"usualy", "usually"},
      {"actualy", "actually"},
      {"totaly", "totally"},
      {"carefuly", "carefully"},
      {"successfuly", "successfully"},
      {"writeing", "writing"},
      {"makeing", "making"},
      {"useing", "using"},
      {"comeing", "coming"},
      {"haveing", "having"},
      {"truely", "truly"},
      {"arguement", "argument"},
      {"noticable", "noticeable"},
      {"managable", "manageable"},
      {"completly", "completely"},
      {"immediatly", "immediately"},
      {"definitly", "definitely"},
      {"lazyness", "laziness"},
      {"happyness", "happiness"},
      {"easyly", "easily"},
      {"angryly", "angrily"},
      {"adress", "address"},
      {"untill", "until"},
  };
  for (const row& r : rows) {
    EXPECT_TRUE(Suspect(r.word)) << r.word;
    EXPECT_EQ(WordList::Builtin().Respelling(r.word), r.standard) << r.word;
    EXPECT_FALSE(Suspect(r.standard)) << r.standard;
  }
}

// The built-in list: contractions as Word writes them, and plain words.
TEST(WordListTest, BuiltinKnowsOrdinaryEnglish) {
  for (const char* w : {"don\u2019t", "isn\u2019t", "it\u2019s", "kindness", "copyeditor's", "receive",
                        "paragraphs", "well-known", "\u00E9lan", "stopped", "labeled", "labelled", "benefited",
                        "travelled", "traveled", "occurring", "referring", "running", "writing"}) {
    EXPECT_FALSE(Suspect(w)) << w;
  }
  for (const char* w : {"recieve", "wrod-cuont", "paragrahp", "occuring", "refering", "runing", "writeing",
                        "arguement", "noticable", "commited", "debuging"}) {
    EXPECT_TRUE(Suspect(w)) << w;
  }
}

// A listed word written another way English allows is no misspelling: after
// a prefix, closed where it is hyphenated, in its British spelling, or a
// hyphenated word whose part is a possessive. A slip of such a word, and a
// word that only seems to hold a prefix but is one slip from a listed word,
// are still questioned. A listed word with a combining form after a hyphen
// is a coinage ("do-ocracy"); a slip in either part is not.
TEST(WordListTest, BuiltinKnowsPrefixesBritishSpellingsAndClosedForms) {
  for (const char* w : {"subqueries", "unvacuumed", "predepends", "autovacuuming", "multiversion", "humour",
                        "humours", "good-humoured", "neighbourhood", "endeavouring", "connexions", "co-optation",
                        "meta-package's", "do-ocracy", "emoji-esque", "vim-ism"}) {
    EXPECT_FALSE(Suspect(w)) << w;
  }
  for (const char* w : {"subqeuries", "unvacumed", "neighbourhod", "humuor", "connexoins", "co-optaiton",
                        "comands", "corection", "retainned", "recoved", "refered", "prefered", "submited",
                        "comeing", "untill", "misssing", "do-ocrasy", "emoij-esque", "ocracy", "doocracy"}) {
    EXPECT_TRUE(Suspect(w)) << w;
  }
}

// The built-in list holds what published technical books write, so the
// names of tools, calls and file attributes pass, while a misspelling no
// book makes is still questioned.
TEST(WordListTest, BuiltinKnowsTheVocabularyOfTechnicalBooks) {
  for (const char* w : {"gzip", "zlib", "malloc", "umask", "symlinks", "mtime", "inode", "chdir", "getopt",
                        "changelog", "hostnames", "unencrypted", "symlink", "inodes", "setsockopt"}) {
    EXPECT_FALSE(Suspect(w)) << w;
  }
  for (const char* w : {"unambigous", "varible", "compatibiliy", "recieve"}) {
    EXPECT_TRUE(Suspect(w)) << w;
  }
}

// The built-in table is laid out at build time; the list built from the
// embedded file at run time must hold exactly the same words.
TEST(WordListTest, BuiltinTableMatchesTheListBuiltAtRunTime) {
  std::optional<std::string_view> gz = Data().Read("words.txt.gz");
  ASSERT_TRUE(gz);
  base::Result<WordList> loaded = WordList::FromGzip(*gz);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  base::Result<std::string> text = base::Gunzip(*gz);
  ASSERT_TRUE(text.ok());
  const WordList& builtin = WordList::Builtin();
  EXPECT_EQ(builtin.size(), loaded->size());
  size_t missing = 0;
  std::string_view all(*text);
  while (!all.empty()) {
    size_t nl = all.find('\n');
    std::string_view line = all.substr(0, nl);
    all.remove_prefix(nl == std::string_view::npos ? all.size() : nl + 1);
    if (!builtin.Has(line) || !loaded->Has(line)) ++missing;
  }
  EXPECT_EQ(missing, 0u);
  for (const char* w : {"", "recieve", "a\n", "zzzzzzzzzzzz", "a'bod", "aardvarks\n"}) {
    EXPECT_EQ(builtin.Has(w), loaded->Has(w)) << w;
  }
}

TEST(WordListTest, MovedFromListsAreEmpty) {
  WordList a = small();
  WordList b = std::move(a);
  EXPECT_EQ(a.size(), 0u);  // NOLINT(bugprone-use-after-move): the contract under test
  EXPECT_FALSE(a.Has("kubelet"));
  WordList c;
  c = std::move(b);
  EXPECT_TRUE(c.Has("kubelet"));
  EXPECT_EQ(b.size(), 0u);  // NOLINT(bugprone-use-after-move)
  c = WordList::FromText(std::string(300, 'k') + "\nother\n");
  EXPECT_TRUE(c.Has(std::string(300, 'k')));
  EXPECT_TRUE(c.Has("other"));
  EXPECT_FALSE(c.Has("kubelet"));
}

// A typist's slips over the built-in list: the word meant comes first,
// and a word no likely slip explains, or two words explain equally well,
// gets none.
TEST(WordListTest, SuggestionsOfferTheWordMeant) {
  struct row {
    const char* word;
    const char* first;  // "" when nothing is offered
  };
  const row rows[] = {
      {"recieve", "receive"},        // neighbours swapped
      {"seperate", "separate"},      // a wrong vowel
      {"definately", "definitely"},  // a wrong vowel
      {"fotograph", "photograph"},   // "f" for "ph"
      {"occuring", "occurring"},     // the listed inflection
      {"adress", "address"},         // a consonant made single
      {"untill", "until"},           // a consonant doubled
      {"wrod", "word"},
      {"knowlege", "knowledge"},     // a letter dropped
      {"paragrahp", "paragraph"},
      {"(recieve),", "(receive),"},  // what Suspect trims is kept
      {"re-recieve", "re-receive"},  // a hyphenated word by its misspelt part
      {"qxzvbn", ""},                // no likely slip
      {"recieve-qxzvbn", ""},        // two parts misspelt
      {"Recieve", ""},               // not questioned
      {"receive", ""},
  };
  for (const row& r : rows) {
    const std::vector<std::string> got = WordList::Builtin().Suggestions(r.word);
    EXPECT_EQ(got.empty() ? std::string() : got.front(), r.first) << r.word;
  }
  const WordList l = WordList::FromText("abbcd\nabccd\nkubelet\n");
  EXPECT_TRUE(l.Suggestions("abcd").empty());  // two words as likely
  EXPECT_EQ(l.Suggestions("kubleet"), std::vector<std::string>{"kubelet"});
  EXPECT_TRUE(l.Suggestions("kubleet", 0).empty());
}

// Commonness comes with the built-in list only.
TEST(WordListTest, RarityGradesTheBuiltinList) {
  const WordList& b = WordList::Builtin();
  EXPECT_EQ(b.Rarity("house"), 0);
  EXPECT_LT(b.Rarity("house"), b.Rarity("gzip"));
  EXPECT_EQ(b.Rarity("gzip"), 3);
  EXPECT_EQ(WordList::FromText("gzip\n").Rarity("gzip"), 0);
}

// An ending joins only stems that English joins it to: "es" after s, x, z,
// ch, sh and o, no bare "s" after s, x, z or sh, and "ly" to adjectives.
TEST(WordListTest, DerivesOnlyWhatEnglishDerives) {
  const WordList l = WordList::FromText(
      "process\nparameter\nparameters\nproc\nbox\nhero\npiano\nhorse\nstomach\nbasic\nap\nquick\n"
      "values\nfull\nsucc\naddr\nallocate\nallocator\nupdate\ncreate\ncreator\nteach\n");
  struct row {
    const char* word;
    bool known;
  };
  const row rows[] = {
      {"processes", true}, {"boxes", true},     {"heroes", true},      {"pianos", true},
      {"horses", true},    {"stomachs", true},  {"quickly", true},     {"parameters", true},
      {"proces", false},   {"succes", false},   {"addres", false},     {"parameterss", false},
      {"boxs", false},     {"processs", false}, {"basicly", false},    {"aply", false},
      {"valuesly", false}, {"fullly", false},
      // A verb in "ate" whose doer the list spells "ator" has no "ater".
      {"allocater", false}, {"creater", false}, {"updater", true},     {"teacher", true},
  };
  for (const row& r : rows) EXPECT_EQ(l.Known(r.word), r.known) << r.word;
}

}  // namespace
}  // namespace spelling
