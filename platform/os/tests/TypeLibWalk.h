// Loads a type library from bytes and asks every type info for everything the reader answers,
// the way a viewer would walk it. A damaged library or entry may throw EFormat, which ends
// only that item; anything else (a crash, a hang, another exception) is the fault a hostile
// test or the fuzz target looks for.
#pragma once

#include "platform/os/TypeLib.h"
#include "platform/runtime/Throwable.h"

#include <span>

namespace olv::os {

// Answers how many type infos loaded whole.
inline unsigned walkTypeLib(std::span<const std::uint8_t> bytes)
{
    Ref<TypeLib> lib;
    try {
        lib = loadTypeLib(bytes, "walked.tlb");
        lib->getDocumentation(-1);
        lib->getLibAttr().toRecord32();
    } catch (const EFormat&) {
        return 0;
    }
    auto attempt = [](auto&& f) {
        try {
            f();
        } catch (const EFormat&) {
        }
    };
    unsigned whole = 0;
    for (unsigned i = 0; i < lib->getTypeInfoCount(); ++i) {
        try {
            lib->getTypeInfoType(i);
            auto ti = lib->getTypeInfo(i);
            const auto a = ti->getTypeAttr();
            a.toRecord32();
            ti->getDocumentation(MEMBERID_NIL);
            for (unsigned f = 0; f < a.cFuncs; ++f)
                attempt([&] {
                    const auto fd = ti->getFuncDesc(f);
                    fd.toRecord32();
                    ti->getNames(fd.memid, 64);
                    ti->getFuncNames(f, 64);
                    ti->getDocumentation(fd.memid);
                });
            for (unsigned v = 0; v < a.cVars; ++v)
                attempt([&] {
                    const auto vd = ti->getVarDesc(v);
                    vd.toRecord32();
                    ti->getNames(vd.memid, 1);
                });
            for (int k = -1; k < static_cast<int>(a.cImplTypes); ++k)
                attempt([&] {
                    if (k >= 0)
                        ti->getImplTypeFlags(static_cast<unsigned>(k));
                    auto ref = ti->getRefTypeInfo(ti->getRefTypeOfImplType(k));
                    if (!ref->isExternal())
                        ref->getTypeAttr();
                    else
                        ref->getImportedType().displayName();
                });
            if (a.typekind == TKIND_ALIAS && a.tdescAlias.vt == VT_USERDEFINED)
                attempt([&] { ti->getRefTypeInfo(a.tdescAlias.hreftype); });
            ++whole;
        } catch (const EFormat&) {
        }
    }
    return whole;
}

} // namespace olv::os
