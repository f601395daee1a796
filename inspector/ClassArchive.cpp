#include "inspector/ClassArchive.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/ObjectProps.h"

namespace olv::inspector {

Ref<database::ArchivedTable> archiveClass(const ClassHelper& cls, const std::vector<Object*>& instances)
{
    ObjectFields& fields = cls.getFields();
    auto table = make<database::ArchivedTable>();
    table->setFields(Ref<ObjectFields>(&fields));
    for (Object* instance : instances) {
        if (!instance || !instance->isKindOf(&cls))
            continue;
        auto values = make<VectorObject>();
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

std::vector<Object*> liveInstances(const ClassHelper&)
{
    return {};
}

} // namespace olv::inspector
