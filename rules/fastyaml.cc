// A quick reading of the plain shapes the built-in rule files are written
// in, into the tree base::yaml::Parse gives; anything else is left to it.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/yaml.h"
#include "rules/internal/rulefile.h"

namespace rules {

namespace {

using base::yaml::Node;

struct line {
  std::string_view text;  // without the line break
  size_t indent = 0;      // leading blanks
  bool blank = false;     // nothing but blanks
  bool comment = false;   // first non-blank is "#"
};

bool isKeyStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isKeyChar(char c) { return isKeyStart(c) || (c >= '0' && c <= '9'); }

Node scalar(std::string value, Node::Style style) {
  Node n;
  n.value = std::move(value);
  n.style = style;
  return n;
}

// The length of a simple key ("name") followed by ":" and a blank or the
// end at s[0]; 0 when there is none.
size_t simpleKey(std::string_view s) {
  if (s.empty() || !isKeyStart(s[0])) return 0;
  size_t i = 1;
  while (i < s.size() && isKeyChar(s[i])) ++i;
  if (i >= s.size() || s[i] != ':') return 0;
  if (i + 1 < s.size() && s[i + 1] != ' ') return 0;
  return i;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One scalar that fills the rest of a line: quoted, or plain without
// anything that could make it more than its text. `flow`: inside "[...]",
// where it ends at "," or "]" (its length read is put in `used`).
std::optional<Node> inlineScalar(std::string_view s, bool flow, size_t* used = nullptr) {
  if (s.empty()) return std::nullopt;
  if (s[0] == '\'') {
    std::string v;
    size_t i = 1;
    for (;; ++i) {
      if (i >= s.size()) return std::nullopt;  // runs on past the line
      if (s[i] == '\'') {
        if (i + 1 < s.size() && s[i + 1] == '\'') {
          v.push_back('\'');
          ++i;
          continue;
        }
        break;
      }
      v.push_back(s[i]);
    }
    if (used) {
      *used = i + 1;
    } else if (!trimRight(s.substr(i + 1)).empty()) {
      return std::nullopt;
    }
    return scalar(std::move(v), Node::Style::kSingleQuoted);
  }
  if (s[0] == '"') {
    std::string v;
    size_t i = 1;
    for (;; ++i) {
      if (i >= s.size()) return std::nullopt;
      const char c = s[i];
      if (c == '"') break;
      if (c == '\\') {
        if (i + 1 >= s.size()) return std::nullopt;
        const char e = s[++i];
        if (e == '\\' || e == '"' || e == '/') {
          v.push_back(e);
        } else if (e == 'n') {
          v.push_back('\n');
        } else if (e == 't') {
          v.push_back('\t');
        } else {
          return std::nullopt;
        }
        continue;
      }
      v.push_back(c);
    }
    if (used) {
      *used = i + 1;
    } else if (!trimRight(s.substr(i + 1)).empty()) {
      return std::nullopt;
    }
    return scalar(std::move(v), Node::Style::kDoubleQuoted);
  }
  // Plain: no indicator in front, nothing that starts a comment, a key, a
  // flow collection or (in flow) ends the item.
  static constexpr std::string_view kIndicators = "-?:,[]{}#&*!|>%@`";
  if (kIndicators.find(s[0]) != std::string_view::npos || s[0] == ' ') return std::nullopt;
  size_t end = s.size();
  if (flow) {
    end = s.find_first_of(",]");
    if (end == std::string_view::npos) return std::nullopt;
  }
  std::string_view v = trimRight(s.substr(0, end));
  if (v.find(": ") != std::string_view::npos || v.find(" #") != std::string_view::npos || v.back() == ':') {
    return std::nullopt;
  }
  if (flow && v.find_first_of("[]{}") != std::string_view::npos) return std::nullopt;
  if (used) *used = end;
  return scalar(std::string(v), Node::Style::kPlain);
}

// "[a, 'b c']" filling the rest of a line; no nesting.
std::optional<Node> flowSequence(std::string_view s) {
  if (s.empty() || s[0] != '[') return std::nullopt;
  Node seq;
  seq.kind = Node::Kind::kSequence;
  size_t i = 1;
  auto skip = [&] {
    while (i < s.size() && s[i] == ' ') ++i;
  };
  skip();
  if (i < s.size() && s[i] == ']') {
    ++i;
  } else {
    while (true) {
      skip();
      size_t used = 0;
      std::optional<Node> item = inlineScalar(s.substr(i), true, &used);
      if (!item) return std::nullopt;
      seq.items.push_back(std::move(*item));
      i += used;
      skip();
      if (i >= s.size()) return std::nullopt;
      if (s[i] == ']') {
        ++i;
        break;
      }
      if (s[i] != ',') return std::nullopt;
      ++i;
      skip();
      if (i >= s.size() || s[i] == ']') return std::nullopt;  // a trailing comma
    }
  }
  if (!trimRight(s.substr(i)).empty()) return std::nullopt;
  return seq;
}

std::optional<Node> inlineValue(std::string_view s) {
  if (!s.empty() && s[0] == '[') return flowSequence(s);
  return inlineScalar(s, false);
}

class reader {
 public:
  explicit reader(std::vector<line> lines) : lines_(std::move(lines)) {}

  std::optional<Node> document() {
    Node root;
    root.kind = Node::Kind::kMapping;
    std::set<std::string> keys;
    while (true) {
      skipEmpty();
      if (at_ >= lines_.size()) break;
      const line& l = lines_[at_];
      if (l.indent != 0) return std::nullopt;
      const size_t k = simpleKey(l.text);
      if (k == 0) return std::nullopt;
      std::string key(l.text.substr(0, k));
      if (!keys.insert(key).second) return std::nullopt;  // the parser's error to give
      std::string_view rest = l.text.substr(k + 1);
      while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
      ++at_;
      std::optional<Node> value = valueAfterKey(rest, 0);
      if (!value) return std::nullopt;
      Node::Member m;
      m.key = scalar(std::move(key), Node::Style::kPlain);
      m.value = std::move(*value);
      root.members.push_back(std::move(m));
    }
    if (root.members.empty()) return std::nullopt;
    return root;
  }

 private:
  void skipEmpty() {
    while (at_ < lines_.size() && (lines_[at_].blank || lines_[at_].comment)) ++at_;
  }

  // The next line that is neither blank nor a comment, or null.
  const line* peek() {
    size_t i = at_;
    while (i < lines_.size() && (lines_[i].blank || lines_[i].comment)) ++i;
    return i < lines_.size() ? &lines_[i] : nullptr;
  }

  // Nothing more indented than `indent` may follow an inline value: it
  // would continue it.
  bool ends(size_t indent) {
    while (at_ < lines_.size() && lines_[at_].blank) ++at_;
    return at_ >= lines_.size() || lines_[at_].indent <= indent;
  }

  std::optional<Node> valueAfterKey(std::string_view rest, size_t indent) {
    if (!rest.empty() && (rest[0] == '>' || rest[0] == '|')) return blockScalar(rest, indent);
    if (!rest.empty()) {
      std::optional<Node> v = inlineValue(rest);
      if (!v || !ends(indent)) return std::nullopt;
      return v;
    }
    const line* next = peek();
    if (!next || next->indent <= indent) {
      if (next && next->indent == indent && next->text.substr(next->indent).starts_with("- ")) {
        return sequence(next->indent);
      }
      return scalar("", Node::Style::kPlain);  // null
    }
    if (next->text.substr(next->indent).starts_with("- ")) return sequence(next->indent);
    return mapping(next->indent);
  }

  // ">-", ">", "|" or "|-" and the lines below, all at one indentation.
  std::optional<Node> blockScalar(std::string_view header, size_t indent) {
    header = trimRight(header);
    bool folded = header[0] == '>';
    bool strip = false;
    if (header.size() == 2 && header[1] == '-') {
      strip = true;
    } else if (header.size() != 1) {
      return std::nullopt;
    }
    std::vector<std::string_view> content;  // empty views for blank lines
    size_t contentIndent = 0;
    while (at_ < lines_.size()) {
      const line& l = lines_[at_];
      if (l.blank) {
        if (l.text.size() > contentIndent && contentIndent != 0) return std::nullopt;  // blanks past the indent
        content.emplace_back();
        ++at_;
        continue;
      }
      if (contentIndent == 0) {
        if (l.indent <= indent) break;
        contentIndent = l.indent;
      }
      if (l.indent < contentIndent) break;
      if (l.indent > contentIndent) return std::nullopt;  // more-indented lines keep their breaks
      content.push_back(l.text.substr(contentIndent));
      ++at_;
    }
    if (contentIndent == 0) return std::nullopt;
    size_t n = content.size();
    while (n > 0 && content[n - 1].empty()) --n;  // trailing blank lines
    if (n == 0) return std::nullopt;
    if (n < content.size() && !strip) return std::nullopt;  // clipping after blank lines
    std::string v;
    for (size_t i = 0; i < n; ++i) {
      if (i > 0) {
        if (!folded) {
          v.push_back('\n');
        } else if (content[i].empty()) {
          v.push_back('\n');
        } else if (!content[i - 1].empty()) {
          v.push_back(' ');
        }
      }
      v.append(content[i]);
    }
    if (content.front().empty()) return std::nullopt;  // leading blank lines
    if (!strip) v.push_back('\n');
    return scalar(std::move(v), folded ? Node::Style::kFolded : Node::Style::kLiteral);
  }

  // "- item" lines at `indent`: scalars, flow sequences, or mappings of
  // inline values.
  std::optional<Node> sequence(size_t indent) {
    Node seq;
    seq.kind = Node::Kind::kSequence;
    while (true) {
      const line* l = peek();
      if (!l || l->indent < indent) break;
      if (l->indent > indent) return std::nullopt;
      std::string_view body = l->text.substr(indent);
      if (!body.starts_with("- ")) {
        if (indent == 0) break;  // the next key
        return std::nullopt;
      }
      skipEmpty();
      ++at_;
      std::string_view item = body.substr(2);
      while (!item.empty() && item[0] == ' ') item.remove_prefix(1);
      const size_t itemIndent = l->text.size() - item.size();
      if (size_t k = simpleKey(item)) {
        std::optional<Node> m = itemMapping(item, k, itemIndent);
        if (!m) return std::nullopt;
        seq.items.push_back(std::move(*m));
        continue;
      }
      std::optional<Node> v = inlineValue(item);
      if (!v || !ends(indent)) return std::nullopt;
      seq.items.push_back(std::move(*v));
    }
    return seq;
  }

  // A mapping that opens on an item's line ("- key: value") and goes on at
  // the item's own indentation.
  std::optional<Node> itemMapping(std::string_view first, size_t k, size_t indent) {
    Node m;
    m.kind = Node::Kind::kMapping;
    std::set<std::string> keys;
    std::string_view s = first;
    while (true) {
      std::string key(s.substr(0, k));
      if (!keys.insert(key).second) return std::nullopt;
      std::string_view rest = s.substr(k + 1);
      while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
      if (rest.empty()) return std::nullopt;
      std::optional<Node> v = inlineValue(rest);
      if (!v) return std::nullopt;
      Node::Member mem;
      mem.key = scalar(std::move(key), Node::Style::kPlain);
      mem.value = std::move(*v);
      m.members.push_back(std::move(mem));
      while (at_ < lines_.size() && lines_[at_].blank) ++at_;
      if (at_ >= lines_.size() || lines_[at_].comment || lines_[at_].indent != indent) break;
      s = lines_[at_].text.substr(indent);
      k = simpleKey(s);
      if (k == 0) return std::nullopt;
      ++at_;
    }
    return m;
  }

  // "key: value" lines at `indent`, keys plain or quoted, values inline.
  std::optional<Node> mapping(size_t indent) {
    Node m;
    m.kind = Node::Kind::kMapping;
    std::set<std::string> keys;
    while (true) {
      const line* l = peek();
      if (!l || l->indent < indent) break;
      if (l->indent > indent) return std::nullopt;
      skipEmpty();
      ++at_;
      std::string_view s = l->text.substr(indent);
      Node key;
      std::string_view rest;
      if (s[0] == '\'' || s[0] == '"') {
        size_t used = 0;
        std::optional<Node> q = inlineScalar(s, true, &used);
        if (!q || used >= s.size() || s[used] != ':') return std::nullopt;
        key = std::move(*q);
        rest = s.substr(used + 1);
      } else {
        size_t colon = s.find(": ");
        if (colon == std::string_view::npos) return std::nullopt;
        std::optional<Node> p = inlineScalar(s.substr(0, colon), false);
        if (!p) return std::nullopt;
        key = std::move(*p);
        rest = s.substr(colon + 1);
      }
      if (!rest.empty() && rest[0] != ' ') return std::nullopt;
      while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
      if (rest.empty()) return std::nullopt;
      if (!keys.insert(key.value).second) return std::nullopt;
      std::optional<Node> v = inlineValue(rest);
      if (!v || !ends(indent)) return std::nullopt;
      Node::Member mem;
      mem.key = std::move(key);
      mem.value = std::move(*v);
      m.members.push_back(std::move(mem));
    }
    return m;
  }

  std::vector<line> lines_;
  size_t at_ = 0;
};

}  // namespace

std::optional<Node> quickRuleYAML(std::string_view text) {
  // Tabs, carriage returns, byte-order marks, directives and document
  // markers are the parser's.
  if (text.find_first_of("\t\r") != std::string_view::npos || text.starts_with("\xEF\xBB\xBF")) {
    return std::nullopt;
  }
  std::vector<line> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    line l;
    l.text = text.substr(start, end - start);
    while (l.indent < l.text.size() && l.text[l.indent] == ' ') ++l.indent;
    l.blank = l.indent == l.text.size();
    l.comment = !l.blank && l.text[l.indent] == '#';
    if (!l.blank && l.indent == 0 && (l.text.starts_with("---") || l.text.starts_with("...") || l.text[0] == '%')) {
      return std::nullopt;
    }
    lines.push_back(l);
    start = end + 1;
  }
  return reader(std::move(lines)).document();
}

}  // namespace rules
