// The root of a parsed or decompiled source file and its object pool. The pool is the file's
// index and intern table: it lists the namespaces, methods, fields and data types builders make,
// maps names to namespaces, keeps the unresolved references, and hands out shared identifiers
// and constants so that one name or one literal is one object. Integer, floating-point and
// keyword constants are shared by every pool of the process (under a lock: parses run on action
// threads); names, texts and expressions only within one pool.
#pragma once

#include "codemodel/Declarations.h"
#include "codemodel/Expressions.h"
#include "codemodel/Identifiers.h"

#include "platform/runtime/HashTable.h"
#include "platform/runtime/Values.h"

#include <unordered_map>
#include <unordered_set>

namespace olv::codemodel {

class MethodC;

// An integer that prints itself in hexadecimal, for the dword constants decompilers make.
class IntegerHex : public Extends<IntegerHex, Integer> {
public:
    static constexpr const char* s_className = "IntegerHex";
    using Extends::Extends;
    String toString() const override { return Integer::toHexString(intValue()); }
};

class ObjectPoolC : public Extends<ObjectPoolC, ObjectTokenized> {
public:
    static constexpr const char* s_className = "ObjectPoolC";
    // The group type the C-family reader gives a number written as several tokens.
    static constexpr int kNumberGroupType = 29;
    // Integer constants in this range come from a table indexed by value.
    static constexpr int kSmallIntegerMin = -20;
    static constexpr int kSmallIntegerMax = 20;

    ObjectPoolC() : m_unresolved(make<ObjectGroup>()) {}
    ~ObjectPoolC() override;

    // Registration lists.
    // A definition replaces a declaration of the same name; otherwise the first one stays.
    void addNamespace(NamespaceC* ns);
    void addMethod(MethodC* method);
    void addField(VariableC* field);
    // A named type that is no keyword; a namespace of its name is made too.
    void addDataType(TypeBase* type);
    Ref<UnresolvedObjectC> addUnresolved(ExpressionC* expression, ObjectBlock* block);
    void replaceUnresolvedBlock(const ObjectBlock* oldBlock, ObjectBlock* newBlock);

    const ObjectGroup* getNamespaces() const { return m_namespaces.get(); }
    const ObjectGroup* getMethods() const { return m_methods.get(); }
    const ObjectGroup* getFields() const { return m_fields.get(); }
    const ObjectGroup* getDataTypes() const { return m_dataTypes.get(); }
    // None only in a pool loaded from a damaged file.
    const ObjectGroup* getUnresolved() const { return m_unresolved.get(); }
    // The shared-object tables; each is none until its first object is handed out (and after a
    // load: they are not saved).
    HashTableString* getIdentifiers() const { return m_identifiers.get(); }
    HashTableString* getConstants() const { return m_constants.get(); }
    HashTable* getConstantsInt() const { return m_constantsInt.get(); }
    HashTable* getConstantsDword() const { return m_constantsDword.get(); }
    HashTableString* getExpressions() const { return m_expressions.get(); }
    int getAutoDataType() const { return m_autoDataType; }
    void setAutoDataType(int value) { m_autoDataType = value; }

    // Lookups and shared objects.
    // The namespace of that name; a new declaration-only one when there is none.
    Ref<NamespaceC> getNamespace(Token name);
    // The same, `made` telling whether it was made now; the name's text is worked out once.
    Ref<NamespaceC> getNamespace(Token name, bool& made);
    // The namespace of that name, or none; nothing is made.
    NamespaceC* findNamespace(Token name);
    // The dictionary's token for a type's name ("int", "Map<K,V>", "a.b.C"), read once per
    // text: a name that is no plain word is tokenized, which costs more than the rest of a
    // declaration's registration, and the same few names come back for every declaration.
    Token typeNameToken(const String& name);
    Ref<IdentifierExpressionC> getIdentifier(Token name);
    // Keywords, integers and decimals are shared by the process; any other literal (strings,
    // characters, hexadecimal or suffixed numbers, numbers too long for 32 bits) is a text
    // constant shared within the pool.
    Ref<ConstantC> getConstant(Token token);
    Ref<ConstantKeywordC> getKeywordConstant(Token keyword);
    Ref<ConstantIntegerC> getConstantInteger(int value);
    // By the exact text: 1.5 and 1.50 are two objects. Throws NumberFormatException for a
    // text that is no number.
    Ref<ConstantDoubleC> getConstantDouble(const String& text);
    Ref<ConstantExpressionC> getIntegerExpression(int value);
    Ref<ConstantExpressionC> getDwordExpression(int value);
    // The first expression stored under the same text, else this one, stored.
    Ref<ExpressionC> getExpression(ExpressionC* expression);
    Ref<ExpressionC> internExpression(ExpressionC* expression) { return getExpression(expression); }
    Ref<FieldIdentifierC> getFieldIdentifier(VariableC* field);
    Ref<NamespaceIdentifierC> getNamespaceIdentifier(NamespaceC* ns);
    // The first type equal to this one the pool was given, else this one, kept. For types that
    // hold the file's dictionary: they are equal within their file only, and go with it.
    Ref<TypeBase> getUniqueType(TypeBase* type);

    // The listed namespaces, methods and fields get the dictionary; those without a parent
    // get the pool's parent.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    String toString() const override { return Object::toString(); }

    static void declareFields(ObjectFields& fields);

private:
    // The name map, rebuilt from the list after a load.
    HashTableString& namespaceMap();
    String textOf(Token token) const;
    Ref<ConstantC> getTextConstant(Token token, const String& text);

    Ref<ObjectGroup> m_namespaces;
    Ref<ObjectGroup> m_methods;
    Ref<ObjectGroup> m_fields;
    Ref<ObjectGroup> m_dataTypes;
    // The types m_dataTypes holds once it is long, so that adding one does not search it.
    std::unordered_set<const Object*> m_dataTypeSet;
    Ref<HashTableString> m_identifiers;
    Ref<HashTableString> m_nsMap;
    Ref<HashTableString> m_constants;
    Ref<HashTable> m_constantsInt;
    Ref<HashTable> m_constantsDword;
    Ref<HashTableString> m_expressions;
    Ref<ObjectGroup> m_unresolved;
    int m_autoDataType = 0;
    // Shared identifiers by the object they name; an entry whose object is gone is replaced.
    std::unordered_map<const Object*, Ref<FieldIdentifierC>> m_fieldIdentifiers;
    std::unordered_map<const Object*, Ref<NamespaceIdentifierC>> m_namespaceIdentifiers;
    std::unordered_multimap<int, Ref<TypeBase>> m_uniqueTypes;
    // Type names already read, for the dictionary they were read with (held, so that no other
    // dictionary can come to stand at its address).
    std::unordered_map<std::string, Token> m_typeNameTokens;
    Ref<TokenDictionary> m_typeNameDictionary;
};

// The root of a source file's model: its top-level statements, namespaces, classes and
// methods, and its object pool as the first child.
class ObjectFileC : public Extends<ObjectFileC, ObjectFileBlock> {
public:
    static constexpr const char* s_className = "ObjectFileC";

    ObjectFileC();
    ObjectPoolC* getObjectPool() const { return m_objectPool.get(); }
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;

    static void declareFields(ObjectFields& fields);

private:
    Ref<ObjectPoolC> m_objectPool;
};

// Registers the pool, the file and the hexadecimal integer; a second call changes nothing.
void registerObjectPoolClasses();

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::IntegerHex>;
extern template class olv::ClassRecord<olv::codemodel::ObjectPoolC>;
extern template class olv::ClassRecord<olv::codemodel::ObjectFileC>;
