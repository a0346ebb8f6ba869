/*
 * Completes pugixml's lenient parse: refuses ill-formed markup, naming the line, and turns
 * references and CDATA sections into plain text within the tree itself. CheckStrict starts a
 * Strict, whose Run checks the order of the top-level nodes and hands the root element to subtree.
 * That walks the element in a loop and sends elements, texts and comments to their own checks.
 * Attribute values and texts are decoded through decodeRefs into one shared scratch string. The
 * first error ends the run and leaves the nodes before it already decoded.
 */
#include "docx/internal/xml_strict.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/utf8.h"
#include "docx/internal/vocabulary.h"
#include "docx/xml.h"

namespace docx::xml {
namespace {

// Takes any non-ASCII byte as part of a name. That is loose but enough here: the name is only
// compared with five ASCII ones, and any other is refused.
bool isNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_' || c == ':' || c >= 0x80;
}

// Decodes the references in `raw` into `out`. Returns the offset of a bad
// reference in `raw` and sets `why`, or returns npos.
size_t decodeRefs(std::string_view raw, std::string& out, std::string& why) {
  out.clear();
  // A reference is never shorter than the UTF-8 it stands for (`&#9;` is four bytes for one), so
  // `out` does not outgrow this.
  out.reserve(raw.size());
  size_t i = 0;
  while (i < raw.size()) {
    size_t amp = raw.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    out.append(raw.substr(i, amp - i));
    size_t j = amp + 1;
    if (j < raw.size() && raw[j] == '#') {
      ++j;
      // XML allows only a small `x` here; `&#X41;` finds no digits and is malformed.
      bool hex = j < raw.size() && raw[j] == 'x';
      if (hex) ++j;
      size_t digits = j;
      char32_t v = 0;
      bool big = false;
      for (; j < raw.size(); ++j) {
        char c = raw[j];
        int d = (c >= '0' && c <= '9')                ? c - '0'
                : hex && (c >= 'a' && c <= 'f')       ? c - 'a' + 10
                : hex && (c >= 'A' && c <= 'F')       ? c - 'A' + 10
                                                      : -1;
        if (d < 0) break;
        // Before each step `v` is at most 0x10FFFF, so times 16 plus a digit it still fits 32
        // bits. Once `big` is set `v` stands still, while the loop reads on to find the end of the
        // digits: `&#x110000;` sets it at the last zero.
        if (!big) v = v * (hex ? 16 : 10) + char32_t(d);
        if (v > 0x10FFFF) big = true;
      }
      if (j == digits || j >= raw.size() || raw[j] != ';') {
        why = "malformed character reference";
        return amp;
      }
      if (big || !IsXMLChar(v)) {
        why = base::Sprintf("character reference &%s; is not an XML character", raw.substr(amp + 1, j - amp - 1));
        return amp;
      }
      base::utf8::Append(out, v);
      i = j + 1;
      continue;
    }
    while (j < raw.size() && isNameByte(static_cast<unsigned char>(raw[j]))) ++j;
    std::string_view name = raw.substr(amp + 1, j - amp - 1);
    // In `fish & chips` the name is empty; in `&amp` at the end of the text the semicolon is
    // missing. Both end here.
    if (name.empty() || j >= raw.size() || raw[j] != ';') {
      why = "\"&\" not followed by an entity or character reference (write &amp;)";
      return amp;
    }
    if (name == "amp") {
      out.push_back('&');
    } else if (name == "lt") {
      out.push_back('<');
    } else if (name == "gt") {
      out.push_back('>');
    } else if (name == "quot") {
      out.push_back('"');
    } else if (name == "apos") {
      out.push_back('\'');
    } else {
      // Entities declared in the document type are not looked up, so a reference to one is
      // undefined too.
      why = base::Sprintf("undefined entity &%s;", name);
      return amp;
    }
    i = j + 1;
  }
  return std::string_view::npos;
}

bool asciiEqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The checks and decoding pugixml leaves undone.
class Strict {
 public:
  explicit Strict(const Source& src) : src_(src), amp_(src.HasAmpersand()), cdataEnd_(src.HasCDATAEnd()) {}

  // A document without an element passes; whoever needs a root has to look for it.
  base::Error Run(pugi::xml_node top) {
    int roots = 0;
    bool doctype = false;
    for (pugi::xml_node n = top.first_child(); n; n = n.next_sibling()) {
      switch (n.type()) {
        case pugi::node_declaration:
          // White space before the declaration is a node of its own, so even one leading space
          // makes this fail.
          if (n != top.first_child()) return at(n, "XML declaration not at the start of the document");
          if (auto err = declaration(n)) return err;
          break;
        case pugi::node_doctype:
          if (roots > 0) return at(n, "document type declaration after the root element");
          if (doctype) return at(n, "second document type declaration");
          doctype = true;
          break;
        case pugi::node_pcdata:
          if (!IsXMLBlank(n.value())) return at(n, "text outside the root element");
          break;
        case pugi::node_cdata:
          return at(n, "CDATA section outside the root element");
        case pugi::node_comment:
          if (auto err = comment(n)) return err;
          break;
        case pugi::node_element:
          if (++roots > 1) return at(n, base::Sprintf("second root element <%s>", n.name()));
          if (auto err = subtree(n)) return err;
          break;
        default:
          break;
      }
    }
    return {};
  }

 private:
  base::Error at(pugi::xml_node n, std::string_view why) const {
    return base::Errorf("line %d: %s", src_.LineOf(n), why);
  }
  base::Error atLine(size_t line, std::string_view why) const {
    return base::Errorf("line %d: %s", line, why);
  }

  // Names must come in the order of `kOrder`, each at most once. The search starts after the last
  // match: with `encoding` first, `next` becomes 2, so a `version` after it is unexpected, and
  // without one the final test fails.
  base::Error declaration(pugi::xml_node n) {
    static const char* const kOrder[] = {"version", "encoding", "standalone"};
    size_t next = 0;
    bool version = false;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      std::string_view name = a.name(), value = a.value();
      size_t k = next;
      while (k < 3 && name != kOrder[k]) ++k;
      if (k == 3) return at(n, base::Sprintf("XML declaration: unexpected %s", name));
      next = k + 1;
      if (k == 0) {
        version = true;
        // The size test refuses a bare `1.`, which `all_of` would pass because no characters are
        // left to look at.
        bool ok = value.size() > 2 && value.substr(0, 2) == "1." &&
                  std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!ok) return at(n, base::Sprintf("XML declaration: version %q is not supported", value));
      } else if (k == 1) {
        if (!asciiEqualFold(value, "UTF-8")) {
          return at(n, base::Sprintf("XML declaration: encoding %q is not supported (only UTF-8)", value));
        }
      } else if (value != "yes" && value != "no") {
        return at(n, base::Sprintf("XML declaration: standalone %q is not yes or no", value));
      }
      if (value.find_first_of("\"<&") != std::string_view::npos) {
        return at(n, "XML declaration: malformed value");
      }
    }
    if (!version) return at(n, "XML declaration without a version");
    return {};
  }

  base::Error comment(pugi::xml_node n) {
    std::string_view v = n.value();
    // A final hyphen counts as well, since with the closing `-->` it would form `--->`.
    if (v.find("--") != std::string_view::npos || (!v.empty() && v.back() == '-')) {
      return at(n, "\"--\" inside a comment");
    }
    return {};
  }

  // Refuses a raw "<" in a value, decodes references in place, then looks for repeated names.
  base::Error element(pugi::xml_node n) {
    size_t count = 0;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      ++count;
      const char* raw = a.value();
      // Must come before decoding, which turns a legal `&lt;` into this very character.
      if (std::strchr(raw, '<')) {
        return atLine(src_.LineOf(raw, src_.LineOf(n)),
                      base::Sprintf("\"<\" in the value of attribute %s", a.name()));
      }
      if (amp_ && std::strchr(raw, '&')) {
        std::string why;
        size_t bad = decodeRefs(raw, scratch_, why);
        // The line is found from the address of the bad reference, so in a value that spans lines
        // it is the reference's line, not the tag's. This works only while `raw` still points into
        // the parsed text, before set_value.
        if (bad != std::string_view::npos) return atLine(src_.LineOf(raw + bad, src_.LineOf(n)), why);
        a.set_value(scratch_.data(), scratch_.size());
      }
    }
    if (count < 2) return {};
    // Comparing in pairs needs no allocation and at most 120 comparisons for 16 attributes. Longer
    // lists are sorted, so that the cost does not grow with the square of their length.
    if (count <= 16) {
      for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
          if (std::strcmp(a.name(), b.name()) == 0) {
            return at(n, base::Sprintf("attribute %s repeated in <%s>", a.name(), n.name()));
          }
        }
      }
      return {};
    }
    std::vector<std::string_view> names;
    names.reserve(count);
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) names.emplace_back(a.name());
    std::sort(names.begin(), names.end());
    auto dup = std::adjacent_find(names.begin(), names.end());
    if (dup != names.end()) {
      return at(n, base::Sprintf("attribute %s repeated in <%s>", *dup, n.name()));
    }
    return {};
  }

  base::Error text(pugi::xml_node n) {
    const char* raw = n.value();
    // Looks at the raw text, so `]]&gt;` is accepted. The flag only saves the search: it is also
    // set by the end of any CDATA section, so the text itself must still be looked through.
    if (const char* end = cdataEnd_ ? std::strstr(raw, "]]>") : nullptr) {
      return atLine(src_.LineOf(end, src_.LineOf(n)), "\"]]>\" in text");
    }
    if (amp_ && std::strchr(raw, '&')) {
      std::string why;
      size_t bad = decodeRefs(raw, scratch_, why);
      if (bad != std::string_view::npos) return atLine(src_.LineOf(raw + bad, src_.LineOf(n)), why);
      n.set_value(scratch_.data(), scratch_.size());
    }
    return {};
  }

  // Checks and decodes every node of the root's subtree, without recursion.
  base::Error subtree(pugi::xml_node root) {
    pugi::xml_node n = root;
    // The root counts as level 1. Every step down adds one and every step up takes one away.
    int depth = 1;
    for (;;) {
      switch (n.type()) {
        case pugi::node_element:
          if (depth > kMaxDepth) return at(n, base::Sprintf("elements nested deeper than %d levels", kMaxDepth));
          if (auto err = element(n)) return err;
          break;
        case pugi::node_pcdata:
          if (auto err = text(n)) return err;
          break;
        case pugi::node_cdata: {
          // A CDATA section is plain character data from here on.
          pugi::xml_node parent = n.parent();
          // The new node takes the same place among its siblings, and the walk goes on from it
          // because `n` is gone after remove_child. It does not pass through text(): an "&" or "<"
          // from a CDATA section is literal and must not be decoded.
          pugi::xml_node t = parent.insert_child_before(pugi::node_pcdata, n);
          t.set_value(n.value());
          parent.remove_child(n);
          n = t;
          break;
        }
        case pugi::node_comment:
          if (auto err = comment(n)) return err;
          break;
        case pugi::node_doctype:
          return at(n, "document type declaration inside an element");
        default:
          break;
      }
      if (n.type() == pugi::node_element && n.first_child()) {
        n = n.first_child();
        ++depth;
        continue;
      }
      // Climbs until a node has a next sibling. Stopping at the root keeps the walk away from the
      // root's own siblings, which Run handles.
      while (n != root && !n.next_sibling()) {
        n = n.parent();
        --depth;
      }
      if (n == root) return {};
      n = n.next_sibling();
    }
  }

  const Source& src_;
  const bool amp_;       // the text holds an "&" somewhere
  const bool cdataEnd_;  // the text holds a "]]>" somewhere
  // Kept between nodes so that its storage is reused from one decoded value to the next.
  std::string scratch_;
};

}  // namespace

// This changes the tree, so it may run only once on each parse: `&amp;lt;` becomes `&lt;`, and a
// second run would make that `<`.
base::Error CheckStrict(const Source& src, pugi::xml_node top) { return Strict(src).Run(top); }

}  // namespace docx::xml
