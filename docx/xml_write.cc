#include <string>
#include <string_view>

#include "base/format.h"
#include "base/utf8.h"
#include "docx/internal/vocabulary.h"
#include "docx/internal/xml_source.h"
#include "docx/xml.h"

namespace docx::xml {
namespace {

// Bytes that Serialize copies as they are.
struct PlainTable {
  bool plain[256];
  constexpr PlainTable() : plain() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = true;
    plain[int('&')] = plain[int('<')] = plain[int('>')] = plain[int('"')] = plain[int('\'')] = false;
  }
};
constexpr PlainTable kPlain;

// In attribute values a tab, line feed or carriage return is written as a
// character reference: a reader normalises raw ones to spaces, so an
// untouched part would change content on save.
void escape(std::string& out, const char* s, bool inAttribute = false) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  const unsigned char* run = p;
  auto flush = [&] {
    out.append(reinterpret_cast<const char*>(run), size_t(p - run));
  };
  while (*p) {
    if (kPlain.plain[*p]) {
      ++p;
      continue;
    }
    flush();
    unsigned char c = *p;
    switch (c) {
      case '&': out += "&amp;"; ++p; break;
      case '<': out += "&lt;"; ++p; break;
      case '>': out += "&gt;"; ++p; break;
      case '"': out += "&quot;"; ++p; break;
      case '\'': out += "&apos;"; ++p; break;
      case '\t':
      case '\n':
      case '\r':
        if (inAttribute) {
          out += c == '\t' ? "&#x9;" : c == '\n' ? "&#xA;" : "&#xD;";
        } else {
          out.push_back(char(c));
        }
        ++p;
        break;
      default:
        if (c < 0x80) {
          out += "\xEF\xBF\xBD";
          ++p;
          break;
        }
        // The terminating NUL is never a continuation byte, so the
        // decoder cannot run past it; 4 is only an upper bound.
        const base::utf8::Decoded d = base::utf8::DecodeAt(std::string_view(reinterpret_cast<const char*>(p), 4), 0);
        if (!d.valid) {
          out += "\xEF\xBF\xBD";
          ++p;
        } else {
          if (IsXMLChar(d.rune)) {
            out.append(reinterpret_cast<const char*>(p), size_t(d.size));
          } else {
            out += "\xEF\xBF\xBD";
          }
          p += d.size;
        }
    }
    run = p;
  }
  flush();
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  base::Error Subtree(pugi::xml_node start) {
    pugi::xml_node n = start;
    for (;;) {
      const pugi::xml_node_type type = n.type();
      const pugi::xml_node first = type == pugi::node_element ? n.first_child() : pugi::xml_node();
      if (auto err = open(n, type, !Null(first))) return err;
      if (!Null(first)) {
        n = first;
        continue;
      }
      for (;;) {
        if (Same(n, start)) return {};
        const pugi::xml_node next = n.next_sibling();
        if (!Null(next)) {
          n = next;
          break;
        }
        n = n.parent();
        close(n);
      }
    }
  }

 private:
  base::Error open(pugi::xml_node n, pugi::xml_node_type type, bool hasChildren) {
    switch (type) {
      case pugi::node_element: {
        const char* name = n.name();
        if (!*name) return base::Errorf("element without a name");
        out_ += '<';
        out_ += name;
        if (auto err = attributes(n, true)) return err;
        out_ += hasChildren ? ">" : "/>";
        return {};
      }
      case pugi::node_pcdata:
      case pugi::node_cdata:
        escape(out_, n.value());
        return {};
      case pugi::node_comment: {
        std::string_view v = n.value();
        if (v.find("--") != std::string_view::npos || (!v.empty() && v.back() == '-')) {
          return base::Errorf("comment holds \"--\" or ends in \"-\"");
        }
        out_ += "<!--";
        out_ += v;
        out_ += "-->";
        return {};
      }
      case pugi::node_pi: {
        std::string_view v = n.value();
        if (!*n.name()) return base::Errorf("processing instruction without a target");
        if (v.find("?>") != std::string_view::npos) return base::Errorf("processing instruction holds \"?>\"");
        out_ += "<?";
        out_ += n.name();
        if (!v.empty()) {
          out_ += ' ';
          out_ += v;
        }
        out_ += "?>";
        return {};
      }
      case pugi::node_declaration:
        out_ += "<?xml";
        if (auto err = attributes(n, false)) return err;
        out_ += "?>";
        return {};
      case pugi::node_doctype:
        out_ += "<!DOCTYPE ";
        out_ += n.value();
        out_ += '>';
        return {};
      default:
        return {};
    }
  }

  base::Error attributes(pugi::xml_node n, bool inElement) {
    for (pugi::xml_attribute a = n.first_attribute(); !Null(a); a = a.next_attribute()) {
      const char* name = a.name();
      if (!*name) return base::Errorf("attribute without a name in <%s>", n.name());
      out_ += ' ';
      out_ += name;
      out_ += "=\"";
      escape(out_, a.value(), inElement);
      out_ += '"';
    }
    return {};
  }

  void close(pugi::xml_node n) {
    out_ += "</";
    out_ += n.name();
    out_ += '>';
  }

  std::string& out_;
};

}  // namespace

base::Result<std::string> Serialize(const Tree& tree) {
  std::string out;
  // Escaping makes the text a little longer than what was read.
  out.reserve(tree.size_hint_ + tree.size_hint_ / 8);
  Writer w(out);
  for (pugi::xml_node n = tree.Top().first_child(); n; n = n.next_sibling()) {
    if (tree.IsHolder(n)) continue;
    if (auto err = w.Subtree(n)) return err;
  }
  return out;
}

}  // namespace docx::xml
