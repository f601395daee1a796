/*
 * Builds the class registry for the whole code model in one pass, and a second entry point adds
 * the printers on top. The keyword tables are filled first, then the parsed document classes go
 * in, then statements, expressions and the node kinds built on them. Most classes are entered one
 * by one, while four groups come in through a function of their own, called at a fixed place in
 * the sequence. The sequence itself carries the rule to keep: a derived class stands below the
 * class it extends.
 */
#include "codemodel/CodeModelClasses.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/DataTypes.h"
#include "codemodel/Expressions.h"
#include "codemodel/Formater.h"
#include "codemodel/Identifiers.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/LambdaExpressions.h"
#include "codemodel/Methods.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/PreprocessorStatements.h"
#include "codemodel/SimpleStatements.h"
#include "codemodel/StackObject.h"

#include "parsing/CodeKeywordTables.h"

namespace olv::codemodel {

// To add a node class, place its line below that of its base. TryWithResourcesC, for instance,
// extends TryC and therefore follows it. The blank lines merely group related kinds, so a class
// may sit outside its natural group when its base is registered later.
void registerCodeModel()
{
    // The getKeyword methods of the conditional nodes take their text from the keyword tables, so
    // the tables are set up before any node class is entered.
    parsing::initCodeKeywordTables();
    // Runs ahead of StatementC and ExpressionC, so on the first call nothing registered in here
    // can count on those two being present.
    registerParsedDocumentClasses();

    // The general kinds come first because classes far below build on them: SwitchExpressionC, for
    // one, extends ExpressionC but is entered near the end.
    registerClass<StatementC>();
    registerClass<ExpressionC>();
    registerClass<UnknownExpressionC>();
    registerClass<StackObject>();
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
    registerClass<OperatorMethodC>();
    registerClass<TemplateMethodC>();
    registerClass<EnumC>();
    // A whole group enters at this point, after methods and enums and ahead of VariableC. Moving
    // the call moves the entire group in the order.
    registerClassClasses();

    registerClass<VariableC>();
    registerClass<ParametersC>();
    registerClass<TemplateArgumentC>();
    registerClass<TemplateArgumentsC>();
    registerClass<ClassInterfaceC>();
    registerClass<InitStructC>();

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
    registerClass<ConstantTextC>();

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

    registerClass<ConstantExpressionC>();
    registerClass<ArrayElementC>();
    registerClass<ObjectIdentifierC>();
    registerClass<ClassExpressionC>();
    registerClass<UnaryExpressionC>();
    registerClass<OperatorExpressionC>();
    registerClass<PreUnaryExpressionC>();
    registerClass<PostUnaryExpressionC>();
    registerClass<DataTypeExpressionC>();
    registerClass<InstanceofC>();
    registerClass<CastExpressionC>();
    registerClass<SizeofExpressionC>();
    registerClass<ParenthesesExpressionC>();
    registerClass<ExpressionLinesC>();
    registerClass<BinaryExpressionC>();
    registerClass<ReferenceExpressionC>();
    registerClass<LogicalExpressionC>();
    registerClass<ArithmeticExpressionC>();
    registerClass<AssignmentExpressionC>();
    registerClass<QuestionExpressionC>();
    registerClass<ObjectCallC>();
    registerClass<UnknownKeywordExpressionC>();

    registerClass<NewExpressionC>();
    registerClass<NewObjectExpressionC>();
    registerClass<NewClassExpressionC>();
    registerClass<NewArrayExpressionC>();
    registerClass<LambdaBodyC>();
    registerClass<LambdaC>();
    registerClass<KeywordExpressionStatementC>();
    registerClass<ReturnStatementC>();
    registerClass<DeleteStatementC>();
    registerClass<DeleteArrayStatementC>();
    registerClass<ThrowStatementC>();
    registerClass<AssertStatementC>();
    registerClass<YieldStatementC>();
    registerClass<FriendStatementC>();

    // ConditionalC leads its family because loops and catch clauses extend it and inherit its
    // declared fields. SwitchC likewise precedes SwitchExpressionC, which holds one in a field
    // declared by that class name.
    registerClass<ConditionalC>();
    registerClass<IfConditionalC>();
    registerClass<ElseConditionalC>();
    registerClass<ElseIfConditionalC>();
    registerClass<ForLoopC>();
    registerClass<ForEachLoopC>();
    registerClass<WhileLoopC>();
    registerClass<DoLoopC>();
    registerClass<SwitchC>();
    registerClass<SwitchExpressionC>();
    registerClass<SwitchCaseC>();
    registerClass<DefaultCaseC>();
    registerClass<TryC>();
    registerClass<TryWithResourcesC>();
    registerClass<FinallyC>();
    registerClass<CatchC>();
    registerClass<UnresolvedObjectC>();
    registerObjectPoolClasses();

    registerPreprocessorClasses();
}

void registerCodeModelAndPrinters()
{
    registerCodeModel();
    // Comes second, so the code model is fully registered before the first printer class is
    // entered.
    registerFormaterClasses();
}

} // namespace olv::codemodel
