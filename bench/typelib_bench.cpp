// The type-library reader on a library widl writes from a generated IDL of 450 interfaces of
// 30 methods and 50 enums of 10 constants: loaded, and every type attribute, function, variable
// and name asked for; and the "parse" of the same file, its record tree and its code model;
// beside genidl writing the IDL of the same library from a DLL that wraps it, in the same run.
// CPU time is compared (genidl's as a process). Needs mingw-w64-tools and the i686 MinGW
// compiler and windres.
#include "bench/BenchRatios.h"
#include "bench/BenchTool.h"
#include "executables/ParserTlb.h"
#include "platform/os/TypeLib.h"
#include "platform/runtime/RuntimeClasses.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

using namespace olv;
namespace fs = std::filesystem;

// widl (10.0) crashes on libraries of more than about 500 type infos, so the library stays
// below that: 450 interfaces and 50 enums.

struct Library {
    bench::ScratchDir dir;
    fs::path tlb = dir.path() / "big.tlb";
    fs::path dll = dir.path() / "big.dll";
    std::size_t names = 0;

    Library()
    {
        std::ofstream idl(dir.path() / "big.idl");
        idl << "typedef long HRESULT;\ntypedef unsigned short *BSTR;\n"
               "[uuid(00000000-0000-0000-C000-000000000046), object]\n"
               "interface IUnknown { HRESULT QueryInterface([in] long riid, [out] long *ppv); }\n"
               "[uuid(0badcafe-0000-0000-0000-000000000001), version(1.0)]\nlibrary Big {\n";
        char guid[40];
        for (int e = 0; e < 50; ++e) {
            idl << "enum Enum" << e << " { ";
            for (int k = 0; k < 10; ++k)
                idl << (k ? ", " : "") << "E" << e << "_" << k << " = " << k * 1000 - 5;
            idl << " };\n";
        }
        for (int i = 0; i < 450; ++i) {
            std::snprintf(guid, sizeof guid, "1badcafe-0000-0000-0000-%012d", i);
            idl << "[uuid(" << guid << "), object] interface I" << i << " : IUnknown {\n";
            for (int m = 0; m < 30; ++m)
                idl << "  HRESULT M" << m << "([in] long a, [in] BSTR b, [out, retval] double *r);\n";
            idl << "}\n";
        }
        idl << "}\n";
        idl.close();
        const std::string d = dir.path().string();
        // widl leaves its preprocessed copy in the folder it runs in when it stops early.
        bench::runToolOrThrow({"i686-w64-mingw32-widl", "-t", "-o", tlb.string(), d + "/big.idl"},
                              "/dev/null", d);
        std::ofstream(dir.path() / "big.rc") << "1 TYPELIB \"big.tlb\"\n";
        std::ofstream(dir.path() / "e.c") << "void f(void) {}\n";
        bench::runToolOrThrow({"i686-w64-mingw32-windres", "big.rc", "-O", "coff", "-o", "big.res"},
                              "/dev/null", d);
        bench::runToolOrThrow({"i686-w64-mingw32-gcc", "-shared", "e.c", "big.res", "-o", "big.dll"},
                              "/dev/null", d);
    }
};

Library& library()
{
    static Library l;
    return l;
}

void LoadAndWalk(benchmark::State& state)
{
    Library& l = library();
    for (auto _ : state) {
        auto lib = os::loadTypeLib(String(l.tlb.string()));
        std::size_t names = 0;
        for (unsigned i = 0; i < lib->getTypeInfoCount(); ++i) {
            auto ti = lib->getTypeInfo(i);
            const auto a = ti->getTypeAttr();
            names += ti->getDocumentation(os::MEMBERID_NIL).name.str().size() > 0;
            for (unsigned f = 0; f < a.cFuncs; ++f)
                names += ti->getNames(ti->getFuncDesc(f).memid, 64).size();
            for (unsigned v = 0; v < a.cVars; ++v)
                names += ti->getNames(ti->getVarDesc(v).memid, 1).size();
        }
        l.names = names;
    }
    state.counters["names"] = static_cast<double>(l.names);
}

// The record tree and the code model, as the workspace's "parse" gives them.
void FullParse(benchmark::State& state)
{
    Library& l = library();
    registerRuntimeClasses();
    int nodes = 0;
    for (auto _ : state) {
        auto parser = make<executables::ParserTlb>();
        parser->setPath(String(l.tlb.string()));
        auto root = parser->parse();
        nodes = root->size();
        benchmark::DoNotOptimize(root);
    }
    state.counters["top nodes"] = nodes;
}

void Genidl(benchmark::State& state)
{
    Library& l = library();
    // genidl writes big.idl beside the DLL.
    bench::measurePeer(state, {"genidl", l.dll.string()}, l.dir.path().string());
}

} // namespace

BENCHMARK(LoadAndWalk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FullParse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Genidl)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv, {{"LoadAndWalk", "Genidl"}, {"FullParse", "Genidl"}});
}
