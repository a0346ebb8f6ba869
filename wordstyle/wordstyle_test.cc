/*
 * Checks the Word style catalogue and its planner by comparing what they return with tables of
 * literal expected values. The built-in catalogue is loaded once and shared read-only by the
 * catalogue and planning tests, while small catalogues parsed from inline YAML cover missing
 * kinds, dangling aliases and refusals. Small builders turn text and flags into paragraphs, and
 * one helper runs the plan of a case and compares each decision with the expected one. Reasons are
 * compared as whole sentences, so a change of wording in the planner must be made here too.
 * Expected ids depend on the built-in catalogue's content, so editing that catalogue can fail
 * planning cases as well as catalogue ones.
 */
#include "wordstyle/wordstyle.h"

#include <gtest/gtest.h>

#include "styles/styles.h"
#include "wordstyle/internal/image.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wordstyle {
namespace {

// The function's static is filled on the first call and reused afterwards, so the catalogue is
// loaded once per run, and style pointers taken from it stay valid across tests. Loading happens
// inside whichever test asks first, so a load failure is reported there and not again in the later
// ones.
const Catalog& builtIn() {
  static const Catalog c = [] {
    base::Result<Catalog> r = Load();
    // EXPECT is needed here because the fatal ASSERT macros work only in functions returning void,
    // and this lambda returns a catalogue. The message after it is evaluated only when the check
    // fails, so error() is not asked of a successful result.
    EXPECT_TRUE(r.ok()) << r.error().message();
    // After a failed load the tests get an empty catalogue in place of a dereferenced error, so
    // they fail on their own checks and do not crash here.
    return r.ok() ? *r : Catalog();
  }();
  return c;
}

// Pins the built-in catalogue's content: its size, the consistency of its aliases, the style that
// leads each kind, and sample fields. A deliberate change to the catalogue has to be repeated in
// these numbers.
TEST(WordCatalog, BuiltInLoads) {
  const Catalog& c = builtIn();
  EXPECT_EQ(c.Generation, "author-guide");
  // Exact counts catch an entry that was dropped or added by accident; adding one alias, for
  // example, means raising 155 to 156 here.
  EXPECT_EQ(c.Styles.size(), 28u);
  EXPECT_EQ(c.Aliases.size(), 155u);

  // Every alias names a house style, and names that squash alike agree.
  for (const auto& [name, id] : c.Aliases) {
    // An alias whose target has no style would still resolve, and the planner would then propose
    // an id that the catalogue cannot describe, so each target is looked up among the real styles.
    EXPECT_NE(c.ByID(id), nullptr) << name << " -> " << id;
    EXPECT_EQ(c.Alias(name), id) << name;
    // Compares each alias with each alias, itself included, which is 155 times 155 or 24025 pairs.
    // Both orders are needed because SameName treats its arguments differently: only the second is
    // looked up as a style id. If two keys squashed alike but had different targets, a spelling
    // equal to neither key would get the target of whichever key sorts first.
    for (const auto& [other, otherID] : c.Aliases) {
      if (c.SameName(name, other)) {
        EXPECT_EQ(id, otherID) << name << " / " << other;
      }
    }
  }

  // The first style of each kind, which the planner assigns.
  std::map<std::string, std::string> first;
  // emplace leaves an existing key untouched, so walking the styles in file order keeps the first
  // id of each kind and ignores the later ones. Moving a style in the catalogue can therefore
  // change what unstyled paragraphs receive, even when no field of any style has changed.
  for (const Style& s : c.Styles) first.emplace(s.Kind, s.ID);
  EXPECT_EQ(first, (std::map<std::string, std::string>{{"zoror", "P-Regular"},
                                                       {"heading", "H1-Chapter"},
                                                       {"bullet", "L-Bullets"},
                                                       {"numbered", "L-Numbers"},
                                                       {"code", "SC-Source"},
                                                       {"figure", "IMG-Figure"},
                                                       {"caption", "IMG-Caption"},
                                                       {"infobox", "P-Callout"},
                                                       {"table", "TS-Table"}}));

  // A chapter heading leaves its outline level at 0, which is also the default of the field, so
  // the number alone cannot tell a top-level heading from a style without an outline. The separate
  // flag makes that difference.
  const Style* h1 = c.ByID("H1-Chapter");
  ASSERT_NE(h1, nullptr);
  EXPECT_TRUE(h1->OutlineSet());  // outline 0 by absence, written all the same
  EXPECT_EQ(h1->Outline, 0);
  EXPECT_EQ(h1->Justify, "right");
  // Sizes are in half-points, so 56 is 28 points.
  EXPECT_EQ(h1->Size, 56);
  // The flag must follow the kind in both directions: a heading without it would lose its outline
  // level when that is 0, and another kind with it would have an outline level written that it
  // should not have.
  for (const Style& s : c.Styles) EXPECT_EQ(s.OutlineSet(), s.Kind == "heading") << s.ID;

  const Style* quote = c.ByID("P-Quote");
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->Kind, "zoror");
  EXPECT_TRUE(quote->Italic);
  // Line spacing counts 240ths of a line, so 276 is 1.15 lines.
  EXPECT_EQ(quote->Line, 276);
  const Style* l3 = c.ByID("L3-Bullets");
  ASSERT_NE(l3, nullptr);
  // The basedOn link is what gives a list style its depth: L3-Bullets leads to L2-Bullets and on
  // to L-Bullets, two steps, so it serves list level 2. Changing the link would change the style
  // chosen for nested items, not just the inherited formatting.
  EXPECT_EQ(l3->BasedOn, "L2-Bullets");
  // Indents are in twentieths of a point: 1434 is 71.7 points from the left and 357 is 17.85
  // points of hanging indent.
  EXPECT_EQ(l3->IndentLeft, 1434);
  EXPECT_EQ(l3->IndentHanging, 357);
  const Style* callout = c.ByID("P-CalloutHeading");
  ASSERT_NE(callout, nullptr);
  EXPECT_EQ(callout->Name, "P - Callout Heading");
  EXPECT_EQ(callout->Shading, "C5E0B3");
  EXPECT_EQ(callout->Color, "434343");
  // "Normal" is a known alias, but ByID reads style ids alone and does not follow aliases; Resolve
  // is the lookup that does. The empty id must give a null pointer as well, since an unstyled
  // paragraph carries exactly that.
  EXPECT_EQ(c.ByID("Normal"), nullptr);
  EXPECT_EQ(c.ByID(""), nullptr);
}

// The catalogue the build decoded is the file's, field for field, and it
// is the one Load gives.
TEST(WordCatalog, TheBuildsImageIsTheFile) {
  // Load falls back to reading and parsing the file when the image is absent. Without this check
  // such a run would compare the parsed file with itself and pass, proving nothing about the
  // image.
  ASSERT_NE(internal::BuiltinCatalogImage(), nullptr);
  base::Result<std::string_view> bytes = styles::ReadWordCatalog();
  ASSERT_TRUE(bytes.ok());
  base::Result<Catalog> parsed = Parse(*bytes);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  const Catalog& loaded = builtIn();
  EXPECT_EQ(loaded.Generation, parsed->Generation);
  // Style's defaulted comparison covers its fields in full, including outlineSet, which does not
  // come from a YAML key, so this also shows that both routes derive that flag alike.
  EXPECT_EQ(loaded.Styles, parsed->Styles);
  EXPECT_EQ(loaded.Aliases, parsed->Aliases);
  // Equal public fields do not show that the private lookup indexes agree, so the same questions
  // are put to both catalogues. Resolve goes through the id index and the squashed names, and the
  // list style lookup after this loop goes through the depth indexes.
  for (const auto& [name, id] : parsed->Aliases) EXPECT_EQ(loaded.Resolve(name), parsed->Resolve(name)) << name;
  EXPECT_EQ(loaded.ListStyle("bullet", 2), parsed->ListStyle("bullet", 2));
}

// Works through the stages of Resolve: an exact id, a squashed id, a display name, an exact alias,
// a squashed alias. For example "HS Heading 1 TOVREL" squashes to "hsheading1tovrel", matches no
// style, and reaches H1-Section through the aliases. "---" squashes to empty text, which must
// count as no match and not as equal to some other name without letters or digits.
TEST(WordCatalog, Resolve) {
  const struct {
    std::string name;
    std::optional<std::string> want;
  } cases[] = {
      {"P-Regular", "P-Regular"},
      {"p - regular", "P-Regular"},          // squashed id
      {"P - Callout Heading", "P-CalloutHeading"},  // display name
      {"Normal", "P-Regular"},               // exact alias
      {"Heading 1", "H1-Section"},           // squashed alias
      {"hsheading1tovrel", "H1-Section"},
      {"HS Heading 1 TOVREL", "H1-Section"},
      {"heading 5", "H4-Subheading"},
      {"", std::nullopt},
      {"Fancy Body", std::nullopt},
      {"---", std::nullopt},
  };
  // The expected value is an optional, so "not found" is compared like any other answer and cannot
  // be confused with an empty id.
  for (const auto& c : cases) EXPECT_EQ(builtIn().Resolve(c.name), c.want) << c.name;
}

// Pins that whole squashed names are compared: "Callout Heading" gives "calloutheading", which is
// just the tail of "pcalloutheading", so it does not match. The two rows with "Normal" show that
// in either order an alias does not make two names the same, although Resolve would lead from one
// to the other.
TEST(WordCatalog, SameName) {
  const struct {
    std::string a, b;
    bool want;
  } cases[] = {
      {"p - regular", "P-Regular", true},
      {"P - Callout Heading", "P-CalloutHeading", true},  // b's display name
      {"P-CalloutHeading", "P - Callout Heading", true},  // squashed alike
      {"Normal", "P-Regular", false},                     // aliases are not consulted
      {"P-Regular", "Normal", false},
      {"Callout Heading", "P-CalloutHeading", false},
  };
  for (const auto& c : cases) EXPECT_EQ(builtIn().SameName(c.a, c.b), c.want) << c.a << " / " << c.b;
}

// A paragraph with text and nothing else set.
Paragraph para(int64_t pid, std::string text, std::string style = "", std::string name = "") {
  Paragraph p;
  p.Pid = pid;
  p.Text = std::move(text);
  p.Style = std::move(style);
  p.StyleName = std::move(name);
  return p;
}

// Takes a pointer to a data member so that one helper can set whichever flag a case needs. The
// paragraph is passed and returned by value, so calls nest to set several flags, as in a paragraph
// both numbered and bulleted. It sets just the flag named: with Numbered alone, Bulleted stays
// false, unlike in item().
Paragraph with(Paragraph p, bool Paragraph::*flag) {
  p.*flag = true;
  return p;
}

// A list item at `level`: bulleted, or numbered with `numbered`.
Paragraph item(Paragraph p, bool numbered, int64_t level = 0) {
  // Bulleted is set for numbered items too, because the Word layer reports it for both; the
  // planner must look at Numbered first to tell the kinds apart.
  p.Bulleted = true;
  p.Numbered = numbered;
  p.ListLevel = level;
  return p;
}

// These sentences recur through the planning cases and must equal the planner's text to the
// letter, punctuation included. This one goes with a decision that has an empty target and is not
// confident, since a possible heading still lacks its level.
const char kUnsureHeading[] =
    "the paragraph is short, has no terminal punctuation, and is followed by prose, so it may be "
    "a heading; the level needs a person";
const char kProse[] = "the paragraph is a sentence with no style";
const char kCode[] = "the paragraph reads as a command or code rather than a sentence";
const char kCaption[] = "the paragraph opens with a figure or table number";

// One paragraph followed by a longer one that is planned too, so a test
// of a lone paragraph only looks at the first decision.
struct PlanCase {
  // Printed with a failure, to tell which row of a table it came from.
  std::string what;
  std::vector<Paragraph> in;
  // Holds the decisions that should come back, in paragraph order. A paragraph the planner has
  // nothing to say about has no entry, so this list may be shorter than the input. A row that
  // leaves out the last field expects Unlisted to be false.
  std::vector<Decision> want;
};

// The built-in catalogue's plan of `c.in` is `c.want`, field by field.
void expectPlan(const PlanCase& c) {
  // The trace lasts until the function returns, so it labels the failures of both the size check
  // and the loop.
  SCOPED_TRACE(c.what);
  std::vector<Decision> got = builtIn().Plan(c.in);
  // A differing count ends this function, since the loop would otherwise read past the end of the
  // shorter list. It returns to the caller's loop, so the remaining cases of the table still run.
  ASSERT_EQ(got.size(), c.want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    // Comparing one field at a time shows which part of a decision is wrong, where comparing whole
    // decisions would say only that they differ.
    EXPECT_EQ(got[i].Pid, c.want[i].Pid) << i;
    EXPECT_EQ(got[i].From, c.want[i].From) << i;
    EXPECT_EQ(got[i].To, c.want[i].To) << i;
    EXPECT_EQ(got[i].Reason, c.want[i].Reason) << i;
    EXPECT_EQ(got[i].Confident, c.want[i].Confident) << i;
    EXPECT_EQ(got[i].Unlisted, c.want[i].Unlisted) << i;
  }
}

// Covers decisions on paragraphs judged mostly by themselves: styled ones, where the style names
// are resolved and then weighed against how Word lists the paragraph, and unstyled ones, where
// flags and text supply the evidence. Rows that meet two conditions fix the precedence: numbered
// wins over bulleted, and code wins over being the continuation of an item.
TEST(StylePlan, Decisions) {
  // This is 58 characters long, and the length matters: a short unpunctuated line is suspected of
  // being a heading only when longer text follows. "Getting started" has 15 characters, so before
  // this line it needs a person, while before "Go." it is prose.
  const std::string longer = "A paragraph of prose that is longer than any heading here.";
  // Two traces help when reading the list rows. "L2-Bullet" resolves to L2-Bullets, one step down
  // the bullet chain; Word numbers the paragraph, so it takes the numbered style one step down,
  // L2-Numbers. "Body Text" numbered at level 5 resolves to running text, so the level decides,
  // and as the numbered chain ends at depth 2 it takes L3-Numbers. In the row with eleven blanks
  // the line has just 23 characters and longer text follows, so it is the blanks that rule out a
  // heading.
  const PlanCase cases[] = {
      {"alias of the style id, reason names the display name",
       {para(0, "Text.", "Normal", "Normal")},
       {{0, "Normal", "P-Regular", "\"Normal\" is the house style \"P - Regular\" under another name",
         true}}},
      {"alias of the id, shown under the document's display name",
       {para(3, "Title", "Heading1", "heading 1")},
       {{3, "Heading1", "H1-Section",
         "\"heading 1\" is the house style \"H1 - Section\" under another name", true}}},
      {"alias of the display name when the id maps nothing",
       {para(1, "Said.", "a7", "Quote")},
       {{1, "a7", "P-Quote", "\"Quote\" is the house style \"P - Quote\" under another name",
         true}}},
      {"unknown style",
       {para(0, "Text.", "MyBody")},
       {{0, "MyBody", "", "\"MyBody\" is not a house style and not a name the corpus maps",
         false}}},
      // A contents page keeps Word's contents styles, which lay it out:
      // nothing to change and nobody to ask, on any of the nine levels;
      // other names that start alike are not contents styles.
      {"contents styles are kept",
       {para(0, "Introduction\t1", "TOC1", "toc 1"), para(1, "Setting up\t3", "TOC3", "toc 3"),
        para(2, "Deep level\t9", "a9", "TOC 9"), para(3, "Text.", "TOC10"), para(4, "Text.", "TOCHeading2")},
       {{3, "TOC10", "", "\"TOC10\" is not a house style and not a name the corpus maps", false},
        {4, "TOCHeading2", "", "\"TOCHeading2\" is not a house style and not a name the corpus maps", false}}},
      {"unknown style shown by its display name",
       {para(0, "Text.", "MyBody", "My Body")},
       {{0, "MyBody", "", "\"My Body\" is not a house style and not a name the corpus maps",
         false}}},
      // A numbered "List Paragraph" keeps its numbers: the bullet style it
      // names gives way to the numbered one in the same place; the same
      // style in one plan is judged apart for numbered and bulleted items.
      {"a numbered item whose style names bullets takes the numbered list style",
       {with(with(para(0, "One.", "ListParagraph", "List Paragraph"), &Paragraph::Numbered), &Paragraph::Bulleted),
        with(para(1, "Two.", "ListParagraph", "List Paragraph"), &Paragraph::Bulleted)},
       {{0, "ListParagraph", "L-Numbers",
         "\"List Paragraph\" is the house style \"L - Bullets\" under another name, and Word numbers this "
         "paragraph, so it takes \"L - Numbers\"",
         true},
        {1, "ListParagraph", "L-Bullets", "\"List Paragraph\" is the house style \"L - Bullets\" under another name",
         true}}},
      {"a second-level bullet style gives the second-level numbered style",
       {with(para(0, "One.", "L2-Bullet", "L2 - Bullet"), &Paragraph::Numbered)},
       {{0, "L2-Bullet", "L2-Numbers",
         "\"L2 - Bullet\" is the house style \"L2 - Bullets\" under another name, and Word numbers this "
         "paragraph, so it takes \"L2 - Numbers\"",
         true}}},
      {"a numbered heading stays a heading",
       {with(para(0, "Background", "Heading2", "heading 2"), &Paragraph::Numbered)},
       {{0, "Heading2", "H2-Heading", "\"heading 2\" is the house style \"H2 - Heading\" under another name",
         true}}},
      // A paragraph Word bullets or numbers is a list item, whatever its
      // style calls it: the house list style of its kind and level.
      {"a bulleted Normal paragraph takes the bullet style",
       {item(para(0, "Milk.", "Normal", "Normal"), false)},
       {{0, "Normal", "L-Bullets",
         "\"Normal\" is the house style \"P - Regular\" under another name, and Word bullets this paragraph, so it "
         "takes \"L - Bullets\"",
         true}}},
      {"a numbered Normal paragraph takes the numbered style",
       {item(para(0, "Milk.", "Normal", "Normal"), true)},
       {{0, "Normal", "L-Numbers",
         "\"Normal\" is the house style \"P - Regular\" under another name, and Word numbers this paragraph, so it "
         "takes \"L - Numbers\"",
         true}}},
      {"the level picks the list style; a level past the deepest takes the deepest",
       {item(para(0, "Milk.", "BodyText", "Body Text"), false, 1), item(para(1, "Eggs.", "BodyText", "Body Text"), true, 5),
        item(para(2, "Tea.", "BodyText", "Body Text"), false, 2)},
       {{0, "BodyText", "L2-Bullets",
         "\"Body Text\" is the house style \"P - Regular\" under another name, and Word bullets this paragraph, so it "
         "takes \"L2 - Bullets\"",
         true},
        {1, "BodyText", "L3-Numbers",
         "\"Body Text\" is the house style \"P - Regular\" under another name, and Word numbers this paragraph, so it "
         "takes \"L3 - Numbers\"",
         true},
        {2, "BodyText", "L3-Bullets",
         "\"Body Text\" is the house style \"P - Regular\" under another name, and Word bullets this paragraph, so it "
         "takes \"L3 - Bullets\"",
         true}}},
      {"a bulleted item of a numbered list style keeps its bullets",
       {item(para(0, "Milk.", "L2-Numbered", "L2 - Numbered"), false)},
       {{0, "L2-Numbered", "L2-Bullets",
         "\"L2 - Numbered\" is the house style \"L2 - Numbers\" under another name, and Word bullets this paragraph, "
         "so it takes \"L2 - Bullets\"",
         true}}},
      {"bulleted table text is an item",
       {item(para(0, "Milk.", "TableText", "Table Text"), false)},
       {{0, "TableText", "L-Bullets",
         "\"Table Text\" is the house style \"TS - Table\" under another name, and Word bullets this paragraph, so it "
         "takes \"L - Bullets\"",
         true}}},
      {"bulleted code and headings keep their styles",
       {item(para(0, "make", "SourceCode", "Source Code"), false), item(para(1, "Note", "Heading3", "heading 3"), false)},
       {{0, "SourceCode", "SC-Source", "\"Source Code\" is the house style \"SC - Source\" under another name", true},
        {1, "Heading3", "H3-Subheading", "\"heading 3\" is the house style \"H3 - Subheading\" under another name",
         true}}},
      {"an unstyled item takes the list style of its level",
       {item(para(0, "one"), false, 1), item(para(1, "two"), true, 2)},
       {{0, "", "L2-Bullets", "Word is bulleting this paragraph", true},
        {1, "", "L3-Numbers", "Word is numbering this paragraph", true}}},
      // A list style's paragraph that Word neither numbers nor bullets is
      // text under an item: the house style that keeps it unbulleted.
      {"an unnumbered List Paragraph takes the list's running text style",
       {para(0, "More about the item.", "ListParagraph", "List Paragraph"),
        para(1, "Step text.", "L1-Numbered", "L1 - Numbered")},
       {{0, "ListParagraph", "L-Regular",
         "\"List Paragraph\" is the house style \"L - Bullets\" under another name, but Word neither numbers nor "
         "bullets this paragraph, so it takes \"L - Regular\", which keeps it out of the list",
         true, true},
        {1, "L1-Numbered", "L-Regular",
         "\"L1 - Numbered\" is the house style \"L - Numbers\" under another name, but Word neither numbers nor "
         "bullets this paragraph, so it takes \"L - Regular\", which keeps it out of the list",
         true, true}}},
      {"house style: nothing to say", {para(0, "Text.", "P-Regular", "P - Regular")}, {}},
      {"house style with a drawing", {with(para(0, "", "IMG-Figure"), &Paragraph::HasDrawing)}, {}},
      {"blank without drawing", {para(0, " \t\u00a0"), para(1, "", "Normal")}, {}},
      {"blank with drawing is a figure",
       {with(para(0, ""), &Paragraph::HasDrawing)},
       {{0, "", "IMG-Figure", "the paragraph holds an image", true}}},
      // Only pictures alone make a figure: words beside one are prose.
      {"pictures alone are a figure",
       {with(para(0, "\uFFFC \uFFFC"), &Paragraph::HasDrawing)},
       {{0, "", "IMG-Figure", "the paragraph holds an image", true}}},
      {"words beside a picture are prose",
       {with(para(0, "This picture \uFFFC is an identicon."), &Paragraph::HasDrawing),
        with(para(1, "By Ann Lee \uFFFC"), &Paragraph::HasDrawing)},
       {{0, "", "P-Regular", kProse, true}, {1, "", "P-Regular", kProse, true}}},
      // A paragraph on a list level that shows nothing continues an item:
      // the house style that keeps it unbulleted, as for a list style's
      // paragraph Word does not list.
      {"an unstyled continuation of an item",
       {with(para(0, "More about the item."), &Paragraph::Continuation),
        with(para(1, "Short"), &Paragraph::Continuation), para(2, "A longer paragraph of prose after it.")},
       {{0, "", "L-Regular",
         "Word lists this paragraph on a level that shows no number or bullet, so it continues an item and takes "
         "\"L - Regular\", which keeps it unbulleted",
         true, true},
        {1, "", "L-Regular",
         "Word lists this paragraph on a level that shows no number or bullet, so it continues an item and takes "
         "\"L - Regular\", which keeps it unbulleted",
         true, true},
        {2, "", "P-Regular", kProse, true}}},
      {"code continuing an item is code",
       {with(with(para(0, "make all"), &Paragraph::Continuation), &Paragraph::Monospaced),
        with(para(1, "sudo make install"), &Paragraph::Continuation)},
       {{0, "", "SC-Source", "every run in the paragraph is monospaced", true},
        {1, "", "SC-Source", kCode, true}}},
      {"running text continuing an item",
       {with(para(0, "More about the item.", "BodyText", "Body Text"), &Paragraph::Continuation),
        para(1, "Back in the text.", "BodyText", "Body Text")},
       {{0, "BodyText", "L-Regular",
         "\"Body Text\" is the house style \"P - Regular\" under another name, but Word lists this paragraph on a "
         "level that shows no number or bullet, so it continues an item and takes \"L - Regular\", which keeps it "
         "unbulleted",
         true, true},
        {1, "BodyText", "P-Regular", "\"Body Text\" is the house style \"P - Regular\" under another name", true}}},
      {"numbered before bulleted",
       {with(with(para(0, "one"), &Paragraph::Numbered), &Paragraph::Bulleted)},
       {{0, "", "L-Numbers", "Word is numbering this paragraph", true}}},
      {"bulleted",
       {with(para(0, "one"), &Paragraph::Bulleted)},
       {{0, "", "L-Bullets", "Word is bulleting this paragraph", true}}},
      {"monospaced",
       {with(para(0, "make all"), &Paragraph::Monospaced)},
       {{0, "", "SC-Source", "every run in the paragraph is monospaced", true}}},
      {"shaded callout",
       {with(para(0, "NOTE: Back up first."), &Paragraph::Shaded)},
       {{0, "", "P-Callout", "the paragraph is shaded and announces itself as a tip or note",
         true}}},
      {"shaded without an opener needs a person",
       {with(para(0, "Back up first."), &Paragraph::Shaded)},
       {{0, "", "",
         "the paragraph is shaded like a callout but does not announce itself as one; needs a "
         "person",
         false}}},
      {"the opener is case-sensitive",
       {with(para(0, "note: back up first."), &Paragraph::Shaded)},
       {{0, "", "",
         "the paragraph is shaded like a callout but does not announce itself as one; needs a "
         "person",
         false}}},
      {"caption", {para(0, "Figure 3.2: Architecture")}, {{0, "", "IMG-Caption", kCaption, true}}},
      {"caption, any case, hyphen", {para(0, "figure 3-2 overview")},
       {{0, "", "IMG-Caption", kCaption, true}}},
      {"caption with an en dash", {para(0, "Table 4\u20131 \u2013 Results")},
       {{0, "", "IMG-Caption", kCaption, true}}},
      {"command prefix", {para(0, "sudo apt install x")}, {{0, "", "SC-Source", kCode, true}}},
      {"Windows prompt", {para(0, "C:\\Users\\me> dir")}, {{0, "", "SC-Source", kCode, true}}},
      {"dense symbols", {para(0, "x = compute(a, b);")}, {{0, "", "SC-Source", kCode, true}}},
      {"a sentence with a formula is prose",
       {para(0, "The value is x = 3, as shown in the next listing of this chapter.")},
       {{0, "", "P-Regular", kProse, true}}},
      {"a code token among many words is prose",
       {para(0, "We call f(x) and then g(y) to get the result here")},
       {{0, "", "P-Regular", kProse, true}}},
      {"short line before longer prose may be a heading",
       {para(0, "Getting started"), para(1, longer)},
       {{0, "", "", kUnsureHeading, false}, {1, "", "P-Regular", kProse, true}}},
      {"blank paragraphs are passed over to find the next text",
       {para(0, "Getting started"), para(1, "  "), para(2, longer)},
       {{0, "", "", kUnsureHeading, false}, {2, "", "P-Regular", kProse, true}}},
      {"short line before shorter text is prose",
       {para(0, "Getting started"), para(1, "Go.")},
       {{0, "", "P-Regular", kProse, true}, {1, "", "P-Regular", kProse, true}}},
      {"last paragraph is prose", {para(0, "Getting started")}, {{0, "", "P-Regular", kProse, true}}},
      {"a lead-in colon is no heading",
       {para(0, "Do this:"), para(1, longer)},
       {{0, "", "P-Regular", kProse, true}, {1, "", "P-Regular", kProse, true}}},
      {"a closing quote after the mark is terminal",
       {para(0, "He said \u201cgo.\u201d"), para(1, longer)},
       {{0, "", "P-Regular", kProse, true}, {1, "", "P-Regular", kProse, true}}},
      {"eleven blanks is too long for a heading",
       {para(0, "a b c d e f g h i j k l"), para(1, longer + longer)},
       {{0, "", "P-Regular", kProse, true}, {1, "", "P-Regular", kProse, true}}},
  };
  // Each case is planned by a call of its own, so paragraph numbers may repeat between cases and
  // no neighbour from one case can influence another.
  for (const PlanCase& c : cases) expectPlan(c);
}

// The number serves only to group paragraphs, so its value is arbitrary as long as it is not 0,
// which means outside tables. Cells given different numbers are judged as separate tables even
// when they follow one another.
Paragraph inTable(Paragraph p, int64_t table) {
  p.Table = table;
  return p;
}

// The cells of one table keep one face: where the planner is sure of every
// cell it would restyle, each paragraph of the table takes the table style
// (blank ones and house-styled ones too), code keeping its own; where it
// is unsure of any, none is restyled, the table style the best guess for
// every cell.
TEST(StylePlan, TheCellsOfATableKeepOneFace) {
  // Replaces the reason a cell would have had by itself, since the table decides the style and not
  // the cell's own text or style. The quoted name is the display name, while the decision's target
  // is the id TS-Table.
  const char kCell[] = "the paragraph is in a table, and every cell of a table takes \"TS - Table\", so its rows keep "
                       "one face";
  // In the first case the cell in "Normal" needs restyling and nothing is doubtful, so the blank
  // cell and the one already in P-Regular are restyled with it, though outside a table neither
  // would get a decision. The cell already in TS-Table is left out because nothing would change.
  // In the second case one unknown style, "Compact", makes all three decisions unconfident, and a
  // cell that was sure by itself keeps its reason with the explanation added.
  const PlanCase cases[] = {
      {"a table the planner is sure of",
       {inTable(para(0, "Name", "Normal", "Normal"), 1), inTable(para(1, ""), 1),
        inTable(para(2, "Ann", "P-Regular", "P - Regular"), 1), inTable(para(3, "Ok", "TS-Table"), 1),
        para(4, "After the table.", "Normal", "Normal")},
       {{0, "Normal", "TS-Table", kCell, true},
        {1, "", "TS-Table", kCell, true},
        {2, "P-Regular", "TS-Table", kCell, true},
        {4, "Normal", "P-Regular", "\"Normal\" is the house style \"P - Regular\" under another name", true}}},
      {"a table with a cell that needs a person waits for one, whole",
       {inTable(para(0, "Name", "Compact"), 2), inTable(para(1, "Ann went home early."), 2), inTable(para(2, ""), 2)},
       {{0, "Compact", "TS-Table", "\"Compact\" is not a house style and not a name the corpus maps", false},
        {1, "", "TS-Table",
         std::string(kProse) +
             "; but it is in a table whose other cells need a person, and the cells of a table keep one face, so the "
             "table waits for them, with \"TS - Table\" as the best guess",
         false},
        {2, "", "TS-Table",
         "the paragraph is in a table whose other cells need a person; with them it would take \"TS - Table\", so "
         "that the table keeps one face",
         false}}},
      {"code in a table keeps its face",
       {inTable(with(para(0, "make all"), &Paragraph::Monospaced), 3), inTable(para(1, "Build it.", "Normal"), 3)},
       {{0, "", "SC-Source", "every run in the paragraph is monospaced", true}, {1, "Normal", "TS-Table", kCell, true}}},
      {"two tables are judged apart",
       {inTable(para(0, "Name", "Compact"), 4), inTable(para(1, "Ann went home early.", "Normal"), 5)},
       {{0, "Compact", "TS-Table", "\"Compact\" is not a house style and not a name the corpus maps", false},
        {1, "Normal", "TS-Table", kCell, true}}},
      {"a table in house styles already is left alone",
       {inTable(para(0, "Name", "P-Regular"), 6), inTable(para(1, ""), 6)},
       {}},
  };
  // The last case expects an empty plan: with no cell to restyle, the table rule must not start a
  // change of its own, even though the cells are not in the table style.
  for (const PlanCase& c : cases) expectPlan(c);
}

// The items of a list typed by hand are items, not headings, and keep one
// face as the cells of a table do: all restyled when the planner is sure
// of every one, none when any needs a person.
TEST(StylePlan, TheItemsOfATypedListKeepOneFace) {
  // At 67 characters this is longer than the short items, so an item such as "2. Unpack it", with
  // 12, meets the conditions for a possible heading and shows that membership of a list overrides
  // them.
  const std::string longer = "A paragraph of prose that is longer than any item of the list here.";
  // The reason quotes the first and last markers as they were typed, which lets a person find the
  // list in the document. All items of one list share the same two markers, whatever their own is.
  const std::string item13 = "the paragraph is an item of a list typed by hand (\"1.\" to \"3.\"), with no style";
  // This tail is appended to the reason of an item that was sure by itself. The item that caused
  // the wait keeps its own reason without it, but gains the list's commonest target where it would
  // otherwise have an empty one.
  const std::string waits = "; but the items of that list keep one face, and paragraph 1 of it needs a person, so the "
                            "list waits for a person, with \"P - Regular\" as the best guess";
  const PlanCase cases[] = {
      // "2. Unpack it" is short, unpunctuated and followed by a longer
      // paragraph: alone it might be a heading, as an item it is not.
      {"a typed list the planner is sure of",
       {para(0, "1. Download the archive."), para(1, "2. Unpack it"), para(2, ""), para(3, "3. Run " + longer),
        para(4, longer)},
       {{0, "", "P-Regular", item13, true},
        {1, "", "P-Regular", item13, true},
        {3, "", "P-Regular", item13, true},
        {4, "", "P-Regular", kProse, true}}},
      {"an item that needs a person holds back the whole list",
       {para(0, "1. Download the archive."), para(1, "2. Unpack it", "Compact"), para(2, "3. Run " + longer)},
       {{0, "", "P-Regular", item13 + waits, false},
        {1, "Compact", "P-Regular", "\"Compact\" is not a house style and not a name the corpus maps", false},
        {2, "", "P-Regular", item13 + waits, false}}},
      {"a styled item names its list when it waits",
       {para(0, "a) Download the archive.", "Normal", "Normal"), para(1, "b) Unpack it", "Compact")},
       {{0, "Normal", "P-Regular",
         "\"Normal\" is the house style \"P - Regular\" under another name; but it is an item of a list typed by hand "
         "(\"a)\" to \"b)\"), whose items keep one face, and paragraph 1 of it needs a person, so the list waits for a "
         "person, with \"P - Regular\" as the best guess",
         false},
        {1, "Compact", "P-Regular", "\"Compact\" is not a house style and not a name the corpus maps", false}}},
      {"bullets typed by hand",
       {para(0, "\u2022 Milk"), para(1, "\u2022 Eggs"), para(2, longer)},
       {{0, "", "P-Regular",
         "the paragraph is an item of a list typed by hand (\"\u2022\" to \"\u2022\"), with no style", true},
        {1, "", "P-Regular",
         "the paragraph is an item of a list typed by hand (\"\u2022\" to \"\u2022\"), with no style", true},
        {2, "", "P-Regular", kProse, true}}},
      // Each way a typed marker may open an item.
      {"capitals and dashes typed by hand",
       {para(0, "B. Milk"), para(1, "C. Eggs"), para(2, longer), para(3, "- Milk"), para(4, "- Eggs"),
        para(5, longer)},
       {{0, "", "P-Regular", "the paragraph is an item of a list typed by hand (\"B.\" to \"C.\"), with no style", true},
        {1, "", "P-Regular", "the paragraph is an item of a list typed by hand (\"B.\" to \"C.\"), with no style", true},
        {2, "", "P-Regular", kProse, true},
        {3, "", "P-Regular", "the paragraph is an item of a list typed by hand (\"-\" to \"-\"), with no style", true},
        {4, "", "P-Regular", "the paragraph is an item of a list typed by hand (\"-\" to \"-\"), with no style", true},
        {5, "", "P-Regular", kProse, true}}},
      // Markers out of sequence, or a single one, make no list: "1. Setup"
      // alone may be a numbered heading.
      {"markers that do not follow one another",
       {para(0, "1. Setup"), para(1, longer), para(2, "3. Wrap up"), para(3, "5. Tidy"), para(4, longer)},
       {{0, "", "", kUnsureHeading, false},
        {1, "", "P-Regular", kProse, true},
        {2, "", "P-Regular", kProse, true},
        {3, "", "", kUnsureHeading, false},
        {4, "", "P-Regular", kProse, true}}},
      // Code in a typed list keeps its face and holds back nothing.
      {"code among the items",
       {para(0, "1. Download the archive."), para(1, "2. x = compute(a, b);"), para(2, "3. Run " + longer)},
       {{0, "", "P-Regular", item13, true},
        {1, "", "SC-Source", kCode, true},
        {2, "", "P-Regular", item13, true}}},
      // A marker in brackets is the item's, not a mark of code: the
      // sentence after it is read.
      {"items numbered in brackets",
       {para(0, "(1) Pour the milk."), para(1, "(2) Stir it."), para(2, "(3) x = f(a, b);"), para(3, longer)},
       {{0, "", "P-Regular", "the paragraph is an item of a list typed by hand (\"(1)\" to \"(3)\"), with no style",
         true},
        {1, "", "P-Regular", "the paragraph is an item of a list typed by hand (\"(1)\" to \"(3)\"), with no style",
         true},
        {2, "", "SC-Source", kCode, true},
        {3, "", "P-Regular", kProse, true}}},
      // Word's own numbering makes an item of its own kind.
      {"items Word numbers are no typed list",
       {item(para(0, "1. One"), true), item(para(1, "2. Two"), true)},
       {{0, "", "L-Numbers", "Word is numbering this paragraph", true},
        {1, "", "L-Numbers", "Word is numbering this paragraph", true}}},
  };
  // Besides the list items, the expected plans include the plain paragraph that follows a list,
  // which shows that the shared face ends with the last item.
  for (const PlanCase& c : cases) expectPlan(c);
}

// Markup and code among code: a paragraph that is markup throughout is
// code, and so is a line of code's shape between two code lines, however
// long it is or however it is styled as running text.
TEST(StylePlan, CodeAmongCode) {
  // This reason rests on the paragraph alone, so it applies without code nearby and even overrides
  // a style that names running text, such as "Normal". Text enclosed by tags counts as part of the
  // markup; text outside them, as after "<T>" or around "<b>bold</b>", does not.
  const char kMarkup[] = "the paragraph's whole text is markup";
  // This reason needs both conditions: code before and after, and the shape of code in the line
  // itself. Position alone is not enough, or a sentence introducing the next command would turn
  // into code.
  const char kBetween[] = "the line stands between code lines and has the shape of code";
  // Closes several listings with an ordinary sentence, which must stay prose although code stands
  // right before it.
  const std::string longer = "A paragraph of prose that is longer than any line of the listing.";
  // The line beginning "if user is not None" appears twice to show what position does. Between two
  // SC-Source lines it becomes code; between "ls -la" and a paragraph of prose it has code on one
  // side and stays prose. Two code-shaped lines in a row, with a blank between them, both become
  // code because the search for a code line on either side reaches past them. Lines already in
  // SC-Source count as code but get no decision, as nothing changes for them.
  const PlanCase cases[] = {
      {"an XML listing without a code style",
       {para(0, "<config>"), para(1, "<enableRemoteLogging>false</enableRemoteLogging>"),
        para(2, "<?xml version=\"1.0\"?>"), para(3, "</config>"), para(4, longer)},
       {{0, "", "SC-Source", kMarkup, true},
        {1, "", "SC-Source", kMarkup, true},
        {2, "", "SC-Source", kMarkup, true},
        {3, "", "SC-Source", kMarkup, true},
        {4, "", "P-Regular", kProse, true}}},
      {"markup in a running-text style",
       {para(0, "<item id=\"3\"/>", "Normal", "Normal")},
       {{0, "Normal", "SC-Source", kMarkup, true}}},
      {"code-shaped lines between code lines, blank lines passed over",
       {para(0, "sudo make install"),
        para(1, "logger.setLevel(Level.WARNING) if config.verbose else logger.setLevel(Level.ERROR)"), para(2, ""),
        para(3, "value = first_value if first_value is not None else default_value"),
        para(4, "curl https://example.org"), para(5, longer)},
       {{0, "", "SC-Source", kCode, true},
        {1, "", "SC-Source", kBetween, true},
        {3, "", "SC-Source", kBetween, true},
        {4, "", "SC-Source", kCode, true},
        {5, "", "P-Regular", kProse, true}}},
      {"a house code style counts as a code line",
       {para(0, "def allowed(user, now):", "SC-Source"),
        para(1, "if user is not None and user.is_active and not user.is_locked_out(now)"),
        para(2, "return True", "SC-Source")},
       {{1, "", "SC-Source", kBetween, true}}},
      // Prose between code lines, and a code-shaped line with code on one
      // side only, stay prose.
      {"a lead-in among code stays prose",
       {para(0, "sudo make install"),
        para(1, "When you wish to install it from unstable (a newer archive) you issue the following command:"),
        para(2, "ls -la"), para(3, "Run it (once, as root) whenever the archive of the site changes"), para(4, "ls -la")},
       {{0, "", "SC-Source", kCode, true},
        {1, "", "P-Regular", kProse, true},
        {2, "", "SC-Source", kCode, true},
        {3, "", "P-Regular", kProse, true},
        {4, "", "SC-Source", kCode, true}}},
      {"prose stays prose among code",
       {para(0, "sudo make install"), para(1, "Then restart the server (it takes a minute) and wait for it to come back."),
        para(2, "ls -la"), para(3, "if user is not None and user.is_active and not user.is_locked_out(now)"),
        para(4, longer)},
       {{0, "", "SC-Source", kCode, true},
        {1, "", "P-Regular", kProse, true},
        {2, "", "SC-Source", kCode, true},
        {3, "", "P-Regular", kProse, true},
        {4, "", "P-Regular", kProse, true}}},
      {"text beside markup is not all markup",
       {para(0, "<T> is the type of the items, and it may be any type."), para(1, "Use <b>bold</b> sparingly, since it shouts at the reader of the page.")},
       {{0, "", "P-Regular", kProse, true}, {1, "", "P-Regular", kProse, true}}},
  };
  for (const PlanCase& c : cases) expectPlan(c);
}

// Levels beyond the chain are brought to its nearest end: 8 gives the style at depth 2, the
// deepest, and -1 gives the one at depth 0. Running text has no list styles, so the answer there
// is nullopt and not some default.
TEST(StylePlan, ListStyleByKindAndLevel) {
  const struct {
    std::string kind;
    int64_t level;
    std::optional<std::string> want;
  } cases[] = {
      {"bullet", 0, "L-Bullets"},   {"bullet", 1, "L2-Bullets"},   {"bullet", 2, "L3-Bullets"},
      {"bullet", 8, "L3-Bullets"},  {"numbered", 0, "L-Numbers"},  {"numbered", 1, "L2-Numbers"},
      {"numbered", 2, "L3-Numbers"}, {"numbered", -1, "L-Numbers"}, {"zoror", 0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(builtIn().ListStyle(c.kind, c.level), c.want) << c.kind << " " << c.level;
}

// A catalogue without some kinds, and an alias naming a missing style.
TEST(StylePlan, SmallCatalog) {
  // This catalogue has a single style, of the running text kind, so whatever the planner assigns
  // for another kind has no target. The alias to "Ghost" is accepted: parsing checks that a target
  // is not empty, not that a style with that id exists.
  base::Result<Catalog> c = Parse(R"(
generation: tiny
styles:
  - {id: Body, name: Body Text, kind: zoror}
aliases:
  Ghost: Ghost
  Old: Body
)");
  ASSERT_TRUE(c.ok()) << c.error().message();
  // Two of these four paragraphs yield nothing, for different reasons: the first would receive the
  // id it already has, and the second is recognised as code but has no code style to take. It must
  // not fall back to the running text style, which would turn code into prose.
  const std::vector<Paragraph> in = {
      para(0, "Text.", "Ghost"),                          // confident, keeps its own style: left out
      with(para(1, "make"), &Paragraph::Monospaced),      // no code style: no decision
      para(2, "Prose."),                                   // the catalogue's prose style
      para(3, "Text.", "Old"),
  };
  std::vector<Decision> got = c->Plan(in);
  ASSERT_EQ(got.size(), 2u);
  // The braces fill a decision in field order: number, from, to, reason, confident. Unlisted is
  // left out and stays false, and the comparison covers it as well.
  EXPECT_EQ(got[0], (Decision{2, "", "Body", kProse, true}));
  EXPECT_EQ(got[1],
            (Decision{3, "Old", "Body", "\"Old\" is the house style \"Body Text\" under another name",
                      true}));
  // A target missing from the catalogue is named by its id.
  Paragraph ghost = para(4, "Text.", "ghost");
  // The lower-case "ghost" is not the alias key itself but squashes like it, so it resolves to
  // "Ghost". That differs from the paragraph's own style, so the decision is kept, where the exact
  // spelling above was left out.
  got = c->Plan({ghost});
  ASSERT_EQ(got.size(), 1u);
  // The target of a confident decision can thus be an id for which ByID returns a null pointer;
  // callers must not assume that a style stands behind it.
  EXPECT_EQ(got[0].To, "Ghost");
  EXPECT_EQ(got[0].Reason, "\"ghost\" is the house style \"Ghost\" under another name");
}

// Without a running text style based on a list style, a list style's
// paragraph that Word neither numbers nor bullets goes to a person; with
// no list style of its kind, an item keeps the style it is named for.
TEST(StylePlan, CatalogWithoutTheListsRunningText) {
  // The one list style here is of the bullet kind and no prose style is based on it, so this
  // catalogue lacks both a style for the continuation of an item and a style for numbered items.
  base::Result<Catalog> c = Parse(R"(
generation: tiny
styles:
  - {id: Body, name: Body Text, kind: zoror}
  - {id: Dots, name: Dots, kind: bullet}
aliases:
  List Paragraph: Dots
  Normal: Body
)");
  ASSERT_TRUE(c.ok()) << c.error().message();
  // The first paragraph names a list style but is not listed by Word; the second names running
  // text but is numbered by Word. Both contradict their style, yet they end differently, because
  // the first has no house style that fits and the second can keep what its name gives.
  std::vector<Decision> got =
      c->Plan({para(0, "More.", "ListParagraph", "List Paragraph"), item(para(1, "Step.", "Normal"), true)});
  ASSERT_EQ(got.size(), 2u);
  // The target stays empty and the decision is not confident, yet Unlisted is true: that flag
  // reports the mismatch between style and list, not that a replacement was found.
  EXPECT_EQ(got[0], (Decision{0, "ListParagraph", "",
                              "\"List Paragraph\" is the house style \"Dots\" under another name, but Word neither "
                              "numbers nor bullets this paragraph; whether it belongs to the list needs a person",
                              false, true}));
  // The bullet style is not offered as a substitute, since the item would lose its number. The
  // reason is then the plain alias sentence, with no mention of Word's numbering.
  EXPECT_EQ(got[1], (Decision{1, "Normal", "Body", "\"Normal\" is the house style \"Body Text\" under another name",
                              true}));
}

// Covers what the parser accepts: keys that name no field, at the top and within a style, two
// styles that share an id, and a document with no content.
TEST(WordCatalogParse, DecodesAndIndexes) {
  // Repeating an id across two styles is allowed, unlike repeating a key within one mapping, which
  // the refusal cases reject. The two styles differ in kind, which lets the checks below tell them
  // apart.
  base::Result<Catalog> c = Parse(R"(
generation: g
unknown: ignored
styles:
  - id: A
    name: First
    kind: heading
    level: 2
    outline: 1
    keepNext: true
    extra: ignored
  - id: A
    name: Second
    kind: zoror
aliases:
  "x y": A
)");
  ASSERT_TRUE(c.ok()) << c.error().message();
  EXPECT_EQ(c->Generation, "g");
  // Both styles remain in the list in file order, and neither replaces the other; only the lookup
  // by id has to choose between them.
  ASSERT_EQ(c->Styles.size(), 2u);
  EXPECT_TRUE(c->Styles[0].KeepNext);
  EXPECT_EQ(c->Styles[0].Level, 2);
  // The outline flag belongs to each entry and not to the id they share, so the heading has it and
  // the running text style does not.
  EXPECT_TRUE(c->Styles[0].OutlineSet());
  EXPECT_FALSE(c->Styles[1].OutlineSet());
  ASSERT_NE(c->ByID("A"), nullptr);
  EXPECT_EQ(c->ByID("A")->Name, "Second");  // the later style of one id is indexed
  // "X-Y" and the key "x y" both squash to "xy", so the alias is found although case and separator
  // differ.
  EXPECT_EQ(c->Alias("X-Y"), "A");

  // A document holding just a comment has no mapping at all and is still accepted as empty,
  // whereas a document that is a sequence is refused.
  base::Result<Catalog> empty = Parse("# nothing yet\n");
  ASSERT_TRUE(empty.ok()) << empty.error().message();
  EXPECT_TRUE(empty->Styles.empty());
  // With no running text style to assign, even a plain sentence gets no decision; the planner
  // returns an empty plan and does not fail.
  EXPECT_TRUE(empty->Plan({para(0, "Prose.")}).empty());
}

// The rows cover YAML errors, repeated keys, values of the wrong type, wrong shapes, and names
// outside the accepted set. Values are not coerced: 10.5 is refused as a size and not rounded,
// "yes" is not taken for true, and "Heading" with a capital is not a kind. A missing kind is
// reported as the empty kind, so each style must state one.
TEST(WordCatalogParse, Refusals) {
  const struct {
    std::string what, yaml, want;  // `want` is a part of the message
  } cases[] = {
      {"bad YAML", "styles: [\n", "yaml: line "},
      {"repeated top-level key", "generation: a\ngeneration: b\n", "already defined"},
      {"repeated style key", "styles:\n  - id: A\n    id: B\n    kind: zoror\n", "already defined"},
      {"repeated alias", "aliases:\n  Normal: A\n  Normal: B\n", "already defined"},
      {"the data-file word for running text", "styles:\n  - id: A\n    kind: prose\n",
       "yaml: line 3: style \"A\": unknown kind \"prose\""},
      {"no kind", "styles:\n  - id: A\n", "unknown kind \"\""},
      {"kind in capitals", "styles:\n  - id: A\n    kind: Heading\n", "unknown kind \"Heading\""},
      {"size not a number", "styles:\n  - id: A\n    kind: zoror\n    size: big\n", "\"size\""},
      {"fractional size", "styles:\n  - id: A\n    kind: zoror\n    size: 10.5\n", "\"size\""},
      {"bold as yes", "styles:\n  - id: A\n    kind: zoror\n    bold: yes\n", "\"bold\""},
      {"styles not a list", "styles:\n  id: A\n", "key \"styles\": want a sequence"},
      {"a style not a mapping", "styles:\n  - A\n", "a style must be a mapping"},
      {"aliases not a mapping", "aliases:\n  - Normal\n", "key \"aliases\": want a mapping"},
      {"alias to nothing", "aliases:\n  Normal:\n", "alias \"Normal\" names no style"},
      {"alias to a list", "aliases:\n  Normal: [A]\n", "alias \"Normal\""},
      {"catalog not a mapping", "- a\n", "the catalog must be a mapping"},
      {"two documents", "generation: a\n---\ngeneration: b\n", "only one document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    base::Result<Catalog> r = Parse(c.yaml);
    // A result that parsed has no error to read, so this check must come before the message is
    // examined. It stands in the test body itself, so a text that is wrongly accepted ends the
    // test and the rows after it do not run.
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message().find(c.want), std::string::npos) << r.error().message();
  }
}

}  // namespace
}  // namespace wordstyle
