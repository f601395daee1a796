/*
 * Describes the three on-disk structures of a compound file as tables of field name, type and byte
 * offset, so that generic code can show them. Three helpers each build one fresh declaration;
 * stgRecords runs them on its first call, registers the results and returns the same plain
 * pointers from then on. The offsets are literals that repeat those in StgLayout.h, so the two
 * have to be changed together.
 */
#include "archives/StgRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"

namespace olv::archives {

namespace {

Ref<ObjectFields> declareHeader()
{
    auto f = newRecord("Stg", "Header", 512);
    f->addArray("signature", "byte", 8, 0);
    f->addArray("guid", "byte", 16, 8);
    f->addWord("minor_version", 24);
    f->addWord("dll_version", 26);
    f->addWord("byte_order", 28);
    f->addWord("sector_shift", 30);
    f->addWord("mini_sector_shift", 32);
    f->addWord("reserved1", 34);
    f->addDword("reserved2", 36);
    f->addDword("reserved3", 40);
    f->addDword("fat_count", 44);
    f->addDword("dir_start", 48);
    f->addDword("df_signature", 52);
    f->addDword("mini_stream_max", 56);
    f->addDword("mini_fat_start", 60);
    f->addInteger("mini_fat_count", 64);
    f->addDword("di_fat_start", 68);
    f->addInteger("di_fat_count", 72);
    // 109 slots of 4 bytes starting at 76 end at 512, exactly the declared record size.
    f->addArray("fat_chain", "dword", 109, 76);
    return f;
}

Ref<ObjectFields> declareFat()
{
    auto f = newRecord("Stg", "Fat", 512);
    f->addArray("sector", "dword", 128, 0);
    return f;
}

Ref<ObjectFields> declareDirEntry()
{
    auto f = newRecord("Stg", "DirEntry", 128);
    // The numbers are the kType values of StgLayout.h; both lists have to agree for the view to
    // name an entry's type correctly.
    auto storageType = make<Enum>("StorageType");
    for (const auto& [name, value] : {std::pair{"INVALID", 0},
                                      {"STORAGE", 1},
                                      {"STREAM", 2},
                                      {"LOCKBYTES", 3},
                                      {"PROPERTY", 4},
                                      {"ROOT", 5}})
        storageType->addValue(name, value);
    f->getNamespace()->addEnum(storageType);
    auto nodeColor = make<Enum>("NodeColor");
    nodeColor->addValue("red_node", 0);
    nodeColor->addValue("black_node", 1);
    f->getNamespace()->addEnum(nodeColor);

    // 32 two-byte units fill bytes 0 to 63, so name_length follows at 64. Names are limited to 31
    // units, which leaves one for the terminator.
    f->addArray("name", "jchar", 32, 0);
    f->addWord("name_length", 64);
    f->addByte("type", 66);
    f->setEnum("", "StorageType");
    f->addByte("node_color", 67);
    f->setEnum("", "NodeColor");
    f->addInteger("left_sibling", 68);
    f->addInteger("right_sibling", 72);
    f->addInteger("child", 76);
    f->addArray("guid", "byte", 16, 80);
    f->addDword("user_flags", 96);
    f->addField("create_time", make<TypeWinNTFiletime>(), 100);
    f->addField("modify_time", make<TypeWinNTFiletime>(), 108);
    f->addDword("sector_start", 116);
    f->addDword("size", 120);
    f->addWord("reserved", 124);
    f->addWord("padding", 126);
    return f;
}

} // namespace

const StgRecords& stgRecords()
{
    // Made once per process; the namespace keeps the declarations alive.
    static const StgRecords records = [] {
        Ref<ObjectFields> header = declareHeader();
        Ref<ObjectFields> fat = declareFat();
        Ref<ObjectFields> dirEntry = declareDirEntry();
        // Registration has to happen before the local references go out of scope: the struct holds
        // plain pointers, and from then on only the namespace keeps the declarations alive.
        for (ObjectFields* f : {header.get(), fat.get(), dirEntry.get()})
            f->registerTypeRecord();
        return StgRecords{header.get(), fat.get(), dirEntry.get()};
    }();
    return records;
}

} // namespace olv::archives
