"""Compares the HTML parser's trees with html5lib's and its texts with BeautifulSoup's.

Reads, from the file named by the first argument, what the parser made of each file:
    F <path>
    E <name> <parent index or -1>      (each element, in document order)
    T <text>                           (each text outside script and style, "&" as written)
and prints one line per file: "same <path>", "explained <path> <reason>; <reason>..." where
every difference is one the README states (STATED), "differs <path> <reason>; ..." where some
known difference is not, or "unexplained <path> <what differs>". Elements html5lib invents (html, head, body, tbody
where the file has no such tag) are left out of its tree, their children moved up.

Entities are compared as written: the files are given to both parsers with every "&" turned
into a private character, which comes back as "&" in their texts.
"""
import collections
import re
import sys

import bs4
import html5lib

AMP = "\ue000"
FORMATTING = {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"}
INVENTED = ["html", "head", "body"]
# html5lib puts rows in a tbody and columns in a colgroup whether the file has them there or not:
# both trees leave these out, their children moved up.
GROUPS = {"tbody", "colgroup"}
HEAD_WORDS = {"meta", "link", "title", "style", "script", "base", "noscript", "template", "basefont", "bgsound"}
TABLE_PARTS = {"table", "tbody", "thead", "tfoot", "tr"}
RAW_TEXT = {"title", "textarea", "xmp", "iframe", "noembed", "noframes", "plaintext", "noscript"}
FORMATTING_REASON = "misnested formatting tags (html5lib reopens them)"
# The differences from browsers that the README's "What it does not do yet" states.
STATED = {
    FORMATTING_REASON,
    "html5lib makes an empty p for a stray </p>",
    "html5lib drops table parts outside a table",
    "html5lib reads a malformed end tag through the next '>'",
    "html5lib reads the content of title, textarea and the like as text",
    "foster parenting (html5lib moves what stands in a table outside it)",
    "html5lib moves head content into the head",
    "html5lib moves content after the body's end into it",
} | {"html5lib invents a second " + name for name in INVENTED} | {
    "html5lib drops a repeated or misplaced <%s>" % name
    for name in ("html", "head", "body", "frameset", "form", "image", "isindex", "frame")}


def local(tag):
    return tag.rsplit("}", 1)[-1].lower() if isinstance(tag, str) else None


def html5lib_elements(text):
    present = {name for name in INVENTED if re.search(r"<" + name + r"[\s>/]", text, re.I)}
    root = html5lib.parse(text, treebuilder="etree", namespaceHTMLElements=False)
    elements = []

    def walk(node, parent):
        for child in node:
            name = local(child.tag)
            if name is None:
                continue
            if name in INVENTED and name not in present:
                walk(child, parent)
                continue
            elements.append((name, parent))
            walk(child, len(elements) - 1)

    name = local(root.tag)
    if name in present:
        elements.append((name, -1))
        walk(root, 0)
    else:
        walk(root, -1)
    return elements


def soup_text(text):
    soup = bs4.BeautifulSoup(text, "html.parser")
    parts = []
    for string in soup.find_all(string=True):
        if type(string) not in (bs4.NavigableString,) and not isinstance(string, (bs4.Script, bs4.Stylesheet)):
            continue
        if isinstance(string, (bs4.Script, bs4.Stylesheet)) or string.parent.name in ("script", "style"):
            continue
        parts.append(str(string))
    return squeeze("".join(parts))


def squeeze(text):
    # Bytes that are no UTF-8 read as U+FFFD on both sides.
    text = text.encode("utf-8", errors="surrogateescape").decode("utf-8", errors="replace")
    return re.sub(r"\s+", "", text.replace(AMP, "&"))


def align(a, b):
    """Runs (i1, i2, j1, j2) of the two name lists: equal runs, and between them the few names
    one side has and the other not. The differences are local (an element html5lib adds or
    drops), so after one the lists meet again within a few names."""
    runs = []
    i = j = 0
    while i < len(a) or j < len(b):
        start_i, start_j = i, j
        while i < len(a) and j < len(b) and a[i] == b[j]:
            i += 1
            j += 1
        if i > start_i:
            runs.append((start_i, i, start_j, j))
            continue
        found = None
        for skip in range(1, 12):
            for sa in range(skip + 1):
                sb = skip - sa
                ti, tj = i + sa, j + sb
                if ti > len(a) or tj > len(b):
                    continue
                if (ti == len(a) and tj == len(b)) or (a[ti:ti + 3] == b[tj:tj + 3] and ti < len(a)):
                    found = (sa, sb)
                    break
            if found:
                break
        sa, sb = found if found else (len(a) - i, len(b) - j)
        runs.append((i, i + sa, j, j + sb))
        i += sa
        j += sb
    return runs


def without_groups(elements, names=GROUPS):
    kept = []
    new_index = {}
    for index, (name, parent) in enumerate(elements):
        while parent >= 0 and parent not in new_index:
            parent = elements[parent][1]
        if name in names:
            continue
        new_index[index] = len(kept)
        kept.append((name, new_index[parent] if parent >= 0 else -1))
    return kept


def chain(elements, index):
    names = []
    while index >= 0:
        names.append(elements[index][0])
        index = elements[index][1]
    return names


def reasons_for(ours, theirs, text):
    """The reasons that explain each difference, or an unexplained description. html5lib
    closes and reopens formatting elements (a, b, i, font ...) that are misnested: the trees are
    compared without them, and a difference in them alone is that reason."""
    if ours == theirs:
        return [], None
    plain_ours, plain_theirs = without_groups(ours, FORMATTING), without_groups(theirs, FORMATTING)
    reasons, failure = plain_reasons(plain_ours, plain_theirs, text)
    if failure is None and (plain_ours, plain_theirs) != (ours, theirs) and \
            [e for e in ours if e[0] in FORMATTING] != [e for e in theirs if e[0] in FORMATTING]:
        reasons = sorted(set(reasons) | {FORMATTING_REASON})
    return reasons, failure


def plain_reasons(ours, theirs, text):
    reasons = set()
    a = [name for name, _ in ours]
    b = [name for name, _ in theirs]
    pairs = []
    for i1, i2, j1, j2 in align(a, b):
        if i2 - i1 == j2 - j1 and a[i1:i2] == b[j1:j2]:
            pairs += [(i1 + k, j1 + k) for k in range(i2 - i1)]
            continue
        # Names both sides have in the run were only put elsewhere; the rest one side adds.
        theirs_only = collections.Counter(b[j1:j2]) - collections.Counter(a[i1:i2])
        ours_only = collections.Counter(a[i1:i2]) - collections.Counter(b[j1:j2])
        for name in theirs_only.elements():
            if name in FORMATTING:
                reasons.add(FORMATTING_REASON)
            elif name == "p":
                reasons.add("html5lib makes an empty p for a stray </p>")
            elif name == "br":
                reasons.add("html5lib reads </br> as <br>")
            elif name in ("html", "head", "body"):
                reasons.add("html5lib invents a second " + name)
            else:
                return None, "html5lib has <%s> where the parser has %s" % (name, a[i1:i2])
        for name in ours_only.elements():
            if name in FORMATTING:
                reasons.add(FORMATTING_REASON)
            elif name in ("html", "head", "body", "frameset", "form", "image", "isindex", "frame"):
                reasons.add("html5lib drops a repeated or misplaced <%s>" % name)
            elif name in ("tr", "td", "th", "tbody", "thead", "tfoot", "caption", "col", "colgroup"):
                reasons.add("html5lib drops table parts outside a table")
            elif re.search(r"</\w+(?:[^\w\s>]|[^>]*<)", text):
                reasons.add("html5lib reads a malformed end tag through the next '>'")
            elif i1 < len(ours) and set(chain(ours, ours[i1][1])) & RAW_TEXT:
                reasons.add("html5lib reads the content of title, textarea and the like as text")
            else:
                return None, "the parser has <%s> where html5lib has %s" % (name, b[j1:j2])
    index = dict(pairs)
    for i, j in pairs:
        mine, its = ours[i][1], theirs[j][1]
        if mine < 0 and its < 0:
            continue
        if mine >= 0 and index.get(mine) == its:
            continue
        up_mine = chain(ours, mine)
        up_its = chain(theirs, its)
        name = ours[i][0]
        if set(up_mine + up_its + [name]) & FORMATTING:
            reasons.add(FORMATTING_REASON)
        elif TABLE_PARTS & set(up_mine) and not {"td", "th", "caption"} & set(up_mine[: up_mine.index(next(
                p for p in up_mine if p in TABLE_PARTS))]):
            reasons.add("foster parenting (html5lib moves what stands in a table outside it)")
        elif name in HEAD_WORDS or "head" in up_its or "head" in up_mine:
            reasons.add("html5lib moves head content into the head")
        elif "body" in up_its and "body" not in up_mine or "html" in up_mine and "body" in up_its:
            reasons.add("html5lib moves content after the body's end into it")
        elif set(up_mine) & RAW_TEXT:
            reasons.add("html5lib reads the content of title, textarea and the like as text")
        elif set(up_its) & {"p", "li", "dd", "dt", "option"} or set(up_mine) & {"p", "li", "dd", "dt", "option"}:
            reasons.add("implied end of p, li, dd, dt or option where html5lib differs")
        elif set(up_mine + up_its) & {"select", "button", "ul", "ol", "dl", "table", "form", "div", "h1", "h2",
                                       "h3", "h4", "h5", "h6", "center", "blockquote"}:
            reasons.add("an end tag across a block html5lib ignores or applies")
        else:
            return None, "<%s> #%d: parent %s here, %s in html5lib" % (name, i, up_mine[:4], up_its[:4])
    return sorted(reasons), None


def main():
    files = []
    with open(sys.argv[1], encoding="utf-8", errors="surrogateescape") as listing:
        for line in listing:
            line = line.rstrip("\n")
            kind, _, rest = line.partition(" ")
            if kind == "F":
                files.append({"path": rest, "elements": [], "text": []})
            elif kind == "E":
                name, parent = rest.rsplit(" ", 1)
                files[-1]["elements"].append((name.lower(), int(parent)))
            elif kind == "T":
                files[-1]["text"].append(rest)
    for entry in files:
        with open(entry["path"], "rb") as f:
            data = f.read()
        text = data.decode("utf-8", errors="surrogateescape").replace("&", AMP)
        text = text.encode("utf-8", errors="surrogateescape").decode("utf-8", errors="replace")
        theirs = without_groups(html5lib_elements(text))
        reasons, failure = reasons_for(without_groups(entry["elements"]), theirs, text)
        if failure is None:
            ours_text = squeeze("".join(entry["text"]))
            soup = soup_text(text)
            if ours_text != soup:
                at = next((k for k in range(min(len(ours_text), len(soup))) if ours_text[k] != soup[k]),
                          min(len(ours_text), len(soup)))
                failure = "text differs at %d: ...%r... / ...%r..." % (at, ours_text[max(0, at - 30):at + 30],
                                                                     soup[max(0, at - 30):at + 30])
        if failure:
            print("unexplained %s %s" % (entry["path"], failure))
        elif reasons:
            print("%s %s %s" % ("explained" if set(reasons) <= STATED else "differs", entry["path"],
                                "; ".join(reasons)))
        else:
            print("same %s" % entry["path"])


if __name__ == "__main__":
    main()
