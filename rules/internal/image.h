// The built-in rule image: what loading the built-in rule files would
// work out afresh at every start, worked out once by the build.
//
//   if (const rules::ruleImage* img = rules::builtinRuleImage()) ...
//
// The build runs imagegen (rules/imagegen.cc), which loads the built-in
// files with every pattern compiled and checked and every hint read in
// full, and writes the image as constant tables that the rules library
// links: each file decoded, each rule's literals, the literal hints of
// every pattern, and the multi-literal automaton over all of them. Load
// then reads no YAML and compiles nothing up front: a rule file whose rule
// can find something only where one of its literals occurs is built on the
// first run over a chapter that holds one (the run's shared pass of the
// hints tells), and is never built for a chapter that holds none.
//
// The image is a function of the built-in files and the code that reads
// them, both fixed by the build; the tests check it against a load that
// works everything out again. A build whose built-in files do not load
// gets an image without files, so the load and its message are the
// loader's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "rules/internal/rulefile.h"

namespace rules {

// One built-in rule file, in load order.
struct imageFile {
  std::string_view folder;   // "tovrel" or "cmos"
  std::string_view name;     // "words-such-as.yml"
  std::string_view encoded;  // the decoded file (encodeRuleFile)
  // The rule's literals (gateIds[gateFirst, gateFirst + gateCount)) when
  // it is built on demand; gateFirst -1: built at load.
  int32_t gateFirst = -1;
  uint32_t gateCount = 0;
  bool gateFoldHazard = false;
};

struct ruleImage {
  // The literals of every hint, by id: text i is
  // texts[textBegin[i], textBegin[i + 1]), compared folded when folds[i].
  std::string_view texts;
  std::span<const uint32_t> textBegin;
  std::span<const uint8_t> folds;
  // Open addressing over (text, folds): 0 empty, else id + 1.
  std::span<const uint32_t> textSlots;

  // The readings of literalHint::ofPattern: pattern i is
  // patterns[patternBegin[i], patternBegin[i + 1]) read with ignoreCase
  // patternCase[i]; its hint is the literals
  // readingIds[readingBegin[i], readingBegin[i + 1]) (none: no hint),
  // folded when readingFold[i].
  std::string_view patterns;
  std::span<const uint32_t> patternBegin;
  std::span<const uint8_t> patternCase;
  std::span<const uint32_t> patternSlots;  // open addressing, as textSlots
  std::span<const uint32_t> readingBegin;
  std::span<const uint32_t> readingIds;
  std::span<const uint8_t> readingFold;

  // The automaton over every literal (kinds.h, hintTables).
  uint32_t classes = 0;
  std::span<const uint8_t> cls;  // 256
  std::span<const uint16_t> next16;
  std::span<const uint32_t> next;
  std::span<const uint32_t> outBegin, outs, dict, firstOut;

  std::span<const imageFile> files;
  std::span<const uint32_t> gateIds;

  size_t literalCount() const { return folds.size(); }
  std::string_view text(uint32_t id) const {
    return texts.substr(textBegin[id], textBegin[id + 1] - textBegin[id]);
  }
  // The id of literal (text, fold), or none.
  std::optional<uint32_t> findLiteral(std::string_view text, bool fold) const;
  // The index of the reading of (pattern, ignoreCase), or none.
  std::optional<uint32_t> findReading(std::string_view pattern, bool ignoreCase) const;
};

// The image this build made; null in imagegen itself, which makes it.
const ruleImage* builtinRuleImage();

// While one lives on a thread, the hints of that thread are read from
// the patterns themselves, as imagegen reads them, not from the image:
// for the tests that hold the image to what it stands for.
class imageBypass {
 public:
  imageBypass();
  ~imageBypass();
  imageBypass(const imageBypass&) = delete;
  imageBypass& operator=(const imageBypass&) = delete;
  static bool active();

 private:
  bool previous_;
};

// The image's hash of a key: its bytes and one flag. Slot tables have a
// power-of-two size and are probed linearly from hash & (size - 1).
uint64_t imageHash(std::string_view key, bool flag);

// A rule file as bytes and back: every field of ruleFile, in order.
std::string encodeRuleFile(const ruleFile& f);
base::Result<ruleFile> decodeImageRuleFile(std::string_view bytes);
// Only the fields that meta() reads (id, type, severity, scope, autofix,
// message, styleRef, docs, why, exemptTags, exemptCells), which come
// first; every other field is left at its default.
base::Result<ruleFile> decodeImageRuleHead(std::string_view bytes);

}  // namespace rules
