// Classes of the code model, a synchronized block and an assembler line. A class is a named
// block whose children are its methods, nested types and other statements; its fields go to a
// runtime field list, its friends and implemented interfaces to their own lists. Adding a child
// does the class-level bookkeeping: access labels set the scope of what follows, and a method
// defined outside its class (A::f) merges into its declaration. SynchronizedBlockC is a Java
// synchronized block, UnknownAsm an inline-assembler line kept as mnemonic, operands and comment.
#pragma once

#include "codemodel/Methods.h"
#include "codemodel/SimpleStatements.h"

#include "platform/runtime/TokenArray.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace olv::codemodel {

class ClassC : public Extends<ClassC, NamespaceC> {
public:
    static constexpr const char* s_className = "ClassC";
    // Bits of the class flag byte after the three bits of the access code.
    static constexpr std::uint8_t kFinal = 1u << 3;
    static constexpr std::uint8_t kAbstract = 1u << 4;
    static constexpr std::uint8_t kStatic = 1u << 5;
    static constexpr std::uint8_t kStrict = 1u << 6;
    // C++: "friend class X;", a class declared a friend of the one it stands in.
    static constexpr std::uint8_t kFriend = 1u << 7;
    // Bits of the extra byte: the kind of runtime object the class describes.
    static constexpr std::uint8_t kDataObject = 1u << 0;
    static constexpr std::uint8_t kCodeObject = 1u << 1;
    static constexpr std::uint8_t kComObject = 1u << 2;
    static constexpr std::uint8_t kObjectFieldsObject = 1u << 3;
    // C and C++: "typedef struct tag { ... } name;" declared the class; then the access of the
    // first base as a scope code (0: none written) and whether that base is virtual.
    static constexpr std::uint8_t kTypedef = 1u << 4;
    static constexpr int kBaseAccessShift = 5;
    static constexpr std::uint8_t kBaseAccessMask = 3u << kBaseAccessShift;
    static constexpr std::uint8_t kVirtualBase = 1u << 7;
    // A bit of the namespace's flag byte, which a class has to spare: the first base's access
    // was written before "virtual" ("public virtual B").
    static constexpr std::uint8_t kBaseAccessBeforeVirtual = 1u << 2;

    // Access labels, fields, friends and out-of-class definitions are taken apart here;
    // everything else becomes a child.
    void addChild(Object* object) override;
    // The children, the field types and the interface entries get the dictionary.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    void compact() override;

    Token getQualifiers() const { return m_qualifiers; }
    void setQualifiers(Token qualifiers) { m_qualifiers = qualifiers; }
    Token getOther() const { return m_other; }
    void setOther(Token other) { m_other = other; }
    Token getBaseClass() const { return m_baseClass; }
    void setBaseClass(Token baseClass) { m_baseClass = baseClass; }
    // The fields in the order they were added; none before the first.
    ObjectFields* getFieldList() const { return m_fields.get(); }
    // The field list, made empty when there is none yet (a record's type is needed before its
    // first field, or for a record without fields).
    ObjectFields& fieldList();
    const ObjectGroup* getInterfaces() const { return m_interfaces.get(); }
    void addInterface(ClassInterfaceC* entry);
    const ObjectGroup* getFriends() const { return m_friends.get(); }
    void addFriend(Object* expression);
    // The access label the next methods and fields take (empty: none).
    Token getAccessLabel() const { return m_accessLabel; }
    // The label in force before the body names one (C++: private in a class, public in a struct).
    void setAccessLabel(Token keyword) { m_accessLabel = keyword; }

    int getScope() const { return m_classFlags & 0x07; }
    void setScope(int code)
    {
        m_classFlags = static_cast<std::uint8_t>((m_classFlags & ~0x07) | (code & 0x07));
    }
    // The access code of the keyword: public 1, protected 2, private 3, internal 4, else 0.
    void setScope(Token keyword);
    std::uint8_t getClassFlags() const { return m_classFlags; }
    bool hasClassFlag(std::uint8_t bit) const { return (m_classFlags & bit) != 0; }
    void setClassFlag(std::uint8_t bit, bool on)
    {
        m_classFlags = static_cast<std::uint8_t>(on ? (m_classFlags | bit) : (m_classFlags & ~bit));
    }
    std::uint8_t getFlagsExtra() const { return m_flagsExtra; }
    bool hasFlagExtra(std::uint8_t bit) const { return (m_flagsExtra & bit) != 0; }
    void setFlagsExtra(std::uint8_t flags) { m_flagsExtra = flags; }

    // The body as it was written: access labels, fields, methods, friends and other members in
    // the order the parser gave them; none for a class built without source. A definition
    // written outside the class is no member here.
    const ObjectGroup* getMembers() const { return m_members.get(); }
    // The access code and virtual mark written before the first base, and whether the access
    // came first.
    int getBaseAccess() const { return (m_flagsExtra & kBaseAccessMask) >> kBaseAccessShift; }
    void setBaseAccess(int code, bool isVirtual, bool accessBeforeVirtual = false);
    bool isBaseVirtual() const { return (m_flagsExtra & kVirtualBase) != 0; }
    bool isBaseAccessBeforeVirtual() const { return (m_flags & kBaseAccessBeforeVirtual) != 0; }

    // The first method child of that name, or none.
    MethodC* findMethod(Token name) const;
    // The first method child of the same name whose signature matches, or none. It learns an
    // index of the children as it goes: it is for the one builder of the class, as adding is.
    MethodC* findMatchingMethod(const MethodC* method) const;
    // The field of that name, or none.
    VariableC* getField(Token name) const;
    // Takes the other class's head, its friends (a group of its own) and those children an
    // interface keeps: abstract or static methods, static variables and every other kind.
    void copyFrom(const ClassC& other);
    // No interfaces, no fields, and at least one method, all abstract.
    static bool isInterfaceCandidate(const ClassC& c);

    // The keyword id and text of the kind: union, struct, interface or class.
    virtual int getKindKeywordId() const;
    String getKindKeyword() const;
    String getQualifiersText() const { return tokenToString(m_qualifiers); }
    String getOtherText() const { return tokenToString(m_other); }
    String getBaseClassName() const { return tokenToString(m_baseClass); }
    // The interface names joined by ", ".
    String getInterfacesText() const;
    // The scope keyword, then " static", " abstract", " final" and " strictfp" for those set.
    String getModifiersText() const;

    // "class Shape : Base - Drawable, Printable".
    String toString() const override;
    // The namespace's fields, the three tokens, the field list with its entries, both lists
    // and both flag bytes. The access label is not kept.
    void serialize(Archive& ar) override;

    static void declareFields(ObjectFields& fields);

protected:
    // " : base" and " - interfaces" when there are any.
    void appendBaseAndInterfaces(StringBuffer& out) const;

    Token m_qualifiers;
    Token m_other;
    Token m_baseClass;
    Ref<ObjectFields> m_fields;
    Ref<ObjectGroup> m_interfaces;
    Ref<ObjectGroup> m_friends;
    std::uint8_t m_classFlags = 0; // saved as "m_flags"
    std::uint8_t m_flagsExtra = 0;
    Token m_accessLabel;
    Ref<ObjectGroup> m_members;

private:
    void addMember(MethodC* method);
    void addField(VariableC* field);

    // The method children by name, in the order of the list, learnt as children are added and
    // learnt again after any other change of the list: every definition added looks for its
    // declaration, and a class of thousands of members is not scanned for each.
    struct MethodIndex {
        Ref<ObjectGroup> list; // held, so that no other list comes to stand at its address
        std::uint64_t edits = 0;
        int indexed = 0;
        std::unordered_map<std::uint32_t, std::vector<MethodC*>> byName;
    };
    static constexpr int kIndexedMethodCount = 16;
    mutable std::unique_ptr<MethodIndex> m_methodIndex;
};

class InterfaceC : public Extends<InterfaceC, ClassC> {
public:
    static constexpr const char* s_className = "InterfaceC";
    // Every method of an interface is abstract.
    void addChild(Object* object) override;
    int getKindKeywordId() const override;
    // "interface Name : Base"; the interface list is not written.
    String toString() const override;
};

// A Java annotation type, "@interface Name { ... }": its methods are its elements, a method's
// initializers the tokens of its default value.
class AnnotationTypeC : public Extends<AnnotationTypeC, InterfaceC> {
public:
    static constexpr const char* s_className = "AnnotationTypeC";
};

// A Java record, "record Point(int x, int y) { ... }": its components are its fields too, so
// that its body's names find them.
class RecordC : public Extends<RecordC, ClassC> {
public:
    static constexpr const char* s_className = "RecordC";
    // Never none, except in a record cleared by an archive that failed to load.
    ParametersC* getComponents() const { return m_components.get(); }
    void addComponent(VariableC* component);
    // A class's stored form, then the components' list.
    void serialize(Archive& ar) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ParametersC> m_components = make<ParametersC>();
};

// A Java enum: a class whose first child is the EnumC of its constants, each constant's value
// its constructor's arguments (a call named after the constant) or, with a body of its own, the
// creation of that body's anonymous class; its fields, methods and nested types follow.
class EnumClassC : public Extends<EnumClassC, ClassC> {
public:
    static constexpr const char* s_className = "EnumClassC";
    int getKindKeywordId() const override;
    // A ";" ends the constants, as it must when members follow.
    bool hasConstantsEnd() const { return m_constantsEnd; }
    void setConstantsEnd(bool on) { m_constantsEnd = on; }
    // A class's stored form, then the mark.
    void serialize(Archive& ar) override;
    static void declareFields(ObjectFields& fields);

private:
    bool m_constantsEnd = false;
};

class StructC : public Extends<StructC, ClassC> {
public:
    static constexpr const char* s_className = "StructC";

    Token getTag() const { return m_tag; }
    void setTag(Token tag) { m_tag = tag; }
    int getKindKeywordId() const override;
    // The name, else the tag.
    String getName() const override;
    // "P tag = tagP", the name or the tag alone; no keyword.
    String toString() const override;
    void serialize(Archive& ar) override;
    static void declareFields(ObjectFields& fields);

private:
    Token m_tag;
};

class UnionC : public Extends<UnionC, StructC> {
public:
    static constexpr const char* s_className = "UnionC";
    int getKindKeywordId() const override;
};

class TemplateClassC : public Extends<TemplateClassC, ClassC> {
public:
    static constexpr const char* s_className = "TemplateClassC";

    TemplateClassC() : m_templateArguments(make<TemplateArgumentsC>()) {}
    // Never none, except in a class cleared by an archive that failed to load.
    TemplateArgumentsC* getTemplateArguments() const { return m_templateArguments.get(); }
    // "class Pair template<T, U> : Base".
    String toString() const override;
    // A class's stored form, then the template arguments' fields in place.
    void serialize(Archive& ar) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<TemplateArgumentsC> m_templateArguments;
};

// A Java synchronized block: "synchronized(m)".
class SynchronizedBlockC : public Extends<SynchronizedBlockC, BlockC> {
public:
    static constexpr const char* s_className = "SynchronizedBlockC";

    ExpressionC* getExpression() const { return m_exp.get(); }
    void setExpression(ExpressionC* exp) { m_exp = exp; }
    String toString() const override;
    // The lock expression hangs from the block's parent, as the block does.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ExpressionC> m_exp;
};

// An inline-assembler line: the mnemonic, the operands (one token or group each) and the
// comment's tokens.
class UnknownAsm : public Extends<UnknownAsm, StatementAsm> {
public:
    static constexpr const char* s_className = "UnknownAsm";
    // Where the operands and the comment start.
    static constexpr int kOperandColumn = 8;
    static constexpr int kCommentColumn = 32;

    Token getNameToken() const { return m_name; }
    void setNameToken(Token name) { m_name = name; }
    const TokenArray* getParams() const { return m_params.get(); }
    void addParam(Token param);
    // Splits the tokens at the commas, one operand per run; a run of several tokens becomes one
    // group. Runs left empty by leading, trailing or doubled commas add nothing.
    void addParams(const TokenArray& tokens);
    const TokenArray* getComment() const { return m_comment.get(); }
    void setComment(const TokenArray& tokens)
    {
        m_comment = make<TokenArray>(std::vector<Token>(tokens.begin(), tokens.end()));
    }

    // "mov     eax, [ebx+4]                ; load".
    String toString() const override;
    static void declareFields(ObjectFields& fields);

private:
    Token m_name;
    Ref<TokenArray> m_params;
    Ref<TokenArray> m_comment;
};

// Registers the classes above, bases first; a second call changes nothing.
void registerClassClasses();

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::ClassC>;
extern template class olv::ClassRecord<olv::codemodel::InterfaceC>;
extern template class olv::ClassRecord<olv::codemodel::AnnotationTypeC>;
extern template class olv::ClassRecord<olv::codemodel::RecordC>;
extern template class olv::ClassRecord<olv::codemodel::EnumClassC>;
extern template class olv::ClassRecord<olv::codemodel::StructC>;
extern template class olv::ClassRecord<olv::codemodel::UnionC>;
extern template class olv::ClassRecord<olv::codemodel::TemplateClassC>;
extern template class olv::ClassRecord<olv::codemodel::SynchronizedBlockC>;
extern template class olv::ClassRecord<olv::codemodel::UnknownAsm>;
