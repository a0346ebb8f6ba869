// Real documents through apply and back. Every committed real document
// (the sample chapter, the Word-layer fixtures and the real-book corpus)
// goes through apply three times: `--mechanical` with an empty edit list,
// the same with `--styles`, so the mechanical plan, the spacing repair and
// the house-style pass write what they would on a real manuscript, and a
// small edit list alone whose edits, comments and formats sit right against
// links, code and other protected text. Each output must then:
//   - open again, with no revision or comment id used twice across all
//     its parts (an id the input itself repeated aside);
//   - read, with every change rejected, as the author wrote it wherever
//     the untracked spacing repair may not go: every paragraph in a
//     monospace face (by its style, through w:basedOn, or by its runs)
//     exactly, and elsewhere every run set apart by its formatting with
//     the spaces either side of it;
//   - keep each bookmark's start and end, as written and once the program
//     accepts its changes;
//   - hold no change of this run inside a field result, no id past 32
//     bits, and no link that reads no text once accepted;
//   - number or bullet every paragraph the input numbered or bulleted, each
//     in the same kind, and no other;
//   - hold, with every change rejected, each paragraph that extraction
//     reads as code or not editable or that lies in a table cell exactly
//     as written, every run of three or more spaces, and every space of a
//     run underlined, struck, highlighted, shaded or bordered;
//   - where the house styles restyle a cell of a table, end every cell of
//     that table (code aside) in one style;
//   - read in pandoc, with every change rejected, as the author's document:
//     the same words, and each link (with its target), picture, note,
//     equation and piece of inline or block code in the same place with the
//     same text, its spaces kept as they are, so neither a tracked change
//     nor the untracked spacing repair may touch a literal;
//   - read in pandoc with every change accepted, holding the input's links,
//     pictures, notes, equations and code in the same order, and in the
//     program's own accepted reading the input's pictures, objects,
//     equations, note references, hyperlinks and fields, and every
//     protected text (code, links, fields, literals) as it was;
//   - for the small edit list (written against the document as the user
//     extracts it, before its changes are accepted), read accepted as the
//     input with each quotation replaced, exactly, white space included,
//     in the paragraph the record named (in the part of a merged one that
//     came from it, after --accept), and every protected span the same
//     text, moved only by the edits before it;
//   - hold no tracked change in any part once accept has run over it;
//   - convert in LibreOffice.
// Outside literals the pandoc texts compare with white space collapsed and
// none before . , ; : ! ?, which is what the spacing repair closes up.
// pandoc undoes inserted and deleted text but not paragraph or run property
// changes or inserted paragraph marks, so restyled lists, code and
// headings and the split chapter opening are compared by their text (a
// no-break space taken as a space), not their shape; the other runs, which
// restyle nothing, compare code and no-break spaces exactly. A document
// that already holds tracked changes is written over them with --layer
// (rejecting everything then gives back the author's original) and,
// with --styles and for the edit list, with --accept (giving back the
// accepted input).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/file.h"
#include "base/json.h"
#include "base/jsonparse.h"
#include "base/utf8.h"
#include "chapter/chapter.h"
#include "chapter/editlist.h"
#include "chapter/extract.h"
#include "cli/clitest.h"
#include "docx/accept.h"
#include "docx/classify.h"
#include "docx/document.h"
#include "docx/testing.h"
#include "docx/zip.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// The committed real documents, relative to this folder (tests run in it).
std::vector<std::string> realDocuments() {
  std::vector<std::string> out = {clitest::kSample};
  for (const char* folder : {"../docx/testdata", "../autofix/testdata/realbooks"}) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      if (e.path().extension() == ".docx") found.push_back(e.path().string());
    }
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

// One reading of a document by pandoc: its text with the elements marked
// in place, the elements alone in order, and how many of each kind.
// `prose` is the same reading with code taken as ordinary text, which is
// how it compares once the house styles have restyled it: pandoc knows code
// by style names, and does not undo a style change.
struct Reading {
  std::string text, prose;
  std::vector<std::string> elements, proseElements;
  std::map<std::string, int> counts, proseCounts;
};

// A literal's text with its white space made visible, so that squeezing
// the reading leaves it as it is.
std::string literal(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ') {
      out += "\u2423";
    } else if (c == '\n') {
      out += "\u21b5";
    } else if (c == '\t') {
      out += "\u2192";
    } else {
      out += c;
    }
  }
  return out;
}

void walk(const base::json::Json& j, Reading& r);

void walkElement(const base::json::Json& j, Reading& r) {
  const std::string t = j["t"].get<std::string>();
  const base::json::Json none;
  const base::json::Json& c = j.contains("c") ? j["c"] : none;
  auto add = [&](const std::string& s) {
    r.text += s;
    r.prose += s;
  };
  auto mark = [&](const std::string& m) {
    add(" \u27e8" + m + "\u27e9 ");
    r.elements.push_back(m);
    r.proseElements.push_back(m);
    ++r.counts[t];
    ++r.proseCounts[t];
  };
  if (t == "Str") {
    add(c.get<std::string>());
  } else if (t == "Space" || t == "SoftBreak" || t == "LineBreak") {
    add(" ");
  } else if (t == "Code" || t == "CodeBlock") {
    const std::string m = t + " " + literal(c[1].get<std::string>());
    r.text += " \u27e8" + m + "\u27e9 ";
    r.elements.push_back(m);
    ++r.counts[t];
    // Inline code reads as its text: a restyled listing comes back as a
    // line of code runs, one a highlighted token, that must read as the
    // block did.
    r.prose += t == "Code" ? c[1].get<std::string>() : " " + c[1].get<std::string>() + " ";
  } else if (t == "Math" || t == "RawInline" || t == "RawBlock") {
    mark(t + " " + literal(c[1].get<std::string>()));
  } else if (t == "Link") {
    mark("Link " + c[2][0].get<std::string>());
    walk(c[1], r);
    add(" \u27e8/Link\u27e9 ");
  } else if (t == "Image") {
    mark("Image " + c[2][0].get<std::string>());
    walk(c[1], r);
  } else if (t == "Note") {
    mark("Note");
    walk(c, r);
    add(" \u27e8/Note\u27e9 ");
  } else {
    // Blocks and the other inlines: their contents, set apart.
    add(" ");
    walk(c, r);
    add(" ");
  }
}

void walk(const base::json::Json& j, Reading& r) {
  if (j.is_object()) {
    if (j.contains("t") && j["t"].is_string()) {
      walkElement(j, r);
      return;
    }
    for (const auto& [k, v] : j.items()) walk(v, r);
  } else if (j.is_array()) {
    for (const auto& v : j) walk(v, r);
  }
}

// pandoc's reading of `path` with its tracked changes taken as `mode`
// ("accept" or "reject"). A failure to read is a test failure. The title
// comes first: pandoc lifts a title-styled paragraph into the metadata,
// which a restyled one no longer is.
Reading pandocReading(const std::string& path, const std::string& mode) {
  Reading r;
  std::string bytes;
  const bool ok =
      docx::testdoc::RunTool("pandoc --track-changes=" + mode + " -t json '" + path + "' 2>/dev/null", bytes);
  EXPECT_TRUE(ok) << "pandoc --track-changes=" << mode << " could not read " << path;
  if (!ok) return r;
  auto tree = base::json::Parse(bytes);
  EXPECT_TRUE(tree.ok()) << path;
  if (!tree.ok()) return r;
  const base::json::Json& meta = (*tree)["meta"];
  if (meta.contains("title")) walk(meta["title"], r);
  for (const auto& [k, v] : meta.items()) {
    if (k != "title") walk(v, r);
  }
  walk((*tree)["blocks"], r);
  r.text = clitest::Squeeze(r.text);
  // pandoc keeps a rejected inserted paragraph mark as a break, which a
  // no-break space before it then no longer joins.
  r.prose = clitest::Squeeze(std::regex_replace(r.prose, std::regex("\u00a0"), " "));
  return r;
}

// The revision and comment ids of every XML part of the package at `path`,
// each with the number of times it is used (they share one counter).
std::map<std::string, int> recordIds(const std::string& path) {
  auto bytes = base::ReadFile(path);
  EXPECT_TRUE(bytes.ok()) << path;
  if (!bytes.ok()) return {{"<unreadable>", 2}};
  auto dir = docx::zip::ReadDirectory(*bytes);
  EXPECT_TRUE(dir.ok()) << path;
  if (!dir.ok()) return {{"<unreadable>", 2}};
  static const std::regex record(
      R"re(<w:(ins|del|moveFrom|moveTo|rPrChange|pPrChange|sectPrChange|tblPrChange|tblPrExChange|trPrChange|tcPrChange|tblGridChange|numberingChange|cellIns|cellDel|cellMerge|comment)\b[^>]*\bw:id="([^"]*)")re");
  std::map<std::string, int> seen;
  for (const docx::zip::Entry& e : *dir) {
    if (!e.header.name.starts_with("word/") || !e.header.name.ends_with(".xml")) continue;
    auto xml = docx::zip::Extract(*bytes, e);
    EXPECT_TRUE(xml.ok()) << path << " " << e.header.name;
    if (!xml.ok()) continue;
    for (std::sregex_iterator it(xml->begin(), xml->end(), record), end; it != end; ++it) ++seen[(*it)[2]];
  }
  return seen;
}

// The ids of recordIds used more than once.
std::vector<std::string> repeatedIds(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& [id, n] : recordIds(path)) {
    if (n > 1) out.push_back(id);
  }
  return out;
}

// The tracked changes of every XML part of the package at `path` that
// acceptance resolves, as "part: element", once each part and kind.
std::vector<std::string> revisionsIn(const std::string& path) {
  auto bytes = base::ReadFile(path);
  EXPECT_TRUE(bytes.ok()) << path;
  if (!bytes.ok()) return {"<unreadable>"};
  auto dir = docx::zip::ReadDirectory(*bytes);
  EXPECT_TRUE(dir.ok()) << path;
  if (!dir.ok()) return {"<unreadable>"};
  static const std::regex change(
      R"re(<w:(ins|del|moveFrom|moveTo|rPrChange|pPrChange|sectPrChange|tblPrChange|trPrChange|tcPrChange|numberingChange|cellIns)\b)re");
  std::set<std::string> out;
  for (const docx::zip::Entry& e : *dir) {
    if (!e.header.name.starts_with("word/") || !e.header.name.ends_with(".xml")) continue;
    auto xml = docx::zip::Extract(*bytes, e);
    EXPECT_TRUE(xml.ok()) << path << " " << e.header.name;
    if (!xml.ok()) continue;
    for (std::sregex_iterator it(xml->begin(), xml->end(), change), end; it != end; ++it) {
      out.insert(e.header.name + ": w:" + (*it)[1].str());
    }
  }
  return {out.begin(), out.end()};
}

// The ids of recordIds that are no number Word reads: past 2147483647, or
// not decimal.
std::vector<std::string> idsPast32Bits(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& [id, n] : recordIds(path)) {
    const bool digits = !id.empty() && id.size() <= 10 && std::all_of(id.begin(), id.end(), ::isdigit);
    if (!digits || std::stoll(id) > 2147483647) out.push_back(id);
  }
  return out;
}

// How many links of the main document part of `path` read no text once
// the program accepts its tracked changes.
int emptyLinks(const std::string& path) {
  auto d = docx::Open(path);
  EXPECT_TRUE(d.ok()) << path;
  if (!d.ok()) return -1;
  EXPECT_TRUE(docx::AcceptRevisions(**d).ok()) << path;
  const auto xml = docx::testdoc::PartXML(**d, "word/document.xml");
  pugi::xml_document tree;
  if (!xml || !tree.load_buffer(xml->data(), xml->size())) return -1;
  int n = 0;
  for (pugi::xml_node e = tree.document_element(); e; e = docx::xml::Next(e, tree.document_element())) {
    if (std::string_view(e.name()) != "w:hyperlink") continue;
    std::string text;
    for (pugi::xml_node t = e; t; t = docx::xml::Next(t, e)) {
      if (std::string_view(t.name()) == "w:t") text += t.text().get();
    }
    if (text.empty()) ++n;
  }
  return n;
}

// How many of each kept element the main document part of `path` holds
// once the program accepts its tracked changes.
std::map<std::string, int> acceptedElements(const std::string& path) {
  std::map<std::string, int> out;
  auto d = docx::Open(path);
  EXPECT_TRUE(d.ok()) << path << ": " << (d.ok() ? "" : d.error().message());
  if (!d.ok()) return out;
  EXPECT_TRUE(docx::AcceptRevisions(**d).ok());
  const auto xml = docx::testdoc::PartXML(**d, "word/document.xml");
  if (!xml) return out;
  for (const char* name : {"w:drawing", "w:pict", "w:object", "m:oMath", "w:footnoteReference",
                           "w:endnoteReference", "w:hyperlink", "w:fldSimple"}) {
    const std::regex open(std::string("<") + name + "[ />]");
    out[name] = std::distance(std::sregex_iterator(xml->begin(), xml->end(), open), std::sregex_iterator());
  }
  const std::regex field("<w:fldChar\\b[^>]*w:fldCharType=\"begin\"");
  out["w:fldChar begin"] = std::distance(std::sregex_iterator(xml->begin(), xml->end(), field), std::sregex_iterator());
  return out;
}

bool holdsRevisions(const std::string& path) {
  auto d = docx::Open(path);
  EXPECT_TRUE(d.ok()) << path;
  return d.ok() && (*d)->HasRevisions();
}

std::string caseName(const std::string& path) {
  std::string n = fs::path(path).stem().string();
  for (char& c : n) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return n;
}

// The chapter apply works on for `path`: the accepted one when `accept`.
std::optional<chapter::Chapter> chapterOf(const std::string& path, bool accept) {
  auto d = docx::Open(path);
  EXPECT_TRUE(d.ok()) << path;
  if (!d.ok()) return std::nullopt;
  if (accept) EXPECT_TRUE(docx::AcceptRevisions(**d).ok());
  auto ch = chapter::Extract(d->get());
  EXPECT_TRUE(ch.ok()) << path << ": " << (ch.ok() ? "" : ch.error().message());
  if (!ch.ok()) return std::nullopt;
  return std::move(ch).value();
}

// The text of every protected span of `ch`, in document order.
std::vector<std::string> literals(const chapter::Chapter& ch) {
  std::vector<std::string> out;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    for (const chapter::Span& s : p.Protected) out.push_back(p.Slice(s));
  }
  return out;
}

bool lowerWord(const std::u32string& r, int64_t from, int64_t to) {
  if (to - from < 3) return false;
  for (int64_t i = from; i < to; ++i) {
    if (r[i] < U'a' || r[i] > U'z') return false;
  }
  return true;
}

size_t occurrences(const std::string& text, const std::string& s) {
  size_t n = 0;
  for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 1)) ++n;
  return n;
}

int64_t runeCount(const std::string& s) { return static_cast<int64_t>(chapter::Paragraph{.Text = s}.Runes().size()); }

// A small edit list that works right beside the protected text (links,
// code, notes, literals) of a few paragraphs: an insertion that touches the
// start of a protected span in two paragraphs (with a comment on the edit),
// one that touches its end in two others, and in two more a comment on the
// protected text itself and italics on the word after it. The edits quote
// the protected text with the plain word beside it and carry it through
// unchanged, as the gates require.
chapter::EditList besideLiterals(const chapter::Chapter& ch) {
  chapter::EditList list;
  int starts = 0, ends = 0, marked = 0;
  for (const chapter::Paragraph& p : ch.Paragraphs) {
    if (starts == 2 && ends == 2 && marked == 2) break;
    if (!p.Editable || p.Tag != "P" || p.InTable() || p.Protected.empty()) continue;
    const std::u32string r = p.Runes();
    const int64_t n = static_cast<int64_t>(r.size());
    auto unique = [&](const std::string& q) { return occurrences(p.Text, q) == 1; };
    for (const chapter::Span& s : p.Protected) {
      const std::string literal = p.Slice(s);
      if (literal.empty() || !unique(literal) || literal.find_first_of("\n\t") != std::string::npos ||
          literal.front() == ' ' || literal.back() == ' ') {
        continue;
      }
      // "word " just before the span and " word" just after it.
      int64_t b = s.Start - 1;
      while (b > 0 && r[b - 1] >= U'a' && r[b - 1] <= U'z') --b;
      const bool before = s.Start >= 4 && r[s.Start - 1] == U' ' && (b == 0 || r[b - 1] == U' ') &&
                          lowerWord(r, b, s.Start - 1) && !p.IsProtected({b, s.Start});
      int64_t e = s.End + 1;
      while (e < n && r[e] >= U'a' && r[e] <= U'z') ++e;
      const bool after = s.End + 1 < n && r[s.End] == U' ' &&
                         (e == n || r[e] == U' ' || r[e] == U'.' || r[e] == U',') && lowerWord(r, s.End + 1, e) &&
                         !p.IsProtected({s.End, e});
      const std::string word = before ? p.Slice({b, s.Start - 1}) : "";
      const std::string next = after ? p.Slice({s.End + 1, e}) : "";
      if (starts < 2 && before && unique(word + " " + literal)) {
        list.Edits.push_back({.Pid = p.Pid,
                              .Find = word + " " + literal,
                              .Replace = word + " now " + literal,
                              .Comment = "Beside it."});
        ++starts;
        break;
      }
      // A token protected by its shape (an address, a path) takes in the
      // punctuation set right after it, so only the start of one is touched.
      const bool shaped = literal.find_first_of("/@") != std::string::npos;
      if (ends < 2 && after && !shaped && unique(literal + " " + next)) {
        list.Edits.push_back({.Pid = p.Pid, .Find = literal + " " + next, .Replace = literal + ", " + next});
        ++ends;
        break;
      }
      if (marked < 2 && after && unique(next)) {
        list.Comments.push_back({.Pid = p.Pid, .Find = literal, .Text = "Is this right?"});
        list.Formats.push_back({.Pid = p.Pid, .Find = next, .Add = "italic"});
        ++marked;
        break;
      }
    }
  }
  return list;
}

// Where apply must write a record of pid `pid` quoting `find` (once in its
// paragraph as the user extracted it) in the chapter `ch` it writes on:
// the paragraph and the byte offset of the quotation. With `pids`, the map
// of the acceptance `ch` was extracted after, the record's paragraph is
// the one it went to, and the quotation is looked for in the part of a
// merged paragraph that came from it.
struct Landing {
  int64_t pid = 0;
  size_t at = 0;
};
std::optional<Landing> landing(const chapter::Chapter& ch, const std::vector<docx::PidPlace>* pids, int64_t pid,
                               const std::string& find) {
  int64_t now = pid;
  const docx::PidPlace* place = nullptr;
  if (pids) {
    if (pid < 0 || pid >= static_cast<int64_t>(pids->size()) || (*pids)[pid].Pid < 0) return std::nullopt;
    place = &(*pids)[pid];
    now = place->Pid;
  }
  const chapter::Paragraph* p = ch.Para(now);
  if (p == nullptr) return std::nullopt;
  size_t from = 0, to = p->Text.size();
  if (place && place->Joined) {
    const std::u32string r = p->Runes();
    from = base::utf8::Encode(r.substr(0, place->Within.Start)).size();
    to = base::utf8::Encode(r.substr(0, place->Within.End)).size();
  }
  const size_t at = p->Text.find(find, from);
  if (at == std::string::npos || at + find.size() > to) return std::nullopt;
  return Landing{now, at};
}

// The pid map of accepting the tracked changes of `path`.
std::vector<docx::PidPlace> pidMapOf(const std::string& path) {
  auto d = docx::Open(path);
  EXPECT_TRUE(d.ok()) << path;
  if (!d.ok()) return {};
  auto r = docx::AcceptRevisions(**d);
  EXPECT_TRUE(r.ok()) << path;
  return r.ok() ? r->Pids : std::vector<docx::PidPlace>{};
}

// Each edit of `list` that apply did not refuse (`refused` holds their pid
// and quotation) with its landing in `ch`, last place first, so that each
// replacement leaves the places before it where they were. An edit with
// no landing is a test failure.
std::vector<std::pair<chapter::Edit, Landing>> landings(const chapter::Chapter& ch, const chapter::EditList& list,
                                                       const std::vector<std::pair<int64_t, std::string>>& refused,
                                                       const std::vector<docx::PidPlace>* pids) {
  std::vector<std::pair<chapter::Edit, Landing>> out;
  for (const chapter::Edit& e : list.Edits) {
    if (std::find(refused.begin(), refused.end(), std::make_pair(e.Pid, e.Find)) != refused.end()) continue;
    std::optional<Landing> at = landing(ch, pids, e.Pid, e.Find);
    EXPECT_TRUE(at) << "paragraph " << e.Pid << " " << e.Find << ": no place for it";
    if (at) out.emplace_back(e, *at);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return std::make_pair(a.second.pid, a.second.at) > std::make_pair(b.second.pid, b.second.at);
  });
  return out;
}

// `ch` with the edits of `landed` written, each at its landing. Protected
// spans after an edit move with the text; the one it quotes stands where
// the replacement carries it.
chapter::Chapter edited(chapter::Chapter ch, const std::vector<std::pair<chapter::Edit, Landing>>& landed) {
  for (const auto& [e, land] : landed) {
    chapter::Paragraph* found = nullptr;
    for (chapter::Paragraph& p : ch.Paragraphs) {
      if (p.Pid == land.pid) found = &p;
    }
    if (found == nullptr) continue;
    chapter::Paragraph& p = *found;
    const size_t at = land.at;
    const int64_t start = runeCount(p.Text.substr(0, at));
    const int64_t end = start + runeCount(e.Find);
    const int64_t delta = runeCount(e.Replace) - runeCount(e.Find);
    std::vector<chapter::Span> moved;
    for (chapter::Span s : p.Protected) {
      if (s.Start >= end) {
        s.Start += delta;
        s.End += delta;
      } else if (s.Start >= start) {
        const int64_t len = s.Len();
        s.Start = start + runeCount(e.Replace.substr(0, e.Replace.find(p.Slice(s))));
        s.End = s.Start + len;
      }
      moved.push_back(s);
    }
    p.Text.replace(at, e.Find.size(), e.Replace);
    p.Protected = moved;
  }
  return ch;
}

// The text of each body paragraph of `path` as its runs hold it, white
// space exactly as written (the text view collapses it): its tracked
// changes accepted when `accept`, else rejected (inserted text left out,
// deleted text read).
std::vector<std::string> runTexts(const std::string& path, bool accept) {
  std::vector<std::string> out;
  auto d = docx::Open(path);
  EXPECT_TRUE(d.ok()) << path;
  if (!d.ok()) return out;
  if (accept) EXPECT_TRUE(docx::AcceptRevisions(**d).ok());
  for (const docx::ParagraphXML& p : (*d)->BodyParagraphs()) {
    std::string text;
    const char* runs = accept ? ".//*[local-name()='t' or local-name()='tab']"
                              : ".//*[((local-name()='t' or local-name()='tab') and not(ancestor::*[local-name()='ins'])) "
                                "or local-name()='delText']";
    for (const pugi::xpath_node& x : p.el.select_nodes(runs)) {
      const pugi::xml_node n = x.node();
      const std::string_view name = n.name();
      text += name.ends_with(":tab") || name == "tab" ? std::string("\t") : std::string(n.text().get());
    }
    out.push_back(text);
  }
  return out;
}

// ---- What the spacing repair, acceptance, the writers and the style pass
// must leave alone, read independently of them ----

// The name of `n` without the main prefix, "" for any other name.
std::string_view wordName(pugi::xml_node n) {
  const std::string_view name = n.name();
  return name.starts_with("w:") ? name.substr(2) : std::string_view();
}

// The first child w:`local` of `n`, or a null node.
pugi::xml_node wordChild(pugi::xml_node n, std::string_view local) {
  for (pugi::xml_node c : n.children()) {
    if (wordName(c) == local) return c;
  }
  return {};
}

std::string wordAttr(pugi::xml_node n, const char* key) { return n.attribute((std::string("w:") + key).c_str()).value(); }

// A part of the package at `path`, parsed, or an empty tree.
struct PartTree {
  pugi::xml_document doc;
  pugi::xml_node root() const { return doc.document_element(); }
};
std::unique_ptr<PartTree> partTree(const std::string& path, const std::string& name) {
  auto t = std::make_unique<PartTree>();
  auto bytes = base::ReadFile(path);
  if (!bytes.ok()) return t;
  auto dir = docx::zip::ReadDirectory(*bytes);
  if (!dir.ok()) return t;
  for (const docx::zip::Entry& e : *dir) {
    if (e.header.name != name) continue;
    if (auto xml = docx::zip::Extract(*bytes, e); xml.ok()) t->doc.load_buffer(xml->data(), xml->size());
  }
  return t;
}

// What the style sheet and the numbering part say, read plainly: the
// paragraph styles set in a monospace face (their own w:rFonts, their
// w:basedOn's, or the document defaults'), what the paragraph styles that
// number or bullet show (a w:numPr of their own or their w:basedOn's, a
// w:numId "0" ending the chain), the character styles in a monospace
// face, and the number format of each list's levels ("none" for a level
// whose text is blank and that draws no picture bullet).
struct Sheet {
  std::set<std::string> monoParagraph, monoCharacter;
  std::map<std::string, std::string> listParagraph;  // style -> "bullet" or "number"
  std::map<std::string, std::map<std::string, std::string>> formats;  // by list id, then level
  std::string defaultParagraph;
  bool monoDefaults = false;

  // What Word shows for list `numId` at `level`: "bullet", "number", or
  // nothing for a list the numbering part does not define or a level
  // whose format is "none" (a level without one is numbered).
  std::string shows(const std::string& numId, std::string level) const {
    if (level.empty()) level = "0";
    auto list = formats.find(numId);
    if (numId == "0" || list == formats.end()) return "";
    auto lvl = list->second.find(level);
    if (lvl == list->second.end()) return "number";
    return lvl->second == "none" ? "" : lvl->second == "bullet" ? "bullet" : "number";
  }

  // What a paragraph of `style` shows through its style (the default
  // style standing for none or an unknown one).
  std::string styleList(const std::string& style) const {
    auto it = listParagraph.find(style);
    if (it == listParagraph.end() && !paragraphStyles.count(style)) it = listParagraph.find(defaultParagraph);
    return it == listParagraph.end() ? "" : it->second;
  }
  std::set<std::string> paragraphStyles;

  bool monospacedStyle(const std::string& style) const {
    const std::string& id = style.empty() ? defaultParagraph : style;
    return monoParagraph.count(id) || (id.empty() && monoDefaults);
  }
};

std::optional<bool> monoFace(pugi::xml_node rPr) {
  pugi::xml_node f = wordChild(rPr, "rFonts");
  const std::string faces = wordAttr(f, "ascii") + " " + wordAttr(f, "hAnsi");
  if (!wordAttr(f, "asciiTheme").empty() || !wordAttr(f, "hAnsiTheme").empty()) return false;
  if (faces == " ") return std::nullopt;
  return docx::isMonospaceFont(faces);
}

Sheet sheetOf(const std::string& path) {
  Sheet s;
  const auto styles = partTree(path, "word/styles.xml");
  const auto numbering = partTree(path, "word/numbering.xml");
  std::map<std::string, std::map<std::string, std::string>> abstract;
  auto levelsOf = [](pugi::xml_node n, std::map<std::string, std::string>& out) {
    for (pugi::xml_node l : n.children()) {
      if (wordName(l) != "lvl") continue;
      pugi::xml_node text = wordChild(l, "lvlText");
      const bool blank = text && wordAttr(text, "val").find_first_not_of(" \t\u00a0") == std::string::npos &&
                         !wordChild(l, "lvlPicBulletId");
      out[wordAttr(l, "ilvl")] = blank ? "none" : wordAttr(wordChild(l, "numFmt"), "val");
    }
  };
  for (pugi::xml_node n : numbering->root().children()) {
    if (wordName(n) == "abstractNum") levelsOf(n, abstract[wordAttr(n, "abstractNumId")]);
  }
  for (pugi::xml_node n : numbering->root().children()) {
    if (wordName(n) != "num") continue;
    std::map<std::string, std::string>& levels = s.formats[wordAttr(n, "numId")];
    levels = abstract[wordAttr(wordChild(n, "abstractNumId"), "val")];
    for (pugi::xml_node o : n.children()) {
      if (wordName(o) == "lvlOverride") levelsOf(o, levels);
    }
  }
  const pugi::xml_node root = styles->root();
  s.monoDefaults = monoFace(wordChild(wordChild(wordChild(root, "docDefaults"), "rPrDefault"), "rPr")).value_or(false);
  std::map<std::string, pugi::xml_node> paragraph;
  for (pugi::xml_node st : root.children()) {
    if (wordName(st) != "style") continue;
    const std::string type = wordAttr(st, "type"), id = wordAttr(st, "styleId");
    if (type == "character" && (docx::IsCodeStyleName(id) || monoFace(wordChild(st, "rPr")).value_or(false))) {
      s.monoCharacter.insert(id);
    }
    if (!type.empty() && type != "paragraph") continue;
    paragraph[id] = st;
    s.paragraphStyles.insert(id);
    if (s.defaultParagraph.empty() && wordAttr(st, "default") == "1") s.defaultParagraph = id;
  }
  for (const auto& [id, node] : paragraph) {
    std::optional<bool> face;
    std::optional<std::string> listed;
    std::set<std::string> seen;
    for (pugi::xml_node st = node; st && seen.insert(wordAttr(st, "styleId")).second;) {
      if (!face) face = monoFace(wordChild(st, "rPr"));
      if (!listed) {
        pugi::xml_node numPr = wordChild(wordChild(st, "pPr"), "numPr");
        if (const std::string numId = wordAttr(wordChild(numPr, "numId"), "val"); !numId.empty()) {
          listed = s.shows(numId, wordAttr(wordChild(numPr, "ilvl"), "val"));
        }
      }
      auto next = paragraph.find(wordAttr(wordChild(st, "basedOn"), "val"));
      st = next == paragraph.end() ? pugi::xml_node() : next->second;
    }
    if (face.value_or(s.monoDefaults)) s.monoParagraph.insert(id);
    if (!listed.value_or("").empty()) s.listParagraph[id] = *listed;
  }
  return s;
}

// The run properties that show on the page; two runs whose lists match
// look alike.
const std::set<std::string, std::less<>> kShown = {
    "rStyle", "rFonts", "b",  "i",  "caps",      "smallCaps", "strike", "dstrike", "outline", "shadow",
    "emboss", "imprint", "vanish", "color", "spacing", "w", "sz", "highlight", "u", "effect", "bdr", "shd",
    "vertAlign", "position", "em"};
const std::set<std::string, std::less<>> kToggle = {"b",      "i",      "caps",    "smallCaps", "strike", "dstrike",
                                                    "outline", "shadow", "emboss", "imprint",   "vanish"};

std::string lookOf(pugi::xml_node rPr) {
  std::vector<std::string> parts;
  for (pugi::xml_node e : rPr.children()) {
    const std::string_view name = wordName(e);
    if (!kShown.count(name)) continue;
    std::string part(name);
    if (kToggle.count(name)) {
      const std::string v = wordAttr(e, "val");
      if (v == "0" || v == "false" || v == "off") continue;
    } else {
      for (pugi::xml_attribute a : e.attributes()) {
        const std::string_view k = a.name();
        if (!k.starts_with("w:")) continue;
        if (name == "rFonts" && k != "w:ascii" && k != "w:hAnsi" && k != "w:asciiTheme" && k != "w:hAnsiTheme") continue;
        part += std::string(" ") + a.name() + "=" + a.value();
      }
    }
    parts.push_back(part);
  }
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (const std::string& p : parts) out += p + "|";
  return out;
}

// One run of a paragraph as its tracked changes rejected leave it.
struct ReadRun {
  std::string text;
  int64_t at = 0;  // its first byte in the paragraph's text
  std::string look;
  bool code = false;    // in a monospace face or a code character style
  bool aside = false;   // in a link or a field result, which the repair never reads as its text
  bool draws = false;   // underlined, struck, highlighted, shaded or bordered: its spaces show
};

// Whether run properties `rPr` draw on a space, by the run's own
// properties.
bool drawsOnSpaces(pugi::xml_node rPr) {
  for (pugi::xml_node e : rPr.children()) {
    const std::string_view name = wordName(e);
    const std::string v = wordAttr(e, "val");
    if ((name == "strike" || name == "dstrike") && v != "0" && v != "false" && v != "off") return true;
    if (name == "u" && v == "words") continue;
    if ((name == "u" || name == "highlight" || name == "bdr") && !v.empty() && v != "none" && v != "nil") return true;
    const std::string fill = wordAttr(e, "fill");
    if (name == "shd" && !fill.empty() && fill != "auto" && fill != "FFFFFF") return true;
  }
  return false;
}

// One body paragraph with every tracked change rejected: inserted text
// and paragraph marks undone (an inserted mark joins the paragraph to the
// next), deleted text back, white space as written.
struct ReadParagraph {
  std::string text;
  std::vector<ReadRun> runs;
  bool monospaced = false;  // by its style, or every run with text
  std::string list;         // "bullet" or "number" when Word shows one (for one of the paragraphs joined into it)
  std::string style;        // its style id, when it stands alone
  int64_t table = 0;        // the innermost table holding it, numbered from 1; 0 outside tables
  std::vector<int64_t> pids;  // the paragraphs joined into it
};

std::vector<ReadParagraph> rejectedParagraphs(const std::string& path, bool accept) {
  std::vector<ReadParagraph> out;
  auto d = docx::Open(path);
  EXPECT_TRUE(d.ok()) << path;
  if (!d.ok()) return out;
  // Acceptance leaves the style sheet and the numbering as they are.
  if (accept) EXPECT_TRUE(docx::AcceptRevisions(**d).ok());
  const Sheet sheet = sheetOf(path);
  std::vector<int> fields;  // complex fields open: 0 in their code, 1 in their result
  std::map<const void*, int64_t> tables;  // w:tbl element -> its number
  bool joinNext = false;
  for (const docx::ParagraphXML& p : (*d)->BodyParagraphs()) {
    ReadParagraph para;
    para.pids = {p.Index};
    pugi::xml_node pPr = wordChild(p.el, "pPr");
    const std::string style = wordAttr(wordChild(pPr, "pStyle"), "val");
    if (pugi::xml_node numPr = wordChild(pPr, "numPr")) {
      const std::string numId = wordAttr(wordChild(numPr, "numId"), "val");
      para.list = numId.empty() ? sheet.styleList(style)
                                : sheet.shows(numId, wordAttr(wordChild(numPr, "ilvl"), "val"));
    } else {
      para.list = sheet.styleList(style);
    }
    para.style = style;
    if (p.Cell) {
      pugi::xml_node tbl = p.el.parent();
      while (tbl && wordName(tbl) != "tbl") tbl = tbl.parent();
      if (tbl) para.table = tables.emplace(tbl.internal_object(), int64_t(tables.size()) + 1).first->second;
    }
    bool allCode = true, anyText = false;
    // Depth first, a nested paragraph left to its own turn.
    std::function<void(pugi::xml_node, bool, bool)> walk = [&](pugi::xml_node n, bool inserted, bool aside) {
      for (pugi::xml_node c : n.children()) {
        const std::string_view name = wordName(c);
        if (name == "p" || name == "pPr") continue;
        if (name != "r") {
          walk(c, inserted || name == "ins" || name == "moveTo", aside || name == "hyperlink" || name == "fldSimple");
          continue;
        }
        pugi::xml_node rPr = wordChild(c, "rPr");
        // Rejected, a run reads in its formatting before the change.
        if (pugi::xml_node change = wordChild(rPr, "rPrChange")) rPr = wordChild(change, "rPr");
        ReadRun run;
        run.at = int64_t(para.text.size());
        run.look = lookOf(rPr);
        run.draws = drawsOnSpaces(rPr);
        run.code =
            monoFace(rPr).value_or(false) || sheet.monoCharacter.count(wordAttr(wordChild(rPr, "rStyle"), "val")) > 0;
        for (pugi::xml_node t : c.children()) {
          const std::string_view tn = wordName(t);
          if (tn == "fldChar") {
            const std::string type = wordAttr(t, "fldCharType");
            if (type == "begin") fields.push_back(0);
            if (type == "separate" && !fields.empty()) fields.back() = 1;
            if (type == "end" && !fields.empty()) fields.pop_back();
          }
          if (inserted) continue;
          const bool text = tn == "t" || tn == "delText" || tn == "tab";
          if (text && run.text.empty()) run.aside = aside || std::find(fields.begin(), fields.end(), 1) != fields.end();
          if (tn == "t" || tn == "delText") run.text += t.text().get();
          if (tn == "tab") run.text += "\t";
        }
        if (run.text.empty()) continue;
        para.text += run.text;
        if (run.text.find_first_not_of(" \t\u00a0") != std::string::npos) {
          anyText = true;
          allCode = allCode && run.code;
        }
        para.runs.push_back(std::move(run));
      }
    };
    walk(p.el, false, false);
    para.monospaced = sheet.monospacedStyle(style) || docx::IsCodeStyleName(style) || (anyText && allCode);
    if (joinNext) {
      ReadParagraph& into = out.back();
      for (ReadRun& r : para.runs) r.at += int64_t(into.text.size());
      into.text += para.text;
      into.runs.insert(into.runs.end(), para.runs.begin(), para.runs.end());
      if (into.list.empty()) into.list = para.list;
      into.style.clear();
      into.table = 0;
      into.monospaced = into.monospaced && para.monospaced;
      into.pids.push_back(p.Index);
    } else {
      out.push_back(std::move(para));
    }
    pugi::xml_node mark = wordChild(pPr, "rPr");
    joinNext = wordChild(mark, "ins") || wordChild(mark, "moveTo");
  }
  return out;
}

// The untracked text of `got` (an output read with its changes rejected)
// against `want` (what the author wrote): a paragraph in a monospace face
// reads exactly as it did, and in every other paragraph each run set apart
// by its formatting (a look other than the one most of the paragraph's own
// text has, where code, links and field results do not vote; code, links
// and field results themselves) reads as it did, and so does the white
// space either side of it. One line per difference.
std::vector<std::string> literalChanges(const std::vector<ReadParagraph>& want, const std::vector<ReadParagraph>& got) {
  std::vector<std::string> out;
  if (want.size() != got.size()) {
    return {"rejected, the output has " + std::to_string(got.size()) + " paragraphs, the input " +
            std::to_string(want.size())};
  }
  for (size_t i = 0; i < want.size(); ++i) {
    const ReadParagraph& w = want[i];
    const std::string& text = got[i].text;
    if (w.monospaced) {
      if (text != w.text) out.push_back("paragraph " + std::to_string(i) + " (monospaced) " + w.text + " -> " + text);
      continue;
    }
    std::map<std::string, int64_t> votes;
    for (const ReadRun& r : w.runs) {
      if (!r.code && !r.aside) votes[r.look] += int64_t(r.text.size());
    }
    std::string ordinary;
    int64_t most = -1;
    for (const ReadRun& r : w.runs) {  // the first met of equals
      if (!r.code && !r.aside && votes[r.look] > most) most = votes[r.look], ordinary = r.look;
    }
    size_t from = 0;
    for (const ReadRun& r : w.runs) {
      if (!r.code && !r.aside && r.look == ordinary) continue;
      std::string literal = r.text;
      const size_t start = size_t(r.at), end = start + r.text.size();
      const size_t lead = start > 0 && w.text[start - 1] == ' ' ? 1 : 0;
      if (lead) literal = " " + literal;
      if (end < w.text.size() && w.text[end] == ' ') literal += " ";
      const size_t at = text.find(literal, from);
      if (at == std::string::npos) {
        out.push_back("paragraph " + std::to_string(i) + ": \"" + literal + "\", set apart in \"" + w.text +
                      "\", is gone from \"" + text + "\"");
        continue;
      }
      // The next literal may open on this run's last character (a space).
      from = at + lead + r.text.size() - 1;
    }
  }
  return out;
}

// The bookmarks of the main document part of `path` (accepted by the
// program when `accept`) whose start and end are not one each.
std::set<std::string> unpairedBookmarks(const std::string& path, bool accept) {
  std::set<std::string> out;
  auto d = docx::Open(path);
  EXPECT_TRUE(d.ok()) << path;
  if (!d.ok()) return out;
  if (accept) EXPECT_TRUE(docx::AcceptRevisions(**d).ok());
  const auto xml = docx::testdoc::PartXML(**d, "word/document.xml");
  if (!xml) return out;
  pugi::xml_document tree;
  tree.load_buffer(xml->data(), xml->size());
  std::map<std::string, std::pair<int, int>> marks;
  for (pugi::xml_node n = tree.document_element(); n; n = docx::xml::Next(n, tree.document_element())) {
    if (wordName(n) == "bookmarkStart") ++marks[wordAttr(n, "id")].first;
    if (wordName(n) == "bookmarkEnd") ++marks[wordAttr(n, "id")].second;
  }
  for (const auto& [id, counts] : marks) {
    if (counts.first != 1 || counts.second != 1) {
      out.insert("bookmark " + id + " (" + std::to_string(counts.first) + " starts, " + std::to_string(counts.second) +
                 " ends)");
    }
  }
  return out;
}

// The revision elements of the program's run (author `author`) that stand
// inside a field result in the main document part of `path`: between a
// complex field's separate and end characters, or inside a w:fldSimple.
std::vector<std::string> revisionsInFieldResults(const std::string& path, const std::string& author) {
  std::vector<std::string> out;
  const auto part = partTree(path, "word/document.xml");
  const pugi::xml_node root = part->root();
  static const std::set<std::string, std::less<>> revisions = {"ins", "del", "moveFrom", "moveTo", "rPrChange"};
  std::vector<int> fields;  // 0 in a field's code, 1 in its result
  std::function<void(pugi::xml_node, bool)> walk = [&](pugi::xml_node n, bool simple) {
    for (pugi::xml_node c : n.children()) {
      const std::string_view name = wordName(c);
      if (name == "fldChar") {
        const std::string type = wordAttr(c, "fldCharType");
        if (type == "begin") fields.push_back(0);
        if (type == "separate" && !fields.empty()) fields.back() = 1;
        if (type == "end" && !fields.empty()) fields.pop_back();
      }
      const bool inResult = simple || std::find(fields.begin(), fields.end(), 1) != fields.end();
      if (revisions.count(name) && wordAttr(c, "author") == author && inResult) {
        std::string text;
        for (pugi::xml_node t = c; t; t = docx::xml::Next(t, c)) {
          if (wordName(t) == "t" || wordName(t) == "delText") text += t.text().get();
        }
        out.push_back(std::string(c.name()) + " " + wordAttr(c, "id") + " \"" + text + "\"");
      }
      walk(c, simple || name == "fldSimple");
    }
  };
  walk(root, false);
  return out;
}

// The paragraphs Word lists otherwise in `got` than in `want` (both read
// rejected, so paragraph for paragraph): a bullet or number lost or
// changed for the other, or one added where Word showed none.
std::vector<std::string> listChanges(const std::vector<ReadParagraph>& want, const std::vector<ReadParagraph>& got) {
  std::vector<std::string> out;
  auto shown = [](const std::string& kind) { return kind.empty() ? std::string("nothing") : kind; };
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    if (want[i].list == got[i].list) continue;
    out.push_back("paragraph " + std::to_string(i) + " showed " + shown(want[i].list) + ", now " +
                  shown(got[i].list) + ": " + want[i].text);
  }
  return out;
}

// The tables of `got` that the run restyled (some cell paragraph's style
// differs from `want`'s) whose cells do not all end in one style; code,
// which keeps its face, aside.
std::vector<std::string> tablesInTwoFaces(const std::vector<ReadParagraph>& want,
                                          const std::vector<ReadParagraph>& got) {
  std::map<int64_t, std::set<std::string>> styles;
  std::set<int64_t> restyled;
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    if (got[i].table == 0) continue;
    if (got[i].style != want[i].style) restyled.insert(got[i].table);
    if (!want[i].monospaced) styles[got[i].table].insert(got[i].style);
  }
  std::vector<std::string> out;
  for (int64_t t : restyled) {
    if (styles[t].size() < 2) continue;
    std::string names;
    for (const std::string& st : styles[t]) names += " \"" + st + "\"";
    out.push_back("table " + std::to_string(t) + " ends in" + names);
  }
  return out;
}

// The untracked changes of `got` against `want` (both read rejected,
// paragraph for paragraph) that no repair may make, whatever it judges:
// any change to a paragraph that `ch`, the chapter apply worked on, reads
// as code or not editable or places in a table cell; a run of three or
// more spaces shortened or gone; and a space gone from a run that draws on
// its spaces. One line per difference.
std::vector<std::string> layoutChanges(const std::vector<ReadParagraph>& want, const std::vector<ReadParagraph>& got,
                                       const chapter::Chapter& ch) {
  std::vector<std::string> out;
  auto longRuns = [](const std::string& text) {
    std::vector<size_t> runs;
    for (size_t i = 0; i < text.size();) {
      const size_t j = text.find_first_not_of(' ', i);
      const size_t end = j == std::string::npos ? text.size() : j;
      if (end - i >= 3) runs.push_back(end - i);
      i = end == i ? i + 1 : end;
    }
    return runs;
  };
  auto drawnSpaces = [](const ReadParagraph& p) {
    size_t n = 0;
    for (const ReadRun& r : p.runs) n += r.draws ? size_t(std::count(r.text.begin(), r.text.end(), ' ')) : 0;
    return n;
  };
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    const std::string where = "paragraph " + std::to_string(i) + " ";
    bool fixed = false;
    for (int64_t pid : want[i].pids) {
      if (pid < 0 || size_t(pid) >= ch.Paragraphs.size()) continue;
      const chapter::Paragraph& p = ch.Paragraphs[size_t(pid)];
      fixed = fixed || p.Tag == "CODE" || !p.Editable || p.Cell.has_value();
    }
    if (fixed && want[i].text != got[i].text) {
      out.push_back(where + "(code, not editable or in a table) \"" + want[i].text + "\" -> \"" + got[i].text + "\"");
    }
    if (longRuns(want[i].text) != longRuns(got[i].text)) {
      out.push_back(where + "lost spaces of a run of three or more: \"" + want[i].text + "\" -> \"" + got[i].text + "\"");
    }
    if (drawnSpaces(want[i]) != drawnSpaces(got[i])) {
      out.push_back(where + "lost underlined, struck or shaded spaces: \"" + want[i].text + "\"");
    }
  }
  return out;
}

std::string lines(const std::vector<std::string>& v) {
  std::string out;
  for (size_t i = 0; i < v.size() && i < 20; ++i) out += "\n  " + v[i];
  if (v.size() > 20) out += "\n  ...and " + std::to_string(v.size() - 20) + " more";
  return out;
}

// One way of running apply over a document.
struct Mode {
  std::string name;
  Args flags;
  // What rejecting every change should give back: the input with its own
  // changes rejected ("reject") or accepted ("accept").
  std::string original;
  // Whether pandoc's reading of code still compares: not once the house
  // styles have restyled it.
  bool literals = true;
  chapter::EditList edits;
};

std::vector<Mode> modesFor(const std::string& doc) {
  const bool pending = holdsRevisions(doc);
  Mode mechanical{"mechanical", {"--mechanical"}, "reject"};
  Mode styles{"styles", {"--mechanical", "--styles"}, "reject", false};
  // The small edit list alone: no other pass changes the text.
  Mode beside{"edits", {}, "reject"};
  if (pending) {
    mechanical.flags.push_back("--layer");
    styles.flags.push_back("--accept");
    styles.original = "accept";
    beside.flags.push_back("--accept");
    beside.original = "accept";
  }
  // Written against the document as the user extracts it, before its
  // changes are accepted: --accept carries the pids over.
  if (auto ch = chapterOf(doc, false)) beside.edits = besideLiterals(*ch);
  return {mechanical, styles, beside};
}

class RoundTrip : public clitest::Captured {
 protected:
  // Runs apply over `doc` in `mode`; the output's path, empty when the run
  // failed. `report` gets the JSON report.
  std::string applyTo(const std::string& doc, const Mode& mode, base::json::Json* report = nullptr) {
    const std::string in = copy(doc, caseName(doc) + ".docx");
    const std::string o = path(caseName(doc) + "-" + mode.name + ".docx");
    auto list = base::json::Encode(chapter::ToJSON(mode.edits));
    EXPECT_TRUE(list.ok());
    const std::string edits = write("edits.json", list.ok() ? *list : "");
    Args args = {"apply", "-i", in, "-o", o, "--edits", edits, "--json"};
    args.insert(args.end(), mode.flags.begin(), mode.flags.end());
    const int code = run(args);
    // A refused edit exits 1 and writes the rest.
    EXPECT_TRUE(code == 0 || code == 1) << mode.name << " exit " << code << ": " << err.str();
    if (report) {
      auto rep = base::json::Parse(out.str());
      EXPECT_TRUE(rep.ok()) << out.str();
      if (rep.ok()) *report = *rep;
    }
    return fs::exists(o) ? o : "";
  }
};

class RoundTripDocument : public RoundTrip, public ::testing::WithParamInterface<std::string> {};

TEST_P(RoundTripDocument, RejectingEveryChangeGivesBackTheAuthorsDocument) {
  // Without pandoc (or with real clients off) the program's own readings
  // are still checked.
  const bool pandoc = docx::testdoc::HaveTool("pandoc");
  const std::string& doc = GetParam();
  const std::vector<std::string> inputRepeats = repeatedIds(doc);
  const Reading inAccepted = pandoc ? pandocReading(doc, "accept") : Reading{};
  const Reading inRejected = pandoc ? pandocReading(doc, "reject") : Reading{};
  const std::map<std::string, int> inElements = acceptedElements(doc);
  std::optional<std::vector<std::string>> inLiterals;
  if (auto ch = chapterOf(doc, true)) inLiterals = literals(*ch);
  const std::vector<ReadParagraph> inRead[2] = {rejectedParagraphs(doc, false), rejectedParagraphs(doc, true)};
  const std::set<std::string> inUnpaired = unpairedBookmarks(doc, false);
  const int inEmptyLinks = emptyLinks(doc);
  for (const Mode& mode : modesFor(doc)) {
    SCOPED_TRACE(mode.name);
    base::json::Json report;
    const std::string o = applyTo(doc, mode, &report);
    ASSERT_FALSE(o.empty()) << "no output written";
    // accept leaves no part of the output holding a tracked change.
    const std::string settled = path(caseName(doc) + "-" + mode.name + "-accepted.docx");
    EXPECT_EQ(run({"accept", "-i", o, "-o", settled}), 0) << err.str();
    const std::vector<std::string> left = revisionsIn(settled);
    EXPECT_TRUE(left.empty()) << "tracked changes left after accept:" << lines(left);
    for (const std::string& id : repeatedIds(o)) {
      EXPECT_NE(std::find(inputRepeats.begin(), inputRepeats.end(), id), inputRepeats.end()) << "id " << id;
    }
    // Every id is one Word reads.
    EXPECT_TRUE(idsPast32Bits(o).empty()) << "ids past 32 bits:" << lines(idsPast32Bits(o));
    // Every link keeps its text once accepted.
    EXPECT_LE(emptyLinks(o), inEmptyLinks);
    // The untracked text: no repair inside text set apart by its
    // formatting or in a monospaced paragraph.
    const std::vector<ReadParagraph>& inParas = inRead[mode.original == "accept" ? 1 : 0];
    const std::vector<ReadParagraph> outParas = rejectedParagraphs(o, false);
    const std::vector<std::string> changed = literalChanges(inParas, outParas);
    EXPECT_TRUE(changed.empty()) << "untracked changes to literals:" << lines(changed);
    // Bookmarks keep both ends, as written and once accepted.
    for (const bool accept : {false, true}) {
      for (const std::string& b : unpairedBookmarks(o, accept)) {
        EXPECT_TRUE(inUnpaired.count(b)) << (accept ? "accepted: " : "") << b;
      }
    }
    // No change of this run inside a field result.
    const std::vector<std::string> inFields = revisionsInFieldResults(o, "Tovrel CE");
    EXPECT_TRUE(inFields.empty()) << "revisions inside field results:" << lines(inFields);
    // What Word numbered or bulleted stays a list item of its kind, and
    // nothing else becomes one.
    const std::vector<std::string> relisted = listChanges(inParas, outParas);
    EXPECT_TRUE(relisted.empty()) << "listed otherwise:" << lines(relisted);
    // A restyled table ends in one face.
    const std::vector<std::string> faces = tablesInTwoFaces(inParas, outParas);
    EXPECT_TRUE(faces.empty()) << "tables in more than one style:" << lines(faces);
    // Nor any untracked change to code, tables, layout or drawn spaces.
    if (const auto worked = chapterOf(doc, mode.original == "accept")) {
      const std::vector<std::string> layout = layoutChanges(inParas, outParas, *worked);
      EXPECT_TRUE(layout.empty()) << "untracked changes to what is not prose:" << lines(layout);
    }
    const Reading& original = mode.original == "accept" ? inAccepted : inRejected;
    const Reading rejected = pandoc ? pandocReading(o, "reject") : Reading{};
    const Reading accepted = pandoc ? pandocReading(o, "accept") : Reading{};
    if (pandoc && mode.literals) {
      EXPECT_EQ(rejected.text, original.text);
      EXPECT_EQ(rejected.counts, original.counts);
      EXPECT_EQ(accepted.counts, inAccepted.counts);
      // Code is a literal: accepted too, each span reads as it was.
      EXPECT_EQ(accepted.elements, inAccepted.elements);
    } else if (pandoc) {
      EXPECT_EQ(rejected.prose, original.prose);
      EXPECT_EQ(rejected.proseCounts, original.proseCounts);
      EXPECT_EQ(accepted.proseCounts, inAccepted.proseCounts);
      EXPECT_EQ(accepted.proseElements, inAccepted.proseElements);
    }
    EXPECT_EQ(acceptedElements(o), inElements);
    // No fix, repair or restyle changes a literal: accepted, the protected
    // texts are the input's, in order.
    if (inLiterals && mode.name != "edits") {
      const auto got = chapterOf(o, true);
      ASSERT_TRUE(got);
      EXPECT_EQ(literals(*got), *inLiterals);
    }
    if (mode.name != "edits") continue;
    // The program's own accepted reading: the edited words changed, each
    // protected span the same text, moved only by the edits before it.
    std::vector<std::pair<int64_t, std::string>> refused;
    for (const auto& r : report["rejected"]) {
      refused.emplace_back(r["edit"]["pid"].get<int64_t>(), r["edit"]["find"].get<std::string>());
    }
    // The list is made to pass: every edit, comment and format is written.
    EXPECT_TRUE(refused.empty()) << report.dump();
    EXPECT_TRUE(report["commentsRejected"].empty()) << report.dump();
    EXPECT_TRUE(report["formatsRejected"].empty()) << report.dump();
    const auto carried = std::count_if(mode.edits.Edits.begin(), mode.edits.Edits.end(),
                                       [](const chapter::Edit& e) { return !e.Comment.empty(); });
    EXPECT_EQ(report.value("commentsApplied", 0), carried + static_cast<int64_t>(mode.edits.Comments.size()));
    EXPECT_EQ(report.value("formatsApplied", 0), static_cast<int64_t>(mode.edits.Formats.size()));
    const bool acceptedFirst = mode.original == "accept";
    const auto want = chapterOf(doc, acceptedFirst);
    const auto got = chapterOf(o, true);
    ASSERT_TRUE(want && got);
    // Every record lands in the paragraph it named, in the part of it that
    // came from that paragraph when --accept merged paragraphs.
    const std::vector<docx::PidPlace> pids = acceptedFirst ? pidMapOf(doc) : std::vector<docx::PidPlace>{};
    const std::vector<docx::PidPlace>* map = acceptedFirst ? &pids : nullptr;
    const auto landed = landings(*want, mode.edits, refused, map);
    for (const chapter::Comment& c : mode.edits.Comments) {
      EXPECT_TRUE(landing(*want, map, c.Pid, c.Find)) << "comment on paragraph " << c.Pid << ": no place for it";
    }
    for (const chapter::Format& f : mode.edits.Formats) {
      EXPECT_TRUE(landing(*want, map, f.Pid, f.Find)) << "format on paragraph " << f.Pid << ": no place for it";
    }
    const chapter::Chapter expected = edited(*want, landed);
    ASSERT_EQ(got->Paragraphs.size(), expected.Paragraphs.size());
    for (size_t i = 0; i < expected.Paragraphs.size(); ++i) {
      EXPECT_EQ(got->Paragraphs[i].Text, expected.Paragraphs[i].Text) << "paragraph " << i;
      EXPECT_EQ(got->Paragraphs[i].Protected, expected.Paragraphs[i].Protected) << "paragraph " << i;
    }
    // And in the runs themselves, white space included: each edit's
    // replacement stands exactly where its quotation stood.
    std::vector<std::string> runsWanted = runTexts(doc, mode.original == "accept");
    const std::vector<std::string> runsGot = runTexts(o, true);
    for (const auto& [e, land] : landed) {
      ASSERT_LT(static_cast<size_t>(land.pid), runsWanted.size());
      std::string& text = runsWanted[land.pid];
      // The runs hold the quotation as often before its place as the text
      // view does.
      const std::string& view = want->Paragraphs[land.pid].Text;
      const size_t before = occurrences(view.substr(0, land.at + e.Find.size()), e.Find);
      size_t at = text.find(e.Find);
      for (size_t k = 1; k < before && at != std::string::npos; ++k) at = text.find(e.Find, at + 1);
      ASSERT_NE(at, std::string::npos) << "paragraph " << land.pid << " " << e.Find;
      text.replace(at, e.Find.size(), e.Replace);
    }
    ASSERT_EQ(runsGot.size(), runsWanted.size());
    for (size_t i = 0; i < runsWanted.size(); ++i) EXPECT_EQ(runsGot[i], runsWanted[i]) << "paragraph " << i;
    // Rejected, the runs read as they came.
    const std::vector<std::string> runsBefore = runTexts(doc, mode.original == "accept");
    const std::vector<std::string> runsRejected = runTexts(o, false);
    ASSERT_EQ(runsRejected.size(), runsBefore.size());
    for (size_t i = 0; i < runsBefore.size(); ++i) EXPECT_EQ(runsRejected[i], runsBefore[i]) << "paragraph " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Real, RoundTripDocument, ::testing::ValuesIn(realDocuments()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return caseName(info.param); });

// A quotation that starts or ends with a space covers that space: the
// change replaces it together with the words, so the replacement's own
// spaces are the only ones left ("with " to "with care " reads "with care
// apt", not "with care  apt"; " wait" to ", then wait" reads "and, then
// wait", not "and , then wait").
TEST_F(RoundTrip, AQuotationsEdgeSpacesAreReplacedWithIt) {
  const std::string in = write(
      "in.docx", docx::testdoc::Package(docx::testdoc::MainPart(
                     "<w:p><w:r><w:t>Install the package with apt and wait.</w:t></w:r></w:p>")));
  const std::string o = path("out.docx");
  const std::string edits = write("edits.json",
                                  "{\"edits\": [{\"pid\": 0, \"find\": \"with \", \"replace\": \"with care \"}, "
                                  "{\"pid\": 0, \"find\": \" wait\", \"replace\": \", then wait\"}]}");
  EXPECT_EQ(run({"apply", "-i", in, "-o", o, "--edits", edits}), 0) << err.str();
  EXPECT_EQ(runTexts(o, true), std::vector<std::string>{"Install the package with care apt and, then wait."});
  EXPECT_EQ(runTexts(o, false), std::vector<std::string>{"Install the package with apt and wait."});
}

// LibreOffice opens every output of the round trip, in one start.
TEST_F(RoundTrip, LibreOfficeConvertsEveryOutput) {
  if (!docx::testdoc::HaveTool("soffice")) {
    GTEST_SKIP() << "soffice is not installed: LibreOffice conversion of the round trip not checked";
  }
  std::vector<std::string> outputs;
  for (const std::string& doc : realDocuments()) {
    for (const Mode& mode : modesFor(doc)) {
      SCOPED_TRACE(doc + " " + mode.name);
      const std::string o = applyTo(doc, mode);
      if (!o.empty()) outputs.push_back(o);
    }
  }
  std::string files, log;
  for (const std::string& o : outputs) files += " '" + o + "'";
  ASSERT_TRUE(docx::testdoc::OfficeConvert(files, "txt", dir().string(), dir().string() + "/lo", log)) << log;
  for (const std::string& o : outputs) {
    const fs::path txt = dir() / "lo" / (fs::path(o).stem().string() + ".txt");
    EXPECT_TRUE(fs::exists(txt) && fs::file_size(txt) > 0) << o << ": " << log;
  }
}

}  // namespace
}  // namespace cli
