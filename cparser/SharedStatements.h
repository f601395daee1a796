// The statements that carry no tokens of their own (";", "{", "}", "return;", "break;",
// "continue;"): one object each for the whole process, made on first use (thread-safely) and
// placed wherever the statement occurs. They take no parent and no dictionary, so two parses
// on two threads never write to them and no tree links into another.
#pragma once

#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/SimpleStatements.h"

namespace olv::cparser {

codemodel::EmptyStatementC* sharedEmptyStatement();
codemodel::BlockStartC* sharedBlockStart();
codemodel::BlockEndC* sharedBlockEnd();
codemodel::ReturnStatementC* sharedReturn();
codemodel::BreakStatementC* sharedBreak();
codemodel::ContinueStatementC* sharedContinue();

} // namespace olv::cparser
