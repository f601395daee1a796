#include "archives/GzipRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/Types.h"

namespace olv::archives {

namespace {

Ref<ObjectFields> declareHeader()
{
    auto f = make<ObjectFields>("Header");
    f->setNamespace("Gzip");
    f->setSize(10);
    auto os = make<Enum>("GzipOs");
    for (const auto& [name, value] : {std::pair{"fat", 0},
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
                                      {"unknow", 255}})
        os->addValue(name, value);
    f->getNamespace()->addEnum(os);

    f->addWord("signature", 0);
    f->addByte("compression_method", 2);
    auto flags = make<TypeFlags>();
    flags->setType("byte");
    f->addField("flags", flags, 3);
    flags->addBitfield("is_text", 1);
    flags->addBitfield("has_crc16", 1);
    flags->addBitfield("has_extra", 1);
    flags->addBitfield("has_file_name", 1);
    flags->addBitfield("has_comment", 1);
    flags->addBitfield("reserved", 3);
    f->addDword("modification_time", 4);
    f->addByte("extra_flags", 8);
    f->addByte("os", 9);
    f->setEnum("", "GzipOs");
    return f;
}

Ref<ObjectFields> declareExtra()
{
    auto f = make<ObjectFields>("Extra");
    f->setNamespace("Gzip");
    f->setSize(-1);
    f->setVariableSize(true);
    f->addWord("size", 0);
    f->addField("extra_data", TypeVarArray::create(*f, "byte", "size"), -1);
    return f;
}

} // namespace

const GzipRecords& gzipRecords()
{
    // Made once per process; the namespace keeps the declarations alive.
    static const GzipRecords records = [] {
        Ref<ObjectFields> header = declareHeader();
        Ref<ObjectFields> extra = declareExtra();
        header->registerTypeRecord();
        extra->registerTypeRecord();
        return GzipRecords{header.get(), extra.get()};
    }();
    return records;
}

} // namespace olv::archives
