// DecompiledCWriter: prints a decompiled function as C. The head is the function's return
// type, name and typed parameters; every local, register and call result the statements use is
// declared at the top; the statements follow through the C++ printer, with what only the
// decompiler makes put into C: labels and gotos as "L_" and the hex offset, register-relative
// memory as a pointer access, instructions without a C form as a comment with their
// disassembly line.
#pragma once

#include "codemodel/Methods.h"
#include "codemodel/ParsedDocumentTree.h"

namespace olv::native {

class DecompiledCWriter {
public:
    // The C text of the function whose converted statements `block` holds, lines ended by LF.
    static String write(const codemodel::MethodC& method, codemodel::ObjectBlock& block);
    // The C text of a decompiled function's node (decompiled now) or of its "C++" block; empty
    // for any other object and for a function that has no C.
    static String functionText(Object* object);

    // The name as a C name: every character that cannot stand in one becomes "_", and a name
    // that starts with a digit or is empty gets a leading "_".
    static String cName(const String& name);
    // The C label of a decompiler label or goto target, "L_" and the offset in hex.
    static String labelName(const String& label);
};

} // namespace olv::native
