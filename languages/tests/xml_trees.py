"""Compares the XML parser's trees with ElementTree's and lxml's.

Reads, from the file named by the first argument, what the parser made of each file:
    F <path>
    E <depth> <qualified name>          (each element, in document order)
    A <name>=<value>                    (its attributes, value without quotes, as written)
    P <target>                          (each processing instruction, the XML declaration left out)
    C                                   (each comment)
and prints "same <path>" or "differs <path> <what>" per file. Entities are compared as written:
the files are parsed with every "&" turned into a private character.
"""
import io
import sys
import xml.etree.ElementTree as ElementTree

from lxml import etree

AMP = "\ue000"


def written(text):
    return text.replace(AMP, "&")


def qualified(node, name):
    """The name as written: lxml keeps each element's own prefix; an attribute's comes from
    the declarations in scope (attributes never take the default namespace)."""
    if not name.startswith("{"):
        return name
    uri, local = name[1:].split("}", 1)
    if name == node.tag:
        return node.prefix + ":" + local if node.prefix else local
    if uri == "http://www.w3.org/XML/1998/namespace":
        return "xml:" + local
    prefix = next((p for p, u in node.nsmap.items() if u == uri and p), None)
    return prefix + ":" + local if prefix else local


def expected(path):
    with open(path, "rb") as f:
        data = f.read().replace(b"&", AMP.encode("utf-8"))
    # ElementTree reads the same elements; lxml (libxml2, as xmllint) keeps the prefixes as
    # written and, unlike ElementTree, adds no attribute defaults from an internal DTD subset.
    count = sum(1 for event, _ in ElementTree.iterparse(io.BytesIO(data), events=("start",)))
    tree = etree.fromstring(data, etree.XMLParser(resolve_entities=False, load_dtd=False, no_network=True,
                                                  huge_tree=True, remove_comments=False, remove_pis=False,
                                                  attribute_defaults=False))
    root = tree.getroottree().getroot()
    lines = []

    def walk(node, depth):
        lines.append("E %d %s" % (depth, qualified(node, node.tag)))
        for name, value in sorted(node.attrib.items()):
            lines.append("A %s=%s" % (qualified(node, name), written(value)))
        for child in node:
            if isinstance(child.tag, str):
                walk(child, depth + 1)

    walk(root, 0)
    if count != sum(1 for line in lines if line.startswith("E ")):
        raise ValueError("ElementTree and lxml read different elements")
    before = []
    node = root.getprevious()
    while node is not None:
        before.insert(0, node)
        node = node.getprevious()
    after = []
    node = root.getnext()
    while node is not None:
        after.append(node)
        node = node.getnext()
    others = []
    for node in before + list(root.iter()) + after:
        if isinstance(node, etree._ProcessingInstruction):
            others.append("P " + node.target)
        elif isinstance(node, etree._Comment):
            others.append("C")
    return lines, others


def main():
    files = []
    with open(sys.argv[1], encoding="utf-8", errors="surrogateescape") as listing:
        for line in listing:
            line = line.rstrip("\n")
            if line.startswith("F "):
                files.append({"path": line[2:], "lines": [], "others": []})
            elif line.startswith(("P ", "C")):
                files[-1]["others"].append(line)
            else:
                files[-1]["lines"].append(line)
    for entry in files:
        with open(entry["path"], "rb") as f:
            if f.read(2) in (b"\xff\xfe", b"\xfe\xff"):
                print("skipped %s UTF-16: the tokenizer reads bytes as they are" % entry["path"])
                continue
        try:
            lines, others = expected(entry["path"])
        except Exception as error:  # a file xmllint accepts and Python cannot read
            print("unreadable %s %s" % (entry["path"], error))
            continue
        ours = entry["lines"]
        # Attributes compare as sets per element: their order is the file's in one, sorted in
        # the other.
        def grouped(seq):
            out = []
            for line in seq:
                if line.startswith("A ") and out:
                    out[-1][1].append(line)
                else:
                    out.append((line, []))
            return [(head, sorted(attrs)) for head, attrs in out]
        a, b = grouped(ours), grouped(lines)
        if a != b:
            at = next((k for k in range(min(len(a), len(b))) if a[k] != b[k]), min(len(a), len(b)))
            print("differs %s element %d: %r / %r" % (entry["path"], at, a[at] if at < len(a) else None,
                                                      b[at] if at < len(b) else None))
        elif entry["others"] != others:
            print("differs %s comments or instructions: %r / %r" % (entry["path"], entry["others"][:8], others[:8]))
        else:
            print("same %s" % entry["path"])


if __name__ == "__main__":
    main()
