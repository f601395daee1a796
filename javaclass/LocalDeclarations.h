// Types and declarations of a body's local variables. Without a local variable table a local's
// type comes from its use: the values stored into it, and where it is read (an int slot that
// only takes booleans is a boolean, one that takes chars a char). The ints that stand for
// booleans and chars then read as false, true and 'c' wherever such a value is due. Each
// variable is declared in the innermost block that holds every use, at its first use; a first
// store there becomes the declaration's initialiser.
#pragma once

#include "javaclass/DecompilerIR.h"

#include <memory>
#include <string>
#include <vector>

namespace olv::javaclass {

struct BodyTypes {
    std::string returnType; // descriptor, "V" for void
};

// Settles the types of the variables that have no table entry and writes the ints that stand
// for booleans and chars as such.
void settleTypes(jir::Block& body, const std::vector<std::unique_ptr<jir::Variable>>& variables,
                 const BodyTypes& types);

// Declares every local that is not a parameter, `this` or declared by its statement (catch,
// enhanced for), and renames those whose names a nested scope already declares.
void declareLocals(jir::Block& body, const std::vector<jir::Variable*>& params,
                   const std::vector<std::unique_ptr<jir::Variable>>& variables);

// The value a variable of the type has before any store: 0, 0L, 0.0f, 0.0, false, '\0', null.
jir::ExprP defaultValue(const std::string& type);

// The value as one of the type where it is due: an int 0 or 1 read as a boolean, an int as a
// char, a conditional of such ints as the test itself.
jir::ExprP coerce(const jir::ExprP& value, const std::string& type);

} // namespace olv::javaclass
