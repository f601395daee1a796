/*
 * Stores, links and renders the parts of creation expressions. Groups for arguments and array
 * sizes are made when the first element is added, so a null group stands for an empty one. The
 * setParent overrides run the base step first, which hands the dictionary to the type and
 * arguments, and then make this expression the parent of the parts their own class adds. Rendering
 * writes only a head, with "{...}" standing in for a list or initialiser.
 */
#include "codemodel/NewExpressions.h"

#include "parsing/CodeKeywordTables.h"

#include "platform/runtime/DeferredRelease.h"

namespace olv::codemodel {

namespace {

// Sets no parent link on the element. Sizes get theirs later in NewArrayExpressionC::setParent,
// while constructor arguments keep the one they have.
void addTo(Ref<ObjectGroup>& group, ExpressionC* expression)
{
    if (!group)
        group = make<ObjectGroup>();
    group->add(Ref<Object>(expression));
}

} // namespace

NewExpressionC::~NewExpressionC()
{
    // The data type is not handed over here; it is released by its Ref when the members are
    // destroyed.
    releaseDeferred(m_params);
}

void NewExpressionC::addParam(ExpressionC* param)
{
    addTo(m_params, param);
}

void NewExpressionC::writeParts(TextParts& parts) const
{
    parts.text(parsing::getKeywordText(parsing::kKwNew));
    if (m_dataType)
        parts.text(" ").object(m_dataType.get());
}

void NewExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    ExpressionC::setParent(parent, dictionary);
    setTypeDictionary(m_dataType.get(), dictionary);
    setDictionaryOfAll(m_params.get(), dictionary);
}

void NewExpressionC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_dataType", "TypeBase", &NewExpressionC::m_dataType);
    fields.addObject("m_params", "Object", &NewExpressionC::m_params);
}

NewClassExpressionC::~NewClassExpressionC()
{
    releaseDeferred(m_constructor);
    releaseDeferred(m_body);
    releaseDeferred(m_list);
}

void NewClassExpressionC::setList(ExpressionC* list)
{
    m_list = list;
    // The list is linked at once, whereas the constructor call and the body wait for setParent. A
    // null list just clears the member.
    if (list)
        list->linkParent(this);
}

void NewClassExpressionC::writeParts(TextParts& parts) const
{
    // The base version is not called, so a data type set on this expression is not written; the
    // constructor call's text takes its place.
    parts.text(parsing::getKeywordText(parsing::kKwNew));
    if (m_constructor)
        parts.text(" ").object(m_constructor.get());
    if (m_list)
        parts.text(" {...}");
}

Ref<VectorObject> NewClassExpressionC::getChildren()
{
    return m_body ? m_body->getChildren() : make<VectorObject>();
}

void NewClassExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    NewExpressionC::setParent(parent, dictionary);
    passParent(m_body.get(), this, dictionary);
    passParent(m_constructor.get(), this, dictionary);
    passParent(m_list.get(), this, dictionary);
}

void NewClassExpressionC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_constructor", "CallExpressionC", &NewClassExpressionC::m_constructor);
    fields.addObject("m_body", "BlockC", &NewClassExpressionC::m_body);
    fields.addObject("m_list", "ExpressionC", &NewClassExpressionC::m_list);
    fields.addBoolean("m_withoutArguments", &NewClassExpressionC::m_withoutArguments);
}

NewArrayExpressionC::~NewArrayExpressionC()
{
    releaseDeferred(m_arrays);
    releaseDeferred(m_initStruct);
}

void NewArrayExpressionC::addArray(ExpressionC* size)
{
    addTo(m_arrays, size);
}

void NewArrayExpressionC::setInitStruct(Object* init)
{
    m_initStruct = init;
    // The initialiser may be any Object, but only an ObjectTokenized has a parent to link; others
    // are just held.
    if (auto* t = asKindOf<ObjectTokenized>(init))
        t->linkParent(this);
}

void NewArrayExpressionC::writeParts(TextParts& parts) const
{
    NewExpressionC::writeParts(parts);
    // The initialiser is tested first and ends the method, so sizes held beside it stay unwritten.
    // With neither, an array of int gives just "new int".
    if (m_initStruct) {
        parts.text(" {...}");
        return;
    }
    if (!m_arrays)
        return;
    for (const Ref<Object>& size : m_arrays->items())
        parts.text("[").object(size.get()).text("]");
}

void NewArrayExpressionC::setParent(ObjectTokenized* parent, TokenDictionary* dictionary)
{
    NewExpressionC::setParent(parent, dictionary);
    passParent(m_initStruct.get(), this, dictionary);
    setParentOfAll(m_arrays.get(), this, dictionary);
}

void NewArrayExpressionC::declareFields(ObjectFields& fields)
{
    fields.addObject("m_arrays", "Object", &NewArrayExpressionC::m_arrays);
    fields.addObject("m_initStruct", "Object", &NewArrayExpressionC::m_initStruct);
}

} // namespace olv::codemodel

// These definitions pair with the extern template lines of the header, which keep other units from
// instantiating the records themselves. A class declared there needs its line here as well.
template class olv::ClassRecord<olv::codemodel::NewExpressionC>;
template class olv::ClassRecord<olv::codemodel::NewObjectExpressionC>;
template class olv::ClassRecord<olv::codemodel::NewClassExpressionC>;
template class olv::ClassRecord<olv::codemodel::NewArrayExpressionC>;
