// Turns a method's decoded instructions into statements of the code model. This one keeps the
// interface the reader calls and answers no statements: bodies stay empty, the instructions
// themselves are shown beside the code attribute.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/IntArray.h"
#include "platform/runtime/TokenDictionary.h"

namespace olv::codemodel {
class MethodC;
class ObjectFileC;
} // namespace olv::codemodel

namespace olv::javaclass {

class MethodDecompiler {
public:
    // `jumpTargets` may be none when the code jumps nowhere; nothing is held beyond the call.
    MethodDecompiler(TokenDictionary* dictionary, codemodel::ObjectFileC* file, VectorObject* instructions,
                     const IntArray* jumpTargets, codemodel::MethodC* method)
        : m_dictionary(dictionary), m_file(file), m_instructions(instructions), m_jumpTargets(jumpTargets),
          m_method(method)
    {}

    // The method's statements in order.
    Ref<VectorObject> decompile();

private:
    [[maybe_unused]] TokenDictionary* m_dictionary;
    [[maybe_unused]] codemodel::ObjectFileC* m_file;
    [[maybe_unused]] VectorObject* m_instructions;
    [[maybe_unused]] const IntArray* m_jumpTargets;
    [[maybe_unused]] codemodel::MethodC* m_method;
};

} // namespace olv::javaclass
