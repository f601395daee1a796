#!/usr/bin/env python3
"""Strings, comments and numbers of COBOL files as pygments' COBOL lexers see them.

Usage: cobol_lexemes.py FILE[:free] ...  For each file prints "= FILE", then one line per
lexeme: kind (S string, C comment, N number), 0-based row, 0-based column, and the text with
blanks at its ends taken off, tab-separated.

The lexers read a number's decimal point and sign as punctuation: "-12.5" is "-", "12", "." and
"5", ".75" is "." and "75". COBOL reads each as one numeric literal, and so do the lexemes here:
a number with a point and digits right after it takes them, a point before it that follows no
digit is its own, and so is a minus sign that starts a word. A word that starts with digits
("0100-INIT") is a name, which the lexers read as a number and a name: no number here.
"""
import sys

from pygments.lexers import CobolFreeformatLexer, CobolLexer
from pygments.token import Comment, Number, String


def lexemes(text, free):
    lexer = CobolFreeformatLexer() if free else CobolLexer()
    lexer.stripnl = False
    lexer.stripall = False
    lexer.ensurenl = False
    row, col = 0, 0
    for kind, value in lexer.get_tokens(text):
        tag = None
        if kind in Comment:
            tag = 'C'
        elif kind in String:
            tag = 'S'
        elif kind in Number:
            tag = 'N'
        if tag:
            stripped = value.strip()
            lead = len(value) - len(value.lstrip())
            if stripped:
                yield tag, row, col + lead, stripped
        for ch in value:
            if ch == '\n':
                row, col = row + 1, 0
            else:
                col += 1


def joined_numbers(items, text):
    rows = text.split('\n')
    out = []
    for tag, row, col, value in items:
        if tag != 'N':
            out.append([tag, row, col, value])
            continue
        line = rows[row] if row < len(rows) else ''
        after = line[col + len(value):col + len(value) + 2]
        if after[:1].isalpha() or (after[:1] in ('-', '_') and after[1:2].isalnum()):
            continue
        last = out[-1] if out else None
        # "12" "." "5": the digits after the point belong to the number before it.
        if last and last[0] == 'N' and last[1] == row and last[2] + len(last[3]) + 1 == col and \
                line[col - 1:col] == '.' and last[3][-1:].isdigit():
            last[3] += '.' + value
            continue
        if col >= 1 and line[col - 1] == '.' and (col < 2 or not line[col - 2].isalnum()):
            col, value = col - 1, '.' + value
        if col >= 1 and line[col - 1] == '-' and (col < 2 or not (line[col - 2].isalnum() or line[col - 2] in '-_')):
            col, value = col - 1, '-' + value
        out.append([tag, row, col, value])
    return out


def main():
    for arg in sys.argv[1:]:
        path, _, mode = arg.partition(':')
        with open(path, encoding='latin-1') as f:
            text = f.read()
        print('= ' + path)
        for tag, row, col, value in joined_numbers(lexemes(text, mode == 'free'), text):
            print('%s\t%d\t%d\t%s' % (tag, row, col, value.replace('\n', ' ')))


if __name__ == '__main__':
    main()
