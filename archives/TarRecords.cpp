/*
 * Declares the 512-byte tar header as a record type and registers it on the first call, after
 * which the same pointer is returned. The numeric fields share one small helper, because they
 * differ only in name, width and offset.
 */
#include "archives/TarRecords.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/RecordDeclarations.h"
#include "platform/runtime/RecordTypes.h"

namespace olv::archives {

namespace {

Ref<ObjectFields> declareFileHeader()
{
    auto f = newRecord("Tar", "FileHeader", 512);
    const auto octal = [&](const char* name, int width, int offset) {
        f->addField(name, make<TypeAsciiOctal>(width), offset);
    };
    f->addArray("name", "char", 100, 0);
    octal("mode", 8, 100);
    octal("uid", 8, 108);
    octal("gid", 8, 116);
    octal("size", 12, 124);
    octal("mtime", 12, 136);
    octal("chksum", 8, 148);
    f->addByte("typeflag", 156);
    f->addArray("linkname", "char", 100, 157);
    f->addArray("magic", "char", 6, 257);
    f->addWord("version", 263);
    f->addArray("uname", "char", 32, 265);
    f->addArray("gname", "char", 32, 297);
    octal("devmajor", 8, 329);
    octal("devminor", 8, 337);
    f->addArray("prefix", "char", 155, 345);
    // The prefix ends at 345 + 155 = 500, and these 12 bytes fill the block to 512.
    f->addArray("unknown", "char", 12, 500);
    return f;
}

} // namespace

ObjectFields* tarFileHeaderRecord()
{
    // Made once per process; the namespace keeps the declaration alive.
    static ObjectFields* const record = [] {
        Ref<ObjectFields> header = declareFileHeader();
        // Has to come before the return: the local reference ends with the lambda, and the result
        // is a plain pointer.
        header->registerTypeRecord();
        return header.get();
    }();
    return record;
}

} // namespace olv::archives
