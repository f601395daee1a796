// Reads Windows debug information into trees of record views: separate debug files ('D',
// 'I'), the debug directory of an image with its MISC, FPO and CodeView data, the NB09-style
// CodeView subsection directory (modules, source modules, libraries, global types and symbol
// tables) and single CodeView symbol records.
//
// Positions are offsets in the block the parser is set over. Nothing is read outside that
// block whatever a count or offset says: a walk ends where the block (or the enclosing
// subsection) ends, and an entry that points outside it leaves an "Error" item. CodeView data
// of another layout than the subsection directory ("RSDS" of current linkers, for one) shows
// as one bytes node named by its signature.
#pragma once

#include "binformats/ParserByteArray.h"
#include "executables/ExecutableRecords.h"

#include <cstdint>

namespace olv::executables {

class ParseDBG : public Extends<ParseDBG, binformats::ParserByteArray> {
public:
    static constexpr const char* s_className = "ParseDBG";

    ParseDBG();

    // The debug-type name of a debug-directory entry's Type ("Unknown" ... "Borland"), empty
    // outside 0-9.
    static String debugTypeName(std::uint32_t type);
    // "sstModule" ... "sstStaticSym", else "Unknown CodeView Subsection".
    static String subsectionName(std::uint32_t subsection);

    // The first 16-bit word is 0x4944 ('D', 'I').
    bool isDbgFile() const;
    void readDbgFile(ObjectVector* parent);
    // Entries of 28 bytes in [position, position + size). Their data is read at
    // PointerToRawData, or at AddressOfRawData once setDataByAddress(true) was called (a
    // module laid out at its virtual addresses).
    void readDebugDirectory(ObjectVector* parent, int position, int size);
    void setDataByAddress(bool on) { m_dataByAddress = on; }
    void readMiscRecord(ObjectVector* node, int position, int size);
    void readFpoRecords(ObjectVector* node, int position, int size);
    void readCodeView(ObjectVector* node, int position, int size);
    // Offsets from here on are relative to the CodeView data's start (the base displacement).
    void readCodeViewDirectory(ObjectVector* node, int directoryOffset);
    void readModule(ObjectVector* node, int offset, int size);
    void readSourceModule(ObjectVector* node, int offset, int size);
    void readLibraries(ObjectVector* node, int offset, int size);
    void readGlobalTypes(ObjectVector* node, int offset);
    void readSymbolTable(ObjectVector* node, int offset, int size);
    // One record at the position; the position moves by reclen + 2. False when nothing more
    // can be read there (cut header).
    bool readSymbolRecord(ObjectVector* node);

private:
    // Absolute offsets in the data of the CodeView offsets.
    std::uint64_t base(std::uint64_t offset) const { return std::uint64_t(m_base) + offset; }
    bool fits(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }
    // A view of the record at the absolute offset when it lies before `limit`; false and an
    // "Error" item when it does not.
    bool addView(ObjectVector* parent, ExeRecord record, std::uint64_t offset, std::uint64_t limit,
                 const String& name = String());
    // The limit of a walk: offset + size, at most the end of the data.
    std::uint64_t limitOf(std::uint64_t offset, std::uint64_t size) const;

    std::uint32_t m_base = 0;
    bool m_dataByAddress = false;
};

} // namespace olv::executables

extern template class olv::ClassRecord<olv::executables::ParseDBG>;
