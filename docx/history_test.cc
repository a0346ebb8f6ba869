#include "docx/internal/history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "docx/internal/document.h"
#include "docx/testing.h"

namespace docx {
namespace {

using namespace std::chrono;

// One run's properties and the local names of those that go.
struct recordCase {
  std::string rPr;  // the w:rPr element, "w:" written as "P:"
  std::vector<std::string> gone;
};

std::string withPrefix(std::string s, const std::string& prefix) {
  for (size_t at = s.find("P:"); at != std::string::npos; at = s.find("P:", at + prefix.size() + 1)) {
    s.replace(at, 2, prefix + ":");
  }
  return s;
}

// Records made by the maker, from prepared copies, read exactly as the
// ones made one at a time, whatever the properties hold, the prefix and
// the author's text.
TEST(PropertyRecords, WriteWhatRecordsMadeOneAtATimeWrite) {
  const std::vector<recordCase> cases = {
      // Everything goes: the properties move whole into the record.
      {"<P:rPr><P:rFonts P:ascii=\"Georgia\" P:hAnsi=\"Georgia\"/><P:sz P:val=\"22\"/></P:rPr>", {"rFonts", "sz"}},
      {"<P:rPr><P:b/></P:rPr>", {"b"}},
      // Some stay, copied into the record.
      {"<P:rPr><P:b/><P:i/><P:sz P:val=\"22\"/></P:rPr>", {"i"}},
      {"<P:rPr><P:b/></P:rPr>", {}},
      // What an element moved whole would carry along: white space, a
      // comment, an attribute of the properties' own.
      {"<P:rPr> <P:b/> </P:rPr>", {"b"}},
      {"<P:rPr><!--kept--><P:b/></P:rPr>", {"b"}},
      {"<P:rPr P:rsidRPr=\"00AB\"><P:b/></P:rPr>", {"b"}},
      // An earlier record keeps its original.
      {"<P:rPr><P:b/><P:rPrChange P:id=\"1\" P:author=\"Ed\"><P:rPr><P:i/></P:rPr></P:rPrChange></P:rPr>", {"b"}},
      {"<P:rPr><P:rPrChange P:id=\"2\" P:author=\"Ed\"><P:rPr/></P:rPrChange><P:b/></P:rPr>", {"b"}},
  };
  for (const std::string prefix : {"w", "ns0"}) {
    for (const std::string author : {"Ed", "A&B <\"q\"> \t\n\r'"}) {
      SCOPED_TRACE(prefix + " / " + author);
      std::string body;
      for (const recordCase& c : cases) {
        body += withPrefix("<P:p><P:r>" + c.rPr + "<P:t>x</P:t></P:r></P:p>", prefix);
      }
      auto one = testdoc::OpenBody(body, {}, prefix), made = testdoc::OpenBody(body, {}, prefix);
      ASSERT_TRUE(one && made);
      const RedlineOptions o{author, sys_days{2024y / 3 / 5} + 14h + 7min + 9s};
      propertyRecords records(*made, "rPrChange", o);
      const xml::Prefixed& w = wdoc(*one).w();
      for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].rPr);
        auto take = [&](Document& d) {
          pugi::xml_node run = w.child(d.BodyParagraphs()[i].el, "r");
          pugi::xml_node rPr = w.child(run, "rPr");
          std::vector<pugi::xml_node> gone;
          for (const std::string& name : cases[i].gone) gone.push_back(w.child(rPr, name));
          return std::make_tuple(run, rPr, gone);
        };
        auto [run1, rPr1, gone1] = take(*one);
        appendPropertyChangeTaking(*one, rPr1, "rPrChange", o, gone1);
        auto [run2, rPr2, gone2] = take(*made);
        const pugi::xml_node change = records.take(rPr2, gone2);
        // The handle is left on the run's properties, the record their last child.
        EXPECT_EQ(rPr2, w.child(run2, "rPr"));
        EXPECT_EQ(change, rPr2.last_child());
      }
      EXPECT_EQ(testdoc::PartXML(*made, "word/document.xml"), testdoc::PartXML(*one, "word/document.xml"));
      EXPECT_EQ(wdoc(*made).revSeq(), wdoc(*one).revSeq());
    }
  }
}

}  // namespace
}  // namespace docx
