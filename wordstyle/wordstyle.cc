#include "wordstyle/wordstyle.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "base/format.h"
#include "base/regex.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "base/yaml.h"
#include "styles/styles.h"
#include "wordstyle/internal/image.h"

namespace wordstyle {

namespace {

namespace yaml = base::yaml;

constexpr std::array<std::string_view, 9> kKinds = {
    "zoror", "heading", "bullet", "numbered", "code", "figure", "caption", "infobox", "table"};

// The patterns compile on first use: a command that never classifies a
// paragraph does not pay for them.

// Shaded paragraphs that announce themselves as a callout.
const base::Regex& calloutOpener() {
  static const base::Regex re =
      base::Regex::MustCompile(R"re(^(TIP|NOTE|WARNING|IMPORTANT|INFORMATION|CAUTION|REMEMBER)\b)re");
  return re;
}
// "Figure 3", "Table 2.1:", "fig. 4-2 -"; the classes hold a hyphen and an en dash.
// A new opener needs its first letter in mayOpenCaption.
const base::Regex& captionNumber() {
  static const base::Regex re =
      base::Regex::MustCompile(R"re((?i)^(figure|table|listing|fig\.)\s*\d+([.\-–]\d+)?\s*[:.\-–]?)re");
  return re;
}
// A new prefix needs its first character in mayOpenCommand.
const base::Regex& commandPrefix() {
  static const base::Regex re = base::Regex::MustCompile(
      R"re(^(\$|>|#|PS[ >]|C:\\|sudo |npm |pip |git |kubectl |docker |aws |curl |cd |ls |mkdir |python |go |node |dotnet |terraform ))re");
  return re;
}
// A new token needs its mark or keyword in mayHoldCodeToken.
const base::Regex& codeToken() {
  static const base::Regex re = base::Regex::MustCompile(
      R"re([{};=<>()\[\]]|::|->|=>|/\*|//|\bdef \b|\bclass \b|\bfunction \b|\bimport \b|\breturn \b)re");
  return re;
}
// A sentence's last mark, perhaps inside a closing straight or curly quote.
const base::Regex& terminalMark() {
  static const base::Regex re = base::Regex::MustCompile(R"re([.!?]("|”)?$)re");
  return re;
}

// What any match of the patterns above must hold, tested before them: a
// text without it is not searched, and a short run whose paragraphs all
// lack it compiles none of them. Each is a necessary condition only.
// A command opens with the first character of one of commandPrefix's
// alternatives.
bool mayOpenCommand(std::string_view t) {
  return !t.empty() && std::string_view("$>#PCsnpgkdaclmt").find(t[0]) != std::string_view::npos;
}
// A caption opens with f, t or l in either case; "(?i)" folds none of them
// to anything beyond ASCII.
bool mayOpenCaption(std::string_view t) {
  return !t.empty() && std::string_view("fFtTlL").find(t[0]) != std::string_view::npos;
}
// A code token holds one of these marks, or one of the keywords.
bool mayHoldCodeToken(std::string_view t) {
  if (t.find_first_of("{};=<>()[]:/") != std::string_view::npos) return true;
  for (std::string_view w : {"def ", "class ", "function ", "import ", "return "}) {
    if (t.find(w) != std::string_view::npos) return true;
  }
  return false;
}

// A text made wholly of markup: it opens and closes with a tag, and
// between its tags stands only text without angle brackets
// ("<enableRemoteLogging>false</enableRemoteLogging>", "<br/>").
const base::Regex& markupLine() {
  static const base::Regex re = base::Regex::MustCompile(
      R"re(^<(?:/?[A-Za-z_][\w:.-]*(?:\s[^<>]*)?/?|[!?][A-Za-z][^<>]*|!--[^<>]*--)>)re"
      R"re((?:[^<>]*<(?:/?[A-Za-z_][\w:.-]*(?:\s[^<>]*)?/?|[!?][A-Za-z][^<>]*|!--[^<>]*--)>)*$)re");
  return re;
}
// The number, letter or bullet an author typed at the start of a list
// item: "1. ", "2) ", "(3) ", "a. ", "B) ", "• ", "- ", "* ".
const base::Regex& typedMarker() {
  static const base::Regex re = base::Regex::MustCompile(
      R"re(^(?:([0-9]{1,3})([.)])|\(([0-9]{1,3})\)|([A-Za-z])([.)])|([\x{2022}\x{25E6}\x{25AA}\x{2023}\x{2013}*-]))\s+\S)re");
  return re;
}

// The text of a typed item after its marker: "(1) Pour the milk." is a
// sentence once "(1)" is read as the marker it is, and "2. x = f(a);" is
// code with it or without.
std::string_view afterMarker(std::string_view t) {
  std::optional<std::vector<base::ByteSpan>> found = typedMarker().FindSubmatch(t);
  if (!found || (*found)[0].end == 0) return t;
  return t.substr((*found)[0].end - 1);
}

const char kTypedItem[] = "the paragraph is an item of a list typed by hand";
const char kHeadingDoubt[] =
    "the paragraph is short, has no terminal punctuation, and is followed by prose, so it may be a heading; the level "
    "needs a person";

// Lower case, letters (any script) and decimal digits only.
std::string squash(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    base::utf8::Decoded d = base::utf8::DecodeAt(s, i);
    i += d.size;
    if (d.valid && (base::unicode::IsLetter(d.rune) || base::unicode::IsDigit(d.rune))) {
      base::utf8::Append(out, base::unicode::ToLower(d.rune));
    }
  }
  return out;
}

// True for the name of one of Word's contents styles, "TOC 1" to "TOC 9"
// (id "TOC1", display name "toc 1").
bool contentsStyle(std::string_view name) {
  const std::string s = squash(name);
  return s.size() == 4 && s.starts_with("toc") && s[3] >= '1' && s[3] <= '9';
}

// `s` without Unicode white space at either end.

size_t countBlanks(std::string_view s) { return std::count(s.begin(), s.end(), ' '); }

bool looksLikeCode(std::string_view t) {
  if (t.empty()) return false;
  if (mayOpenCommand(t) && commandPrefix().Match(t)) return true;
  // A sentence with a few words is prose, whatever symbols it holds.
  if (terminalMark().Match(t) && countBlanks(t) > 6) return false;
  if (!mayHoldCodeToken(t) || !codeToken().Match(t)) return false;
  size_t plain = 0, symbols = 0;
  for (size_t i = 0; i < t.size();) {
    base::utf8::Decoded d = base::utf8::DecodeAt(t, i);
    i += d.size;
    bool isPlain = d.valid && (base::unicode::IsLetter(d.rune) || base::unicode::IsDigit(d.rune) ||
                               d.rune == U' ');
    (isPlain ? plain : symbols)++;
  }
  return symbols * 6 >= plain;
}

// True when `t` holds nothing but object marks (U+FFFC) and white space:
// a paragraph whose text is its pictures alone. Words beside a picture
// make it prose.
bool objectsAlone(std::string_view t) {
  for (size_t i = 0; i < t.size();) {
    base::utf8::Decoded d = base::utf8::DecodeAt(t, i);
    i += d.size;
    if (!d.valid || (d.rune != 0xFFFC && !base::unicode::IsSpace(d.rune))) return false;
  }
  return true;
}

bool looksLikeHeading(const std::vector<Paragraph>& paragraphs, size_t i) {
  std::string_view h = base::unicode::TrimSpace(paragraphs[i].Text);
  if (h.empty() || h.size() > 80 || countBlanks(h) >= 11 || terminalMark().Match(h) ||
      h.back() == ':') {
    return false;
  }
  for (size_t j = i + 1; j < paragraphs.size(); ++j) {
    std::string_view next = base::unicode::TrimSpace(paragraphs[j].Text);
    if (!next.empty()) return next.size() > h.size();
  }
  return false;
}

// Decoding. Every error names its line, as the YAML reader's own do.

base::Error decodeStyle(const yaml::Node& n, Style& s) {
  if (!n.IsMapping()) {
    return base::Errorf("yaml: line %d: a style must be a mapping", n.line);
  }
  const internal::StyleFields f = internal::FieldsOf(s);
  for (const auto& [key, out] : f.texts) {
    if (base::Error e = yaml::GetString(n, key, *out)) return e;
  }
  for (const auto& [key, out] : f.ints) {
    if (base::Error e = yaml::GetInt(n, key, *out)) return e;
  }
  for (const auto& [key, out] : f.bools) {
    if (base::Error e = yaml::GetBool(n, key, *out)) return e;
  }
  if (std::find(kKinds.begin(), kKinds.end(), s.Kind) == kKinds.end()) {
    const yaml::Node* k = n.Find("kind");
    return base::Errorf("yaml: line %d: style %q: unknown kind %q", k ? k->line : n.line, s.ID,
                        s.Kind);
  }
  return {};
}

base::Error decodeAliases(const yaml::Node& n, std::map<std::string, std::string>& out) {
  if (yaml::IsNull(n)) return {};
  if (!n.IsMapping()) {
    return base::Errorf("yaml: line %d: key \"aliases\": want a mapping from name to style id",
                        n.line);
  }
  for (const yaml::Node::Member& m : n.members) {
    if (!m.key.IsScalar()) {
      return base::Errorf("yaml: line %d: an alias name must be a scalar", m.key.line);
    }
    std::string id;
    if (base::Error e = yaml::AsString(m.value, id)) {
      return base::Errorf("yaml: line %d: alias %q: %w", m.value.line, m.key.value, e);
    }
    if (id.empty()) {
      return base::Errorf("yaml: line %d: alias %q names no style", m.value.line, m.key.value);
    }
    out[m.key.value] = id;
  }
  return {};
}

}  // namespace

base::Result<Catalog> Parse(std::string_view text) {
  base::Result<yaml::Node> doc = yaml::Parse(text);
  if (!doc.ok()) return doc.error();
  Catalog c;
  if (!yaml::IsNull(*doc)) {
    if (!doc->IsMapping()) {
      return base::Errorf("yaml: line %d: the catalog must be a mapping", doc->line);
    }
    if (base::Error e = yaml::GetString(*doc, "generation", c.Generation)) return e;
    if (const yaml::Node* styles = doc->Find("styles"); styles && !yaml::IsNull(*styles)) {
      if (!styles->IsSequence()) {
        return base::Errorf("yaml: line %d: key \"styles\": want a sequence of styles",
                            styles->line);
      }
      for (const yaml::Node& item : styles->items) {
        Style s;
        if (base::Error e = decodeStyle(item, s)) return e;
        c.Styles.push_back(std::move(s));
      }
    }
    if (const yaml::Node* aliases = doc->Find("aliases")) {
      if (base::Error e = decodeAliases(*aliases, c.Aliases)) return e;
    }
  }
  c.index();
  return c;
}

namespace internal {

StyleFields FieldsOf(Style& s) {
  return {{{{"id", &s.ID},
            {"name", &s.Name},
            {"kind", &s.Kind},
            {"basedOn", &s.BasedOn},
            {"font", &s.Font},
            {"color", &s.Color},
            {"justify", &s.Justify},
            {"shading", &s.Shading}}},
          {{{"level", &s.Level},
            {"size", &s.Size},
            {"spaceBefore", &s.SpaceBefore},
            {"spaceAfter", &s.SpaceAfter},
            {"line", &s.Line},
            {"indentLeft", &s.IndentLeft},
            {"indentHanging", &s.IndentHanging},
            {"outline", &s.Outline}}},
          {{{"bold", &s.Bold}, {"italic", &s.Italic}, {"keepNext", &s.KeepNext}}}};
}

}  // namespace internal

base::Result<Catalog> Load() {
  if (const internal::CatalogImage* image = internal::BuiltinCatalogImage()) {
    Catalog c;
    c.Generation = image->generation;
    c.Styles.reserve(image->styles.size());
    for (const internal::StyleImage& from : image->styles) {
      Style& s = c.Styles.emplace_back();
      const internal::StyleFields f = internal::FieldsOf(s);
      for (size_t i = 0; i < f.texts.size(); ++i) *f.texts[i].second = from.texts[i];
      for (size_t i = 0; i < f.ints.size(); ++i) *f.ints[i].second = from.ints[i];
      for (size_t i = 0; i < f.bools.size(); ++i) *f.bools[i].second = from.bools[i];
    }
    for (size_t i = 0; i + 1 < image->aliases.size(); i += 2) {
      c.Aliases.emplace(image->aliases[i], image->aliases[i + 1]);
    }
    c.index();
    return c;
  }
  base::Result<std::string_view> bytes = styles::ReadWordCatalog();
  if (!bytes.ok()) return base::Errorf("reading the Word catalog: %w", bytes.error());
  base::Result<Catalog> c = Parse(*bytes);
  if (!c.ok()) return base::Errorf("parsing the Word catalog: %w", c.error());
  return c;
}

void Catalog::index() {
  byID_.clear();
  byKind_.clear();
  squashedStyles_.clear();
  squashedAliases_.clear();
  for (size_t i = 0; i < Styles.size(); ++i) {
    Style& s = Styles[i];
    s.outlineSet = s.Kind == "heading";
    byID_[s.ID] = i;  // a later style with the same id wins
    byKind_[s.Kind].push_back(i);
    squashedStyles_.emplace_back(squash(s.ID), squash(s.Name));
  }
  for (const auto& [key, id] : Aliases) squashedAliases_.emplace_back(squash(key), id);
  listDepth_.clear();
  listByDepth_.clear();
  for (std::string_view kind : {"bullet", "numbered"}) {
    auto styles = byKind_.find(kind);
    if (styles == byKind_.end()) continue;
    for (size_t i : styles->second) {
      // Steps down the chain while the parent is of the same kind; a loop
      // ends after as many steps as there are styles.
      int64_t depth = 0;
      for (const Style* at = &Styles[i]; depth <= int64_t(Styles.size()); ++depth) {
        const Style* up = ByID(at->BasedOn);
        if (!up || up->Kind != kind) break;
        at = up;
      }
      listDepth_[i] = depth;
      listByDepth_[std::string(kind)].emplace(depth, i);  // the first in file order stays
    }
  }
}

const Style* Catalog::ByID(std::string_view id) const {
  auto it = byID_.find(id);
  if (it == byID_.end() || it->second >= Styles.size()) return nullptr;
  return &Styles[it->second];
}

std::string Catalog::name(std::string_view id) const {
  const Style* s = ByID(id);
  return s ? s->Name : std::string(id);
}

std::optional<std::string> Catalog::firstOf(std::string_view kind) const {
  auto it = byKind_.find(kind);
  if (it == byKind_.end() || it->second.empty() || it->second.front() >= Styles.size()) {
    return std::nullopt;
  }
  return Styles[it->second.front()].ID;
}

std::optional<std::string> Catalog::ListStyle(std::string_view kind, int64_t level) const {
  auto styles = listByDepth_.find(kind);
  if (styles == listByDepth_.end() || styles->second.empty()) return std::nullopt;
  auto at = styles->second.upper_bound(std::max<int64_t>(level, 0));
  if (at != styles->second.begin()) --at;
  return Styles[at->second].ID;
}

std::string Catalog::counterpart(const std::string& id, std::string_view kind) const {
  auto it = byID_.find(id);
  if (it == byID_.end() || Styles[it->second].Kind == kind) return id;
  auto depth = listDepth_.find(it->second);
  if (depth == listDepth_.end()) return id;
  return ListStyle(kind, depth->second).value_or(id);
}

std::optional<std::string> Catalog::continuation() const {
  auto prose = byKind_.find(std::string_view("zoror"));
  if (prose == byKind_.end()) return std::nullopt;
  for (size_t i : prose->second) {
    const Style* base = ByID(Styles[i].BasedOn);
    if (base && (base->Kind == "bullet" || base->Kind == "numbered")) return Styles[i].ID;
  }
  return std::nullopt;
}

std::optional<std::string> Catalog::Alias(std::string_view name) const {
  if (name.empty()) return std::nullopt;
  if (auto it = Aliases.find(std::string(name)); it != Aliases.end()) return it->second;
  const std::string want = squash(name);
  for (const auto& [key, id] : squashedAliases_) {
    if (key == want) return id;
  }
  return std::nullopt;
}

std::optional<std::string> Catalog::Resolve(std::string_view name) const {
  if (name.empty()) return std::nullopt;
  if (ByID(name)) return std::string(name);
  const std::string want = squash(name);
  for (size_t i = 0; i < squashedStyles_.size() && i < Styles.size(); ++i) {
    if (squashedStyles_[i].first == want || squashedStyles_[i].second == want) return Styles[i].ID;
  }
  return Alias(name);
}

bool Catalog::SameName(std::string_view a, std::string_view b) const {
  const std::string sa = squash(a);
  if (sa == squash(b)) return true;
  const Style* s = ByID(b);
  return s && squash(s->Name) == sa;
}

std::optional<Decision> Catalog::decideStyled(const Paragraph& p) const {
  if (ByID(p.Style)) return std::nullopt;
  const std::string& shown = p.StyleName.empty() ? p.Style : p.StyleName;
  Decision d;
  d.From = p.Style;
  auto renamed = [&](std::string_view as, const std::string& id) {
    d.To = id;
    d.Confident = true;
    d.Reason = base::Sprintf("%q is the house style %q under another name", as, name(id));
    const Style* s = ByID(id);
    const bool listStyle = s && (s->Kind == "bullet" || s->Kind == "numbered");
    if (!p.Bulleted && !p.Numbered) {
      // "List Paragraph" and its kin name bullets, but many of them are
      // indented text under an item: a list style would put a bullet or a
      // number there that the author never had.
      if (!listStyle) {
        // Running text on a list level that shows nothing continues an
        // item, indented with it.
        std::optional<std::string> plain = continuation();
        if (p.Continuation && s && s->Kind == "zoror" && plain) {
          d.To = *plain;
          d.Unlisted = true;
          d.Reason = base::Sprintf(
              "%q is the house style %q under another name, but Word lists this paragraph on a level that shows no "
              "number or bullet, so it continues an item and takes %q, which keeps it unbulleted",
              as, name(id), name(*plain));
        }
        return d;
      }
      d.Unlisted = true;
      if (std::optional<std::string> plain = continuation()) {
        d.To = *plain;
        d.Reason = base::Sprintf(
            "%q is the house style %q under another name, but Word neither numbers nor bullets this paragraph, so it "
            "takes %q, which keeps it out of the list",
            as, name(id), name(*plain));
      } else {
        d.To.clear();
        d.Confident = false;
        d.Reason = base::Sprintf(
            "%q is the house style %q under another name, but Word neither numbers nor bullets this paragraph; "
            "whether it belongs to the list needs a person",
            as, name(id));
      }
      return d;
    }
    // A list item stays one, of its own kind: bullets in place of numbers
    // would lose them, and running text in place of an item would lose the
    // list. Headings, code, figures, captions and callouts keep their
    // styles and, in the restyle, their numbering.
    const std::string_view kind = p.Numbered ? "numbered" : "bullet";
    std::string item = id;
    if (listStyle) {
      item = counterpart(id, kind);
    } else if (!s || s->Kind == "zoror" || s->Kind == "table") {
      item = ListStyle(kind, p.ListLevel).value_or(id);
    }
    if (item != id) {
      d.To = item;
      d.Reason = base::Sprintf("%q is the house style %q under another name, and Word %s this paragraph, so it takes %q",
                               as, name(id), p.Numbered ? "numbers" : "bullets", name(item));
    }
    return d;
  };
  if (std::optional<std::string> x = Alias(p.Style)) return renamed(shown, *x);
  if (!p.StyleName.empty() && p.StyleName != p.Style) {
    if (std::optional<std::string> x = Alias(p.StyleName)) return renamed(p.StyleName, *x);
  }
  // Word's contents styles ("TOC 1" to "TOC 9") lay out a contents page,
  // which Word rebuilds from the headings: they stay, with no one to ask.
  if (contentsStyle(p.Style) || contentsStyle(p.StyleName)) return std::nullopt;
  d.Reason = base::Sprintf("%q is not a house style and not a name the corpus maps", shown);
  return d;
}

std::optional<Decision> Catalog::decide(const std::vector<Paragraph>& paragraphs, size_t i, StyledDecisions& styled,
                                        std::string_view typedList) const {
  const Paragraph& p = paragraphs[i];
  const std::string_view t = base::unicode::TrimSpace(p.Text);
  if (t.empty() && !p.HasDrawing) return std::nullopt;
  if (!p.Style.empty()) {
    // A styled paragraph is judged by its style and style name alone, and
    // a book has a few dozen styles over thousands of paragraphs.
    const int list = p.Numbered ? 2 : p.Bulleted ? 1 : p.Continuation ? 3 : 0;
    auto key = std::make_tuple(std::string_view(p.Style), std::string_view(p.StyleName), list,
                               list ? p.ListLevel : int64_t(0));
    auto it = styled.find(key);
    if (it == styled.end()) it = styled.emplace(key, decideStyled(p)).first;
    std::optional<Decision> d = it->second;
    if (d) d->Pid = p.Pid;
    return d;
  }

  Decision d;
  d.Pid = p.Pid;
  d.From = p.Style;
  auto unsure = [&](std::string reason) {
    d.Reason = std::move(reason);
    return d;
  };

  // From here on the paragraph has no style: judge it by what it holds.
  auto kind = [&](std::string_view k, std::string_view reason) -> std::optional<Decision> {
    std::optional<std::string> id = firstOf(k);
    if (!id) return std::nullopt;
    d.To = *id;
    d.Confident = true;
    d.Reason = std::string(reason);
    return d;
  };
  // An item takes the list style of its level.
  auto item = [&](std::string_view k, std::string_view reason) -> std::optional<Decision> {
    std::optional<std::string> id = ListStyle(k, p.ListLevel);
    if (!id) return std::nullopt;
    d.To = *id;
    d.Confident = true;
    d.Reason = std::string(reason);
    return d;
  };
  if (p.HasDrawing && objectsAlone(t)) return kind("figure", "the paragraph holds an image");
  if (p.Numbered) return item("numbered", "Word is numbering this paragraph");
  if (p.Bulleted) return item("bullet", "Word is bulleting this paragraph");
  if (p.Monospaced) return kind("code", "every run in the paragraph is monospaced");
  if (p.Shaded) {
    if (calloutOpener().Match(t)) {
      return kind("infobox", "the paragraph is shaded and announces itself as a tip or note");
    }
    return unsure(
        "the paragraph is shaded like a callout but does not announce itself as one; needs a "
        "person");
  }
  if (mayOpenCaption(t) && captionNumber().Match(t)) {
    return kind("caption", "the paragraph opens with a figure or table number");
  }
  if (t.starts_with('<') && markupLine().Match(t)) return kind("code", "the paragraph's whole text is markup");
  if (looksLikeCode(t) && (typedList.empty() || looksLikeCode(afterMarker(t)))) {
    return kind("code", "the paragraph reads as a command or code rather than a sentence");
  }
  // Text on a list level that shows nothing continues an item: code and
  // captions there are still code and captions, but running text takes
  // the item's indented style.
  if (p.Continuation) {
    if (std::optional<std::string> plain = continuation()) {
      d.To = *plain;
      d.Confident = true;
      d.Unlisted = true;
      d.Reason = base::Sprintf(
          "Word lists this paragraph on a level that shows no number or bullet, so it continues an item and takes "
          "%q, which keeps it unbulleted",
          name(*plain));
      return d;
    }
  }
  // An item of a typed list is an item, whatever follows it.
  if (!typedList.empty()) {
    return kind("zoror", base::Sprintf("%s (%s), with no style", kTypedItem, typedList));
  }
  if (looksLikeHeading(paragraphs, i)) return unsure(kHeadingDoubt);
  return kind("zoror", "the paragraph is a sentence with no style");
}

namespace {

// One item's typed marker, read by typedMarker: its kind (1 a number, 2 a
// letter, 3 a bullet), its value (the number, the letter or the bullet's
// code point), the mark after it and the marker as typed.
struct marker {
  int kind = 0;
  int64_t value = 0;
  std::string mark;
  std::string text;
};

// Whether `t` begins the way every typed marker begins: a digit, "(", a
// letter followed by "." or ")", "*", "-" or the lead byte the bullets'
// encodings share. Most paragraphs start with a word, and the pattern need
// not be run on them.
bool mayOpenWithMarker(std::string_view t) {
  if (t.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(t[0]);
  if ((c >= '0' && c <= '9') || c == '(' || c == '*' || c == '-' || c == 0xE2) return true;
  const unsigned char lower = c | 0x20;
  return lower >= 'a' && lower <= 'z' && t.size() > 1 && (t[1] == '.' || t[1] == ')');
}

std::optional<marker> markerOf(std::string_view t) {
  if (!mayOpenWithMarker(t)) return std::nullopt;
  std::optional<std::vector<base::ByteSpan>> found = typedMarker().FindSubmatch(t);
  if (!found) return std::nullopt;
  const std::vector<base::ByteSpan>& g = *found;
  auto part = [&](size_t k) { return t.substr(g[k].start, g[k].size()); };
  marker m;
  if (g[1].matched()) {
    m = {1, std::stoll(std::string(part(1))), std::string(part(2)), ""};
  } else if (g[3].matched()) {
    m = {1, std::stoll(std::string(part(3))), "()", ""};
  } else if (g[4].matched()) {
    m = {2, int64_t(part(4)[0]), std::string(part(5)), ""};
  } else {
    m = {3, int64_t(base::utf8::DecodeAt(part(6), 0).rune), "", ""};
  }
  const size_t end = g[6].matched() ? g[6].end : g[2].matched() ? g[2].end : g[5].matched() ? g[5].end : g[3].end + 1;
  m.text = std::string(t.substr(0, end));
  return m;
}

// True when `b` is the item that follows `a` in one typed list.
bool follows(const marker& a, const marker& b) {
  if (a.kind != b.kind || a.mark != b.mark) return false;
  if (a.kind == 3) return a.value == b.value;
  // A letter list keeps its case.
  if (a.kind == 2 && std::isupper(int(a.value)) != std::isupper(int(b.value))) return false;
  return b.value == a.value + 1;
}

}  // namespace

std::vector<std::vector<size_t>> Catalog::typedLists(const std::vector<Paragraph>& paragraphs) {
  std::vector<std::vector<size_t>> lists;
  std::vector<size_t> run;
  std::optional<marker> last;
  auto close = [&] {
    if (run.size() >= 2) lists.push_back(run);
    run.clear();
    last.reset();
  };
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    const Paragraph& p = paragraphs[i];
    const std::string_view t = base::unicode::TrimSpace(p.Text);
    // Blank lines between items leave the list whole.
    if (t.empty() && !p.HasDrawing) continue;
    // Word's own lists and the cells of tables are judged as such.
    std::optional<marker> m;
    if (!p.Numbered && !p.Bulleted && !p.Continuation && p.Table == 0) m = markerOf(t);
    if (!m) {
      close();
      continue;
    }
    if (!last || !follows(*last, *m)) close();
    run.push_back(i);
    last = m;
  }
  close();
  return lists;
}

void Catalog::codeAmongCode(const std::vector<Paragraph>& paragraphs,
                            std::vector<std::optional<Decision>>& decisions) const {
  const std::optional<std::string> code = firstOf("code");
  if (!code) return;
  // Asked of nearly every paragraph, and most name the same style as the
  // one before: the last answer is kept.
  std::string lastID;  // a copy: a decision it came from may be replaced
  std::string_view lastKind;
  bool asked = false;
  auto kindOf = [&](std::string_view id) -> std::string_view {
    if (asked && id == lastID) return lastKind;
    const Style* s = ByID(id);
    lastID = id;
    lastKind = s ? std::string_view(s->Kind) : std::string_view();
    asked = true;
    return lastKind;
  };
  // Read as prose: planned to running text, or, without a style, held
  // back as a possible heading.
  auto readsAsProse = [&](size_t i) {
    const std::optional<Decision>& d = decisions[i];
    if (!d) return false;
    if (d->Confident) return !d->To.empty() && kindOf(d->To) == "zoror";
    return paragraphs[i].Style.empty() && d->Reason == kHeadingDoubt;
  };
  auto readsAsCode = [&](size_t i) {
    const std::optional<Decision>& d = decisions[i];
    if (d) return d->Confident && !d->To.empty() && kindOf(d->To) == "code";
    return kindOf(paragraphs[i].Style) == "code";
  };
  auto blank = [&](size_t i) {
    return base::unicode::TrimSpace(paragraphs[i].Text).empty() && !paragraphs[i].HasDrawing;
  };
  auto toCode = [&](size_t i, const char* reason) {
    Decision d;
    d.Pid = paragraphs[i].Pid;
    d.From = paragraphs[i].Style;
    d.To = *code;
    d.Reason = reason;
    d.Confident = true;
    decisions[i] = std::move(d);
  };
  // A styled line of markup alone is code as an unstyled one is.
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (!paragraphs[i].Style.empty() && readsAsProse(i) &&
        base::unicode::TrimSpace(paragraphs[i].Text).starts_with('<') &&
        markupLine().Match(base::unicode::TrimSpace(paragraphs[i].Text))) {
      toCode(i, "the paragraph's whole text is markup");
    }
  }
  // Lines that read as prose but have the shape of code, standing
  // between code lines, are lines of the same listing.
  // A line of many words that ends as a sentence or a lead-in does, or
  // opens as a sentence does, is prose however many brackets it holds
  // ("When you wish to install it (from unstable), you issue:").
  auto codeShaped = [&](size_t i) {
    const std::string_view t = base::unicode::TrimSpace(paragraphs[i].Text);
    if (countBlanks(t) > 6 && (terminalMark().Match(t) || t.back() == ':' ||
                               (t.size() > 1 && std::isupper(static_cast<unsigned char>(t[0])) &&
                                std::islower(static_cast<unsigned char>(t[1]))))) {
      return false;
    }
    return mayHoldCodeToken(t) && codeToken().Match(t);
  };
  for (size_t i = 0; i < paragraphs.size();) {
    if (blank(i) || !readsAsCode(i)) {
      ++i;
      continue;
    }
    // From code line i, the next lines that read as prose in code's shape,
    // blank lines passed over, up to the next line that is not one.
    std::vector<size_t> between;
    size_t j = i + 1;
    for (; j < paragraphs.size(); ++j) {
      if (blank(j)) continue;
      if (!readsAsProse(j) || !codeShaped(j)) break;
      between.push_back(j);
    }
    if (!between.empty() && j < paragraphs.size() && readsAsCode(j)) {
      for (size_t k : between) toCode(k, "the line stands between code lines and has the shape of code");
    }
    i = j;
  }
}

void Catalog::oneFacePerTypedList(const std::vector<std::vector<size_t>>& lists,
                                  const std::vector<std::string>& labels,
                                  std::vector<std::optional<Decision>>& decisions) const {
  // Code keeps the face that makes it code, in a list as in a table.
  auto isCode = [&](const std::optional<Decision>& d) {
    const Style* s = d && !d->To.empty() ? ByID(d->To) : nullptr;
    return s && s->Kind == "code";
  };
  for (const std::vector<size_t>& items : lists) {
    // The style the items would take, by how many would take it.
    std::map<std::string, size_t> votes;
    const Decision* unsure = nullptr;
    bool differ = false;
    std::string first;
    for (size_t i : items) {
      const std::optional<Decision>& d = decisions[i];
      if (!d || isCode(d)) continue;
      if (!d->Confident && !unsure) unsure = &*d;
      if (!d->To.empty()) {
        if (first.empty()) first = d->To;
        differ = differ || d->To != first;
        ++votes[d->To];
      }
    }
    if (!unsure && !differ) continue;
    std::string guess = first;
    size_t most = 0;
    for (size_t i : items) {
      const std::optional<Decision>& d = decisions[i];
      if (d && !isCode(d) && !d->To.empty() && votes[d->To] > most) {
        most = votes[d->To];
        guess = d->To;
      }
    }
    if (guess.empty()) guess = firstOf("zoror").value_or("");
    const std::string why =
        unsure ? base::Sprintf("paragraph %d of it needs a person", unsure->Pid)
               : std::string("its items would take different styles");
    for (size_t i : items) {
      std::optional<Decision>& d = decisions[i];
      if (!d || isCode(d)) continue;
      if (d->Confident) {
        d->Confident = false;
        d->Unlisted = false;
        // The reason of an unstyled item names its list already.
        const std::string list = d->Reason.starts_with(kTypedItem)
                                     ? std::string("; but the items of that list keep one face")
                                     : base::Sprintf("; but it is an item of a list typed by hand (%s), whose items "
                                                     "keep one face",
                                                     labels[i]);
        d->Reason += base::Sprintf("%s, and %s, so the list waits for a person, with %q as the best guess", list, why,
                                   name(guess));
      }
      if (d->To.empty()) d->To = guess;
    }
  }
}

void Catalog::oneFacePerTable(const std::vector<Paragraph>& paragraphs,
                              std::vector<std::optional<Decision>>& decisions) const {
  const std::optional<std::string> table = firstOf("table");
  if (!table) return;
  std::map<int64_t, std::vector<size_t>> members;  // table -> its paragraphs, in order
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    if (paragraphs[i].Table != 0) members[paragraphs[i].Table].push_back(i);
  }
  // Code keeps the face that makes it code, in a table as anywhere.
  auto isCode = [&](size_t i) {
    const std::optional<Decision>& d = decisions[i];
    const Style* s = ByID(d && !d->To.empty() ? std::string_view(d->To) : std::string_view(paragraphs[i].Style));
    return s && s->Kind == "code";
  };
  for (const auto& [id, cells] : members) {
    bool unsure = false, restyles = false;
    for (size_t i : cells) {
      const std::optional<Decision>& d = decisions[i];
      if (!d || isCode(i)) continue;
      if (!d->Confident) unsure = true;
      if (d->Confident && d->To != paragraphs[i].Style) restyles = true;
    }
    if (unsure) {
      for (size_t i : cells) {
        std::optional<Decision>& d = decisions[i];
        if (isCode(i) || (!d && paragraphs[i].Style == *table)) continue;
        if (!d) {
          // A blank cell or one in a house style already: it joins the
          // table if a person restyles the rest.
          d = Decision{paragraphs[i].Pid, paragraphs[i].Style, *table,
                       base::Sprintf("the paragraph is in a table whose other cells need a person; with them it would "
                                     "take %q, so that the table keeps one face",
                                     name(*table)),
                       false};
          continue;
        }
        if (d->Confident) {
          d->Confident = false;
          d->Reason += base::Sprintf(
              "; but it is in a table whose other cells need a person, and the cells of a table keep one face, so "
              "the table waits for them, with %q as the best guess",
              name(*table));
        }
        d->To = *table;
        d->Unlisted = false;
      }
    } else if (restyles) {
      for (size_t i : cells) {
        if (isCode(i) || paragraphs[i].Style == *table) {
          continue;
        }
        Decision d;
        d.Pid = paragraphs[i].Pid;
        d.From = paragraphs[i].Style;
        d.To = *table;
        d.Confident = true;
        d.Reason = base::Sprintf("the paragraph is in a table, and every cell of a table takes %q, so its rows keep one face",
                                 name(*table));
        decisions[i] = std::move(d);
      }
    }
  }
}

std::vector<Decision> Catalog::Plan(const std::vector<Paragraph>& paragraphs) const {
  std::vector<std::optional<Decision>> decisions(paragraphs.size());
  StyledDecisions styled;
  bool tables = false;
  // The items of a list typed by hand, each named by the list's first and
  // last markers.
  const std::vector<std::vector<size_t>> lists = typedLists(paragraphs);
  std::vector<std::string> listOf(paragraphs.size());
  for (const std::vector<size_t>& items : lists) {
    const std::string label =
        base::Sprintf("%q to %q", markerOf(base::unicode::TrimSpace(paragraphs[items.front()].Text))->text,
                      markerOf(base::unicode::TrimSpace(paragraphs[items.back()].Text))->text);
    for (size_t i : items) listOf[i] = label;
  }
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    decisions[i] = decide(paragraphs, i, styled, listOf[i]);
    tables = tables || paragraphs[i].Table != 0;
  }
  codeAmongCode(paragraphs, decisions);
  if (!lists.empty()) oneFacePerTypedList(lists, listOf, decisions);
  if (tables) oneFacePerTable(paragraphs, decisions);
  std::vector<Decision> out;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    std::optional<Decision>& d = decisions[i];
    if (!d) continue;
    if (d->Confident && d->To == paragraphs[i].Style) continue;
    out.push_back(std::move(*d));
  }
  return out;
}

}  // namespace wordstyle
