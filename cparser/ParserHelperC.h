// The C-family parsers that build code-model objects: ParserHelperC, the base of them all,
// which binds names to their declarations over the file's object pool, and the short-lived
// sub-parsers made for one construct each (control-flow heads, types, variables, methods,
// classes, expressions).
//
// A sub-parser is made on its caller's stack, from its parent (reading on from the parent's
// place) or from its parent and a group's tokens (reading those alone), and dropped once its
// construct is built. It takes the pool of the file its parent builds.
//
// Name resolution: a name is looked up from the block it stands in outwards, through classes,
// their base classes (as the pool's namespaces of their names) and the owners of methods
// defined outside their class. What is not found yet is listed in the pool as unresolved and
// tried again after a class is complete; only the entries whose names were declared since the
// last try are tried again, so the passes stay linear in the file.
#pragma once

#include "cparser/ParserC.h"

#include "codemodel/DataTypes.h"
#include "codemodel/Declarations.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/Statements.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace olv::codemodel {
class CatchC;
class ClassC;
class BlockIfPre;
class ConditionalPre;
class IfPre;
class PreprocessorC;
class ConditionalC;
class ForEachLoopC;
class SwitchCaseC;
class TryWithResourcesC;
class LambdaBodyC;
class ForLoopC;
class MethodC;
} // namespace olv::codemodel

namespace olv::cparser {

class PendingIndex;

class ParserHelperC : public Extends<ParserHelperC, ParserC> {
public:
    static constexpr const char* s_className = "ParserHelperC";

    ParserHelperC();
    explicit ParserHelperC(ParserC* parent);
    ParserHelperC(ParserC* parent, TokenArray* tokens);
    ~ParserHelperC() override;

    // The pool of the file being built; none before a parse made the file.
    codemodel::ObjectPoolC* getObjectPool() const { return m_pool.get(); }
    // For a parser that resolves names in a tree built without parsing.
    void setObjectPool(codemodel::ObjectPoolC* pool);

    // Scopes.
    // The class a method body or class member stands in: a method's owner (A::f), a class
    // itself; none for a method without owner and at the top.
    codemodel::NamespaceC* getEnclosingClass(const Object* object) const;
    // The pool's namespace named by the base class of the enclosing class (made when missing).
    codemodel::NamespaceC* getBaseClassNamespace(const Object* object);
    // The class or pool namespace named by a type: the enclosing class of `context` when it has
    // that name, else the pool's namespace of the name (made when missing).
    codemodel::NamespaceC* classOfType(const TypeBase* type, const Object* context);
    // Where a member of `context` (a member access whose left side is known, or a block) is
    // looked up; `fallback` when there is no context.
    codemodel::ObjectBlock* findScope(const Object* context, codemodel::ObjectBlock* fallback);

    // Look-ups.
    static codemodel::VariableC* findVariable(std::string_view name, const codemodel::ObjectBlock* block);
    static codemodel::MethodC* findMethod(Token name, const codemodel::ObjectBlock* block);
    // From the scope outwards: class fields, block variables, method parameters, for heads.
    codemodel::VariableC* findField(Token name, codemodel::ObjectBlock* scope) const;
    // From the scope outwards: class methods, methods of the file and of namespaces. The
    // argument count is not compared.
    codemodel::MethodC* findMethodInScope(Token name, int argumentCount, codemodel::ObjectBlock* scope) const;
    // findMethod, through the index of large blocks.
    codemodel::MethodC* methodOf(Token name, const codemodel::ObjectBlock* block) const;

    // Binding.
    codemodel::VariableC* resolveVariable(Token name, codemodel::ObjectBlock* scope);
    // A call read with nothing before its name (`unqualified`) declares no method in a namespace.
    codemodel::MethodC* resolveMethod(Token name, int argumentCount, codemodel::ObjectBlock* scope,
                                      bool unqualified = false);
    // The expression a name stands for: a field or namespace identifier, else the pooled name
    // listed as unresolved (that entry becomes the pending holder link).
    Ref<codemodel::ExpressionC> resolveName(Token name, const Object* context);
    // Puts `replacement` where `old` stands in `holder` or in what it holds. False when it
    // could not: the holder is of a kind that holds no expressions, or `old` is not there.
    bool replaceChild(Object* holder, const codemodel::ExpressionC* old, codemodel::ExpressionC* replacement);
    // Tries every unresolved entry of the pool again; those bound leave the list.
    void resolvePending();
    // The pass after a class is complete: tries the entries not tried yet and those whose names
    // were declared since the last pass, with the bindings of a full pass.
    void resolvePendingAfter(codemodel::ClassC* completed);
    // Notes a declaration placed in the tree (a variable, method, class or namespace) so that
    // the next pass tries the names it may bind.
    void noteDeclaration(const Object* object);

    // The type made for a plain type name (one word, nothing around it) earlier in this file, its
    // pool already holding it; none the first time.
    TypeBase* knownPlainType(Token name) const;
    void rememberPlainType(Token name, TypeBase* type);

    // The link to the unresolved entry made for the last name read; the parsers of expressions
    // and variables keep it for the statement that will hold the name.
    virtual void setPendingHolder(codemodel::UnresolvedObjectC*) {}

    // One expression read from the current position with no terminator; an empty statement
    // when there is none.
    Ref<codemodel::StatementC> parseExpressionOrEmpty();
    // The same over the tokens of a group.
    Ref<codemodel::StatementC> parseTokensOrEmpty(TokenArray* tokens);
    // A pooled constant for a literal, keyword, operator or number group; else the name,
    // resolved as resolveName does.
    Ref<codemodel::ExpressionC> constantOrName(Token token, const Object* context);

private:
    // The pool and the resolution state of the parent's file.
    void shareResolution(ParserC* parent);
    // One try of an entry; true when it was bound and leaves the list.
    bool tryEntry(codemodel::UnresolvedObjectC& entry);
    // A plain name (no "N::" before it) in a namespace binds only a variable declared there.
    codemodel::ExpressionC* bindingOf(const codemodel::IdentifierExpressionC& identifier,
                                      codemodel::ObjectBlock* scope, bool plain);
    bool placeBinding(codemodel::UnresolvedObjectC& entry, codemodel::ExpressionC* replacement);
    void noteName(Token name);
    void noteName(std::string_view name);
    // The pool's namespace of the name; a namespace made for it is noted as declared.
    codemodel::NamespaceC* poolNamespace(Token name);
    // The node in which `old` was replaced, or none.
    const Object* replaceWithin(Object* holder, const codemodel::ExpressionC* old,
                                codemodel::ExpressionC* replacement);
    void runPass(std::vector<Ref<codemodel::UnresolvedObjectC>> candidates);
    // Takes the entries that left the list out of the index (those from `firstNew` on were
    // never in it).
    void forgetEntries(const std::unordered_set<const codemodel::UnresolvedObjectC*>& gone, long firstNew);

    parsing::SharedLink<codemodel::ObjectPoolC> m_pool;
    // Shared by the parsers of one file.
    parsing::SharedLink<PendingIndex, std::shared_ptr<PendingIndex>> m_pending;
};

class ParserExpressionC;

// The heads of if, while, for, switch, catch and the like.
// Made from the main parser after it went back to the start of the statement: it shares the
// token buffer, and the body is read afterwards by the main parser into the same block.
class ParserConditionalC : public Extends<ParserConditionalC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserConditionalC";
    using Extends::Extends;

    // The block the head keyword calls for, its head read; none at the end of the input.
    Ref<codemodel::ConditionalC> parseHead();
    // The parenthesised condition; without "(" the block has none and the token is read again.
    void parseCondition(codemodel::ConditionalC& block);
    // "if (const T *p = f())": the declaration as written and its value; none for an expression.
    Ref<codemodel::ExpressionC> parseDeclarationCondition(ParserExpressionC& reader);
    // Initial statement, condition and step; comma chains join as "," binary expressions.
    void parseForHeader(codemodel::ForLoopC& loop);
    // "T x : values": the element variable and the values of a for-each loop's header.
    void parseForEachHeader(codemodel::ForEachLoopC& loop, std::span<const Token> header);
    // The variable of "catch (Type name)"; "catch (...)" gives a variable named "...".
    void parseCatchVariable(codemodel::CatchC& block);
    // A Java case label's values and whether an arrow or a ":" follows them.
    void parseJavaCaseLabel(codemodel::SwitchCaseC& label);
    // The resources of Java's "try (...)", each a declaration or an expression.
    void parseResources(codemodel::TryWithResourcesC& block);
};

// A data type: its tokens are grouped as names are, except that a plain identifier stays alone.
// It reads the type part of a declaration, a cast or an instanceof into a type record (the type
// words, a pointer depth, a reference mark and the array suffix) and turns the record into a type
// object: a runtime descriptor for the simple cases, a DataTypeC for the rest.
class ParserDataTypeC : public Extends<ParserDataTypeC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserDataTypeC";
    using Extends::Extends;

    Token filterToken(Token token) override { return groupTokens(token, TokenFilter::Type); }

    // Whether the type was read as constant (const, or final in Java and C#).
    bool isConst() const { return m_const; }
    // The type keeps the words of its own that stand before the pointer as written ("const",
    // "register": "register const char *p", "const char *f()"), where no variable's flag holds
    // them.
    void keepLeadingWords() { m_keepLeadingWords = true; }
    // A word read before the type's own, kept where it stood ("UNUSED bool added").
    void addLeadingWord(Token word)
    {
        m_leadingWords.push_back(word);
        m_keepLeadingWords = true;
    }
    void setConst(bool isConst) { m_const = isConst; }

    // The record's name becomes the token when it is a name, a type group or a primitive type.
    void setTypeName(Token token);
    // Reads a type by the rule of the source's language; false when none begins here.
    bool parseType(bool allowArrays);
    Ref<codemodel::DataTypeC> newDataType();
    // A descriptor where one fits the record, else a DataTypeC; entered in the pool's types.
    Ref<TypeBase> getTypeObject();
    void copyTypeRecord(const codemodel::DataTypeC& type);

    // Java's further bounds of an intersection type ("& Serializable & Cloneable") after the
    // type read; false, with the tokens put back, when none follows or one is no type.
    bool readAdditionalBounds();

    Token getTypeName() const { return m_name; }
    int getPointerDepth() const { return m_pointer; }
    bool isReference() const { return m_reference; }
    bool isRvalueReference() const { return m_rvalueReference; }
    // The array suffix, split off the name first.
    const std::vector<Token>& getArraySuffix();
    void clearArraySuffix() { m_arrays.clear(); }

private:
    // What may follow a declarator's name: ";", ",", "=", ":", ")" or an array suffix.
    bool endsDeclarator(Token token) const;
    bool parseTypeC(bool allowArrays);
    bool parseTypeJava(bool allowArrays);
    // The name with the type arguments that follow it ("List<String>"), one template group;
    // the name alone when no balanced argument list follows.
    Token readTypeArguments(Token name);
    // The bracket tokens that follow the one just read, put into the suffix.
    void readArraySuffix(Token first, bool allowArrays);
    void splitArraySuffix();
    Ref<TypeBase> descriptorC();
    Ref<TypeBase> descriptorJava();
    Ref<TypeBase> arrayOf(Ref<TypeBase> element);

    Token m_name;
    int m_pointer = 0;
    bool m_reference = false;
    bool m_rvalueReference = false;
    std::vector<Token> m_arrays;
    bool m_const = false;
    // The stars and what qualifies them ("* const *__restrict"), kept when any word does.
    std::vector<Token> m_pointerWords;
    bool m_qualifiedPointer = false;
    bool m_keepLeadingWords = false;
    std::vector<Token> m_leadingWords;
    // The names of an intersection type's further bounds, in the order written.
    std::vector<Token> m_bounds;
};

// The token a bracket suffix adds to a written type: "[]" for an empty one, the size token for a
// size of one token, else the bracket group.
Token arrayDimension(Token suffix, const TokenDictionary& dictionary);

// Variable declarations, with what may follow the name.
class ParserVariableC : public Extends<ParserVariableC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserVariableC";
    using Extends::Extends;

    // The entry made for the last name left without a binding, until the statement that holds
    // it takes it over.
    codemodel::UnresolvedObjectC* getPendingHolder() const { return m_pendingHolder.get(); }
    void setPendingHolder(codemodel::UnresolvedObjectC* entry) override { m_pendingHolder = entry; }

    // Whether the declaration went on after a ",": the prefix was put back for the next
    // declarator.
    bool isDeclaratorFollowing() const { return m_declaratorFollows; }
    Object* getConstructorArguments() const { return m_constructorArguments.get(); }
    void setConstructorArguments(Object* arguments) { m_constructorArguments = arguments; }
    Object* getInitializer() const { return m_initializer.get(); }
    void setInitializer(Object* initializer) { m_initializer = initializer; }
    Object* getBitfieldWidth() const { return m_bitfieldWidth.get(); }
    void setBitfieldWidth(Object* width) { m_bitfieldWidth = width; }

    // The variable declared by the prefix (type words and modifiers) and the name, wrapped in
    // the statement that the token after the name begins.
    // A plain variable comes back as the VariableC itself.
    Ref<Object> parseVariable(Token prefix, Token name, Token next);
    bool applyModifier(codemodel::VariableC& variable, Token token);
    void setTypeAndModifiers(codemodel::VariableC& variable, Token prefix);
    void setName(codemodel::VariableC& variable, Token name);
    bool parseInitializer(codemodel::VariableC& variable, Token token);

private:
    codemodel::DataTypeC& typeOf(codemodel::VariableC& variable);
    // The token read last, by this parser or the expression parser it used.
    Token m_last;

    bool m_declaratorFollows = false;
    Ref<Object> m_constructorArguments;
    Ref<Object> m_initializer;
    Ref<Object> m_bitfieldWidth;
    Ref<codemodel::UnresolvedObjectC> m_pendingHolder;
};

// A method from the pieces the declaration rules separated: the prefix (template, modifiers
// and return type), the name and the parameter group; then its tail up to the body.
class ParserMethodC : public Extends<ParserMethodC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserMethodC";
    using Extends::Extends;

    Ref<codemodel::MethodC> parseMethodHead(Token prefix, Token name, Token parameters);
    bool applyModifier(codemodel::MethodC& method, Token token);
    // At a macro's parentheses after a method's parameters: whether the method's head ends or
    // goes on after them, so that the macro is an attribute of the method. Reads nothing.
    bool attributeCallEndsHead();
    void setReturnTypeAndModifiers(codemodel::MethodC& method, Token prefix);
    // Operators, destructors and qualified names (A::B::f, whose owner becomes the namespace).
    void setName(codemodel::MethodC& method, Token name);
    void parseParameters(codemodel::MethodC& method, Token parameters);
    // One parameter of its words, with the words of its default argument when it has one.
    void parseParameter(codemodel::MethodC& method, const std::vector<Token>& tokens,
                        const std::vector<Token>* defaultValue);
    // One parameter from its tokens: annotations, modifiers, type and name (a lone word is a
    // type in C and C++, a name in Java, as a lambda's untyped parameter); none for "void".
    Ref<codemodel::VariableC> readParameter(const std::vector<Token>& tokens);
    // What follows the parameters up to the body or the ";": false when a "," follows, so that
    // the next declarator is read with the same prefix.
    bool parseTail(codemodel::MethodC& method);

private:
    // A C++ word of the tail (noexcept, override, final, a reference qualifier, "->" and the
    // trailing return type), read into the method's flags; false for any other token.
    bool readCppSpecifier(codemodel::MethodC& method, Token token);
    // Tokens of the initializer list (or of unknown trailing words) up to ";", "{" or a directive.
    // In a member list (after ":") a "{" after a member's name is its brace initialiser.
    void collectInitializers(codemodel::MethodC& method, bool memberList);
};

// The head of a class, interface, struct or union: modifiers, name, qualifiers, base class and
// interfaces. The body is read by the main parser.
class ParserClassC : public Extends<ParserClassC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserClassC";
    using Extends::Extends;

    // None for a keyword that begins no class (one token is put back).
    Ref<codemodel::ClassC> parseClass(Token extra, Token prefix, Token keyword);
    // The interface keyword read next began "@interface": an annotation type.
    void setAnnotationType(bool on) { m_annotationType = on; }
    bool applyModifier(codemodel::ClassC& c, Token token);
    void applyModifiers(codemodel::ClassC& c, Token prefix);
    // Members before the first access label: private in a C++ class, public in a struct or union.
    void setDefaultAccess(codemodel::ClassC& c) const;
    // False when the head ends on something unexpected.
    bool parseClassHead(codemodel::ClassC& c);
    // The rest of the "#if" chain `opening` begins, among a class's head words: the chain
    // with each branch's tokens; the taken branch's tokens are read next.
    Ref<codemodel::BlockIfPre> readHeadChain(codemodel::IfPre& opening);

private:
    void parseBaseList(codemodel::ClassC& c);
    // The next token of the head; an "#if" chain met there (C and C++) goes into the class and
    // the tokens of its taken branch are read instead.
    Token nextHeadToken(codemodel::ClassC& c);
    // A base's name with the "..." of a pack expansion after it ("struct H : Ts... {").
    Token withPackExpansion(codemodel::ClassC& c, Token base);
    bool readHeadConditional(codemodel::ClassC& c, Token directive);
    // `name` and its template arguments from the "<" read last to the matching ">", over
    // directive lines, as one group.
    Token readArgumentsOverLines(codemodel::ClassC& c, Token name);
    // "BOOST_PP_CAT(vector_data, N)<T0, T1>": a macro's call naming a base, its arguments read
    // last, with the template arguments after it, as one group.
    Token macroCallBase(codemodel::ClassC& c, Token name, Token arguments);

    bool m_annotationType = false;
};

// The arguments of a template group, split at its commas: each becomes one argument.
void splitTemplateArguments(Token group, codemodel::TemplateArgumentsC& arguments,
                            const TokenDictionary& dictionary);
// The type the words spell, read by the type rules; where those leave words over (a function
// type, "decltype(x)"), the words as written.
Ref<TypeBase> typeOfWords(ParserHelperC& parser, const std::vector<Token>& words);
// Whether the branch is "#if 0", which compilers never read.
bool isIfZero(const codemodel::ConditionalPre& branch);
// A type kept as the words it was written with, parentheses groups spelt out:
// "void (*)(int)", "decltype(a + b)". None for no words.
Ref<codemodel::DataTypeC> writtenType(const std::vector<Token>& words, TokenDictionary& dictionary);
// "decltype" and the compilers' "typeof" spellings.
bool isTypeOfWord(Token token, const TokenDictionary& dictionary);
// The words of a declaration prefix: the tokens of an untyped group, or the one token.
std::vector<Token> prefixWords(Token prefix, const TokenDictionary& dictionary);
// A Java annotation kept in a prefix: an untyped group that starts with "@" ("@Name(...)").
bool isAnnotationGroup(Token token, const TokenDictionary& dictionary);
// A word written as macros are, in capitals ("Q_OBJECT", "LLVM_NODISCARD"): no lower-case letter.
bool isMacroLikeWord(Token token, const TokenDictionary& dictionary);
// "if", "for", "return" and the other keywords a statement of control starts with.
bool startsControlStatement(Token token);
// The declarator of a pointer to a function or an array: "(*name)", "(CALLBACK *name)",
// "(*name[4])", "(* const name)", "(&name)". The name's position in the group; 0 when it is none.
std::size_t pointerDeclaratorName(Token parentheses, const TokenDictionary& dictionary);
// The compilers' words for attributes, which stand among a declaration's prefix words.
bool isAttributeWord(Token token, const TokenDictionary& dictionary);
// The tokens of a group read as a declaration (a parameter, a catch or loop variable), each
// annotation that stands as its tokens ("@", its name, its arguments) made one group.
std::vector<Token> withAnnotationGroups(const std::vector<Token>& tokens, TokenDictionary& dictionary);

// Expressions: in C and C++ only operator and template names are grouped, everything else is
// read token by token. An expression ends at its terminator (consumed), at ";" or ",", before
// "{" or "}", or at the end of the input.
//
// Operators group as in C and Java: a tighter operator takes its operands first at any depth,
// equal ones associate left, assignments and "?:" right; postfix operators, indexing, calls and
// member access bind before prefix operators; a parenthesised operand stays one operand. Every
// level of nesting counts with the parser's open containers against their bound.
class ParserExpressionC : public Extends<ParserExpressionC, ParserHelperC> {
public:
    static constexpr const char* s_className = "ParserExpressionC";
    using Extends::Extends;

    Token filterToken(Token token) override { return groupTokens(token, TokenFilter::Expression); }

    // The token that ends the expression (none: the expression ends where it cannot go on).
    Token getTerminator() const { return m_terminator; }
    void setTerminator(Token terminator) { m_terminator = terminator; }
    codemodel::UnresolvedObjectC* getPendingHolder() const { return m_pendingHolder.get(); }
    void setPendingHolder(codemodel::UnresolvedObjectC* entry) override { m_pendingHolder = entry; }
    // The pending entry, if any, gets the holder and the link is cleared.
    void resolvePendingTo(codemodel::StatementC* holder);

    Ref<codemodel::ExpressionC> parseExpression();
    Ref<codemodel::ExpressionC> parseUntil(Token terminator);
    // Operands joined by the comma operator up to the terminator: "while (c = f(), c == 'B')".
    Ref<codemodel::ExpressionC> parseCommaListUntil(Token terminator);
    Ref<codemodel::ExpressionC> parseBinary(const Object* context);
    Ref<codemodel::ExpressionC> parseOperand(const Object* context);
    Ref<codemodel::ExpressionC> parseCommaList();
    Ref<codemodel::ExpressionC> parseNew(const Object* context);
    // Java's "switch (k) { ... }" where a value stands, "switch" read.
    Ref<codemodel::ExpressionC> parseSwitchExpression();
    // A Java lambda when the token read last begins one ("x ->", "() ->", "(int a, b) ->");
    // none, with every token read put back, otherwise.
    Ref<codemodel::ExpressionC> tryLambda(Token first);
    // A C++ lambda when the token read last is its captures ("[&]", "[]") and its parameters,
    // words and "{" follow; none, with every token read put back, otherwise.
    Ref<codemodel::ExpressionC> tryCppLambda(Token first);
    // C's "[i] = v" in a brace list from its "[": the designator as written; none, with the
    // tokens put back, when no "=", "." or "[" follows its "]".
    Ref<codemodel::ExpressionC> tryDesignator(Token open);
    // Whether the token after a parenthesised type makes it a cast of a lambda.
    bool castsLambda(Token after);
    // Whether a sign or "++"/"--" follows a parenthesised Java reference type, or "*" or "&"
    // any parenthesised Java name, which then is an operand rather than a cast.
    bool signAfterReferenceType(ParserDataTypeC& type, Token after);
    // The lambda after its "->": the parameters' tokens, then the body.
    Ref<codemodel::ExpressionC> parseLambda(const std::vector<Token>& parameters, bool parenthesized);
    // The parameters' tokens split at their commas, each a parameter of the body.
    void addLambdaParameters(codemodel::LambdaBodyC& body, const std::vector<Token>& parameters);
    Ref<codemodel::ExpressionC> parseCall(Token name, Token arguments, const Object* context);
    // The argument expressions of a call or of constructor arguments, each pending entry held
    // by `holder`; an argument left out is an empty expression.
    std::vector<Ref<codemodel::ExpressionC>> parseArguments(Token arguments, codemodel::StatementC* holder);
    // The tokens of a macro's argument list that holds statements, as written; none for others.
    Ref<codemodel::ExpressionC> statementsArgument(Token arguments);
    // The next argument as written when it is only type words ("unsigned long long"); its
    // comma read. None, and nothing read, for any other.
    Ref<codemodel::ExpressionC> typeWordsArgument();
    // A call of what the callee gives, with the arguments read from `arguments`.
    Ref<codemodel::ExpressionC> indirectCall(codemodel::ExpressionC* callee, Token arguments);
    // "std::less<T>()", "get()", "dev{}": a call or a brace list, whose result may be called.
    bool makesCallable(const codemodel::ExpressionC* operand) const;
    // Whether an argument list holds a ":" of no "?": an assembler statement's operand lists.
    static bool holdsOperandColons(std::span<const Token> tokens);
    // Whether an operator in the expression has no operand: a type read as an expression.
    static bool lacksAnOperand(const codemodel::ExpressionC* expression);
    Ref<codemodel::ExpressionC> tryCast(Token parentheses);
    // A Java creation's argument group that holds a block (a lambda's or an anonymous class's
    // body), read last, is put back as "(", its tokens and ")": the block's parser reads the
    // stream, as it does for a call's arguments. The "(" is read again; a group without a
    // block is returned as it is.
    Token ungroupBlockArguments(Token group);
    // A Java member read last as one name with its indexes ("data[i]" in "(this.data[i] & 3)",
    // which a try at a cast grouped as a type's name) is put back as the name and the indexes,
    // and the name read again; any other token is returned as it is.
    Token splitIndexedName(Token name);
    Ref<codemodel::ExpressionC> parseArrayElement(codemodel::ExpressionC* array, Token first);
    Ref<codemodel::InitStructC> parseInitStruct();
    // A brace list's value that is one number or string before its "," or "}" (the long
    // tables of constants): its constant, as the expression reader makes it, the "," taken.
    // None for any other value, nothing read.
    Ref<codemodel::ExpressionC> loneLiteral(Token token);
    Token readNumber(Token first);
    Ref<codemodel::ExpressionC> operandFromToken(Token token, const Object* context);
    // A macro used where a declaration stands: in a class body the object runtime's interface
    // macros declare interfaces and leave an empty statement.
    Ref<codemodel::StatementC> parseMacroCall(Token name, Token arguments);

    // The token read last by this parser; empty before any.
    Token getLastToken() const { return m_last; }

private:
    class Nesting;

    Token next();
    void back(Token token);
    bool isStop(Token token) const;
    // A directive's first token, read last: the expression ends before it.
    bool isDirective(Token token) const;
    // Binary operators and what follows an operand at the loosest level `limit`.
    Ref<codemodel::ExpressionC> parseLevel(const Object* context, int limit);
    // The directive line whose first token was read last, with the line count kept.
    Ref<codemodel::PreprocessorC> readDirectiveLine(Token token);
    // C and C++ inside parentheses (a call's arguments, a condition): the directive lines that
    // stand next, first on their lines, read in order; whether there were any.
    bool readLinesInside(std::vector<Ref<codemodel::PreprocessorC>>& lines);
    // After an "#else" or "#elif" whose "#if" stands before the expression: the lines of that
    // branch and those after it up to the chain's "#endif", each line of code as the tokens
    // written. The brackets the first branch opened are the ones the code after the chain closes.
    void readOtherBranches(std::vector<Ref<codemodel::PreprocessorC>>& lines);
    // The operand with lines written after it, in the node that keeps them.
    static Ref<codemodel::ExpressionC>
    withLinesAfter(Ref<codemodel::ExpressionC> operand,
                   const std::vector<Ref<codemodel::PreprocessorC>>& lines);
    // The lines before the operator's first operand and after its last belong to the operator:
    // the parentheses the printer gives an operand then never hold one end of a conditional.
    Ref<codemodel::ExpressionC> liftLines(Ref<codemodel::BinaryExpressionC> joined) const;
    Ref<codemodel::ExpressionC> parsePrefix(Token op);
    Ref<codemodel::ExpressionC> parsePostfix(Ref<codemodel::ExpressionC> operand, const Object* context);
    Ref<codemodel::ExpressionC> parsePrimary(Token token, const Object* context);
    Ref<codemodel::ExpressionC> parseMember(codemodel::ReferenceExpressionC* reference);
    // Java's call with explicit type arguments after the ".", "<T>name(...)"; none, with every
    // token put back, when that is not what follows.
    Ref<codemodel::ExpressionC> parseGenericCall(codemodel::ReferenceExpressionC* reference);
    Ref<codemodel::ExpressionC> parseQuestion(codemodel::ExpressionC* condition);
    Ref<codemodel::ExpressionC> parseInstanceof(codemodel::ExpressionC* object);
    Ref<codemodel::ExpressionC> parseSizeof(const Object* context);
    Ref<codemodel::ExpressionC> tryBracedTemporary(Token type);
    Ref<codemodel::ExpressionC> nameOperand(Token name, const Object* context);
    Ref<codemodel::ExpressionC> parseGroup(Token group);
    // The operand read between parentheses, in a node that keeps them (Java).
    Ref<codemodel::ExpressionC> parenthesized(Ref<codemodel::ExpressionC> inner);
    Ref<codemodel::ExpressionC> calledThrough(Ref<codemodel::ExpressionC> inner);
    Ref<codemodel::ExpressionC> parseTokens(std::vector<Token> tokens);
    static std::vector<Token> flatNameTokens(const TokenDictionary& d, Token name);
    Ref<TypeBase> readType(bool allowArrays, std::vector<Token>* arraySuffix = nullptr);
    Ref<codemodel::BinaryExpressionC> binaryNode(Token op) const;
    template <class T>
    Ref<T> node() const
    {
        auto made = make<T>();
        made->setDictionary(getDictionary());
        return made;
    }

    Token m_terminator;
    Token m_last;
    int m_depth = 0;
    // "#if" lines read inside the expression whose "#endif" is still to come.
    int m_linesOpen = 0;
    Ref<codemodel::UnresolvedObjectC> m_pendingHolder;
};

} // namespace olv::cparser

extern template class olv::ClassRecord<olv::cparser::ParserHelperC>;
extern template class olv::ClassRecord<olv::cparser::ParserConditionalC>;
extern template class olv::ClassRecord<olv::cparser::ParserDataTypeC>;
extern template class olv::ClassRecord<olv::cparser::ParserVariableC>;
extern template class olv::ClassRecord<olv::cparser::ParserMethodC>;
extern template class olv::ClassRecord<olv::cparser::ParserClassC>;
extern template class olv::ClassRecord<olv::cparser::ParserExpressionC>;
