#include "codemodel/CodeModelClasses.h"

#include "codemodel/PreprocessorStatements.h"
#include "codemodel/SimpleStatements.h"

#include "parsing/CodeKeywordTables.h"

namespace olv::codemodel {

void registerCodeModel()
{
    parsing::initCodeKeywordTables();
    registerParsedDocumentClasses();

    registerClass<StatementC>();
    registerClass<ExpressionC>();
    registerClass<UnknownExpressionC>();
    registerClass<BlockC>();
    registerClass<UnnamedBlockC>();
    registerClass<NamespaceC>();

    registerClass<EmptyStatementC>();
    registerClass<BlockStartC>();
    registerClass<BlockEndC>();
    registerClass<KeywordStatementC>();
    registerClass<BreakStatementC>();
    registerClass<BreakLabelStatementC>();
    registerClass<ContinueStatementC>();
    registerClass<ContinueLabelStatementC>();
    registerClass<ScopeStatementC>();
    registerClass<LabelStatementC>();
    registerClass<GotoStatementC>();
    registerClass<PackageStatementC>();
    registerClass<ImportStatementC>();
    registerClass<StatementsBlockC>();
    registerClass<StaticBlockC>();
    registerClass<ExternCBlockC>();
    registerClass<AsmBlockC>();
    registerClass<StatementAsm>();

    registerClass<PreprocessorC>();
    registerClass<DefinePre>();
}

} // namespace olv::codemodel
