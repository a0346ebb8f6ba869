#!/usr/bin/env python3
"""Makes words.txt.gz, the spelling check's built-in word list.

The list is the vocabulary of published technical books joined with a
general dictionary. The books are the documentation that Debian packages
ship (manuals, man pages and info pages): each package named in books.txt
is one book, and a word goes into the list when at least three of the books
use it, written in lower case. The general dictionary is Debian's
wamerican-huge (SCOWL size 70), as before. Only this script needs the
packages; the program embeds the committed list at build time.

  apt-get install --no-install-recommends wamerican-huge $(grep -v '^#' spelling/data/books.txt)
  python3 spelling/data/make-words.py

Writes beside itself: words.txt.gz (sorted byte-wise, one word a line,
compressed with gzip -9n so the bytes do not change from run to run),
SOURCES (each book's package, version and how many of its files and words
were read), LICENSES-books (each book's copyright file, as its package
ships it) and VERSION (the dictionary's version and the counts).

Words are taken as the spelling check's tokens are (a letter, then letters,
apostrophes and hyphens), and kept only in the shape the check questions:
all lower-case ASCII letters, split at hyphens, without a possessive
ending (the check derives those), three letters or more. Text that is not
English (translations in a language folder or with a language suffix) is
not read.
"""

import gzip
import html
import os
import re
import subprocess
import unicodedata
import sys
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
MIN_BOOKS = 3
DICTIONARY = "/usr/share/dict/american-english-huge"
DICTIONARY_PACKAGE = "wamerican-huge"

# Folders and suffixes that hold translations.
LANGUAGES = set(
    "ar be bg bn ca cs cy da de el eo es et eu fa fi fr ga gl gu he hi hr hu hy id is it ja ka kk km kn ko ku lt lv "
    "mk ml mr ms nb ne nl nn no oc pa pl pt ro ru si sk sl sq sr sv ta te th tl tr uk ur uz vi zh".split()
)
TEXT_SUFFIXES = {".html", ".htm", ".xhtml", ".txt", ".text", ".md", ".rst", ".info", ".texi", ".texinfo", ""}
PLAIN_NAMES = re.compile(r"^(README|NEWS|FAQ|TODO|THANKS|AUTHORS|HACKING|INSTALL|USAGE|BUGS)", re.I)
SKIPPED_NAMES = re.compile(r"^(changelog|copyright)", re.I)

TOKEN = re.compile(r"[^\W\d_](?:[^\W\d_]|['\u2019-])*")
LOWER_WORD = re.compile(r"[a-z]+(?:['\u2019][a-z]+)?")
POSSESSIVE = re.compile(r"(?:['\u2019]s|s['\u2019])$")

# roff: escapes that stand for nothing readable, and those that stand for
# a character (replaced by a space so that words around them part).
ROFF_DROP = re.compile(
    r"\\(?:f(?:\(..|\[[^\]]*\]|.)|s[+-]?(?:\d+|\(..|\[[^\]]*\])|n[+-]?(?:\(..|\[[^\]]*\]|.)|"
    r"[hvwlLoxHSNZXbBDRk]'[^']*'|[&|^c%!:0dur])"
)
ROFF_CHAR = re.compile(r"\\(?:\(..|\[[^\]]*\]|\*(?:\(..|\[[^\]]*\]|.)|[ ~e]|.)")


def roff_text(src):
    out = []
    skipping = False  # inside a macro definition
    for line in src.splitlines():
        if skipping:
            skipping = not line.startswith("..")
            continue
        if line.startswith((".\\\"", "'\\\"", '.\\"', "\\\"")):
            continue
        if line.startswith((".", "'")):
            head, _, rest = line[1:].strip().partition(" ")
            if head in ("de", "am", "ig"):
                skipping = True
                continue
            if head in ("ds", "nr", "if", "ie", "el", "tr", "so", "rn", "rm", "als", "char", "ftr", "de1"):
                continue
            line = rest.replace('"', " ")
        line = line.replace("\\-", "-")
        line = ROFF_DROP.sub("", line)
        line = ROFF_CHAR.sub(" ", line)
        out.append(line)
    return "\n".join(out)


TAG_DROP = re.compile(r"<(script|style)\b.*?</\1\s*>", re.S | re.I)
TAG = re.compile(r"<[^>]*>")


def html_text(src):
    src = TAG_DROP.sub(" ", src)
    src = TAG.sub(" ", src)
    return html.unescape(src)


def is_language(name):
    """Whether `name` is a language tag other than English ("fr", "pt_BR", "zh-TW")."""
    m = re.fullmatch(r"([a-z]{2,3})(?:[-_][a-z]{2,4})?", name)
    return bool(m) and m.group(1) in LANGUAGES


def is_translation(path):
    parts = path.lower().split("/")
    if any(is_language(p) for p in parts[:-1]):
        return True
    # apache-style "page.html.fr", info "x.de.info", debian-reference "x.fr.html"
    name = parts[-1]
    if name.endswith(".gz"):
        name = name[:-3]
    bits = name.split(".")
    return any(is_language(b) for b in bits[1:])


def book_files(package):
    listed = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True, check=True).stdout
    for path in listed.splitlines():
        if not path.startswith("/usr/share/") or os.path.islink(path) or not os.path.isfile(path):
            continue
        if is_translation(path):
            continue
        name = os.path.basename(path)
        if SKIPPED_NAMES.match(name):
            continue
        bare = name[:-3] if name.endswith(".gz") else name
        if re.search(r"/man/man[^/]*/", path):
            yield path, "roff"
            continue
        suffix = os.path.splitext(bare)[1].lower()
        if "/info/" in path and (suffix == ".info" or re.search(r"\.info-\d+$", bare)):
            yield path, "plain"
        elif suffix in (".html", ".htm", ".xhtml"):
            yield path, "html"
        elif suffix in TEXT_SUFFIXES and (suffix or PLAIN_NAMES.match(bare)):
            yield path, "plain"


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".gz"):
        try:
            data = gzip.decompress(data)
        except (OSError, EOFError):
            return ""
    if b"\0" in data[:4096]:
        return ""
    return data.decode("utf-8", errors="replace")


def words_of(text, into):
    for token in TOKEN.findall(text):
        token = token.strip("'\u2019-")
        if not token or not ("a" <= token[0] <= "z"):
            continue
        for part in token.split("-"):
            part = POSSESSIVE.sub("", part)
            if len(part) >= 3 and LOWER_WORD.fullmatch(part) and "'" not in part and "\u2019" not in part:
                into.add(part)


def version_of(package):
    return subprocess.run(
        ["dpkg-query", "-W", "-f", "${Version}", package], capture_output=True, text=True, check=True
    ).stdout


def main():
    with open(os.path.join(HERE, "books.txt")) as f:
        books = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    used = Counter()
    sources = []
    licences = []
    for package in books:
        words = set()
        files = 0
        for path, kind in book_files(package):
            text = read_text(path)
            if kind == "roff":
                text = roff_text(text)
            elif kind == "html":
                text = html_text(text)
            words_of(text, words)
            files += 1
        if files == 0:
            sys.exit(f"make-words: {package} has no documentation to read (is it installed?)")
        used.update(words)
        sources.append(f"{package} {version_of(package)} {files} files {len(words)} words")
        copyright = f"/usr/share/doc/{package}/copyright"
        with open(copyright, encoding="utf-8", errors="replace") as f:
            licences.append(f"==== {package} {version_of(package)}\n\n{f.read().rstrip()}\n")
        print(sources[-1], file=sys.stderr)
    published = {w for w, n in used.items() if n >= MIN_BOOKS}

    general = set()
    with open(DICTIONARY, encoding="utf-8") as f:
        for line in f:
            w = line.rstrip("\n")
            # Capitalized entries are names, which the check never questions.
            if w and unicodedata.category(w[0]) == "Ll" and not w.endswith("'s"):
                general.add(w)
    entries = sorted(general | published, key=lambda w: w.encode("utf-8"))
    body = "".join(w + "\n" for w in entries).encode("utf-8")
    with open(os.path.join(HERE, "words.txt.gz"), "wb") as out:
        out.write(subprocess.run(["gzip", "-9n"], input=body, capture_output=True, check=True).stdout)
    with open(os.path.join(HERE, "SOURCES"), "w") as f:
        f.write("# The books the list's published vocabulary was read from: package, version, files and\n")
        f.write(f"# words read. A word is published when at least {MIN_BOOKS} of them use it.\n")
        f.write("\n".join(sources) + "\n")
    with open(os.path.join(HERE, "LICENSES-books"), "w") as f:
        f.write("The copyright and licence files of the books in SOURCES, as their packages ship them.\n\n")
        f.write("\n".join(licences))
    with open(os.path.join(HERE, "VERSION"), "w") as f:
        f.write(f"{DICTIONARY_PACKAGE} {version_of(DICTIONARY_PACKAGE)}\n")
        f.write(f"{len(books)} books, {len(published)} words used by at least {MIN_BOOKS}, "
                f"{len(published - general)} of them not in the dictionary\n")
        f.write(f"{len(entries)} entries\n")


if __name__ == "__main__":
    main()
