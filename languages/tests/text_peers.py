"""Outside readings of text files for the text front ends' peer tests.

  text_peers.py ini   < list of paths   python's configparser on INI-style files
  text_peers.py sql   < list of paths   pygments' SQL lexer: spans of words and operators
  text_peers.py words < list of paths   spans of the words of plain text (pygments' text lexer
                                        gives a whole text as one token: a regular expression
                                        stands in for its word boundaries)

Every text field is written as hex of its UTF-8 bytes, so that no character of a file can
break a record. Each file's records start with "F <path>" and end with "E".
"""
import configparser
import re
import sys


def hexed(text):
    return text.encode('utf-8', 'surrogateescape').hex()


def reader(strict):
    cp = configparser.ConfigParser(strict=strict, interpolation=None, delimiters=('=',),
                                   allow_no_value=True, comment_prefixes=('#', ';'),
                                   inline_comment_prefixes=None, default_section='DEFAULT')
    cp.optionxform = str
    return cp


def ini(path, out):
    # X: configparser reads the file otherwise than line by line (its reason); D: it merged
    # duplicate sections or keys; B: a section name has blanks around it.
    try:
        with open(path, encoding='utf-8') as f:
            text = f.read()
    except (UnicodeDecodeError, OSError):
        out.append('X not-utf-8')
        return
    cp = reader(False)
    try:
        cp.read_string(text, source=path)
    except configparser.MissingSectionHeaderError:
        out.append('X no-section-header')
        return
    except configparser.Error:
        out.append('X error')
        return
    try:
        reader(True).read_string(text, source=path)
    except configparser.Error:
        out.append('D')
    sections = []
    if cp.defaults():
        sections.append(('DEFAULT', cp.defaults()))
    sections += [(name, cp._sections[name]) for name in cp.sections()]
    for name, keys in sections:
        if any(v is not None and '\n' in v for v in keys.values()):
            out.append('X continuation')
            return
    for name, keys in sections:
        if name != name.strip():
            out.append('B')
        out.append('S ' + hexed(name.strip()))
        for key, value in keys.items():
            out.append('K ' + hexed(key) + ' ' + ('-' if value is None else hexed(value)))


SQL_WORDS = ('Token.Keyword', 'Token.Name', 'Token.Literal.Number', 'Token.Operator.Word')
SQL_OPERATORS = ('Token.Operator', 'Token.Punctuation')
SQL_SKIPPED = ('Token.Literal.String', 'Token.Comment')


def sql(path, out):
    from pygments.lexers.sql import SqlLexer
    with open(path, 'rb') as f:
        data = f.read()
    text = data.decode('latin-1')
    for start, kind, value in SqlLexer(stripnl=False, ensurenl=False).get_tokens_unprocessed(text):
        k = str(kind)
        end = start + len(value)
        if k.startswith(SQL_SKIPPED):
            out.append('Q %d %d' % (start, end))
        elif k.startswith(SQL_WORDS):
            out.append('W %d %d' % (start, end))
        elif k.startswith(SQL_OPERATORS):
            out.append('O %d %d' % (start, end))


def words(path, out):
    with open(path, 'rb') as f:
        data = f.read()
    for m in re.finditer(rb'[A-Za-z0-9_\x80-\xff]+', data):
        out.append('W %d %d' % (m.start(), m.end()))


def main():
    mode = {'ini': ini, 'sql': sql, 'words': words}[sys.argv[1]]
    out = []
    for path in sys.stdin.read().splitlines():
        out.append('F ' + path)
        mode(path, out)
        out.append('E')
    sys.stdout.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
