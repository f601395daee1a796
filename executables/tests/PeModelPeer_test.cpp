// The image model the reader builds for MinGW-made images, against what the MinGW objdump
// shows of the same files: the code range, the sections' ranges, the entry point, and the bytes
// at a few hundred random addresses of every section the model translates.
#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"

#include "native/ObjectFilePE.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>

namespace olv::executables {
namespace {

using olv::testing::runPeer;

// One row of objdump's section table, filled by readHeaders from two lines of text. The address is
// absolute, so check() subtracts the image base before asking the model. Both flags stay false
// until a flags line with ALLOC is seen, and check() skips sections without contents.
struct PeerSection {
    std::string name;
    std::uint32_t size = 0;
    std::uint32_t vma = 0;
    bool contents = false;
    bool code = false;
};

struct PeerImage {
    std::uint32_t start = 0;
    std::vector<PeerSection> sections;
    std::map<std::uint32_t, std::uint8_t> bytes; // by absolute address
};

// "objdump -h -f": the start address and the section table with each section's flags line.
void readHeaders(const std::string& text, PeerImage& image)
{
    std::istringstream in(text);
    // Points to the section still waiting for its flags line. Growing the vector can move its
    // elements, so the pointer is taken anew after each push_back and cleared once the flags are
    // read.
    PeerSection* last = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("start address 0x")) {
            // "start address 0x" is 16 characters long, so the hex digits begin at index 16.
            image.start = static_cast<std::uint32_t>(std::stoul(line.substr(16), nullptr, 16));
            continue;
        }
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        // Only a section row starts with a digit, its index. Blank lines leave the word empty, and
        // the test for that must come before first[0] is examined.
        if (!first.empty() && std::isdigit(static_cast<unsigned char>(first[0]))) {
            PeerSection s;
            std::string size, vma;
            fields >> s.name >> size >> vma;
            s.size = static_cast<std::uint32_t>(std::stoul(size, nullptr, 16));
            s.vma = static_cast<std::uint32_t>(std::stoul(vma, nullptr, 16));
            image.sections.push_back(s);
            last = &image.sections.back();
        } else if (last && line.find("ALLOC") != std::string::npos) {
            last->contents = line.find("CONTENTS") != std::string::npos;
            last->code = line.find("CODE") != std::string::npos;
            last = nullptr;
        }
    }
}

// "objdump -s": " 409000 0a000000 00000000 ...  ascii".
void readContents(const std::string& text, PeerImage& image)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Data rows start with one space and a hex digit; headings and blank lines fail this test.
        if (line.size() < 2 || line[0] != ' ' || !std::isxdigit(static_cast<unsigned char>(line[1])))
            continue;
        // Cuts the row at the first double space, because characters in the text column could
        // otherwise be read as further hex groups.
        std::istringstream fields(line.substr(0, line.find("  ")));
        std::string address;
        fields >> address;
        std::uint32_t at = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
        // The address runs on across the groups of a row: for " 409000 0a000000", 0x0A goes to
        // 0x409000 and zeros to the next three addresses.
        for (std::string group; fields >> group;)
            for (std::size_t i = 0; i + 1 < group.size(); i += 2)
                image.bytes[at++] = static_cast<std::uint8_t>(std::stoul(group.substr(i, 2), nullptr, 16));
    }
}

// Compares the reader's image model with objdump's output for programs compiled on the spot. The
// suite builds one executable and one DLL in a shared temporary directory, and check() parses a
// file, runs objdump on it twice and compares addresses, ranges and sampled bytes.
class PeModelPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerExecutableClasses();
        s_dir = new olv::testing::TempDir();
        const std::string d = s_dir->path().str();
        // The program gives each translated section some content: main goes to the code, counter
        // to .data and message to .rdata.
        s_dir->write("hello.c", "#include <stdio.h>\nint counter = 3;\nconst char message[] = \"hello\";\n"
                                "int main(void) { printf(\"%s %d\\n\", message, counter); return 0; }\n");
        s_dir->write("d.c", "__declspec(dllexport) int twice(int x) { return 2 * x; }\n"
                            "__declspec(dllexport) int value = 7;\n");
        // The source names are relative, so the compiler has to run in the directory the sources
        // were written to.
        runPeer({"i686-w64-mingw32-gcc", "-Wl,--dynamicbase", "hello.c", "-o", "hello.exe"}, d);
        runPeer({"i686-w64-mingw32-gcc", "-Wl,--dynamicbase", "-shared", "d.c", "-o", "d.dll"}, d);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // The ASSERT macros leave only this function, and need it to return void; the tests do nothing
    // after calling it.
    void check(const std::string& name, workspace::FileKind kind)
    {
        const std::string file = s_dir->path(name).str();
        std::ifstream in(file, std::ios::binary);
        m_bytes = Ref<IByteArray>(new MemoryInputStream(
            std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
        Ref<Object> tree = parseExecutableBytes(kind, String(file), m_bytes.get());
        auto* exe = dynamic_cast<native::ObjectExe*>(tree.get());
        ASSERT_TRUE(exe);
        native::ObjectFilePE* model = exe->getImage();
        ASSERT_TRUE(model);
        PeerImage theirs;
        readHeaders(runPeer({"i686-w64-mingw32-objdump", "-h", "-f", file}).out, theirs);
        readContents(runPeer({"i686-w64-mingw32-objdump", "-s", file}).out, theirs);
        const std::uint32_t base = model->getImageBase32();
        // objdump prints absolute addresses and the model uses relative ones, so the base is
        // subtracted here and added again for look-ups in theirs.bytes.
        EXPECT_EQ(model->getEntryPoint(), theirs.start - base);
        // The fixed seed draws the same sequence on every run, so a failing address can be
        // reproduced.
        std::mt19937 random(62);
        int translated = 0;
        for (const PeerSection& s : theirs.sections) {
            if (!s.contents || s.name.starts_with(".debug"))
                continue;
            SCOPED_TRACE(s.name);
            const std::uint32_t start = s.vma - base;
            const int range = model->getSectionRanges().findRange(start);
            ASSERT_GE(range, 0);
            // The last byte must fall in the same range as the first, so the model may not split a
            // section.
            EXPECT_EQ(model->getSectionRanges().findRange(start + s.size - 1), range);
            if (s.code) {
                // The model takes the bytes the file holds: the raw size, rounded up to the
                // file alignment, where objdump shows the virtual size.
                ASSERT_TRUE(model->getCodeRange());
                EXPECT_EQ(model->getCodeRange()->address, start);
                EXPECT_GE(model->getCodeRange()->size, s.size);
                // The subtraction is unsigned: a model range that is too small wraps to a huge
                // number and fails here as well.
                EXPECT_LT(model->getCodeRange()->size - s.size, 0x200u);
            }
            // Other sections, such as imports, must have a range in the model but no bytes behind
            // it, so getPointer is expected to return null for them.
            const bool held = s.code || s.name == ".data" || s.name == ".rdata";
            for (int i = 0; i < 300; ++i) {
                // The remainder keeps the address inside the section and needs a size other than
                // zero.
                const std::uint32_t address = start + static_cast<std::uint32_t>(random() % s.size);
                const std::uint8_t* p = model->getPointer(address);
                if (!held) {
                    EXPECT_FALSE(p) << std::hex << address;
                    continue;
                }
                ASSERT_TRUE(p) << std::hex << address;
                // Checked before the comparison, because operator[] on a map would insert a zero
                // for an address objdump did not list.
                ASSERT_TRUE(theirs.bytes.count(address + base)) << std::hex << address;
                EXPECT_EQ(*p, theirs.bytes[address + base]) << std::hex << address;
                EXPECT_EQ(model->toAddress(p), address);
                ++translated;
            }
        }
        // Three sections with 300 samples each make 900, so the test cannot pass if one of them
        // was missing or skipped.
        EXPECT_GE(translated, 900) << "code, data and read-only data are translated";
        const auto* page = model->getPage(model->getEntryPoint(), false);
        ASSERT_TRUE(page);
        EXPECT_TRUE(page->getObjectAt(model->getEntryPoint()));
    }

    static olv::testing::TempDir* s_dir;
    Ref<IByteArray> m_bytes;
};

// A static member that is not inline needs this one definition outside the class. It stays null
// until the suite's set-up creates the directory.
olv::testing::TempDir* PeModelPeer::s_dir = nullptr;

TEST_F(PeModelPeer, ExecutableAgreesWithObjdump)
{
    check("hello.exe", workspace::FileKind::Exe);
}

TEST_F(PeModelPeer, DllAgreesWithObjdump)
{
    // The DLL goes through the same comparison under its own file kind. As addresses are compared
    // relative to the base, its load address does not matter.
    check("d.dll", workspace::FileKind::Dll);
}

} // namespace
} // namespace olv::executables
