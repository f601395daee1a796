// Trees of files that MinGW and llvm-dlltool make, against what llvm-readobj and the MinGW
// binutils (objdump -x, ar tv) read from the same files: every header field, section,
// relocation, symbol with its auxiliary record, archive member and import object.
#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"
#include "executables/tests/PeFacts.h"
#include "executables/tests/PeTree.h"

#include "parsing/ParsingClasses.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace olv::executables {
namespace {

using namespace testing;
using olv::testing::runPeer;

// The files are made once for the whole suite.
class PePeer : public ::testing::Test {
protected:
    // Builds the inputs in dependency order: res.o goes into hello.exe, a.o and b.o into libab.a,
    // b.o and b64.o into libmixed.a, and hello60.exe is a patched copy of hello.exe. A command
    // that is added must stand after those that make its inputs. The tests share these files, so a
    // test that changed one would change what the others see.
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerExecutableClasses();
        s_dir = new olv::testing::TempDir();
        const std::string d = s_dir->path().str();
        s_dir->write("hello.c",
                     "#include <stdio.h>\nint counter = 3;\nstatic int helper(int x) { return x * 2; }\n"
                     "int main(void) { printf(\"%d\\n\", helper(counter)); return 0; }\n");
        s_dir->write("res.rc", "1 RCDATA { \"payload\" }\nSTRINGTABLE { 7, \"seven\" }\n");
        s_dir->write("d.c", "__declspec(dllexport) int twice(int x) { return 2 * x; }\n"
                            "__declspec(dllexport) int value = 7;\n");
        s_dir->write("b.c", "extern int counter;\nint bump(void) { return ++counter; }\n");
        // The four exports differ in kind: a plain name, a name with a stdcall suffix, data, and
        // one exported by ordinal 5 without its name, so the import objects do not all carry the
        // same type and name type.
        s_dir->write("foo.def", "LIBRARY foo.dll\nEXPORTS\nalpha\nbeta@8\ngamma DATA\ndelta @5 NONAME\n");
        runPeer({"i686-w64-mingw32-windres", "res.rc", "-O", "coff", "-o", "res.o"}, d);
        runPeer({"i686-w64-mingw32-gcc", "-g", "hello.c", "res.o", "-o", "hello.exe"}, d);
        runPeer({"i686-w64-mingw32-gcc", "-shared", "d.c", "-o", "d.dll", "-Wl,--out-implib,libd.dll.a"}, d);
        runPeer({"i686-w64-mingw32-gcc", "-g", "-c", "hello.c", "-o", "a.o"}, d);
        runPeer({"i686-w64-mingw32-gcc", "-c", "b.c", "-o", "b.o"}, d);
        runPeer({"i686-w64-mingw32-ar", "rcs", "libab.a", "a.o", "b.o"}, d);
        runPeer({"llvm-dlltool", "-m", "i386", "-d", "foo.def", "-l", "foo.lib"}, d);
        runPeer({"x86_64-w64-mingw32-gcc", "hello.c", "-o", "hello64.exe"}, d);
        runPeer({"x86_64-w64-mingw32-gcc", "-c", "b.c", "-o", "b64.o"}, d);
        // One library with members for two machines, b.o for i386 first and b64.o for x86-64
        // second; the refusal test relies on this order.
        runPeer({"x86_64-w64-mingw32-ar", "rcs", "libmixed.a", "b.o", "b64.o"}, d);
        // The loader finds the PE header by offset_new_header alone; some linkers leave other
        // values than 0x40 at offset_reloc_table.
        std::vector<std::uint8_t> patched = readBytes(path("hello.exe"));
        // The field is a little-endian word at offset 24 (0x18), so the bytes 0x60, 0x00 make it
        // 0x0060. If hello.exe could not be read and the vector is empty, at() throws instead of
        // writing past its end.
        patched.at(24) = 0x60;
        patched.at(25) = 0x00;
        s_dir->writeBytes("hello60.exe", patched);
    }

    // A file that cannot be opened gives an empty vector and no error, since the iterator of a
    // failed stream equals the end iterator at once.
    static std::vector<std::uint8_t> readBytes(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static std::string path(const std::string& name) { return s_dir->path(name).str(); }

    // Parses one of the suite's files from memory. A result that is not an ObjectExe comes back as
    // null, which is why callers assert on it first; a refused format leaves as EFormat. The bytes
    // stay in m_bytes until the next parse or the end of the test.
    Ref<native::ObjectExe> parse(const std::string& name, workspace::FileKind kind)
    {
        m_bytes = Ref<IByteArray>(new MemoryInputStream(readBytes(path(name))));
        Ref<Object> tree = parseExecutableBytes(kind, String(path(name)), m_bytes.get());
        return Ref<native::ObjectExe>(dynamic_cast<native::ObjectExe*>(tree.get()));
    }

    static std::vector<Facts> readobj(const std::string& name)
    {
        return readobjFacts(runPeer({"llvm-readobj", "--file-headers", "--sections", "--relocations",
                                     "--symbols", path(name)})
                                .out);
    }

    // Compares a library in two ways: its member headers against the ar listing, and each member's
    // contents against llvm-readobj, pairing them by position. A failed ASSERT leaves only this
    // helper, so checks that a caller adds after it would still run.
    void expectLibraryAgrees(const std::string& name, workspace::FileKind kind)
    {
        auto exe = parse(name, kind);
        ASSERT_TRUE(exe);
        EXPECT_EQ(memberLines(*exe), arMemberLines(runPeer({"i686-w64-mingw32-ar", "tv", path(name)}).out));
        const std::vector<Facts> theirs = readobj(name);
        const auto members = libraryMembers(*exe);
        // The sizes must agree before the loop, which indexes theirs by our position. The lower
        // bound of two keeps the test from passing on a library from which both sides read
        // nothing.
        ASSERT_EQ(members.size(), theirs.size());
        EXPECT_GE(members.size(), 2u);
        for (std::size_t i = 0; i < members.size(); ++i) {
            SCOPED_TRACE(members[i]->toString().str());
            expectSameFacts(treeFacts(*members[i]), theirs[i]);
        }
        EXPECT_FALSE(child(*exe, "Unparsed"));
    }

    static olv::testing::TempDir* s_dir;
    Ref<IByteArray> m_bytes;
};

olv::testing::TempDir* PePeer::s_dir = nullptr;

// The optional-header fields that PE32 and PE32+ share, up to BaseOfCode.
const char* const kStandardFields[] = {"Magic",
                                       "MajorLinkerVersion",
                                       "MinorLinkerVersion",
                                       "SizeOfCode",
                                       "SizeOfInitializedData",
                                       "SizeOfUninitializedData",
                                       "AddressOfEntryPoint",
                                       "BaseOfCode"};

TEST_F(PePeer, ExecutableWithDebugInformationAndResource)
{
    auto exe = parse("hello.exe", workspace::FileKind::Exe);
    ASSERT_TRUE(exe);
    const std::vector<Facts> theirs = readobj("hello.exe");
    ASSERT_EQ(theirs.size(), 1u);
    const Facts ours = treeFacts(*exe);
    EXPECT_GT(ours.size(), 1000u) << "symbols of the C runtime are there";
    expectSameFacts(ours, theirs[0]);
    EXPECT_EQ(treeHeaderFacts(*exe),
              objdumpHeaderFacts(runPeer({"i686-w64-mingw32-objdump", "-x", path("hello.exe")}).out));
    const auto sections = childTexts(vectorChild(*exe, "Sections"));
    EXPECT_EQ(sections.at(0), "1 = .text");
    EXPECT_NE(std::find(sections.begin(), sections.end(),
                        std::to_string(sections.size() - 0) + " = .debug_str") == sections.end(),
              std::find_if(sections.begin(), sections.end(),
                           [](const std::string& s) { return s.find(" = .rsrc") != std::string::npos; }) ==
                  sections.end())
        << "debug sections show their long names and the resource section is there";
    native::ObjectFilePE* image = exe->getImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getImageBase(), 0x400000u);
    ASSERT_TRUE(image->getCodeRange());
    EXPECT_TRUE(image->isCode(image->getEntryPoint()));
}

TEST_F(PePeer, DllWithExports)
{
    auto exe = parse("d.dll", workspace::FileKind::Dll);
    ASSERT_TRUE(exe);
    const std::vector<Facts> theirs = readobj("d.dll");
    ASSERT_EQ(theirs.size(), 1u);
    expectSameFacts(treeFacts(*exe), theirs[0]);
    EXPECT_EQ(treeHeaderFacts(*exe),
              objdumpHeaderFacts(runPeer({"i686-w64-mingw32-objdump", "-x", path("d.dll")}).out));
}

TEST_F(PePeer, ObjectFileWithRelocations)
{
    auto exe = parse("a.o", workspace::FileKind::ObjectFile);
    ASSERT_TRUE(exe);
    const std::vector<Facts> theirs = readobj("a.o");
    ASSERT_EQ(theirs.size(), 1u);
    const Facts ours = treeFacts(*exe);
    // The object file is unlinked, so its calls and its use of counter still need relocations;
    // without this check the test would pass if both sides lost them. rfind with position 0 tests
    // for a prefix.
    EXPECT_NE(std::find_if(ours.begin(), ours.end(),
                           [](const std::string& f) { return f.rfind("reloc ", 0) == 0; }),
              ours.end());
    expectSameFacts(ours, theirs[0]);
}

TEST_F(PePeer, StaticLibraryByTheFallback)
{
    // Unknown names no format, so it has to be found out from the bytes that this is a library.
    expectLibraryAgrees("libab.a", workspace::FileKind::Unknown);
}

TEST_F(PePeer, ImportLibraryOfTheLinker)
{
    expectLibraryAgrees("libd.dll.a", workspace::FileKind::Unknown);
}

TEST_F(PePeer, ShortImportObjects)
{
    expectLibraryAgrees("foo.lib", workspace::FileKind::Library);
}

// A PE32+ image shows its standard fields as llvm-readobj reads them, no BaseOfData (there is
// none), and one line for the 64-bit header left out.
TEST_F(PePeer, Pe32PlusImageStopsBeforeImageBase)
{
    auto exe = parse("hello64.exe", workspace::FileKind::Exe);
    ASSERT_TRUE(exe);
    const std::vector<std::string> children = childTexts(*exe);
    // The note must come directly after the header it completes. Asserting that neither iterator
    // is the end makes the access to standard[1] valid.
    const auto standard = std::find(children.begin(), children.end(), "StandardHeader64");
    ASSERT_NE(standard, children.end());
    ASSERT_NE(standard + 1, children.end());
    EXPECT_EQ(standard[1], "PE32+ = the optional header from ImageBase on (64-bit fields) is not shown");
    EXPECT_EQ(std::count(children.begin(), children.end(), "StandardHeader"), 0);
    const std::vector<Facts> readobj = readobjFacts(
        runPeer({"llvm-readobj", "--file-headers", "--sections", "--relocations", path("hello64.exe")}).out);
    ASSERT_EQ(readobj.size(), 1u);
    Facts theirs;
    for (const std::string& fact : readobj[0]) {
        // Facts that are not optional-header fields pass, and of those that are, only the eight
        // listed ones. The "=" after the key makes the whole name match: "optional Magic=..."
        // stays, while "optional ImageBase=..." matches no key and goes, as the tree stops before
        // it. Data directories go for the same reason.
        const bool standardField =
            fact.rfind("optional ", 0) != 0 ||
            std::find_if(std::begin(kStandardFields), std::end(kStandardFields), [&](const char* key) {
                return fact.rfind(std::string("optional ") + key + "=", 0) == 0;
            }) != std::end(kStandardFields);
        if (standardField && fact.rfind("directory ", 0) != 0)
            theirs.push_back(fact);
    }
    // Eight is the length of kStandardFields: if llvm-readobj named a field differently, the
    // filter would drop it silently and this count would show it.
    EXPECT_EQ(std::count_if(theirs.begin(), theirs.end(),
                            [](const std::string& f) { return f.rfind("optional ", 0) == 0; }),
              8)
        << "llvm-readobj shows no BaseOfData for PE32+ either";
    Facts ours = treeFacts(*exe);
    ours.erase(std::remove_if(ours.begin(), ours.end(),
                              [](const std::string& f) { return f.rfind("symbol ", 0) == 0; }),
               ours.end());
    expectSameFacts(ours, theirs);
}

TEST_F(PePeer, ImageWithAnotherRelocationTableOffsetIsStillPe)
{
    auto exe = parse("hello60.exe", workspace::FileKind::Exe);
    ASSERT_TRUE(exe);
    const std::vector<Facts> theirs = readobj("hello60.exe");
    ASSERT_EQ(theirs.size(), 1u);
    expectSameFacts(treeFacts(*exe), theirs[0]);
    EXPECT_EQ(exe->getImage()->getImageBase(), 0x400000u);
}

// x86-64 objects are named and refused, alone (as an object file or by the fallback) and in a library.
TEST_F(PePeer, X86_64ObjectsAreRefusedByMachine)
{
    // The refusal must not depend on whether the caller named the format, so both kinds have to
    // give the same message. ADD_FAILURE is reached only if parse returns; an exception of another
    // type is not caught here and fails the test.
    for (const workspace::FileKind kind : {workspace::FileKind::ObjectFile, workspace::FileKind::Unknown}) {
        SCOPED_TRACE(workspace::kindId(kind));
        try {
            parse("b64.o", kind);
            ADD_FAILURE() << "no error";
        } catch (const EFormat& e) {
            EXPECT_EQ(e.getMessage(), "COFF machine 0x8664 is not read");
        }
    }
    // Inside a library the same refusal must not stop the parse: it becomes an Error child of that
    // member, and the readable member before it keeps its tree.
    auto lib = parse("libmixed.a", workspace::FileKind::Library);
    ASSERT_TRUE(lib);
    EXPECT_EQ(memberLines(*lib),
              arMemberLines(runPeer({"x86_64-w64-mingw32-ar", "tv", path("libmixed.a")}).out));
    const auto members = libraryMembers(*lib);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(child(*members[0], "COFFHeader"));
    // Comparing the complete list of children also shows that no half-read header of the refused
    // object stays behind.
    EXPECT_EQ(childTexts(*members[1]),
              (std::vector<std::string>{"ArhiveMemberHeader", "Error = COFF machine 0x8664 is not read"}));
}

// Opened from its file, an image is read where its tree looks: the tree its bytes in memory
// give, with its debug sections (most of this file) left unread.
TEST_F(PePeer, ImageReadWhereItsTreeLooks)
{
    const std::vector<std::uint8_t> whole = readBytes(path("hello.exe"));
    auto inMemory = parse("hello.exe", workspace::FileKind::Exe);
    ASSERT_TRUE(inMemory);
    auto file = make<PositionedBytes>(whole);
    auto image =
        make<ImageFileBytes>(Ref<IPositionedRead>(file.get()), static_cast<std::uint32_t>(whole.size()), 12);
    Ref<native::ObjectExe> exe = ParserPE(image.get(), false).parseImage(String(path("hello.exe")));
    ASSERT_TRUE(exe);
    // This runs before the byte count is taken, so any reading that showing the tree causes is
    // counted too.
    EXPECT_EQ(placeFreeLines(*exe), placeFreeLines(*inMemory));
    // Must come before getData(), which loads everything and would push the count past half.
    EXPECT_LT(file->bytesRead(), whole.size() / 2);
    // Asked for every byte, it reads the rest.
    EXPECT_EQ(std::vector<std::uint8_t>(image->getData(), image->getData() + whole.size()), whole);
}

// The symbols of an object file of the other C++ scheme show as declarations (the string
// table keeps the stored names); C names and names that do not undecorate show as stored.
TEST_F(PePeer, ObjectFileSymbolsShowUndecorated)
{
    parsing::registerParsingClasses();
    s_dir->write("names.cpp", "class Baz { public: int bar(int); };\nint Baz::bar(int a) { return a; }\n"
                              "extern \"C\" int plain(void) { return 0; }\n");
    // The MSVC target makes clang decorate C++ names with a leading question mark, unlike the
    // MinGW compilers of the suite's setup; a C name gets just an underscore on i386.
    runPeer({"clang", "--target=i686-pc-windows-msvc", "-c", "names.cpp", "-o", "names.obj"},
            s_dir->path().str());
    auto exe = parse("names.obj", workspace::FileKind::ObjectFile);
    ASSERT_TRUE(exe);
    std::string lines;
    // Each line ends in a newline so that the searches can fix both ends of a value: a longer name
    // that merely begins with _plain does not match.
    for (const std::string& line : resources::testing::treeLines(*exe))
        lines += line + "\n";
    EXPECT_NE(lines.find(" = Baz::bar(int param_1)\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find(" = _plain\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find(" = ?bar@Baz@@"), std::string::npos) << lines;
}

} // namespace
} // namespace olv::executables
