"""Constant VB expressions over integers, and their values as VB computes them.

Usage: vb_expressions.py generate COUNT SEED
           COUNT expressions, one a line, from the seeded generator; each has a value (no
           division by zero, no power of 0 to a negative number).
       vb_expressions.py check
           reads lines "VB expression<TAB>printed text" from standard input and prints one line
           per pair whose values differ, then "checked N".

The VB text is read under VB's precedence, tightest first and left to right within a level:
^; unary -; * and /; \\; Mod; + and -; comparisons. The printed text is C-like (as the Java
printer writes it: "%" for Mod, "\\" and "^" as written, "==" and "!=") and read under Java's
precedence. Both are evaluated the way VB evaluates: exact rationals, "/" divides, "\\" and Mod
round their operands to integers (to even) and truncate towards zero, Mod takes the dividend's
sign, "^" raises, a comparison gives -1 for true and 0 for false.
"""

import random
import re
import sys
from fractions import Fraction


class NoValue(Exception):
    pass


def vb_int(x):
    return Fraction(round(x))


def power(a, b):
    if b.denominator != 1 or abs(b) > 12:
        raise NoValue()
    if a == 0 and b < 0:
        raise NoValue()
    return a ** int(b)


def divide(a, b):
    if b == 0:
        raise NoValue()
    return a / b


def int_divide(a, b):
    a, b = vb_int(a), vb_int(b)
    if b == 0:
        raise NoValue()
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def modulo(a, b):
    a, b = vb_int(a), vb_int(b)
    if b == 0:
        raise NoValue()
    r = abs(a) % abs(b)
    return r if a >= 0 else -r


def truth(x):
    return Fraction(-1) if x else Fraction(0)


BINARY = {
    "^": power,
    "*": lambda a, b: a * b,
    "/": divide,
    "\\": int_divide,
    "Mod": modulo,
    "%": modulo,
    "+": lambda a, b: a + b,
    "-": lambda a, b: a - b,
    "=": lambda a, b: truth(a == b),
    "==": lambda a, b: truth(a == b),
    "<>": lambda a, b: truth(a != b),
    "!=": lambda a, b: truth(a != b),
    "<": lambda a, b: truth(a < b),
    "<=": lambda a, b: truth(a <= b),
    ">": lambda a, b: truth(a > b),
    ">=": lambda a, b: truth(a >= b),
}

# Binding levels, larger binds tighter; unary minus is the level at which its operand is read.
VB_LEVELS = {"^": 14, "*": 12, "/": 12, "\\": 11, "Mod": 10, "+": 9, "-": 9,
             "=": 7, "<>": 7, "<": 7, "<=": 7, ">": 7, ">=": 7}
VB_NEGATION = 14
JAVA_LEVELS = {"*": 12, "/": 12, "%": 12, "\\": 12, "+": 9, "-": 9, "<": 7, "<=": 7, ">": 7, ">=": 7,
               "==": 6, "!=": 6, "^": 4}
JAVA_NEGATION = 15

TOKEN = re.compile(r"\s*(\d+|Mod\b|<>|<=|>=|==|!=|[-+*/\\^()=<>%])")


def tokens(text):
    out, at = [], 0
    text = text.rstrip()
    while at < len(text):
        m = TOKEN.match(text, at)
        if not m:
            raise ValueError("cannot read %r at %d" % (text, at))
        out.append(m.group(1))
        at = m.end()
    return out


def evaluate(text, levels, negation):
    items = tokens(text)
    pos = [0]

    def peek():
        return items[pos[0]] if pos[0] < len(items) else None

    def take():
        pos[0] += 1
        return items[pos[0] - 1]

    def operand():
        t = take()
        if t == "-":
            return -expression(negation)
        if t == "(":
            value = expression(0)
            if take() != ")":
                raise ValueError("no ) in %r" % text)
            return value
        return Fraction(int(t))

    def expression(least):
        left = operand()
        while peek() in levels and levels[peek()] >= least:
            op = take()
            left = BINARY[op](left, expression(levels[op] + 1))
        return left

    value = expression(0)
    if pos[0] != len(items):
        raise ValueError("text left in %r" % text)
    return value


def vb_value(text):
    return evaluate(text, VB_LEVELS, VB_NEGATION)


def printed_value(text):
    return evaluate(text, JAVA_LEVELS, JAVA_NEGATION)


def generate_one(rng, depth):
    if depth == 0 or rng.random() < 0.25:
        text = str(rng.randint(0, 9))
        return "(" + text + ")" if rng.random() < 0.05 else text
    kind = rng.random()
    if kind < 0.1:
        return "-" + generate_one(rng, depth - 1)
    op = rng.choice(["^", "*", "/", "\\", "Mod", "+", "-", "+", "-", "*", "=", "<>", "<", "<=", ">", ">="])
    left = generate_one(rng, depth - 1)
    right = str(rng.randint(0, 3)) if op == "^" else generate_one(rng, depth - 1)
    text = left + " " + op + " " + right
    return "(" + text + ")" if rng.random() < 0.2 else text


def generate(count, seed):
    rng = random.Random(seed)
    made = 0
    while made < count:
        text = generate_one(rng, rng.randint(1, 5))
        try:
            vb_value(text)
        except NoValue:
            continue
        print(text)
        made += 1


def check():
    checked = 0
    for line in sys.stdin:
        line = line.rstrip("\n")
        if not line:
            continue
        vb, printed = line.split("\t")
        try:
            expected = vb_value(vb)
        except NoValue:
            continue
        try:
            got = printed_value(printed)
        except (NoValue, ValueError) as e:
            print("%s\t%s\tno value: %s" % (vb, printed, e))
            continue
        if got != expected:
            print("%s\t%s\t%s against %s" % (vb, printed, got, expected))
        checked += 1
    print("checked %d" % checked)


def main():
    if sys.argv[1] == "generate":
        generate(int(sys.argv[2]), int(sys.argv[3]))
    else:
        check()


if __name__ == "__main__":
    main()
