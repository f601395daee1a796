// Form, user-control and class-module structure. A form file's first Begin makes the form (or
// user control) the file describes; each nested Begin makes a control class of the enclosing
// class, a field of it named after the control, and an "init" method holding the designer's
// property lines; a BeginProperty group is an "init" method of its own. A class module's
// BEGIN ... END header makes the class, which its VB_Name attribute names. Attribute and Option
// lines of such a file become assignments in the class's "init_static" method.
#include "languages/vb/ParserVB.h"

#include "languages/vb/VBCodeModel.h"

#include "codemodel/Methods.h"
#include "codemodel/ObjectPool.h"
#include "parsing/VBDictionaries.h"

#include "platform/runtime/RecordTypes.h"

#include <climits>

namespace olv::languages {

using namespace parsing;
using namespace codemodel;

namespace {

// Form kinds of a Begin line's type.
constexpr int kFormKind = 1;
constexpr int kControlKind = 2;
constexpr int kUserControlKind = 3;

} // namespace

// A plain name or the member group [VB . name]: Form 1, UserControl 3, anything else 2.
int ParserVB::getVBFormKind(Token type) const
{
    Token name = type;
    if (type.isGroup()) {
        const auto parts = getDictionary()->getGroupTokens(type);
        if (parts.size() != 3 || parts[0] != m_words.vb)
            return kControlKind;
        name = parts[2];
    }
    if (name == m_words.form)
        return kFormKind;
    if (name == m_words.userControl)
        return kUserControlKind;
    return kControlKind;
}

Ref<ClassVB> ParserVB::newVBClass(Token type)
{
    Ref<ClassVB> made;
    switch (getVBFormKind(type)) {
    case kFormKind:
        made = make<FormVB>();
        break;
    case kUserControlKind:
        made = make<UserControlVB>();
        break;
    case kControlKind:
        made = make<ControlVB>();
        break;
    default:
        made = make<ClassVB>();
        break;
    }
    made->setDictionary(getDictionary());
    made->setBaseClass(type);
    made->setDeclarationOnly(false);
    return made;
}

bool ParserVB::isDesignerBlock(const ObjectBlock* block) const
{
    if (asKindOf<ClassVB>(block))
        return true;
    const auto* method = asKindOf<MethodC>(block);
    return method && method->getNameToken() == m_words.init;
}

// "init" and "init_static": public, defined here, the second static.
Ref<MethodC> ParserVB::newInitMethod(bool isStatic)
{
    auto method = newNode<MethodC>();
    method->setNameToken(isStatic ? m_words.initStatic : m_words.init);
    method->setDeclarationOnly(false);
    method->setScope(kScopePublic);
    method->setStatic(isStatic);
    return method;
}

MethodC* ParserVB::getStaticInit()
{
    if (!m_form)
        return nullptr;
    if (MethodC* found = m_form->findMethod(m_words.initStatic))
        return found;
    const Ref<MethodC> method = newInitMethod(true);
    m_form->addChild(method.get());
    return method.get();
}

// Begin type name: the class of the control (a further element of a control array when the
// name is known), and its "init" method, which reads the property lines up to End.
Ref<Object> ParserVB::parseBegin()
{
    ObjectBlock* current = getCurrentContainer();
    ObjectBlock* owner = current;
    if (auto* init = asKindOf<MethodC>(current))
        owner = init->getNamespace() ? static_cast<ObjectBlock*>(init->getNamespace())
                                     : asKindOf<ObjectBlock>(init->getParent());
    const Token type = atStatementEnd() ? Token() : nextToken();
    const Token name = atStatementEnd() ? Token() : nextToken();
    readHead(0, nullptr);
    ObjectPoolC& pool = *m_file->getObjectPool();
    Ref<NamespaceC> control(name.isEmpty() ? nullptr : pool.findNamespace(name));
    if (!control || !asKindOf<ClassVB>(control.get())) {
        const Ref<ClassVB> made = newVBClass(type);
        made->setNameToken(name);
        addEventSource(getDictionary()->getText(name));
        pool.addNamespace(made.get());
        if (owner)
            owner->addChild(made.get());
        if (!m_form)
            m_form = made;
        if (owner && owner != current) {
            // A control is a field of the class that holds it.
            auto field = make<VariableC>();
            field->setName(getDictionary()->toString(name));
            field->setType(newDataType(name, 0).get());
            owner->addChild(field.get());
        }
        control = made;
    }
    const Ref<MethodC> init = newInitMethod(false);
    control->addChild(init.get());
    return init;
}

// After a control's "init" was read: an Index property makes its field an array as long as
// the highest Index + 1.
void ParserVB::noteControlIndex(MethodC* init)
{
    auto* control = asKindOf<ControlVB>(init->getNamespace());
    if (!control)
        return;
    long long index = -1;
    for (int i = 0; i < init->getChildCount(); ++i) {
        const auto* assignment = asKindOf<AssignmentExpressionC>(init->getChild(i));
        const auto* property = assignment ? asKindOf<IdentifierExpressionC>(assignment->getLeft()) : nullptr;
        const auto* value = assignment ? asKindOf<ConstantIntegerC>(assignment->getRight()) : nullptr;
        if (property && value && getDictionary()->getText(property->getNameToken()) == "Index")
            index = value->getValue();
    }
    auto* owner = asKindOf<ClassC>(control->getParent());
    VariableC* field = owner ? owner->getField(control->getNameToken()) : nullptr;
    if (index < 0 || index >= INT_MAX || !field)
        return;
    const auto* array = asKindOf<TypeArray>(field->getType());
    const int length = static_cast<int>(index) + 1;
    if (array && array->getCount() >= length)
        return;
    const Ref<TypeBase> element =
        array ? Ref<TypeBase>(array->getElementType()) : Ref<TypeBase>(field->getType());
    field->setType(make<TypeArray>(element, length));
}

Ref<Object> ParserVB::parseBeginProperty()
{
    const Token name = atStatementEnd() ? Token() : nextToken();
    const Ref<MethodC> init = newInitMethod(false);
    init->setNamespace(m_file->getObjectPool()->getNamespace(name).get());
    // The class id of the group ("{0BE35203-...}") and any index stay as written.
    const Token rest = readHead(0, nullptr);
    if (!rest.isEmpty())
        init->addChild(newUnknown(rest).get());
    return init;
}

Ref<Object> ParserVB::parseClassHeader()
{
    auto header = newNode<ClassVB>();
    header->setDeclarationOnly(false);
    m_form = header;
    m_file->getObjectPool()->addNamespace(header.get());
    getStaticInit();
    return header;
}

Ref<Object> ParserVB::parseObjectLine()
{
    return unknownStatement();
}

// Attribute name = value: an assignment in front of the others in "init_static"; VB_Name names
// the class the file describes.
Ref<Object> ParserVB::parseAttribute()
{
    MethodC* staticInit = getStaticInit();
    const Token name = atStatementEnd() ? Token() : nextToken();
    if (!staticInit || !isName(name) || atStatementEnd() || !nextToken().isOperator(kOpAssign))
        return unknownStatement();
    const Ref<ExpressionC> assignment = parseAssignment(name);
    staticInit->insertChild(0, assignment.get());
    const auto* value = asKindOf<AssignmentExpressionC>(assignment.get());
    const auto* text = value ? asKindOf<ConstantIdentifierC>(value->getRight()) : nullptr;
    if (name == m_words.vbName && text && text->getNameToken().isString() &&
        m_form->getNameToken().isEmpty()) {
        m_form->setNameToken(getDictionary()->stringToIdentifier(text->getNameToken()));
        m_file->getObjectPool()->addNamespace(m_form.get());
    }
    return m_empty;
}

Ref<Object> ParserVB::parseOption()
{
    Token word = atStatementEnd() ? Token() : nextToken();
    // Option Base 1: arrays declared after it count from 1.
    if (getDictionary()->getText(word) == "Base" && !atStatementEnd()) {
        const Token base = peekToken();
        if (base.isNumber())
            m_arrayBase = getDictionary()->getIntValue(base) == 1 ? 1 : 0;
    }
    MethodC* staticInit = getStaticInit();
    if (!staticInit || word.isEmpty())
        return unknownStatement();
    // Option Explicit: the assignment Explicit = True; Option Compare Text: Compare = Text.
    auto assignment = newNode<AssignmentExpressionC>();
    assignment->setLeft(m_file->getObjectPool()->getIdentifier(word).get());
    assignment->setOperator(Token(kOpAssign, Token::kOperator));
    assignment->setRight(atStatementEnd() ? getConstant(Token(kVbTrue, Token::kKeyword)).get()
                                          : parseBinary(Token()).get());
    staticInit->addChild(assignment.get());
    return m_empty;
}

Ref<Object> ParserVB::parseImplements()
{
    // A standard module has no class to implement anything.
    if (!m_form || atStatementEnd())
        return unknownStatement();
    auto entry = newNode<ClassInterfaceC>();
    entry->setNameToken(nextToken());
    addEventSource(getDictionary()->toString(entry->getNameToken()).view());
    m_form->addInterface(entry.get());
    return m_empty;
}

} // namespace olv::languages
