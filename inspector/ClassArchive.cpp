/*
 * Turns instances of a class into a table and writes that table to disk. liveInstances finds the
 * objects by walking the class's pool, archiveClass makes the rows from whatever list the caller
 * passes, and saveClassArchive serializes the finished table in memory before the file is touched.
 */
#include "inspector/ClassArchive.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FixedMemory.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/ObjectProps.h"

namespace olv::inspector {

Ref<database::ArchivedTable> archiveClass(const ClassHelper& cls, const std::vector<Object*>& instances)
{
    ObjectFields& fields = cls.getFields();
    auto table = make<database::ArchivedTable>();
    table->setFields(Ref<ObjectFields>(&fields));
    for (Object* instance : instances) {
        // Null entries and instances of another class give no row, so row numbers need not match
        // positions in the list.
        if (!instance || !instance->isKindOf(&cls))
            continue;
        auto values = make<VectorObject>();
        // Each field adds a value, an empty text when it has no access, so that value i of a row
        // belongs to field i.
        for (int i = 0; i < fields.getFieldCount(); ++i) {
            const FieldAccess* access = fields.getField(i)->getAccess();
            Object* held = access ? access->getObject(instance) : nullptr;
            if (held)
                values->add(Ref<Object>(held));
            else
                values->add(make<ObjectString>(access ? access->toText(instance) : String()));
        }
        table->addRow(values);
    }
    return table;
}

void saveClassArchive(const ClassHelper& cls, const std::vector<Object*>& instances, const String& path)
{
    Archive ar(cls.getClassName());
    ar.writeObject(archiveClass(cls, instances).get());
    const std::vector<std::uint8_t> bytes = ar.takeBytes();
    writeFileAtomically(path, bytes);
}

std::vector<Object*> liveInstances(const ClassHelper& cls)
{
    std::vector<Object*> instances;
    FixedMemory* pool = cls.getAllocator();
    if (!pool || !cls.isObject())
        return instances;
    // Held until the return; the list keeps plain pointers and so keeps no object alive
    // afterwards.
    const auto lock = pool->lock();
    for (FixedMemory::MemoryBlock* block = pool->getFirstBlock(); block; block = block->getNext())
        for (int i = block->getFirstUsedIndex(); i >= 0; i = block->getNextUsedIndex(i))
            // The pool serves the objects of exactly this class, and an object starts with its
            // Object part.
            instances.push_back(static_cast<Object*>(block->getElement(i)));
    return instances;
}

} // namespace olv::inspector
