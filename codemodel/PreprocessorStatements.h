// Preprocessor lines of the C-family code model: PreprocessorC is the base of every "#" line,
// DefinePre a "#define". Viewers tell them apart by class (the code tree hides them on request).
#pragma once

#include "codemodel/Statements.h"

namespace olv::codemodel {

class PreprocessorC : public Extends<PreprocessorC, StatementC> {
public:
    static constexpr const char* s_className = "PreprocessorC";
};

class DefinePre : public Extends<DefinePre, PreprocessorC> {
public:
    static constexpr const char* s_className = "DefinePre";
};

} // namespace olv::codemodel
