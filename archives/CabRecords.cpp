/*
 * Declares the five cabinet records as ObjectFields, giving each field its name and byte offset,
 * and registers them on the first call of registerCabRecords. The declare functions only build the
 * records; the loop in registerCabRecords enters them, and later calls return the same pointers.
 * readCabLayout and the block decoder read their offsets by hand and not through these
 * declarations, so a change to an offset has to be made in both places.
 */
#include "archives/CabRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/Types.h"

namespace olv::archives {

namespace {

Ref<ObjectFields> declareHeader()
{
    auto f = newRecord("Cab", "Header", kCabHeaderSize);
    // The same values stand in cabflag, which readCabLayout tests, so the two must stay equal.
    addEnum(*f, "HeaderFlags", {{"FLAG_HASPREV", 1}, {"FLAG_HASNEXT", 2}, {"FLAG_RESERVE", 4}});
    f->addDword("signature", 0);
    f->addDword("header_checksum", 4);
    f->addDword("cab_size", 8);
    f->addDword("folders_checksum", 12);
    f->addDword("file_offset", 16);
    f->addDword("file_checksum", 20);
    f->addByte("version_minor", 24);
    f->addByte("version_major", 25);
    f->addWord("folder_count", 26);
    f->addWord("file_count", 28);
    addFlagsField(*f, "flags", 30, "word", "HeaderFlags");
    f->addWord("setID", 32);
    f->addWord("cabinet_index", 34);
    return f;
}

Ref<ObjectFields> declareReserved()
{
    auto f = newRecord("Cab", "Reserved", kCabReservedSize);
    f->addWord("header_reserved", 0);
    f->addByte("folder_reserved", 2);
    f->addByte("data_reserved", 3);
    return f;
}

Ref<ObjectFields> declareFolder()
{
    auto f = newRecord("Cab", "Folder", kCabFolderSize);
    // COMPTYPE_MASK is not a type but the low four bits that hold one, the same bits
    // compressionName looks at.
    addEnum(*f, "CompressionStart",
            {{"COMPTYPE_NONE", 0},
             {"COMPTYPE_MSZIP", 1},
             {"COMPTYPE_QUANTUM", 2},
             {"COMPTYPE_LZX", 3},
             {"COMPTYPE_MASK", 15}});
    f->addDword("data_offset", 0);
    f->addWord("block_count", 4);
    f->addWord("compress_type", 6);
    f->setEnum("", "CompressionStart");
    return f;
}

Ref<ObjectFields> declareEntry()
{
    // The size is -1 because the record ends in a name of varying length; kCabEntrySize covers
    // only the 16 bytes before it.
    auto f = newRecord("Cab", "Entry", -1);
    addEnum(*f, "FilePosition",
            {{"FILE_FIRST", 0},
             {"FILE_NEXT", 1},
             {"FILE_CONTINUED_PREV_AND_NEXT", 0xFFFF},
             {"FILE_CONTINUED_TO_NEXT", 0xFFFE},
             {"FILE_CONTINUED_FROM_PREV", 0xFFFD}});
    addEnum(*f, "EntryAttributes",
            {{"ATTRIB_READONLY", 1},
             {"ATTRIB_HIDDEN", 2},
             {"ATTRIB_SYSTEM", 4},
             {"ATTRIB_VOLUME", 8},
             {"ATTRIB_DIRECTORY", 16},
             {"ATTRIB_ARCHIVE", 32},
             {"ATTRIB_EXEC", 64},
             {"ATTRIB_UTF_NAME", 128}});
    f->addDword("size_uncompressed", 0);
    f->addDword("folder_offset", 4);
    f->addWord("folder_index", 8);
    f->setEnum("", "FilePosition");
    f->addWord("date", 10);
    f->addWord("time", 12);
    addFlagsField(*f, "attribs", 14, "word", "EntryAttributes");
    f->addField("file_name", make<TypeCString>(), 16);
    return f;
}

Ref<ObjectFields> declareData()
{
    // Covers only the fixed part of a block. The reserve bytes and then size_compressed bytes of
    // data follow it.
    auto f = newRecord("Cab", "Data", kCabDataSize);
    f->addDword("checksum", 0);
    f->addWord("size_compressed", 4);
    f->addWord("size_uncompressed", 6);
    return f;
}

} // namespace

const CabRecords& registerCabRecords()
{
    // Made once per process; the namespace keeps the declarations alive.
    static const CabRecords records = [] {
        const Ref<ObjectFields> all[] = {declareHeader(), declareReserved(), declareFolder(), declareEntry(),
                                         declareData()};
        for (const Ref<ObjectFields>& f : all)
            f->registerTypeRecord();
        // Positions in the array are matched by hand to the members of CabRecords, so a record
        // added or moved above must be moved here as well.
        return CabRecords{all[0].get(), all[1].get(), all[2].get(), all[3].get(), all[4].get()};
    }();
    return records;
}

} // namespace olv::archives
