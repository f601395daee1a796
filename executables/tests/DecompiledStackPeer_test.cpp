// The stack depth of the decompiler's machine along jumps, over MinGW-made images (packages
// gcc-mingw-w64-i686-win32, g++-mingw-w64-i686-win32, binutils-mingw-w64-i686): C and C++ with
// switches and exceptions at -O0 and -O2, and the runtime libraries the MinGW compiler
// installs. Every function code discovery finds is decompiled to C; a block reached only by a
// jump must know where ESP points as the jump left it, so that no argument, local or
// parameter becomes an "Uninitialized" value or a read through the bare stack pointer.
#include "testing/PeDiscoveryCorpus.h"
#include "testing/PeScan.h"

#include "native/DecompiledCWriter.h"
#include "native/ObjectFilePE.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <regex>
#include <sstream>

namespace olv::native {
namespace {

using olv::testing::runPeer;

// The text symbols nm lists, by name.
std::map<std::string, std::uint32_t> textSymbols(const std::string& file)
{
    std::istringstream in(runPeer({"i686-w64-mingw32-nm", "-n", file}).out);
    std::map<std::string, std::uint32_t> symbols;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name && (type == "T" || type == "t"))
            symbols.emplace(name, static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)));
    }
    return symbols;
}

MethodPE* functionAt(const ObjectFilePE& image, std::uint32_t address)
{
    for (MethodPE* method : olv::testing::discoveredFunctions(image))
        if (image.getImageBase32() + method->getOffset() == address)
            return method;
    return nullptr;
}

// What the C of a set of functions reads that nothing set: "Uninitialized" values, and the
// stack pointer read as a register where the frame depth was lost.
struct Unset {
    int functions = 0;
    int withMarkers = 0;
    int markers = 0;
    int withFramePointers = 0;
    int framePointers = 0;
    std::vector<std::string> shown;

    void count(const std::string& name, const std::string& text)
    {
        static const std::regex framePointer(R"(\bESP\b)");
        ++functions;
        int marks = 0;
        for (std::size_t at = text.find("Uninitialized"); at != std::string::npos;
             at = text.find("Uninitialized", at + 1))
            ++marks;
        const auto pointers = static_cast<int>(std::distance(
            std::sregex_iterator(text.begin(), text.end(), framePointer), std::sregex_iterator()));
        markers += marks;
        framePointers += pointers;
        withMarkers += marks > 0 ? 1 : 0;
        withFramePointers += pointers > 0 ? 1 : 0;
        if ((marks > 0 || pointers > 0) && shown.size() < 12)
            shown.push_back(name);
    }
    void add(const Unset& other)
    {
        functions += other.functions;
        withMarkers += other.withMarkers;
        markers += other.markers;
        withFramePointers += other.withFramePointers;
        framePointers += other.framePointers;
    }
    std::string summary() const
    {
        std::ostringstream out;
        out << functions << " functions; " << withMarkers << " with " << markers << " Uninitialized; "
            << withFramePointers << " with " << framePointers << " ESP reads";
        return out.str();
    }
};

Unset unsetInImage(const std::string& file, const std::string& label)
{
    Unset unset;
    Ref<ObjectExe> exe = olv::testing::readPeImage(file);
    if (!exe) {
        ADD_FAILURE() << file;
        return unset;
    }
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    for (MethodPE* method : olv::testing::discoveredFunctions(image)) {
        std::ostringstream name;
        name << label << ":0x" << std::hex << image.getImageBase32() + method->getOffset();
        unset.count(name.str(), DecompiledCWriter::functionText(method).str());
    }
    return unset;
}

// A program of the discovery corpus, built in the folder.
std::string buildProgram(olv::testing::TempDir& dir, bool cpp, const std::string& level)
{
    const std::string stem = std::string(cpp ? "cpp" : "c") + level.substr(1);
    dir.write(stem + (cpp ? ".cpp" : ".c"),
              String(cpp ? olv::testing::kDiscoveryCorpusCpp : olv::testing::kDiscoveryCorpusC));
    runPeer({cpp ? "i686-w64-mingw32-g++" : "i686-w64-mingw32-gcc", level, "-Wl,--dynamicbase", "-o",
             stem + ".exe", stem + (cpp ? ".cpp" : ".c")},
            dir.path().str());
    return dir.path(stem + ".exe").str();
}

// The runtime's thread-local set-up stores its arguments to the callback at [ESP] in the block
// its JE reaches past the fall-through path's own RET 0xC: they are the function's first and
// third parameters and the constant 1, and the function has the three parameters its RET pops.
TEST(DecompiledStackPeer, TheBlockAJumpReachesKnowsTheFrame)
{
    olv::testing::TempDir dir;
    const std::string file = buildProgram(dir, false, "-O0");
    const auto symbols = textSymbols(file);
    ASSERT_TRUE(symbols.count("___dyn_tls_init@12") && symbols.count("___mingw_TLScallback"));
    Ref<ObjectExe> exe = olv::testing::readPeImage(file);
    ASSERT_TRUE(exe);
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    MethodPE* init = functionAt(image, symbols.at("___dyn_tls_init@12"));
    MethodPE* callback = functionAt(image, symbols.at("___mingw_TLScallback"));
    ASSERT_TRUE(init && callback);
    EXPECT_EQ(init->getParamCount(), 3);
    const std::string text = DecompiledCWriter::functionText(init).str();
    const std::string call = DecompiledCWriter::cName(callback->getName()).str() + "(";
    EXPECT_NE(text.find(call), std::string::npos) << text;
    for (const char* stored : {" = param_1;", " = param_3;", " = 0x1;"})
        EXPECT_NE(text.find(stored), std::string::npos) << stored << "\n" << text;
    EXPECT_EQ(text.find("Uninitialized"), std::string::npos) << text;
    EXPECT_FALSE(std::regex_search(text, std::regex(R"(\bESP\b)"))) << text;
}

// The runtime's ___gdtoa returns at 0x8c6; the block after it is reached only by a JE from far
// down the function. Decoded in one forward sweep, it met no jump first and kept the frame
// the RET left: its frame slots stayed ESP reads, and the block its path runs on into had two
// depths meet. The depth the backward jump leaves holds there as well.
TEST(DecompiledStackPeer, CodeOnlyABackwardJumpReachesKnowsTheFrame)
{
    olv::testing::TempDir dir;
    const std::string file = buildProgram(dir, false, "-O0");
    const auto symbols = textSymbols(file);
    ASSERT_TRUE(symbols.count("___gdtoa"));
    Ref<ObjectExe> exe = olv::testing::readPeImage(file);
    ASSERT_TRUE(exe);
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    MethodPE* gdtoa = functionAt(image, symbols.at("___gdtoa"));
    ASSERT_TRUE(gdtoa);
    const std::string text = DecompiledCWriter::functionText(gdtoa).str();
    // Instructions left as they stand are comments naming their operands.
    const std::string statements = std::regex_replace(text, std::regex(R"(/\*[^*]*\*/)"), "");
    EXPECT_FALSE(std::regex_search(statements, std::regex(R"(\bESP\b)"))) << text;
    EXPECT_EQ(text.find("different depths"), std::string::npos) << text;
}

// Converting a floating-point value to an integer, the compiler saves the x87 control word to
// a frame slot, loads a truncating one and stores the integer with FISTP; an integer operand
// comes in with FILD. Those memory operands are frame slots and parameters like any other,
// not instructions left as they stand naming [ESP+n] or [EBP-n].
TEST(DecompiledStackPeer, X87LoadsAndStoresReadTheFrame)
{
    olv::testing::TempDir dir;
    dir.write("x87.c", String(R"(#include <stdio.h>
__attribute__((noinline)) int scaled(double x, int scale)
{
    return (int)(x * scale);
}
__attribute__((noinline)) long long widened(float x)
{
    return (long long)x;
}
int main(int argc, char** argv)
{
    (void)argv;
    printf("%d %lld\n", scaled(argc * 1.5, argc), widened(argc * 2.5f));
    return 0;
}
)"));
    for (const std::string level : {"-O0", "-O2"}) {
        const std::string exe = "x87" + level.substr(1) + ".exe";
        runPeer({"i686-w64-mingw32-gcc", level, "-o", exe, "x87.c"}, dir.path().str());
        const std::string file = dir.path(exe).str();
        const auto symbols = textSymbols(file);
        Ref<ObjectExe> image = olv::testing::readPeImage(file);
        ASSERT_TRUE(image) << level;
        image->getImage()->ensureAnalyzed();
        for (const char* name : {"_scaled", "_widened"}) {
            ASSERT_TRUE(symbols.count(name)) << level << " " << name;
            MethodPE* method = functionAt(*image->getImage(), symbols.at(name));
            ASSERT_TRUE(method) << level << " " << name;
            const std::string text = DecompiledCWriter::functionText(method).str();
            EXPECT_FALSE(std::regex_search(text, std::regex(R"(\b(ESP|FILD|FISTP|FLDCW|FNSTCW)\b)")))
                << level << "\n"
                << text;
            // The saved control word is loaded back.
            const std::smatch saved = [&] {
                std::smatch match;
                std::regex_search(text, match, std::regex(R"((var_\w+) = FCW;)"));
                return match;
            }();
            ASSERT_FALSE(saved.empty()) << level << "\n" << text;
            EXPECT_NE(text.find("FCW = " + saved[1].str() + ";"), std::string::npos) << level << "\n" << text;
        }
    }
}

// The symbols of an image's import slots name the stdcall imports with the bytes they pop
// ("__imp__GetProcAddress@8"): analysis gives such an import its parameters, so calls to it
// bind their arguments and leave the frame depth known wherever the caller put them.
TEST(DecompiledStackPeer, DecoratedImportSymbolsSettleTheImports)
{
    olv::testing::TempDir dir;
    const std::string file = buildProgram(dir, false, "-O0");
    std::istringstream in(runPeer({"i686-w64-mingw32-nm", file}).out);
    std::map<std::string, std::uint32_t> slots;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name && type == "I" && name.rfind("__imp__", 0) == 0)
            slots.emplace(name, static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)));
    }
    Ref<ObjectExe> exe = olv::testing::readPeImage(file);
    ASSERT_TRUE(exe);
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    for (const auto& [symbol, params] : std::vector<std::pair<std::string, int>>{
             {"__imp__GetProcAddress@8", 2}, {"__imp__GetModuleHandleA@4", 1}}) {
        ASSERT_TRUE(slots.count(symbol)) << symbol;
        MethodPEImport* import = image.getImportAt(slots.at(symbol) - image.getImageBase32());
        ASSERT_NE(import, nullptr) << symbol;
        EXPECT_EQ(import->getCallType(), MethodPE::kCallStdcall) << symbol;
        EXPECT_EQ(import->getParamCount(), params) << symbol;
        EXPECT_NE(import->getFlagsPE() & MethodPE::kParametersFinal, 0u) << symbol;
    }
    // A cdecl import's slot symbol has no argument bytes: its parameters stay unknown.
    ASSERT_TRUE(slots.count("__imp__strlen"));
    MethodPEImport* strlenImport = image.getImportAt(slots.at("__imp__strlen") - image.getImageBase32());
    ASSERT_NE(strlenImport, nullptr);
    EXPECT_EQ(strlenImport->getFlagsPE() & MethodPE::kParametersFinal, 0u);
}

// A variable-length array: after the stack probe, SUB ESP, EAX moves ESP by a size known only
// at run time. The frame stays EBP-based, and the dwords stored at [ESP] and [ESP+4] are the
// next call's arguments, whose depth below the new ESP is known.
TEST(DecompiledStackPeer, ArgumentsBelowAVariableLengthArrayBind)
{
    olv::testing::TempDir dir;
    dir.write("vla.c", String(R"(#include <stdio.h>
__attribute__((noinline)) int total(const int* values, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    return sum;
}
__attribute__((noinline)) int squares(int count)
{
    int values[count];
    for (int i = 0; i < count; ++i)
        values[i] = i * i;
    printf("%d values\n", count);
    return total(values, count);
}
int main(int argc, char** argv)
{
    (void)argv;
    return squares(argc + 3);
}
)"));
    for (const std::string level : {"-O0", "-O2"}) {
        const std::string exe = "vla" + level.substr(1) + ".exe";
        runPeer({"i686-w64-mingw32-gcc", level, "-o", exe, "vla.c"}, dir.path().str());
        const std::string file = dir.path(exe).str();
        const auto symbols = textSymbols(file);
        ASSERT_TRUE(symbols.count("_squares") && symbols.count("_total")) << level;
        Ref<ObjectExe> image = olv::testing::readPeImage(file);
        ASSERT_TRUE(image) << level;
        image->getImage()->ensureAnalyzed();
        MethodPE* squares = functionAt(*image->getImage(), symbols.at("_squares"));
        MethodPE* total = functionAt(*image->getImage(), symbols.at("_total"));
        ASSERT_TRUE(squares && total) << level;
        EXPECT_EQ(squares->getParamCount(), 1) << level;
        const std::string text = DecompiledCWriter::functionText(squares).str();
        const std::string call = DecompiledCWriter::cName(total->getName()).str() + "(";
        const std::size_t at = text.find(call);
        ASSERT_NE(at, std::string::npos) << level << "\n" << text;
        // Two arguments, both bound to values the function set.
        const std::string arguments = text.substr(at, text.find(')', at) - at);
        EXPECT_NE(arguments.find(','), std::string::npos) << level << "\n" << text;
        EXPECT_EQ(text.find("Uninitialized"), std::string::npos) << level << "\n" << text;
        EXPECT_FALSE(std::regex_search(text, std::regex(R"(\bESP\b)"))) << level << "\n" << text;
    }
}

// At -O2 the throw in `guarded` moves to a part placed apart, "guarded.cold", which the
// function's JG enters with its frame set up: the part stores the exception's size into the
// outgoing argument slot at [ESP], the local that holds the format of the function's own
// printf call, and its own printf call binds both arguments.
TEST(DecompiledStackPeer, TheColdPartStartsFromItsFunctionsFrame)
{
    olv::testing::TempDir dir;
    const std::string file = buildProgram(dir, true, "-O2");
    const auto symbols = textSymbols(file);
    ASSERT_TRUE(symbols.count("__Z7guardedi") && symbols.count("__Z7guardedi.cold") &&
                symbols.count("__Z6printfPKcz"));
    Ref<ObjectExe> exe = olv::testing::readPeImage(file);
    ASSERT_TRUE(exe);
    ObjectFilePE& image = *exe->getImage();
    image.ensureAnalyzed();
    MethodPE* guarded = functionAt(image, symbols.at("__Z7guardedi"));
    MethodPE* cold = functionAt(image, symbols.at("__Z7guardedi.cold"));
    MethodPE* print = functionAt(image, symbols.at("__Z6printfPKcz"));
    ASSERT_TRUE(guarded && cold && print);
    const std::string call = DecompiledCWriter::cName(print->getName()).str() + "(";
    const std::string parent = DecompiledCWriter::functionText(guarded).str();
    const std::size_t own = parent.find(call);
    ASSERT_NE(own, std::string::npos) << parent;
    const std::string format = parent.substr(own + call.size(), parent.find(',', own) - own - call.size());
    ASSERT_EQ(format.rfind("var_", 0), 0u) << parent;
    const std::string text = DecompiledCWriter::functionText(cold).str();
    EXPECT_NE(text.find("\t" + format + " = 0x8;"), std::string::npos) << parent << "\n" << text;
    const std::size_t at = text.find(call);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.substr(at, text.find(')', at) - at).find(','), std::string::npos) << text;
    EXPECT_EQ(text.find("Uninitialized"), std::string::npos) << text;
    EXPECT_FALSE(std::regex_search(text, std::regex(R"(\bESP\b)"))) << text;
}

// Every function of the corpus's programs and of the runtime libraries.
TEST(DecompiledStackPeer, FewFunctionsReadAnUnsetStackSlot)
{
    olv::testing::TempDir dir;
    std::vector<std::pair<std::string, std::string>> files;
    for (const bool cpp : {false, true})
        for (const std::string level : {"-O0", "-O2"})
            files.emplace_back(buildProgram(dir, cpp, level), std::string(cpp ? "C++ " : "C ") + level);
    std::string runtime = runPeer({"i686-w64-mingw32-g++", "-print-file-name=libstdc++-6.dll"}).out;
    runtime.erase(runtime.find_last_not_of('\n') + 1);
    const std::string gcc = runtime.substr(0, runtime.rfind('/') + 1);
    for (const char* library : {"libstdc++-6.dll", "libssp-0.dll", "libatomic-1.dll", "libquadmath-0.dll",
                                "libobjc-4.dll", "libgcc_s_dw2-1.dll", "libgomp-1.dll", "libgfortran-5.dll"})
        files.emplace_back(gcc + library, library);
    files.emplace_back("/usr/i686-w64-mingw32/lib/libwinpthread-1.dll", "libwinpthread-1.dll");

    Unset programs, libraries;
    std::ostringstream report;
    for (const auto& [file, label] : files) {
        const Unset unset = unsetInImage(file, label);
        report << label << ": " << unset.summary() << "\n";
        for (const std::string& name : unset.shown)
            report << "  " << name << "\n";
        (label.find(".dll") == std::string::npos ? programs : libraries).add(unset);
    }
    report << "programs: " << programs.summary() << "\nlibraries: " << libraries.summary() << "\n";
    std::cout << report.str();
    // Ceilings at what the decompiler reaches now. With the depth lost past a return, the
    // programs had 115 functions with "Uninitialized" values, libstdc++ 1,457; with it lost
    // after every call whose callee tells nothing of its arguments, the programs had 52 and
    // the libraries 1,067 (without the Fortran runtime). With ESP lost after a SUB ESP of a
    // run-time size, the programs had 21 functions reading ESP, the libraries 814; with code
    // past a return that only backward jumps reach on the return's frame, the libraries had
    // 737; with x87 loads and stores of integers and control words left as instructions, the
    // programs had 5 (___gdtoa in each). With ".cold" parts entered at a call's depth rather
    // than at their function's, the libraries had 216 functions with "Uninitialized" values;
    // with only the jumps from their function's body telling their depth (not the landing
    // pads' jumps, which their unwind entries tell), 46 and with the dword below the return
    // address no local, 20. What is left: callees whose stack arguments are counted wrong
    // (register-passing helpers, a thiscall whose RET pops fewer than it is given), and code
    // the decoder does not know (SSE and VEX-encoded instructions).
    EXPECT_LE(programs.withMarkers, 0) << report.str();
    EXPECT_LE(programs.withFramePointers, 0) << report.str();
    EXPECT_LE(libraries.withMarkers, 6) << report.str();
    EXPECT_LE(libraries.withFramePointers, 110) << report.str();
}

} // namespace
} // namespace olv::native
