"""Compares the canonical forms (C14N 2.0, text stripped of its outer white space) of pairs of
XML files: each line of the file named by the first argument holds an original's path and its
formatted copy's path apart by a tab. Prints "same <original>" or "differs <original> <where>".
"""
import sys
import xml.etree.ElementTree as ElementTree


def canonical(path):
    return ElementTree.canonicalize(from_file=path, strip_text=True)


def main():
    with open(sys.argv[1], encoding="utf-8", errors="surrogateescape") as pairs:
        for line in pairs:
            original, formatted = line.rstrip("\n").split("\t")
            try:
                before = canonical(original)
            except Exception as error:  # a file ElementTree cannot read (an external entity)
                print("unreadable %s %s" % (original, error))
                continue
            try:
                after = canonical(formatted)
            except Exception as error:
                print("differs %s the formatted file does not read: %s" % (original, error))
                continue
            if before != after:
                at = next((k for k in range(min(len(before), len(after))) if before[k] != after[k]),
                          min(len(before), len(after)))
                print("differs %s at %d: %r / %r" % (original, at, before[max(0, at - 40):at + 40],
                                                     after[max(0, at - 40):at + 40]))
            else:
                print("same %s" % original)


if __name__ == "__main__":
    main()
