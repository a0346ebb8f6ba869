// The advisory rules' word sets, as one table from word to the sets it
// belongs to: a field's word is looked up once when the text is split and
// every later set test is a bit test.
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "analysis/internal/sentence.h"
#include "analysis/internal/words.h"
#include "base/unicode.h"
#include "base/utf8.h"

namespace analysis {

namespace {

// One row of the source table. Several rows may carry the same bit and one word may stand in many
// rows: "that" is in eight of them, from kReferentOpener to kDeterminer. Nothing relies on the
// order of the rows or of the words in a row, since table() merges them with a bitwise or.
struct wordList {
  // Bit that table() adds to the mask of each word in the row. classSize() compares it for
  // equality, so two rows meant to count as one set must hold the same value here.
  uint32_t cls;
  // The words must be lower case and begin with a letter from a to z, or classesOf() turns them
  // away before it looks them up. As a plain aggregate member, the list keeps its backing array
  // alive as long as kLists. If wordList took the list through a constructor instead, that array
  // would be gone once initialization ended.
  std::initializer_list<std::string_view> words;
};

// frontedOpeners and the phrase openers tested together with them share
// one bit; the two lists stay apart here as they are read.
const wordList kLists[] = {
    {kReferentOpener, {"this", "that", "it", "these", "those"}},
    {kPreposition,
     {"in",      "of",        "on",      "at",         "to",       "for",     "from",     "with",
      "by",      "into",      "through", "during",     "after",    "before",  "under",    "over",
      "within",  "without",   "about",   "against",    "along",    "across",  "among",    "amongst",
      "around",  "above",     "below",   "beneath",    "beside",   "between", "beyond",   "behind",
      "alongside", "amid",    "inside",  "outside",    "near",     "off",     "onto",     "toward",
      "towards", "throughout", "upon",   "via",        "past",     "per",     "regarding", "versus",
      "than",    "despite",   "besides", "concerning"}},
    {kQuestionVerb,
     {"inform",     "informs",     "specify",   "specifies",   "determine", "determines", "decide",
      "decides",    "know",        "knows",     "see",         "sees",      "choose",     "chooses",
      "identify",   "identifies",  "show",      "shows",       "tell",      "tells",      "explain",
      "explains",   "describe",    "describes", "control",     "controls",  "ask",        "asks",
      "select",     "selects",     "check",     "checks",      "record",    "records",    "track",
      "tracks",     "understand",  "understands", "consider",  "considers", "note",       "notes",
      "state",      "states",      "define",    "defines",     "learn",     "learns",     "assess",
      "assesses",   "estimate",    "estimates", "evaluate",    "evaluates", "predict",    "predicts",
      "measure",    "measures",    "discover",  "discovers",   "clarify",   "clarifies",  "reveal",
      "reveals",    "indicate",    "indicates", "calculate",   "calculates", "judge",     "judges",
      "verify",     "verifies",    "compare",   "differentiate", "declare", "distinguish", "report",
      "list",       "highlight",   "remember",  "observe",     "detect",    "flag",       "illustrate",
      "demonstrate", "suggest",    "confirm"}},
    {kConjunction,
     {"and", "but", "or", "nor", "so", "yet", "for", "because", "since", "while", "although", "though",
      "if", "unless", "whereas", "as", "when", "after", "before", "until", "which", "that", "who",
      "where", "then", "however"}},
    {kSubjectWord,
     {"it", "they", "we", "you", "he", "she", "this", "that", "these", "those", "there", "the", "a",
      "an", "i"}},
    {kFrontedOpener,
     {"while", "although", "though", "because", "since", "if", "unless", "when", "whenever", "after",
      "before", "until", "once", "as", "whereas", "given", "assuming", "to", "for", "in", "on", "at",
      "by", "with", "without", "during", "under", "over", "from", "through", "despite", "unlike",
      "instead", "rather", "first", "next", "then", "finally", "now"}},
    {kFrontedOpener,
     {"whilst", "much", "any", "every", "each", "once", "unlike", "along", "across", "within",
      "among", "amongst", "besides", "beyond", "throughout", "regarding", "concerning", "per",
      "according", "thanks", "owing", "due", "prior", "subsequent", "aside", "apart"}},
    {kSubordinator,
     {"if", "unless", "although", "though", "because", "whereas", "while", "when", "whenever",
      "wherever", "whether", "until", "provided", "assuming", "supposing", "once", "before", "after",
      "since", "as"}},
    // "is" belongs here: a comma after it never ends a clause.
    {kSentenceAdverb,
     {"fundamentally", "essentially",   "importantly", "specifically",  "notably",      "crucially",
      "clearly",       "obviously",     "naturally",   "ideally",       "typically",    "generally",
      "usually",       "often",         "sometimes",   "conversely",    "similarly",    "likewise",
      "consequently",  "accordingly",   "otherwise",   "regardless",    "meanwhile",    "alternatively",
      "additionally",  "furthermore",   "moreover",    "nevertheless",  "nonetheless",  "indeed",
      "again",         "also",          "instead",     "overall",       "unfortunately", "fortunately",
      "practically",   "technically",   "historically", "originally",   "is",           "therefore",
      "thus",          "hence",         "subsequently", "finally",      "afterwards",   "afterward",
      "besides"}},
    {kClauseMarker,
     {"and", "but", "or", "nor", "yet", "so", "because", "since", "while", "although", "though", "if",
      "unless", "when", "whenever", "whereas", "after", "before", "until", "once", "which", "who",
      "where", "that", "then", "however", "therefore", "whether"}},
    {kWhWord, {"that", "which", "who", "whom", "whose", "what", "where", "when"}},
    {kListVerb,
     {"is", "are", "was", "were", "be", "been", "include", "includes", "included", "contain",
      "contains", "comprise", "comprises", "support", "supports", "accept", "accepts", "provide",
      "provides", "offer", "offers", "require", "requires", "return", "returns", "remove", "removes",
      "add", "adds", "use", "uses", "has", "have", "had", "covers", "cover"}},
    {kPronoun, {"it", "they", "we", "you", "he", "she", "i", "there", "this", "that", "these", "those"}},
    {kNonItemWord,
     {"like", "such", "including", "regardless", "however", "therefore", "instead", "meaning", "where",
      "which", "who", "that", "because", "since", "so", "but", "and", "or", "for", "with", "from", "in",
      "on", "at", "to", "by", "as", "if", "when", "while", "given", "depending", "based", "according",
      "using", "within", "after", "before", "during", "unlike", "despite", "although", "though",
      "assuming", "provided", "except"}},
    {kAfterConjunction,
     {"more", "then", "other", "others", "also", "so", "thus", "therefore", "less", "fewer", "any",
      "all", "both", "either", "neither"}},
    {kBeVerb,
     {"is", "are", "was", "were", "be", "been", "being", "am", "isn't", "aren't", "wasn't", "weren't"}},
    {kAuxiliary,
     {"can", "could", "will", "would", "shall", "should", "may", "might", "must", "do", "does", "did",
      "has", "have", "had", "cannot", "can't", "won't", "don't", "doesn't", "didn't", "shouldn't",
      "wouldn't", "couldn't", "hasn't", "haven't", "hadn't"}},
    {kCommonVerb,
     {"allows",   "allow",    "applies",  "apply",    "avoids",   "avoid",    "becomes",  "become",
      "begins",   "begin",    "belongs",  "calls",    "call",     "causes",   "cause",    "changes",
      "change",   "checks",   "check",    "comes",    "contains", "contain",  "costs",    "cost",
      "creates",  "create",   "decides",  "defines",  "define",   "depends",  "describes", "determines",
      "differs",  "enables",  "enable",   "ends",     "ensures",  "ensure",   "exists",   "expects",
      "explains", "fails",    "fail",     "finds",    "find",     "fits",     "follows",  "forces",
      "gets",     "get",      "gives",    "give",     "goes",     "grows",    "grow",     "handles",
      "handle",   "happens",  "helps",    "help",     "holds",    "hold",     "improves", "improve",
      "includes", "include",  "increases", "increase", "indicates", "involves", "keeps",  "keep",
      "knows",    "lacks",    "leads",    "leaves",   "lets",     "let",      "lists",    "lives",
      "looks",    "loses",    "makes",    "make",     "matters",  "means",    "mean",     "needs",
      "need",     "offers",   "opens",    "performs", "perform",  "prevents", "prevent",  "produces",
      "provides", "provide",  "reads",    "read",     "reduces",  "reduce",   "refers",   "remains",
      "removes",  "remove",   "reports",  "requires", "require",  "results",  "returns",  "return",
      "runs",     "run",      "says",     "scales",   "sends",    "send",     "sets",     "set",
      "shows",    "show",     "sits",     "solves",   "sounds",   "spends",   "starts",   "start",
      "stays",    "stops",    "stop",     "stores",   "store",    "supports", "support",  "takes",
      "take",     "tells",    "tends",    "throws",   "tracks",   "tries",    "turns",    "uses",
      "use",      "varies",   "wants",    "works",    "work",     "writes",   "write",    "yields"}},
    {kIrregularParticiple,
     {"begun", "broken", "built", "bought", "brought", "chosen", "done", "drawn", "driven", "eaten",
      "fallen", "found", "forgotten", "given", "gone", "grown", "held", "hidden", "kept", "known",
      "laid", "left", "lost", "made", "meant", "met", "paid", "put", "read", "run", "seen", "sent",
      "set", "shown", "shut", "sold", "spent", "split", "spread", "taken", "taught", "thought",
      "thrown", "told", "understood", "written", "rewritten", "overwritten"}},
    {kDeterminer,
     {"a", "an", "the", "this", "that", "these", "those", "each", "every", "any", "some", "no",
      "another", "either", "neither", "my", "your", "our", "their", "its", "his", "her", "one", "two",
      "three", "several", "many", "most", "all", "both", "which", "what", "whose", "per",
      "another's"}},
    {kArticleNoun,
     {"application", "argument",   "array",     "attribute",  "branch",     "buffer",    "cache",
      "class",       "client",     "cluster",   "collection", "column",     "command",   "commit",
      "component",   "connection", "container", "cursor",     "database",   "dataset",   "default",
      "dependency",  "deployment", "device",    "directory",  "document",   "driver",    "endpoint",
      "engine",      "environment", "error",    "event",      "example",    "field",     "file",
      "filter",      "folder",     "function",  "handler",    "header",     "host",      "image",
      "index",       "instance",   "interface", "job",        "key",        "library",   "limit",
      "list",        "log",        "loop",      "message",    "method",     "model",     "module",
      "network",     "node",       "object",    "operation",  "package",    "parameter", "partition",
      "pipeline",    "pod",        "pointer",   "process",    "property",   "query",     "queue",
      "record",      "region",     "replica",   "report",     "repository", "request",   "response",
      "result",      "row",        "schema",    "script",     "server",     "service",   "session",
      "shard",       "socket",     "statement", "stream",     "string",     "structure", "table",
      "task",        "template",   "test",      "thread",     "token",      "transaction", "type",
      "user",        "value",      "variable",  "version",    "view",       "volume",    "worker",
      "workload"}},
    {kHeadingImperative,
     {"add",      "analyze",   "apply",   "automate", "avoid",      "build",   "check",    "choose",
      "clean",    "compare",   "configure", "connect", "create",    "debug",   "define",   "deploy",
      "design",   "detect",    "diagnose", "enable",  "examine",    "explore", "extend",   "handle",
      "identify", "implement", "improve", "install",  "keep",       "load",    "manage",   "measure",
      "migrate",  "monitor",   "optimize", "pick",    "plan",       "prepare", "prevent",  "profile",
      "protect",  "reduce",    "remove",  "replace",  "review",     "run",     "scale",    "secure",
      "select",   "set",       "size",    "start",    "stop",       "store",   "test",     "trace",
      "tune",     "understand", "update", "upgrade",  "use",        "validate", "verify",  "write"}},
    {kFillerWord,
     {"basically", "actually", "simply", "just", "obviously", "clearly", "essentially", "literally",
      "really", "very", "quite", "rather"}},
};

// Inverts kLists into a map from word to mask on the first call and returns that same map
// afterwards. The language runs the initializer of a local static once even when threads arrive
// together, and the map is const from then on, so lookups need no lock. The keys are views of
// string literals, which last for the whole program, so no word is copied.
const std::unordered_map<std::string_view, uint32_t>& table() {
  static const std::unordered_map<std::string_view, uint32_t> t = [] {
    std::unordered_map<std::string_view, uint32_t> m;
    // Makes room up front so that filling the map need not rehash on the way. The figure is no
    // limit: with more words than this the map would simply grow.
    m.reserve(1024);
    for (const wordList& l : kLists) {
      // A word seen for the first time gets a mask of 0 from operator[], and the bit is added to
      // that. A plain assignment would keep just the last row's bit: "once" is in both
      // kFrontedOpener rows, in kSubordinator and in kClauseMarker, and must end with all three
      // bits. A repeat under the same bit changes nothing.
      for (std::string_view w : l.words) m[w] |= l.cls;
    }
    return m;
  }();
  return t;
}

}  // namespace

// Returns the union of the bits of every row that lists the word, or 0 for a word in none. The
// match is byte for byte, so the caller has to lower the case and strip the marks first: "The"
// fails the first-letter test and "the," is not a key, while "the" gives the subject-word and
// determiner bits.
uint32_t classesOf(std::string_view word) {
  // Words longer than the longest listed one are ruled out without hashing.
  static const size_t longest = [] {
    size_t n = 0;
    // Taken from the finished table, so a longer word added to kLists raises the bound by itself.
    // Sizes are in bytes, as in the test below. With the present lists the result is 13, from
    // words such as "unfortunately", so a field of 14 bytes or more returns 0 at once.
    for (const auto& [w, cls] : table()) n = std::max(n, w.size());
    return n;
  }();
  // Every listed word begins with an ASCII letter.
  if (word.empty() || word.size() > longest || word[0] < 'a' || word[0] > 'z') return 0;
  const auto& t = table();
  // Uses find because the map is const and a miss must not add a key. A key inserted here could
  // also be a view of the caller's text, which may not live as long as the map does.
  auto it = t.find(word);
  return it == t.end() ? 0 : it->second;
}

// Counts the distinct words listed under one bit by scanning the rows again, not the merged table.
// The work grows with the lists and a set is built on each call, so this is no substitute for the
// bit tests on a per-word path.
size_t classSize(uint32_t cls) {
  std::unordered_set<std::string_view> seen;
  for (const wordList& l : kLists) {
    // Equality, not a bit test: a mask joined from two sets matches no row and gives 0 instead of
    // the size of their union. The set removes repeats between rows. kFrontedOpener has rows of 39
    // and 26 words that share "once" and "unlike", so the result is 39 + 26 - 2 = 63.
    if (l.cls == cls) seen.insert(l.words.begin(), l.words.end());
  }
  return seen.size();
}


// Lowers ASCII text in place on a copy and hands the text to the Unicode routine as soon as a byte
// beyond ASCII turns up. The argument is left unchanged and the result owns its bytes, so views
// taken from it last no longer than the returned string. Empty input returns an empty string.
std::string lowerCase(std::string_view s) {
  std::string out(s);
  bool ascii = true;
  for (char& c : out) {
    // The cast matters where char is signed: the lead byte 0xC3 would then be -61, the comparison
    // would be false, and a non-ASCII letter would go through the ASCII path unchanged.
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    // Shifts by the distance between the two alphabets: 'T' is 84, and 84 - 65 + 97 = 116 is 't'.
    // Digits, marks and apostrophes stay as they are, so "Don't" becomes "don't", which is how the
    // lists spell it.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (ascii) return out;
  // Starts again from s, not from out, which may be half lowered by now: for "CAFÉ" the loop has
  // already turned out into "cafÉ" when it stops at the accented letter.
  return base::unicode::ToLower(s);
}

// Drops leading code points for as long as each is in marks, which is read as a set, so its order
// is of no account. No text is copied: the result is a view into the same storage as s, so that
// storage must outlive it. A text made of marks alone shrinks to an empty view.
std::string_view trimMarksLeft(std::string_view s, std::u32string_view marks) {
  while (!s.empty()) {
    // Most fields begin with an ASCII letter: no decoding for those.
    if (unsigned char c = static_cast<unsigned char>(s[0]); c < 0x80) {
      // An ASCII byte has the same value as its code point, so it can be searched for among the
      // 32-bit marks directly.
      if (marks.find(c) == std::u32string_view::npos) break;
      s.remove_prefix(1);
      continue;
    }
    base::utf8::Decoded d = base::utf8::DecodeAt(s, 0);
    // An ill-formed sequence stops the trim and stays in the text. Validity is tested before the
    // lookup, so the rune given for bad bytes is never matched against marks, even if marks holds
    // U+FFFD.
    if (!d.valid || marks.find(d.rune) == std::u32string_view::npos) break;
    s.remove_prefix(static_cast<size_t>(d.size));
  }
  return s;
}

// Mirror of trimMarksLeft for the end of the text. UTF-8 cannot be decoded backwards directly, so
// for a mark beyond ASCII it finds the start of the last code point first and decodes forward from
// there.
std::string_view trimMarksRight(std::string_view s, std::u32string_view marks) {
  while (!s.empty()) {
    // In UTF-8 a byte below 0x80 is never part of a longer sequence, so the last byte can be
    // judged without looking at those before it.
    if (unsigned char c = static_cast<unsigned char>(s.back()); c < 0x80) {
      if (marks.find(c) == std::u32string_view::npos) break;
      s.remove_suffix(1);
      continue;
    }
    // Step back over continuation bytes to the last code point's start.
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && s.size() - i < 4) --i;
    base::utf8::Decoded d = base::utf8::DecodeAt(s, i);
    // The decoded code point must end exactly at the end of the text. For "word" and a closing
    // curly quote the walk goes from byte 6 to byte 4, and 4 + 3 = 7 is the size. For the bytes C3
    // A9 80 it reaches byte 0, but the code point there takes 2 bytes of 3; without this test the
    // stray last byte would be cut off along with it.
    if (!d.valid || i + static_cast<size_t>(d.size) != s.size() ||
        marks.find(d.rune) == std::u32string_view::npos) {
      break;
    }
    s.remove_suffix(s.size() - i);
  }
  return s;
}

std::string_view trimMarks(std::string_view s, std::u32string_view marks) {
  // The right trim sees what the left one leaves, so text that is all marks is empty before it
  // begins. Marks between other characters stay: with parentheses and the apostrophe as marks,
  // "(don't)" gives "don't".
  return trimMarksRight(trimMarksLeft(s, marks), marks);
}

}  // namespace analysis
