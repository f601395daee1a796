// Reads the decorated names of C++ functions and data in executables and object files
// (?name@scope@@ followed by codes) into a code-model method: its name, qualifying names,
// access, static, virtual and const marks, calling convention, return type and parameters;
// a data symbol becomes a method marked as data. The readable text says what the name says,
// in the runtime's spelling of basic types ("AsciiChar", "dword"), or the name is left as it
// is: a code the reader does not know refuses the whole name rather than printing part of it.
// The reader never reads past the end of the name, and it refuses a name nested deeper than
// kMaxNesting levels, so no name can exhaust the stack.
#pragma once

#include "codemodel/Methods.h"

#include "platform/runtime/String.h"
#include "platform/runtime/TokenDictionary.h"

#include <memory>
#include <string_view>
#include <vector>

namespace olv::native {

class NameUndecorator {
public:
    // Modifiers, function types, template and address arguments nest at most so deep.
    static constexpr int kMaxNesting = 64;
    // The call type of a data symbol; 0 to 4 are the method's calling conventions.
    static constexpr int kCallData = 5;

    NameUndecorator();
    ~NameUndecorator();
    NameUndecorator(const NameUndecorator&) = delete;
    NameUndecorator& operator=(const NameUndecorator&) = delete;

    // The readable text of a decorated name through a new C++ dictionary; the name unchanged
    // when it does not undecorate or no C++ dictionary is registered.
    static String undecorate(const String& decoratedName);
    // The qualifiers joined by "::" in front of the name, then the parameters of a function
    // and its own qualifiers ("Baz::get() const"); the name unchanged when refused.
    String undecorateText(const String& decoratedName, TokenDictionary* dictionary);
    // A new method of the name, or none when the grammar refuses it.
    Ref<codemodel::MethodC> parseFunction(const String& decoratedName, TokenDictionary* dictionary);
    // Fills an existing method (which must have its dictionary). A refused name leaves the
    // method without namespace, named by the whole decorated name.
    bool parseInto(codemodel::MethodC* target, const String& decoratedName);
    // Only a name starting "?" or "__imp_" can undecorate; any other is refused unread.
    static bool mayBeDecorated(std::string_view name);
    // A refused name's method: no namespace, named by the whole name (which must have its
    // dictionary; one without is left as it is).
    static void keepWhole(codemodel::MethodC* target, const String& name);

    codemodel::MethodC* getMethod() const { return m_method.get(); }
    // The qualifying names, innermost first: a group handle of the dictionary, or a single
    // token, or empty.
    Token getQualifiers() const { return m_qualifiers; }
    // The qualifiers as written in source, outermost first and joined by "::".
    String getQualifierText() const;
    bool isImport() const { return m_import; }
    // The name's qualifiers hold a function's local scope, which is not read.
    bool isNestedName() const { return m_nestedName; }

    struct Type;
    using TypeRef = std::shared_ptr<const Type>;

private:
    static constexpr int kEnd = -1;

    // Reading primitives.
    int peek() const;
    int nextChar();
    bool consume(char c);
    bool consume(std::string_view text);
    String nextPart(char separator);
    void rememberName(const String& name);

    bool parseDecoratedName();
    // A decorated name inside another one (a template's address argument): it ends where its
    // encoding ends.
    bool parseEmbeddedName();
    bool parseSpecialName();
    bool parseUnderscoreName(int c);
    // The components of a qualified name up to its closing "@", innermost first.
    bool parseQualifiers(std::vector<String>& components);
    bool parseNameComponent(String& text, bool first);
    bool parseSimpleName(String& text);
    // `remember`: the instance becomes a name the back-references can repeat.
    bool parseTemplateName(String& text, bool remember);
    bool parseTemplateArgument(String& text, bool& present);
    bool parseNumber(std::int64_t& value);
    bool parseEncoding();
    bool parseFunction(int c);
    bool parseData(int c);
    bool parseThisQualifiers(bool& isConst, bool& isVolatile, String& reference);
    int parseCallingConvention();
    bool parseReturnType(TypeRef& type);
    bool parseParameters(std::vector<TypeRef>& params, bool& variadic);
    TypeRef parseType();
    TypeRef parseBasicOrClass(int c);
    // A cv letter and the named type it qualifies.
    TypeRef parseQualifiedType();
    // A class's qualified name: its components up to the closing "@".
    bool parseClassName(String& text);
    TypeRef parsePointer(int c);
    TypeRef parsePointee(bool& isConst, bool& isVolatile);
    TypeRef parseFunctionType(const String& memberClass);
    TypeRef parseArray();
    bool parseStorageClass(bool& isConst, bool& isVolatile);
    String qualifiedText(const std::vector<String>& components) const;

    // Fills the method from what was read.
    void fillMethod();
    Ref<TypeBase> convertType(const Type& type) const;
    String methodText() const;

    // Counts one more nesting level for the scope of a parse; false once too deep.
    class Nesting;
    // The name back-references of the enclosing name while a template's arguments are read.
    struct BackReferences {
        std::vector<String> names;
        std::vector<TypeRef> types;
    };

    Ref<codemodel::MethodC> m_method;
    TokenDictionary* m_dictionary = nullptr;
    Token m_qualifiers;
    bool m_nestedName = false;
    bool m_import = false;
    String m_text;
    int m_position = -1;
    BackReferences m_backReferences;
    int m_depth = 0;

    // What was read.
    enum class Special { None, Constructor, Destructor, Operator, Conversion, Call, Named };
    Special m_special = Special::None;
    Token m_operator;            // the operator's token
    String m_name;               // the function's or data's own name as text
    std::vector<String> m_scope; // innermost first
    bool m_isData = false;
    bool m_isFunction = false;
    int m_access = -1; // 0 private, 1 protected, 2 public; -1 none
    bool m_static = false;
    bool m_virtual = false;
    bool m_thisConst = false;
    bool m_thisVolatile = false;
    String m_thisReference;
    int m_callType = codemodel::MethodC::kCallOther;
    String m_callLetter;
    TypeRef m_returnType;
    std::vector<TypeRef> m_params;
    bool m_variadic = false;
    bool m_dataConst = false;
    String m_nameSuffix;           // "`adjustor{4}'", "{for `B'}"
    bool m_rtti = false;           // a run-time type information record
    bool m_typeDescriptor = false; // "??_R0": its type and a text, no scope
    bool m_embedded = false;
};

} // namespace olv::native
