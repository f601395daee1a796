"""Compares html5lib's trees of pairs of HTML files: each line of the file named by the first
argument holds an original's path and its print's path apart by a tab. Both are given to
html5lib as bytes, so that it finds their encoding the same way. A tree is compared whole: its
elements and their names, attributes, texts and tails as html5lib builds them, the comments and
the DOCTYPE (its name, public and system identifiers) too.
Prints "same <original>" or "differs <original> <where>".
"""
import sys

import html5lib


def flatten(element, out):
    tag = element.tag if isinstance(element.tag, str) else "#comment"
    out.append(("<", tag, tuple(sorted(element.attrib.items())), element.text))
    for child in element:
        flatten(child, out)
    out.append((">", tag, element.tail))
    return out


def tree(data):
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("etree", fullTree=True),
                                 namespaceHTMLElements=False)
    return flatten(parser.parse(data), [])


def main():
    with open(sys.argv[1], encoding="utf-8", errors="surrogateescape") as pairs:
        for line in pairs:
            original, printed = line.rstrip("\n").split("\t")
            with open(original, "rb") as f:
                before = tree(f.read())
            with open(printed, "rb") as f:
                after = tree(f.read())
            if before == after:
                print("same %s" % original)
                continue
            at = next((k for k in range(min(len(before), len(after))) if before[k] != after[k]),
                      min(len(before), len(after)))
            print("differs %s node %d: %r / %r" % (original, at, before[at:at + 1], after[at:at + 1]))


if __name__ == "__main__":
    main()
