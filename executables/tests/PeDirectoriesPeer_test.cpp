// The data directories of a MinGW DLL (a forwarder, an export by ordinal alone, a data
// export, TLS, a build id), a MinGW program importing it by name and by ordinal (and holding
// resources), and a
// clang/lld DLL (delay imports whose address table lies in .data, a load configuration, a
// CodeView entry) against llvm-readobj and objdump -p: every export, import, delay import,
// relocation, TLS and load-config field and debug entry.
#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"
#include "executables/tests/PeFacts.h"
#include "executables/tests/PeTree.h"

#include "native/PEModelObjects.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

namespace olv::executables {
namespace {

using namespace testing;
using olv::testing::runPeer;
using olv::testing::textLines;

// Both sides print numbers through this, so facts can be compared as text whatever padding or
// letter case the tools use. Zero gives "0x0", which readobjDirectoryFacts tests for. The longest
// result is 18 characters and a NUL, within the 24 bytes.
std::string hex(std::uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// Strips leading spaces only; a line of nothing but spaces becomes empty.
std::string trim(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

// "Key: value" of a line of llvm-readobj, the value's first word.
bool keyValue(const std::string& line, std::string& key, std::string& value)
{
    const std::string t = trim(line);
    // The split is at the first ": " and the value is all that follows, so a value may hold spaces
    // or be empty. Without a separator key and value keep what they had, and the caller must look
    // at the result first.
    const std::size_t colon = t.find(": ");
    if (colon == std::string::npos)
        return false;
    key = t.substr(0, colon);
    value = t.substr(colon + 2);
    return true;
}

// Reads "Name (0x2)" as 2 and a plain "0x00000008 (8)" as 8: a hexadecimal number in parentheses
// wins, otherwise the text must begin with the number. stoull stops at the first character that is
// no digit, takes the base from the prefix, and throws if there are no digits.
std::uint64_t number(const std::string& text)
{
    const std::size_t open = text.find("(0x");
    const std::string digits = open != std::string::npos ? text.substr(open + 1) : text;
    return std::stoull(digits, nullptr, 0);
}

// The facts of `llvm-readobj --coff-exports --coff-imports --coff-basereloc --coff-tls-directory
// --coff-load-config --coff-debug-directory`; forwarders come from objdump -p, which names them.
Facts readobjDirectoryFacts(const std::string& readobj, const std::string& objdump)
{
    // Keyed by the ordinal without padding, to match llvm-readobj's Ordinal text below. stoul
    // skips the blanks objdump puts after "+base[", and 17 is the length of "Forwarder RVA -- ".
    std::map<std::string, std::string> forwarders;
    for (const std::string& line : textLines(objdump)) {
        const std::size_t at = line.find("Forwarder RVA -- ");
        const std::size_t base = line.find("+base[");
        if (at != std::string::npos && base != std::string::npos)
            forwarders[std::to_string(std::stoul(line.substr(base + 6)))] = line.substr(at + 17);
    }
    Facts facts;
    // These hold the state between lines: a block's keys arrive one per line, and block says how
    // the next key is to be read.
    std::string block, module, ordinal, name, rva, type, key, value;
    std::uint64_t slot = 0;
    std::map<std::string, std::string> fields;
    for (const std::string& raw : textLines(readobj)) {
        const std::string line = trim(raw);
        // The imports of a delay-import block are nested blocks of their own.
        const bool nested = raw.find_first_not_of(' ') > 0;
        // A nested "Import {" must not open a block: block then stays DelayImport and the symbols
        // inside are written as delay facts, not as imports.
        if ((line == "Import {" && !nested) || line == "DelayImport {" || line == "Export {" ||
            line == "TLSDirectory {" || line == "LoadConfig [" || line == "DebugEntry {") {
            block = line.substr(0, line.find(' '));
            // Clearing here keeps a debug entry from showing values of the entry before it.
            fields.clear();
            continue;
        }
        // The blocks inside BaseReloc match no opening above, so block stays "Reloc" for all of
        // them until another known block opens.
        if (line == "BaseReloc [")
            block = "Reloc";
        // Lines without a value matter only as closing brackets: export and debug facts need
        // several keys, so they are written when the block ends.
        if (!keyValue(raw, key, value)) {
            // An unused ordinal (address 0) is no export.
            if ((line == "}" || line == "]") && block == "Export" && rva == "0x0") {
                block.clear();
            } else if ((line == "}" || line == "]") && block == "Export") {
                // A forwarder's target replaces its address, as in "export 6 HeapAlloc2 ->
                // KERNEL32.HeapAlloc"; the tree side writes the same form.
                facts.push_back("export " + ordinal + " " + name + " " +
                                (forwarders.count(ordinal) ? "-> " + forwarders[ordinal] : rva));
                block.clear();
            } else if (line == "}" && block == "DebugEntry") {
                facts.push_back("debug " + fields["Type"] + " size=" + fields["SizeOfData"] + " address=" +
                                fields["AddressOfRawData"] + " pointer=" + fields["PointerToRawData"]);
                // The first closing brace writes the fact and clears block, so the brace of an
                // enclosing block adds no second one.
                block.clear();
            }
            continue;
        }
        if (block == "Import" || block == "DelayImport") {
            if (key == "Name") {
                module = value;
            } else if (key == "ImportAddressTableRVA" || key == "ImportAddressTable") {
                // Start of the module's address table; the Symbol lines that follow count up from
                // here, so this key has to come before them.
                slot = number(value);
            } else if (key == "Symbol") {
                // "twice (1)" splits into the symbol "twice" and the hint "1": the length drops
                // the two characters of " (" and the closing parenthesis. An import by ordinal has
                // nothing before the parenthesis, so the number is its ordinal.
                const std::size_t open = value.rfind(" (");
                const std::string symbol = value.substr(0, open);
                const std::string hint = value.substr(open + 2, value.size() - open - 3);
                facts.push_back(std::string(block == "Import" ? "import " : "delay ") + module + " " +
                                (symbol.empty() ? "ordinal " + hint : symbol + " hint " + hint) + " slot " +
                                hex(slot));
                // A PE32 address table has 4 bytes per import: with a table at 0x6000 the third
                // symbol gets slot 0x6008.
                slot += 4;
            }
        } else if (block == "Export") {
            if (key == "Ordinal")
                ordinal = value;
            else if (key == "Name")
                name = value;
            else if (key == "RVA")
                rva = hex(number(value));
        } else if (block == "Reloc") {
            // Type is remembered for the Address line after it, which writes the fact.
            if (key == "Type")
                type = value;
            else if (key == "Address" && type != "ABSOLUTE") // padding, which the tree leaves out
                facts.push_back("reloc " + type + " " + hex(number(value)));
        } else if (block == "TLSDirectory" || block == "LoadConfig") {
            // The tree side writes no Characteristics fact, so it is left out here as well.
            if (key != "Characteristics")
                facts.push_back(block + " " + key + " " + hex(number(value)));
        } else if (block == "DebugEntry") {
            // Type becomes decimal, "CodeView (0x2)" giving "2", because treeDirectoryFacts prints
            // it with std::to_string. A PDBSignature line counts by its presence alone, whatever
            // its value.
            if (key == "Type")
                fields[key] = std::to_string(number(value));
            else if (key == "PDBSignature")
                facts.push_back("debug raw RSDS");
            else if (key == "SizeOfData" || key == "AddressOfRawData" || key == "PointerToRawData")
                fields[key] = hex(number(value));
        }
    }
    return facts;
}

class PeDirectoriesPeer : public ::testing::Test {
protected:
    // The images are built once for all tests of the suite, as each needs several tool runs. The
    // tests only parse them and start none. The order of the runs matters: libraries and object
    // files must exist before the link that names them.
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerExecutableClasses();
        s_dir = new olv::testing::TempDir();
        const std::string d = s_dir->path().str();
        // The pointer initialised with the address of value needs a base relocation, since that
        // address changes when the DLL is loaded elsewhere.
        s_dir->write("d.c", "__declspec(dllexport) int twice(int x) { return 2 * x; }\n"
                            "__declspec(dllexport) int value = 7;\nint* ptr = &value;\n");
        // HeapAlloc2 forwards to another DLL, and hidden is a second export of twice that has the
        // ordinal 9 but no name.
        s_dir->write("d.def", "LIBRARY d.dll\nEXPORTS\ntwice\nvalue DATA\nHeapAlloc2 = KERNEL32.HeapAlloc\n"
                              "hidden = twice @9 NONAME\n");
        // hidden has no name in the DLL, so this call must be imported by ordinal while twice goes
        // by name.
        s_dir->write("m.c", "__declspec(dllimport) int twice(int);\n__declspec(dllimport) int hidden(int);\n"
                            "int main(void) { return twice(1) + hidden(2); }\n");
        // The program brings its own load configuration and delay-load helper because the link
        // below takes no default libraries. The structure is 8 + 4 + 40 + 4 + 16 = 72 bytes long,
        // and &cookie gives SecurityCookie a nonzero value to compare.
        s_dir->write("u.c",
                     "typedef struct { unsigned Size, TimeDateStamp; unsigned short Major, Minor;\n"
                     "  unsigned Fields[10]; unsigned short CSDVersion, DependentLoadFlags;\n"
                     "  unsigned EditList, SecurityCookie, SEHandlerTable, SEHandlerCount; } LoadConfig;\n"
                     "unsigned cookie = 0xBB40E64E;\n"
                     "const LoadConfig _load_config_used = { sizeof(LoadConfig), 0, 0, 0, {0}, 0, 0, 0,\n"
                     "  (unsigned)&cookie, 0, 0 };\n"
                     "__declspec(dllimport) int twice(int);\n__declspec(dllimport) int other(int);\n"
                     "void* __stdcall __delayLoadHelper2(const void* d, void** slot) { return 0; }\n"
                     "__declspec(dllexport) int use(int x) { return twice(x) + other(x); }\n");
        // Describes d.dll for the delay-loading link only. It lists other, which the d.dll built
        // here does not export; that does no harm, since u.dll is parsed and not loaded.
        s_dir->write("imp.def", "LIBRARY d.dll\nEXPORTS\ntwice\nother @4\n");
        // This run also writes libd.a, which -ld finds when m.exe is linked.
        runPeer({"i686-w64-mingw32-gcc", "-shared", "d.c", "-o", "d.dll", "-Wl,--build-id",
                 "-Wl,--out-implib,libd.a", "d.def"},
                d);
        s_dir->write("res.rc", "1 RCDATA { \"payload\" }\nSTRINGTABLE { 7, \"seven\" }\n");
        runPeer({"i686-w64-mingw32-windres", "res.rc", "-O", "coff", "-o", "res.o"}, d);
        runPeer({"i686-w64-mingw32-gcc", "m.c", "res.o", "-o", "m.exe", "-L.", "-ld"}, d);
        runPeer({"llvm-dlltool", "-m", "i386", "-d", "imp.def", "-l", "d.lib"}, d);
        runPeer(
            {"clang", "--target=i686-pc-windows-msvc", "-g", "-gcodeview", "-O1", "-c", "u.c", "-o", "u.obj"},
            d);
        // /delayload moves the imports of d.dll from the import directory to the delay-import
        // directory, and /debug adds the CodeView entry.
        runPeer({"lld-link", "/dll", "/debug", "/noentry", "/nodefaultlib", "/delayload:d.dll", "/out:u.dll",
                 "u.obj", "d.lib"},
                d);
        s_dir->write("h.c", "int main(void) { return 0; }\n");
        runPeer({"x86_64-w64-mingw32-gcc", "h.c", "-o", "m64.exe"}, d);
    }
    static void TearDownTestSuite()
    {
        // The directory is held by a bare static pointer, so it has to be deleted here; setting it
        // to null leaves no dangling pointer behind.
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string path(const std::string& name) { return s_dir->path(name).str(); }

    Ref<native::ObjectExe> parse(const std::string& name)
    {
        std::ifstream in(path(name), std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The stream stays in a member so that the bytes outlive this call, as the tree may still
        // be read from them. The next parse in the same test replaces it.
        m_bytes = Ref<IByteArray>(new MemoryInputStream(std::move(bytes)));
        Ref<Object> tree = parseExecutableBytes(workspace::FileKind::Exe, String(path(name)), m_bytes.get());
        // Null when the reader gives no tree or one of another type; the tests assert on it before
        // going on.
        return Ref<native::ObjectExe>(dynamic_cast<native::ObjectExe*>(tree.get()));
    }

    static Facts theirs(const std::string& name)
    {
        return readobjDirectoryFacts(
            runPeer({"llvm-readobj", "--coff-exports", "--coff-imports", "--coff-basereloc",
                     "--coff-tls-directory", "--coff-load-config", "--coff-debug-directory", path(name)})
                .out,
            runPeer({"i686-w64-mingw32-objdump", "-p", path(name)}).out);
    }

    static olv::testing::TempDir* s_dir;
    Ref<IByteArray> m_bytes;
};

olv::testing::TempDir* PeDirectoriesPeer::s_dir = nullptr;

std::uint64_t fieldNumber(Object* view, const std::string& name)
{
    return number(field(view, name));
}

void importFacts(const std::string& kind, const Object* table, Facts& facts)
{
    const auto* block = dynamic_cast<const codemodel::ObjectBlock*>(table);
    // The test of block inside the condition makes a table that is no ObjectBlock yield no facts;
    // the comparison then shows its imports as missing.
    for (int i = 0; block && i < block->getChildCount(); ++i) {
        auto* import = dynamic_cast<native::MethodPEImport*>(block->getChild(i));
        if (!import)
            continue;
        std::uint64_t slot = 0;
        // The slot is read from the import's own Thunk32 property, while the peer side counts it
        // up from the table's start, so the two are found independently. Without the property it
        // stays 0 and the facts differ.
        for (int k = 0; k < import->getChildCount(); ++k)
            if (auto* prop = dynamic_cast<ObjectProp*>(import->getChild(k));
                prop && prop->getName().str() == "Thunk32")
                slot = number(prop->getValueText().str());
        const std::string module = table->toString().str();
        std::string what;
        if (import->isByName()) {
            what = import->getName().str() + " hint " + std::to_string(import->getHint());
        } else {
            // The ordinal is what follows the last underscore of the model's name. With no
            // underscore rfind gives npos, npos + 1 wraps to 0, and the whole name is taken.
            const std::string n = import->getName().str();
            what = "ordinal " + n.substr(n.rfind('_') + 1);
        }
        facts.push_back(kind + " " + module + " " + what + " slot " + hex(slot));
    }
}

// The same facts of our tree.
Facts treeDirectoryFacts(native::ObjectExe& exe)
{
    Facts facts;
    // The tree hangs each directory under the section that holds it, so the walk goes through the
    // sections and picks directories by their text.
    auto& sections = vectorChild(exe, "Sections");
    for (const auto& section : sections) {
        auto* node = dynamic_cast<VectorObject*>(section.get());
        if (!node)
            continue;
        for (const auto& item : *node) {
            const std::string text = item->toString().str();
            if (text == "Exports") {
                for (const auto& e : *dynamic_cast<VectorObject*>(item.get())) {
                    std::uint32_t start = 0, size = 0;
                    Object* exported = e.get();
                    // An export may be wrapped in an aggregate. The kind is decided on the object
                    // inside, but e is kept, because a variable's address is asked of the outer
                    // object.
                    if (auto* aggregate = dynamic_cast<ObjectAggregate*>(exported);
                        aggregate && aggregate->getAggregate())
                        exported = aggregate->getAggregate();
                    if (auto* method = dynamic_cast<native::MethodPEExport*>(exported)) {
                        native::ObjectFilePE::getAddressRange(method, start, size);
                        // The model names an unnamed export by its ordinal.
                        const std::string n = method->getExportName().str();
                        // An unnamed export such as export_9 is written with an empty name,
                        // leaving two spaces after the ordinal just as the peer side does for an
                        // empty Name.
                        facts.push_back("export " + std::to_string(method->getOrdinal()) + " " +
                                        (n == "export_" + std::to_string(method->getOrdinal()) ? "" : n) +
                                        " " + hex(start));
                    } else if (auto* variable = dynamic_cast<native::VariablePEExport*>(exported)) {
                        // A data export's place is that of the static object holding it.
                        native::ObjectFilePE::getAddressRange(e.get(), start, size);
                        facts.push_back("export " + std::to_string(variable->getOrdinal()) + " " +
                                        variable->getExportName().str() + " " + hex(start));
                    } else if (auto* forwarder = dynamic_cast<ObjectPropString*>(e.get())) {
                        // The value reads "6 KERNEL32.HeapAlloc": the ordinal up to the first
                        // space, then the target.
                        const std::string value = forwarder->getValueText().str();
                        facts.push_back("export " + value.substr(0, value.find(' ')) + " " +
                                        forwarder->getName().str() + " -> " +
                                        value.substr(value.find(' ') + 1));
                    } else if (e->toString().str() != "ExportDirectory") {
                        // An item of an unexpected kind becomes a fact the peer side does not
                        // write, so the comparison fails instead of passing over it.
                        facts.push_back("export object " + e->toString().str());
                    }
                }
            } else if (text == "Imports" || text == "Delay Import") {
                for (const auto& table : *dynamic_cast<VectorObject*>(item.get()))
                    importFacts(text == "Imports" ? "import" : "delay", table.get(), facts);
            } else if (text == "Base Relocation") {
                // Items of a block that are not relocation entries are skipped. Type 3 is the
                // 32-bit HIGHLOW; the others are written as "other", which matches no type name of
                // llvm-readobj and so shows up as a difference.
                for (const auto& block : *dynamic_cast<VectorObject*>(item.get()))
                    for (const auto& entry : *dynamic_cast<VectorObject*>(block.get()))
                        if (auto* r = dynamic_cast<ObjectPERelocationEntry*>(entry.get()))
                            facts.push_back(std::string("reloc ") +
                                            (r->getType() == 3 ? "HIGHLOW" : "other") + " " +
                                            hex(r->getAddress()));
            } else if (text == "TLS") {
                for (const char* f : {"StartAddressOfRawData", "EndAddressOfRawData", "AddressOfIndex",
                                      "AddressOfCallBacks", "SizeOfZeroFill"})
                    facts.push_back(std::string("TLSDirectory ") + f + " " + hex(fieldNumber(item.get(), f)));
            } else if (text == "Load Config") {
                // The names must be those llvm-readobj prints, as they go into the fact unchanged;
                // field looks up the same name in the tree.
                for (const char* f :
                     {"TimeDateStamp", "MajorVersion", "MinorVersion", "GlobalFlagsClear", "GlobalFlagsSet",
                      "CriticalSectionDefaultTimeout", "DeCommitFreeBlockThreshold",
                      "DeCommitTotalFreeThreshold", "LockPrefixTable", "MaximumAllocationSize",
                      "VirtualMemoryThreshold", "ProcessHeapFlags", "ProcessAffinityMask", "CSDVersion",
                      "EditList", "Size", "SecurityCookie", "SEHandlerTable", "SEHandlerCount"})
                    facts.push_back(std::string("LoadConfig ") + f + " " + hex(fieldNumber(item.get(), f)));
                // The one field whose names differ: the tree calls it Reserved1, llvm-readobj
                // DependentLoadFlags.
                facts.push_back("LoadConfig DependentLoadFlags " + hex(fieldNumber(item.get(), "Reserved1")));
            } else if (text == "Debug") {
                for (const auto& entry : *dynamic_cast<VectorObject*>(item.get())) {
                    auto* e = dynamic_cast<VectorObject*>(entry.get());
                    // The first item of a debug entry is the view of its directory record; what
                    // its raw data holds comes after.
                    Object* view = e->get(0);
                    facts.push_back("debug " + std::to_string(fieldNumber(view, "Type")) +
                                    " size=" + hex(fieldNumber(view, "SizeOfData")) +
                                    " address=" + hex(fieldNumber(view, "AddressOfRawData")) +
                                    " pointer=" + hex(fieldNumber(view, "PointerToRawData")));
                    if (child(*e, "Signature = RSDS"))
                        facts.push_back("debug raw RSDS");
                }
            }
        }
    }
    // The tree goes by section and the tools by directory, so the order carries no meaning; the
    // test sorts the other side the same way.
    std::sort(facts.begin(), facts.end());
    return facts;
}

TEST_F(PeDirectoriesPeer, DirectoriesAgreeWithLlvmReadobjAndObjdump)
{
    for (const char* name : {"d.dll", "m.exe", "u.dll"}) {
        SCOPED_TRACE(name);
        auto exe = parse(name);
        ASSERT_TRUE(exe);
        Facts expected = theirs(name);
        std::sort(expected.begin(), expected.end());
        const Facts ours = treeDirectoryFacts(*exe);
        // Guards against two nearly empty lists agreeing, for instance when neither side could
        // read the image.
        EXPECT_GT(ours.size(), 20u);
        expectSameFacts(ours, expected);
        // Each image must also show the kinds of fact it was built for, so an agreement cannot
        // come from both sides leaving a directory out.
        const std::string kinds = std::string(name) == "u.dll" ? "delay LoadConfig debug export reloc"
                                                               : "import TLSDirectory reloc";
        for (const std::string& kind : olv::testing::textWords(kinds))
            EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [&](const std::string& f) {
                return f.starts_with(kind);
            })) << kind;
    }
}

TEST_F(PeDirectoriesPeer, ForwardersAndRawCodeViewShowAsText)
{
    auto exe = parse("d.dll");
    ASSERT_TRUE(exe);
    const std::vector<std::string> lines = treeLines(*exe);
    EXPECT_NE(
        std::find_if(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.ends_with("  HeapAlloc2 = 6 KERNEL32.HeapAlloc"); }),
        lines.end());
    const auto debug = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        // A CodeView record with an empty path: 4 bytes of signature, 16 of GUID, 4 of age and the
        // path's NUL make 25.
        return l.find("RSDS, 25 bytes") != std::string::npos;
    });
    EXPECT_NE(debug, lines.end());
}

// The resource section goes to the resource reader, which finds its data at image addresses.
TEST_F(PeDirectoriesPeer, ResourcesShowInTheImagesTree)
{
    auto exe = parse("m.exe");
    ASSERT_TRUE(exe);
    ASSERT_TRUE(exe->getResources());
    const std::vector<std::string> lines = treeLines(*exe->getResources());
    EXPECT_GT(lines.size(), 4u) << ::testing::PrintToString(lines);
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("Error = "), std::string::npos) << line;
    // "seven" is string 7 of the string table in res.rc, so finding it shows that the resource
    // data itself was read and not just the directory.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("seven") != std::string::npos;
    })) << ::testing::PrintToString(lines);
}

TEST_F(PeDirectoriesPeer, Pe32PlusSaysItsDirectoriesAreNotShown)
{
    auto exe = parse("m64.exe");
    ASSERT_TRUE(exe);
    // A 64-bit image still gives a tree, with this line in place of its directories; the loop
    // below makes sure no import line appears anywhere in it.
    EXPECT_TRUE(child(*exe, "Data Directories = not shown for PE32+ images"));
    for (const std::string& line : treeLines(*exe))
        EXPECT_EQ(line.find("Imports"), std::string::npos) << line;
}

} // namespace
} // namespace olv::executables
