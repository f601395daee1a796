// FormaterCpp: prints a code-model tree as C++ source. It shares the Java printer's layout
// options and its rules for statements, expressions and conditionals; classes print as a
// declaration with access sections followed by their out-of-class definitions, imports become
// include lines, and a class read from Java gets the object runtime's interface-map macros.
#pragma once

#include "codemodel/FormaterJava.h"

#include "platform/runtime/HashTable.h"
#include "platform/runtime/TokenizeObject.h"

#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace olv::codemodel {

class NamespaceC;
class PreprocessorC;
class ExpressionLinesC;
class UnknownExpressionC;
class TypedefStatementC;
class VariableConstructorC;
class VariableBitfieldC;

class FormaterCpp : public Extends<FormaterCpp, FormaterJava> {
public:
    static constexpr const char* s_className = "FormaterCpp";

    // When set, each interface is followed by the macros that forward its methods.
    bool getWriteInterfaceMacros() const { return m_writeInterfaceMacros != 0; }
    void setWriteInterfaceMacros(bool on) { m_writeInterfaceMacros = on ? 1 : 0; }

    // Whether the dictionary is a Java one: it knows "super" as a keyword.
    static bool isJavaDictionary(const TokenDictionary* dictionary);
    // "Rectangle" → "RectangleOb", the runtime's long and char names → "jlong" and "jchar".
    static String mapTypeName(const String& name);
    // Whether a class type read from Java is held by pointer: all but Color, SystemColor and void.
    static bool isObjectTypeName(const String& name);

    bool format(Object* object, OutputStream* out) override;
    void formatObject(Object* object) override;

    void formatType(const TypeBase* type) override;
    void formatField(const VariableC* field) override;
    void formatParameter(const VariableC* parameter) override;
    void formatMethodDeclaration(const MethodC* method) override;
    void formatMethodSignature(const MethodC* method) override;
    void formatMethod(MethodC* method) override;
    void formatClass(ClassC* c) override;
    void formatInterface(InterfaceC* interface) override;
    void formatCall(CallExpressionC* call) override;
    // A static member's definition after its class, with its initial value when it has one.
    void formatStaticDefinition(const VariableC* variable, ExpressionC* value);
    void formatTypedef(const TypedefStatementC* statement);
    // The macros that declare the interface's reference and forward its methods to an object.
    void formatInterfaceMacros(const InterfaceC* interface);
    void formatForwardingCall(const MethodC* method, bool terminate);

    // The class names from the outermost enclosing class down to `ns`, joined by "::".
    static String qualifiedName(const NamespaceC* ns);

protected:
    // A static member reached from within its class needs no qualification, as written.
    void formatExpressionNow(ExpressionC* expression, bool parenthesize, bool inlineLists) override;
    int constKeyword() const override;
    // The members' names and their argument lists in parentheses, as written.
    String initializersText(const MethodC* method) const override;
    String staticMemberSeparator() const override { return "::"; }
    bool qualifiesStaticMembers() const override { return true; }
    String creationTypeName(const String& name) const override { return name; }
    void writeDeclaration(const VariableC* variable) override;
    std::vector<Ref<Object>> conditionalBody(ConditionalC* conditional) override;
    void writeTypedName(const TypeBase* type, const String& name) override;
    // The declarator holds the dimensions in C and C++.
    void writeVariableTypeAndName(const VariableC* variable) override;
    void writeFurtherDeclarator(const VariableC* variable) override;

private:
    // The printers of a model read from C or C++ source (FormaterCppWritten.cpp): what the
    // source wrote, in its order, so that the print compiles to the same program. A class
    // keeps its members, labels and in-class bodies where they stood; a method its specifiers;
    // a directive its words and a macro its body's tokens.
    static bool isWritten(const ObjectBlock* block);
    void formatWrittenClass(ClassC* c);
    void formatWrittenMember(Object* member, Object* next);
    void formatWrittenMethod(MethodC* method);
    void formatWrittenSignature(const MethodC* method);
    // The tokens as written, the preprocessor lines among them (as the C-family parser groups
    // them) each on a line of its own; `words` writes each run of the others' text, told
    // whether the run starts the tokens; `spaced` lays each run out as a declaration.
    void writeWordsAndLines(const TokenDictionary* d, std::span<const Token> tokens,
                            const std::function<void(const String&, bool)>& words, bool spaced = false);
    // A parameter list as written, each preprocessor line in it on its own.
    void formatWrittenParameters(const UnknownExpressionC* list);
    void formatWrittenTemplateHead(const TemplateArgumentsC* arguments, const TokenDictionary* dictionary);
    void formatWrittenDefine(const DefinePre* define);
    void formatWrittenDirective(const PreprocessorC* directive);
    void formatWrittenTypedef(const TypedefStatementC* statement);
    void formatWrittenEnum(const EnumC* enumeration);
    // A brace list with conditional lines among its values: each line on its own, a comma
    // after every value but the last (and after the last where the source wrote one).
    void formatWrittenListWithLines(InitStructC* list);
    // An operand with preprocessor lines before or after it, each on its own line.
    void formatExpressionLines(ExpressionLinesC* lined, bool parenthesize, bool inlineLists);
    void thenLines(const ObjectGroup* lines);
    // A preprocessor line among an expression's or an enum's values.
    void thenLineAmongValues(Object* line);
    // Whether an operand holds such lines somewhere inside.
    bool holdsLines(const ExpressionC* expression);
    void writeSpecifier(bool on, const char* word);

    // A variable with its storage words, declarator and initial value.
    void formatWrittenBitfield(VariableBitfieldC* bits);
    void formatWrittenVariable(VariableStatementC* statement);
    // A variable and its initial value; then "," when the object after it is a further
    // declarator of the same declaration, else ";".
    void formatWrittenDeclaration(const VariableC* variable, ExpressionC* value, Object* next);
    // A variable constructed from arguments ("T a(1)"), then "," or ";" as for a declaration.
    void formatWrittenConstructed(VariableConstructorC* constructed);
    // After a struct's or enum's "}": when declarators follow it, a blank and true.
    bool openDeclarators(bool joined);
    // ", " for the further declarator that follows, else ";" and the end of the line.
    void endDeclaration(bool furtherDeclarators);
    // Whether the object is a typedef's further name read from text ("*PA" of "typedef A, *PA;").
    static bool furtherTypedefName(const Object* next);
    // A declarator's own stars and reference mark ("*" of "int a, *b").
    void writeDeclaratorStars(const TypeBase* type);
    // extern, static, const and volatile where the variable has them.
    void writeStorageWords(const VariableC* variable);
    // The name, or the parenthesised declarator it was written in ("(*cb)").
    String declaratorOf(const VariableC* variable) const;
    // The name as the method's place needs it: qualified by its class or namespace unless it
    // stands inside that block.
    String writtenMethodName(const MethodC* method) const;

    // mapTypeName for a model read from Java or built without source; a C or C++ source's
    // "char" and "long" keep their names.
    String runtimeTypeName(const String& name) const;
    // The type without its array suffixes, the name, then the suffixes: C++ declarator order.
    void formatDeclarator(const TypeBase* type, const String& name);
    void writeArraySuffixes(const TypeBase* type);
    void formatTypeName(const TypeBase* type);
    void writeScopeLabel(int scope, int& running);
    void formatClassHead(ClassC* c, bool javaOrigin);
    // ": B, virtual public C<T>": the bases after the first, each with what was written before it.
    void writeFurtherBases(const ClassC* c, bool first);
    // A base's access keyword (none when unwritten) and "virtual", in the order written.
    void writeBaseSpecifiers(int access, bool isVirtual, bool accessBeforeVirtual);
    // A preprocessor line at column 0, never wrapped: a line continuation would need its "\".
    void writeDirectiveLine(const String& head, const String& rest);
    void formatClassBody(ClassC* c, bool javaOrigin);
    // The definitions of the class and of the classes nested in it, then their interface maps.
    void formatDefinitions(ClassC* c);
    void formatInterfaceMap(const ClassC* c);

    // One walk over the object into the stream, from a fresh state.
    bool printOnce(Object* object, OutputStream* out);
    // Declarations kept as written (FormaterCppAsWritten.cpp): prints, reads each print
    // against the source, and where the two part inside a function or class with preprocessor
    // lines among its own, prints that one's source lines as they stand and tries again.
    bool formatWithDeclarationsAsWritten(Object* object, OutputStream* out, const TokenizeObject& source);
    // Marks the innermost function or class holding the 0-based line; false when there is none
    // with preprocessor lines, or it is marked already.
    bool keepAsWritten(Object* root, int line);
    // Marks the run of siblings around the conditional chain at `chain` that share its lines;
    // false when there is none to mark.
    bool keepRunAsWritten(const std::vector<Object*>& siblings, std::size_t chain);
    // Writes a marked declaration's source lines; false for any other object.
    bool formatAsWritten(const Object* object);
    // The source's lines as written, line ends and carriage returns aside.
    static std::vector<std::string> sourceLines(const TokenizeObject& source);

    std::uint8_t m_writeInterfaceMacros = 0;
    // Set while printing a model whose dictionary is a C-family source's other than Java's.
    bool m_sourceTypeNames = false;
    // Set while printing a model read from C or C++ text: it prints as the text was written.
    bool m_readFromText = false;
    // A declaration ended with ", " for the declarator that follows it.
    bool m_declarationOpen = false;
    // Set while printing a member's definition outside its class: its name takes the class's.
    bool m_qualifyDeclarator = false;
    // The dictionary of the object printed: variables keep tokens but no dictionary of their own.
    Ref<TokenDictionary> m_dictionary;
    // Code blocks shared by conditionals, printed once: keyed and valued by the block itself.
    Ref<HashTable> m_printedBlocks;
    // The classes and namespaces whose members the text being printed names without a
    // qualifier: the bodies and definitions of a model read from source being printed.
    std::vector<const NamespaceC*> m_scopes;
    // holdsLines's answers, by expression.
    std::unordered_map<const ExpressionC*, bool> m_holdsLines;
    // The declarations printed as their source lines (by the first line each prints from),
    // and those lines, while a print runs.
    std::unordered_map<const Object*, std::pair<int, int>> m_declarationsAsWritten;
    std::vector<std::string> m_sourceLines;
    // How many class bodies are open: a nested class leaves its definitions to the outermost.
    int m_classDepth = 0;
    // Set while a preprocessor line among values prints: no comment rows print after it.
    int m_linesAmongValues = 0;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::FormaterCpp>;
