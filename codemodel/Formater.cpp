/*
 * Runs a printer over whatever a format command hands in: one parsed block, a collection whose
 * children print one after another into the same stream, or a single object. The version without a
 * step supplies the plain one, so both take the same path.
 */
#include "codemodel/Formater.h"

#include "codemodel/FormaterCpp.h"

#include "codemodel/ParsedDocumentTree.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/Collections.h"

namespace olv::codemodel {

bool formatObjects(OutputStream* out, Object* object, Formater* formatter)
{
    FormatStep plain;
    return formatObjects(plain, formatter, object, out);
}

bool FormatStep::step(Formater* formatter, Object* object, OutputStream* out)
{
    return formatter && formatter->format(object, out);
}

bool formatObjects(FormatStep& step, Formater* formatter, Object* object, OutputStream* out)
{
    if (!formatter || !object || !out)
        return false;
    // Tested before the collections, so that a block prints whole and is not taken apart into its
    // children.
    if (asKindOf<ObjectBlock>(object)) {
        WaitCursor busy;
        return step.step(formatter, object, out);
    }
    // A selection of several objects comes as a plain vector.
    auto* selection = asKindOf<VectorObject>(object);
    auto* collection = asKindOf<ObjectCollection>(object);
    if (selection || collection) {
        WaitCursor busy;
        const Ref<VectorObject> children =
            selection ? Ref<VectorObject>(selection) : collection->getChildren();
        // A collection without a children vector has nothing to print and counts as success.
        if (children)
            for (const Ref<Object>& child : *children)
                if (!step.step(formatter, child.get(), out))
                    return false;
        return true;
    }
    return step.step(formatter, object, out);
}

void registerFormaterClasses()
{
    registerClass<Formater>();
    registerClass<FormaterCode>();
    registerClass<FormaterJava>();
    registerClass<FormaterCpp>();
}

} // namespace olv::codemodel

// The header declares this instantiation extern, so it has to be defined here.
template class olv::ClassRecord<olv::codemodel::Formater>;
