// Writes type libraries byte by byte in the published binary layout, for tests that need
// shapes widl never writes: imported types, missing names, odd kinds and damaged records.
#pragma once

#include "platform/os/TypeLib.h"
#include "platform/runtime/ByteOrder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace olv::os::tlbtest {

// Appends the low byte first by shifting, so the result doesn't depend on the byte order of the
// machine running the test.
inline void put32(std::vector<std::uint8_t>& v, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
inline void put16(std::vector<std::uint8_t>& v, std::uint16_t x)
{
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
// Overwrites four bytes that must already exist; unlike put32 it never grows the vector.
inline void set32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x)
{
    storeLE32(v.data() + at, x);
}
// A type given directly rather than by an offset into TypeDescs: the top bit makes it negative,
// which no offset is, and the variant type stands in both halves. Type 3 becomes 0x80030003.
inline std::int32_t base(std::uint16_t vt)
{
    return static_cast<std::int32_t>(0x80000000u | (std::uint32_t(vt) << 16) | vt);
}

// One parameter record of func(), written as three words in this order. The type is a base() value
// or an offset from typeDesc(), the name an offset from name().
struct Param {
    std::int32_t type;
    std::int32_t name;
    std::uint32_t flags;
};

// Writes the segments of a type library; type infos keep their member records apart, placed
// after the segments when the file is made.
class TlbWriter {
public:
    // Slots of the segment directory, used as indexes into m_seg. The numbers left out are slots
    // that no method here fills; bytes() still writes their directory entries. TypeInfo is built
    // in bytes() from m_types.
    enum {
        TypeInfo = 0,
        ImpInfo = 1,
        ImpFiles = 2,
        RefTab = 3,
        Guids = 5,
        Names = 7,
        Strings = 8,
        TypeDescs = 9,
        ArrayDescs = 10,
        CustData = 11
    };

    // Like the other methods that append to a segment, this returns the offset within the segment,
    // not within the file. The record is three words and the text, padded to a multiple of four: a
    // five-letter name takes 12 + 5 = 17 bytes, filled up to 20. The first word stays -1 unless
    // importedName sets it.
    std::int32_t name(const std::string& s)
    {
        auto& n = m_seg[Names];
        const auto at = static_cast<std::int32_t>(n.size());
        put32(n, 0xFFFFFFFF);
        put32(n, 0xFFFFFFFF);
        put32(n, static_cast<std::uint32_t>(s.size()));
        n.insert(n.end(), s.begin(), s.end());
        while (n.size() % 4)
            n.push_back(0x57);
        return at;
    }
    // The length comes first and excludes the padding: "abc" is stored with length 3 and takes 2 +
    // 3 = 5 bytes, filled up to 8.
    std::int32_t string(const std::string& s)
    {
        auto& t = m_seg[Strings];
        const auto at = static_cast<std::int32_t>(t.size());
        put16(t, static_cast<std::uint16_t>(s.size()));
        t.insert(t.end(), s.begin(), s.end());
        while (t.size() % 4)
            t.push_back(0x57);
        return at;
    }
    // Each record takes 24 bytes, the 16 of the GUID and two words of -1. The GUID added first is
    // at offset 0, which bytes() names as the library's own, so add that one before those of the
    // types.
    std::int32_t guid(const char* text)
    {
        auto& g = m_seg[Guids];
        const auto at = static_cast<std::int32_t>(g.size());
        const Guid id = Guid::parse(text);
        put32(g, id.data1);
        put16(g, id.data2);
        put16(g, id.data3);
        g.insert(g.end(), id.data4.begin(), id.data4.end());
        put32(g, 0xFFFFFFFF);
        put32(g, 0xFFFFFFFF);
        return at;
    }
    // What ref means depends on vt: for a pointer (26) it is the type pointed to, for a
    // user-defined type (29) an href. A pointer's first word is 0x7FFE001A.
    std::int32_t typeDesc(std::uint16_t vt, std::int32_t ref)
    {
        auto& t = m_seg[TypeDescs];
        const auto at = static_cast<std::int32_t>(t.size());
        put32(t, 0x7FFE0000u | vt);
        put32(t, static_cast<std::uint32_t>(ref));
        return at;
    }
    // Each dimension is an element count followed by a lower bound, here 0. Two dimensions take 8
    // + 2 * 8 = 24 bytes.
    std::int32_t arrayDesc(std::int32_t elem, std::vector<std::uint32_t> counts)
    {
        auto& a = m_seg[ArrayDescs];
        const auto at = static_cast<std::int32_t>(a.size());
        put32(a, static_cast<std::uint32_t>(elem));
        put16(a, static_cast<std::uint16_t>(counts.size()));
        put16(a, 0);
        for (auto c : counts) {
            put32(a, c);
            put32(a, 0);
        }
        return at;
    }
    // The caller supplies the data already in little-endian order; only the type word and the
    // padding are added. Type 3 with four bytes takes 6, filled up to 8.
    std::int32_t value(std::uint16_t vt, std::vector<std::uint8_t> data)
    {
        auto& c = m_seg[CustData];
        const auto at = static_cast<std::int32_t>(c.size());
        put16(c, vt);
        c.insert(c.end(), data.begin(), data.end());
        while (c.size() % 4)
            c.push_back(0x57);
        return at;
    }
    // Records form a chain through next, with -1 at its end. Each takes 16 bytes, so a link to a
    // record not yet added can be worked out ahead: the third one will be at 32.
    std::int32_t ref(std::uint32_t href, std::uint32_t flags, std::int32_t next)
    {
        auto& r = m_seg[RefTab];
        const auto at = static_cast<std::int32_t>(r.size());
        put32(r, href);
        put32(r, flags);
        put32(r, 0xFFFFFFFF);
        put32(r, static_cast<std::uint32_t>(next));
        return at;
    }
    // A type of another library: by a GUID offset (flag 0x10000) or a type index, in the
    // import file at `file` (an offset of importFile's).
    std::uint32_t import(std::uint32_t flags = 0x00010000, std::int32_t file = 0,
                         std::int32_t guidOrIndex = 0)
    {
        auto& i = m_seg[ImpInfo];
        const auto at = static_cast<std::uint32_t>(i.size());
        put32(i, flags);
        put32(i, static_cast<std::uint32_t>(file));
        put32(i, static_cast<std::uint32_t>(guidOrIndex));
        // Records are 12 bytes long, so the low bit of an offset is free to mark the href as
        // imported: the second import is 12 | 1 = 13. The hrefs of add() are multiples of 100 and
        // leave that bit clear.
        return at | 1;
    }
    // An import file: the library's GUID offset, locale, version, then the name's length (in
    // bits 2-15 of a word) and the name.
    std::int32_t importFile(const std::string& s)
    {
        auto& f = m_seg[ImpFiles];
        const auto at = static_cast<std::int32_t>(f.size());
        put32(f, 0);
        put32(f, 0);
        put32(f, 2);
        put16(f, static_cast<std::uint16_t>(s.size() << 2 | 1));
        f.insert(f.end(), s.begin(), s.end());
        while (f.size() % 4)
            f.push_back(0x57);
        return at;
    }
    // A name of the name table that belongs to a type of another library.
    void importedName(std::uint32_t href, const std::string& s)
    {
        // name() writes -1 as the first word of the record, and the href then replaces it.
        const auto at = static_cast<std::size_t>(name(s));
        set32(m_seg[Names], at, href);
    }

    // One type as bytes() will write it. Entries of funcs and vars are finished records from
    // func() and var(). The ids and names must list the functions first and then the variables,
    // because the record offsets are written in that order and nothing here compares the counts.
    struct Type {
        Type(std::uint32_t k, std::int32_t n, std::int32_t g = -1, std::int32_t d = -1)
            : kind(k), name(n), guid(g), dataType1(d)
        {}
        std::uint32_t kind;
        std::int32_t name;
        std::int32_t guid;
        std::int32_t dataType1;
        std::uint16_t implTypes = 0;
        std::uint32_t flags = 0;
        std::vector<std::vector<std::uint8_t>> funcs, vars;
        std::vector<std::int32_t> ids, names;
    };

    // Answers the type's href.
    std::uint32_t add(Type t)
    {
        // The href is the offset of the type's 100-byte record, so the first type is 0 and the
        // second 100. The writer keeps its own Type; fill it in before adding it.
        m_types.push_back(std::move(t));
        return static_cast<std::uint32_t>((m_types.size() - 1) * 100);
    }
    // Lays out 24 fixed bytes, then the default values, then 12 bytes per parameter; two
    // parameters without defaults make 24 + 24 = 48.
    static std::vector<std::uint8_t> func(std::int32_t ret, std::uint32_t kindBits, std::vector<Param> params,
                                          std::vector<std::int32_t> defaults = {})
    {
        std::vector<std::uint8_t> r;
        put32(r, 0);
        put32(r, static_cast<std::uint32_t>(ret));
        put32(r, 0);
        put32(r, 0);
        // Bit 0x1000 tells a reader that default words stand before the parameters. It expects one
        // for each parameter, so give as many defaults as there are parameters.
        put32(r, kindBits | (defaults.empty() ? 0 : 0x1000));
        put16(r, static_cast<std::uint16_t>(params.size()));
        put16(r, 0);
        for (auto d : defaults)
            put32(r, static_cast<std::uint32_t>(d));
        for (const auto& p : params) {
            put32(r, static_cast<std::uint32_t>(p.type));
            put32(r, static_cast<std::uint32_t>(p.name));
            put32(r, p.flags);
        }
        // The size includes defaults and parameters, so it is filled in last.
        set32(r, 0, static_cast<std::uint32_t>(r.size()));
        return r;
    }
    // The record is always 20 bytes, so its size can be written first, unlike in func().
    static std::vector<std::uint8_t> var(std::int32_t type, std::uint16_t kind, std::int32_t value)
    {
        std::vector<std::uint8_t> r;
        put32(r, 20);
        put32(r, static_cast<std::uint32_t>(type));
        put32(r, 0);
        put16(r, kind);
        put16(r, 0);
        put32(r, static_cast<std::uint32_t>(value));
        return r;
    }

    // Puts the file together: a header of 21 words, one offset per type, the directory of 15
    // entries, the segments, then the member blocks. With two types the directory starts at 84 + 8
    // = 92 and the first segment at 92 + 240 = 332. Nothing in the writer changes, so a test can
    // add more and call it again.
    std::vector<std::uint8_t> bytes(std::int32_t libName = -1) const
    {
        std::vector<std::uint8_t> out;
        put32(out, 0x5446534D);
        put32(out, 0x00010002);
        put32(out, m_seg[Guids].empty() ? 0xFFFFFFFF : 0);
        put32(out, 0x409);
        put32(out, 0);
        put32(out, 1);          // win32
        put32(out, 0x00020001); // 1.2
        put32(out, 0);
        put32(out, static_cast<std::uint32_t>(m_types.size()));
        put32(out, 0xFFFFFFFF);
        put32(out, 0);
        put32(out, 0);
        put32(out, 0);
        put32(out, 0);
        put32(out, static_cast<std::uint32_t>(libName));
        put32(out, 0xFFFFFFFF);
        put32(out, 0xFFFFFFFF);
        put32(out, 0x20);
        put32(out, 0x80);
        put32(out, 0xFFFFFFFF);
        put32(out, 0);
        for (std::size_t i = 0; i < m_types.size(); ++i)
            put32(out, static_cast<std::uint32_t>(i * 100));
        std::vector<std::uint8_t> segs[15];
        for (int i = 0; i < 15; ++i)
            segs[i] = m_seg[i];
        // The type records must have their full size before the segment sizes are added up below,
        // or every member offset would come out too low.
        segs[TypeInfo].assign(m_types.size() * 100, 0);
        const std::size_t dir = out.size();
        out.resize(dir + 15 * 16);
        std::size_t at = out.size();
        for (int i = 0; i < 15; ++i)
            at += segs[i].size();
        // Member blocks go after the segments; their offsets are known once the segments are.
        std::vector<std::uint8_t> members;
        for (std::size_t i = 0; i < m_types.size(); ++i) {
            const Type& t = m_types[i];
            std::uint8_t* ti = segs[TypeInfo].data() + 100 * i;
            std::vector<std::uint8_t> rec;
            std::vector<std::uint8_t> block;
            std::vector<std::uint32_t> offsets;
            for (const auto* list : {&t.funcs, &t.vars})
                for (const auto& r : *list) {
                    // Offsets count from the first record, not from the size word in front of it,
                    // so the first is 0 and the second equals the first record's length.
                    offsets.push_back(static_cast<std::uint32_t>(rec.size()));
                    rec.insert(rec.end(), r.begin(), r.end());
                }
            // This size covers the records alone; the ids, names and offsets that follow are not
            // counted.
            put32(block, static_cast<std::uint32_t>(rec.size()));
            block.insert(block.end(), rec.begin(), rec.end());
            for (auto id : t.ids)
                put32(block, static_cast<std::uint32_t>(id));
            for (auto n : t.names)
                put32(block, static_cast<std::uint32_t>(n));
            for (auto o : offsets)
                put32(block, o);
            auto field = [&](std::size_t off, std::uint32_t v) {
                storeLE32(ti + off, v);
            };
            field(0x00, t.kind | (4u << 11));
            // An absolute file offset. Earlier types' blocks are already in members, so this has
            // to be computed before the current block is appended.
            field(0x04, static_cast<std::uint32_t>(at + members.size()));
            // Functions are counted in the low half and variables in the high half: two functions
            // and three variables give 0x00030002.
            field(0x18, static_cast<std::uint32_t>(t.funcs.size() | (t.vars.size() << 16)));
            field(0x2C, static_cast<std::uint32_t>(t.guid));
            field(0x30, t.flags);
            field(0x34, static_cast<std::uint32_t>(t.name));
            field(0x38, 0x00000001);
            field(0x3C, 0xFFFFFFFF);
            field(0x4C, t.implTypes);
            field(0x50, 4);
            field(0x54, static_cast<std::uint32_t>(t.dataType1));
            members.insert(members.end(), block.begin(), block.end());
        }
        std::size_t pos = dir + 15 * 16;
        for (int i = 0; i < 15; ++i) {
            // An empty segment gets -1 as its position and adds nothing to pos, so the next one
            // starts at the same place.
            set32(out, dir + 16 * i, segs[i].empty() ? 0xFFFFFFFF : static_cast<std::uint32_t>(pos));
            set32(out, dir + 16 * i + 4, static_cast<std::uint32_t>(segs[i].size()));
            set32(out, dir + 16 * i + 8, 0xFFFFFFFF);
            set32(out, dir + 16 * i + 12, 0x0F);
            pos += segs[i].size();
        }
        // Must follow the slot order used for the positions above, with the members last, because
        // the offsets already written rely on it.
        for (int i = 0; i < 15; ++i)
            out.insert(out.end(), segs[i].begin(), segs[i].end());
        out.insert(out.end(), members.begin(), members.end());
        return out;
    }

    // Open to tests, which can alter the raw bytes before calling bytes(). Anything put in the
    // TypeInfo slot is replaced there.
    std::vector<std::uint8_t> m_seg[15];
    std::vector<Type> m_types;
};

} // namespace olv::os::tlbtest
