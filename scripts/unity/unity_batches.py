#!/usr/bin/env python3
"""Sorts the sources of each target into unity batches that compile as one translation unit.

Files that are correct on their own must stay correct when a batch joins them, so two files
share a batch only when
  - neither defines a name at file scope that the other also defines (a file-local helper of
    the same name would otherwise become a redefinition or, worse, a silent extra overload),
  - neither defines a file-local name that a project header pulled in by the other declares,
  - neither uses a name that only the other defines at file scope (a helper, a type, a
    using-declaration of its own): in a batch the file would compile, alone it would not,
  - both open the same namespaces with `using namespace` at file scope,
  - neither leaves a macro of its own defined, and
  - a file that declares a nested namespace named like an outer one the other names
    (`testing::TempDir`) comes after it in the batch, where the other's code no longer sees it.

  unity_batches.py group MANIFEST DIR BATCH_SIZE
      reads "target<TAB>source|source..." lines (absolute paths) and writes into DIR a source
      for each batch, batches.cmake that builds them instead of their members, and batches.json.
  unity_batches.py check DIR STAMP DEPFILE STALE
      checks that the batches of every target in DIR/batches.json still hold for the sources as
      they are now; when they do not, it says which names collide, touches STALE (which makes the
      next build configure again and batch afresh) and fails. One check serves the whole build:
      the pairs of every batch take less time than starting the checker does.
"""

import json
import os
import pickle
import re
import sys
import tempfile

# The repository root, two folders above this script (scripts/unity).
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

_IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
_INCLUDE = re.compile(r'#\s*include\s*"([^"]+)"')
_DEFINE = re.compile(r"#\s*define\s+([A-Za-z_][A-Za-z0-9_]*)")
_UNDEF = re.compile(r"#\s*undef\s+([A-Za-z_][A-Za-z0-9_]*)")
_MACRO_NAME = re.compile(r"[A-Z][A-Z0-9_]*$")

# Declarations whose leading words say nothing about the name.
_SPECIFIERS = {
    "static", "inline", "constexpr", "consteval", "constinit", "const", "volatile", "extern",
    "thread_local", "typename", "mutable", "virtual", "explicit", "export", "register", "signed",
    "unsigned",
}
# Words followed by a parenthesised operand that is not a declarator.
_OPERAND_WORDS = {"decltype", "sizeof", "alignof", "alignas", "noexcept", "__attribute__", "requires"}
# Overloads that a library resolves by the argument's own type (GoogleTest's printer, the
# operators): one for another file's type never takes a call meant for this file's.
_TYPE_KEYED = re.compile(r"^(PrintTo|operator\W.*)$")


_TOKEN = re.compile(
    r"""(?P<nl>\n)|[ \t\r\f\v]+|//[^\n]*|/\*.*?(?:\*/|\Z)
    |(?P<lit>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\(.*?(?:\)(?P=delim)"|\Z)
      |(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*"?|(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*'?)
    |(?P<id>[A-Za-z_]\w*)|(?P<num>\.?\d(?:[eEpP][+-]|'\w|[\w.])*)|(?P<op>::|->|.)""",
    re.S | re.X,
)
_DIRECTIVE = re.compile(r"#[^\n]*")


def tokenize(text):
    """Identifiers, numbers and punctuation of the text without comments, literals or directives;
    the quoted includes, defined and undefined macro names come back beside them."""
    tokens, includes, defines, undefs = [], [], [], []
    text = text.replace("\\\n", "")
    pos, n = 0, len(text)
    line_start = True
    match = _TOKEN.match
    while pos < n:
        m = match(text, pos)
        pos = m.end()
        kind = m.lastgroup
        if kind == "nl":
            line_start = True
        elif kind == "op" and m.group(0) == "#" and line_start:
            d = _DIRECTIVE.match(text, m.start())
            directive = d.group(0)
            pos = d.end()
            # A block comment may run on past the end of a directive's line.
            opened = directive.find("/*")
            if opened >= 0 and directive.find("*/", opened) < 0:
                close = text.find("*/", m.start() + opened)
                pos = n if close < 0 else close + 2
            for pattern, into in ((_INCLUDE, includes), (_DEFINE, defines), (_UNDEF, undefs)):
                found = pattern.match(directive)
                if found:
                    into.append(found.group(1))
        elif kind is None:
            continue  # blanks and comments
        else:
            line_start = False
            if kind == "lit":
                tokens.append('""')
            elif kind == "num":
                tokens.append("0")
            else:
                tokens.append(m.group(0))
    return tokens, includes, defines, undefs


_CLOSE = {"(": ")", "[": "]", "{": "}"}


def nest(tokens):
    """Groups the tokens by (), [] and {}: a group is a list whose first item is its opener."""
    root = []
    stack = [root]
    for t in tokens:
        if t in _CLOSE:
            group = [t]
            stack[-1].append(group)
            stack.append(group)
        elif t in (")", "]", "}"):
            if len(stack) > 1 and _CLOSE[stack[-1][0]] == t:
                stack.pop()
        else:
            stack[-1].append(t)
    return root


def is_group(item, opener=None):
    return isinstance(item, list) and (opener is None or item[0] == opener)


def flat(items):
    out = []
    for item in items:
        if is_group(item):
            out.append(item[0])
            out.extend(flat(item[1:]))
            out.append(_CLOSE[item[0]])
        else:
            out.append(item)
    return out


class FileNames:
    """What one file defines at file scope, the namespaces it declares and opens with
    using-directives, and the names its code starts a lookup with."""

    def __init__(self):
        # name -> {(namespace path, kind)}; kind is "func", "var", "type", or the text of an alias
        # or using-declaration, which may be repeated harmlessly
        self.names = {}
        self.namespaces = set()
        self.directives = set()
        self.mentions = set()
        # Names the code starts an unqualified lookup with, but members after "." or "->".
        self.uses = set()
        self.macros = set()
        self.includes = []


def past_angles(decl, i):
    """The index after the `>` that closes the `<` at decl[i]."""
    depth = 0
    while i < len(decl):
        if decl[i] == "<":
            depth += 1
        elif decl[i] == ">":
            depth -= 1
            if depth == 0:
                break
        i += 1
    return i + 1


def skip_template_heads(decl):
    out, i = [], 0
    while i < len(decl):
        if decl[i] == "template" and i + 1 < len(decl) and decl[i + 1] == "<":
            i = past_angles(decl, i + 1)
            continue
        out.append(decl[i])
        i += 1
    return out


def gtest_name(macro, args):
    """The class or object a GoogleTest or gMock macro with a body defines."""
    words = [a for a in flat(args[1:]) if isinstance(a, str) and _IDENT.fullmatch(a)]
    if macro in ("TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P") and len(words) >= 2:
        return "%s_%s_Test" % (words[0], words[1])
    if macro.startswith("MATCHER") or macro.startswith("ACTION"):
        return words[0] if words else macro
    return macro + ":" + "_".join(words[:2])


def declared_name(decl):
    """(name, kind) of an ordinary declaration, or None for a qualified or unnamed one."""
    last, qualified, i = None, False, 0
    while i < len(decl):
        item = decl[i]
        if is_group(item):
            if item[0] == "(":
                inner = [x for x in item[1:] if not is_group(x)]
                if last is None or (inner and inner[0] in ("*", "&")):
                    idents = [x for x in inner if _IDENT.fullmatch(x)]
                    return (idents[-1], "var") if idents else None
                return None if qualified else (last, "func")
            if item[0] == "[" and last is None:
                i += 1  # an attribute
                continue
            return None if qualified or last is None else (last, "var")
        if item == "operator":
            op = "".join(x for x in decl[i + 1 :] if not is_group(x))[:3]
            return None if qualified else ("operator" + op, "func")
        if item in _OPERAND_WORDS:
            i += 2 if i + 1 < len(decl) and is_group(decl[i + 1], "(") else 1
            continue
        if item == "<" and last is not None:
            i = past_angles(decl, i)
            continue
        if item in ("=", ";", ",", ":"):
            return None if qualified or last is None else (last, "var")
        if _IDENT.fullmatch(item):
            if item not in _SPECIFIERS:
                qualified = i > 0 and decl[i - 1] == "::"
                last = item
        i += 1
    return None if qualified or last is None else (last, "var")


class Scope:
    """Where a declaration stands: its namespace path, whether that is file-local (inside an
    unnamed namespace) and whether the file is a header (whose every name counts)."""

    def __init__(self, result, header, path="", local=False):
        self.result, self.header, self.path, self.local = result, header, path, local

    def add(self, name, kind):
        self.result.names.setdefault(name, set()).add((self.path, kind))

    def inner(self, name):
        path = self.path + "::" + (name or "{}")
        if name:
            self.result.namespaces.add(path)
        return Scope(self.result, self.header, path, self.local or not name)


def scan_scope(items, scope):
    decl = []

    def finish(body=None):
        record(decl, body, scope)
        decl.clear()

    i = 0
    while i < len(items):
        item = items[i]
        if item == ";":
            finish()
        elif is_group(item, "{"):
            words = [w for w in decl if not is_group(w)]
            if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
                name = "".join(w for w in words if w not in ("namespace", "inline"))
                scan_scope(item[1:], scope.inner(name))
                decl.clear()
            elif words == ["extern", '""']:
                scan_scope(item[1:], scope)
                decl.clear()
            else:
                head = skip_template_heads(decl)
                kind_words = [w for w in head if not is_group(w)]
                type_like = any(w in ("struct", "class", "union", "enum") for w in kind_words[:3])
                function_like = (
                    not type_like and "=" not in kind_words and any(is_group(w, "(") for w in head)
                )
                decl.append(item)
                if function_like:
                    finish(body=True)
        elif (
            not decl
            and isinstance(item, str)
            and _MACRO_NAME.fullmatch(item)
            and i + 1 < len(items)
            and is_group(items[i + 1], "(")
        ):
            # A macro at file scope: with a body (TEST and its kin), as a statement, or bare.
            after = items[i + 2] if i + 2 < len(items) else None
            name = gtest_name(item, items[i + 1])
            if is_group(after, "{"):
                scope.add(name, "func")
                i += 3
                continue
            if item in ("INSTANTIATE_TEST_SUITE_P", "INSTANTIATE_TYPED_TEST_SUITE_P", "TYPED_TEST_SUITE"):
                scope.add(name, "var")
            i += 2
            continue
        else:
            decl.append(item)
        i += 1
    if decl:
        finish()


def record(decl, body, scope):
    local, header = scope.local, scope.header
    head = skip_template_heads(decl)
    while head and is_group(head[0], "["):
        head = head[1:]  # attributes
    words = [w for w in head if not is_group(w)]
    if not words:
        return
    static = "static" in words[:4]
    if words[0] in ("static_assert", "friend") or (words[0] == "extern" and not local):
        return
    if words[0] == "using":
        text = " ".join(flat(head))
        if len(words) > 1 and words[1] == "namespace":
            scope.result.directives.add(scope.path + ": " + text)
        elif "=" in words:
            scope.add(words[1], "alias:" + text)
        else:
            idents = [w for w in words if _IDENT.fullmatch(w)]
            scope.add(idents[-1], "using:" + text)
        return
    if words[0] == "namespace":  # an alias
        if len(words) > 1:
            scope.add(words[1], "alias:" + " ".join(flat(head)))
        return
    if words[0] == "typedef":
        idents = [w for w in flat(head) if _IDENT.fullmatch(w)]
        scope.add(idents[-1], "alias:" + " ".join(flat(head)))
        return
    kind_words = [w for w in words if w not in _SPECIFIERS]
    if kind_words and kind_words[0] in ("struct", "class", "union", "enum"):
        rest = kind_words[1:]
        if rest[:1] in (["class"], ["struct"]):
            rest = rest[1:]
        defines_body = any(is_group(w, "{") for w in head)
        if rest and _IDENT.fullmatch(rest[0]) and rest[1:2] != ["::"] and (defines_body or header):
            scope.add(rest[0], "type")
        bodies = [i for i, w in enumerate(head) if is_group(w, "{")]
        if kind_words[0] == "enum" and kind_words[1:2] not in (["class"], ["struct"]) and bodies:
            # An unscoped enumeration puts its enumerators beside it.
            expect_name = True
            for item in head[bodies[-1]][1:]:
                if expect_name and isinstance(item, str) and _IDENT.fullmatch(item):
                    scope.add(item, "var")
                expect_name = item == ","
        # `struct X {...} x;` also declares a variable after the body.
        after = head[bodies[-1] + 1 :] if defines_body else []
        found = declared_name(after) if after else None
        if found:
            scope.add(found[0], "var")
        return
    found = declared_name(head)
    if not found:
        return
    name, kind = found
    if header:
        scope.add(name, kind)
        return
    if kind == "func" and body is None and not local and not static:
        return  # a declaration of a function defined elsewhere
    if not local and not static:
        constant = any(w in ("const", "constexpr") for w in words)
        if kind == "func" or (kind == "var" and not constant):
            return  # external linkage: two of them fail to link whether batched or not
    scope.add(name, kind)


# What a kept scan holds: scans of another format are read afresh.
_SCAN_FORMAT = 2
_cache = {}  # path -> FileNames, for this run
_stored = {}  # path -> (stamp, fields of FileNames) from the scans an earlier run kept
_rescanned = False


def file_stamp(path):
    try:
        st = os.stat(path)
        return [st.st_mtime_ns, st.st_size]
    except OSError:
        return None


def scan_file(path):
    global _rescanned
    if path in _cache:
        return _cache[path]
    stored = _stored.get(path)
    result = FileNames()
    if stored and stored[0] == file_stamp(path):
        result.__dict__.update(stored[1])
    else:
        read_file(path, result)
        _rescanned = True
    _cache[path] = result
    return result


# Words before a name that do not make it a declaration: `return count;`, `new Local()`.
_NOT_TYPES = {
    "return", "else", "case", "goto", "throw", "new", "delete", "sizeof", "alignof", "typeid",
    "noexcept", "do", "co_return", "co_yield", "co_await", "and", "or", "not",
}
_DECLARATOR_ENDS = {"=", ";", ",", ")", "{", "[", ":", "("}


def used_names(tokens):
    """The names the code starts an unqualified lookup with, but members after "." or "->"."""
    return {t for i, t in enumerate(tokens)
            if _IDENT.fullmatch(t) and (i == 0 or tokens[i - 1] not in ("::", ".", "->"))}


def declared_names(tokens):
    """Names the file declares itself anywhere, told roughly: a name after a type (a word, `*`, `&`,
    `>`) and before what ends a declarator (`int count = 0;`, `struct Local {`, `T f(`)."""
    found = set()
    for i in range(1, len(tokens) - 1):
        t, before = tokens[i], tokens[i - 1]
        if (_IDENT.fullmatch(t) and tokens[i + 1] in _DECLARATOR_ENDS and before not in _NOT_TYPES
                and (before in ("*", "&", "&&", ">") or _IDENT.fullmatch(before))):
            found.add(t)
    return found


def read_file(path, result):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return
    tokens, includes, defines, undefs = tokenize(text)
    result.macros = set(defines) - set(undefs)
    result.mentions = {t for i, t in enumerate(tokens) if _IDENT.fullmatch(t) and (i == 0 or tokens[i - 1] != "::")}
    result.uses = used_names(tokens) - declared_names(tokens)
    here = os.path.dirname(path)
    for inc in includes:
        for base in (here, ROOT):
            candidate = os.path.normpath(os.path.join(base, inc))
            if os.path.isfile(candidate):
                result.includes.append(candidate)
                break
    scan_scope(nest(tokens), Scope(result, header=not path.endswith((".cpp", ".cc", ".cxx"))))


def load_scans(out_dir):
    """Takes up the scans that configure or an earlier check kept, so a check reads again only
    the files that changed since."""
    try:
        with open(os.path.join(out_dir, "scans.pickle"), "rb") as f:
            kept = pickle.load(f)
        if kept.get("format") == _SCAN_FORMAT:
            _stored.update(kept["scans"])
    except Exception:
        pass  # no scans kept, unreadable ones or of another format: every file is read afresh


def keep_scans(out_dir):
    if not _rescanned:
        return
    scans = dict(_stored)
    scans.update({p: (file_stamp(p), vars(r)) for p, r in _cache.items()})
    path = os.path.join(out_dir, "scans.pickle")
    with tempfile.NamedTemporaryFile("wb", dir=out_dir, delete=False) as f:
        pickle.dump({"format": _SCAN_FORMAT, "scans": scans}, f, protocol=pickle.HIGHEST_PROTOCOL)
    os.replace(f.name, path)


_closures = {}


def header_closure(path):
    """Every project header the file pulls in, directly or through others."""
    if path not in _closures:
        seen, todo = set(), [path]
        while todo:
            for inc in scan_file(todo.pop()).includes:
                if inc not in seen:
                    seen.add(inc)
                    todo.append(inc)
        _closures[path] = frozenset(seen)
    return _closures[path]


def visible(path, f):
    """Whether a name declared in the namespace path is found by an unqualified lookup in the
    file's namespaces (an enclosing one, or one the file opens with a using-directive)."""
    named = named_path(path)
    if not named or any(named_path(ns)[: len(named)] == named for ns in f.namespaces):
        return True
    return any(d.split()[-1] in named for d in f.directives)


_declared_namespaces = {}


def namespaces_seen(path):
    """Every namespace the file's translation unit declares, in the file or its headers."""
    if path not in _declared_namespaces:
        seen = set(scan_file(path).namespaces)
        for h in header_closure(path):
            seen |= scan_file(h).namespaces
        _declared_namespaces[path] = frozenset(seen)
    return _declared_namespaces[path]


def named_path(path):
    return tuple(p for p in path.split("::") if p and p != "{}")


def related(a, b):
    """Whether a name in one namespace can meet the same name in the other in a lookup: one
    encloses the other (unnamed namespaces count as their parent)."""
    a, b = named_path(a), named_path(b)
    n = min(len(a), len(b))
    return a[:n] == b[:n]


def collide(name, mine, theirs):
    """A declaration of name in one file that meets one in the other, or None."""
    if _TYPE_KEYED.match(name):
        return None
    for path_a, kind_a in mine:
        for path_b, kind_b in theirs:
            if not related(path_a, path_b):
                continue
            if kind_a == kind_b and ":" in kind_a:
                continue  # the same alias or using-declaration twice is a harmless redeclaration
            return True
    return None


def conflicts(a, b):
    """Why sources a and b may not share a batch, or None."""
    fa, fb = scan_file(a), scan_file(b)
    for who, f in ((a, fa), (b, fb)):
        if f.macros:
            return "%s leaves the macro %s defined" % (rel(who), sorted(f.macros)[0])
    if fa.directives != fb.directives:
        return "%s and %s open different namespaces with `using namespace`" % (rel(a), rel(b))
    small, large = (fa, fb) if len(fa.names) <= len(fb.names) else (fb, fa)
    for name, mine in small.names.items():
        theirs = large.names.get(name)
        if theirs and collide(name, mine, theirs):
            return "`%s` is defined at file scope in both %s and %s" % (name, rel(a), rel(b))
    ha, hb = header_closure(a), header_closure(b)
    for x, fx, hx, y, fy in ((a, fa, ha, b, fb), (b, fb, hb, a, fa)):
        for name in sorted(fx.uses & fy.names.keys()):
            if (name not in fx.names and not _TYPE_KEYED.match(name)
                    and any(visible(path, fx) for path, _ in fy.names[name])
                    and not any(visible(path, fx) for h in hx for path, _ in scan_file(h).names.get(name, ()))):
                return "%s uses `%s`, which only %s defines at file scope" % (rel(x), name, rel(y))
    for x, fx, only in ((a, fa, hb - ha), (b, fb, ha - hb)):
        for h in only:
            declared = scan_file(h).names
            for name, mine in fx.names.items():
                if name in declared and collide(name, mine, declared[name]):
                    return "`%s` of %s is also declared by %s, which another file of its batch includes" % (
                        name, rel(x), rel(h))
    return None


def hides(x, y):
    """Why x must follow y in a batch, or None: x's translation unit declares a nested namespace
    that y's does not, named like a namespace y's code starts a qualified name with
    (`testing::TempDir`). Code placed before the declaration still finds the outer one."""
    fy = scan_file(y)
    for ns in namespaces_seen(x) - namespaces_seen(y):
        outer, _, simple = ns.rpartition("::")
        if outer and simple in fy.mentions:
            return "namespace %s of %s hides the `%s` that %s names" % (ns[2:], rel(x), simple, rel(y))
    return None


def place(src, batch):
    """Where src may join the batch, or None: after every member it must follow, before every
    member that must follow it, and colliding with none."""
    after, before = -1, len(batch)
    for i, other in enumerate(batch):
        if conflicts(src, other):
            return None
        if hides(src, other):
            after = max(after, i)
        if hides(other, src):
            before = min(before, i)
    return after + 1 if after < before else None


def batch_problems(batch):
    """Why the members of a batch, in their order, may not compile as one."""
    problems = []
    for i, a in enumerate(batch):
        for b in batch[i + 1 :]:
            why = conflicts(a, b) or hides(a, b)
            if why:
                problems.append(why)
    return problems


def rel(path):
    return os.path.relpath(path, ROOT)


def make_batches(sources, batch_size):
    """First-fit into as few batches of at most batch_size as the conflicts allow, spread evenly."""
    candidates = [s for s in sources if s.endswith((".cpp", ".cc", ".cxx"))]
    if len(candidates) < 2:
        return []
    wanted = max(1, -(-len(candidates) // batch_size))
    size = -(-len(candidates) // wanted)
    batches = []
    for src in candidates:
        for batch in batches:
            at = place(src, batch) if len(batch) < size else None
            if at is not None:
                batch.insert(at, src)
                break
        else:
            batches.append([src])
    return [b for b in batches if len(b) > 1]


def cmake_quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_if_changed(path, text):
    """Leaves a file that already says the same untouched, so nothing rebuilds for it."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def group(manifest, out_dir, batch_size):
    """Writes a source for each batch, batches.cmake that compiles them in place of their members,
    and batches.json that the build-time check reads."""
    cmake, plan = [], {}
    load_scans(out_dir)
    with open(manifest, encoding="utf-8") as f:
        entries = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    # A source of two targets compiles alone: its directory marks a batched member for all of them.
    uses = {}
    for _, sources in entries:
        for src in set(s for s in sources.split("|") if s):
            uses[src] = uses.get(src, 0) + 1
    for target, sources in entries:
        batches = make_batches([s for s in sources.split("|") if s and uses[s] == 1], batch_size)
        if not batches:
            continue
        plan[target] = batches
        units = []
        for index, batch in enumerate(batches):
            unit = os.path.join(out_dir, target, "b%d.cpp" % index)
            os.makedirs(os.path.dirname(unit), exist_ok=True)
            text = "// Made by scripts/unity/unity_batches.py: one translation unit for these sources.\n"
            text += "".join('#include "%s"\n' % rel(src) for src in batch)
            write_if_changed(unit, text)
            units.append(unit)
        members = [src for batch in batches for src in batch]
        cmake.append("target_sources(%s PRIVATE %s)" % (target, " ".join(cmake_quote(u) for u in units)))
        # GCC takes every file a batch includes for a header, where a class with a member of an
        # unnamed namespace's type would break the one-definition rule; in a batch it cannot.
        cmake.append(
            "set_source_files_properties(%s TARGET_DIRECTORY %s PROPERTIES COMPILE_OPTIONS %s)"
            % (" ".join(cmake_quote(u) for u in units), target,
               cmake_quote("$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>"))
        )
        cmake.append("target_include_directories(%s PRIVATE %s)" % (target, cmake_quote(ROOT)))
        cmake.append(
            "set_source_files_properties(%s TARGET_DIRECTORY %s PROPERTIES HEADER_FILE_ONLY ON)"
            % (" ".join(cmake_quote(m) for m in members), target)
        )
        cmake.append("list(APPEND OLV_UNITY_BATCHED %s)" % target)
    keep_scans(out_dir)
    write_if_changed(os.path.join(out_dir, "batches.cmake"), "\n".join(cmake) + "\n")
    write_if_changed(os.path.join(out_dir, "batches.json"), json.dumps(plan, indent=1, sort_keys=True) + "\n")


def check(out_dir, stamp, depfile, stale):
    with open(os.path.join(out_dir, "batches.json"), encoding="utf-8") as f:
        plan = json.load(f)
    load_scans(out_dir)
    read, problems = set(), {}
    for target, batches in sorted(plan.items()):
        for members in batches:
            for a in members:
                read.add(a)
                read |= header_closure(a)
            problems.setdefault(target, []).extend(batch_problems(members))
    keep_scans(out_dir)
    escape = lambda p: p.replace(" ", "\\ ")
    with open(depfile, "w", encoding="utf-8") as f:
        f.write("%s: %s\n" % (escape(stamp), " ".join(escape(p) for p in sorted(read))))
    failed = [(target, found) for target, found in problems.items() if found]
    if failed:
        for target, found in failed:
            sys.stderr.write("error: sources of %s that compile as one unity batch no longer fit together:\n" % target)
            for p in found:
                sys.stderr.write("  %s\n" % p)
        sys.stderr.write(
            "Build again: the next build configures afresh and puts them in different batches.\n"
            "Or rename the name so that each file keeps its own; a file that uses another's\n"
            "file-local name fails to compile apart from it: declare the name in a header both include.\n"
        )
        with open(stale, "a", encoding="utf-8"):
            pass
        os.utime(stale)
        return 1
    with open(stamp, "w", encoding="utf-8"):
        pass
    return 0


def main(argv):
    if len(argv) == 5 and argv[1] == "group":
        group(argv[2], argv[3], int(argv[4]))
        return 0
    if len(argv) == 6 and argv[1] == "check":
        return check(*argv[2:])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
