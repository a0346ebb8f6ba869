// The built-in rules of voice and register on dialogue and quoted
// passages: the words inside quotation marks are the speaker's and draw
// no finding, while the same words in the writer's own sentence do.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "chapter/testing.h"
#include "rules/load.h"
#include "rules/profile.h"

namespace rules {
namespace {

std::set<std::string> rulesOn(const chapter::Chapter& ch, int64_t pid) {
  static const base::Result<Profile> profile = LoadBuiltinProfile("default");
  EXPECT_TRUE(profile.ok());
  if (!profile.ok()) return {};
  base::Result<Set> set = Load(*profile);
  EXPECT_TRUE(set.ok());
  std::set<std::string> out;
  if (!set.ok()) return out;
  for (const Diagnostic& d : set->Run(ch)) {
    if (d.Pid == pid) out.insert(d.RuleID);
  }
  return out;
}

TEST(QuotedSpeech, VoiceRulesLeaveTheSpeakerAlone) {
  struct row {
    std::string rule;
    std::string quoted;  // no finding of the rule
    std::string plain;   // the same words as the writer's own: a finding
  };
  const row rows[] = {
      {"tovrel.voice.contractions", "\u201CI can\u2019t stay,\u201D she said.",
       "You can\u2019t stay on this page, so read on."},
      {"tovrel.voice.first-person", "\u201CWe never locked the door,\u201D he wrote.",
       "We never locked the door, he wrote."},
      {"tovrel.voice.first-person", "'We never locked the door,' he wrote.", "We never locked the door, he wrote."},
      {"tovrel.words.conjunction-opener", "She paused. \u201CBut if we go, who stays?\u201D",
       "She paused. But if we go, who stays?"},
      {"cmos.words.shall", "\u201CWe shall meet him at the assemblies,\u201D said Elizabeth.",
       "The installer shall stop the service first."},
  };
  for (const row& r : rows) {
    chapter::Chapter ch = chapter::testchapter::Prose({r.quoted, r.plain});
    EXPECT_EQ(rulesOn(ch, 0).count(r.rule), 0u) << r.rule << " on " << r.quoted;
    EXPECT_EQ(rulesOn(ch, 1).count(r.rule), 1u) << r.rule << " on " << r.plain;
  }
}

TEST(QuotedSpeech, APassageSetAsAQuotationIsTheAuthors) {
  chapter::Chapter ch = chapter::testchapter::Prose({"We never locked the door, and we can\u2019t say why.",
                                        "We never locked the door, and we can\u2019t say why."});
  ch.Paragraphs[0].Style = "Epigraph";
  const std::set<std::string> epigraph = rulesOn(ch, 0), body = rulesOn(ch, 1);
  for (const char* id : {"tovrel.voice.first-person", "tovrel.voice.contractions"}) {
    EXPECT_EQ(epigraph.count(id), 0u) << id;
    EXPECT_EQ(body.count(id), 1u) << id;
  }
}

}  // namespace
}  // namespace rules
