// The registry of coded rules against the fixed table of all forty-six:
// order, id, reach (document-scoped or not), protected-awareness and the
// Meta's id and type.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "rules/internal/registry.h"

namespace rules {
namespace {

// One expected registry entry. The tests compare it with both the registered row and the rule that
// row builds, so a mismatch on either side shows.
struct tableRow {
  int order;
  std::string_view id;
  // Also picks the expected Meta type: "document" when true, "paragraph" when false, with order 4
  // as the one exception.
  bool document;
  bool aware;
};

// Indexed by order, so each entry must sit at the position its order names: a registered row of
// order 28 is checked against kTable[28], the note-label entry. An entry added in the middle moves
// the later ones, whose orders must follow, and the literal 46 in the tests must grow with the
// table.
constexpr tableRow kTable[] = {
    {0, "tovrel.doc.figure-announced", true, false},
    {1, "tovrel.doc.bullet-punctuation", true, false},
    {2, "tovrel.doc.bold-emphasis", true, false},
    {3, "tovrel.doc.chapter-furniture", true, false},
    {4, "tovrel.voice.contractions", true, false},
    {5, "tovrel.doc.figure-captioned", true, false},
    {6, "tovrel.mech.caption-separator", true, false},
    {7, "tovrel.mech.caption-stop", false, false},
    {8, "tovrel.doc.adjacent-blocks", true, false},
    {9, "cmos.mech.thousands-comma", false, false},
    {10, "cmos.mech.prefix-hyphens", false, false},
    {11, "tovrel.voice.pov-mix", false, false},
    {12, "cmos.acro.expansion-casing", false, false},
    {13, "cmos.acro.pointless-expansion", true, false},
    {14, "cmos.consist.data-agreement", true, false},
    {15, "cmos.consist.methodology-casing", true, false},
    {16, "cmos.doc.block-quote", false, false},
    {17, "cmos.advice.symbol-start", false, true},
    {18, "cmos.advice.subhead-referent", true, false},
    {19, "cmos.doc.list-capitalization", true, false},
    {20, "cmos.doc.table-title-shape", false, false},
    {21, "cmos.doc.caption-case", true, false},
    {22, "cmos.doc.column-head-caps", true, false},
    {23, "tovrel.doc.list-lead-in", true, false},
    {24, "tovrel.doc.code-lead-in", true, false},
    {25, "tovrel.doc.lead-in-colon", true, false},
    {26, "tovrel.mech.colon-lead", true, false},
    {27, "tovrel.mech.semicolon-density", true, false},
    {28, "tovrel.mech.note-label", false, false},
    {29, "tovrel.mech.redundant-list-numbering", false, false},
    {30, "tovrel.consist.type-noun", false, false},
    {31, "tovrel.caps.hyphenated-compound", false, false},
    {32, "tovrel.consist.compound-usage", true, false},
    {33, "tovrel.caps.consistency", true, false},
    {34, "tovrel.acro.tighten", true, false},
    {35, "tovrel.mech.duplicate-sentence", true, false},
    {36, "tovrel.mech.spelling", true, false},
    {37, "tovrel.doc.cell-punctuation", true, false},
    {38, "tovrel.doc.identifier-style", true, true},
    {39, "tovrel.doc.section-close", true, false},
    {40, "tovrel.doc.section-intro", true, false},
    {41, "tovrel.doc.heading-ladder", true, false},
    {42, "tovrel.doc.acronym-expansion", true, false},
    {43, "tovrel.doc.figure-sequence", true, false},
    {44, "tovrel.doc.placeholder", false, false},
    {45, "tovrel.words.conjunction-opener", true, false},
};

// Every registered row is the table's row of its order, and the rule it
// builds carries that row's id, reach and markers.
TEST(Registry, RowsMatchTheTable) {
  std::set<int> orders;
  for (const codedRow& row : codedRows()) {
    // The bounds are asserted, not just expected, because order indexes kTable below; a value of
    // 46 would read past its end.
    ASSERT_GE(row.order, 0);
    ASSERT_LT(row.order, 46);
    // The insert's second is false when the order is already in the set, so two rows claiming one
    // order fail here.
    EXPECT_TRUE(orders.insert(row.order).second) << "order " << row.order << " is registered twice";
    const tableRow& want = kTable[row.order];
    EXPECT_EQ(row.id, want.id) << "order " << row.order;
    // Fatal as well, since the next line calls through make, and the checks after it dereference
    // the rule that comes back.
    ASSERT_NE(row.make, nullptr) << row.id;
    std::unique_ptr<Rule> r = row.make(optionsView());
    ASSERT_NE(r, nullptr) << row.id;
    EXPECT_EQ(r->ID(), want.id);
    Meta m = r->Meta();
    EXPECT_EQ(m.ID, want.id);
    // Order 4, the contractions rule, is document-scoped yet has the type "policy", so its type
    // cannot be read off the document flag.
    const std::string type = want.order == 4 ? "policy" : want.document ? "document" : "paragraph";
    EXPECT_EQ(m.Type, type) << want.id;
    EXPECT_EQ(IsDocumentScoped(*r), want.document) << want.id;
    EXPECT_EQ(IsProtectedAware(*r), want.aware) << want.id;
    EXPECT_FALSE(m.Message.empty()) << want.id;
    EXPECT_FALSE(m.StyleRef.empty()) << want.id;
    EXPECT_FALSE(m.Docs.empty()) << want.id;
  }
}

TEST(Registry, BuildsRulesInTableOrder) {
  std::vector<std::string> got;
  for (const std::unique_ptr<Rule>& r : documentRules(nullptr)) got.push_back(r->ID());
  std::vector<std::string> want;
  for (const codedRow& row : codedRows()) want.emplace_back(row.id);
  EXPECT_EQ(got, want);
  // Strictly less, so equal neighbours fail too. The comparison above only shows that both lists
  // agree, and they could agree on a wrong order.
  for (size_t i = 1; i < codedRows().size(); ++i) EXPECT_LT(codedRows()[i - 1].order, codedRows()[i].order);
}

// Holds once every coded rule is built: the registry has all forty-six.
TEST(Registry, HoldsAllFortySixRules) {
  std::set<std::string_view> have;
  for (const codedRow& row : codedRows()) have.insert(row.id);
  // Goes from the table to the registry, the reverse of RowsMatchTheTable, whose loop would pass
  // on an empty registry.
  for (const tableRow& t : kTable) EXPECT_TRUE(have.count(t.id)) << t.id << " is not registered";
  // The set folds repeated ids into one, so the count is taken from the rows themselves.
  EXPECT_EQ(codedRows().size(), 46u);
}

}  // namespace
}  // namespace rules
