// Expressions that create objects: of a type with constructor arguments, of an anonymous class
// with a body, or arrays with sizes or an initialiser list. Only the head is written
// ("new Point", "new int[10][n]", "new int {...}"); arguments and bodies are the printers'.
#pragma once

#include "codemodel/Calls.h"
#include "codemodel/DataTypes.h"

namespace olv::codemodel {

class NewExpressionC : public Extends<NewExpressionC, ExpressionC> {
public:
    static constexpr const char* s_className = "NewExpressionC";
    ~NewExpressionC() override;

    TypeBase* getDataType() const { return m_dataType.get(); }
    void setDataType(TypeBase* type) { m_dataType = type; }
    // The constructor arguments, in order.
    void addParam(ExpressionC* param);
    int getParamCount() const { return m_params ? m_params->size() : 0; }
    const ObjectGroup* getParams() const { return m_params.get(); }

    // "new", then a blank and the type when there is one.
    String toString() const override { return renderText(this); }
    void writeParts(TextParts& parts) const override;
    // The type and the arguments take the dictionary, the arguments keeping their parent: a
    // loaded tree has it from nowhere else.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

protected:
    Ref<TypeBase> m_dataType;
    Ref<ObjectGroup> m_params;
};

class NewObjectExpressionC : public Extends<NewObjectExpressionC, NewExpressionC> {
public:
    static constexpr const char* s_className = "NewObjectExpressionC";
};

// "new" and the constructor call of an anonymous class; the body shows as its children.
class NewClassExpressionC : public Extends<NewClassExpressionC, NewExpressionC> {
public:
    static constexpr const char* s_className = "NewClassExpressionC";
    ~NewClassExpressionC() override;

    CallExpressionC* getConstructor() const { return m_constructor.get(); }
    void setConstructor(CallExpressionC* constructor) { m_constructor = constructor; }
    BlockC* getBody() const { return m_body.get(); }
    // Holds the body without making this expression its parent.
    void setBody(BlockC* body) { m_body = body; }
    // C++'s "new T;": the type written without an argument list, which "new T()" is not.
    bool isWithoutArguments() const { return m_withoutArguments; }
    void setWithoutArguments(bool on) { m_withoutArguments = on; }
    // C++'s "new T{a, b}": the brace list written in place of the arguments.
    ExpressionC* getList() const { return m_list.get(); }
    void setList(ExpressionC* list);

    // "new" alone without a constructor call.
    void writeParts(TextParts& parts) const override;
    bool hasChildren() override { return m_body && m_body->hasChildren(); }
    // The body's children; an empty vector without a body.
    Ref<VectorObject> getChildren() override;
    // The body, then the constructor call, each with this expression as parent.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<CallExpressionC> m_constructor;
    Ref<BlockC> m_body;
    Ref<ExpressionC> m_list;
    bool m_withoutArguments = false;
};

// An array: its element type, then one size per dimension, or an initialiser list in their
// place ("new int {...}": the sizes are not written then).
class NewArrayExpressionC : public Extends<NewArrayExpressionC, NewExpressionC> {
public:
    static constexpr const char* s_className = "NewArrayExpressionC";
    ~NewArrayExpressionC() override;

    void addArray(ExpressionC* size);
    int getArrayCount() const { return m_arrays ? m_arrays->size() : 0; }
    const ObjectGroup* getArrays() const { return m_arrays.get(); }
    Object* getInitStruct() const { return m_initStruct.get(); }
    // A tokenized initialiser becomes a child of this expression.
    void setInitStruct(Object* init);

    void writeParts(TextParts& parts) const override;
    // The initialiser, then each size, with this expression as parent.
    void setParent(ObjectTokenized* parent, TokenDictionary* dictionary) override;
    static void declareFields(ObjectFields& fields);

private:
    Ref<ObjectGroup> m_arrays;
    Ref<Object> m_initStruct;
};

} // namespace olv::codemodel

extern template class olv::ClassRecord<olv::codemodel::NewExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::NewObjectExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::NewClassExpressionC>;
extern template class olv::ClassRecord<olv::codemodel::NewArrayExpressionC>;
