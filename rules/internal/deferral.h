// Deferred compilation of rule-file patterns, and shallow hints.
//
//   { deferPatterns guard; ... compileRule(f) ... }   // patterns compile on first use
//   { shallowHints guard; ... compileRule(f) ... }    // cheap hints, for short chapters
//
// While a deferPatterns lives on a thread, compile() (match.h) on that
// thread gives deferred patterns (base::Regex::Deferred) and
// checkGroupRefs() checks nothing, so a rule file costs no compilation
// until a check needs its patterns. Only for the built-in rule files: the
// build's tests load them without deferral, which compiles and checks every
// pattern, so none can fail later.
#pragma once

namespace rules {

class deferPatterns {
 public:
  deferPatterns();
  ~deferPatterns();
  deferPatterns(const deferPatterns&) = delete;
  deferPatterns& operator=(const deferPatterns&) = delete;

  // Whether a guard is alive on this thread.
  static bool active();

 private:
  bool previous_;
};

// While a shallowHints lives on a thread, literalHint::ofPattern (kinds.h)
// on that thread reads only a pattern's longest plain run, not its whole
// structure. The structure's reading pays off only in the shared pass of a
// long chapter's run, and costs more at load than a short chapter's whole
// run; hints stay exact either way, so findings do not change.
class shallowHints {
 public:
  shallowHints();
  ~shallowHints();
  shallowHints(const shallowHints&) = delete;
  shallowHints& operator=(const shallowHints&) = delete;

  static bool active();

 private:
  bool previous_;
};

}  // namespace rules
