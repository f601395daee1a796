// Damaged and hostile files: offsets, counts and sizes that point outside the bytes, every
// truncation (of a section's zero padding, the first and last few) and random byte changes of a
// small .exe, .o, .a and .dll made by MinGW and a .dll made by clang and lld. Each gives a
// tree with "Error" items or an EFormat, never a read outside the bytes, a crash or a hang;
// the asan preset checks the reads.
#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"
#include "executables/tests/PeFixtures.h"
#include "executables/tests/PeTree.h"

#include "platform/runtime/ByteCursor.h"
#include "platform/runtime/FileStreams.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Throwable.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <unistd.h>

namespace olv::executables {
namespace {

using namespace testing;

// The tree of the bytes by kind, walked as a viewer would; false when the reader refused
// them with EFormat. With `inParts`, an image read where its reader looks gives the same.
bool parseAndWalk(workspace::FileKind kind, const std::vector<std::uint8_t>& bytes,
                  std::vector<std::string>* lines = nullptr, bool inParts = false)
{
    // A copy of exactly these bytes, so that AddressSanitizer sees a read one past them.
    auto array = Ref<IByteArray>(new MemoryInputStream(bytes));
    std::vector<std::string> seen;
    bool parsed = true;
    try {
        Ref<Object> tree = parseExecutableBytes(kind, "hostile", array.get());
        if (tree && (lines || inParts))
            seen = placeFreeLines(*tree);
        else if (tree)
            resources::testing::walkTree(*tree);
        else
            seen = {"(none)"};
    } catch (const EFormat& e) {
        seen = {"EFormat: " + e.getMessage().str()};
        parsed = false;
    }
    if (inParts && (kind == workspace::FileKind::Exe || kind == workspace::FileKind::Dll))
        EXPECT_EQ(imageLinesReadInParts(bytes), seen);
    if (lines && seen != std::vector<std::string>{"(none)"})
        *lines = std::move(seen);
    return parsed;
}

bool hasError(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& l : lines)
        if (l.find("Error = ") != std::string::npos && l.find(part) != std::string::npos)
            return true;
    return false;
}

class PeHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerExecutableClasses();
    }
};

struct HeaderCase {
    const char* name;
    bool image;         // else an object file
    std::size_t offset; // where the change goes
    std::uint32_t value;
    int width;         // 2 or 4 bytes
    const char* error; // a part of the expected "Error" item; none: an EFormat
};

// The image's COFF header is at 0x84, its section table at 0x178; the object's section table
// at 20 and its first section's data at 60.
const HeaderCase kHeaderCases[] = {
    {"NewHeaderPastTheEnd", true, 60, 0x7FFFFFF0, 4, "offset_new_header 0x7ffffff0 lies outside"},
    {"SectionsMinusOne", true, 0x86, 0xFFFF, 2, nullptr},
    {"SectionsBeyondTheFile", true, 0x86, 0x7FFF, 2, "section table: 32767 headers of 40 bytes"},
    {"OptionalHeaderPastTheEnd", true, 0x94, 0x7FFF, 2, "section table: 2 headers of 40 bytes"},
    {"OptionalHeaderNegative", true, 0x94, 0x8000, 2, "section table: 2 headers"},
    {"SectionDataOutside", true, 0x178 + 20, 0xFFFFFF00, 4, ""},
    {"SectionAddressOutside", true, 0x178 + 12, 0xFFFFF000, 4, ""},
    {"SymbolCountHuge", true, 0x84 + 12, 0x7FFFFFFF, 4, "Symbols: symbol table: 2147483647 records"},
    {"SymbolTableOutside", false, 8, 0xFFFFFFF0, 4, "Symbols: symbol table"},
    {"RelocationsOutside", false, 20 + 24, 0xFFFFFFF0, 4, "relocations at 0xfffffff0, 0 of them in the data"},
    {"RelocationCountHuge", false, 20 + 32, 0xFFFF, 2, "65535 relocations"},
    {"LineNumbersOutside", false, 20 + 28, 0x7FFFFFF0, 4, "line number 0 at 0x7ffffff0 lies outside"},
    {"CutCoffHeader", true, 60, 2048 - 10, 4, nullptr},
};

class PeHostileHeaders : public PeHostile, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(PeHostileHeaders, ValuesPointingOutside)
{
    const HeaderCase& c = GetParam();
    Section text{".text", "\x55\x89\xE5\xE8\0\0\0\0\xC3"};
    text.relocations = {{4, 1, 20}};
    text.lines = {{1, 0}, {3, 4}};
    Bytes file = c.image ? peImage({text, Section{".data", "abcd", 0xC0000040}})
                         : coffObject({text}, {Symbol{"_main"}, Symbol{"_helper"}});
    if (c.image) {
        // A symbol table of one record and a string table after the sections.
        const std::size_t table = file.size();
        file.putText(table, "_start");
        file.put32(table + 18, 4);
        file.put32(0x84 + 8, static_cast<std::uint32_t>(table));
        file.put32(0x84 + 12, 1);
    }
    if (c.width == 2)
        file.put16(c.offset, static_cast<std::uint16_t>(c.value));
    else
        file.put32(c.offset, c.value);
    std::vector<std::string> lines;
    const bool parsed = parseAndWalk(c.image ? workspace::FileKind::Exe : workspace::FileKind::ObjectFile,
                                     file.b, &lines, true);
    if (!c.error) {
        if (parsed) {
            EXPECT_FALSE(lines.empty());
        }
        return;
    }
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(hasError(lines, c.error) || !*c.error) << "no error naming \"" << c.error << "\"";
}

INSTANTIATE_TEST_SUITE_P(Changes, PeHostileHeaders, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeHostile, SixtyFiveThousandSectionsInOneKilobyte)
{
    Bytes image = peImage({});
    image.b.resize(1024);
    image.put16(0x86, 0xFFFF);
    std::vector<std::string> lines;
    ASSERT_TRUE(parseAndWalk(workspace::FileKind::Exe, image.b, &lines));
    image.put16(0x86, 0x7FFF);
    ASSERT_TRUE(parseAndWalk(workspace::FileKind::Exe, image.b, &lines));
    EXPECT_TRUE(hasError(lines, "32767 headers of 40 bytes at 0x178, 16 of them in the data (1024 bytes)"));
}

TEST_F(PeHostile, LibraryMemberSizes)
{
    for (const char* size : {"9999999999", "99999999999999999999", "4294967300", "2147483647", "12 3"}) {
        SCOPED_TRACE(size);
        Bytes lib = archive();
        addMember(lib, "/", std::string("\0\0\0\x7F", 4), "");
        addMember(lib, "a.o/", "abcd", size);
        std::vector<std::string> lines;
        ASSERT_TRUE(parseAndWalk(workspace::FileKind::Library, lib.b, &lines));
        EXPECT_TRUE(hasError(lines, "member size \"")) << "a member size it cannot hold";
        EXPECT_EQ(lines.back(), "  Unparsed");
    }
}

TEST_F(PeHostile, LinkerMemberCounts)
{
    Bytes lib = archive();
    addMember(lib, "/", std::string("\x7F\xFF\xFF\xFF", 4) + std::string(8, '\0'));
    addMember(lib, "/", std::string("\xFF\xFF\xFF\x0F", 4));
    addMember(lib, "//", "x/\n");
    addMember(lib, "/999",
              "\x7F"
              "ELF");
    std::vector<std::string> lines;
    ASSERT_TRUE(parseAndWalk(workspace::FileKind::Library, lib.b, &lines));
    EXPECT_TRUE(hasError(lines, "2147483647 member offsets claimed, 2 fit"));
    EXPECT_TRUE(hasError(lines, "268435455 member offsets claimed, 0 fit"));
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.find(" /999 (long name offset 999 lies outside the long names)") !=
                                      std::string::npos;
                           }),
              lines.end());
}

// Writes the sources of the MinGW-made files and runs the tools on them, through `write` and
// `run`: an image without the C runtime, an object, a library and small DLLs.
template <class Write, class Run>
void makeFiles(Write write, Run run)
{
    write("s.c", "int counter = 2;\nstatic int twice(int x) { return 2 * x; }\n"
                 "int start(void) { return twice(counter); }\n");
    write("t.c", "extern int counter;\nint bump(void) { return ++counter; }\n");
    run({"i686-w64-mingw32-gcc", "-g", "-c", "s.c", "-o", "s.o"});
    run({"i686-w64-mingw32-gcc", "-c", "t.c", "-o", "t.o"});
    run({"i686-w64-mingw32-gcc", "-nostdlib", "-Wl,-e,_start", "s.o", "t.o", "-o", "s.exe"});
    run({"i686-w64-mingw32-ar", "rcs", "libst.a", "s.o", "t.o"});
    // Small DLLs with every kind of directory: a forwarder, an export by ordinal alone,
    // imports, relocations and a build id; delay imports, a load configuration and a
    // CodeView entry from clang and lld.
    write("h.c", "__declspec(dllimport) void __stdcall Sleep(unsigned);\n"
                 "__declspec(dllexport) int twice(int x) { Sleep(1); return 2 * x; }\n"
                 "__declspec(dllexport) int value = 7;\nint* ptr = &value;\n");
    write("h.def", "LIBRARY h.dll\nEXPORTS\ntwice\nvalue DATA\nHeapAlloc2 = KERNEL32.HeapAlloc\n"
                   "hidden = twice @9 NONAME\n");
    run({"i686-w64-mingw32-gcc", "-shared", "-nostdlib", "-Wl,-e,0", "-Wl,--build-id", "-s", "-o", "h.dll",
         "h.c", "h.def", "-lkernel32"});
    write("u.c", "typedef struct { unsigned Size, Fields[17]; } LoadConfig;\n"
                 "const LoadConfig _load_config_used = { sizeof(LoadConfig) };\n"
                 "__declspec(dllimport) int twice(int);\n__declspec(dllimport) int other(int);\n"
                 "void* __stdcall __delayLoadHelper2(const void* d, void** slot) { return 0; }\n"
                 "__declspec(dllexport) int use(int x) { return twice(x) + other(x); }\n");
    write("imp.def", "LIBRARY h.dll\nEXPORTS\ntwice\nother @4\n");
    run({"llvm-dlltool", "-m", "i386", "-d", "imp.def", "-l", "h.lib"});
    run({"clang", "--target=i686-pc-windows-msvc", "-g", "-gcodeview", "-O1", "-c", "u.c", "-o", "u.obj"});
    run({"lld-link", "/dll", "/debug", "/noentry", "/nodefaultlib", "/delayload:h.dll", "/out:u.dll", "u.obj",
         "h.lib"});
}

// The MinGW-made files, built once in a folder of the build tree named by a hash of their
// sources and commands: each shard of a sharded run, and each test of a run test by test, is a
// process of its own, and would otherwise run the tools again (about a second of processor
// time each). A changed source or command names another folder; a failed run keeps nothing.
std::string madeFilesFolder()
{
    std::string recipe;
    makeFiles([&](const std::string& name, const std::string& text) { recipe += name + '\0' + text + '\0'; },
              [&](const std::vector<std::string>& argv) {
                  for (const std::string& a : argv)
                      recipe += a + '\0';
              });
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(OLV_PE_FILES_DIR) / std::to_string(std::hash<std::string>()(recipe));
    if (fs::exists(folder / "done"))
        return folder.string();
    const olv::testing::TempDir dir;
    const std::string d = dir.path().str();
    bool made = true;
    makeFiles([&](const std::string& name, const std::string& text) { dir.write(name, text); },
              [&](const std::vector<std::string>& argv) {
                  made = olv::testing::runPeer(argv, d).exitCode == 0 && made;
              });
    if (!made)
        return d + "/failed"; // the tests find no files and fail; runPeer said why
    dir.write("done", "");
    // Made beside the folder and renamed to it: a test running at the same time finds the
    // folder whole or not at all.
    fs::create_directories(folder.parent_path());
    const fs::path part = folder.string() + "." + std::to_string(::getpid());
    fs::copy(d, part);
    std::error_code taken;
    fs::rename(part, folder, taken);
    if (taken)
        fs::remove_all(part);
    return folder.string();
}

class PeHostileFiles : public PeHostile {
protected:
    static void SetUpTestSuite() { s_folder = madeFilesFolder(); }
    static std::vector<std::uint8_t> read(const std::string& name)
    {
        std::ifstream in(s_folder + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static std::string s_folder;
};

std::string PeHostileFiles::s_folder;

struct FileCase {
    const char* file;
    workspace::FileKind kind;
};
const FileCase kFiles[] = {
    {"s.exe", workspace::FileKind::Exe},       {"s.o", workspace::FileKind::ObjectFile},
    {"libst.a", workspace::FileKind::Library}, {"s.exe", workspace::FileKind::Unknown},
    {"libst.a", workspace::FileKind::Unknown}, {"h.dll", workspace::FileKind::Exe},
    {"u.dll", workspace::FileKind::Exe}};

// Each file and way of reading it is a test of its own, so that a sharded run spreads them.
class PeHostileFile : public PeHostileFiles, public ::testing::WithParamInterface<int> {
protected:
    const FileCase& fileCase() const { return kFiles[GetParam()]; }
};

// The zeros a linker pads each section of an image with, from the end of its bytes (its
// virtual size) to the end of its raw data, as [begin, end) file offsets. Nothing in the file
// points into them: every cut inside one leaves the same headers, tables and section bytes
// whole and cuts the same section's raw data short, so it reads as the cuts at its edges do.
std::vector<std::pair<std::size_t, std::size_t>> sectionPadding(const std::vector<std::uint8_t>& file)
{
    std::vector<std::pair<std::size_t, std::size_t>> padding;
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z')
        return padding;
    const ByteCursor bytes(file);
    const std::size_t pe = bytes.u32At(0x3C);
    if (pe + 24 > file.size() || bytes.u32At(pe) != 0x4550)
        return padding;
    const std::size_t table = pe + 24 + bytes.u16At(pe + 20);
    for (std::size_t i = 0, count = bytes.u16At(pe + 6); i < count && table + 40 * (i + 1) <= file.size();
         ++i) {
        const std::size_t header = table + 40 * i;
        const std::size_t raw = bytes.u32At(header + 20);
        const std::size_t begin = raw + bytes.u32At(header + 8);
        const std::size_t end = raw + bytes.u32At(header + 16);
        if (begin < end && end <= file.size() &&
            std::all_of(file.begin() + static_cast<long>(begin), file.begin() + static_cast<long>(end),
                        [](std::uint8_t b) { return b == 0; }))
            padding.emplace_back(begin, end);
    }
    return padding;
}

// Every cut of the file, but for the middle of a section's padding: there the first and last
// three cuts stay (the section's bytes whole, one, two and three zeros after them; the raw
// data one, two and three bytes short), as do all cuts of headers, tables and section bytes.
TEST_P(PeHostileFile, EveryTruncation)
{
    const FileCase& f = fileCase();
    SCOPED_TRACE(f.file);
    const std::vector<std::uint8_t> whole = read(f.file);
    ASSERT_GT(whole.size(), 500u);
    std::vector<std::string> full;
    ASSERT_TRUE(parseAndWalk(f.kind, whole, &full, true));
    ASSERT_GT(full.size(), 10u);
    const auto padding = sectionPadding(whole);
    for (std::size_t n = 0; n < whole.size(); ++n) {
        const bool same = std::any_of(padding.begin(), padding.end(),
                                      [n](const auto& p) { return n > p.first + 3 && n + 3 < p.second; });
        if (!same)
            parseAndWalk(f.kind, std::vector<std::uint8_t>(whole.begin(), whole.begin() + n));
    }
}

TEST_P(PeHostileFile, RandomByteChanges)
{
    const FileCase& f = fileCase();
    SCOPED_TRACE(f.file);
    std::mt19937 random(33 + GetParam());
    const std::vector<std::uint8_t> whole = read(f.file);
    for (int round = 0; round < 1500; ++round) {
        std::vector<std::uint8_t> changed = whole;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            // Most changes go into the headers, where they matter most.
            const std::size_t limit =
                random() % 4 ? std::min<std::size_t>(changed.size(), 1024) : changed.size();
            changed[random() % limit] = static_cast<std::uint8_t>(random());
        }
        parseAndWalk(f.kind, changed, nullptr, round % 8 == 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PeHostileFile, ::testing::Range(0, static_cast<int>(std::size(kFiles))));

// An image read where its reader looks, then cut by another program: the tree keeps what was
// read, and what is read afterwards answers an error, never a fault.
TEST_F(PeHostileFiles, ImageCutWhileOpen)
{
    const olv::testing::TempDir dir;
    const std::vector<std::uint8_t> whole = read("s.exe");
    const std::string file = dir.path("s.exe").str();
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(whole.size()));
    // Opened as the program opens it, the file gives the tree its bytes in memory give.
    std::vector<std::string> inMemory;
    ASSERT_TRUE(parseAndWalk(workspace::FileKind::Exe, whole, &inMemory));
    auto stream = make<FileInputStream>(String(file));
    Ref<Object> opened = parseExecutableBytes(workspace::FileKind::Exe, "hostile", stream.get());
    ASSERT_TRUE(opened);
    EXPECT_EQ(placeFreeLines(*opened), inMemory);

    auto image = make<ImageFileBytes>(Ref<IPositionedRead>(make<FileInputStream>(String(file)).get()),
                                      static_cast<std::uint32_t>(whole.size()), 6);
    Ref<native::ObjectExe> exe = ParserPE(image.get(), false).parseImage("s.exe");
    ASSERT_TRUE(exe);
    ASSERT_EQ(::truncate(file.c_str(), 1024), 0);
    std::vector<std::string> lines = treeLines(*exe);
    EXPECT_GT(lines.size(), 100u);
    EXPECT_TRUE(hasError(lines, "Symbols: ")) << "the symbol table is read when opened";
    EXPECT_THROW(image->getData(), IOException);
}

} // namespace
} // namespace olv::executables
