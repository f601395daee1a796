// Decompiles one method's code into the decompiler's statement tree: the code's flow graph, its
// local variables, the operand stack run over each block, the blocks structured into Java
// statements and cleaned up into the loops and conditionals of source, the locals typed.
// Declaring the locals waits for the class, which may still rewrite the body (lambdas,
// switches on strings and enums, enhanced for loops).
#pragma once

#include "javaclass/ClassFileInfo.h"
#include "javaclass/DecompilerIR.h"

#include <memory>

namespace olv::javaclass {

class MethodDecompiler {
public:
    MethodDecompiler(const ClassFileInfo& cls, const MemberInfo& method);

    // The method with its body, or without one for abstract and native methods. Never throws
    // for bad code: what cannot be decompiled stands in the body as comments, counted in the
    // result's problems.
    std::shared_ptr<jir::MethodDecl> decompile();

private:
    void recoverSynchronized(jir::Block& body);

    const ClassFileInfo& m_cls;
    const MemberInfo& m_method;
};

// Moves a constructor's super(...) or this(...) out of labelled blocks to the body's start.
void hoistConstructorCall(jir::Block& body);

// Declares the body's locals and names them apart (the last step of a method's decompiling).
void finishMethod(jir::MethodDecl& method);

} // namespace olv::javaclass
