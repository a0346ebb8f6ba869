// Test helper: how a paragraph reads once its tracked changes are all
// accepted or all rejected, with every element that is not text shown in
// its place. For tests only.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "docx/xml.h"

namespace docx::testdoc {

namespace readings_detail {

inline std::string_view localOf(pugi::xml_node n) {
  std::string_view name = n.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

inline std::string idOf(pugi::xml_node n) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    std::string_view k = a.name();
    if (k == "id" || (k.size() > 3 && k.substr(k.size() - 3) == ":id")) return a.value();
  }
  return "";
}

inline bool monospaceRun(pugi::xml_node r) {
  for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
    if (localOf(c) != "rPr") continue;
    for (pugi::xml_node f = c.first_child(); f; f = f.next_sibling()) {
      if (localOf(f) != "rFonts") continue;
      for (pugi::xml_attribute a = f.first_attribute(); a; a = a.next_attribute()) {
        if (std::string_view(a.value()).find("Courier") != std::string_view::npos) return true;
      }
    }
  }
  return false;
}

inline void read(pugi::xml_node n, bool accept, std::string& out) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const std::string_view l = localOf(c);
    if (l == "del" || l == "moveFrom") {
      if (!accept) read(c, accept, out);
    } else if (l == "ins" || l == "moveTo") {
      if (accept) read(c, accept, out);
    } else if (l == "rPr" || l == "pPr" || l == "p" || l == "instrText") {
    } else if (l == "t" || l == "delText") {
      out += c.text().get();
    } else if (l == "tab") {
      out += '\t';
    } else if (l == "br" || l == "cr") {
      out += '\n';
    } else if (l == "drawing") {
      out += "[pic]";
    } else if (l == "object" || l == "pict") {
      out += "[obj]";
    } else if (l == "oMath") {
      out += "[eq]";
    } else if (l == "footnoteReference") {
      out += "[fn" + idOf(c) + "]";
    } else if (l == "endnoteReference") {
      out += "[en" + idOf(c) + "]";
    } else if (l == "bookmarkStart") {
      out += "[bm" + idOf(c) + " ";
    } else if (l == "bookmarkEnd") {
      out += " bm" + idOf(c) + "]";
    } else if (l == "commentRangeStart") {
      out += "[c" + idOf(c) + " ";
    } else if (l == "commentRangeEnd") {
      out += " c" + idOf(c) + "]";
    } else if (l == "commentReference") {
      out += "{c" + idOf(c) + "}";
    } else if (l == "lastRenderedPageBreak") {
      out += "|";
    } else if (l == "softHyphen") {
      out += "[shy]";
    } else if (l == "noBreakHyphen") {
      out += "[nbh]";
    } else if (l == "sym") {
      out += "[sym]";
    } else if (l == "ptab") {
      out += "[ptab]";
    } else if (l == "rubyPr") {
    } else if (l == "rt") {
      out += "^(";
      read(c, accept, out);
      out += ")";
    } else if (l == "fldChar") {
      const std::string_view type = c.attribute("w:fldCharType").value();
      out += type == "begin" ? "[[" : type == "end" ? "]]" : "@";
    } else if (l == "hyperlink") {
      out += "<";
      read(c, accept, out);
      out += ">";
    } else if (l == "fldSimple") {
      out += "{";
      read(c, accept, out);
      out += "}";
    } else if (l == "r" && monospaceRun(c)) {
      out += "`";
      read(c, accept, out);
      out += "`";
    } else {
      read(c, accept, out);
    }
  }
}

}  // namespace readings_detail

// Paragraph `p` read with every tracked change accepted (`accept`) or
// rejected: its text (w:t and w:delText, a tab, a line feed for a break),
// and in place of each other element that matters:
//   [pic] [obj] [eq]        a drawing; an object or picture; an equation
//   [fnN] [enN]             a footnote or endnote reference with id N
//   [bmN  bmN]  [cN  cN]    bookmark and comment range start and end
//   {cN}                    a comment reference
//   |                       a rendered page break
//   [shy] [nbh]             a soft and a non-breaking hyphen
//   [sym] [ptab]            a symbol font's character; a positional tab
//   ^(...)                  a ruby's guide (its base reads as text)
//   [[ @ ]]                 a complex field's begin, separate and end
//                           characters (its code is left out)
//   <...>  {...}  `...`     a hyperlink's, a simple field's and a
//                           monospace run's content
inline std::string Reading(pugi::xml_node p, bool accept) {
  std::string out;
  readings_detail::read(p, accept, out);
  return out;
}

}  // namespace docx::testdoc
