/*
 * Answers the view action for a binary file in one of two ways. Kinds with an entry in the
 * definition map get an ObjectBinaryFile laid over the bytes by a declared field list; the others
 * go to the viewer class that a table names for them. The map is filled from the JPEG record
 * alone, and both the check and the creation look it up by the file's type code under one lock.
 * Creation relies on an entry that the check has found or just made, so the check comes first.
 */
#include "app/actions/ObjectDefinition.h"

#include "workspace/DataFile.h"

#include "platform/runtime/Namespace.h"
#include "platform/runtime/ObjectBinaryFile.h"
#include "platform/runtime/RecordTypes.h"

namespace olv::app {

void ObjectDefinition::declareFields(ObjectFields& fields)
{
    fields.addInteger("m_type", &ObjectDefinition::m_type);
    fields.addObject("m_fields", "ObjectFields", &ObjectDefinition::m_fields);
    fields.addBoolean("m_swap", &ObjectDefinition::m_swap);
}

DefinitionReader::DefinitionReader(JpegRecordNames names) : m_names(names)
{
    // No lock is needed here, as no other thread can reach the object while it is being
    // constructed.
    lookUpJpeg(true);
}

void DefinitionReader::lookUpJpeg(bool declare)
{
    // Gives null when the namespace is missing, the name is unknown or the type found is not a
    // TypeRecord. It is run again after the reader is made, since the record may exist only from
    // then on.
    auto find = [this]() -> ObjectFields* {
        Namespace* jpeg = Namespace::getNamespace(m_names.space);
        auto* record = jpeg ? dynamic_cast<TypeRecord*>(jpeg->findType(m_names.record)) : nullptr;
        return record ? record->getDefinition() : nullptr;
    };
    ObjectFields* fields = find();
    if (!fields && declare) {
        // The reader declares its records as its first instance is made; the instance itself
        // is not needed.
        globalRuntime().createObject(m_names.reader);
        fields = find();
    }
    // Without a field list the map stays as it was, so canHandle goes on answering 0 for JPEG.
    if (fields)
        m_definitions[workspace::FileKind::Jpeg] =
            make<ObjectDefinition>(workspace::FileKind::Jpeg, fields, true);
}

int DefinitionReader::canHandle(ActionContext& context)
{
    const auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return 0;
    const workspace::FileKind kind = file->getTypeCode();
    const std::lock_guard lock(m_lock);
    // The flag is set before the lookup, so a failed retry is not repeated for each further JPEG
    // file. The lock is held throughout, and a std::mutex cannot be taken twice by one thread:
    // making the reader must not lead back into this object.
    if (kind == workspace::FileKind::Jpeg && !m_retried && !m_definitions.contains(kind)) {
        m_retried = true;
        lookUpJpeg(true);
    }
    return m_definitions.contains(kind) ? 1 : 0;
}

Ref<Object> DefinitionReader::createObject(ActionContext& context, IByteArray* bytes)
{
    const auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return nullptr;
    Ref<ObjectDefinition> definition;
    {
        const std::lock_guard lock(m_lock);
        auto found = m_definitions.find(file->getTypeCode());
        if (found == m_definitions.end())
            return nullptr;
        // The copied reference keeps the definition alive after the lock is released.
        definition = found->second;
    }
    const Ref<ObjectFields> fields = definition->m_fields.get();
    if (!fields)
        return nullptr;
    return make<ObjectBinaryFile>(file->getFileName(), fields, Ref<IByteArray>(bytes), definition->m_swap);
}

BinaryViewAction::BinaryViewAction(IActionRegistry* registry, JpegRecordNames jpeg)
    : Extends(registry, "view"), m_definitions(jpeg)
{
    using K = workspace::FileKind;
    // Several kinds may share a viewer, as Doc, Xls, Stg and Ssh do. JPEG has no row here and is
    // answered through its definition.
    addTypes({
        {"ViewerGif", {K::Gif}},
        {"ViewerPng", {K::Png}},
        {"ViewerPsd", {K::Psd}},
        {"ViewerStg", {K::Doc, K::Xls, K::Stg, K::Ssh}},
        {"ViewerZip", {K::Zip, K::Jar}},
        {"ViewerCab", {K::Cab}},
        {"ViewerDbx", {K::Dbx}},
        {"ViewerTar", {K::Tar}},
        {"ViewerGzip", {K::Gzip}},
        {"ViewerCLASS", {K::ClassFile}},
    });
}

int BinaryViewAction::canHandle(ActionContext& context)
{
    return m_definitions.canHandle(context) ? 1 : FileActionImpl::canHandle(context);
}

Ref<Object> BinaryViewAction::performOnBytes(ActionContext& context, IByteArray* bytes)
{
    if (m_definitions.canHandle(context))
        return m_definitions.createObject(context, bytes);
    return readWithWorker(context, bytes);
}

void registerObjectDefinitionClasses()
{
    registerClass<ObjectDefinition>();
    registerClass<BinaryViewAction>();
}

} // namespace olv::app

// The header declares these instantiations extern, so they must be made here once for the program
// to link.
template class olv::ClassRecord<olv::app::ObjectDefinition>;
template class olv::ClassRecord<olv::app::BinaryViewAction>;
