#include "chapter/chapter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/format.h"
#include "base/json.h"
#include "base/jsonparse.h"
#include "base/utf8.h"
#include "chapter/jsonread.h"

namespace chapter {

namespace {

using base::json::Json;
using base::json::Value;
using jsonread::ForEachField;
using jsonread::ReadList;
using jsonread::WrongType;

// ---------------------------------------------------------------------------
// Writing

Value SpanToJSON(const Span& s) {
  Value v = Value::Array();
  v.Append(Value(static_cast<long long>(s.Start)));
  v.Append(Value(static_cast<long long>(s.End)));
  return v;
}

Value SpansToJSON(const std::vector<Span>& spans) { return Value::ArrayFrom(spans, SpanToJSON); }

Value ParagraphToJSON(const Paragraph& p) {
  Value v = Value::Object();
  v.Set("pid", static_cast<long long>(p.Pid));
  v.Set("tag", p.Tag);
  v.Set("style", p.Style);
  v.Set("text", p.Text);
  if (p.Cell) {
    Value c = Value::Object();
    c.Set("row", static_cast<long long>(p.Cell->Row));
    c.Set("col", static_cast<long long>(p.Cell->Col));
    c.Set("header", p.Cell->Header);
    v.Set("cell", std::move(c));
  }
  // Always written: null says "none", which readers rely on seeing.
  v.Set("protected", p.Protected.empty() ? Value() : SpansToJSON(p.Protected));
  if (!p.CodeShaped.empty()) v.Set("codeShaped", SpansToJSON(p.CodeShaped));
  if (!p.Bold.empty()) v.Set("bold", SpansToJSON(p.Bold));
  if (!p.FieldResults.empty()) v.Set("fieldResults", SpansToJSON(p.FieldResults));
  if (p.List) {
    Value l = Value::Object();
    l.Set("level", static_cast<long long>(p.List->Level));
    l.Set("ordered", p.List->Ordered);
    v.Set("list", std::move(l));
  } else {
    v.Set("list", Value());
  }
  v.Set("editable", p.Editable);
  if (p.ShadowOf) v.Set("shadowOf", static_cast<long long>(*p.ShadowOf));
  if (!p.Marks.empty()) {
    v.Set("marks", Value::ArrayFrom(p.Marks, [](const Mark& m) {
      Value o = Value::Object();
      o.Set("kind", m.Kind);
      o.Set("id", m.Id);
      o.Set("at", SpanToJSON(m.At));
      return o;
    }));
  }
  return v;
}

// Appends `encoded` (one encoded value, ending in a newline) as an element
// of the top-level "paragraphs" array: every line indented by two levels,
// without the final newline. Encoded strings never hold a raw line feed, so
// every line feed is a line break of the layout.
void AppendIndented(std::string& out, std::string_view encoded) {
  constexpr std::string_view kIndent = "    ";
  if (encoded.ends_with('\n')) encoded.remove_suffix(1);
  out += kIndent;
  for (size_t from = 0;;) {
    const size_t nl = encoded.find('\n', from);
    if (nl == std::string_view::npos) {
      out += encoded.substr(from);
      return;
    }
    out += encoded.substr(from, nl + 1 - from);
    out += kIndent;
    from = nl + 1;
  }
}

// The chapter JSON. Each paragraph is encoded on its own and indented into
// place, so only one paragraph's tree exists at a time: the whole chapter
// as one tree would take several times the memory of its text and most of
// the time of writing it.
base::Result<std::string> EncodeChapter(const Chapter& ch) {
  Value head = Value::Object();
  head.Set("schema", ch.Schema);
  head.Set("sourcePath", ch.SourcePath);
  head.Set("sourceSha256", ch.SourceSHA256);
  head.Set("paragraphs", Value::Array());
  base::Result<std::string> text = base::json::Encode(head);
  if (!text.ok() || ch.Paragraphs.empty()) return text;
  // The head ends in the empty list: "paragraphs": []\n}\n.
  constexpr std::string_view kEmptyTail = "[]\n}\n";
  std::string out = std::move(*text);
  if (!std::string_view(out).ends_with(kEmptyTail)) return base::Error::New("unexpected layout of the encoder");
  out.resize(out.size() - kEmptyTail.size());
  out.reserve(out.size() + ch.Paragraphs.size() * 512);
  out += "[\n";
  for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
    base::Result<std::string> p = base::json::Encode(ParagraphToJSON(ch.Paragraphs[i]));
    if (!p.ok()) return p.error();
    AppendIndented(out, *p);
    out += i + 1 < ch.Paragraphs.size() ? ",\n" : "\n";
  }
  out += "  ]\n}\n";
  return out;
}

// ---------------------------------------------------------------------------
// Reading

// The byte length of the first JSON value in `bytes` (with the white space
// and byte-order mark before it), so that whatever follows it is never
// read. Only brackets, braces and quotes are tracked; anything malformed
// inside is the parser's to report. An unfinished value gives the whole
// input, and the parser reports that too.
size_t FirstValueEnd(std::string_view bytes) {
  size_t i = 0;
  if (bytes.starts_with("\xEF\xBB\xBF")) i = 3;
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (i < bytes.size() && is_space(bytes[i])) ++i;
  if (i == bytes.size()) return i;
  const char first = bytes[i];
  if (first != '{' && first != '[' && first != '"') {
    // A bare scalar: up to the next white space or structural character.
    const size_t start = i;
    while (i < bytes.size() && !is_space(bytes[i]) && std::string_view(",:[]{}\"").find(bytes[i]) == std::string_view::npos) {
      ++i;
    }
    // A stray "]" or the like: let the parser see it and say so.
    return i == start ? bytes.size() : i;
  }
  size_t depth = 0;
  bool in_string = false;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
        if (depth == 0) return i + 1;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '{':
      case '[':
        ++depth;
        break;
      case '}':
      case ']':
        if (depth <= 1) return i + 1;
        --depth;
        break;
      default:
        break;
    }
  }
  return bytes.size();
}

base::Error ReadSpan(const Json& v, Span& s) {
  // Null is [0, 0]; extra elements are ignored and missing ones are 0.
  if (v.is_null()) return {};
  base::Error err;
  if (!v.is_array()) {
    err = WrongType(v, "an array");
  } else {
    if (v.size() > 0) err = base::json::AsInt(v[0], s.Start);
    if (!err && v.size() > 1) err = base::json::AsInt(v[1], s.End);
  }
  if (err) return base::Errorf("span must be [start, end]: %w", err);
  return {};
}

base::Error ReadSpans(const Json& v, std::vector<Span>& out) { return ReadList(v, out, ReadSpan); }

constexpr std::array<std::string_view, 3> kCellFields = {"row", "col", "header"};
constexpr std::array<std::string_view, 2> kListFields = {"level", "ordered"};
constexpr std::array<std::string_view, 13> kParagraphFields = {
    "pid", "tag", "style", "text", "cell", "protected", "codeShaped", "bold", "list", "editable", "fieldResults",
    "shadowOf", "marks"};
constexpr std::array<std::string_view, 3> kMarkFields = {"kind", "id", "at"};

base::Error ReadMark(const Json& v, Mark& m) {
  return ForEachField(v, kMarkFields, [&m](size_t i, const Json& f) -> base::Error {
    switch (i) {
      case 0: return base::json::AsString(f, m.Kind);
      case 1: return base::json::AsString(f, m.Id);
      default: return ReadSpan(f, m.At);
    }
  });
}
constexpr std::array<std::string_view, 4> kChapterFields = {"schema", "sourcePath", "sourceSha256",
                                                            "paragraphs"};

base::Error ReadCell(const Json& v, std::optional<Cell>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  Cell c = out.value_or(Cell{});
  base::Error err = ForEachField(v, kCellFields, [&c](size_t i, const Json& f) -> base::Error {
    switch (i) {
      case 0: return base::json::AsInt(f, c.Row);
      case 1: return base::json::AsInt(f, c.Col);
      default: return base::json::AsBool(f, c.Header);
    }
  });
  if (err) return err;
  out = c;
  return {};
}

base::Error ReadListInfo(const Json& v, std::optional<ListInfo>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  ListInfo l = out.value_or(ListInfo{});
  base::Error err = ForEachField(v, kListFields, [&l](size_t i, const Json& f) -> base::Error {
    if (i == 0) return base::json::AsInt(f, l.Level);
    return base::json::AsBool(f, l.Ordered);
  });
  if (err) return err;
  out = l;
  return {};
}

base::Error ReadParagraph(const Json& v, Paragraph& p) {
  return ForEachField(v, kParagraphFields, [&p](size_t i, const Json& f) -> base::Error {
    switch (i) {
      case 0: return base::json::AsInt(f, p.Pid);
      case 1: return base::json::AsString(f, p.Tag);
      case 2: return base::json::AsString(f, p.Style);
      case 3: return base::json::AsString(f, p.Text);
      case 4: return ReadCell(f, p.Cell);
      case 5: return ReadSpans(f, p.Protected);
      case 6: return ReadSpans(f, p.CodeShaped);
      case 7: return ReadSpans(f, p.Bold);
      case 8: return ReadListInfo(f, p.List);
      case 9: return base::json::AsBool(f, p.Editable);
      case 10: return ReadSpans(f, p.FieldResults);
      case 12: return ReadList(f, p.Marks, ReadMark);
      default: {
        if (f.is_null()) return {};
        int64_t of = 0;
        if (base::Error e = base::json::AsInt(f, of)) return e;
        p.ShadowOf = of;
        return {};
      }
    }
  });
}

base::Error ReadParagraphs(const Json& v, std::vector<Paragraph>& out) {
  if (v.is_null()) {
    out.clear();
    return {};
  }
  if (!v.is_array()) return base::Errorf("field \"paragraphs\": %w", WrongType(v, "an array"));
  std::vector<Paragraph> list;
  list.reserve(v.size());
  for (const Json& item : v) {
    Paragraph p;
    if (base::Error e = ReadParagraph(item, p)) return base::Errorf("paragraph %d: %w", list.size(), e);
    list.push_back(std::move(p));
  }
  out = std::move(list);
  return {};
}

base::Error ReadChapter(const Json& v, Chapter& ch) {
  if (v.is_null()) return {};
  if (!v.is_object()) return WrongType(v, "an object");
  for (const auto& [key, f] : v.get_ref<const Json::object_t&>()) {
    size_t i = 0;
    while (i < kChapterFields.size() && !jsonread::KeyIs(key, kChapterFields[i])) ++i;
    base::Error e;
    switch (i) {
      case 0: e = base::json::AsString(f, ch.Schema); break;
      case 1: e = base::json::AsString(f, ch.SourcePath); break;
      case 2: e = base::json::AsString(f, ch.SourceSHA256); break;
      case 3:
        // The paragraph list names its own elements ("paragraph 3: ...").
        if (base::Error pe = ReadParagraphs(f, ch.Paragraphs)) return pe;
        continue;
      default: continue;
    }
    if (e) return base::Errorf("field %q: %w", kChapterFields[i], e);
  }
  return {};
}

// What every later step looks up by: spans inside their text and not
// reversed. (Pids are checked as the index is built.)
base::Error CheckSpans(size_t index, std::string_view key, const std::vector<Span>& spans,
                       int64_t runes) {
  for (const Span& s : spans) {
    if (s.End < s.Start) {
      return base::Errorf("paragraph %d: %s span [%d, %d] is reversed", index, key, s.Start, s.End);
    }
    if (s.Start < 0 || s.End > runes) {
      return base::Errorf("paragraph %d: %s span [%d, %d] lies outside the text of %d code points", index, key,
                          s.Start, s.End, runes);
    }
  }
  return {};
}

base::Error CheckChapter(const Chapter& ch) {
  for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
    const Paragraph& p = ch.Paragraphs[i];
    if (p.Protected.empty() && p.CodeShaped.empty() && p.Bold.empty() && p.FieldResults.empty() &&
        p.Marks.empty()) {
      continue;
    }
    const int64_t runes = static_cast<int64_t>(base::utf8::Count(p.Text));
    if (base::Error e = CheckSpans(i, "protected", p.Protected, runes)) return e;
    if (base::Error e = CheckSpans(i, "codeShaped", p.CodeShaped, runes)) return e;
    if (base::Error e = CheckSpans(i, "bold", p.Bold, runes)) return e;
    if (base::Error e = CheckSpans(i, "fieldResults", p.FieldResults, runes)) return e;
    for (const Mark& m : p.Marks) {
      if (base::Error e = CheckSpans(i, "marks", {m.At}, runes)) return e;
    }
  }
  return {};
}

// Pids are taken as written; only a pid given twice is refused, since a
// lookup by pid could then find either paragraph.
base::Error CheckPids(const Chapter& ch) {
  bool dense = true;
  for (size_t i = 0; i < ch.Paragraphs.size() && dense; ++i) dense = ch.Paragraphs[i].Pid == static_cast<int64_t>(i);
  if (dense) return {};
  std::unordered_map<int64_t, size_t> first;
  first.reserve(ch.Paragraphs.size());
  for (size_t i = 0; i < ch.Paragraphs.size(); ++i) {
    auto [it, fresh] = first.try_emplace(ch.Paragraphs[i].Pid, i);
    if (!fresh) {
      return base::Errorf("paragraph %d: pid %d is given twice (first by paragraph %d)", i, ch.Paragraphs[i].Pid,
                          it->second);
    }
  }
  return {};
}

}  // namespace

bool IsHeading(std::string_view tag) {
  return tag.size() == 2 && tag[0] == 'H' && tag[1] >= '1' && tag[1] <= '6';
}

bool Paragraph::IsProtected(const Span& s) const {
  for (const Span& p : Protected) {
    if (p.Overlaps(s)) return true;
  }
  return false;
}

std::u32string Paragraph::Runes() const { return base::utf8::Decode(Text); }

std::string Paragraph::Slice(const Span& s) const {
  if (s.Start < 0 || s.End < s.Start) return "";
  // One walk finds both ends; a span past the text gives "".
  const size_t from = base::utf8::Advance(Text, 0, static_cast<size_t>(s.Start));
  if (from == std::string_view::npos) return "";
  const size_t to = base::utf8::Advance(Text, from, static_cast<size_t>(s.End - s.Start));
  if (to == std::string_view::npos) return "";
  return Text.substr(from, to - from);
}

const Paragraph* Chapter::Para(int64_t pid) const {
  const size_t n = Paragraphs.size();
  const bool indexed = index_.size_ == n;
  // At the place its pid names: every extracted chapter, and most read
  // back. With repeated pids only the index knows which comes first.
  if (pid >= 0 && static_cast<uint64_t>(pid) < n && Paragraphs[static_cast<size_t>(pid)].Pid == pid &&
      (!indexed || index_.unique_)) {
    return &Paragraphs[static_cast<size_t>(pid)];
  }
  if (indexed) {
    if (index_.dense_) return nullptr;  // every pid stands at its place
    auto it = index_.at_.find(pid);
    if (it == index_.at_.end()) return nullptr;
    if (it->second < n && Paragraphs[it->second].Pid == pid) return &Paragraphs[it->second];
    // The pids were changed under the index: fall back to the scan.
  }
  for (const Paragraph& p : Paragraphs) {
    if (p.Pid == pid) return &p;
  }
  return nullptr;
}

void Chapter::Index() {
  PidIndex ix;
  ix.size_ = Paragraphs.size();
  ix.unique_ = true;
  ix.dense_ = true;
  for (size_t i = 0; i < Paragraphs.size(); ++i) {
    if (Paragraphs[i].Pid != static_cast<int64_t>(i)) ix.dense_ = false;
  }
  if (!ix.dense_) {
    ix.at_.reserve(Paragraphs.size());
    for (size_t i = 0; i < Paragraphs.size(); ++i) {
      if (!ix.at_.try_emplace(Paragraphs[i].Pid, i).second) ix.unique_ = false;
    }
  }
  index_ = std::move(ix);
}

base::Result<std::string> Chapter::Save() {
  if (Schema.empty()) Schema = std::string(kSchema);
  base::Result<std::string> text = EncodeChapter(*this);
  if (!text.ok()) return base::Errorf("writing chapter JSON: %w", text.error());
  return text;
}

std::string Chapter::TextView() const {
  std::string out;
  for (const Paragraph& p : Paragraphs) {
    if (p.Text.empty()) continue;
    std::string label = p.Tag;
    if (p.Cell) {
      label += base::Sprintf(" r%dc%d", p.Cell->Row, p.Cell->Col);
      if (p.Cell->Header) label += " hdr";
    }
    out += base::Sprintf("[%d|%s] %s\n", p.Pid, label, p.Text);
  }
  return out;
}

bool HasShadows(const Chapter& ch) {
  for (const Paragraph& p : ch.Paragraphs) {
    if (p.ShadowOf) return true;
  }
  return false;
}

Chapter WithoutShadows(const Chapter& ch) {
  Chapter out;
  out.Schema = ch.Schema;
  out.SourcePath = ch.SourcePath;
  out.SourceSHA256 = ch.SourceSHA256;
  out.Paragraphs.reserve(ch.Paragraphs.size());
  for (const Paragraph& p : ch.Paragraphs) {
    if (!p.ShadowOf) out.Paragraphs.push_back(p);
  }
  out.Index();
  return out;
}

base::Result<Chapter> Load(std::string_view bytes) {
  const std::string_view value = bytes.substr(0, FirstValueEnd(bytes));
  base::Result<Json> doc = base::json::Parse(value);
  if (!doc.ok()) return base::Errorf("reading chapter JSON: %w", jsonread::PositionedParseError(doc.error(), value));
  Chapter ch;
  if (base::Error e = ReadChapter(*doc, ch)) {
    return base::Errorf("reading chapter JSON: %w", jsonread::NumberAsWritten(e, value));
  }
  if (ch.Schema != kSchema) return base::Errorf("chapter JSON has schema %q, want %q", ch.Schema, kSchema);
  if (base::Error e = CheckChapter(ch)) return base::Errorf("reading chapter JSON: %w", e);
  if (base::Error e = CheckPids(ch)) return base::Errorf("reading chapter JSON: %w", e);
  ch.Index();
  return ch;
}

}  // namespace chapter
