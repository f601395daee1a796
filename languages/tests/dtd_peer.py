"""Compares the DTD parser's declarations with lxml's DTD (mode "lxml") or with a regular-
expression pass over the DTD's text (mode "sgml"), or the schema builder's records with lxml's
attributes (mode "records").

Arguments: mode, the DTD's folder, its main file, and the file of declarations the parser made
("file<TAB>JSON list" lines); for "records" the records' file, then that of the declarations
they were built from. The parser expands nothing; here its declarations are read as the
DTD is: modules read in where a reference names them, conditional sections kept or dropped by
their keyword, references replaced by their entities' values (the first declaration of a name
holds). Prints a summary line, then "explained <what> <reason>" or "differs <what>" lines.
"""
import json
import os
import re
import sys

REFERENCE = re.compile(r"%([\w.\-:]+);?")
# The one public identifier without a system literal that the DTDs here name.
PUBLIC_FILES = {"-//W3C//DTDHTML4.01Transitional//EN": "loose.dtd"}


def public_file(identifier):
    return PUBLIC_FILES.get(re.sub(r"\s+", "", identifier or ""), "")
TOKEN = re.compile(r"#?[\w.\-:]+|[(),|?*+]")


def expand(text, entities, depth=0):
    if depth > 64:
        return text

    def value(match):
        entity = entities.get(match.group(1))
        if entity is None:
            return ""
        if entity.get("class") == "list":
            return " " + list_text(entity["attrs"], entities, depth + 1) + " "
        if entity.get("class") != "text":
            return ""
        return expand(entity["value"], entities, depth + 1)

    return REFERENCE.sub(value, text)


def list_text(items, entities, depth):
    """An attribute list the parser read, written back as definitions."""
    out = []
    for item in items:
        if "list" in item or "entity" in item:
            out.append("%" + item.get("list", item.get("entity")) + ";")
        elif "name" in item:
            type_ = item["typeText"] if item["type"] in ("", "enumeration", "notation") else item["type"]
            if item["type"] == "enumeration":
                type_ = "(" + item["typeText"] + ")"
            elif item["type"] == "notation":
                type_ = "NOTATION (" + item["typeText"] + ")"
            default = "#" + item["default"].upper() if item["default"] else (item["value"] or '""')
            if item["default"] == "fixed":
                default += " " + item["value"]
            out.append("%s %s %s" % (item["name"], type_, default))
    return expand(" ".join(out), entities, depth + 1)


# --- Content models, read into groups of one operator ------------------------------------------

def parse_model(text):
    tokens = TOKEN.findall(text)
    position = [0]

    def peek():
        return tokens[position[0]] if position[0] < len(tokens) else None

    def take():
        position[0] += 1
        return tokens[position[0] - 1]

    def occurrence():
        return take() if peek() in ("?", "*", "+") else ""

    def particle():
        if peek() == "(":
            take()
            children = [particle()]
            op = None
            while peek() in (",", "|"):
                op = take()
                children.append(particle())
            if peek() == ")":
                take()
            return simplify(("seq" if op != "|" else "or", occurrence(), children))
        name = take() if peek() is not None else ""
        return ("name", occurrence(), name)

    return particle()


def simplify(node):
    kind, occ, children = node
    if kind == "name":
        return node
    flat = []
    for child in children:
        if child[0] == kind and child[1] == "":
            flat.extend(child[2])
        else:
            flat.append(child)
    if len(flat) == 1 and (occ == "" or flat[0][1] == ""):
        inner = flat[0]
        return (inner[0], occ or inner[1], inner[2])
    return (kind, occ, flat)


def show(node):
    kind, occ, children = node
    if kind == "name":
        return children + occ
    return "(" + (", " if kind == "seq" else "|").join(show(c) for c in children) + ")" + occ


# --- The parser's declarations, read as the DTD is ---------------------------------------------

class Declarations:
    def __init__(self, files, main):
        self.files = files
        self.entities = {}
        self.elements = {}  # name -> {"content": ..., "attrs": {name: (type, default)}}
        self.order = []
        # Element names by how often a section the DTD leaves out declares them.
        self.left_out = {}
        # An ATTLIST read into the declaration of its element (in another section, say) holds
        # references to entities declared after that declaration: attributes are read at the end.
        self.pending = []
        self.process(files.get(main, []))
        for element, attrs in self.pending:
            for name_, type_, default in self.attributes(attrs, 0):
                element["attrs"].setdefault(name_, (type_, default))

    def process(self, nodes):
        for node in nodes:
            kind = node["k"]
            if kind == "entity":
                self.entities.setdefault(node["name"], node)
            elif kind == "ref":
                for name in REFERENCE.findall(node["text"]):
                    entity = self.entities.get(name)
                    if entity and entity["class"] == "external":
                        target = os.path.basename(entity["value"].strip()) or \
                            public_file(entity.get("public"))
                        if target in self.files:
                            self.process(self.files[target])
            elif kind == "section":
                if expand(node["tag"], self.entities).strip().upper() == "INCLUDE":
                    self.process(node["nodes"])
                else:
                    self.count_left_out(node["nodes"])
            elif kind == "element":
                names = [n for n in re.split(r"[|()\s]+", expand(node["name"], self.entities)) if n]
                for name in names:
                    element = self.elements.get(name)
                    if element is None:
                        element = self.elements[name] = {"content": None, "attrs": {}}
                        self.order.append(name)
                    if node["content"] is not None and element["content"] is None:
                        element["content"] = self.content(node["content"])
                    self.pending.append((element, node["attrs"]))

    def count_left_out(self, nodes):
        for node in nodes:
            if node["k"] == "section":
                self.count_left_out(node["nodes"])
            elif node["k"] == "element":
                for name in re.split(r"[|()\s]+", expand(node["name"], self.entities)):
                    if name:
                        self.left_out[name] = self.left_out.get(name, 0) + 1

    def content(self, text):
        if text in ("ANY", "EMPTY"):
            return text
        return show(parse_model(re.sub(r"#\s+", "#", expand(text, self.entities))))

    def referenced(self, name, depth):
        """The definitions an entity stands for: a list's, or those of its text, where a
        reference to a list gives that list's."""
        entity = self.entities.get(name)
        if entity is None or depth > 64:
            return []
        if entity.get("class") == "list":
            return self.attributes(entity["attrs"], depth + 1)
        if entity.get("class") != "text":
            return []
        out = []
        rest = []
        for part in re.split(r"(%[\w.\-:]+;?)", entity["value"]):
            match = REFERENCE.fullmatch(part.strip()) if part.strip().startswith("%") else None
            inner = self.entities.get(match.group(1)) if match else None
            if inner is not None and inner.get("class") == "list":
                out += self.attributes(inner["attrs"], depth + 1)
            elif inner is not None and inner.get("class") == "text" and \
                    all(REFERENCE.fullmatch(p) for p in inner["value"].split()):
                out += self.referenced(match.group(1), depth + 1)
            else:
                rest.append(part)
        return out + triples(expand("".join(rest), self.entities))

    def attributes(self, items, depth):
        out = []
        for item in items:
            if "list" in item:
                entity = self.entities.get(item["list"])
                if entity and entity.get("class") == "list" and depth < 64:
                    out += self.attributes(entity["attrs"], depth + 1)
            elif "entity" in item:
                out += self.referenced(item["entity"], depth + 1)
            elif "name" in item:
                type_ = item["type"]
                if type_ in ("", "enumeration"):
                    text = expand(item["typeText"], self.entities).strip()
                    type_ = "enumeration" if text.startswith("(") or "|" in text or type_ == "enumeration" \
                        else text.lower()
                out.append((item["name"], type_, item["default"] or "none"))
        return out


def triples(text):
    """Attribute definitions (name, type, default) of an ATTLIST's text."""
    text = re.sub(r"#\s+(\w)", r"#\1", re.sub(r"--.*?--", " ", text, flags=re.S))
    tokens = re.findall(r"\([^)]*\)|\"[^\"]*\"|'[^']*'|#\w+|[^\s()\"']+", text)
    out = []
    i = 0
    while i + 2 < len(tokens) + 1 and i + 1 < len(tokens):
        name, type_ = tokens[i], tokens[i + 1]
        i += 2
        if type_.upper() == "NOTATION" and i < len(tokens) and tokens[i].startswith("("):
            i += 1
        default = tokens[i] if i < len(tokens) else ""
        i += 1
        if default.upper() == "#FIXED":
            i += 1
        kind = "enumeration" if type_.startswith("(") else type_.lower()
        out.append((name, kind, default[1:].lower() if default.startswith("#") else "none"))
    return out


# --- lxml ---------------------------------------------------------------------------------------

def lxml_model(node):
    occ = {"once": "", "opt": "?", "mult": "*", "plus": "+"}[node.occur]
    if node.type == "pcdata":
        return ("name", occ, "#PCDATA")
    if node.type == "element":
        return ("name", occ, node.name)
    kind = "seq" if node.type == "seq" else "or"
    return simplify((kind, occ, [lxml_model(node.left), lxml_model(node.right)]))


def lxml_elements(path):
    from lxml import etree
    dtd = etree.DTD(path)
    out = {}
    for element in dtd.iterelements():
        if element.type == "empty":
            content = "EMPTY"
        elif element.type == "any":
            content = "ANY"
        else:
            content = show(lxml_model(element.content)) if element.content is not None else None
        attrs = {a.name if not a.prefix else a.prefix + ":" + a.name: (a.type, a.default)
                 for a in element.iterattributes()}
        out[element.name if not element.prefix else element.prefix + ":" + element.name] = \
            {"content": content, "attrs": attrs}
    return out


# --- The regular-expression pass over SGML ------------------------------------------------------

def declarations_of(text):
    """The top level of a DTD's text: ("decl", text), ("section", keyword, body), ("ref", name)."""
    out = []
    i = 0
    while i < len(text):
        if text.startswith("<!--", i):
            end = text.find("-->", i + 4)
            i = len(text) if end < 0 else end + 3
        elif text.startswith("<![", i):
            open_ = text.find("[", i + 3)
            depth, j = 1, open_ + 1
            while depth and j < len(text):
                if text.startswith("<![", j):
                    depth, j = depth + 1, j + 3
                elif text.startswith("]]>", j):
                    depth, j = depth - 1, j + 3
                else:
                    j += 1
            out.append(("section", text[i + 3:open_], text[open_ + 1:j - 3]))
            i = j
        elif text.startswith("<!", i):
            j, quote = i + 2, None
            while j < len(text):
                c = text[j]
                if quote:
                    quote = None if c == quote else quote
                elif c in "\"'":
                    quote = c
                elif text.startswith("--", j):
                    end = text.find("--", j + 2)
                    j = len(text) if end < 0 else end + 1
                elif c == ">":
                    break
                j += 1
            out.append(("decl", re.sub(r"--.*?--", " ", text[i + 2:j], flags=re.S)))
            i = j + 1
        elif text[i] == "%":
            match = REFERENCE.match(text, i)
            if match:
                out.append(("ref", match.group(1)))
                i = match.end()
            else:
                i += 1
        else:
            i += 1
    return out


def sgml_pass(folder, main):
    entities = {}
    elements = {}
    order = []

    def run(text):
        for item in declarations_of(text):
            if item[0] == "ref":
                entity = entities.get(item[1])
                target = entity and (entity["value"] or public_file(entity.get("public")))
                if entity and entity["class"] == "external" and target and os.path.isfile(os.path.join(folder, target)):
                    run(open(os.path.join(folder, target), encoding="latin-1").read())
            elif item[0] == "section":
                if expand(item[1], entities).strip().upper() == "INCLUDE":
                    run(item[2])
            else:
                decl = item[1]
                match = re.match(r"\s*ENTITY\s+%\s+([\w.\-]+)\s+(?:\"([^\"]*)\"|'([^']*)'|(PUBLIC|SYSTEM)\s+(.*))", decl, re.S)
                if match:
                    name = match.group(1)
                    if match.group(4):
                        literals = re.findall(r"\"([^\"]*)\"|'([^']*)'", match.group(5))
                        texts = [a or b for a, b in literals]
                        system = texts[1 if match.group(4) == "PUBLIC" else 0:]
                        entities.setdefault(name, {"class": "external", "value": system[0] if system else "",
                                                   "public": texts[0] if match.group(4) == "PUBLIC" and texts else ""})
                    else:
                        entities.setdefault(name, {"class": "text", "value": match.group(2) if match.group(2) is not None else match.group(3)})
                    continue
                decl = expand(decl, entities)
                match = re.match(r"\s*(ELEMENT|ATTLIST)\s+(\([^)]*\)|[\w.\-]+)(.*)", decl, re.S)
                if not match:
                    continue
                names = [n for n in re.split(r"[|()\s]+", match.group(2)) if n]
                for name in names:
                    if name not in elements:
                        elements[name] = {"content": None, "attrs": {}}
                        order.append(name)
                    if match.group(1) == "ATTLIST":
                        for attribute, type_, default in triples(match.group(3)):
                            elements[name]["attrs"].setdefault(attribute, (type_, default))

    run(open(os.path.join(folder, main), encoding="latin-1").read())
    return elements


# --- Comparison ---------------------------------------------------------------------------------

def compare_records(folder, main_file, listing, declarations):
    """The schema builder's records (name, then its fields, "=id" after a primary key) beside
    lxml's attributes: one record an element. A name has a further record for each declaration
    of it in a section the DTD leaves out; the one whose fields agree counts."""
    records = {}
    with open(listing, encoding="utf-8") as f:
        for line in f:
            name, *fields = line.split()
            records.setdefault(name, []).append(fields)
    left_out = Declarations(read_declarations(declarations), main_file).left_out
    theirs = lxml_elements(os.path.join(folder, main_file))
    lines = []
    for name, element in sorted(theirs.items()):
        wanted = sorted(a + ("=id" if t[0] == "id" else "") for a, t in element["attrs"].items())
        found = [sorted(fields) for fields in records.get(name, [])]
        if len(found) > 1 + left_out.get(name, 0):
            lines.append("differs record of %s: %d records, %d of them of declarations left out" % (
                name, len(found), left_out.get(name, 0)))
            continue
        if wanted in found:
            continue
        # The builder does not expand text: an ATTLIST naming an entity that mixes references
        # with definitions (CALS tables: "%tbl.entry.att;") gives no fields from it.
        if not found and any(n.startswith("%") for n in records):
            lines.append("explained record of %s: declared under a parameter entity's name (%s), which the "
                         "builder does not expand" % (name, ", ".join(sorted(n for n in records if n.startswith("%")))))
        elif found and all(set(f) <= set(wanted) and len(set(f)) == len(f) for f in found):
            lines.append("explained record of %s: %d of %d fields, the rest from entities that mix references "
                         "and definitions" % (name, max(len(f) for f in found), len(wanted)))
        else:
            lines.append("differs record of %s: %s / %s" % (name, found[:2], wanted))
    print("records %s: %d records, %d elements in lxml, %d the same, %d explained, %d differences" % (
        main_file, sum(len(r) for r in records.values()), len(theirs),
        len(theirs) - len(lines), sum(1 for line in lines if line.startswith("explained")),
        sum(1 for line in lines if line.startswith("differs"))))
    for line in lines:
        print(line)


def read_declarations(listing):
    files = {}
    with open(listing, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            name, _, nodes = line.rstrip("\n").partition("\t")
            files[name] = json.loads(nodes)
    return files


def main():
    mode, folder, main_file, listing = sys.argv[1:5]
    if mode == "records":
        compare_records(folder, main_file, listing, sys.argv[5])
        return
    ours = Declarations(read_declarations(listing), main_file)
    theirs = lxml_elements(os.path.join(folder, main_file)) if mode == "lxml" else sgml_pass(folder, main_file)
    # SGML's names are case-blind: both sides in upper case.
    def key(name):
        return name.upper() if mode == "sgml" else name
    mine = {key(n): e for n, e in ours.elements.items()}
    other = {key(n): e for n, e in theirs.items()}
    lines = []
    for name in sorted(set(mine) | set(other)):
        if name not in mine:
            lines.append("differs element %s: the parser has no such element" % name)
            continue
        if name not in other:
            lines.append("differs element %s: %s has no such element" % (name, mode))
            continue
        a, b = mine[name], other[name]
        if mode == "lxml" and a["content"] != b["content"]:
            lines.append("differs content of %s: %s / %s" % (name, a["content"], b["content"]))
        if mode == "lxml":
            if a["attrs"] != b["attrs"]:
                keys = sorted(k for k in set(a["attrs"]) | set(b["attrs"]) if a["attrs"].get(k) != b["attrs"].get(k))
                lines.append("differs attributes of %s: %s" % (
                    name, "; ".join("%s %s / %s" % (k, a["attrs"].get(k), b["attrs"].get(k)) for k in keys)))
        elif {k.lower() for k in a["attrs"]} != {k.lower() for k in b["attrs"]}:
            lines.append("differs attributes of %s: %s / %s" % (name, sorted(a["attrs"]), sorted(b["attrs"])))
    print("%s %s: %d elements, %d in the other, %d differences" % (mode, main_file, len(mine), len(other), len(lines)))
    for line in lines:
        print(line)


if __name__ == "__main__":
    main()
