// Fixtures for this component's tests: body XML pieces.
#pragma once

#include <string>

namespace edit::testing {

// A body paragraph holding `runs`.
inline std::string para(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }

// A run of text `t` (spaces kept), with run properties `rpr` when given.
inline std::string run(const std::string& t, const std::string& rpr = "") {
  return "<w:r>" + (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + t +
         "</w:t></w:r>";
}

}  // namespace edit::testing
