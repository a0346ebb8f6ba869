#include "edit/prose.h"

#include <gtest/gtest.h>

#include "chapter/testing.h"

namespace edit {
namespace {

using chapter::testchapter::Para;

chapter::Edit edit(int64_t pid, std::string find, std::string replace, int64_t occurrence = 0) {
  chapter::Edit e;
  e.Pid = pid, e.Find = std::move(find), e.Replace = std::move(replace), e.Occurrence = occurrence;
  return e;
}

// Heading, caption, code, empty and not-editable paragraphs are no prose.
chapter::Chapter mixed() {
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  ch.Paragraphs = {Para(0, "Intro", "H1"),        Para(1, "The first \u2014 then \U0001F600 the rest."),
                   Para(2, "A caption.", "CAPTION"), Para(3, "int x = 1;", "CODE"),
                   Para(4, ""),                     Para(5, "Last one here.")};
  chapter::Paragraph table = Para(6, "cell text");
  table.Editable = false;
  ch.Paragraphs.push_back(table);
  return ch;
}

TEST(ZororBeforeAfter, SplicesEditsIntoTheProseOnly) {
  const chapter::Chapter ch = mixed();
  const std::string before = "The first \u2014 then \U0001F600 the rest.\nLast one here.\n";
  struct Case {
    std::string name;
    std::vector<chapter::Edit> edits;
    std::string after;
  } cases[] = {
      {"no edits", {}, before},
      {"outside the prose", {edit(0, "Intro", "Opening"), edit(2, "caption", "legend"), edit(6, "cell", "box")},
       before},
      // Code points, not bytes: after a dash and an emoji beyond U+FFFF.
      {"after multi-byte characters", {edit(1, "rest", "remainder"), edit(1, "then", "next")},
       "The first \u2014 next \U0001F600 the remainder.\nLast one here.\n"},
      {"start and end of one paragraph", {edit(5, "Last", "Final"), edit(5, "here.", "there.")},
       before.substr(0, before.find('\n') + 1) + "Final one there.\n"},
      {"whole paragraph deleted", {edit(5, "Last one here.", "")},
       before.substr(0, before.find('\n') + 1) + "\n"},
      // The later of two overlapping edits is left out, as the gates leave
      // it out; nothing is spliced into the first one's replacement.
      {"overlapping edits", {edit(5, "one here", "line"), edit(5, "Last one", "First")},
       before.substr(0, before.find('\n') + 1) + "Last line.\n"},
      {"touching edits both apply", {edit(5, "here", "there"), edit(5, ".", "!")},
       before.substr(0, before.find('\n') + 1) + "Last one there!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProseTexts t;
    ASSERT_FALSE(ZororBeforeAfter(ch, c.edits, t));
    EXPECT_EQ(t.Before, before);
    EXPECT_EQ(t.After, c.after);
  }
}

TEST(ZororBeforeAfter, AnEditThatCannotBeLocatedFails) {
  const chapter::Chapter ch = mixed();
  struct Case {
    chapter::Edit e;
    std::string message;
  } cases[] = {
      {edit(9, "x", "y"), "locating an applied edit in paragraph 9: pid 9: no such paragraph"},
      // A paragraph that is no prose must still hold its quotation.
      {edit(0, "Outro", "y"), "locating an applied edit in paragraph 0: "},
      {edit(5, "e", "y"), "locating an applied edit in paragraph 5: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ProseTexts t;
    base::Error err = ZororBeforeAfter(ch, {edit(1, "first", "second"), c.e}, t);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message().rfind(c.message, 0), 0u) << err.message();
    EXPECT_FALSE(t.Before.empty());
    EXPECT_EQ(t.After, "");
  }
}

// Edits given out of order: each is tested against every edit kept before
// it in the list, wherever in the paragraph that one lies.
TEST(ZororBeforeAfter, ManyEditsInOneParagraphKeepTheEarliest) {
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  ch.Paragraphs = {Para(0, "alpha beta gamma delta epsilon zeta eta theta \u00e9 iota kappa lambda")};
  const std::vector<chapter::Edit> edits = {
      edit(0, "kappa", "K"),          edit(0, "alpha", "A"),
      edit(0, "theta \u00e9 iota", "TEI"),  // kept: touches nothing kept before it
      edit(0, "iota kappa", "X"),     // overlaps both of the two before
      edit(0, "beta gamma", "BG"),    edit(0, "gamma delta", "Y"),  // overlaps "beta gamma"
      edit(0, "lambda", "L"),         edit(0, "alpha beta", "Z"),   // overlaps two kept ones
  };
  ProseTexts t;
  ASSERT_FALSE(ZororBeforeAfter(ch, edits, t));
  EXPECT_EQ(t.After, "A BG delta epsilon zeta eta TEI K L\n");
}

// A text or replacement with an ill-formed byte (only a chapter built in
// code has one) reads it as U+FFFD in the after-text; the before-text is
// the paragraph as it stands.
TEST(ZororBeforeAfter, IllFormedBytesReadAsReplacement) {
  chapter::Chapter ch;
  ch.Schema = std::string(chapter::kSchema);
  ch.Paragraphs = {Para(0, "bad \xff byte then more"), Para(1, "untouched \xff")};
  ProseTexts t;
  ASSERT_FALSE(ZororBeforeAfter(ch, {edit(0, "more", "m\xC3re")}, t));
  EXPECT_EQ(t.Before, "bad \xff byte then more\nuntouched \xff\n");
  EXPECT_EQ(t.After, "bad \uFFFD byte then m\uFFFDre\nuntouched \xff\n");
}

TEST(ZororBeforeAfter, OnlyHeadingsGiveTwoEmptyTexts) {
  const chapter::Chapter ch = chapter::testchapter::Tagged({{"H1", "One"}, {"H2", "Two"}});
  ProseTexts t;
  ASSERT_FALSE(ZororBeforeAfter(ch, {edit(1, "Two", "2")}, t));
  EXPECT_EQ(t.Before, "");
  EXPECT_EQ(t.After, "");
}

}  // namespace
}  // namespace edit
