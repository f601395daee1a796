#!/usr/bin/env python3
"""Strings, comments and numbers of COBOL files as pygments' COBOL lexers see them.

Usage: cobol_lexemes.py FILE[:free] ...  For each file prints "= FILE", then one line per
lexeme: kind (S string, C comment, N number), 0-based row, 0-based column, and the text with
blanks at its ends taken off, tab-separated.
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


def main():
    for arg in sys.argv[1:]:
        path, _, mode = arg.partition(':')
        with open(path, encoding='latin-1') as f:
            text = f.read()
        print('= ' + path)
        for tag, row, col, value in lexemes(text, mode == 'free'):
            print('%s\t%d\t%d\t%s' % (tag, row, col, value.replace('\n', ' ')))


if __name__ == '__main__':
    main()
