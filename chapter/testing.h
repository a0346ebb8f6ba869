// Test helpers: small chapters built from paragraph texts. For tests only.
//
//   chapter::Chapter ch = chapter::testchapter::Prose({"One.", "Two."});
//   chapter::Chapter mixed = chapter::testchapter::Tagged({{"H1", "Intro"}, {"P", "Text."}});
//   chapter::Paragraph p = chapter::testchapter::Para(7, "Text.", "CAPTION");
//   for (const auto& c : chapter::testchapter::SentenceEnds(path)) ...
//
// Every chapter carries the chapter schema, and its paragraphs get pids 0,
// 1, 2, ... in order, the given tag and text, and nothing else set (no
// style, cell, list or protected text). They are editable, as extraction
// makes them, except "CODE" paragraphs, which extraction never makes
// editable.
//
// The two builders have different names because one braced list of two
// texts would read as either. The namespace is not chapter::testing, which
// would hide GoogleTest's ::testing inside namespace chapter.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "chapter/chapter.h"

namespace chapter::testchapter {

// One paragraph with pid `pid`, tag `tag` and text `text`; editable unless
// the tag is "CODE".
inline Paragraph Para(int64_t pid, std::string text, std::string tag = "P") {
  Paragraph p;
  p.Pid = pid;
  p.Editable = tag != "CODE";
  p.Tag = std::move(tag);
  p.Text = std::move(text);
  return p;
}

// A chapter of paragraphs given as (tag, text), pids counted from 0.
inline Chapter Tagged(const std::vector<std::pair<std::string, std::string>>& paras) {
  Chapter ch;
  ch.Schema = std::string(kSchema);
  for (const auto& [tag, text] : paras) {
    ch.Paragraphs.push_back(Para(static_cast<int64_t>(ch.Paragraphs.size()), text, tag));
  }
  return ch;
}

// A chapter of "P" paragraphs, one per text, pids counted from 0.
inline Chapter Prose(const std::vector<std::string>& texts) {
  Chapter ch;
  ch.Schema = std::string(kSchema);
  for (const std::string& t : texts) {
    ch.Paragraphs.push_back(Para(static_cast<int64_t>(ch.Paragraphs.size()), t));
  }
  return ch;
}

// One line of the committed table of sentence ends (testdata/
// sentence_ends.txt), which every splitter of a chapter's text into
// sentences is held to: the text with each " | " read as one blank, and
// the byte offsets where its sentences begin (0 first).
struct SentenceCase {
  std::string text;
  std::vector<int64_t> starts;
};

// The cases of the table at `path`, lines starting "#" left out; none when
// it cannot be read, which the caller checks.
inline std::vector<SentenceCase> SentenceEnds(const std::string& path) {
  std::vector<SentenceCase> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    SentenceCase c;
    c.starts.push_back(0);
    for (size_t from = 0;;) {
      const size_t bar = line.find(" | ", from);
      c.text += line.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
      if (bar == std::string::npos) break;
      c.text += ' ';
      c.starts.push_back(static_cast<int64_t>(c.text.size()));
      from = bar + 3;
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace chapter::testchapter
