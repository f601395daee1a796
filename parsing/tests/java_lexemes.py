"""The words, strings and numbers of Java files as the Java lexer of pygments reads them.

Usage: java_lexemes.py ROOT KEYWORDS [FILE]
       java_lexemes.py --time ROOT

For every .java file under ROOT (sorted by path) one line:
  path, words, crc, keywords, strings, crc, numbers, crc, text blocks, pygments errors
where each crc is the CRC-32 of the texts joined by 0x1f, keywords counts the words that are
in KEYWORDS (one word a line), and text blocks lists the byte ranges "start-end" of Java 15
text blocks. Then one "#class" line per word whose class differs between pygments and
KEYWORDS: the word, pygments' view ("keyword", or the kind of name: "name", "class",
"attribute" after a dot, "annotation", "namespace"), and the count.
With FILE (a path under ROOT) it prints that file's lexemes one a line instead (kind, text
with backslashes and line ends escaped, class). With --time
it only runs the unchanged lexer over every file in this one process, for a benchmark.

Lexer tokens are put together the way the Java grammar reads them: a string literal is one
run of string tokens; a qualified name of an import or an annotation is split at its dots;
"import static" is two words; a number is joined with a name right after it ("0L", which
pygments reads as "0" and "L").

Two faults of the lexer are mended, each by one rule added to it: a character
literal with an octal escape ('\\007') is one literal, and after the contextual words "var"
and "record" (which it also takes where they are names: "var < 4", "record(x)") text that is
no name goes back to the normal rules instead of becoming error tokens one by one.
"""

import os
import sys
import zlib
from collections import Counter
from multiprocessing import Pool

from pygments.lexer import default, inherit
from pygments.lexers.jvm import JavaLexer
from pygments.token import Error, Keyword, Name, Number, String


class MendedJavaLexer(JavaLexer):
    tokens = {
        # Last, so that it costs nothing where another rule matches; no other rule takes it.
        "root": [inherit, (r"'\\[0-7]{1,3}'", String.Char)],
        "var": [inherit, default("#pop")],
        "class": [inherit, default("#pop")],
    }

SEP = b"\x1f"


def encode(text):
    return text.encode("utf-8", "surrogateescape")


_KINDS = {}


def kind_of(ttype):
    """What a token type counts as: "s", "n", "keyword", a kind of name, "error" or None."""
    kind = _KINDS.get(ttype, False)
    if kind is False:
        if ttype in String:
            kind = "s"
        elif ttype in Number:
            kind = "n"
        elif ttype in Keyword:
            kind = "keyword"
        elif ttype in Name.Namespace:
            kind = "namespace"
        elif ttype in Name.Decorator:
            kind = "annotation"
        elif ttype in Name.Attribute:
            kind = "attribute"
        elif ttype in Name.Class:
            kind = "class"
        elif ttype in Name:
            kind = "name"
        elif ttype in Error:
            kind = "error"
        else:
            kind = None
        _KINDS[ttype] = kind
    return kind


def lexemes(text):
    """Yields (kind, text, offset, pygments class) with kind "w", "s", "n" or "e"."""
    lexer = MendedJavaLexer(stripnl=False, ensurenl=False)
    pending = None  # a string or number being put together: [kind, parts, offset]
    offset = 0
    for ttype, value in lexer.get_tokens(text):
        start = offset
        offset += len(value)
        kind = kind_of(ttype)
        if pending:
            if kind == pending[0] == "s" or (pending[0] == "n" and kind == "name" and value[:1].isalpha()):
                pending[1].append(value)
                continue
            yield (pending[0], "".join(pending[1]), pending[2], "string" if pending[0] == "s" else "number")
            pending = None
        if kind is None:
            continue
        if kind == "s" or kind == "n":
            pending = [kind, [value], start]
        elif kind == "keyword":
            for word in value.split():
                yield ("w", word, start, kind)
        elif kind == "namespace" or kind == "annotation":
            for word in value.lstrip("@").split("."):
                if word and word != "*":
                    yield ("w", word, start, kind)
        elif kind == "error":
            yield ("e", value, start, kind)
        else:
            yield ("w", value, start, kind)
    if pending:
        yield (pending[0], "".join(pending[1]), pending[2], "string" if pending[0] == "s" else "number")


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    return data.decode("utf-8", "surrogateescape")


def summarize(args):
    root, rel, keywords = args
    text = read(os.path.join(root, rel))
    groups = {"w": [], "s": [], "n": []}
    errors = 0
    blocks = []
    classes = Counter()
    for kind, value, start, cls in lexemes(text):
        if kind == "e":
            errors += 1
            continue
        groups[kind].append(encode(value))
        if kind == "s" and value.startswith('"""'):
            begin = len(encode(text[:start]))
            blocks.append("%d-%d" % (begin, begin + len(encode(value))))
        if kind == "w":
            ours = value in keywords
            theirs = cls == "keyword"
            if ours != theirs:
                classes[(value, cls)] += 1
    words = groups["w"]
    fields = [rel, str(len(words)), str(zlib.crc32(SEP.join(words))),
              str(sum(1 for w in words if w.decode("utf-8", "surrogateescape") in keywords))]
    for kind in "sn":
        fields += [str(len(groups[kind])), str(zlib.crc32(SEP.join(groups[kind])))]
    fields += [",".join(blocks) or "-", str(errors)]
    return "\t".join(fields), classes


def java_files(root):
    return [os.path.relpath(os.path.join(d, name), root)
            for d, _, names in os.walk(root) for name in names if name.endswith(".java")]


def main():
    if sys.argv[1] == "--time":
        root = sys.argv[2]
        for rel in sorted(java_files(root)):
            for _ in JavaLexer(stripnl=False, ensurenl=False).get_tokens(read(os.path.join(root, rel))):
                pass
        return
    root, keyword_file = sys.argv[1], sys.argv[2]
    with open(keyword_file) as f:
        keywords = {line.strip() for line in f if line.strip()}
    if len(sys.argv) > 3:
        for kind, value, _, cls in lexemes(read(os.path.join(root, sys.argv[3]))):
            escaped = encode(value).replace(b"\\", b"\\\\").replace(b"\n", b"\\n")
            sys.stdout.buffer.write(b"%s\t%s\t%s\n" % (kind.encode(), escaped, cls.encode()))
        return
    files = java_files(root)
    # The biggest files first, so that no worker is left with a long one at the end.
    files.sort(key=lambda rel: -os.path.getsize(os.path.join(root, rel)))
    totals = Counter()
    lines = []
    with Pool(os.cpu_count()) as pool:
        for line, classes in pool.imap_unordered(summarize, [(root, rel, keywords) for rel in files]):
            lines.append(line)
            totals.update(classes)
    out = sys.stdout.buffer
    for line in sorted(lines):
        out.write(encode(line) + b"\n")
    for (word, cls), count in sorted(totals.items()):
        out.write(encode("#class\t%s\t%s\t%d" % (word, cls, count)) + b"\n")


if __name__ == "__main__":
    main()
