// Reads the decorated names of C++ functions and data in executables and object files
// (?name@scope@@ followed by codes) into a code-model method: its name, qualifying names,
// access, static, virtual and const marks, calling convention, return type and parameters;
// a data symbol becomes a method marked as data. Names the grammar does not accept are left
// as they are. The reader never reads past the end of the name, and it refuses a name nested
// deeper than kMaxNesting levels, so no name can exhaust the stack.
#pragma once

#include "codemodel/Methods.h"

#include "platform/runtime/String.h"
#include "platform/runtime/TokenDictionary.h"

#include <vector>

namespace olv::native {

class NameUndecorator {
public:
    // Modifiers, function-pointer types, template and address arguments nest at most so deep.
    static constexpr int kMaxNesting = 64;
    // The call type of a data symbol; 0 to 4 are the method's calling conventions.
    static constexpr int kCallData = 5;

    NameUndecorator();
    NameUndecorator(const NameUndecorator&) = delete;
    NameUndecorator& operator=(const NameUndecorator&) = delete;

    // The readable text of a decorated name through a new C++ dictionary; the name unchanged
    // when it does not undecorate or no C++ dictionary is registered.
    static String undecorate(const String& decoratedName);
    // The qualifiers joined by "::" in front of the method's text; the name unchanged when
    // the grammar refuses it.
    String undecorateText(const String& decoratedName, TokenDictionary* dictionary);
    // A new method of the name, or none when the grammar refuses it.
    Ref<codemodel::MethodC> parseFunction(const String& decoratedName, TokenDictionary* dictionary);
    // Fills an existing method (which must have its dictionary). A refused name leaves the
    // method without namespace, named by the whole decorated name.
    bool parseInto(codemodel::MethodC* target, const String& decoratedName);

    codemodel::MethodC* getMethod() const { return m_method.get(); }
    // The qualifying names in the order they appear: a group handle of the dictionary, or a
    // single token, or empty.
    Token getQualifiers() const { return m_qualifiers; }
    // The qualifiers as written in source, outermost first and joined by "::".
    String getQualifierText() const;
    bool isImport() const { return m_import; }
    bool isNestedName() const { return m_nestedName; }

private:
    // A state for a function-pointer type inside the parent's name.
    explicit NameUndecorator(NameUndecorator& parent);

    static constexpr int kEnd = -1;

    // Reading primitives.
    int nextChar();
    void stepBack(int c);
    String nextPart(char separator);
    String nextParameterName();
    void addName(const String& name);
    void rememberName(const String& name);

    bool parseDecoratedName();
    bool parseSpecialName(int c);
    bool parseUnderscoreName(int c);
    bool parseQualifiedName();
    bool parseFunctionClass();
    bool parseFunctionType(int kind, int access);
    bool parseParameters();
    bool parseDataType(int code);
    Ref<TypeBase> parseType();
    Ref<codemodel::DataTypeC> parseWrittenType();
    bool parseTypeCode();
    bool parseModifier(int c);
    bool parseNestedFunction(bool member);
    Token parseClassName();
    Token parseTemplate();
    Token parseNameComponent();
    bool parseTemplateArguments(Token& group);
    Token parseTemplateArgument();
    bool parseAddressArgument(Token& group);
    Ref<TypeBase> convertType(codemodel::DataTypeC& type) const;
    Ref<TypeBase> typeOfName(const String& name) const;

    // Counts one more nesting level for the scope of a parse; false once too deep.
    class Nesting;

    Ref<codemodel::MethodC> m_method;
    TokenDictionary* m_dictionary = nullptr;
    Token m_qualifiers;
    bool m_nestedName = false;
    bool m_import = false;
    codemodel::DataTypeC* m_currentType = nullptr;
    bool m_typeConst = false;
    String m_text;
    int m_position = -1;
    // The distinct simple names read so far, for the name back-references 0 to 9.
    std::vector<String> m_backReferences;
    // The parameter types longer than one code, for the type back-references 0 to 9.
    struct RepeatedType {
        Ref<TypeBase> type;
        bool isConst;
    };
    std::vector<RepeatedType> m_repeatedTypes;
    StringBuffer m_nameBuffer{16};
    // The nesting depth, shared with the nested states of one name.
    int m_ownDepth = 0;
    int* m_depth = &m_ownDepth;
};

} // namespace olv::native
