// Binary formats described by a declared record type instead of a reader of their own, and
// "view", which shows a binary file as a tree of records: through such a definition when its
// kind has one, else through the viewer reader of its kind.
#pragma once

#include "app/actions/FileActions.h"

#include "platform/runtime/ObjectFields.h"

#include <mutex>
#include <unordered_map>

namespace olv::app {

// Binds a file kind to the record type that describes its files.
class ObjectDefinition : public Extends<ObjectDefinition, DataObject> {
public:
    static constexpr const char* s_className = "ObjectDefinition";
    ObjectDefinition() = default;
    ObjectDefinition(workspace::FileKind kind, ObjectFields* fields, bool swap)
        : m_type(workspace::kindId(kind)), m_fields(fields), m_swap(swap)
    {}

    static void declareFields(ObjectFields& fields);

    // The file kind's number, as the saved record holds it.
    int m_type = 0;
    // The record type lives in its namespace for the process; the definition only points at it.
    Weak<ObjectFields> m_fields;
    bool m_swap = false;
};

// The definitions of the "view" action by kind. The JPEG record "JpegFile" of namespace "Jpeg"
// is declared by the JPEG reader when its first instance is made, so when it is missing one
// "ParserJpeg" is made to declare it, once at construction and once more at the first JPEG
// asked about.
// Where the JPEG record is looked for, and the class that declares it: the program's are the
// defaults, and a test names ones that no process holds.
struct JpegRecordNames {
    const char* reader = "ParserJpeg";
    const char* space = "Jpeg";
    const char* record = "JpegFile";
};

class DefinitionReader {
public:
    explicit DefinitionReader(JpegRecordNames names = JpegRecordNames());
    // 1 when the file's kind has a definition.
    int canHandle(ActionContext& context);
    // A new ObjectBinaryFile named after the file over its bytes; none without a definition.
    Ref<Object> createObject(ActionContext& context, IByteArray* bytes);

private:
    // Enters the JPEG definition when the record exists, declaring it first when asked to.
    void lookUpJpeg(bool declare);

    JpegRecordNames m_names;
    std::mutex m_lock;
    std::unordered_map<workspace::FileKind, Ref<ObjectDefinition>> m_definitions;
    bool m_retried = false;
};

// "view": a binary file as a tree of records.
class BinaryViewAction : public Extends<BinaryViewAction, BinaryParseAction> {
public:
    static constexpr const char* s_className = "BinaryViewAction";
    explicit BinaryViewAction(IActionRegistry* registry, JpegRecordNames jpeg = JpegRecordNames());
    int canHandle(ActionContext& context) override;
    Ref<Object> performOnBytes(ActionContext& context, IByteArray* bytes) override;

private:
    DefinitionReader m_definitions;
};

// Registers ObjectDefinition and the view action's class with the runtime.
void registerObjectDefinitionClasses();

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::ObjectDefinition>;
extern template class olv::ClassRecord<olv::app::BinaryViewAction>;
