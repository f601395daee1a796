#!/usr/bin/env python3
"""Cases of unity_batches.py: which pairs of sources may share a batch, how the batches are cut,
and what the build-time check does when an edit makes two batched files collide."""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import unity_batches  # noqa: E402

# (case, first source, second source, whether they may share a batch)
PAIRS = [
    ("HelperOverloadedAcrossFiles",
     "namespace olv::rcs {\nnamespace {\nint sign(int v) { return v; }\n}\n}\n",
     "namespace olv::rcs {\nnamespace {\nint sign(long v) { return -v; }\n}\n}\n", False),
    ("SameHelperSameSignature",
     "namespace {\nstd::string text(const Bytes& b)\n{\n    return {};\n}\n}\n",
     "namespace {\nstd::string text(const Bytes& b)\n{\n    return {};\n}\n}\n", False),
    ("DifferentHelpers",
     "namespace olv {\nnamespace {\nvoid a() {}\n}\n}\n",
     "namespace olv {\nnamespace {\nvoid b() {}\n}\n}\n", True),
    ("SameHelperInUnrelatedNamespaces",
     "namespace olv::rcs {\nnamespace {\nint sign(int v) { return v; }\n}\n}\n",
     "namespace olv::net {\nnamespace {\nint sign(long v) { return v; }\n}\n}\n", True),
    ("HelperOfEnclosingNamespace",
     "namespace olv {\nnamespace {\nint sign(int v) { return v; }\n}\n}\n",
     "namespace olv::net {\nnamespace {\nint sign(long v) { return v; }\n}\n}\n", False),
    ("StaticFunctionsAtGlobalScope",
     "static int helper(int x) { return x; }\n",
     "static int helper(const char* x) { return 0; }\n", False),
    ("ExternalFunctionsFailToLinkAnyway",
     "namespace olv {\nint shared(int x) { return x; }\n}\n",
     "namespace olv {\nvoid caller();\nint shared(int x);\n}\n", True),
    ("ConstantsHaveInternalLinkage",
     "namespace olv::archives {\nconstexpr int kLevel = 6;\n}\n",
     "namespace olv::archives {\nconst int kLevel = 9;\n}\n", False),
    ("ClassesOfOneNamespace",
     "namespace olv {\nstruct Case {\n    int a;\n};\n}\n",
     "namespace olv {\nnamespace {\nstruct Case {\n    const char* name;\n};\n}\n}\n", False),
    ("ForwardDeclarationsDefineNothing",
     "namespace olv {\nclass DataFile;\n}\n",
     "namespace olv {\nclass DataFile;\n}\n", True),
    ("PrintToForEachFilesOwnCase",
     "namespace {\nstruct A {};\nvoid PrintTo(const A&, std::ostream*) {}\n}\n",
     "namespace {\nstruct B {};\nvoid PrintTo(const B&, std::ostream*) {}\n}\n", True),
    ("OperatorsForEachFilesOwnType",
     "namespace {\nstruct A {};\nbool operator==(const A&, const A&) { return true; }\n}\n",
     "namespace {\nstruct B {};\nbool operator==(const B&, const B&) { return true; }\n}\n", True),
    ("TheSameUsingDeclaration",
     "namespace {\nusing ::testing::ElementsAre;\n}\n",
     "namespace {\nusing ::testing::ElementsAre;\n}\n", True),
    ("UsingDeclarationsOfOneNameFromTwoPlaces",
     "namespace {\nusing a::Value;\n}\n",
     "namespace {\nusing b::Value;\n}\n", False),
    ("DifferentUsingDirectives",
     "namespace olv {\nnamespace {\nusing namespace testing;\n}\n}\n",
     "namespace olv {\nnamespace {\nusing namespace stg;\n}\n}\n", False),
    ("UsingDirectiveOnOneSideOnly",
     "namespace olv {\nnamespace {\nusing namespace testing;\n}\n}\n",
     "namespace olv {\nnamespace {\nvoid b() {}\n}\n}\n", False),
    ("TheSameUsingDirective",
     "namespace olv {\nnamespace {\nusing namespace testing;\nvoid a() {}\n}\n}\n",
     "namespace olv {\nnamespace {\nusing namespace testing;\nvoid b() {}\n}\n}\n", True),
    ("MacroLeftDefined",
     "#define CHECKED(x) x\nnamespace {\nvoid a() {}\n}\n",
     "namespace {\nvoid b() {}\n}\n", False),
    ("MacroUndefinedAtTheEnd",
     "#define CHECKED(x) x\nnamespace {\nvoid a() {}\n}\n#undef CHECKED\n",
     "namespace {\nvoid b() {}\n}\n", True),
    ("SameTestName",
     "namespace {\nTEST(Dates, Parse)\n{\n    EXPECT_TRUE(true);\n}\n}\n",
     "namespace {\nTEST(Dates, Parse)\n{\n    EXPECT_TRUE(false);\n}\n}\n", False),
    ("OtherTestsOfOneSuite",
     "namespace {\nTEST(Dates, Parse)\n{\n}\n}\n",
     "namespace {\nTEST(Dates, Print)\n{\n}\nTEST_F(Fixture, Parse)\n{\n}\n}\n", True),
    ("SameInstantiation",
     "namespace {\nINSTANTIATE_TEST_SUITE_P(All, Cases, ::testing::ValuesIn(kCases));\n}\n",
     "namespace {\nINSTANTIATE_TEST_SUITE_P(All, Cases, ::testing::Values(1));\n}\n", False),
    ("SameMatcher",
     "namespace {\nMATCHER_P(HasName, name, \"\") { return arg.name == name; }\n}\n",
     "namespace {\nMATCHER(HasName, \"\") { return true; }\n}\n", False),
    ("BareMacroBeforeAStruct",
     "namespace olv {\nQ_DECLARE_METATYPE(Thing)\nstruct Holder {\n    int x;\n};\n}\n",
     "namespace olv {\nnamespace {\nint Holder(int) { return 0; }\n}\n}\n", False),
    ("TemplateHelpers",
     "namespace {\ntemplate <typename T, int N = 3>\nT twice(T v)\n{\n    return v + v;\n}\n}\n",
     "namespace {\nint twice(int v) { return v; }\n}\n", False),
    ("LambdaConstant",
     "namespace {\nconst auto square = [](int v) { return v * v; };\n}\n",
     "namespace {\nint square(int v) { return v; }\n}\n", False),
    ("VariableAfterStructBody",
     "namespace {\nstruct {\n    int x;\n} settings;\n}\n",
     "namespace {\nint settings = 1;\n}\n", False),
    ("EnumClassAndTable",
     "namespace {\nenum class Kind : int { A, B };\nconst char* const kNames[] = {\"a\", \"b\"};\n}\n",
     "namespace {\nint kNames = 0;\nvoid f(Kind) {}\n}\n", False),
    ("EnumeratorsOfUnscopedEnumerations",
     "namespace {\nenum { kHeaderSize = 8, kTrailerSize };\n}\n",
     "namespace {\nenum Sizes : int { kTrailerSize = 4 };\n}\n", False),
    ("EnumeratorsOfScopedEnumerations",
     "namespace {\nenum class A { kNone, kSome };\n}\n",
     "namespace {\nenum class B { kNone };\n}\n", True),
    ("NamesInsideBodiesAreNotFileScope",
     "namespace {\nvoid a()\n{\n    int count = 0;\n    struct Local {};\n}\n}\n",
     "namespace {\nint count(int) { return 0; }\nstruct Local {};\n}\n", True),
    ("MembersDefinedOutsideTheirClass",
     "namespace olv {\nvoid Reader::open() {}\nReader::Reader() : m_x(1) {}\n}\n",
     "namespace olv {\nvoid Writer::open() {}\n}\n", True),
    ("LiteralsAndCommentsHideNothing",
     "namespace {\nconst char* kText = R\"x(namespace { int hidden(); } \"quoted\" )x\";\n"
     "// namespace { int commented(); }\n/* } } */ int visible() { return '}'; }\n}\n",
     "namespace {\nint hidden() { return 0; }\nint commented() { return 0; }\n}\n", True),
    ("NameAfterALiteralWithBraces",
     "namespace {\nconst char* kText = \"} {\";\nint visible() { return 1'000; }\n}\n",
     "namespace {\nint visible() { return 2; }\n}\n", False),
    # A file that calls a batch-mate's helper compiles in the batch and fails alone.
    ("HelperOnlyTheOtherDefines",
     "namespace olv::cparser {\nbool final(Token t) { return isWord(t, \"final\"); }\n}\n",
     "namespace olv::cparser {\nnamespace {\nbool isWord(Token t, const char* w) { return true; }\n}\n}\n",
     False),
    ("UsingDeclarationOnlyTheOtherHas",
     "namespace olv::native {\nnamespace {\nint base() { return ImageBuilder::kBase; }\n}\n}\n",
     "namespace olv::native {\nnamespace {\nusing testing::ImageBuilder;\n}\n}\n", False),
    ("HelperOfAnUnrelatedNamespace",
     "namespace olv::net {\nint f() { return sign(1); }\n}\n",
     "namespace olv::rcs {\nnamespace {\nint sign(int v) { return v; }\n}\n}\n", True),
    ("MembersOfTheSameName",
     "namespace olv {\nint f(const Box& b, const Box* p) { return b.size + p->size + Box::size; }\n}\n",
     "namespace olv {\nnamespace {\nint size = 0;\n}\n}\n", True),
    ("ExternCBlocksAreFileScope",
     'extern "C" {\nstatic int hook(int) { return 0; }\n}\n',
     "static int hook(long) { return 1; }\n", False),
]


class Sources(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        unity_batches._cache.clear()
        unity_batches._closures.clear()
        unity_batches._declared_namespaces.clear()
        unity_batches._stored.clear()

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path


class Pairs(Sources):
    def test_pairs(self):
        for name, first, second, together in PAIRS:
            with self.subTest(name):
                a = self.write(name + "_a.cpp", first)
                b = self.write(name + "_b.cpp", second)
                why = unity_batches.conflicts(a, b)
                self.assertEqual(why is None, together, why)
                # A conflict is the same whichever file comes first.
                self.assertEqual(unity_batches.conflicts(b, a) is None, together)

    def test_a_helper_meets_a_header_that_only_the_other_file_includes(self):
        self.write("Names.h", "#pragma once\nnamespace olv {\nint sign(double v);\n}\n")
        local = self.write("Local.cpp", "namespace olv {\nnamespace {\nint sign(int v) { return v; }\n}\n}\n")
        other = self.write("Other.cpp", '#include "Names.h"\nnamespace olv {\nvoid f() {}\n}\n')
        both = self.write("Both.cpp", '#include "Names.h"\nnamespace olv {\nnamespace {\nint sign(int v) '
                          "{ return v; }\n}\n}\n")
        why = unity_batches.conflicts(local, other)
        self.assertIsNotNone(why)
        self.assertIn("Names.h", why)
        # A file that includes the header itself already meets it when compiled alone.
        self.assertIsNone(unity_batches.conflicts(both, other))

    def test_a_name_the_file_uses_from_its_own_header_is_its_own(self):
        self.write("Helpers.h", "#pragma once\nnamespace olv::native {\nnamespace testing {\nstruct ImageBuilder;\n}\n"
                   "bool isWord(int token);\n}\n")
        mate = self.write("Mate.cpp", "namespace olv::native {\nnamespace {\nusing testing::ImageBuilder;\n"
                          "bool isWord(int t) { return t > 0; }\n}\n}\n")
        helper = self.write("Helper.cpp", '#include "Helpers.h"\nnamespace olv::native {\nbool f() { return isWord(1); }\n}\n')
        builder = self.write("Builder.cpp", '#include "Helpers.h"\nnamespace olv::native {\n'
                             "int f() { return ImageBuilder::kBase; }\n}\n")
        # The header declares the helper where the file's code finds it: the file has its own.
        why = unity_batches.conflicts(helper, mate)
        self.assertTrue(why is None or "uses" not in why, why)
        # It declares ImageBuilder in a nested namespace, which the file does not open.
        why = unity_batches.conflicts(builder, mate)
        self.assertIsNotNone(why)
        self.assertIn("uses `ImageBuilder`, which only", why)

    def test_headers_are_followed_through_other_headers(self):
        self.write("Deep.h", "#pragma once\nnamespace olv {\nstruct Cursor {};\n}\n")
        self.write("Outer.h", '#pragma once\n#include "Deep.h"\n')
        user = self.write("User.cpp", '#include "Outer.h"\n')
        local = self.write("Local.cpp", "namespace olv {\nnamespace {\nint Cursor = 0;\n}\n}\n")
        self.assertIsNotNone(unity_batches.conflicts(local, user))


class Order(Sources):
    """A nested namespace hides an outer one of its name only from the code after it."""

    DECLARES = "namespace olv::workspace::testing {\nvoid seed() {}\n}\n"
    NAMES = "namespace olv::workspace {\nnamespace {\nvoid f() { testing::TempDir dir; }\n}\n}\n"
    QUALIFIED = "namespace olv::workspace {\nnamespace {\nvoid f() { ::testing::Test* t; }\n}\n}\n"

    def test_the_declaring_file_follows_the_naming_one(self):
        declares = self.write("Declares.cpp", self.DECLARES)
        names = self.write("Names.cpp", self.NAMES)
        self.assertIsNone(unity_batches.conflicts(declares, names))
        self.assertIsNotNone(unity_batches.hides(declares, names))
        self.assertIsNone(unity_batches.hides(names, declares))
        self.assertEqual(unity_batches.make_batches([declares, names], 8), [[names, declares]])
        self.assertEqual(unity_batches.batch_problems([names, declares]), [])
        self.assertEqual(len(unity_batches.batch_problems([declares, names])), 1)

    def test_a_name_qualified_from_the_global_namespace_is_not_hidden(self):
        declares = self.write("Declares.cpp", self.DECLARES)
        qualified = self.write("Qualified.cpp", self.QUALIFIED)
        self.assertIsNone(unity_batches.hides(declares, qualified))

    def test_files_that_hide_from_each_other_stay_apart(self):
        first = self.write("First.cpp", "namespace olv::a::detail {\nint x;\n}\n"
                           "namespace olv::a {\nint y = util::q;\n}\n")
        second = self.write("Second.cpp", "namespace olv::a::util {\nint x;\n}\n"
                            "namespace olv::a {\nint w = detail::z;\n}\n")
        self.assertIsNotNone(unity_batches.hides(first, second))
        self.assertIsNotNone(unity_batches.hides(second, first))
        self.assertEqual(unity_batches.make_batches([first, second], 8), [])


class Batches(Sources):
    def test_cut(self):
        cases = [
            # (case, number of sources, sources that collide with each other, batch size, sizes)
            ("EvenSpread", 17, set(), 8, [6, 6, 5]),
            ("OneBatch", 5, set(), 8, [5]),
            ("OneSourceIsNoBatch", 1, set(), 8, []),
            # The two colliders left over compile alone, outside any batch.
            ("CollidersApart", 4, {0, 1, 2}, 8, [2]),
            ("AllCollide", 3, {0, 1, 2}, 8, []),
        ]
        for name, count, colliding, size, sizes in cases:
            with self.subTest(name):
                unity_batches._cache.clear()
                sources = []
                for i in range(count):
                    helper = "collide" if i in colliding else "own%d" % i
                    sources.append(self.write("%s%d.cpp" % (name, i), "namespace {\nint %s(int v) { return v; }\n}\n"
                                              % helper))
                batches = unity_batches.make_batches(sources, size)
                self.assertEqual(sorted(map(len, batches), reverse=True), sorted(sizes, reverse=True))
                for batch in batches:
                    self.assertLessEqual(sum(1 for s in batch if sources.index(s) in colliding), 1)

    def test_group_writes_units_that_include_members_from_the_root(self):
        a = self.write("GroupA.cpp", "namespace {\nvoid a() {}\n}\n")
        b = self.write("GroupB.cpp", "namespace {\nvoid b() {}\n}\n")
        manifest = self.write("manifest.txt", "lib\t%s|%s\n" % (a, b))
        out = os.path.join(self.dir.name, "out")
        os.mkdir(out)
        unity_batches.group(manifest, out, 8)
        with open(os.path.join(out, "lib", "b0.cpp"), encoding="utf-8") as f:
            unit = f.read()
        self.assertIn('#include "%s"' % os.path.relpath(a, unity_batches.ROOT), unit)
        self.assertIn('#include "%s"' % os.path.relpath(b, unity_batches.ROOT), unit)
        with open(os.path.join(out, "batches.cmake"), encoding="utf-8") as f:
            self.assertIn("HEADER_FILE_ONLY ON", f.read())


class Check(Sources):
    def run_check(self, first, second, others=None):
        """Checks a target "lib" batching the two sources (beside the targets in others)."""
        a = self.write("CheckA.cpp", first)
        b = self.write("CheckB.cpp", second)
        self.write("batches.json", json.dumps(dict(others or {}, lib=[[a, b]])))
        stamp, stale = os.path.join(self.dir.name, "batches.checked"), os.path.join(self.dir.name, "stale")
        with open(stale, "w"):
            pass
        os.utime(stale, (0, 0))
        said = io.StringIO()
        with contextlib.redirect_stderr(said):
            status = unity_batches.check(self.dir.name, stamp, stamp + ".d", stale)
        self.said = said.getvalue()
        return status, os.path.exists(stamp), os.stat(stale).st_mtime > 0, stamp + ".d"

    def test_batches_that_still_fit(self):
        status, stamped, stale, depfile = self.run_check("namespace {\nvoid a() {}\n}\n",
                                                         '#include "Used.h"\nnamespace {\nvoid b() {}\n}\n')
        self.assertEqual((status, stamped, stale), (0, True, False))
        with open(depfile, encoding="utf-8") as f:
            self.assertIn("CheckB.cpp", f.read())

    def test_a_later_check_reads_again_what_changed_since_the_last(self):
        self.assertEqual(self.run_check("namespace {\nvoid a(int) {}\n}\n", "namespace {\nvoid b() {}\n}\n")[0], 0)
        self.assertTrue(os.path.exists(os.path.join(self.dir.name, "scans.pickle")))
        for forget in (unity_batches._cache, unity_batches._closures, unity_batches._declared_namespaces):
            forget.clear()
        status = self.run_check("namespace {\nvoid a(int) {}\n}\n", "namespace {\nvoid a(long) {}\n}\n")[0]
        self.assertEqual(status, 1)

    def test_an_edit_that_makes_batched_files_collide(self):
        status, stamped, stale, _ = self.run_check("namespace {\nvoid a(int) {}\n}\n",
                                                   "namespace {\nvoid a(long) {}\n}\n")
        self.assertEqual((status, stamped, stale), (1, False, True))
        self.assertIn("`a` is defined at file scope in both", self.said)

    def test_one_check_covers_every_target(self):
        c = self.write("OtherC.cpp", '#include "Other.h"\nnamespace {\nvoid c() {}\n}\n')
        d = self.write("OtherD.cpp", "namespace {\nvoid d() {}\n}\n")
        self.write("Other.h", "#pragma once\n")
        status, stamped, stale, depfile = self.run_check("namespace {\nvoid a(int) {}\n}\n",
                                                         "namespace {\nvoid a(long) {}\n}\n", {"other": [[c, d]]})
        self.assertEqual((status, stamped, stale), (1, False, True))
        # The message names the target whose batch no longer fits, and only that one.
        self.assertIn("sources of lib ", self.said)
        self.assertNotIn("sources of other ", self.said)
        # The sources and headers of every target make the check run again when they change.
        with open(depfile, encoding="utf-8") as f:
            read = f.read()
        for name in ("CheckA.cpp", "CheckB.cpp", "OtherC.cpp", "OtherD.cpp", "Other.h"):
            self.assertIn(name, read)


if __name__ == "__main__":
    unittest.main()
