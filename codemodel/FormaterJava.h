// FormaterJava: prints a code-model tree as Java source through the writer, with 30 one-byte
// layout options. Keywords and operators come by id from the C-family tables, tokens through
// the objects' dictionaries; kinds it does not lay out itself print their own text.
#pragma once

#include "codemodel/FormaterCode.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace olv {
class TypeBase;
}

namespace olv::codemodel {

class ClassC;
class ConditionalC;
class DefinePre;
class EnumC;
class ExpressionC;
class ImportStatementC;
class InitStructC;
class InterfaceC;
class LambdaExpressionC;
class MethodC;
class NewExpressionC;
class ObjectBlock;
class TemplateArgumentsC;
class VariableC;
class VariableInitializerC;
class VariableStatementC;
class CallExpressionC;

class FormaterJava : public Extends<FormaterJava, FormaterCode> {
public:
    static constexpr const char* s_className = "FormaterJava";

    enum Option : int {
        spaceAfterParamOpen,
        spareOption1,
        spaceAfterParamComma,
        spareOption3,
        spaceBeforeParamList,
        breakAfterTemplateHeader,
        spaceBeforeTemplateComma,
        spaceBeforeTemplateArgument,
        spaceBeforeFirstTemplateArgument,
        spaceBeforeTemplateClose,
        spareOption10,
        spareOption11,
        classBraceOnNewLine,
        spaceBeforeClassBrace,
        spareOption14,
        blockBraceOnNewLine,
        spaceBeforeBlockBrace,
        conditionalBraceOnNewLine,
        alwaysBraceConditional,
        spaceAfterConditionalKeyword,
        spareOption20,
        spareOption21,
        spaceBeforeConditionalBrace,
        methodBraceOnNewLine,
        blankLineBeforeMethod,
        breakBeforeInitializers,
        spaceAroundInitializerColon,
        indentInitializers,
        spaceBeforeMethodBrace,
        indentDefineBody,
        kOptionCount
    };

    FormaterJava();

    bool getOption(Option option) const { return m_options[option] != 0; }
    // The option's name, "spaceAfterParamOpen" and so on; empty outside the table.
    static std::string_view getOptionName(int index);
    // The option of that name; -1 for a name not in the table.
    static int findOption(std::string_view name);

    void formatObject(Object* object) override;

    // The printers. Each writes what comes first and queues the rest; see FormaterCode.
    void formatExpression(ExpressionC* expression, bool parenthesize);
    virtual void formatType(const TypeBase* type);
    virtual void formatField(const VariableC* field);
    void formatEnum(const EnumC* enumeration);
    virtual void formatConditional(ConditionalC* conditional);
    virtual void formatMethodDeclaration(const MethodC* method);
    virtual void formatMethodSignature(const MethodC* method);
    void formatParameters(const MethodC* method);
    virtual void formatParameter(const VariableC* parameter);
    virtual void formatMethod(MethodC* method);
    void formatTemplateHeader(const TemplateArgumentsC* arguments, const TokenDictionary* dictionary);
    virtual void formatInterface(InterfaceC* interface);
    virtual void formatClass(ClassC* c);
    void formatBlock(ObjectBlock* block);
    void formatDefine(DefinePre* define);
    void formatImport(const ImportStatementC* import);
    void formatPreprocessor(const StatementC* directive);
    virtual void formatCall(CallExpressionC* call);
    // "RectangleOb" → "Rectangle", "jlong" and "jchar" → the runtime's long and char names.
    static String mapTypeName(const String& name);
    // The text the type rules write, without separators.
    static String typeText(const TypeBase* type);

    // The hooks where the C++ printer differs. The words of a constant local and of a static
    // member's access ("final" and "." here).
    virtual int constKeyword() const;
    virtual String staticMemberSeparator() const { return "."; }
    // The type name as written in a creation ("new T[3]").
    virtual String creationTypeName(const String& name) const { return mapTypeName(name); }
    // A declaration's type and name, as in a for loop's head.
    virtual void writeDeclaration(const VariableC* variable);
    // The objects a conditional's body holds.
    virtual std::vector<Ref<Object>> conditionalBody(ConditionalC* conditional);

    // Java's access word: public, protected or private for codes 1 to 3, nothing otherwise
    // (package access has no word).
    static String javaScope(int scope);

protected:
    // The type, then the name after a blank.
    virtual void writeTypedName(const TypeBase* type, const String& name);
    void thenExpression(ExpressionC* expression, bool parenthesize, bool inlineLists = false);
    // Prints one expression now; a printer for another language overrides it for its own kinds.
    virtual void formatExpressionNow(ExpressionC* expression, bool parenthesize, bool inlineLists);
    // The arguments separated by ", ", then the closing parenthesis.
    void thenArguments(const ObjectGroup* arguments);
    void formatNew(NewExpressionC* expression, bool inlineLists);
    void formatLambda(LambdaExpressionC* lambda);
    void formatInitStruct(InitStructC* list, bool inlineLists);
    void formatLocalVariable(VariableStatementC* statement);
    void formatBracedBody(const std::vector<Ref<Object>>& objects);
    // The constructor's initializer list; then the braces and statements of a method's body.
    void formatInitializers(const MethodC* method);
    void formatMethodBody(MethodC* method);
    // The initial values of the class's fields: the initializer statements among its children.
    static std::unordered_map<const VariableC*, VariableInitializerC*> fieldInitializers(const ClassC& c);

private:
    void formatClassMembers(ClassC* c);
    void formatEnumConstants(const EnumC* constants);
    void formatExceptions(const MethodC* method);
    void formatBody(ObjectBlock* block, const String& head);
    void writeModifier(bool on, int keyword);

    std::array<std::uint8_t, kOptionCount> m_options{};
};

// Java's reserved words and literals, which name nothing ("_" too, since Java 9).
bool isJavaReservedWord(std::string_view name);

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::FormaterJava>;
