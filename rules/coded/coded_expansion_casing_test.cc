#include <gtest/gtest.h>

#include "rules/internal/codedtest.h"

namespace rules {
namespace {

using codedtest::P;
using codedtest::tagged;

constexpr std::string_view kID = "cmos.acro.expansion-casing";
const P kLower = tagged("P", "The processing takes a while.");

TEST(ExpansionCasingTest, Meta) {
  Meta m = codedtest::metaOf(kID);
  EXPECT_EQ(m.Type, "paragraph");
  EXPECT_EQ(m.Severity, "advice");
  EXPECT_EQ(m.Scope, "zoror");
  EXPECT_FALSE(m.Autofix);
  EXPECT_EQ(m.Message,
            "Capitalize an acronym's expansion only when it is a proper name: \"central processing unit (CPU)\", "
            "but \"Amazon Web Services (AWS)\".");
  EXPECT_EQ(m.StyleRef, "CMOS 17 \u00A710.6");
  EXPECT_FALSE(IsDocumentScoped(*codedtest::coded(kID)));
  std::vector<Diagnostic> ds = codedtest::run(kID, codedtest::chapterOf({tagged("P", "Central Processing Unit (CPU)."), kLower}));
  ASSERT_EQ(ds.size(), 1u);
  EXPECT_EQ(ds[0].Why,
            "Authors title-case every word of an expansion because the acronym beside it is capitalized, putting "
            "false capitals on ordinary nouns.");
}

TEST(ExpansionCasingTest, TitleCasedGenericExpansions) {
  struct row {
    const char* name;
    std::vector<P> paras;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"a generic expansion", {tagged("P", "Central Processing Unit (CPU) speed."), kLower}, {"0 [0,24)"}},
      {"after other words", {tagged("P", "The Central Processing Unit (CPU) runs."), kLower}, {"0 [4,28)"}},
      {"all lower case", {tagged("P", "central processing unit (CPU)."), kLower}, {}},
      {"partly lower case", {tagged("P", "Central processing unit (CPU)."), kLower}, {}},
      {"a proper name", {tagged("P", "Amazon Web Services (AWS) hosts it.")}, {}},
      {"the lower-case word only in a heading", {tagged("P", "Central Processing Unit (CPU)."), tagged("H2", "processing")},
       {}},
      {"hyphens separate words", {tagged("P", "Read-Only Memory (ROM) holds it."), tagged("P", "A memory leak.")},
       {"0 [0,17)"}},
      {"too few words for the letters", {tagged("P", "Domain Name (DNS) resolves."), tagged("P", "A domain.")}, {}},
      {"a digit never makes a definition", {tagged("P", "Elastic Compute Cloud (EC2) runs."), tagged("P", "A compute cloud.")},
       {}},
  };
  for (const row& r : rows) EXPECT_EQ(codedtest::findings(kID, r.paras), r.want) << r.name;
}

// A name keeps its capitals: an expansion that holds a proper noun of the
// chapter or a word in capitals, or follows one, is a name; a generic term
// of the same shape is still reported.
TEST(ExpansionCasingTest, NamesKeepTheirCapitals) {
  const P generic = tagged("P", "It takes time to live in a free system, with a lesser license and a virtual file.");
  const P debian = tagged("P", "We run Debian on it, and Debian servers answer.");
  struct row {
    const char* name;
    std::vector<P> paras;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"a generic term", {tagged("P", "Set the Time To Live (TTL) of each record."), generic}, {"0 [8,21)"}},
      {"another generic term", {tagged("P", "The Virtual File System (VFS) layer."), generic}, {"0 [4,24)"}},
      {"after a name in capitals", {tagged("P", "It is the GNU Lesser General Public License (LGPL)."), generic}, {}},
      {"a word in capitals inside", {tagged("P", "The GNU Free Documentation License (GFDL) applies."), generic}, {}},
      {"a proper noun inside",
       {tagged("P", "The Debian System Administrators (DSA) team runs it."), debian, generic}, {}},
      {"a quoted title with a proper noun",
       {tagged("P", "He edited the \u201CDebian Free Software Guidelines\u201D (DFSG)."), debian, generic}, {}},
      {"a name's capitals only at sentence starts",
       {tagged("P", "The Debian System Administrators (DSA) team runs it."), tagged("P", "Debian runs it."),
        tagged("P", "The system administrators meet.")},
       {"0 [4,33)"}},
  };
  for (const row& r : rows) EXPECT_EQ(codedtest::findings(kID, r.paras), r.want) << r.name;
}

TEST(ExpansionCasingTest, ProtectedExpansionIsLeftAlone) {
  P p = tagged("P", "Central Processing Unit (CPU).");
  p.prot = {{8, 18}};
  EXPECT_TRUE(codedtest::findings(kID, {p, kLower}).empty());
}

}  // namespace
}  // namespace rules
