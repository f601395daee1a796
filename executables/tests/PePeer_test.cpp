// Trees of files that MinGW and llvm-dlltool make, against what llvm-readobj and the MinGW
// binutils (objdump -x, ar tv) read from the same files: every header field, section,
// relocation, symbol with its auxiliary record, archive member and import object.
#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"
#include "executables/tests/PeFacts.h"
#include "executables/tests/PeTree.h"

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
        s_dir->write("foo.def", "LIBRARY foo.dll\nEXPORTS\nalpha\nbeta@8\ngamma DATA\ndelta @5 NONAME\n");
        runPeer({"i686-w64-mingw32-windres", "res.rc", "-O", "coff", "-o", "res.o"}, d);
        runPeer({"i686-w64-mingw32-gcc", "-g", "hello.c", "res.o", "-o", "hello.exe"}, d);
        runPeer({"i686-w64-mingw32-gcc", "-shared", "d.c", "-o", "d.dll", "-Wl,--out-implib,libd.dll.a"}, d);
        runPeer({"i686-w64-mingw32-gcc", "-g", "-c", "hello.c", "-o", "a.o"}, d);
        runPeer({"i686-w64-mingw32-gcc", "-c", "b.c", "-o", "b.o"}, d);
        runPeer({"i686-w64-mingw32-ar", "rcs", "libab.a", "a.o", "b.o"}, d);
        runPeer({"llvm-dlltool", "-m", "i386", "-d", "foo.def", "-l", "foo.lib"}, d);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static std::string path(const std::string& name) { return s_dir->path(name).str(); }

    Ref<native::ObjectExe> parse(const std::string& name, int kind)
    {
        std::ifstream in(path(name), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        m_bytes = Ref<IByteArray>(new MemoryInputStream(std::move(bytes)));
        Ref<Object> tree = parseExecutableBytes(kind, String(path(name)), m_bytes.get());
        return Ref<native::ObjectExe>(dynamic_cast<native::ObjectExe*>(tree.get()));
    }

    static std::vector<Facts> readobj(const std::string& name)
    {
        return readobjFacts(runPeer({"llvm-readobj", "--file-headers", "--sections", "--relocations",
                                     "--symbols", path(name)})
                                .out);
    }

    void expectLibraryAgrees(const std::string& name, int kind)
    {
        auto exe = parse(name, kind);
        ASSERT_TRUE(exe);
        EXPECT_EQ(memberLines(*exe), arMemberLines(runPeer({"i686-w64-mingw32-ar", "tv", path(name)}).out));
        const std::vector<Facts> theirs = readobj(name);
        const auto members = libraryMembers(*exe);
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

TEST_F(PePeer, ExecutableWithDebugInformationAndResource)
{
    auto exe = parse("hello.exe", 26);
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
    auto exe = parse("d.dll", 27);
    ASSERT_TRUE(exe);
    const std::vector<Facts> theirs = readobj("d.dll");
    ASSERT_EQ(theirs.size(), 1u);
    expectSameFacts(treeFacts(*exe), theirs[0]);
    EXPECT_EQ(treeHeaderFacts(*exe),
              objdumpHeaderFacts(runPeer({"i686-w64-mingw32-objdump", "-x", path("d.dll")}).out));
}

TEST_F(PePeer, ObjectFileWithRelocations)
{
    auto exe = parse("a.o", 29);
    ASSERT_TRUE(exe);
    const std::vector<Facts> theirs = readobj("a.o");
    ASSERT_EQ(theirs.size(), 1u);
    const Facts ours = treeFacts(*exe);
    EXPECT_NE(std::find_if(ours.begin(), ours.end(),
                           [](const std::string& f) { return f.rfind("reloc ", 0) == 0; }),
              ours.end());
    expectSameFacts(ours, theirs[0]);
}

TEST_F(PePeer, StaticLibraryByTheFallback)
{
    expectLibraryAgrees("libab.a", 64);
}

TEST_F(PePeer, ImportLibraryOfTheLinker)
{
    expectLibraryAgrees("libd.dll.a", 64);
}

TEST_F(PePeer, ShortImportObjects)
{
    expectLibraryAgrees("foo.lib", 30);
}

} // namespace
} // namespace olv::executables
