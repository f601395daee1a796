// The declaration handlers: variables, constants, procedures, record types and enumerations.
#include "languages/vb/ParserVB.h"

#include "languages/vb/VBCodeModel.h"

#include "codemodel/Methods.h"
#include "parsing/VBDictionaries.h"

namespace olv::languages {

using namespace parsing;
using namespace codemodel;

Ref<Object> ParserVB::parseDim()
{
    return parseVariable(Token());
}

Ref<Object> ParserVB::parseWithEvents()
{
    return parseVariable(Token());
}

Ref<Object> ParserVB::parseConstStatement()
{
    return parseConst(Token());
}

Ref<Object> ParserVB::parseReDim()
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseSub()
{
    return parseMethod(Token(), false);
}

Ref<Object> ParserVB::parseFunction()
{
    return parseMethod(Token(), true);
}

Ref<Object> ParserVB::parseEventStatement()
{
    return parseEvent(Token());
}

Ref<Object> ParserVB::parseTypeStatement()
{
    return parseType(Token());
}

Ref<Object> ParserVB::parseEnumStatement()
{
    return parseEnum(Token());
}

Ref<Object> ParserVB::parseDeclareStatement()
{
    return parseDeclare(Token());
}

Ref<Object> ParserVB::parsePropertyStatement()
{
    return parseProperty(Token());
}

Ref<Object> ParserVB::parseVariable(Token)
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseConst(Token)
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseEvent(Token)
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseDeclare(Token)
{
    return unknownStatement();
}

Ref<Object> ParserVB::parseMethod(Token, bool)
{
    auto method = make<MethodC>();
    method->setDictionary(getDictionary());
    method->setDeclarationOnly(false);
    method->setNameToken(nextToken());
    const Token rest = readHead(0, nullptr);
    if (!rest.isEmpty())
        method->addChild(newUnknown(rest).get());
    return method;
}

Ref<Object> ParserVB::parseProperty(Token modifier)
{
    const Token accessor = peekToken();
    if (accessor.isKeyword(kVbGet) || accessor.isKeyword(kVbLet) || accessor.isKeyword(kVbSet))
        nextToken();
    return parseMethod(modifier, accessor.isKeyword(kVbGet));
}

Ref<Object> ParserVB::parseType(Token)
{
    auto record = make<ClassC>();
    record->setDictionary(getDictionary());
    record->setDeclarationOnly(false);
    record->setNameToken(nextToken());
    readHead(0, nullptr);
    return record;
}

Ref<Object> ParserVB::parseEnum(Token)
{
    auto block = make<ObjectNamedBlock>();
    block->setDictionary(getDictionary());
    block->setNameToken(nextToken());
    readHead(0, nullptr);
    return block;
}

} // namespace olv::languages
