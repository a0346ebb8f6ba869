#include <gtest/gtest.h>

#include <string>

#include "rules/internal/capitals.h"

namespace rules {
namespace {

// The capitals of `text` marked by "[" and "]", tested; the marks are
// taken out first.
struct capitalsCase {
  std::string text;
  bool initials, sectionName;
};

TEST(CapitalsTest, InitialsAndQuotedSectionNames) {
  const capitalsCase cases[] = {
      {"Smith [JD], Jones AB. Deep nets. 2019;521:436.", true, false},
      {"Smith JD, Jones [AB]. Deep nets. 2019.", true, false},
      {"Knuth, [DE]. The Art of Computer Programming.", true, false},
      {"(O'Brien [TK] et al)", true, false},
      {"Smith-Jones [JD] and Lee K. Title. 1999.", true, false},
      {"Ask [TK]. Then go.", false, false},          // no comma, no year: a sentence
      {"The [FTP] server, 2019.", false, false},     // no surname before it
      {"Install [SDK] now in 2020.", false, false},  // a word follows
      {"Amazon [RDS] stores it (2019).", false, false},
      {"Smith [JDKX], 2019.", false, false},  // four capitals
      {"Read the \"DETACHED [HEAD]\" section.", false, true},
      {"Read the \u201C[TODO]\u201D heading.", false, true},
      {"In section \"[SEE] ALSO\", see more.", false, true},
      {"The \"[API]\" returns data.", false, false},         // no section word
      {"The \"Detached [HEAD]\" section.", false, false},    // not all capitals
      {"The [FILES] section.", false, false},                // not quoted
  };
  for (const capitalsCase& c : cases) {
    std::string text = c.text;
    const size_t open = text.find('[');
    text.erase(open, 1);
    const size_t close = text.find(']');
    text.erase(close, 1);
    EXPECT_EQ(readsAsInitials(text, open, close), c.initials) << c.text;
    EXPECT_EQ(insideQuotedSectionName(text, open, close), c.sectionName) << c.text;
  }
}

// The marked capitals with their expansion beside them, and the words of
// a box title in capitals.
TEST(CapitalsTest, ExpansionsBesideAndTitlesInCapitals) {
  struct row {
    const char* text;
    bool expanded;
    bool title;
  };
  const row rows[] = {
      {"Its [MTU] (maximum transmission unit) is set.", true, false},
      {"Its [MTU], the Maximum Transmission Unit, is set.", true, false},
      {"The [WAL] \u2014 write-ahead log \u2014 grows.", true, false},
      {"Set the maximum transmission unit [MTU] here.", true, false},
      {"A table of contents [TOC] opens it.", true, false},  // "of" gives no letter
      {"Its [MTUs] (maximum transmission units) vary.", true, false},
      {"Its [MTU], the maximal unit, is set.", false, false},
      {"[BACK] TO BASICS Directories hold files.", false, true},
      {"BACK TO [BASICS] Directories hold files.", false, true},
      {"BACK TO BASICS [RFC] \u2014 Internet standards", false, true},
      {"[OLAP] OLTP are two kinds.", false, false},
      {"The [DNS] does not support it.", false, false},  // words that merely follow
      {"[APT] is a vast project.", false, false},
      {"[APT] IS A VAST PROJECT", false, false},
  };
  for (const row& r : rows) {
    std::string text = r.text;
    const size_t open = text.find('[');
    text.erase(open, 1);
    const size_t close = text.find(']');
    text.erase(close, 1);
    EXPECT_EQ(expandedBeside(text, open, close), r.expanded) << r.text;
    EXPECT_EQ(inCapitalTitle(text, open, close), r.title) << r.text;
  }
}

}  // namespace
}  // namespace rules
