/*
 * Checks the class-file magic, appends the header and constant pool to a tree, walks the pool to
 * find where it ends, then appends the class record from there. The steps share m_position, so
 * their order matters: the class can only be read once the pool has been skipped.
 */
#include "javaclass/ViewerCLASS.h"

#include "javaclass/ClassFileRecords.h"
#include "platform/runtime/Throwable.h"

namespace olv::javaclass {

namespace {

constexpr std::uint32_t kMagic = 0xCAFEBABE;
constexpr int kHeaderSize = 10;

} // namespace

ViewerCLASS::ViewerCLASS()
{
    registerClassFileRecords();
    setBigEndian(true);
}

Ref<Object> ViewerCLASS::parse(const String& name)
{
    m_position = 0;
    if (m_size < 4 || getDwordAt(0) != kMagic)
        return nullptr;
    auto tree = make<ObjectByteArray>();
    tree->init(name, Ref<IByteArray>(m_source.get()));
    appendRecord(*tree, classFileRecord(ClassFileRecord::JavaClass_File));
    advance(kHeaderSize);
    skipConstantPool();
    advance(static_cast<std::uint64_t>(appendRecord(*tree, classFileRecord(ClassFileRecord::Class))));
    m_result = tree;
    return tree;
}

int ViewerCLASS::appendRecord(ObjectByteArray& node, ObjectFields* record)
{
    return ObjectProperties::appendObjectFields(&node, record, recordData());
}

void ViewerCLASS::skipConstantPool()
{
    const std::uint32_t count = getWordAt(8);
    // The count at offset 8 is one more than the highest index, so slots run from 1; a long or
    // double takes two. With count 5, entries at 1 (a long), 3 and 4 end the walk.
    for (std::uint32_t slot = 1; slot < count;) {
        const int at = m_position;
        const std::uint8_t tag = getByteAt(at);
        const int size = constantEntrySize(tag, tag == CONSTANT_Utf8 ? getWordAt(at + 1) : 0);
        if (size == 0)
            throw EFormat(
                String::format("constant pool: unknown tag %u at offset 0x%x (entry %u)", tag, at, slot));
        checkRead(at, static_cast<std::uint32_t>(size));
        advance(static_cast<std::uint64_t>(size));
        slot += isTwoSlotConstant(tag) ? 2 : 1;
    }
}

} // namespace olv::javaclass

template class olv::ClassRecord<olv::javaclass::ViewerCLASS>;
