// Expression trees of the C-family parser as text with every operation in parentheses, so that
// two trees compare by their grouping: "((a + (b * c)) - d)"; the parentheses the source wrote
// stand as their node renders itself, or are left out for the grouping alone. Member access, indexing and
// calls are written without parentheses of their own, as C writes them; a cast is "((T) x)", a prefix
// operator "(- x)", a postfix one "(x ++)".
#pragma once

#include "GroupedTokens.h"
#include "ResolutionFixture.h"

#include "codemodel/Expressions.h"
#include "codemodel/NewExpressions.h"

#include <string>

namespace olv::cparser::testing {

// `written`: the parentheses the source wrote as a group of their own; without, the grouping alone.
inline std::string tree(const Object* object, bool written = true);

// A type as written; an object type by its class's name.
inline std::string typeText(const TypeBase* type)
{
    if (!type)
        return "?";
    if (const auto* object = asKindOf<TypeObject>(type))
        return object->getClassName().str();
    return type->toString().str();
}

inline std::string argumentList(const ObjectGroup* group, bool written)
{
    std::string s;
    for (int i = 0; group && i < group->size(); ++i)
        s += (i ? ", " : "") + tree(group->get(i), written);
    return s;
}

inline std::string tree(const Object* object, bool written)
{
    using namespace codemodel;
    if (!object)
        return "?";
    const auto text = [](Token op) {
        return operatorText(op).str();
    };
    if (const auto* group = asKindOf<ParenthesesExpressionC>(object); group && !written)
        return tree(group->getExpression(), written);
    if (const auto* reference = asKindOf<ReferenceExpressionC>(object))
        return tree(reference->getLeft(), written) + text(reference->getOperator()) +
               tree(reference->getRight(), written);
    if (const auto* binary = asKindOf<BinaryExpressionC>(object)) {
        const Token op = binary->getOperator();
        if (op.isEmpty())
            return "(" + tree(binary->getLeft(), written) + " " + tree(binary->getRight(), written) + ")";
        if (op.isOperator(parsing::kOpComma))
            return "(" + tree(binary->getLeft(), written) + ", " + tree(binary->getRight(), written) + ")";
        return "(" + tree(binary->getLeft(), written) + " " + text(op) + " " +
               tree(binary->getRight(), written) + ")";
    }
    if (const auto* cast = asKindOf<CastExpressionC>(object))
        return "((" + typeText(cast->getDataType()) + ") " + tree(cast->getExpression(), written) + ")";
    if (const auto* test = asKindOf<InstanceofC>(object))
        return "(" + tree(test->getExpression(), written) + " instanceof " + typeText(test->getDataType()) +
               ")";
    if (const auto* post = asKindOf<PostUnaryExpressionC>(object))
        return "(" + tree(post->getExpression(), written) + " " + text(post->getOperator()) + ")";
    if (const auto* pre = asKindOf<PreUnaryExpressionC>(object))
        return "(" + text(pre->getOperator()) + " " + tree(pre->getExpression(), written) + ")";
    if (const auto* size = asKindOf<SizeofExpressionC>(object))
        return "sizeof(" + tree(size->getExpression(), written) + ")";
    if (const auto* question = asKindOf<QuestionExpressionC>(object))
        return "(" + tree(question->getCondition(), written) + " ? " +
               tree(question->getValueTrue(), written) + " : " + tree(question->getValueFalse(), written) +
               ")";
    if (const auto* element = asKindOf<ArrayElementC>(object)) {
        std::string s = tree(element->getObject(), written);
        for (int i = 0; i < element->getIndexCount(); ++i)
            s += "[" + tree(element->getIndexes()->get(i), written) + "]";
        return s;
    }
    if (const auto* word = asKindOf<UnknownKeywordExpressionC>(object))
        return "(" + word->getDictionary()->toString(word->getKeyword()).str() + " " +
               tree(word->getExpression(), written) + ")";
    if (const auto* init = asKindOf<InitStructC>(object))
        return "{" + argumentList(init->getValues(), written) + "}";
    if (asKindOf<NewExpressionC>(object))
        return static_cast<const StatementC*>(object)->toString().str();
    if (const auto* call = asKindOf<CallExpressionC>(object)) {
        const TokenDictionary* d = call->getDictionary();
        const std::string name = d ? d->toString(call->getNameToken()).str() : "?";
        const std::string global = asKindOf<GlobalCallC>(object) ? "::" : "";
        return global + name + "(" + argumentList(call->getParams(), written) + ")";
    }
    if (const auto* identifier = asKindOf<IdentifierExpressionC>(object))
        return identifier->getName().str();
    if (typeid(*object) == typeid(ExpressionC))
        return "";
    return object->toString().str();
}

// A file and its pool, in which expressions of one language are read.
class ExpressionReader {
public:
    ExpressionReader(std::string_view text, Lang lang) : ExpressionReader(tokenize(text, lang)) {}
    // Reads tokens that a file parse may read as well: each parser keeps its own position.
    explicit ExpressionReader(Ref<TokenizeObject> tokens) : doc(std::move(tokens))
    {
        d = doc->getDictionary();
        file = make<codemodel::ObjectFileC>();
        file->setDictionary(d);
        parser = make<ParserExpressionC>();
        parser->setInput(doc.get());
        parser->setObjectPool(file->getObjectPool());
        parser->pushContainer(file.get());
    }

    Ref<codemodel::ExpressionC> read() { return parser->parseCommaList(); }

    Ref<TokenizeObject> doc;
    TokenDictionary* d = nullptr;
    Ref<codemodel::ObjectFileC> file;
    Ref<ParserExpressionC> parser;
};

} // namespace olv::cparser::testing
