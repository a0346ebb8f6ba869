// Reading the comments a document already carries.
#include <charconv>
#include <vector>

#include "base/unicode.h"
#include "base/utf8.h"
#include "docx/comments.h"
#include "docx/document.h"
#include "docx/internal/document.h"
#include "docx/internal/vocabulary.h"
#include "docx/internal/comments.h"

namespace docx {
namespace {

constexpr const char* kCommentsPart = "word/comments.xml";

// The comment id carried by a range marker, read through the main
// document's prefix.
bool markerID(const xml::Prefixed& w, pugi::xml_node el, int64_t& id) { return parseDecimalID(w.attr(el, "id"), id); }

// `s` with each run of white space made one space and both ends trimmed,
// the spacing of the text view.
std::string singleSpaced(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pending = false;
  for (size_t i = 0; i < s.size();) {
    const base::utf8::Decoded d = base::utf8::DecodeAt(s, i);
    const size_t size = static_cast<size_t>(d.size);
    if (d.valid && base::unicode::IsSpace(d.rune)) {
      pending = !out.empty();
    } else {
      if (pending) out += ' ';
      pending = false;
      out.append(s.substr(i, size));
    }
    i += size;
  }
  return out;
}

}  // namespace

bool parseDecimalID(std::string_view s, int64_t& out) {
  bool plus = false;
  if (!s.empty() && s[0] == '+') {
    plus = true;
    s.remove_prefix(1);
  }
  if (s.empty() || (plus && s[0] == '-')) return false;
  size_t digits = s[0] == '-' ? 1 : 0;
  if (digits == s.size()) return false;
  for (size_t i = digits; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}

std::string runText(pugi::xml_node el) {
  std::string out;
  for (pugi::xml_node n = xml::Next(el, el); n; n = xml::Next(n, el)) {
    if (!xml::IsElement(n)) continue;
    std::string_view local = xml::LocalName(n);
    if (local == "t") {
      xml::AppendDirectText(out, n);
    } else if (local == "br" || local == "cr") {
      out += '\n';
    } else if (local == "tab") {
      out += '\t';
    }
  }
  return out;
}

std::string commentText(pugi::xml_node comment, std::string_view prefix) {
  std::string joined;
  bool any = false;
  for (pugi::xml_node c = comment.first_child(); c; c = c.next_sibling()) {
    if (!xml::Is(c, prefix, "p")) continue;
    if (any) joined += '\n';
    joined += runText(c);
    any = true;
  }
  if (!any) joined = runText(comment);
  return std::string(base::unicode::TrimSpace(joined));
}

std::map<int64_t, markedRange> markedTexts(const Document& d, const ParagraphXML& p,
                                           const std::set<int64_t>& ids) {
  struct State {
    std::string text;
    bool inside = false;
    bool found = false;
    // True while the walk is inside a marker of this very id: for this id
    // such a marker is no other element, so its content is not walked.
    bool blocked = false;
  };
  std::map<int64_t, State> st;
  for (int64_t id : ids) st[id];
  // The ids whose text a w:t met now extends (inside and not blocked), so a
  // w:t costs no more than the ranges it belongs to.
  std::set<int64_t> open;
  auto refresh = [&open](int64_t id, const State& s) {
    if (s.inside && !s.blocked) {
      open.insert(id);
    } else {
      open.erase(id);
    }
  };
  const xml::Prefixed& w = wdoc(d).w();
  const pugi::xml_node scope = p.el;
  // Ids to unblock when the walk reaches a node: the node just past the
  // subtree of the marker that blocked them. Markers hold no content in
  // practice, so this stays empty.
  std::map<pugi::xml_node, std::vector<int64_t>> unblockAt;

  pugi::xml_node n = xml::Next(scope, scope);
  while (n) {
    if (!unblockAt.empty()) {
      if (auto it = unblockAt.find(n); it != unblockAt.end()) {
        for (int64_t id : it->second) {
          st[id].blocked = false;
          refresh(id, st[id]);
        }
        unblockAt.erase(it);
      }
    }
    if (!xml::IsElement(n)) {
      n = xml::Next(n, scope);
      continue;
    }
    std::string_view local = xml::LocalName(n);
    int64_t id = 0;
    if ((local == "commentRangeStart" || local == "commentRangeEnd") && markerID(w, n, id)) {
      auto it = st.find(id);
      if (it != st.end() && !it->second.blocked) {
        State& s = it->second;
        s.inside = local == "commentRangeStart";
        if (s.inside) s.found = true;
        if (n.first_child()) {
          s.blocked = true;  // to the end of the walk when nothing follows
          if (pugi::xml_node past = xml::Next(n, scope, false)) unblockAt[past].push_back(id);
        }
        refresh(id, s);
      }
      n = xml::Next(n, scope);
      continue;
    }
    if (w.is(n, "t")) {
      for (int64_t oid : open) xml::AppendDirectText(st[oid].text, n);
      n = xml::Next(n, scope, false);
      continue;
    }
    // A line break or a tab parts the words on either side, as the text
    // view reads it; left out, "--verbose" and "make all" on two lines
    // would read "--verbosemake all".
    if (w.is(n, "br") || w.is(n, "cr") || w.is(n, "tab") || w.is(n, "ptab")) {
      for (int64_t oid : open) st[oid].text += ' ';
    }
    n = xml::Next(n, scope);
  }

  std::map<int64_t, markedRange> out;
  for (auto& [id, s] : st) out[id] = markedRange{singleSpaced(s.text), s.found};
  return out;
}

markedRange markedText(const Document& d, const ParagraphXML& p, int64_t id) {
  return markedTexts(d, p, {id})[id];
}

std::map<int64_t, commentAnchor> commentAnchors(const Document& d) {
  std::map<int64_t, commentAnchor> anchors;
  const xml::Prefixed& w = wdoc(d).w();
  int64_t order = 0;
  for (const ParagraphXML& p : d.BodyParagraphs()) {
    std::set<int64_t> fresh;  // ids this paragraph anchors
    for (pugi::xml_node n = xml::Next(p.el, p.el); n; n = xml::Next(n, p.el)) {
      if (!xml::IsElement(n) || xml::LocalName(n) != "commentRangeStart") continue;
      int64_t id = 0;
      if (!markerID(w, n, id)) continue;
      if (anchors.emplace(id, commentAnchor{p.Index, "", order}).second) {
        fresh.insert(id);
        ++order;
      }
    }
    if (fresh.empty()) continue;
    for (const auto& [id, m] : markedTexts(d, p, fresh)) {
      if (m.found) anchors[id].text = m.text;
    }
  }
  return anchors;
}

base::Result<std::vector<WrittenComment>> Comments(Document& d) {
  auto part = wdoc(d).editPart(kCommentsPart);
  if (!part.ok()) return part.error();
  std::vector<WrittenComment> out;
  if (*part == nullptr) return out;
  pugi::xml_node root = (*part)->Root();
  if (!root) return out;  // editPart refuses a rootless part; never reached
  const std::string prefix = xml::MainPrefix(root);

  const std::map<int64_t, commentAnchor> anchors = commentAnchors(d);
  for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
    if (!xml::IsElement(c) || xml::LocalName(c) != "comment") continue;
    WrittenComment wc;
    if (!parseDecimalID(xml::FindAttr(c, prefix, "id").value(), wc.ID)) continue;
    wc.Author = xml::FindAttr(c, prefix, "author").value();
    wc.Initials = xml::FindAttr(c, prefix, "initials").value();
    wc.Date = xml::FindAttr(c, prefix, "date").value();
    wc.Text = commentText(c, prefix);
    if (auto it = anchors.find(wc.ID); it != anchors.end()) {
      wc.Pid = it->second.pid;
      wc.Anchor = it->second.text;
      wc.Order = it->second.order;
    }
    out.push_back(std::move(wc));
  }
  return out;
}

base::json::Value WrittenComment::ToJSON() const {
  base::json::Value v = base::json::Value::Object();
  v.Set("id", ID)
      .Set("author", Author)
      .SetIfNotEmpty("initials", Initials)
      .SetIfNotEmpty("date", Date)
      .Set("text", Text)
      .Set("pid", Pid)
      .SetIfNotEmpty("anchor", Anchor);
  return v;
}

}  // namespace docx
