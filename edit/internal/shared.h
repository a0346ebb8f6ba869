// Helpers the batch writer and its dry-run checks share, so that both judge
// a request the same way. Internal to the component.
#pragma once

#include <string_view>

#include "chapter/editlist.h"
#include "chapter/locate.h"

namespace edit {

// True when the text holds nothing but white space.
inline bool blank(std::string_view s) { return chapter::NormalizeQuery(s).empty(); }

// A format request as the edit Locate places: its pid, quotation and
// occurrence.
inline chapter::Edit asEdit(const chapter::Format& f) {
  chapter::Edit e;
  e.Pid = f.Pid;
  e.Find = f.Find;
  e.Occurrence = f.Occurrence;
  return e;
}

}  // namespace edit
