// The image backend's symbols of MinGW DLLs (i686 and x86-64) beside llvm-readobj's exports and
// the MinGW nm's text symbols, its CodeView entry beside llvm-readobj's debug directory, a
// clang/lld DLL's program database beside llvm-pdbutil's dump, and the same readers over
// refused databases and every truncation and random damage of those files.
#include "executables/ImageDebugHelp.h"
#include "executables/ImageSymbols.h"
#include "executables/PdbSymbols.h"
#include "executables/SymbolEngine.h"

#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <sstream>

namespace olv::executables {
namespace {

using olv::testing::runPeer;

// Builds a set of small DLLs and program databases with real toolchains, reads them with the image
// and database readers, and compares the results with what the LLVM and MinGW tools print for the
// same files. The suite setup compiles everything once into one temporary folder, and the tests
// then find the files there by name. Tool output is reduced to strings such as "name address", so
// both sides compare as plain lists or sets. Later tests feed cut, overwritten or mismatched
// copies to the same readers; they write these under new names, so the files built by the setup
// stay unchanged for other tests.
class ImageSymbolsPeer : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The order matters: sources are written before
    // the compilers run, and p.dll and p.pdb must exist before the "other" and "cut" folders are
    // filled from them.
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerSymbolClasses();
        // The suite owns this folder through the raw pointer until TearDownTestSuite deletes it.
        s_dir = new olv::testing::TempDir();
        const std::string d = s_dir->path().str();
        // helper is static, so it can show up among the symbols but not among the exports; value
        // is exported data rather than a function.
        s_dir->write("m.c", "int counter = 1;\nstatic int helper(int x) { return x + counter; }\n"
                            "__declspec(dllexport) int twice(int x) { return 2 * helper(x); }\n"
                            "__declspec(dllexport) int value = 7;\n");
        // Four exports, each of a different sort: a function, a data item, a forwarder to another
        // DLL, and twice again under ordinal 9 without a name.
        s_dir->write("m.def", "EXPORTS\ntwice\nvalue DATA\nHeapAlloc2 = KERNEL32.HeapAlloc\n"
                              "hidden = twice @9 NONAME\n");
        s_dir->write("p.c", "struct Point { int x; short y; char* name; };\n"
                            "enum Color { Red, Green = 4, Blue };\n"
                            "int counter = 3;\n"
                            "__declspec(dllexport) int count(char** argv, struct Point* p)\n"
                            "{\n"
                            "    int total = 0;\n"
                            "    enum Color c = Green;\n"
                            "    while (argv[total])\n"
                            "        ++total;\n"
                            "    return total + p->x + (int)c + counter;\n"
                            "}\n"
                            "__declspec(dllexport) int twice(int v) { return 2 * v; }\n");
        // File-scope statics, globals, constant data and the statics of two functions.
        s_dir->write("v.c", "static int counter = 1;\nint shared = 2;\n"
                            "struct Pt { int x, y; };\nstatic const struct Pt origin = {1, 2};\n"
                            "const char* label = \"calls fixture\";\n"
                            "__declspec(dllexport) int next(void)\n"
                            "{\n    static int calls;\n    calls++;\n"
                            "    return counter++ + shared + calls + origin.x + label[0];\n}\n"
                            "__declspec(dllexport) int other(int k)\n"
                            "{\n    if (k) {\n        static int calls = 5;\n        calls += k;\n"
                            "        return calls;\n    }\n    return 0;\n}\n");
        runPeer({"clang", "--target=i686-pc-windows-msvc", "-g", "-gcodeview", "-c", "v.c", "-o", "v.obj"},
                d);
        // /debug makes the linker write v.pdb beside v.dll, and /noentry lets it link without a
        // startup routine, which the source does not have.
        runPeer({"lld-link", "/dll", "/debug", "/noentry", "/out:v.dll", "v.obj"}, d);
        // One source and one .def file serve both targets, so the 32-bit and 64-bit images have
        // the same export names. Nothing strips them, which leaves the COFF symbol table for nm
        // and the reader.
        runPeer({"i686-w64-mingw32-gcc", "-shared", "-o", "m32.dll", "m.c", "m.def"}, d);
        runPeer({"x86_64-w64-mingw32-gcc", "-shared", "-o", "m64.dll", "m.c", "m.def"}, d);
        // A clang/lld DLL: its debug directory names its program database.
        runPeer({"clang", "--target=i686-pc-windows-msvc", "-g", "-gcodeview", "-c", "p.c", "-o", "p.obj"},
                d);
        runPeer({"lld-link", "/dll", "/debug", "/noentry", "/out:p.dll", "p.obj"}, d);
        // The same DLL beside a program database of another build, and beside a damaged one.
        std::filesystem::create_directories(path("other"));
        std::filesystem::create_directories(path("cut"));
        // A different source under the same file name gives a p.pdb with the expected name but
        // another build's identity.
        s_dir->write("other/p.c", "int other(int v) { return v; }\n");
        runPeer({"clang", "--target=i686-pc-windows-msvc", "-g", "-gcodeview", "-c", "p.c", "-o", "p.obj"},
                path("other"));
        runPeer({"lld-link", "/dll", "/debug", "/noentry", "/out:p.dll", "p.obj"}, path("other"));
        // Must follow the link above, which writes its own p.dll here. Replacing it with the first
        // build's DLL leaves an image whose debug entry does not match the database beside it;
        // without overwrite_existing the copy would fail on the existing file.
        std::filesystem::copy_file(path("p.dll"), path("other/p.dll"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(path("p.dll"), path("cut/p.dll"));
        std::vector<std::uint8_t> pdb = bytes("p.pdb");
        // Keeps the first half only, so the file begins like a real database but its later blocks
        // are gone.
        pdb.resize(pdb.size() / 2);
        s_dir->writeBytes("cut/p.pdb", pdb);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static std::string path(const std::string& name) { return s_dir->path(name).str(); }
    // A file that cannot be opened gives an empty vector, not an error.
    static std::vector<std::uint8_t> bytes(const std::string& name)
    {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Static because GoogleTest creates a new fixture object for each test, while the built files
    // have to last for the whole suite.
    static olv::testing::TempDir* s_dir;
};

olv::testing::TempDir* ImageSymbolsPeer::s_dir = nullptr;

// "ordinal name rva" of each export block of `llvm-readobj --coff-exports`.
std::multiset<std::string> readobjExports(const std::string& output)
{
    // A multiset keeps repeated entries, so an export listed twice on one side only makes the
    // comparison fail.
    std::multiset<std::string> facts;
    std::istringstream in(output);
    std::string line, ordinal, name;
    while (std::getline(in, line)) {
        // Lines that only open or close a block have no ": " and are skipped.
        const auto colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        // Cuts the indentation off the key. For "  Ordinal: 9" the first non-blank is at 2 and the
        // colon at 9, so seven characters, "Ordinal", remain.
        const std::string key = line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '));
        const std::string value = line.substr(colon + 2);
        // Ordinal and name are remembered until the RVA line completes the entry, so this relies
        // on RVA being printed after both. The hexadecimal RVA becomes decimal to match the
        // strings built from the reader's exports.
        if (key == "Ordinal")
            ordinal = value;
        else if (key == "Name")
            name = value;
        else if (key == "RVA")
            facts.insert(ordinal + " " + name + " " + std::to_string(std::stoul(value, nullptr, 16)));
    }
    return facts;
}

TEST_F(ImageSymbolsPeer, ExportsAndFunctionsEqualThePeers)
{
    const struct {
        const char* file;
        const char* nm;
        bool pe32plus;
    } images[] = {{"m32.dll", "i686-w64-mingw32-nm", false}, {"m64.dll", "x86_64-w64-mingw32-nm", true}};
    for (const auto& image : images) {
        SCOPED_TRACE(image.file);
        const ImageSymbols symbols = readImageSymbols(bytes(image.file));
        EXPECT_EQ(symbols.error, "");
        EXPECT_EQ(symbols.pe32plus, image.pe32plus);
        std::multiset<std::string> ours;
        for (const ImageExport& e : symbols.exports)
            ours.insert(std::to_string(e.ordinal) + " " + e.name.str() + " " + std::to_string(e.address));
        EXPECT_EQ(ours, readobjExports(runPeer({"llvm-readobj", "--coff-exports", path(image.file)}).out));
        // Searches all the exports, so the test does not depend on where the forwarder stands in
        // the list.
        bool forwarded = false;
        for (const ImageExport& e : symbols.exports)
            forwarded |= e.name == "HeapAlloc2" && e.forwarder == "KERNEL32.HeapAlloc";
        EXPECT_TRUE(forwarded);

        // nm's text symbols, section names left out: "name address" relative to the image base.
        std::set<std::string> theirs;
        std::istringstream nm(runPeer({image.nm, path(image.file)}).out);
        std::string line;
        while (std::getline(nm, line)) {
            std::istringstream fields(line);
            std::string address, kind, name;
            // Undefined symbols have no address, so their lines yield two fields and the third
            // read fails. T marks global and t local text symbols; both are wanted because helper
            // is static.
            if ((fields >> address >> kind >> name) && (kind == "T" || kind == "t") && name[0] != '.')
                theirs.insert(name + " " +
                              std::to_string(std::stoull(address, nullptr, 16) - symbols.imageBase));
        }
        // Both sides are ordered sets, as set_difference needs sorted input.
        std::set<std::string> functions;
        for (const ImageCoffSymbol& s : symbols.symbols)
            if (s.function && s.name[0] != '.')
                functions.insert(s.name.str() + " " + std::to_string(s.address));
        // Two one-way differences, rather than one comparison of the sets, make a failure print
        // just the entries that disagree.
        std::vector<std::string> onlyOurs, onlyTheirs;
        std::set_difference(functions.begin(), functions.end(), theirs.begin(), theirs.end(),
                            std::back_inserter(onlyOurs));
        std::set_difference(theirs.begin(), theirs.end(), functions.begin(), functions.end(),
                            std::back_inserter(onlyTheirs));
        EXPECT_EQ(onlyOurs, std::vector<std::string>());
        EXPECT_EQ(onlyTheirs, std::vector<std::string>());
        // The static function the exports call is a function too.
        EXPECT_TRUE(std::any_of(symbols.symbols.begin(), symbols.symbols.end(), [](const ImageCoffSymbol& s) {
            // Matching the end of the name accepts both "_helper", as 32-bit C symbols are
            // decorated, and the plain "helper" of x86-64.
            return s.function && s.name.endsWith("helper");
        }));
    }
}

TEST_F(ImageSymbolsPeer, ModuleListsTheImagesExportsAndFunctions)
{
    SymbolEngine engine;
    auto module = make<ModulePE>(String(path("m64.dll")));
    module->load();
    EXPECT_EQ(module->m_strName, "m64.dll");
    EXPECT_NE(module->m_base, 0u);
    std::set<std::string> exports, functions;
    for (const Ref<Object>& e : *module->m_exports)
        exports.insert(e->toString().str());
    for (const Ref<Object>& f : *module->m_functions)
        functions.insert(f->toString().str());
    // The export without a name is shown by its ordinal, hence "#9".
    EXPECT_EQ(exports, (std::set<std::string>{"HeapAlloc2", "twice", "value", "#9"}));
    EXPECT_TRUE(functions.count("helper") && functions.count("twice"));
    EXPECT_FALSE(module->m_data->isEmpty());
    // Loading again must not append to the lists: the export count stays at the four from the .def
    // file.
    module->load();
    EXPECT_EQ(module->m_exports->size(), 4);
}

TEST_F(ImageSymbolsPeer, CodeViewEntryEqualsTheDebugDirectory)
{
    const ImageSymbols symbols = readImageSymbols(bytes("p.dll"));
    ASSERT_TRUE(symbols.pdb.has_value());
    const std::string out = runPeer({"llvm-readobj", "--coff-debug-directory", path("p.dll")}).out;
    // llvm-readobj: "PDBGUID: (XX XX ...)", "PDBAge: N", "PDBFileName: path".
    std::string guid;
    // Writes the bytes in stored order, each as two digits and a space, as the peer prints them;
    // pop_back then drops the space after the last one.
    for (std::uint8_t b : symbols.pdb->guid)
        guid += String::format("%02X ", b).str();
    guid.pop_back();
    EXPECT_NE(out.find("PDBGUID: (" + guid + ")"), std::string::npos) << out;
    EXPECT_NE(out.find("PDBAge: " + std::to_string(symbols.pdb->age)), std::string::npos) << out;
    EXPECT_NE(out.find("PDBFileName: " + symbols.pdb->path.str()), std::string::npos) << out;
    // 32 hexadecimal digits, four hyphens and two braces make 38 characters.
    EXPECT_EQ(symbols.pdb->guidText().length(), 38);
}

// The names in backquotes after `kind` on the lines of a llvm-pdbutil dump.
std::vector<std::string> dumpNames(const std::string& output, const std::string& kind)
{
    std::vector<std::string> names;
    // Matches a record such as "S_GPROC32 [size = 44] `count`" and captures count. The kind goes
    // into the pattern as it is, so it must not contain characters special to regular expressions.
    const std::regex line(kind + R"( \[[^\]]*\] `([^`]*)`)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator();
         ++it)
        names.push_back((*it)[1]);
    return names;
}

std::vector<std::string> texts(const ObjectGroup* list)
{
    // Keeps the order and any repeats of the list, so comparisons with the result check the
    // sequence too.
    std::vector<std::string> out;
    for (const Ref<Object>& item : *list)
        out.push_back(item->toString().str());
    return out;
}

TEST_F(ImageSymbolsPeer, ProgramDatabaseEqualsLlvmPdbutil)
{
    auto module = make<ModulePE>(String(path("p.dll")));
    module->load();
    EXPECT_EQ(module->getError(), "");
    const std::string symbols = runPeer({"llvm-pdbutil", "dump", "--symbols", path("p.pdb")}).out;
    // Compares vectors, so the functions must come in the order of the database's records; the
    // index 0 used for count below relies on that.
    EXPECT_EQ(texts(module->m_functions.get()), dumpNames(symbols, "S_GPROC32"));
    EXPECT_EQ(texts(module->m_exports.get()), (std::vector<std::string>{"count", "twice"}));
    EXPECT_EQ(texts(module->m_data.get()), (std::vector<std::string>{"counter"}));

    // count's scope: its parameters and locals in order; argv is a char**.
    auto* count = module->m_functions->getAs<FunctionPE>(0);
    ASSERT_NE(count, nullptr);
    ASSERT_NE(count->getChildSymbols(), nullptr);
    // The dump lists the locals of both functions in one run: argv, p, total and c for count, then
    // v for twice. Dropping the last leaves those of count.
    std::vector<std::string> locals = dumpNames(symbols, "S_LOCAL");
    locals.pop_back(); // twice's v
    EXPECT_EQ(texts(count->getChildSymbols()), locals);
    auto* argv = count->getChildSymbols()->getAs<SymbolPE>(0);
    // m_pointer counts the levels of indirection: 2 for char** and, below, 1 for struct Point*,
    // while the type fields describe what lies at the end of the pointers.
    EXPECT_EQ(argv->m_pointer, 2);
    EXPECT_EQ(argv->m_typeTag, TAG_BaseType);
    EXPECT_EQ(argv->m_typeBase, 2u);
    auto* p = count->getChildSymbols()->getAs<SymbolPE>(1);
    EXPECT_EQ(p->m_pointer, 1);
    EXPECT_EQ(p->m_typeName, "Point");
    // Four bytes for x, two for y, two of padding and four for the 32-bit pointer name.
    EXPECT_EQ(p->m_typeBaseSize, 12u);
    EXPECT_EQ(count->m_callingConvention, 0u);
    EXPECT_EQ(count->m_line, 5u);

    // The source file and its lines, in address order.
    ASSERT_EQ(module->m_files->size(), 1);
    auto* file = module->m_files->getAs<SourceFilePE>(0);
    EXPECT_EQ(file->m_strFileName, "p.c");
    const std::string files = runPeer({"llvm-pdbutil", "dump", "--files", path("p.pdb")}).out;
    // The path is held as folder and file name; joined again with a slash, it must appear in the
    // peer's file list.
    EXPECT_NE(files.find(") " + (file->m_strPath + "/" + file->m_strFileName).str()), std::string::npos)
        << files;
    // The lines are loaded by a separate call, made here before getLines is read.
    file->loadLines();
    std::vector<std::string> ours;
    for (const Ref<Object>& item : *file->getLines()) {
        auto* line = dynamic_cast<FileLinePE*>(item.get());
        ours.push_back(std::to_string(line->m_line) + " " +
                       std::to_string(line->m_address - file->getLines()->getAs<FileLinePE>(0)->m_address));
    }
    std::vector<std::string> theirs;
    const std::string lines = runPeer({"llvm-pdbutil", "dump", "--l", path("p.pdb")}).out;
    // Takes a line number and its eight-digit hexadecimal offset: "12 0000001A !" becomes "12 26",
    // the form used for our lines.
    const std::regex entry(R"((\d+) ([0-9A-F]{8}) !)");
    for (auto it = std::sregex_iterator(lines.begin(), lines.end(), entry); it != std::sregex_iterator();
         ++it)
        theirs.push_back((*it)[1].str() + " " + std::to_string(std::stoul((*it)[2].str(), nullptr, 16)));
    EXPECT_EQ(ours, theirs);

    // Types: the structure's members at their offsets, the enumeration's at 0, 4, 8.
    const std::string types = runPeer({"llvm-pdbutil", "dump", "--types", path("p.pdb")}).out;
    std::vector<std::string> members;
    // Only structure members have this record, so the result is Point's alone: x@0, y@4, name@8.
    const std::regex member(R"(LF_MEMBER \[name = `(\w+)`, Type = [^,]*, offset = (\d+))");
    for (auto it = std::sregex_iterator(types.begin(), types.end(), member); it != std::sregex_iterator();
         ++it)
        members.push_back((*it)[1].str() + "@" + (*it)[2].str());
    // Groups the children by type name, since the module's type list holds structures and
    // enumerations together.
    std::map<std::string, std::vector<std::string>> ourMembers;
    for (const Ref<Object>& item : *module->m_types) {
        auto* type = dynamic_cast<TypePE*>(item.get());
        for (const Ref<Object>& child : *type->getChildSymbols())
            ourMembers[type->m_name.str()].push_back(
                child->toString().str() + "@" +
                std::to_string(dynamic_cast<SymbolPE*>(child.get())->m_address));
    }
    EXPECT_EQ(ourMembers["Point"], members);
    // For an enumeration the address is the position times four, not the value: Blue has the value
    // 5 but stands third, at 8.
    EXPECT_EQ(ourMembers["Color"], (std::vector<std::string>{"Red@0", "Green@4", "Blue@8"}));
}

// "name@rva" of each variable llvm-pdbutil lists among the global symbols and in the modules'
// symbols ("S_LDATA32 [size = 24] `counter`" with "addr = 0003:0004" on the next line), and of
// the module's data.
std::multiset<std::string> pdbutilVariables(const std::string& pdb)
{
    // Holds the sections' start addresses in header order; section numbers in the dump start at 1,
    // so section n is at index n - 1.
    std::vector<std::uint32_t> sections;
    const std::string headers = runPeer({"llvm-pdbutil", "dump", "--section-headers", pdb}).out;
    const std::regex address(R"((\w+) virtual address)");
    // Stops at the second heading, so that the original headers are not added after the current
    // ones and the numbering stays right.
    for (auto it = std::sregex_iterator(headers.begin(),
                                        headers.begin() + headers.find("Original Section Headers"), address);
         it != std::sregex_iterator(); ++it)
        sections.push_back(static_cast<std::uint32_t>(std::stoul((*it)[1].str(), nullptr, 16)));
    // A set, because the same variable may be printed in both dumps and must count once.
    std::set<std::string> listed;
    const std::regex data(R"(S_[GL]DATA32 \[[^\]]*\] `([^`]*)`\s*\n\s*type = [^\n]*addr = (\d+):(\d+))");
    for (const char* part : {"--globals", "--symbols"}) {
        const std::string dump = runPeer({"llvm-pdbutil", "dump", part, pdb}).out;
        for (auto it = std::sregex_iterator(dump.begin(), dump.end(), data); it != std::sregex_iterator();
             ++it) {
            // Both numbers of the address are decimal.
            const std::size_t section = std::stoul((*it)[2].str());
            EXPECT_TRUE(section >= 1 && section <= sections.size()) << (*it)[0].str();
            // EXPECT_TRUE does not end the function, so the range is tested again before indexing;
            // section 0 would otherwise wrap round to a huge index.
            if (section >= 1 && section <= sections.size())
                listed.insert((*it)[1].str() + "@" +
                              std::to_string(sections[section - 1] + std::stoul((*it)[3].str())));
        }
    }
    // The result is a multiset of distinct entries, so a variable that the module lists twice
    // still shows as a difference.
    return {listed.begin(), listed.end()};
}

// Every variable once: the globals, the file-scope statics the linker copies among them, and the
// statics of the functions.
TEST_F(ImageSymbolsPeer, ProgramDatabaseVariablesEqualLlvmPdbutil)
{
    auto module = make<ModulePE>(String(path("v.dll")));
    module->load();
    EXPECT_EQ(module->getError(), "");
    std::multiset<std::string> ours;
    for (const Ref<Object>& item : *module->m_data)
        if (auto* data = dynamic_cast<SymbolPE*>(item.get()))
            ours.insert(data->m_name.str() + "@" + std::to_string(data->m_address - module->m_base));
    const std::multiset<std::string> theirs = pdbutilVariables(path("v.pdb"));
    // counter, shared, origin, label and the two variables named calls, which only their addresses
    // tell apart. Checking the count also rules out a match between two empty lists.
    EXPECT_EQ(theirs.size(), 6u) << ::testing::PrintToString(theirs);
    EXPECT_EQ(ours, theirs);
}

TEST_F(ImageSymbolsPeer, RefusedProgramDatabasesLeaveTheImagesListsAndAnError)
{
    for (const char* dir : {"other", "cut"}) {
        SCOPED_TRACE(dir);
        auto module = make<ModulePE>(String(path(std::string(dir) + "/p.dll")));
        module->load();
        // The message starts with the database's file name, and the exports, which come from the
        // image itself, are still listed. The source files could come only from the database, so
        // that list stays empty.
        EXPECT_TRUE(module->getError().startsWith("p.pdb: ")) << module->getError().str();
        EXPECT_EQ(texts(module->m_exports.get()), (std::vector<std::string>{"count", "twice"}));
        EXPECT_TRUE(module->m_files->isEmpty());
    }
    // Every cut and random changes of the database: tables or an exception, nothing else.
    const std::vector<std::uint8_t> whole = bytes("p.pdb");
    // A fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 random(11);
    for (int round = 0; round < 160; ++round) {
        std::vector<std::uint8_t> damaged = whole;
        // The first 60 rounds cut the file to round/60 of its size, from empty at round 0 through
        // half at round 30; the other 100 keep the size and overwrite up to 16 bytes.
        if (round < 60) {
            damaged.resize(whole.size() * static_cast<std::size_t>(round) / 60);
        } else {
            for (int k = 0; k < 16; ++k)
                damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        }
        s_dir->writeBytes("damaged.pdb", damaged);
        // Only std::runtime_error is accepted as a refusal; an exception of another type escapes
        // and fails the test.
        try {
            (void)readPdbSymbols(String(path("damaged.pdb")));
        } catch (const std::runtime_error&) {
        }
    }
}

// A CodeView path that climbs out of the image's folder is looked for beside the image only: the
// database one folder up, which the path names, is not read.
TEST_F(ImageSymbolsPeer, ProgramDatabaseIsLookedForBesideTheImageOnly)
{
    std::vector<std::uint8_t> image = bytes("p.dll");
    const ImageSymbols symbols = readImageSymbols(image);
    ASSERT_TRUE(symbols.pdb.has_value());
    const std::string named = symbols.pdb->path.str();
    // The path is stored in the image as plain bytes, so it can be found and patched in place
    // without moving anything else.
    const auto at = std::search(image.begin(), image.end(), named.begin(), named.end());
    ASSERT_NE(at, image.end());
    const std::string climbing = "../p.pdb";
    // Clears the whole old name first, so the shorter one ends at a zero byte instead of running
    // on into the rest of the old path. The old name must be at least as long as the eight
    // characters written over it.
    std::fill(at, at + static_cast<std::ptrdiff_t>(named.size()), 0);
    std::copy(climbing.begin(), climbing.end(), at);
    // One level below the shared folder, "../p.pdb" names the matching database of the first
    // build, which would load if the path were followed. No p.pdb lies in this folder itself.
    std::filesystem::create_directories(path("climb"));
    s_dir->writeBytes("climb/p.dll", image);
    // Confirms that the patch reached the reader; otherwise the checks below could pass for the
    // wrong reason.
    EXPECT_EQ(readImageSymbols(image).pdb->path, "../p.pdb");
    auto module = make<ModulePE>(String(path("climb/p.dll")));
    module->load();
    // Finding no database is not an error, unlike finding one that is refused. The empty file list
    // shows that the one above was not used.
    EXPECT_EQ(module->getError(), "");
    EXPECT_TRUE(module->m_files->isEmpty());
    EXPECT_EQ(texts(module->m_exports.get()), (std::vector<std::string>{"count", "twice"}));
}

// Every truncation and random byte changes: lists or an error, never a crash, and nothing read
// past the bytes given (the sanitizer build checks that).
TEST_F(ImageSymbolsPeer, DamagedImagesGiveListsOrErrors)
{
    for (const char* file : {"m32.dll", "m64.dll", "p.dll"}) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> whole = bytes(file);
        // Each length up to the headers' end, then every 97th.
        for (std::size_t n = 0; n < whole.size(); n += n < 1024 ? 1 : 97) {
            // Copies the prefix into a vector of exactly that length, so that a read past the end
            // leaves the allocation, where a sanitizer can notice it.
            const std::vector<std::uint8_t> cut(whole.begin(),
                                                whole.begin() + static_cast<std::ptrdiff_t>(n));
            const ImageSymbols symbols = readImageSymbols(cut);
            // Up to 0x400 bytes, a cut image must give an error or some exports; for longer cuts
            // either outcome passes, and the call only has to return.
            EXPECT_TRUE(!symbols.error.isEmpty() || !symbols.exports.empty() || n > 0x400);
        }
        std::mt19937 random(7);
        for (int round = 0; round < 300; ++round) {
            // Starts from the intact file each round, so damage does not build up and a round
            // holds at most eight changed bytes.
            std::vector<std::uint8_t> damaged = whole;
            for (int k = 0; k < 8; ++k)
                damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
            (void)readImageSymbols(damaged);
        }
    }
    // Lying counts and pointers in the export directory and the symbol table.
    std::vector<std::uint8_t> lying = bytes("m32.dll");
    // The offset of the PE signature is stored at byte 60, low byte first; its two low bytes are
    // enough here. Bytes 0x80 and 0x00 give 128.
    const std::uint32_t pe = lying[60] | lying[61] << 8;
    for (int i = 0; i < 4; ++i) {
        // The signature takes 4 bytes and this field starts 8 bytes into the file header, hence
        // 12; the symbol count follows at 16. Both end up as 0xFFFFFFFF, far beyond the file.
        lying[pe + 12 + i] = 0xff; // PointerToSymbolTable
        lying[pe + 16 + i] = 0xff; // NumberOfSymbols
    }
    const ImageSymbols symbols = readImageSymbols(lying);
    // A bad symbol table is reported, yet the exports found in the same image are still returned:
    // an error does not mean empty lists.
    EXPECT_NE(symbols.error, "");
    EXPECT_FALSE(symbols.exports.empty());
}

} // namespace
} // namespace olv::executables
