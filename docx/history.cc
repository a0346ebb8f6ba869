#include "docx/internal/history.h"

#include <string>

#include "docx/internal/document.h"
#include "docx/internal/vocabulary.h"

namespace docx {

bool foreignRecord(const xml::Prefixed& w, pugi::xml_node props, std::string_view changeLocal,
                   std::string_view author) {
  std::string_view by = w.attr(w.child(props, changeLocal), "author");
  return !by.empty() && by != author;
}

pugi::xml_node beginPropertyChange(Document& d, pugi::xml_node props, std::string_view changeLocal,
                                   const RedlineOptions& o, std::initializer_list<std::string_view> leaveOut) {
  wordDocument& wd = wdoc(d);
  const xml::Prefixed& w = wd.w();
  const std::string inner(xml::LocalName(props));
  pugi::xml_node change = revisionElement(d, changeLocal, o);
  pugi::xml_node before = change.append_child(w.name(inner).c_str());
  if (pugi::xml_node earlier = w.child(props, changeLocal)) {
    // The earliest original stands: rejecting the new record must give
    // back what the author had, not what an earlier run of ours made.
    pugi::xml_node original = w.child(earlier, inner);
    for (pugi::xml_node c = original.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_element) before.append_copy(c);
    }
    for (pugi::xml_attribute a = original.first_attribute(); a; a = a.next_attribute()) {
      before.append_attribute(a.name()) = a.value();
    }
    wd.doc().Remove(earlier);
    return change;
  }
  for (pugi::xml_node c = props.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || w.is(c, changeLocal)) continue;
    bool skip = false;
    for (std::string_view l : leaveOut) skip = skip || w.is(c, l);
    if (!skip) before.append_copy(c);
  }
  return change;
}

}  // namespace docx
