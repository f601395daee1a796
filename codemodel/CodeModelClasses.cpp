#include "codemodel/CodeModelClasses.h"

#include "codemodel/Calls.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Identifiers.h"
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

    registerClass<MethodC>();

    registerClass<VariableC>();
    registerClass<ParametersC>();
    registerClass<TemplateArgumentC>();
    registerClass<TemplateArgumentsC>();
    registerClass<ClassInterfaceC>();
    registerClass<InitStructC>();
    registerClass<UnresolvedObjectC>();

    registerClass<FieldIdentifierC>();
    registerClass<MethodIdentifierC>();
    registerClass<NamespaceIdentifierC>();
    registerClass<IdentifierExpressionC>();
    registerClass<ArrayIdentifierC>();
    registerClass<GlobalIdentifierC>();
    registerClass<PointerIdentifierC>();
    registerClass<ThisIdentifierC>();
    registerClass<SuperIdentifierC>();
    registerClass<ConstantC>();
    registerClass<ConstantIntegerC>();
    registerClass<ConstantDoubleC>();
    registerClass<ConstantIdentifierC>();
    registerClass<ConstantKeywordC>();

    registerClass<CallExpressionC>();
    registerClass<IndirectCallC>();
    registerClass<ThisCallC>();
    registerClass<SuperCallC>();
    registerClass<GlobalCallC>();
    registerClass<MacroC>();
    registerClass<NamespaceCallC>();

    registerClass<DataTypeC>();
    registerClass<TypedefStatementC>();
    registerClass<VariableStatementC>();
    registerClass<VariableInitializerC>();
    registerClass<VariableConstructorC>();
    registerClass<VariableBitfieldC>();
    registerClass<PreprocessorC>();
    registerClass<DefinePre>();
}

} // namespace olv::codemodel
