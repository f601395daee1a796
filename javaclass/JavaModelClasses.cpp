/*
 * Gives the code-model nodes of class files their display text. An expression node chooses its
 * text by the runtime class of the object it holds: the kinds with a Java literal form are tried
 * one after another, and what is left prints through its own toString. The helpers in the unnamed
 * namespace quote strings and write floating values for it.
 */
#include "javaclass/JavaModelClasses.h"

#include "codemodel/Classes.h"
#include "javaclass/ClassFileNames.h"
#include "platform/runtime/ObjectStringLiteral.h"
#include "platform/runtime/Values.h"

#include <cmath>

namespace olv::javaclass {

namespace {

// A string constant as Java source writes it, quoted and escaped.
String quoted(std::string_view text)
{
    StringBuffer out;
    out.append('"');
    for (const char c : text) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            // The cast matters where char is signed: a UTF-8 byte from 0x80 up would be negative
            // there and count as a control character. With it such bytes pass through unchanged.
            if (static_cast<unsigned char>(c) < 0x20)
                out.append(String::format("\\u%04x", static_cast<unsigned>(c)));
            else
                out.append(c);
        }
    }
    out.append('"');
    return out.toString();
}

// A floating constant as Java source writes it; the values without digits as expressions.
String floating(double value, const char* suffix)
{
    // The parentheses keep the division a single operand when the text stands inside a larger
    // expression: a float NaN reads (0.0f / 0.0f).
    if (std::isnan(value))
        return String("(0.0") + suffix + " / 0.0" + suffix + ")";
    if (std::isinf(value))
        return String(value > 0 ? "(1.0" : "(-1.0") + suffix + " / 0.0" + suffix + ")";
    return Double::toString(value) + suffix;
}

} // namespace

String JavaAsmBlockC::toString() const
{
    return names::kJavaAsm;
}

String JavaExpressionC::toString() const
{
    // Constants of the pool read as the Java literals they came from.
    const Object* object = getObject();
    if (!object)
        return names::kNull;
    if (const auto* text = asKindOf<ObjectStringLiteral>(object))
        return quoted(text->getString().view());
    if (const auto* value = asKindOf<Long>(object))
        return value->toString() + "L";
    if (const auto* value = asKindOf<Float>(object))
        return floating(static_cast<double>(value->floatValue()), "f");
    if (const auto* value = asKindOf<Double>(object))
        return floating(value->doubleValue(), "");
    if (const auto* cls = asKindOf<codemodel::NamespaceC>(object))
        return cls->getName() + ".class";
    return object->toString();
}

String JavaConditionalC::getKeyword() const
{
    return m_instruction ? m_instruction->toString() : String(names::kNull);
}

} // namespace olv::javaclass

// The header declares these three instantiations extern, so users of the records link against the
// definitions made here.
template class olv::ClassRecord<olv::javaclass::JavaAsmBlockC>;
template class olv::ClassRecord<olv::javaclass::JavaExpressionC>;
template class olv::ClassRecord<olv::javaclass::JavaConditionalC>;
