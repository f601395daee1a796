"""The strings, comments, numbers and words of VB files as pygments' VB.NET lexer reads them.

Usage: vb_lexemes.py FILE...

For every file a line "= FILE", then one line per lexeme: its kind (s string, c comment,
n number, w word: a name or a keyword), its first byte and its end (byte offsets). A string is
the run of string tokens from its opening quote to its closing one; a date literal "#...#" is
kind d; a word's type suffix (% & ! # @, not $) is left out of it. The lexer is mended to read
hexadecimal numbers and names such as String$ as VB6 writes them (see MendedVbLexer, lexemes). Offsets count bytes of the file read as Latin-1, so they agree with any byte-based
reader.
"""

import sys

from pygments.lexer import inherit
from pygments.lexers import VbNetLexer
from pygments.token import Comment, Keyword, Literal, Name, Number, Operator, String


class MendedVbLexer(VbNetLexer):
    # The lexer tries its operators first and reads &H1F as "&" and the name "H1F": a rule in
    # front of them reads hexadecimal numbers as VB writes them.
    tokens = {"root": [(r"&H[0-9A-Fa-f]+", Number.Hex), inherit]}


def kind_of(ttype):
    if ttype in String:
        return "s"
    if ttype in Comment:
        return "c"
    if ttype in Number:
        return "n"
    if ttype in Literal.Date:
        return "d"
    if ttype in Keyword or ttype in Name or ttype in Operator.Word:
        return "w"
    return None


def lexemes(text):
    out = []
    for start, ttype, value in MendedVbLexer().get_tokens_unprocessed(text):
        kind = kind_of(ttype)
        end = start + len(value)
        if kind is None:
            continue
        # A comment's line end is not part of it; a string's pieces make one string.
        if kind == "c":
            end = start + len(value.rstrip("\r\n"))
        if kind == "w" and len(value) > 1 and value[-1] in "%&!#@":
            end -= 1
        # A keyword's "$" (String$) ends the keyword there: VB6 reads one name, String$.
        if kind == "w" and text[end : end + 1] == "$":
            end += 1
        if out and kind == "s" and out[-1][0] == "s" and out[-1][2] == start:
            out[-1][2] = end
            continue
        out.append([kind, start, end])
    return out


def main():
    for path in sys.argv[1:]:
        with open(path, encoding="latin-1", newline="") as f:
            text = f.read()
        print("= " + path)
        for kind, start, end in lexemes(text):
            print(kind, start, end)


if __name__ == "__main__":
    main()
