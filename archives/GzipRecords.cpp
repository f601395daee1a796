/*
 * Declares the record types that describe a GZIP member header and its optional extra field. Two
 * local builders make the declarations, and gzipRecords registers both on its first call and then
 * keeps answering the same pair of pointers.
 */
#include "archives/GzipRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/Types.h"

namespace olv::archives {

namespace {

Ref<ObjectFields> declareHeader()
{
    auto f = newRecord("Gzip", "Header", 10);
    // Declared ahead of the fields because the "os" byte refers to this enumeration by name.
    addEnum(*f, "GzipOs",
            {{"fat", 0},
             {"amiga", 1},
             {"vms", 2},
             {"unix", 3},
             {"vm_cms", 4},
             {"atari", 5},
             {"hpfs", 6},
             {"mac", 7},
             {"z", 8},
             {"cpm", 9},
             {"tops_20", 10},
             {"ntfs", 11},
             {"qdos", 12},
             {"acorn", 13},
             {"unknow", 255}});

    f->addWord("signature", 0);
    f->addByte("compression_method", 2);
    // The widths add up to the 8 bits of the byte and follow the order of the gzipflag constants,
    // from kText (1) to the three bits of kReserved (0xE0).
    addBitfields(*f, "flags", 3, "byte",
                 {{"is_text", 1},
                  {"has_crc16", 1},
                  {"has_extra", 1},
                  {"has_file_name", 1},
                  {"has_comment", 1},
                  {"reserved", 3}});
    f->addDword("modification_time", 4);
    f->addByte("extra_flags", 8);
    f->addByte("os", 9);
    f->setEnum("", "GzipOs");
    return f;
}

Ref<ObjectFields> declareExtra()
{
    auto f = newRecord("Gzip", "Extra", -1);
    f->addWord("size", 0);
    // The record's length varies with its own "size" field: a size of 5 makes it 7 bytes long.
    addCountedArray(*f, "extra_data", "byte", "size");
    return f;
}

} // namespace

const GzipRecords& gzipRecords()
{
    // Made once per process; the namespace keeps the declarations alive.
    static const GzipRecords records = [] {
        Ref<ObjectFields> header = declareHeader();
        Ref<ObjectFields> extra = declareExtra();
        // Registering has to happen before the lambda returns: its two Refs end there, and the
        // result carries bare pointers.
        header->registerTypeRecord();
        extra->registerTypeRecord();
        return GzipRecords{header.get(), extra.get()};
    }();
    return records;
}

} // namespace olv::archives
