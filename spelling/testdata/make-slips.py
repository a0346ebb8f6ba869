#!/usr/bin/env python3
"""Makes slips.tsv: misspellings of the kinds typists make, injected into
words of the prose of the committed real documents
(autofix/testdata/realbooks/*.docx), for the test that measures how many
the spelling check questions and how often its first suggestion is the word
meant (spelling/slips_test.cc).

  python3 spelling/testdata/make-slips.py

Words are taken from body paragraphs (not headings, not code), outside
code-styled runs and links: lower-case words of five letters or more that
the built-in list holds. Each kind of slip is made 50 times, on words drawn
with a fixed seed, so the file comes out the same on every run; a slip that
is itself a listed word (a real word, which no spelling check can catch) is
not used. Columns: document, kind, slip, word meant.
"""

import gzip
import os
import random
import re
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BOOKS = os.path.join(ROOT, "autofix", "testdata", "realbooks")
PER_KIND = 50

with gzip.open(os.path.join(ROOT, "spelling", "data", "words.txt.gz"), "rt", encoding="utf-8") as f:
    LISTED = {l.rstrip("\n") for l in f}

ROWS = ["qwertyuiop", "asdfghjkl", "zxcvbnm"]
POS = {c: (r, i * 2 + r) for r, row in enumerate(ROWS) for i, c in enumerate(row)}


def neighbours(c):
    r, x = POS[c]
    return [d for d, (r2, x2) in POS.items() if d != c and ((r2 == r and abs(x2 - x) == 2) or (abs(r2 - r) == 1 and abs(x2 - x) <= 1))]


VOWELS = "aeiou"
SOUNDS = [("ph", "f"), ("f", "ph"), ("c", "k"), ("k", "c"), ("ck", "k"), ("s", "c"), ("c", "s"), ("s", "z"),
          ("z", "s"), ("tion", "sion"), ("sion", "tion"), ("ence", "ance"), ("ance", "ence"), ("able", "ible"),
          ("ible", "able"), ("ie", "ei"), ("ei", "ie"), ("x", "ks"), ("qu", "kw"), ("ee", "ea"), ("ea", "ee"),
          ("ou", "ow"), ("y", "i"), ("i", "y"), ("ent", "ant"), ("ant", "ent"), ("er", "or"), ("or", "er")]
DOUBLING = set("bcdfgklmnprstvz")


def slips(kind, w, rng):
    """Every slip of `kind` of the word w (the first letter is kept: typists rarely miss it)."""
    out = []
    n = len(w)
    if kind == "transposition":
        out = [w[:i] + w[i + 1] + w[i] + w[i + 2:] for i in range(1, n - 1) if w[i] != w[i + 1]]
    elif kind == "dropped":
        out = [w[:i] + w[i + 1:] for i in range(1, n) if w[i] != w[i - 1] and (i + 1 >= n or w[i] != w[i + 1])]
    elif kind == "added":
        for i in range(1, n + 1):
            for c in set(neighbours(w[i - 1]) + (neighbours(w[i]) if i < n else [])):
                out.append(w[:i] + c + w[i:])
    elif kind == "changed":
        out = [w[:i] + c + w[i + 1:] for i in range(1, n) for c in neighbours(w[i])]
    elif kind == "doubled":
        out = [w[:i + 1] + w[i] + w[i + 1:] for i in range(1, n) if w[i] in DOUBLING and w[i - 1] != w[i]
               and (i + 1 >= n or w[i + 1] != w[i])]
    elif kind == "undoubled":
        out = [w[:i] + w[i + 1:] for i in range(1, n) if w[i] == w[i - 1] and w[i] not in VOWELS]
    elif kind == "vowel":
        out = [w[:i] + v + w[i + 1:] for i in range(1, n) if w[i] in VOWELS for v in VOWELS if v != w[i]]
    elif kind == "sound":
        for a, b in SOUNDS:
            for m in re.finditer(re.escape(a), w):
                if m.start() == 0:
                    continue
                out.append(w[:m.start()] + b + w[m.end():])
    out = [s for s in out if s != w and s not in LISTED]
    return sorted(set(out))


KINDS = ["transposition", "dropped", "added", "changed", "doubled", "undoubled", "vowel", "sound"]

TEXT = re.compile(r"<w:t(?: [^>]*)?>([^<]*)</w:t>")
CODE_RUN = re.compile(r'w:rStyle w:val="(VerbatimChar|Hyperlink)"')
BODY = re.compile(r'w:pStyle w:val="(BodyText|FirstParagraph|Compact)"')


def prose_words(path):
    xml = zipfile.ZipFile(path).read("word/document.xml").decode("utf-8")
    words = []
    for para in re.findall(r"<w:p>.*?</w:p>|<w:p .*?</w:p>", xml, re.S):
        if not BODY.search(para):
            continue
        for run in re.findall(r"<w:r>.*?</w:r>|<w:r .*?</w:r>", para, re.S):
            if CODE_RUN.search(run):
                continue
            for text in TEXT.findall(run):
                for w in re.findall(r"(?<![\w'’./-])[a-z]+(?![\w'’/-]|\.\w)", text):
                    if len(w) >= 5 and w in LISTED:
                        words.append(w)
    return words


def main():
    rng = random.Random(51)
    docs = sorted(f for f in os.listdir(BOOKS) if f.endswith(".docx"))
    pool = sorted({(d, w) for d in docs for w in prose_words(os.path.join(BOOKS, d))})
    rows = []
    used = set()
    for kind in KINDS:
        order = pool[:]
        rng.shuffle(order)
        made = 0
        for doc, w in order:
            if made == PER_KIND:
                break
            if w in used:
                continue
            options = slips(kind, w, rng)
            if not options:
                continue
            used.add(w)
            rows.append((doc, kind, rng.choice(options), w))
            made += 1
    with open(os.path.join(HERE, "slips.tsv"), "w") as f:
        f.write("# Generated by make-slips.py: misspellings injected into the prose of the real documents.\n")
        f.write("doc\tkind\tslip\tmeant\n")
        for r in rows:
            f.write("\t".join(r) + "\n")


if __name__ == "__main__":
    main()
