// The handlers of form, user-control and class-module structure: Begin ... End designer blocks,
// BeginProperty groups, the class-module header BEGIN ... END, Object, Attribute, Option and
// Implements lines.
#include "languages/vb/ParserVB.h"

#include "languages/vb/VBCodeModel.h"

#include "codemodel/Methods.h"
#include "parsing/VBDictionaries.h"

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

Ref<Object> ParserVB::parseBegin()
{
    const Token type = nextToken();
    Token name = nextToken();
    if (!name.isEmpty() && isLastTokenFirstOnLine()) {
        ungetTokens(1);
        name = Token();
    }
    const Ref<ClassVB> control = newVBClass(type);
    control->setNameToken(name);
    if (!m_form)
        m_form = control;
    readHead(0, nullptr);
    return control;
}

Ref<Object> ParserVB::parseBeginProperty()
{
    auto group = make<ObjectNamedBlock>();
    group->setDictionary(getDictionary());
    group->setNameToken(nextToken());
    const Token rest = readHead(0, nullptr);
    if (!rest.isEmpty())
        group->addChild(newUnknown(rest).get());
    return group;
}

Ref<Object> ParserVB::parseClassHeader()
{
    auto header = make<ClassVB>();
    header->setDictionary(getDictionary());
    header->setDeclarationOnly(false);
    m_form = header;
    return header;
}

Ref<Object> ParserVB::parseObjectLine()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseAttribute()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseOption()
{
    // Option Base 1: arrays declared after it count from 1.
    if (!atStatementEnd() && getDictionary()->getText(nextToken()) == "Base" && !atStatementEnd()) {
        const Token base = nextToken();
        if (base.isNumber())
            m_arrayBase = getDictionary()->getIntValue(base) == 1 ? 1 : 0;
    }
    return unknownStatement();
}

Ref<Object> ParserVB::parseImplements()
{
    return unknownStatement();
}

} // namespace olv::languages
