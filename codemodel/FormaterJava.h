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
class NamespaceC;
class ObjectTokenized;
class ConditionalC;
class DefinePre;
class EnumC;
class ExpressionC;
class ImportStatementC;
class InitStructC;
class InterfaceC;
class LambdaC;
class MethodC;
class NewExpressionC;
class ObjectBlock;
class TemplateArgumentsC;
class VariableC;
class VariableInitializerC;
class VariableStatementC;
class CallExpressionC;
class BlockC;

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
    // The constants of a Java enum as its body lists them; a ";" after the last when members
    // follow.
    void formatEnumConstants(EnumC* values, bool membersFollow);
    virtual void formatConditional(ConditionalC* conditional);
    virtual void formatMethodDeclaration(const MethodC* method);
    virtual void formatMethodSignature(const MethodC* method);
    void formatParameters(const MethodC* method);
    // A generic method's type parameters, "<K, V>"; nothing for another method.
    void writeTypeParameters(const MethodC* method);
    virtual void formatParameter(const VariableC* parameter);
    virtual void formatMethod(MethodC* method);
    void formatTemplateHeader(const TemplateArgumentsC* arguments, const TokenDictionary* dictionary);
    virtual void formatInterface(InterfaceC* interface);
    void writePermits(const ClassC& c);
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
    // The type's name as the source wrote it: an unresolved class keeps its own name.
    static String writtenName(const TypeBase* type);
    // The variable's name with the dimensions written after it ("b[]"), and its type's text
    // without them.
    static String nameAndDimensions(const VariableC* variable);
    static String typeBeforeName(const VariableC* variable);

    // The hooks where the C++ printer differs. The words of a constant local and of a static
    // member's access ("final" and "." here).
    virtual int constKeyword() const;
    virtual String staticMemberSeparator() const { return "."; }
    // Whether every static member is written with its class in front; Java leaves it off
    // within the member's own class.
    virtual bool qualifiesStaticMembers() const { return false; }
    // The type name as written in a creation ("new T[3]").
    virtual String creationTypeName(const String& name) const { return mapTypeName(name); }
    // A declaration's type and name, as in a for loop's head.
    virtual void writeDeclaration(const VariableC* variable);
    // The objects a conditional's body holds.
    virtual std::vector<Ref<Object>> conditionalBody(ConditionalC* conditional);

    // Java's access word: public, protected or private for codes 1 to 3, nothing otherwise
    // (package access has no word).
    static String javaScope(int scope);

    bool format(Object* object, OutputStream* out) override;

protected:
    // The annotations a declaration keeps (its "other" token), each followed by a blank.
    void writeAnnotations(const TokenDictionary* dictionary, Token other);
    // The type, then the name after a blank.
    virtual void writeTypedName(const TypeBase* type, const String& name);
    // A variable's type and name, its dimensions where the source wrote them.
    virtual void writeVariableTypeAndName(const VariableC* variable);
    // A further declarator of a declaration whose type is written: "j = 1" of "int i = 0, j = 1".
    virtual void writeFurtherDeclarator(const VariableC* variable)
    {
        m_writer.write(nameAndDimensions(variable));
    }
    void thenExpression(ExpressionC* expression, bool parenthesize, bool inlineLists = false);
    // Prints one expression now; a printer for another language overrides it for its own kinds.
    virtual void formatExpressionNow(ExpressionC* expression, bool parenthesize, bool inlineLists);
    // The arguments separated by ", ", then the closing parenthesis.
    void thenArguments(const ObjectGroup* arguments);
    void formatNew(NewExpressionC* expression, bool inlineLists);
    // "(T a, b) -> body": an expression body on the line, a block body's statements indented.
    void formatLambda(LambdaC* lambda);
    // The members of an anonymous class's body.
    void formatAnonymousBody(BlockC* body);
    // " {", what `members` queues one level deeper, then "}" where the expression that holds
    // the body goes on.
    void formatInlineBody(const Action& members);
    void formatInitStruct(InitStructC* list, bool inlineLists);
    void formatLocalVariable(VariableStatementC* statement);
    // One declaration of a for header: its type and name (the name alone for a further one of
    // the same type), then its value.
    void thenLoopDeclaration(VariableStatementC* declaration, bool typed);
    // The annotations and "final" of a variable a header declares (a catch, a for-each loop,
    // a resource), rendered through its holder's dictionary.
    void writeVariableModifiers(const ObjectTokenized* holder, const VariableC* variable);
    // The constructor's initializer list; then the braces and statements of a method's body.
    void formatInitializers(const MethodC* method);
    // The initializer list's text after the ":".
    virtual String initializersText(const MethodC* method) const;
    void formatMethodBody(MethodC* method);
    // Set while printing a model read from source text: its parentheses and braces are the
    // ones written, and the print adds none.
    bool m_asWritten = false;
    // The initial values of the class's fields: the initializer statements among its children.
    static std::unordered_map<const VariableC*, VariableInitializerC*> fieldInitializers(const ClassC& c);

private:
    void formatClassMembers(ClassC* c);
    // A field of the class (its name alone when it is a further declarator), its value, and
    // the ";" or, when the next declarator joins it, ", ".
    void thenField(const ClassC* c, const VariableC* field, VariableInitializerC* initializer, bool further,
                   bool joined);
    // Whether the next variable is a further declarator of the previous one's declaration and
    // prints after it: "int a, b;".
    static bool joinsDeclaration(const VariableC* previous, const VariableC* next);
    void formatExceptions(const MethodC* method);
    void formatBody(ObjectBlock* block, const String& head);
    void writeModifier(bool on, int keyword);

    std::array<std::uint8_t, kOptionCount> m_options{};
    // A local declaration ended with ", " for the declarator that follows it.
    bool m_declarationOpen = false;
    // The classes whose bodies are being printed, the innermost last.
    std::vector<const NamespaceC*> m_printedClasses;
};

// Java's reserved words and literals, which name nothing ("_" too, since Java 9).
bool isJavaReservedWord(std::string_view name);

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::FormaterJava>;
