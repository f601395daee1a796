"""Compares the canonical XML (xmllint --c14n: C14N 1.0 with comments) of pairs of files: each
line of the file named by the first argument holds an original's path and its print's path apart
by a tab. The print is given to xmllint on its input from the original's folder, so that a DTD
or entity the original names by a relative path is found for both. Prints "same <original>",
"differs <original> at <offset>: <original's> / <print's>", or "unreadable <original> <reason>"
when xmllint cannot canonicalise the original (an entity of a DTD it may not fetch).
"""
import concurrent.futures
import os
import subprocess
import sys


def canonical(path, folder, data=None):
    command = ["xmllint", "--c14n", "--nonet", "-" if data is not None else path]
    run = subprocess.run(command, input=data, cwd=folder, capture_output=True)
    if run.returncode != 0 or not run.stdout:
        raise RuntimeError(run.stderr.decode("utf-8", "replace").strip().splitlines()[:1])
    return run.stdout


def compare(line):
    original, printed = line.rstrip("\n").split("\t")
    folder = os.path.dirname(original) or "."
    try:
        before = canonical(original, folder)
    except Exception as error:
        return "unreadable %s %s" % (original, error)
    with open(printed, "rb") as f:
        data = f.read()
    try:
        after = canonical(printed, folder, data)
    except Exception as error:
        return "differs %s the print does not read: %s" % (original, error)
    if before == after:
        return "same %s" % original
    at = next((k for k in range(min(len(before), len(after))) if before[k] != after[k]),
              min(len(before), len(after)))
    return "differs %s at %d: %r / %r" % (original, at, before[max(0, at - 40):at + 40],
                                          after[max(0, at - 40):at + 40])


def main():
    with open(sys.argv[1], encoding="utf-8", errors="surrogateescape") as pairs:
        lines = pairs.readlines()
    # Two xmllint runs a file: a few at once, in the order of the list.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for result in pool.map(compare, lines):
            print(result)


if __name__ == "__main__":
    main()
