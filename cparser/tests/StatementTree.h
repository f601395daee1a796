// Parsed statement trees as text: each object as its class name (without the trailing "C")
// and its rendering, a block's children in braces, an "#if" chain with each branch's body in
// brackets. Comments and the file's pool are left out.
#pragma once

#include "GroupedTokens.h"

#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/PreprocessorStatements.h"

#include <string>

namespace olv::cparser::testing {

// Turns "ReturnStatementC" into "ReturnStatement". The length check keeps a name that consists of
// the single letter C from becoming empty.
inline std::string className(const Object* object)
{
    std::string name = object->getClass()->getClassName().str();
    if (name.size() > 1 && name.back() == 'C' && name != "UnknownAsm")
        name.pop_back();
    return name;
}

// Declared ahead because childShapes() and shape() call each other.
inline std::string shape(const Object* object);

inline std::string childShapes(const codemodel::ObjectBlock& block)
{
    std::string s;
    for (int i = 0; i < block.getChildCount(); ++i) {
        const Object* child = block.getChild(i);
        if (asKindOf<codemodel::ObjectComment>(child) || asKindOf<codemodel::ObjectPoolC>(child))
            continue;
        // Added only after the skip above, so an omitted comment or pool leaves no double space.
        if (!s.empty())
            s += ' ';
        s += shape(child);
    }
    return s;
}

// The special forms are tested before the general block form, and whatever is no block becomes a
// leaf in angle brackets. A null object prints as "null", so a gap in the tree shows up in the
// comparison.
inline std::string shape(const Object* object)
{
    using namespace codemodel;
    if (!object)
        return "null";
    const std::string text = object->toString().str();
    // A branch without a body prints empty brackets, as a stray #else does; a define without one
    // prints no brackets at all.
    if (const auto* branch = asKindOf<BlockPre>(object)) {
        std::string s = className(object) + "(" + text + ")";
        if (const auto* define = asKindOf<DefinePre>(object); define && !define->getDefBlock())
            return s;
        return s + "[" + (branch->getDefBlock() ? childShapes(*branch->getDefBlock()) : "") + "]";
    }
    if (const auto* run = asKindOf<ObjectTokenArray>(object)) {
        const TokenDictionary* d = run->getDictionary();
        return "[" + (d ? show(run->getTokens(), *d) : std::string()) + "]";
    }
    const auto* block = asKindOf<ObjectBlock>(object);
    if (!block)
        return "<" + className(object) + (text.empty() ? "" : " " + text) + ">";
    std::string s = className(object);
    // Conditionals are printed from their condition and not from their own text, which is used for
    // the other blocks further down.
    if (asKindOf<ConditionalC>(object)) {
        const auto* conditional = static_cast<const ConditionalC*>(object);
        if (conditional->getCondition())
            s += "(" + conditional->getCondition()->toString().str() + ")";
        // A for loop replaces the text built so far, because its head has three parts. An absent
        // part prints as nothing, so "for (;;) {}" gives "For(;;){}".
        if (const auto* loop = asKindOf<ForLoopC>(object)) {
            // Several declarations stand in a block of their own: "int i = 0, int j = 1".
            std::string init;
            if (const auto* list = asKindOf<ObjectBlock>(loop->getInitStatement()))
                for (int i = 0; i < list->getChildCount(); ++i)
                    init += (i ? ", " : "") + list->getChild(i)->toString().str();
            else if (loop->getInitStatement())
                init = loop->getInitStatement()->toString().str();
            // Returns at once, as its head has a variable and values instead of three parts.
            if (const auto* each = asKindOf<ForEachLoopC>(object))
                return "ForEach(" + init + " : " +
                       (each->getValues() ? each->getValues()->toString().str() : "") + "){" +
                       childShapes(*each) + "}";
            s = "For(" + init + ";" + (loop->getCondition() ? loop->getCondition()->toString().str() : "") +
                ";" + (loop->getEndExpression() ? loop->getEndExpression()->toString().str() : "") + ")";
        }
        if (const auto* handler = asKindOf<CatchC>(object); handler && handler->getVariable())
            s += "(" + handler->getVariable()->toString().str() + ")";
    } else if (!text.empty()) {
        s += "(" + text + ")";
    }
    const std::string children = childShapes(*block);
    // An unclosed block ends in "..." in place of its brace: "if (a) { b;" gives
    // "IfConditional(a){<IdentifierExpression b>...".
    if (block->getState() == ObjectBlock::kStateNotClosed)
        return s + "{" + children + "...";
    return s + "{" + children + "}";
}

// The file's statements, as shape writes them.
inline std::string fileShape(const codemodel::ObjectFileBlock& file)
{
    return childShapes(file);
}

} // namespace olv::cparser::testing
