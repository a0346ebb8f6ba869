// Deferred compilation of rule-file patterns.
//
//   { deferPatterns guard; ... compileRule(f) ... }   // patterns compile on first use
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

}  // namespace rules
