#include "rules/internal/shared.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "chapter/testing.h"
#include "rules/internal/learned.h"

#include <algorithm>

namespace rules {
namespace {

std::vector<int64_t> sorted(const offsetSet& s) {
  std::vector<int64_t> v(s.begin(), s.end());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(SentenceStartsTest, Table) {
  struct row {
    std::string text;
    std::vector<int64_t> want;
  };
  const row rows[] = {
      // Install(2) Then(16) run(22) this(28)
      {"- Install it. Then (run) \"this\"", {2, 14, 20, 26}},
      {"one two", {0}},
      {"a: b? c! 'd' \u201Ce\u201D", {0, 3, 6, 10, 16}},
      {"x.\ny", {0, 3}},
      {"\u2022 Item", {4}},
      {"Mid - dash", {0}},  // a hyphen away from byte 0 is an ordinary character
      // Abbreviations and periods inside names and versions end nothing.
      {"Use e.g. Grep or i.e. Sed. Done", {0, 27}},
      {"Get libfoo1.2-dev 2.0 from example.org now", {0}},
  };
  for (const row& r : rows) EXPECT_EQ(sorted(sentenceStarts(r.text)), r.want) << r.text;
}

// The sentence starts, the sentence spans and the full stop's own test read
// the committed table of sentence ends alike.
TEST(SentenceEndsTest, EverySplitterReadsTheTable) {
  const std::vector<chapter::testchapter::SentenceCase> cases =
      chapter::testchapter::SentenceEnds("../chapter/testdata/sentence_ends.txt");
  ASSERT_GE(cases.size(), 20u);
  for (const chapter::testchapter::SentenceCase& c : cases) {
    EXPECT_EQ(sorted(sentenceStarts(c.text)), c.starts) << c.text;
    std::vector<int64_t> spans;
    for (const base::ByteSpan& s : splitSentenceSpans(c.text)) spans.push_back(static_cast<int64_t>(s.start));
    EXPECT_EQ(spans, c.starts) << c.text;
  }
}

TEST(QuotedOffsetsTest, Table) {
  struct row {
    std::string text;
    std::vector<int64_t> want;
  };
  const row rows[] = {
      {"a \"bc\" d", {2, 3, 4}},
      {"\u201Cab\u201D", {0, 1, 2, 3, 4}},
      {"\u201Cab\" c", {}},                 // a curly opening is closed only by a curly closing
      {"\u201Ca\" b\u201D", {0, 1, 2, 3, 4, 5, 6}},
      {"\"never closed", {}},
      {"\"a\" \"b\"", {0, 1, 4, 5}},
  };
  for (const row& r : rows) EXPECT_EQ(sorted(quotedOffsets(r.text)), r.want) << r.text;
}

// The quoted words of each text, shown as the text with every quoted code
// point kept and every other one turned to "_".
TEST(QuotedSpeechTest, Table) {
  struct row {
    std::string text;
    std::string want;
  };
  const row rows[] = {
      {"\u201CI can\u2019t stay,\u201D she said.", "\u201CI can\u2019t stay,\u201D__________"},
      {"'I can't stay,' she said.", "'I can't stay,'__________"},
      {"\u2018We never locked the door,\u2019 he wrote.", "\u2018We never locked the door,\u2019__________"},
      // Apostrophes open and close nothing.
      {"The dogs' bowls, we can't say.", "______________________________"},
      {"It's the users' call.", "_____________________"},
      // A speech left open goes on to the end of the paragraph.
      {"\u201CWe left early. The rain", "\u201CWe left early. The rain"},
      // A straight quotation never closed is no speech: an inch mark, a slip.
      {"a 3\" pipe we cut", "________________"},
      {"He said \"we\" twice.", "________\"we\"_______"},
      {"\u201CA,\u201D said he, \u201Cb.\u201D", "\u201CA,\u201D__________\u201Cb.\u201D"},
  };
  for (const row& r : rows) {
    const std::u32string runes = base::utf8::Decode(r.text);
    const std::vector<bool> q = quotedSpeech(runes);
    std::u32string shown;
    for (size_t i = 0; i < runes.size(); ++i) shown.push_back(q[i] ? runes[i] : U'_');
    EXPECT_EQ(base::utf8::Encode(shown), r.want) << r.text;
  }
}

// A word is mentioned when quoted in single marks or named by words about
// spelling, naming or meaning close before it, or glossed right after it;
// the same word used in a sentence of the same shape is not.
TEST(MentionedWordTest, Table) {
  struct row {
    std::string text;
    std::string word;
    bool want;
  };
  const row rows[] = {
      {"The toolkit spells it gray, not grey, here.", "grey", true},
      {"The toolkit paints it gray, not grey, here.", "grey", false},
      {"The label read 'colour' on every page.", "colour", true},
      {"The label read \u2018colour\u2019 on every page.", "colour", true},
      {"The label read colour on every page.", "colour", false},
      {"The setting is called colour in the old release.", "colour", true},
      {"Call shades (meaning shades of grey, if dark).", "grey", true},
      {"Grey stands for the disabled state.", "Grey", true},
      {"Grey shows the disabled state.", "Grey", false},
      // The cue must stand in the same sentence.
      {"It is spelled out. Colour matters.", "Colour", false},
      {"Write the colour to the file.", "colour", false},
  };
  for (const row& r : rows) {
    const size_t at = r.text.find(r.word);
    ASSERT_NE(at, std::string::npos) << r.text;
    EXPECT_EQ(mentionedWord(r.text, at, at + r.word.size()), r.want) << r.text;
  }
}

TEST(QuotationStyleTest, NamesThatSetAPassageAsAQuotation) {
  for (const char* s : {"Quote", "P - Quote", "IntenseQuote", "Epigraph", "P-Epigraph", "Extract"}) {
    EXPECT_TRUE(quotationStyle(s)) << s;
  }
  for (const char* s : {"", "BodyText", "BlockText", "Block Text", "Heading1", "SourceCode"}) {
    EXPECT_FALSE(quotationStyle(s)) << s;
  }
}

TEST(IsCitedTitleTest, Table) {
  struct row {
    const char* name;
    std::string text;
    chapter::Span span;
    bool want;
  };
  const row rows[] = {
      {"plain prose", "we deploy Virtual Machines here", {10, 26}, false},
      {"chapter titled", "see the chapter titled Virtual Machines", {23, 39}, true},
      {"chapter number", "see Chapter 4, Virtual Machines", {15, 31}, true},
      {"url anywhere", "we deploy Virtual Machines at https://x", {10, 26}, true},
      {"et al.", "Smith et al. Virtual Machines", {13, 29}, true},
      {"two authors", "as Smith & Jones, Virtual Machines", {18, 34}, true},
      {"journal", "in the Journal of Virtual Machines", {18, 34}, true},
      {"unbalanced curly quote", "read \u201CVirtual Machines", {6, 22}, true},
      {"odd straight quotes", "read \"Virtual Machines", {6, 22}, true},
      {"after single opening quote", "read \u2018 Virtual Machines", {7, 23}, true},
      {"closing quote after", "read Virtual Machines \" now", {5, 21}, true},
      {"closing curly quote after", "Virtual Machines\u201D", {0, 16}, true},
      {"span beyond the text", "short", {2, 40}, false},
  };
  for (const row& r : rows) EXPECT_EQ(isCitedTitle(r.text, r.span), r.want) << r.name;
}

chapter::Paragraph para(int64_t pid, std::string tag, std::string text, bool editable = true) {
  chapter::Paragraph p;
  p.Pid = pid;
  p.Tag = std::move(tag);
  p.Text = std::move(text);
  p.Editable = editable;
  return p;
}

TEST(ProperNounsTest, CountsMidSentenceCapitals) {
  chapter::Chapter ch;
  ch.Paragraphs = {
      para(0, "P", "We met Alice and later Alice again. Sentence starts with Start."),
      para(1, "P", "Then alice left. Bob came, and Bob and Bob stayed; bob too."),
      para(2, "P", "Start here. Start again. We say \"Quoted\" and \"Quoted\" twice."),
      para(3, "H2", "About Carol and Carol"),
      para(4, "P", "Only Dave and Dave here", false),
      para(5, "P", "We use GraphQL and GraphQL daily, and Erin, Erin, erin, erin."),
  };
  std::unordered_set<std::string> got = properNouns(ch);
  EXPECT_TRUE(got.count("alice"));   // twice capitalized, once lower
  EXPECT_TRUE(got.count("bob"));     // three to one
  EXPECT_FALSE(got.count("start"));  // only at sentence starts (and once mid-sentence)
  EXPECT_FALSE(got.count("quoted"));
  EXPECT_FALSE(got.count("carol"));  // headings do not count
  EXPECT_FALSE(got.count("dave"));   // not editable
  EXPECT_FALSE(got.count("graphql"));
  EXPECT_FALSE(got.count("erin"));   // two and two
}

TEST(NotEnglishTest, Table) {
  struct row {
    const char* text;
    bool want;
  };
  const row rows[] = {
      {"Die Datei wird mit dem Befehl gespeichert.", true},
      {"So geht es nicht weiter, sagte er.", true},
      {"Le fichier est dans le dossier.", true},
      {"El archivo est\u00e1 en la carpeta de los datos.", true},
      {"Het bestand staat in de map van een gebruiker.", true},
      {"F\u00fcr die Welt.", true},
      // English prose that names foreign words, or none at all.
      {"The file is saved in the folder.", false},
      {"Die Hard is a film.", false},
      {"See Die Welt der Technik by the same author for the details.", false},
      {"Charles de Gaulle et al. used an en dash.", false},
      {"MIT DIE DER", false},  // capitals throughout are names or acronyms
      {"git commit -m fix", false},
      {"", false},
      {"Figure 3: Parser", false},
  };
  for (const row& r : rows) EXPECT_EQ(notEnglish(r.text), r.want) << r.text;
}

// In a chapter written in another language, a paragraph with no English
// function word of its own ("an" is German too) is not English, even
// without two marker words of its language; in an English chapter it is.
TEST(NotEnglishTest, TheChaptersLanguageDecidesAParagraphWithoutMarkers) {
  const chapter::Chapter german = chapter::testchapter::Prose({
      "Die Tagung findet im Mai statt, und wir freuen uns auf Ihre Beitr\u00e4ge.",
      "Die Anmeldung ist ab sofort m\u00f6glich und kostet nichts.",
      "Bitte senden an folgende Adresse:",
  });
  const chapter::Chapter english = chapter::testchapter::Prose({
      "The meeting is in May, and we look forward to your papers.",
      "Registration is open now and it costs nothing.",
      "Bitte senden an folgende Adresse:",
  });
  EXPECT_TRUE(notEnglishChapter(german));
  EXPECT_FALSE(notEnglishChapter(english));
  struct row {
    const char* text;
    bool inGerman, inEnglish;
  };
  const row rows[] = {
      {"Bitte senden an folgende Adresse:", true, false},
      {"Bitte senden Sie die Abstracts an folgende Adresse:", true, true},
      {"Run the tests in a shell.", false, false},  // "the" is English only
      {"Install it as root.", false, false},        // "it" is English only
      {"Apt-get install.", true, false},            // no function word: the chapter's language
  };
  for (const row& r : rows) {
    EXPECT_EQ(notEnglish(r.text, notEnglishChapter(german)), r.inGerman) << r.text;
    EXPECT_EQ(notEnglish(r.text, notEnglishChapter(english)), r.inEnglish) << r.text;
  }
}

TEST(HasInnerUpperTest, Table) {
  EXPECT_TRUE(hasInnerUpper(U"GraphQL"));
  EXPECT_FALSE(hasInnerUpper(U"Graph"));
  EXPECT_FALSE(hasInnerUpper(U""));
}

}  // namespace
}  // namespace rules

namespace rules {
namespace {

// The walk and the pattern it stands for agree on every text: ASCII words
// and digits, letters and digits of other scripts, marks, symbols and
// ill-formed bytes, in random mixtures.
TEST(ProperWordsTest, AgreesWithItsPattern) {
  const char* const pieces[] = {"a",  "ab", "abc", "Zx", "9",  "12", " ",  "-",  "'",  "\u00e9", "\u00c9",
                                "\u00df", "\u0663", "\u0915", "\u093f", "\u4e2d", "\u00aa", "\u2163", "\u0301",
                                "\u2019", "\xff", "\xc3", "\xe2\x82", "_",  "\u03a9", "\U0001D400", "\u00bd"};
  unsigned seed = 2024;
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    seed = seed * 1103515245u + 12345u;
    const int n = 1 + static_cast<int>((seed >> 16) % 14);
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    ASSERT_EQ(properWords(text), properWordPattern().FindAll(text)) << text;
  }
}

}  // namespace
}  // namespace rules
