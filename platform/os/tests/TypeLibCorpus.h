// The IDL corpus that type-library tests compile with widl (package mingw-w64-tools): every
// kind of type, the automation types as parameters, defaults, a dual interface, a coclass and
// a module; a library importing its bases from two others; and the IDL genidl writes back
// from a DLL that wraps a compiled library.
#pragma once

#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <cctype>
#include <string>
#include <vector>

namespace olv::os::tlbtest {

// No system IDL files: the corpus declares the base types and interfaces it uses.
inline const char* const kCorpus = R"(
typedef long HRESULT;
typedef unsigned short *BSTR;
typedef struct tagVARIANT { int x; } VARIANT;
[uuid(00000000-0000-0000-C000-000000000046), object]
interface IUnknown { HRESULT QueryInterface([in] long riid, [out] long *ppv); unsigned long AddRef(); unsigned long Release(); }
[uuid(00020400-0000-0000-C000-000000000046), object]
interface IDispatch : IUnknown { HRESULT GetTypeInfoCount([out] unsigned int *n); }
[uuid(aaaaaaaa-2222-3333-4444-555555555555), version(2.5), helpstring("Corpus"), helpfile("corpus.hlp"), helpcontext(7)]
library Corpus {
  typedef [uuid(abababab-2222-3333-4444-555555555555)] enum Colors { Zero = 0, Minus = -1, Most = 0x7FFFFFFF, Big = 0x4000000 } Colors;
  typedef [uuid(bbbbbbbb-2222-3333-4444-555555555555)] struct Pt { long x; long y; short grid[2][3]; } Pt;
  typedef [uuid(bcbcbcbc-2222-3333-4444-555555555555)] union Un { long l; double d; } Un;
  typedef [public] long Handle;
  [uuid(cdcdcdcd-2222-3333-4444-555555555555), object]
  interface IBase : IUnknown {
    HRESULT Types([in] char a, [in] unsigned char b, [in] short c, [in] unsigned short d, [in] long e,
                  [in] unsigned long f, [in] int g, [in] unsigned int h, [in] hyper i, [in] float j,
                  [in] double k, [in] BSTR l, [in] VARIANT m, [in] IUnknown *n, [in] IDispatch *o);
    HRESULT Ptrs([in] long **pp, [in] SAFEARRAY(long) sa, [in] Pt *pt, [in] Handle h);
  }
  [uuid(cccccccc-2222-3333-4444-555555555555), dual, oleautomation, object, helpstring("dual one"), helpcontext(12)]
  interface IDual : IDispatch {
    [propget, id(1), helpstring("the value")] HRESULT Value([out, retval] long *v);
    [propput, id(1)] HRESULT Value([in] long v);
    HRESULT Opt([in, optional] VARIANT *a, [in, defaultvalue(42)] long b, [in, defaultvalue(-3)] long c,
                [in, defaultvalue(100000000)] long d, [in, defaultvalue("hi")] BSTR s);
  }
  [uuid(dddddddd-2222-3333-4444-555555555555)]
  dispinterface DEvents { properties: [id(5)] long Count; methods: [id(6)] void Fired([in] long n); }
  [uuid(eeeeeeee-2222-3333-4444-555555555555), version(3.1)]
  coclass Thing { [default] interface IDual; [default, source] dispinterface DEvents; interface IBase; }
  [dllname("thing.dll")] module Funcs { long __stdcall DoIt([in] long a); };
}
)";

struct Built {
    olv::testing::TempDir dir;
    String tlb;
    std::vector<std::uint8_t> bytes;
};

// The corpus compiled once per test program.
inline const Built& corpus()
{
    static Built* built = [] {
        auto* b = new Built;
        const String idl = b->dir.write("corpus.idl", kCorpus);
        b->tlb = b->dir.path("corpus.tlb");
        olv::testing::runPeer({"i686-w64-mingw32-widl", "-t", "-o", b->tlb.str(), idl.str()});
        b->bytes = readFileBytes(b->tlb);
        return b;
    }();
    return *built;
}

// A library that imports its bases: stdole2.tlb (written here with the public identity and
// type GUIDs of the automation library, "stdole" 2.0, holding IUnknown and IDispatch), a second
// library of its own, and properties whose get and put come in both orders.
inline const char* const kBaseTypes = R"(
typedef long HRESULT;
[uuid(00000000-0000-0000-C000-000000000046), object]
interface IUnknown { HRESULT QueryInterface([in] long riid, [out] long *ppv); unsigned long AddRef(); unsigned long Release(); }
[uuid(00020400-0000-0000-C000-000000000046), object]
interface IDispatch : IUnknown { HRESULT GetTypeInfoCount([out] unsigned int *n); }
[uuid(bbbbbbbb-2222-3333-4444-555555555556), object]
interface IOther : IUnknown { HRESULT Ping(); }
)";

inline const char* const kStdole = R"(
[uuid(00020430-0000-0000-C000-000000000046), version(2.0)]
library stdole {
  interface IUnknown;
  interface IDispatch;
}
)";

inline const char* const kOther = R"(
[uuid(bbbbbbbb-1111-3333-4444-555555555556), version(1.2)]
library Other {
  importlib("stdole2.tlb");
  interface IOther;
}
)";

inline const char* const kImporting = R"(
[uuid(aaaaaaaa-2222-3333-4444-555555555556), version(1.0)]
library Props {
  importlib("stdole2.tlb");
  importlib("other.tlb");
  [uuid(cccccccc-2222-3333-4444-555555555556), dual, oleautomation, object]
  interface IShape : IDispatch {
    [propput, id(1)] HRESULT Width([in] long newWidth);
    [propget, id(1)] HRESULT Width([out, retval] long *width);
    [propget, id(2)] HRESULT Height([out, retval] long *height);
    [propput, id(2)] HRESULT Height([in] long newHeight);
  }
  [uuid(cccccccc-2222-3333-4444-555555555557), object]
  interface IPlain : IUnknown { HRESULT Go([in] long how); }
  [uuid(cccccccc-2222-3333-4444-555555555558), object]
  interface IDerived : IOther { HRESULT More([in] long much, [in] IOther *with); }
  [uuid(cccccccc-2222-3333-4444-555555555559)]
  coclass Shape { [default] interface IShape; interface IDerived; }
}
)";

// The importing library, compiled once per test program after the two it imports.
inline const Built& importing()
{
    static Built* built = [] {
        auto* b = new Built;
        const std::string dir = b->dir.path().str();
        for (const auto& [name, idl] :
             {std::pair{"stdole2", kStdole}, std::pair{"other", kOther}, std::pair{"props", kImporting}}) {
            b->dir.write(String(name) + ".idl", String(kBaseTypes) + idl);
            olv::testing::runPeer({"i686-w64-mingw32-widl", "-t", "-L", dir, "-o", std::string(name) + ".tlb",
                                   std::string(name) + ".idl"},
                                  dir);
        }
        b->tlb = b->dir.path("props.tlb");
        b->bytes = readFileBytes(b->tlb);
        return b;
    }();
    return *built;
}

// genidl reads type libraries only from a DLL's resources.
inline std::string genidl(const Built& b)
{
    const std::string tlb = b.tlb.str();
    b.dir.write("tlb.rc", String("1 TYPELIB \"" + tlb.substr(tlb.rfind('/') + 1) + "\"\n"));
    b.dir.write("e.c", "void f(void) {}\n");
    const std::string cwd = b.dir.path().str();
    olv::testing::runPeer({"i686-w64-mingw32-windres", "tlb.rc", "-O", "coff", "-o", "tlb.res"}, cwd);
    olv::testing::runPeer({"i686-w64-mingw32-gcc", "-shared", "e.c", "tlb.res", "-o", "lib.dll"}, cwd);
    olv::testing::runPeerRaw({"genidl", "lib.dll"}, cwd);
    return b.dir.read("lib.idl").str();
}

inline std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace olv::os::tlbtest
