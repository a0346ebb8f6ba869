/*
 * Checks the flag parser through one small flag set with a flag of each built-in kind, and through
 * a custom value type. The helper builds a fresh set for each command line and returns values,
 * printed text and leftover arguments together, so no state passes between cases. Accepted lines
 * must print nothing; refused ones must print exactly one message and the complete listing.
 */
#include "cli/flags.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

struct Parsed {
  base::Error err;
  std::string out;  // what the parser printed
  bool json = false;
  std::string profile;
  int64_t pid = 0;
  double ratio = 0;
  std::vector<std::string> rest;
  bool pidSet = false;
};

// The flags write straight into p, and the defaults given here replace its initial members: pid
// starts at -1, not 0. The output goes to a BufferWriter, which keeps it off the process's
// standard error.
Parsed parse(const std::vector<std::string>& args) {
  BufferWriter w;
  FlagSet fs("tovrel-prose lint", &w);
  Parsed p;
  fs.BoolVar(&p.json, "json", false, "emit machine-readable JSON on stdout");
  fs.StringVar(&p.profile, "profile", "auto", "style profile name or path");
  fs.IntVar(&p.pid, "pid", -1, "lint only this paragraph");
  fs.FloatVar(&p.ratio, "ratio", 0, "a ratio");
  p.err = fs.Parse(args);
  p.out = w.str();
  p.rest = fs.Args();
  // Tells a given "--pid=-1" from the default -1, which the value alone cannot.
  p.pidSet = fs.IsSet("pid");
  return p;
}

// Every row must parse without an error. The rest column shows where parsing stopped: "--" is
// itself consumed, while a lone "-" stays in the list.
TEST(FlagSet, AcceptsTheUsualSpellings) {
  struct Case {
    std::vector<std::string> args;
    bool json;
    std::string profile;
    int64_t pid;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{"-json"}, true, "auto", -1, {}},
      {{"--json"}, true, "auto", -1, {}},
      {{"--json=false"}, false, "auto", -1, {}},
      {{"-json=true", "x"}, true, "auto", -1, {"x"}},
      {{"--profile", "preface"}, false, "preface", -1, {}},
      {{"-profile=a=b"}, false, "a=b", -1, {}},
      {{"--pid", "-3"}, false, "auto", -3, {}},  // a value may begin with "-"
      {{"--pid=0x10"}, false, "auto", 16, {}},
      {{"--profile", "--json"}, false, "--json", -1, {}},
      // Parsing stops at the first non-flag; later flags are not read.
      {{"ch.docx", "--json"}, false, "auto", -1, {"ch.docx", "--json"}},
      {{"-", "--json"}, false, "auto", -1, {"-", "--json"}},
      {{"--", "--json"}, false, "auto", -1, {"--json"}},
      // A boolean does not take the next argument.
      {{"--json", "false"}, true, "auto", -1, {"false"}},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.args);
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    EXPECT_FALSE(p.err) << p.err.message();
    EXPECT_EQ(p.json, c.json);
    EXPECT_EQ(p.profile, c.profile);
    EXPECT_EQ(p.pid, c.pid);
    EXPECT_EQ(p.rest, c.rest);
    // Success is silent; a listing or warning here would mix with the command's own messages.
    EXPECT_EQ(p.out, "");
  }
}

TEST(FlagSet, RefusalsPrintOneMessageAndTheListing) {
  // Sorted by name and not by definition, so pid comes before profile. json and ratio show no
  // default because theirs is the zero value; "auto" is quoted as text, -1 is not.
  const std::string listing =
      "Usage of tovrel-prose lint:\n"
      "  -json\n"
      "    \temit machine-readable JSON on stdout\n"
      "  -pid int\n"
      "    \tlint only this paragraph (default -1)\n"
      "  -profile string\n"
      "    \tstyle profile name or path (default \"auto\")\n"
      "  -ratio float\n"
      "    \ta ratio\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--nope"}, "flag provided but not defined: -nope"},
      {{"-o"}, "flag provided but not defined: -o"},
      {{"--pid"}, "flag needs an argument: -pid"},
      {{"--pid", "x"}, "invalid value \"x\" for flag -pid: parse error"},
      {{"--pid=1.5"}, "invalid value \"1.5\" for flag -pid: parse error"},
      {{"--pid=99999999999999999999"},
       "invalid value \"99999999999999999999\" for flag -pid: value out of range"},
      {{"--ratio=abc"}, "invalid value \"abc\" for flag -ratio: parse error"},
      {{"--json=maybe"}, "invalid boolean value \"maybe\" for -json: parse error"},
      {{"---json"}, "bad flag syntax: ---json"},
      {{"-=x"}, "bad flag syntax: -=x"},
  };
  for (const auto& c : cases) {
    Parsed p = parse(c.args);
    SCOPED_TRACE(c.args[0]);
    // Stops the test here, since a message of a missing error says nothing useful.
    ASSERT_TRUE(p.err);
    EXPECT_EQ(p.err.message(), c.message);
    // An exact comparison, so a message printed twice or a shortened listing fails.
    EXPECT_EQ(p.out, c.message + "\n" + listing);
  }
}

TEST(FlagSet, HelpPrintsTheListingOnly) {
  // The set defines neither "h" nor "help", which is what lets these names ask for the listing.
  for (std::string h : {"-h", "--h", "-help", "--help"}) {
    Parsed p = parse({h});
    EXPECT_TRUE(p.err.Is(ErrHelp)) << h;
    // The output begins with the usage line, so no error message came before it.
    EXPECT_EQ(p.out.rfind("Usage of tovrel-prose lint:\n  -json\n", 0), 0u) << p.out;
  }
}

TEST(FlagSet, RecordsWhichFlagsWereSet) {
  EXPECT_FALSE(parse({}).pidSet);
  EXPECT_TRUE(parse({"--pid=-1"}).pidSet);  // even when set to its default
}

// A value type whose Set refuses a second occurrence, as "-o" does.
class Once : public FlagValue {
 public:
  std::string String() const override { return v; }
  base::Error Set(std::string_view s) override {
    // An empty v stands for "not given yet".
    if (!v.empty()) return base::Error::New("given twice");
    v = std::string(s);
    return {};
  }
  std::string v;
};

TEST(FlagSet, CustomValueRefusalIsReportedAsInvalidValue) {
  BufferWriter w;
  FlagSet fs("tovrel-prose accept", &w);
  Once o;
  // The back quotes supply the type word: the listing says "-o file", not "-o value".
  fs.Var(&o, "o", "output `file`");
  // The first "-o" is stored and the second refused, with the text from Set after the parser's own
  // wording.
  base::Error err = fs.Parse({"-o", "a.docx", "-o", "b.docx"});
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "invalid value \"b.docx\" for flag -o: given twice");
  // By now o holds "a.docx", yet no default is listed: its text was taken when Var ran and v was
  // still empty.
  EXPECT_EQ(w.str(),
            "invalid value \"b.docx\" for flag -o: given twice\n"
            "Usage of tovrel-prose accept:\n"
            "  -o file\n"
            "    \toutput file\n");
}

}  // namespace
}  // namespace cli
