// The README is the manual of every file a user writes: the edit list,
// the per-book decisions file, a style profile, a corpus and the texts of
// voice. Its worked examples are run here (the edit lists through
// check-edit against the sample chapter they quote, the other files
// through the command shown under each, whose output must be what the
// README prints), and its tables are held to the keys and reason codes the
// program reads and gives, so the documentation cannot drift from the
// program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/json.h"
#include "base/jsonparse.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "cli/clitest.h"
#include "corpus/corpus.h"
#include "docx/testing.h"
#include "gates/gates.h"
#include "rules/profile.h"
#include "styles/styles.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using base::json::Json;

std::string readme() {
  auto bytes = base::ReadFile("../README.md");
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? *bytes : "";
}

// The text from the line `heading` to the next heading of its level or
// above, outside fenced blocks (where "#" opens a comment); empty when
// there is no such line.
std::string section(const std::string& text, const std::string& heading) {
  const size_t level = heading.find(' ');  // "## " is 2, "### " 3
  std::istringstream in(text);
  std::string line, out;
  bool inside = false, fenced = false;
  while (std::getline(in, line)) {
    if (line.starts_with("```")) fenced = !fenced;
    if (!fenced && line.starts_with("#")) {
      const size_t hashes = line.find_first_not_of('#');
      if (inside && hashes <= level && line[hashes] == ' ') break;
      if (line == heading) inside = true;
    }
    if (inside) out += line + "\n";
  }
  return out;
}

// One worked example: the edit list of a ```json block and the verdict
// line under it ("Verdict: passes." or "Verdict: refused, `code`, ...").
struct Example {
  std::string json;
  bool passes = false;
  std::vector<std::string> codes;  // sorted
  int line = 0;                    // of the block's opening fence, in the section
};

std::vector<Example> examples(const std::string& sec) {
  std::vector<Example> out;
  std::istringstream in(sec);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line != "```json") continue;
    Example e;
    e.line = n;
    while (std::getline(in, line) && line != "```") {
      ++n;
      e.json += line + "\n";
    }
    ++n;
    while (std::getline(in, line) && line.empty()) ++n;
    ++n;
    EXPECT_TRUE(line.starts_with("Verdict: ")) << "the example at line " << e.line << " says no verdict: " << line;
    e.passes = line == "Verdict: passes.";
    if (!e.passes) {
      EXPECT_TRUE(line.starts_with("Verdict: refused, `")) << line;
      static const std::regex code("`([a-z_]+)`");
      for (std::sregex_iterator it(line.begin(), line.end(), code), end; it != end; ++it) e.codes.push_back((*it)[1]);
      std::sort(e.codes.begin(), e.codes.end());
    }
    out.push_back(std::move(e));
  }
  return out;
}

// The reason codes of a check-edit JSON report, as apply would give them:
// each refused edit by its first failed check, then every other refusal.
std::vector<std::string> reasons(const Json& rep) {
  std::vector<std::string> out;
  for (const Json& v : rep["verdicts"]) {
    for (const Json& c : v["checks"]) {
      if (!c["pass"].get<bool>()) {
        out.push_back(c["name"]);
        break;
      }
    }
  }
  for (const char* key :
       {"mechanicalRejected", "commentsRejected", "formatsRejected", "stylesRejected", "splitsRejected"}) {
    for (const Json& r : rep.value(key, Json::array())) out.push_back(r["reason"]);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The words of a command line as a shell passes them: split at blanks,
// a word wholly in single quotes taken without them.
Args words(const std::string& line) {
  Args out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    if (w.size() >= 2 && w.front() == '\'' && w.back() == '\'') w = w.substr(1, w.size() - 2);
    out.push_back(w);
  }
  return out;
}

// The command the README gives for trying an example edit list: its line
// that runs check-edit on `example.json`, without the program's name.
Args checkEditLine(const std::string& sec) {
  std::istringstream in(sec);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("    tovrel-prose check-edit ") && line.find(" example.json") != std::string::npos) {
      Args w = words(line);
      return Args(w.begin() + 1, w.end());
    }
  }
  return {};
}

using Readme = clitest::Captured;

// Every worked example is a complete edit list that check-edit, given the
// sample chapter, judges as the README says; together they show each kind
// of record, the intents, the occurrence and every format kind. The
// command is the README's own, so a flag it lacks (the sample carries a
// tracked change) fails here too.
// The first copyedit's steps name the author flag and the author apply
// signs with when it is not given, and say that a batch with refusals is
// written in part with exit 1: both as apply does them.
TEST_F(Readme, TheFirstCopyeditSaysWhoSignsAndWhatARefusalLeaves) {
  std::string setup = section(readme(), "## Set-up");
  std::replace(setup.begin(), setup.end(), '\n', ' ');
  EXPECT_NE(setup.find("`--author \""), std::string::npos) << "the first copyedit does not say to set the author";
  EXPECT_NE(setup.find("signed \"Tovrel CE\""), std::string::npos) << "the default author is not named";
  EXPECT_NE(setup.find("still writes the rest and exits 1"), std::string::npos) << "a partial batch is not explained";

  const std::string in = write("in.docx", docx::testdoc::Package(docx::testdoc::MainPart(
                                              "<w:p><w:r><w:t>The tool reads the file once.</w:t></w:r></w:p>"
                                              "<w:p><w:r><w:t>It never writes it.</w:t></w:r></w:p>")));
  const std::string edits = write(
      "e.json", "{\"edits\": [{\"pid\": 0, \"find\": \"reads the file\", \"replace\": \"opens the file\"}, "
                "{\"pid\": 1, \"find\": \"never writes\", \"replace\": \"writes\"}]}");
  const std::string o = path("o.docx");
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits, "--json"}), 1) << err.str();
  auto rep = base::json::Parse(out.str());
  ASSERT_TRUE(rep.ok()) << out.str();
  EXPECT_EQ((*rep)["author"], "Tovrel CE");
  EXPECT_EQ((*rep)["applied"], 1);
  EXPECT_EQ((*rep)["rejected"].size(), 1u);
  EXPECT_TRUE(fs::exists(o));
}

TEST_F(Readme, WorkedExamplesGiveTheirVerdicts) {
  const std::string sec = section(readme(), "## The edit list");
  ASSERT_FALSE(sec.empty()) << "the README has no section \"## The edit list\"";
  const Args command = checkEditLine(sec);
  ASSERT_FALSE(command.empty()) << "the section gives no check-edit command for example.json";
  const std::string chapter = copy(clitest::kSample, "chapter.docx");
  std::set<std::string> shown;
  int i = 0;
  for (const Example& e : examples(sec)) {
    SCOPED_TRACE("the example at line " + std::to_string(e.line) + " of the section:\n" + e.json);
    auto list = chapter::LoadEditList(e.json);
    ASSERT_TRUE(list.ok()) << list.error().message();
    for (const chapter::Edit& x : list->Edits) {
      shown.insert(x.Occurrence > 0 ? "edit with occurrence" : "edit without occurrence");
      if (!x.Intent.empty()) shown.insert("intent " + x.Intent);
      if (!x.Comment.empty()) shown.insert("edit with a comment");
    }
    if (!list->Comments.empty()) shown.insert("comment");
    for (const chapter::Format& f : list->Formats) shown.insert(f.Add.empty() ? "remove " + f.Remove : "add " + f.Add);
    if (!list->Styles.empty()) shown.insert("style override");
    if (!list->Splits.empty()) shown.insert("split");

    const std::string edits = write("example" + std::to_string(i++) + ".json", e.json);
    Args args;
    for (const std::string& w : command) {
      args.push_back(w == "examples/chapter.docx" ? chapter : w == "example.json" ? edits : w);
    }
    args.push_back("--json");
    const int code = run(args);
    EXPECT_EQ(code, e.passes ? 0 : 1) << err.str() << out.str();
    auto rep = base::json::Parse(out.str());
    ASSERT_TRUE(rep.ok()) << out.str() << err.str();
    EXPECT_EQ((*rep)["pass"].get<bool>(), e.passes);
    EXPECT_EQ(reasons(*rep), e.codes) << out.str();
    // The sample's own document was read, so nothing was left unchecked.
    EXPECT_FALSE(rep->contains("formatsUnchecked"));
    EXPECT_FALSE(rep->contains("splitsUnchecked"));
  }
  EXPECT_EQ(shown, (std::set<std::string>{"edit without occurrence", "edit with occurrence", "intent insert",
                                          "intent delete", "edit with a comment", "comment", "remove bold",
                                          "remove italic", "add code", "add italic", "style override", "split"}));
}

// Each record's table names every key the record has: the keys are those
// the program writes for a record with every field set.
TEST(ReadmeTables, EveryKeyOfEveryRecord) {
  const std::string sec = section(readme(), "## The edit list");
  ASSERT_FALSE(sec.empty());
  const chapter::Edit edit{.Pid = 1, .Find = "f", .Replace = "r", .Occurrence = 1, .Category = "c", .Rule = "r",
                           .Note = "n", .Intent = "i", .Comment = "c"};
  const chapter::Comment comment{.Pid = 1, .Find = "f", .Occurrence = 1, .Text = "t"};
  const chapter::Format remove{.Pid = 1, .Find = "f", .Occurrence = 1, .Remove = "bold", .Rule = "r", .Note = "n"};
  const chapter::Format add{.Pid = 1, .Find = "f", .Add = "code"};
  const chapter::StyleOverride style{.Pid = 1, .Style = "s", .Note = "n"};
  const chapter::Split split{.Pid = 1, .Items = {"a", "b"}, .Style = "s", .Note = "n"};
  const chapter::EditList list{.Schema = "s", .Edits = {edit}, .Comments = {comment}, .Formats = {add},
                               .Styles = {style}, .Splits = {split}};
  const std::vector<std::pair<std::string, std::vector<base::json::Value>>> records = {
      {"### The file", {chapter::ToJSON(list)}},
      {"### Edits", {chapter::ToJSON(edit)}},
      {"### Comments", {chapter::ToJSON(comment)}},
      {"### Formats", {chapter::ToJSON(remove), chapter::ToJSON(add)}},
      {"### Style overrides", {chapter::ToJSON(style)}},
      {"### Splits", {chapter::ToJSON(split)}},
  };
  for (const auto& [heading, values] : records) {
    SCOPED_TRACE(heading);
    const std::string table = section(sec, heading);
    ASSERT_FALSE(table.empty()) << "no subsection " << heading;
    for (const base::json::Value& v : values) {
      auto encoded = base::json::Encode(v);
      ASSERT_TRUE(encoded.ok());
      auto parsed = base::json::Parse(*encoded);
      ASSERT_TRUE(parsed.ok());
      for (const auto& [key, value] : parsed->items()) {
        EXPECT_NE(table.find("| \"" + key + "\" |"), std::string::npos) << "the table has no row for \"" << key << "\"";
      }
    }
  }
}

// The reason codes the program can give: the name of every gate check
// (a verdict lists every check it ran, passed or not), and the codes the
// batch writer, the split locator and check-edit refuse with, read from
// their sources, so a code added there and not to the README fails here.
std::set<std::string> programCodes() {
  std::set<std::string> out;
  chapter::Chapter ch;
  ch.Paragraphs.push_back({.Pid = 0, .Tag = "H1", .Text = "A Heading Of Several Words", .Editable = true});
  ch.Paragraphs.push_back({.Pid = 1, .Tag = "P", .Text = "Some plain prose sentence sits here.", .Editable = true});
  std::vector<chapter::Edit> edits = {{.Pid = 7, .Find = "x", .Replace = "y"}};
  for (const char* intent : {"", "rewrite", "delete", "insert", "unknown"}) {
    edits.push_back({.Pid = 0, .Find = "Heading", .Replace = "Title", .Intent = intent});
  }
  // Two that pass, past a budget of one: the batch checks too.
  edits.push_back({.Pid = 1, .Find = "plain", .Replace = "simple"});
  edits.push_back({.Pid = 1, .Find = "prose", .Replace = "text"});
  for (const gates::Verdict& v : gates::RunAll(ch, edits, 1)) {
    for (const gates::CheckResult& c : v.Checks) out.insert(c.Name);
  }
  // A reason is the first text after the opening of a refusal record (or
  // of "refuse(", or an assignment to "reason"), before the statement ends.
  static const std::regex reason(R"re((?:Rejection\{|refuse\(|reason = |push_back\(\{)[^";]*?"([a-z]+(?:_[a-z]+)*)")re");
  for (const char* folder : {"../edit", "../cli"}) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string p = entry.path().string();
      if (entry.path().extension() != ".cc" || p.ends_with("_test.cc") || p.find("/testdata/") != std::string::npos) {
        continue;
      }
      auto bytes = base::ReadFile(p);
      EXPECT_TRUE(bytes.ok()) << p;
      if (!bytes.ok()) continue;
      for (std::sregex_iterator it(bytes->begin(), bytes->end(), reason), end; it != end; ++it) {
        out.insert((*it)[1]);
      }
    }
  }
  return out;
}

TEST(ReadmeTables, EveryReasonCode) {
  const std::string table = section(section(readme(), "## The edit list"), "### Refusal reason codes");
  ASSERT_FALSE(table.empty()) << "no subsection \"### Refusal reason codes\"";
  std::set<std::string> documented;
  static const std::regex row(R"(\n\| `([a-z_]+)` \|)");
  for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it) documented.insert((*it)[1]);
  const std::set<std::string> codes = programCodes();
  // The gates alone give forty; a scan that found few is broken.
  ASSERT_GT(codes.size(), 50u);
  for (const std::string& c : codes) EXPECT_TRUE(documented.count(c)) << "the README's table lacks " << c;
  for (const std::string& c : documented) EXPECT_TRUE(codes.count(c)) << "the program never gives " << c;
}

// ---- The other files a user writes ----

// The sections that document them, each with worked examples.
const char* const kFileSections[] = {"## The per-book decisions file", "## Style profiles", "## Corpus files",
                                     "## Texts for voice"};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// One worked example: the files it saves (a fenced block each, named by
// the "saved as `name`" of the paragraph after it), then the commands of
// the indented block that follows, each a line "$ tovrel-prose ..." with
// the output the README shows under it.
struct FileExample {
  struct Command {
    Args args;  // without the program's name
    std::vector<std::string> output;
  };
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::vector<Command> commands;
  size_t line = 0;  // of its first fence, in the section
};

std::vector<FileExample> fileExamples(const std::string& sec) {
  const std::vector<std::string> ls = lines(sec);
  std::vector<FileExample> out;
  FileExample cur;
  static const std::regex saved("[Ss]aved as `([^`]+)`");
  for (size_t i = 0; i < ls.size(); ++i) {
    if (ls[i].starts_with("```") && ls[i].size() > 3) {
      if (cur.files.empty()) cur.line = i + 1;
      std::string body;
      for (++i; i < ls.size() && ls[i] != "```"; ++i) body += ls[i] + "\n";
      std::string para;
      size_t k = i + 1;
      while (k < ls.size() && ls[k].empty()) ++k;
      for (; k < ls.size() && !ls[k].empty(); ++k) para += ls[k] + " ";
      std::smatch m;
      if (!std::regex_search(para, m, saved)) {
        ADD_FAILURE() << "the file of line " << cur.line << " is saved under no name: " << para;
        continue;
      }
      cur.files.emplace_back(m[1], body);
      continue;
    }
    if (!ls[i].starts_with("    $ ")) continue;
    // The indented block, blank lines inside it included.
    std::vector<std::string> block;
    for (; i < ls.size(); ++i) {
      if (ls[i].starts_with("    ")) {
        block.push_back(ls[i].substr(4));
        continue;
      }
      size_t k = i;
      while (k < ls.size() && ls[k].empty()) ++k;
      if (!ls[i].empty() || k == ls.size() || !ls[k].starts_with("    ")) break;
      block.push_back("");
    }
    for (const std::string& l : block) {
      if (l.starts_with("$ ")) {
        const Args w = words(l.substr(2));
        EXPECT_EQ(w.front(), "tovrel-prose") << l;
        cur.commands.push_back({Args(w.begin() + 1, w.end()), {}});
      } else {
        cur.commands.back().output.push_back(l);
      }
    }
    EXPECT_FALSE(cur.files.empty()) << "the command block ending at line " << i << " follows no file";
    out.push_back(std::move(cur));
    cur = {};
  }
  EXPECT_TRUE(cur.files.empty()) << "the example of line " << cur.line << " shows no command";
  return out;
}

// Whether the output `got` is what the README shows: line by line, where a
// line "…" stands for any number of lines and a line ending in "…" for any
// line that begins with the text before it.
bool shows(const std::vector<std::string>& want, size_t w, const std::vector<std::string>& got, size_t g) {
  const std::string ellipsis = "\u2026";
  if (w == want.size()) return g == got.size();
  if (want[w] == ellipsis) {
    for (size_t k = g; k <= got.size(); ++k) {
      if (shows(want, w + 1, got, k)) return true;
    }
    return false;
  }
  if (g == got.size()) return false;
  const bool same = want[w].ends_with(ellipsis)
                        ? got[g].starts_with(want[w].substr(0, want[w].size() - ellipsis.size()))
                        : got[g] == want[w];
  return same && shows(want, w + 1, got, g + 1);
}

bool shows(const std::vector<std::string>& want, const std::string& got) { return shows(want, 0, lines(got), 0); }

std::string joinLines(const std::vector<std::string>& ls) {
  std::string out;
  for (const std::string& l : ls) out += l + "\n";
  return out;
}

// The working folder, for one scope: the README's commands name their
// files as a user in that folder would.
class InFolder {
 public:
  explicit InFolder(const fs::path& dir) : was_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(was_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path was_;
};

// Every worked example of those sections, saved under its name in a folder
// beside a copy of the sample chapter, makes the command shown under it
// print what the README shows; and the file makes the difference: with the
// files gone (and the flags that name them left out), the same commands
// print something else.
TEST_F(Readme, FileExamplesDoWhatTheySay) {
  const std::string text = readme();
  copy(clitest::kSample, "chapter.docx");
  const InFolder here(dir());
  for (const char* heading : kFileSections) {
    SCOPED_TRACE(heading);
    const std::string sec = section(text, heading);
    ASSERT_FALSE(sec.empty()) << "the README has no section \"" << heading << "\"";
    const std::vector<FileExample> exs = fileExamples(sec);
    EXPECT_FALSE(exs.empty()) << "the section has no worked example";
    for (const FileExample& ex : exs) {
      SCOPED_TRACE("the example at line " + std::to_string(ex.line) + " of the section");
      std::set<std::string> names;
      for (const auto& [name, bytes] : ex.files) {
        write(name, bytes);
        names.insert(name);
      }
      for (const FileExample::Command& c : ex.commands) {
        EXPECT_LE(run(c.args), 1) << err.str();
        EXPECT_TRUE(shows(c.output, out.str())) << "the README shows\n"
                                                << joinLines(c.output) << "the program prints\n"
                                                << out.str() << err.str();
      }
      for (const std::string& name : names) fs::remove(name);
      for (const FileExample::Command& c : ex.commands) {
        Args without;
        for (const std::string& a : c.args) {
          if (names.count(a)) {
            if (!without.empty() && without.back().starts_with("-")) without.pop_back();
            continue;
          }
          without.push_back(a);
        }
        run(without);
        EXPECT_FALSE(shows(c.output, out.str())) << "without the example's files the output is the same:\n" << out.str();
      }
    }
  }
}

// The words of a source file that could be keys: quoted lower-case words
// joined by hyphens.
std::set<std::string> literals(const std::string& file) {
  std::set<std::string> out;
  auto bytes = base::ReadFile(file);
  EXPECT_TRUE(bytes.ok()) << file;
  if (!bytes.ok()) return out;
  static const std::regex word("\"([a-z][a-z0-9]*(?:-[a-z0-9]+)*)\"");
  for (std::sregex_iterator it(bytes->begin(), bytes->end(), word), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

// The keys a loader reads, of `candidates`: those whose value, given a
// shape the loader cannot take, makes it fail (`fails`); a key it ignores
// cannot. A key that no loader reads must not fail, or the probe proves
// nothing.
template <typename Fails>
std::set<std::string> keysRead(const std::set<std::string>& candidates, Fails fails) {
  EXPECT_FALSE(fails("zz-no-such-key")) << "an unknown key fails the loader: the probe cannot tell keys apart";
  std::set<std::string> out;
  for (const std::string& k : candidates) {
    if (fails(k)) out.insert(k);
  }
  EXPECT_FALSE(out.empty());
  return out;
}

// The keys of a section's table rows ("| \"key\" | ...").
std::set<std::string> rowKeys(const std::string& sec) {
  std::set<std::string> out;
  static const std::regex row("\n\\| \"([^\"]+)\" \\|");
  for (std::sregex_iterator it(sec.begin(), sec.end(), row), end; it != end; ++it) out.insert((*it)[1]);
  return out;
}

// The table row of `key` in `sec`, or empty.
std::string rowOf(const std::string& sec, const std::string& key) {
  const std::string head = "\n| \"" + key + "\" |";
  const size_t at = sec.find(head);
  if (at == std::string::npos) return "";
  return sec.substr(at + 1, sec.find('\n', at + 1) - at - 1);
}

// The items of a list in a message: after `open`, up to `close`, split at ", ".
std::vector<std::string> listIn(const std::string& msg, const std::string& open, const std::string& close) {
  std::vector<std::string> out;
  size_t at = msg.find(open);
  if (at == std::string::npos) return out;
  at += open.size();
  std::string rest = msg.substr(at, msg.find(close, at) - at);
  for (size_t comma; (comma = rest.find(", ")) != std::string::npos; rest = rest.substr(comma + 2)) {
    out.push_back(rest.substr(0, comma));
  }
  out.push_back(rest);
  return out;
}

// Each section's tables name every key its loader reads, and no key it
// does not: the keys are found by asking the loaders, the decisions and
// their values from the program's own messages, the options from the
// rules that read them, and the built-in profiles from the embedded data.
TEST_F(Readme, EveryKeyTheLoadersRead) {
  const std::string text = readme();

  // The decisions file.
  const std::string book = section(text, "## The per-book decisions file");
  ASSERT_FALSE(book.empty());
  const std::string schema = "schema: " + std::string(rules::kBookSchema) + "\n";
  const std::set<std::string> bookKeys = keysRead(literals("../rules/profile.cc"), [&](const std::string& k) {
    return !rules::parseBookFile("b.yml", (k == "schema" ? "" : schema) + k + ": [1]\n").ok();
  });
  auto unknown = rules::parseBookFile("b.yml", schema + "decisions:\n  zz-no-such-decision: x\n");
  ASSERT_FALSE(unknown.ok());
  const std::vector<std::string> decisions = listIn(unknown.error().message(), "(known: ", ")");
  ASSERT_FALSE(decisions.empty()) << unknown.error().message();
  std::set<std::string> bookDocumented = bookKeys;
  for (const std::string& d : decisions) {
    bookDocumented.insert(d);
    auto bad = rules::parseBookFile("b.yml", schema + "decisions:\n  " + d + ": zz-no-such-value\n");
    ASSERT_FALSE(bad.ok()) << d;
    const std::vector<std::string> values = listIn(bad.error().message(), "must be one of ", ", not ");
    ASSERT_FALSE(values.empty()) << bad.error().message();
    const std::string row = rowOf(book, d);
    EXPECT_FALSE(row.empty()) << "no row for the decision \"" << d << "\"";
    for (const std::string& v : values) {
      EXPECT_NE(row.find("\"" + v + "\""), std::string::npos) << "the row of \"" << d << "\" lacks \"" << v << "\"";
    }
  }
  for (const std::string& k : bookKeys) EXPECT_FALSE(rowOf(book, k).empty()) << "no row for \"" << k << "\"";
  for (const std::string& k : rowKeys(book)) EXPECT_TRUE(bookDocumented.count(k)) << "the program reads no \"" << k << "\"";

  // A profile: its keys, the options the rules read, the built-in names.
  const std::string profile = section(text, "## Style profiles");
  ASSERT_FALSE(profile.empty());
  std::set<std::string> profileDocumented = keysRead(literals("../rules/profile.cc"), [](const std::string& k) {
    return !rules::ParseProfile(k + ": [1]\n").ok();
  });
  for (const std::string& k : profileDocumented) EXPECT_FALSE(rowOf(profile, k).empty()) << "no row for \"" << k << "\"";
  static const std::regex option(R"re(\bo\.(?:text|list|flag|has)\("([^"]+)")re");
  std::set<std::string> options;
  for (const auto& entry : fs::recursive_directory_iterator("../rules")) {
    const std::string p = entry.path().string();
    if (entry.path().extension() != ".cc" || p.ends_with("_test.cc")) continue;
    auto bytes = base::ReadFile(p);
    ASSERT_TRUE(bytes.ok()) << p;
    for (std::sregex_iterator it(bytes->begin(), bytes->end(), option), end; it != end; ++it) options.insert((*it)[1]);
  }
  ASSERT_FALSE(options.empty()) << "no rule reads an option: the scan is broken";
  for (const std::string& o : options) {
    EXPECT_FALSE(rowOf(profile, o).empty()) << "no row for the option \"" << o << "\"";
    profileDocumented.insert(o);
  }
  for (const std::string& k : rowKeys(profile)) {
    EXPECT_TRUE(profileDocumented.count(k)) << "neither the profile loader nor a rule reads \"" << k << "\"";
  }
  for (const std::string& name : styles::ProfileNames()) {
    EXPECT_NE(profile.find("`" + name + "`"), std::string::npos) << "the built-in profile " << name << " is not named";
  }

  // A corpus.
  const std::string pairs = section(text, "## Corpus files");
  ASSERT_FALSE(pairs.empty());
  const std::set<std::string> corpusKeys = keysRead(literals("../corpus/load.cc"), [&](const std::string& k) {
    const std::string file = write("probe.jsonl", "{\"" + k + "\": {\"x\": [1]}}\n");
    return !corpus::Load(file).ok();
  });
  EXPECT_EQ(rowKeys(pairs), corpusKeys);
}

// What the README says is read and what is left alone: the body, its
// tables and its text boxes (both copies of a box) are extracted and
// linted; footnotes, endnotes, headers, footers and comment text are not,
// though `comments` lists the comments.
TEST_F(Readme, WhatIsReadAndWhatIsLeftAlone) {
  const std::string notRead = section(readme(), "## What it does not do");
  for (const char* part : {"Footnotes", "endnotes", "headers", "footers", "the text of comments", "text box"}) {
    EXPECT_NE(notRead.find(part), std::string::npos) << "the README does not say what it does with " << part;
  }

  using docx::testdoc::kDecl;
  const std::string w = std::string(docx::xml::kMainNamespace);
  auto part = [&](const std::string& root, const std::string& inner) {
    return kDecl + "<w:" + root + " xmlns:w=\"" + w + "\">" + inner + "</w:" + root + ">";
  };
  auto p = [](const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; };
  // A text box as Word stores it: the drawing, and its older copy.
  const std::string box =
      "<w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<mc:Choice Requires=\"wps\"><w:drawing><wp:anchor xmlns:wp=\"wp\"><wp:docPr id=\"40\" name=\"Box\"/>"
      "<a:graphic xmlns:a=\"a\"><a:graphicData><wps:wsp xmlns:wps=\"wps\"><wps:txbx><w:txbxContent>" +
      p("The colour in the box.") +
      "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
      "<mc:Fallback><w:pict><v:shape xmlns:v=\"v\"><v:textbox><w:txbxContent>" +
      p("The colour in the box.") + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
      "</mc:AlternateContent></w:r>";
  const std::string body =
      std::string("<w:p><w:r><w:t xml:space=\"preserve\">The colour of the </w:t></w:r><w:commentRangeStart w:id=\"5\"/>"
      "<w:r><w:t>body</w:t></w:r><w:commentRangeEnd w:id=\"5\"/><w:r><w:t>.</w:t></w:r>"
      "<w:r><w:footnoteReference w:id=\"2\"/></w:r><w:r><w:endnoteReference w:id=\"3\"/></w:r></w:p>") +
      "<w:tbl><w:tr><w:tc>" + p("The colour of the cell.") + "</w:tc></w:tr></w:tbl>" +
      "<w:p><w:r><w:t>Host.</w:t></w:r>" + box + "</w:p>" +
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\" xmlns:r=\"r\"/></w:sectPr>";
  const std::string in = write(
      "parts.docx",
      docx::testdoc::Package(
          docx::testdoc::MainPart(body),
          {{"word/footnotes.xml", part("footnotes", "<w:footnote w:id=\"2\">" + p("The colour of the footnote.") +
                                                         "</w:footnote>")},
           {"word/endnotes.xml", part("endnotes", "<w:endnote w:id=\"3\">" + p("The colour of the endnote.") +
                                                       "</w:endnote>")},
           {"word/header1.xml", part("hdr", p("The colour of the header."))},
           {"word/footer1.xml", part("ftr", p("The colour of the footer."))},
           {"word/comments.xml", part("comments", "<w:comment w:id=\"5\" w:author=\"Ed\">" +
                                                      p("The colour of the comment.") + "</w:comment>")}}));

  const std::string chJSON = path("ch.json");
  ASSERT_EQ(run({"extract", "-i", in, "-o", chJSON}), 0) << err.str();
  auto ch = base::json::Parse(read(chJSON));
  ASSERT_TRUE(ch.ok());
  std::vector<std::string> texts;
  for (const Json& para : (*ch)["paragraphs"]) texts.push_back(para["text"]);
  EXPECT_EQ(texts, (std::vector<std::string>{"The colour of the body.", "The colour of the cell.", "Host.",
                                             "The colour in the box.", "The colour in the box."}));

  // The spelling rule sees the body, the cell and the box once, on the
  // copy Word shows.
  ASSERT_EQ(run({"lint", "-i", in, "--json", "--fail-on", "never"}), 0) << err.str();
  auto lint = base::json::Parse(out.str());
  ASSERT_TRUE(lint.ok()) << out.str();
  std::set<int64_t> flagged;
  for (const Json& f : (*lint)["diagnostics"]) {
    if (f["message"].get<std::string>().find("\"color\"") != std::string::npos) flagged.insert(f["pid"].get<int64_t>());
  }
  EXPECT_EQ(flagged, (std::set<int64_t>{0, 1, 3})) << out.str();

  EXPECT_EQ(run({"comments", "-i", in}), 0) << err.str();
  EXPECT_NE(out.str().find("The colour of the comment."), std::string::npos) << out.str();
}

}  // namespace
}  // namespace cli
