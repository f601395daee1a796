#include "javaclass/ModelBuilder.h"

#include "javaclass/ClassFileInfo.h"
#include "javaclass/JavaTypes.h"

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/Expressions.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/LambdaExpressions.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/SimpleStatements.h"
#include "parsing/CodeKeywordTables.h"
#include "platform/runtime/SourceTypes.h"

#include <cctype>
#include <set>
#include <utility>

namespace olv::javaclass {

using namespace jir;
using namespace codemodel;

namespace {

// Maps a tree operator to the token for its two-operand form. An operator outside the list gives
// kOpNone. Shr and Ushr stay apart because Java writes the sign-extending shift as >> and the
// zero-filling one as >>>.
int binaryOperator(Op op)
{
    switch (op) {
    case Op::Add:
        return parsing::kOpPlus;
    case Op::Sub:
        return parsing::kOpMinus;
    case Op::Mul:
        return parsing::kOpMultiply;
    case Op::Div:
        return parsing::kOpDivide;
    case Op::Rem:
        return parsing::kOpModulo;
    case Op::Shl:
        return parsing::kOpShiftLeft;
    case Op::Shr:
        return parsing::kOpShiftRight;
    case Op::Ushr:
        return parsing::kOpUnsignedShiftRight;
    case Op::BitAnd:
        return parsing::kOpAnd;
    case Op::BitOr:
        return parsing::kOpOr;
    case Op::BitXor:
        return parsing::kOpXor;
    case Op::Eq:
        return parsing::kOpEqual;
    case Op::Ne:
        return parsing::kOpNotEqual;
    case Op::Lt:
        return parsing::kOpLess;
    case Op::Ge:
        return parsing::kOpGreaterEqual;
    case Op::Gt:
        return parsing::kOpGreater;
    case Op::Le:
        return parsing::kOpLessEqual;
    default:
        return parsing::kOpNone;
    }
}

// Gives the token that joins an operator with an assignment, so Add becomes +=. Comparisons have
// no such form in Java and fall to the plain assignment.
int assignOperator(Op op)
{
    switch (op) {
    case Op::Add:
        return parsing::kOpPlusAssign;
    case Op::Sub:
        return parsing::kOpMinusAssign;
    case Op::Mul:
        return parsing::kOpMultiplyAssign;
    case Op::Div:
        return parsing::kOpDivideAssign;
    case Op::Rem:
        return parsing::kOpModuloAssign;
    case Op::Shl:
        return parsing::kOpShiftLeftAssign;
    case Op::Shr:
        return parsing::kOpShiftRightAssign;
    case Op::Ushr:
        return parsing::kOpUnsignedShiftRightAssign;
    case Op::BitAnd:
        return parsing::kOpAndAssign;
    case Op::BitOr:
        return parsing::kOpOrAssign;
    case Op::BitXor:
        return parsing::kOpXorAssign;
    default:
        return parsing::kOpAssign;
    }
}

} // namespace

// Names a label the first time it is asked for and stores the name in the label itself, so the
// labelled statement and the jumps to it agree whichever is built first. A name already present is
// kept. As statement writes a label before the body under it, an outer label gets label1 and one
// nested in it label2.
std::string ModelBuilder::labelName(Label* label)
{
    // Numbered across the class: a lambda's body, decompiled on its own, counts its labels from
    // one too, and Java allows no label inside a statement of the same label.
    if (label->name.empty())
        label->name = "label" + std::to_string(++m_labels);
    return label->name;
}

// The dictionary may be null: ident then answers empty tokens. With reuseModels set, fields and
// methods are filled into the models their MemberInfo already carries, where these have the right
// kind, instead of new ones.
ModelBuilder::ModelBuilder(TokenDictionary* dictionary, SourceNames& names, bool reuseModels)
    : m_dictionary(dictionary), m_names(names), m_reuse(reuseModels)
{}

// Creates a model object and gives it the builder's dictionary at once, before a caller sets names
// or children on it. Code that needs no dictionary on the object calls plain make.
template <class T>
Ref<T> ModelBuilder::made()
{
    auto object = make<T>();
    object->setDictionary(m_dictionary);
    return object;
}

Token ModelBuilder::ident(const std::string& text) const
{
    return m_dictionary ? m_dictionary->getIdentifierToken(text) : Token();
}

Token ModelBuilder::op(int id) const
{
    return Token(id, Token::kOperator);
}

// Takes a type as written in source. Text that starts in lower case and has no dot, bracket, angle
// bracket or space may be a primitive, so it is looked up, and the result counts only if its name
// is the same text. Thus int gives the basic type, while int[], java.util.List and a class named
// in lower case become a TypeReference. The cast to unsigned char is needed because islower is
// undefined for negative values.
Ref<TypeBase> ModelBuilder::typeText(const std::string& text)
{
    // The runtime's own type for a primitive, as the reader's descriptors give them.
    if (text.find_first_of(".<[ ") == std::string::npos && !text.empty() &&
        std::islower(static_cast<unsigned char>(text[0])))
        if (Ref<TypeBase> basic = TypeBase::getBasicType(text); basic && basic->getName() == text.c_str())
            return basic;
    return make<TypeReference>(String(text));
}

Ref<TypeBase> ModelBuilder::type(const std::string& descriptor)
{
    return typeText(m_names.typeName(descriptor));
}

// The generic signature wins over the erased type, so a local is declared as List<String> rather
// than List. A local with neither is declared as Object.
std::string ModelBuilder::localTypeText(const Variable& var)
{
    if (!var.signature.empty())
        return m_names.signatureType(var.signature);
    return m_names.typeName(var.type.empty() ? "Ljava/lang/Object;" : var.type);
}

// Keeps one model variable for each tree variable, found by its address, so a declaration and the
// uses of a local share one object and a later setType shows in them all. Name and type are read
// on the first request alone, so the locals must be named before the model is built. A null
// variable gets a shared entry named missing.
Ref<VariableC> ModelBuilder::variable(const Variable* var)
{
    Ref<VariableC>& made = m_variables[var];
    if (!made) {
        made = make<VariableC>();
        made->setName(String(var ? var->name : std::string("missing")));
        made->setScope(kScopeLocal);
        if (var)
            made->setType(typeText(localTypeText(*var)));
    }
    return made;
}

// Wraps text that is to appear as it stands. Besides literals it carries keywords such as this,
// qualified names and whole comments.
Ref<ExpressionC> ModelBuilder::text(const std::string& value)
{
    auto t = made<ConstantTextC>();
    t->setText(String(value));
    return t;
}

// The descriptor in the type chooses the field that holds the value: text for a String, real for
// float and double, integer for the rest. The integer case passes the descriptor on so that the
// literal can be written for its type.
Ref<ExpressionC> ModelBuilder::literal(const Expr& e)
{
    if (e.type == "Ljava/lang/String;")
        return text(stringLiteral(e.text));
    if (e.type == "F" || e.type == "D")
        return text(floatLiteral(e.real, e.type == "F"));
    return text(intLiteral(e.integer, e.type));
}

Ref<BlockC> ModelBuilder::body(const Block& block)
{
    auto b = made<BlockC>();
    for (const Ref<Object>& s : statements(block))
        b->addChild(s.get());
    return b;
}

// Returns the value itself when there is nothing to adapt: no variable, no signature or no value.
// Otherwise the answer may be a cast of type "generic", a marker whose text holds the written
// type; expr reads that text instead of decoding a descriptor.
ExprP ModelBuilder::genericCast(const Variable* var, const ExprP& value)
{
    // javac casts to the erasure of a generic local's type; the source's local takes the
    // generic type itself (an unchecked cast, as the code already relied on). A local of a type
    // variable takes what the erased code holds through such a cast too.
    if (!var || var->signature.empty() || !value)
        return value;
    // The cast is copied before it is changed, since the tree's nodes are shared pointers and the
    // original must keep its erased type. For a local of type Ljava/util/List; with the signature
    // Ljava/util/List<Ljava/lang/String;>; the cast (List) x becomes (List<String>) x.
    if (value->kind == ExprKind::Cast && value->type == var->type) {
        ExprP cast = std::make_shared<Expr>(*value);
        cast->type = "generic";
        cast->text = m_names.signatureType(var->signature);
        return cast;
    }
    // In a signature a type variable starts with T, after one [ for each array dimension. So [TE;
    // counts as a type variable here, while Ljava/util/List<TE;>; starts with L and does not.
    const std::size_t element = var->signature.find_first_not_of('[');
    const bool typeVariable = element != std::string::npos && var->signature[element] == 'T';
    const bool sameVariable =
        value->kind == ExprKind::Local && value->var && value->var->signature == var->signature;
    // A value from a local of the same signature already has the right type, and null fits any
    // reference type. A cast to some other type is left as it is.
    if (!typeVariable || sameVariable || value->kind == ExprKind::Null || value->kind == ExprKind::Cast)
        return value;
    ExprP cast = makeExpr(ExprKind::Cast, "generic", {value});
    cast->text = m_names.signatureType(var->signature);
    return cast;
}

ExprP ModelBuilder::typeVariableCast(const std::string& signature, const ExprP& value)
{
    // A field of a type variable (E, E[]) holds what the erased code stores, new Object[n] too,
    // through an unchecked cast to it.
    const std::size_t element = signature.find_first_not_of('[');
    // An empty signature ends here too, which lets fillField pass one without checking. Primitive
    // values are left alone, and so is a value that already has a generic cast, which would
    // otherwise be cast twice.
    if (element == std::string::npos || signature[element] != 'T' || !value ||
        value->kind == ExprKind::Null || !isReferenceType(value->type) ||
        (value->kind == ExprKind::Cast && value->type == "generic"))
        return value;
    // An existing erased cast is replaced and not wrapped: for a field of signature [TE; the value
    // (Object[]) x becomes (E[]) x.
    ExprP cast =
        makeExpr(ExprKind::Cast, "generic", {value->kind == ExprKind::Cast ? value->args[0] : value});
    cast->text = m_names.signatureType(signature);
    return cast;
}

Ref<BlockC> ModelBuilder::classBody(ClassC& cls)
{
    // The members of a class body written inside an expression: its fields (those with an
    // initial value as their initialiser), then its other members.
    auto holder = made<BlockC>();
    // The children are gathered into owning references first, so the walk over the class is
    // finished before any of them is added to the holder. A field with an initialiser is noted on
    // the way and skipped in the field list below, or it would be declared twice: for int a; int b
    // = 1; the list adds a, and b arrives with its initialiser.
    std::vector<Ref<Object>> members;
    std::set<const VariableC*> initialised;
    for (int i = 0; i < cls.getChildCount(); ++i) {
        members.emplace_back(cls.getChild(i));
        if (const auto* init = asKindOf<VariableInitializerC>(cls.getChild(i)))
            initialised.insert(init->getVariable());
    }
    if (const ObjectFields* fields = cls.getFieldList())
        for (int i = 0; i < fields->getFieldCount(); ++i)
            if (auto* f = asKindOf<VariableC>(fields->getField(i)); f && !initialised.count(f))
                holder->addChild(f);
    for (const Ref<Object>& m : members)
        holder->addChild(m.get());
    return holder;
}

// Chooses the node by the kind of invocation, then gives it a name if the kind has not, then adds
// the arguments. When the call has a receiver it is args[0], which becomes the object in front of
// the dot and not a parameter.
Ref<ExpressionC> ModelBuilder::call(const Expr& e)
{
    const bool receiver = hasReceiver(e);
    Ref<CallExpressionC> c;
    switch (e.invoke) {
    case InvokeKind::Static: {
        auto q = made<NamespaceCallC>();
        q->setNamespaceToken(ident(m_names.className(e.member.owner)));
        c = q;
        break;
    }
    // A super call to an interface's method must name the interface, as in Shape.super.area(),
    // since a class may inherit from several. A call to the superclass's method needs no name.
    case InvokeKind::Super:
        if (e.member.isInterface) {
            auto o = made<ObjectCallC>();
            o->setObject(text(m_names.className(e.member.owner) + ".super").get());
            o->setOperator(op(parsing::kOpDot));
            c = o;
        } else {
            c = made<SuperCallC>();
        }
        break;
    // A constructor call is written with a keyword as its name. Setting it here also keeps the
    // check after the switch from using the member's own name, which for a constructor is <init>.
    case InvokeKind::ThisConstructor:
    case InvokeKind::SuperConstructor:
        c = made<CallExpressionC>();
        c->setNameToken(Token(e.invoke == InvokeKind::ThisConstructor ? parsing::kKwThis : parsing::kKwSuper,
                              Token::kKeyword));
        break;
    default: {
        // An enclosing anonymous class has no name to put before .this, so its method is called by
        // simple name and Java's scoping finds it. When that class is the one being filled, the
        // receiver can be written as plain this and the normal path below handles it.
        if (e.arg(0) && e.arg(0)->kind == ExprKind::OuterThis && m_names.isAnonymous(e.arg(0)->text) &&
            !(m_class && m_class->info->name == e.arg(0)->text)) {
            c = made<CallExpressionC>(); // a method of an enclosing anonymous class: unqualified
            break;
        }
        auto o = made<ObjectCallC>();
        o->setObject(expr(e.arg(0)).get());
        o->setOperator(op(parsing::kOpDot));
        c = o;
        break;
    }
    }
    if (c->getNameToken().isEmpty())
        c->setNameToken(ident(e.member.name));
    // Starts at 1 when args[0] is the receiver: for list.add(x) the arguments are list and x, and
    // just x becomes a parameter.
    for (std::size_t i = receiver ? 1 : 0; i < e.args.size(); ++i)
        c->addParam(expr(e.args[i]).get());
    return c;
}

Ref<ExpressionC> ModelBuilder::lambda(const Expr& e)
{
    // Returns inside the lambda belong to the lambda, so the enclosing method's generic return
    // type must not add casts to them. It is emptied here, and the guard's destructor puts it back
    // on each way out. m_erasedReturn needs no such care, being compared only while
    // m_genericReturn holds a type.
    const std::string savedReturn = std::exchange(m_genericReturn, std::string());
    struct Restore {
        std::string& slot;
        std::string value;
        ~Restore() { slot = value; }
    } restore{m_genericReturn, savedReturn};
    auto l = made<LambdaC>();
    auto scope = made<LambdaBodyC>();
    l->setBody(scope.get());
    if (!e.lambda)
        return l;
    // The parameters by name alone: their types are left to javac to infer, as the erased
    // types of the lambda's method would not fit a generic functional interface.
    // The lambda holds its parameters: the body's references to them are weak.
    for (const Variable* p : e.lambda->params) {
        // The variable is fetched through the shared map, so the references in the body reach this
        // same object, and then loses its type so that the name alone is written.
        const Ref<VariableC> parameter = variable(p);
        parameter->setType(Ref<TypeBase>());
        scope->addParam(parameter.get());
    }
    // The source method's body: declaring its locals wrote into that list.
    const Block& b = e.lambda->source ? e.lambda->source->body : e.lambda->body;
    // A body of one return with a value, or of one expression, is written in the short form: x ->
    // x + 1. Anything else becomes a block, including a lone return without a value, which has no
    // expression to show.
    if (b.size() == 1 && b[0]->kind == StmtKind::Return && b[0]->expr)
        l->setExpression(expr(b[0]->expr).get());
    else if (b.size() == 1 && b[0]->kind == StmtKind::Expression && b[0]->expr)
        l->setExpression(expr(b[0]->expr).get());
    else
        for (const Ref<Object>& s : statements(b))
            scope->addChild(s.get());
    return l;
}

// Builds the model of one expression, calling itself for the operands. It always answers an
// expression: what is absent or unknown becomes null with a comment in front, so the statement
// around it keeps its shape.
Ref<ExpressionC> ModelBuilder::expr(const ExprP& p)
{
    if (!p)
        return text("/* missing */ null");
    const Expr& e = *p;
    switch (e.kind) {
    case ExprKind::Literal:
        return literal(e);
    case ExprKind::Null:
        return text("null");
    case ExprKind::This:
        return text("this");
    case ExprKind::OuterThis:
        // An anonymous class has no name to qualify `this` with: inside it, it is `this`.
        if (m_class && m_class->info->name == e.text)
            return text("this");
        return text(m_names.className(e.text) + ".this");
    // Uses of a local go through the map too, which ties them to the variable its declaration,
    // parameter or catch clause shows.
    case ExprKind::Local:
    case ExprKind::Caught: {
        auto id = made<FieldIdentifierC>();
        id->setVariable(variable(e.var).get());
        return id;
    }
    case ExprKind::Field:
    case ExprKind::StaticField: {
        // An anonymous class's members from a class inside it: by their simple names, the
        // anonymous class having none to qualify them with.
        if (e.kind == ExprKind::Field && e.args[0]->kind == ExprKind::OuterThis &&
            m_names.isAnonymous(e.args[0]->text) && !(m_class && m_class->info->name == e.args[0]->text)) {
            auto name = made<IdentifierExpressionC>();
            name->setNameToken(ident(e.member.name));
            return name;
        }
        // A static field is qualified by its class's name, an instance field by the expression
        // that holds the object.
        auto f = made<ObjectIdentifierC>();
        f->setNamespace(e.kind == ExprKind::Field ? expr(e.arg(0)).get()
                                                  : text(m_names.className(e.member.owner)).get());
        f->setOperator(op(parsing::kOpDot));
        f->setNameToken(ident(e.member.name));
        return f;
    }
    case ExprKind::ArrayElement: {
        auto a = made<ArrayElementC>();
        a->setObject(expr(e.arg(0)).get());
        a->addIndex(expr(e.arg(1)).get());
        return a;
    }
    // Java has no operator for an array's length, so it is written as a field named length.
    case ExprKind::ArrayLength: {
        auto f = made<ObjectIdentifierC>();
        f->setNamespace(expr(e.arg(0)).get());
        f->setOperator(op(parsing::kOpDot));
        f->setNameToken(ident("length"));
        return f;
    }
    case ExprKind::Binary:
    case ExprKind::Compare: {
        Ref<BinaryExpressionC> b;
        if (isComparison(e.op))
            b = made<LogicalExpressionC>();
        else
            b = made<ArithmeticExpressionC>();
        b->setLeft(expr(e.arg(0)).get());
        b->setOperator(op(binaryOperator(e.kind == ExprKind::Compare ? Op::Sub : e.op)));
        b->setRight(expr(e.arg(1)).get());
        return b;
    }
    case ExprKind::And:
    case ExprKind::Or: {
        auto b = made<LogicalExpressionC>();
        b->setLeft(expr(e.arg(0)).get());
        b->setOperator(op(e.kind == ExprKind::And ? parsing::kOpLogicalAnd : parsing::kOpLogicalOr));
        b->setRight(expr(e.arg(1)).get());
        return b;
    }
    case ExprKind::Negate:
    case ExprKind::BitNot:
    case ExprKind::Not: {
        auto u = made<PreUnaryExpressionC>();
        u->setOperator(op(e.kind == ExprKind::Negate   ? parsing::kOpMinus
                          : e.kind == ExprKind::BitNot ? parsing::kOpComplement
                                                       : parsing::kOpNot));
        u->setExpression(expr(e.arg(0)).get());
        return u;
    }
    case ExprKind::Conditional: {
        auto q = made<QuestionExpressionC>();
        q->setCondition(expr(e.arg(0)).get());
        q->setValueTrue(expr(e.arg(1)).get());
        q->setValueFalse(expr(e.arg(2)).get());
        return q;
    }
    // The type "generic" is the marker set by genericCast and typeVariableCast, with the written
    // type in text. It cannot be mistaken for a descriptor, as none starts with a small g.
    case ExprKind::Cast: {
        auto c = made<CastExpressionC>();
        c->setDataType(e.type == "generic" ? typeText(e.text).get() : type(e.type).get());
        c->setExpression(expr(e.arg(0)).get());
        return c;
    }
    case ExprKind::InstanceOf: {
        auto t = made<InstanceofC>();
        t->setDataType(type(e.text).get());
        t->setExpression(expr(e.arg(0)).get());
        return t;
    }
    case ExprKind::Invoke:
        return call(e);
    case ExprKind::New:
    case ExprKind::Uninitialized: {
        auto n = made<NewObjectExpressionC>();
        // outer.new Inner(...): the qualifier first, the class by its simple name.
        const bool qualified = e.kind == ExprKind::New && e.text == "qualified" && !e.args.empty();
        n->setDataType(
            typeText(qualified ? m_names.simpleName(e.member.owner) : m_names.className(e.member.owner))
                .get());
        // For outer.new Inner(x) the arguments are outer and x. The first is passed over here and
        // becomes the left side of the reference below.
        for (std::size_t i = qualified ? 1 : 0; i < e.args.size(); ++i)
            n->addParam(expr(e.args[i]).get());
        if (!qualified)
            return n;
        auto r = made<ReferenceExpressionC>();
        r->setLeft(expr(e.args[0]).get());
        r->setOperator(op(parsing::kOpDot));
        r->setRight(n.get());
        return r;
    }
    case ExprKind::NewArray:
    case ExprKind::ArrayInit: {
        auto n = made<NewArrayExpressionC>();
        std::string element = e.type;
        int dims = 0;
        // Each leading [ of the descriptor is one dimension; what remains is the element type, the
        // part written after new.
        while (!element.empty() && element[0] == '[') {
            element.erase(0, 1);
            ++dims;
        }
        const int sized = e.kind == ExprKind::NewArray ? static_cast<int>(e.args.size()) : 0;
        auto t = make<DataTypeC>();
        t->setType(m_dictionary);
        t->setTypeToken(ident(m_names.typeName(element)));
        // The dimensions no size is given for, an initialiser's all: "new int[][] {...}".
        const int empty = dims - sized;
        if (empty > 0)
            t->addArrayDimensions(empty);
        n->setDataType(t.get());
        if (e.kind == ExprKind::NewArray) {
            for (const ExprP& a : e.args)
                n->addArray(expr(a).get());
        } else {
            auto init = made<InitStructC>();
            for (const ExprP& a : e.args)
                init->addValue(expr(a).get());
            n->setInitStruct(init.get());
        }
        return n;
    }
    case ExprKind::Assign:
    case ExprKind::CompoundAssign: {
        auto a = made<AssignmentExpressionC>();
        const ExprP& target = e.args[0];
        // A plain assignment to a local with a generic signature may need an unchecked cast on its
        // right side, as its declaration does. Compound assignments go on to the general case.
        if (e.kind == ExprKind::Assign && target && target->kind == ExprKind::Local && target->var &&
            !target->var->signature.empty()) {
            a->setLeft(expr(target).get());
            a->setOperator(op(parsing::kOpAssign));
            a->setRight(expr(genericCast(target->var, e.args[1])).get());
            return a;
        }
        // The same for a generic field, but just for one of the class being filled, since that
        // class's info supplies the signature. The search for a T is a coarse filter, which a
        // class name like Thread passes as well; typeVariableCast then looks at where the
        // signature's element type starts and leaves such values unchanged.
        if (e.kind == ExprKind::Assign && target && target->kind == ExprKind::Field && m_class &&
            target->member.owner == m_class->info->name)
            if (const MemberInfo* f = m_class->info->findField(target->member.name);
                f && f->signature.find('T') != std::string::npos) {
                a->setLeft(expr(target).get());
                a->setOperator(op(parsing::kOpAssign));
                a->setRight(expr(typeVariableCast(f->signature, e.args[1])).get());
                return a;
            }
        // A static initialiser sets its class's final fields by their simple name: Java takes
        // no other form for a blank final.
        if (m_inStaticInit && target && target->kind == ExprKind::StaticField && m_class &&
            target->member.owner == m_class->info->name) {
            auto name = made<IdentifierExpressionC>();
            name->setNameToken(ident(target->member.name));
            a->setLeft(name.get());
        } else {
            a->setLeft(expr(target).get());
        }
        a->setOperator(op(e.kind == ExprKind::Assign ? parsing::kOpAssign : assignOperator(e.op)));
        a->setRight(expr(e.arg(1)).get());
        return a;
    }
    case ExprKind::PreIncrement:
    case ExprKind::PostIncrement: {
        Ref<OperatorExpressionC> u;
        if (e.kind == ExprKind::PreIncrement)
            u = made<PreUnaryExpressionC>();
        else
            u = made<PostUnaryExpressionC>();
        // The operator tells the direction: Sub gives --, anything else ++.
        u->setOperator(op(e.op == Op::Sub ? parsing::kOpDecrement : parsing::kOpIncrement));
        u->setExpression(expr(e.arg(0)).get());
        return u;
    }
    case ExprKind::ClassLiteral:
        return text(m_names.typeName(e.text) + ".class");
    case ExprKind::Lambda:
        if (e.lambda && (e.lambda->source || !e.lambda->body.empty()))
            return lambda(e);
        // Without a source method or any statement there is no body to write, so the lambda is
        // shown by name in a comment.
        return text("/* lambda " + e.member.name + " */ null");
    // A reference bound to an object has it as args[0], as in list::add; otherwise the owner class
    // stands on the left. A constructor is referred to as new, as in ArrayList::new.
    case ExprKind::MethodRef: {
        auto r = made<ReferenceExpressionC>();
        r->setLeft(e.args.empty() ? text(m_names.className(e.member.owner)).get() : expr(e.args[0]).get());
        r->setOperator(op(parsing::kOpScope));
        r->setRight(text(e.member.name == "<init>" ? "new" : e.member.name).get());
        return r;
    }
    case ExprKind::Anonymous: {
        auto n = made<NewClassExpressionC>();
        auto ctor = made<CallExpressionC>();
        // The class or interface it extends, with the type arguments its signature gives it.
        std::string super = m_names.className(e.member.owner);
        if (e.cls && !e.cls->info->signature.empty()) {
            // The list starts with the superclass, and the interfaces follow. An anonymous class
            // made from an interface extends Object, so the type after new is the second entry:
            // Object and Comparator<String> give Comparator<String>. One made from
            // ArrayList<String> takes the first.
            const std::vector<std::string> supers = m_names.classSignatureTypes(e.cls->info->signature);
            if (!supers.empty())
                super =
                    supers.size() > 1 && e.cls->info->superName == "java/lang/Object" ? supers[1] : supers[0];
        }
        ctor->setNameToken(ident(super));
        for (const ExprP& a : e.args)
            ctor->addParam(expr(a).get());
        n->setConstructor(ctor.get());
        if (e.cls) {
            // makeClass leaves m_class at the class it filled, so the enclosing one is put back
            // for the expressions that follow. The constructor's arguments are built before this,
            // because they belong to the enclosing class.
            const ClassDecl* saved = m_class;
            Ref<ClassC> anonymous = makeClass(*e.cls);
            m_class = saved;
            n->setBody(classBody(*anonymous).get());
        }
        return n;
    }
    case ExprKind::Name:
        return text(e.text);
    case ExprKind::Unknown:
    default:
        return text("/* " + (e.text.empty() ? std::string("unknown value") : e.text) + " */ null");
    }
}

// Appends the model of one statement to out. It may add several objects side by side: a label
// before its statement, an if with its else branches, a try with its catch and finally clauses.
void ModelBuilder::statement(const Stmt& s, std::vector<Ref<Object>>& out)
{
    // On a break or continue the label names the target of the jump, not the statement itself, so
    // none is written in front. A label without uses is left out.
    if (s.label && s.label->uses > 0 && s.kind != StmtKind::Break && s.kind != StmtKind::Continue) {
        auto l = made<LabelStatementC>();
        l->setLabel(ident(labelName(s.label)));
        out.push_back(l);
    }
    // Builds the nested statements, hands them to the conditional as its contents and returns it,
    // so that a caller can append it in the same expression.
    auto withBody = [&](Ref<ConditionalC> c, const Block& b) {
        auto objects = make<VectorObject>();
        for (const Ref<Object>& o : statements(b))
            objects->add(o);
        c->initObjects(*objects);
        return c;
    };
    switch (s.kind) {
    case StmtKind::Expression:
        out.push_back(expr(s.expr));
        return;
    case StmtKind::Declare: {
        if (s.expr) {
            auto d = made<VariableInitializerC>();
            d->setVariable(variable(s.var).get());
            // The initial value gets the same generic cast as a later assignment would.
            d->setExpression(expr(genericCast(s.var, s.expr)).get());
            out.push_back(d);
        } else {
            auto d = made<VariableStatementC>();
            d->setVariable(variable(s.var).get());
            out.push_back(d);
        }
        return;
    }
    case StmtKind::Return: {
        auto r = made<ReturnStatementC>();
        // A method whose signature returns a type variable or a parameterised type gets what
        // the erased code holds cast to it: the value came through raw types.
        // A call that answers the erased type itself is left to javac's inference, which a
        // cast would stop (Collections.emptyList() is no List<Locale> once cast).
        const bool inferred = s.expr && s.expr->kind == ExprKind::Invoke &&
                              m_genericReturn.find('<') != std::string::npos &&
                              s.expr->type == m_erasedReturn;
        // For a method returning T, a value held as Object is written return (T) value. Null needs
        // no cast, and a lambda or method reference takes its type from the return itself. A call
        // is left uncast only if the return type has type arguments and the call's descriptor
        // equals the method's erased one.
        if (s.expr && !m_genericReturn.empty() && s.expr->kind != ExprKind::Null &&
            s.expr->kind != ExprKind::Lambda && s.expr->kind != ExprKind::MethodRef && !inferred) {
            // The cast's type is set before the expression is built, because an anonymous class
            // inside the expression runs fillMethod, which clears m_genericReturn.
            auto cast = made<CastExpressionC>();
            cast->setDataType(typeText(m_genericReturn).get());
            cast->setExpression(expr(s.expr).get());
            r->setExpression(cast.get());
        } else if (s.expr) {
            r->setExpression(expr(s.expr).get());
        }
        out.push_back(r);
        return;
    }
    case StmtKind::Throw: {
        auto t = made<ThrowStatementC>();
        t->setExpression(expr(s.expr).get());
        out.push_back(t);
        return;
    }
    case StmtKind::If: {
        Ref<ConditionalC> head = made<IfConditionalC>();
        // Walks an else-if chain in a loop instead of nesting it, so if a, else if b, else c gives
        // three neighbouring objects in out.
        const Stmt* current = &s;
        for (;;) {
            head->setCondition(expr(current->expr).get());
            out.push_back(withBody(head, current->body));
            if (current->elseBody.empty())
                return;
            // An else that holds just one if is merged into else if. A labelled if keeps its own
            // else block, since its label must be written in front of it and there is no place for
            // one between else and if.
            if (current->elseBody.size() == 1 && current->elseBody[0]->kind == StmtKind::If &&
                !current->elseBody[0]->label) {
                current = current->elseBody[0].get();
                head = made<ElseIfConditionalC>();
                continue;
            }
            out.push_back(withBody(made<ElseConditionalC>(), current->elseBody));
            return;
        }
    }
    case StmtKind::While: {
        Ref<ConditionalC> w = made<WhileLoopC>();
        w->setCondition(expr(s.expr).get());
        out.push_back(withBody(w, s.body));
        return;
    }
    case StmtKind::DoWhile: {
        Ref<ConditionalC> d = made<DoLoopC>();
        d->setCondition(expr(s.expr).get());
        out.push_back(withBody(d, s.body));
        return;
    }
    case StmtKind::For: {
        auto f = made<ForLoopC>();
        if (!s.init.empty()) {
            // The first part of the loop is built into a list of its own, so it does not land in
            // front of the loop. The last object is taken because a label, if there is one, comes
            // before its statement.
            std::vector<Ref<Object>> init;
            statement(*s.init[0], init);
            if (!init.empty())
                f->setInitStatement(init.back().get());
        }
        if (s.expr)
            f->setCondition(expr(s.expr).get());
        if (!s.update.empty())
            f->setEndExpression(expr(s.update[0]).get());
        out.push_back(withBody(f, s.body));
        return;
    }
    case StmtKind::ForEach: {
        auto f = made<ForEachLoopC>();
        auto declaration = made<VariableStatementC>();
        declaration->setVariable(variable(s.var).get());
        f->setInitStatement(declaration.get());
        // An Iterable the code holds raw gives Objects: cast to what the loop's variable is,
        // through Iterable<?>, from which a collection of any other element type may be cast.
        const std::string element = s.var ? localTypeText(*s.var) : std::string("Object");
        // A local counts as generic through its own signature, or as a parameter that fillMethod
        // recorded because its written type has type arguments.
        const bool generic = s.expr->kind == ExprKind::Local && s.expr->var &&
                             (!s.expr->var->signature.empty() || m_genericParams.count(s.expr->var));
        // Arrays need no cast, and neither does a loop variable of type Object or a local already
        // known as generic. Otherwise, for a String variable over a raw List called names, the
        // loop runs over (Iterable<String>) (Iterable<?>) names.
        if (!isReferenceType(s.expr->type) || s.expr->type[0] == '[' || element == "Object" || generic) {
            f->setCondition(expr(s.expr).get());
        } else {
            auto wildcard = made<CastExpressionC>();
            wildcard->setDataType(typeText("Iterable<?>").get());
            wildcard->setExpression(expr(s.expr).get());
            auto cast = made<CastExpressionC>();
            cast->setDataType(typeText("Iterable<" + element + ">").get());
            cast->setExpression(wildcard.get());
            f->setCondition(cast.get());
        }
        out.push_back(withBody(f, s.body));
        return;
    }
    case StmtKind::Switch: {
        auto sw = made<SwitchC>();
        sw->setCondition(expr(s.expr).get());
        for (const SwitchCase& c : s.cases) {
            // Labels that share a body are written one after another, and the last alone gets the
            // statements, as the empty ones fall through to it. Labels 1 and 2 give case 1: and
            // then case 2: with the body. If the group is also the default, both cases stay empty
            // and default, written last, takes the body.
            for (std::size_t i = 0; i < c.labels.size(); ++i) {
                auto label = made<SwitchCaseC>();
                label->setCondition(expr(c.labels[i]).get());
                const bool last = i + 1 == c.labels.size() && !c.isDefault;
                sw->addChild(last ? withBody(label, c.body).get() : label.get());
            }
            if (c.isDefault)
                sw->addChild(withBody(made<DefaultCaseC>(), c.body).get());
        }
        out.push_back(sw);
        return;
    }
    case StmtKind::Try: {
        out.push_back(withBody(made<TryC>(), s.body));
        for (const CatchClause& c : s.catches) {
            auto clause = made<CatchC>();
            // The variable is the one the clause's body refers to, and its type is replaced by the
            // caught types joined with a bar, such as IOException | IllegalStateException. An
            // empty type, or an empty list, stands for Throwable.
            Ref<VariableC> var = variable(c.var);
            std::string types;
            for (const std::string& t : c.types)
                types +=
                    (types.empty() ? "" : " | ") + m_names.className(t.empty() ? "java/lang/Throwable" : t);
            if (c.types.empty())
                types = m_names.className("java/lang/Throwable");
            var->setType(typeText(types));
            clause->setVariable(var.get());
            out.push_back(withBody(clause, c.body));
        }
        if (s.hasFinally)
            out.push_back(withBody(made<FinallyC>(), s.finallyBody));
        return;
    }
    case StmtKind::Synchronized: {
        auto sync = made<SynchronizedBlockC>();
        sync->setExpression(expr(s.expr).get());
        for (const Ref<Object>& o : statements(s.body))
            sync->addChild(o.get());
        out.push_back(sync);
        return;
    }
    case StmtKind::Block:
        out.push_back(body(s.body));
        return;
    case StmtKind::Break:
    case StmtKind::Continue: {
        const bool isBreak = s.kind == StmtKind::Break;
        // A jump with a label uses the name from labelName, the same one written before the
        // target; without a label it is a plain break or continue.
        if (s.label) {
            Ref<StatementC> jump;
            if (isBreak) {
                auto b = made<BreakLabelStatementC>();
                b->setLabel(ident(labelName(s.label)));
                jump = b;
            } else {
                auto c = made<ContinueLabelStatementC>();
                c->setLabel(ident(labelName(s.label)));
                jump = c;
            }
            out.push_back(jump);
        } else if (isBreak) {
            out.push_back(made<BreakStatementC>());
        } else {
            out.push_back(made<ContinueStatementC>());
        }
        return;
    }
    case StmtKind::LocalClass:
        if (s.cls) {
            // The statements after a local class belong to the enclosing class again, so m_class
            // is restored as for anonymous classes.
            const ClassDecl* saved = m_class;
            out.push_back(makeClass(*s.cls));
            m_class = saved;
        }
        return;
    // A monitor instruction that did not become part of a synchronized block has no Java form, so
    // a comment line marks where it stood.
    case StmtKind::MonitorEnter:
    case StmtKind::MonitorExit:
        out.push_back(text(std::string("// ") +
                           (s.kind == StmtKind::MonitorEnter ? "monitorenter" : "monitorexit") +
                           " with no synchronized block"));
        return;
    case StmtKind::Comment:
        out.push_back(text("// " + s.text));
        return;
    // This text is written as it is, without the comment sign that the Comment case puts in front.
    case StmtKind::Unexpressed:
        out.push_back(text(s.text));
        return;
    }
}

// Builds a block's statements in order and skips null entries. The result can be longer than the
// block, as one statement may yield several objects.
std::vector<Ref<Object>> ModelBuilder::statements(const Block& block)
{
    std::vector<Ref<Object>> out;
    for (const StmtP& s : block)
        if (s)
            statement(*s, out);
    return out;
}

void ModelBuilder::fillField(const ClassDecl& owner, const FieldDecl& field, ClassC& cls)
{
    (void)owner;
    const MemberInfo& info = *field.info;
    // A model already attached to the field is used again only if reuse is on and it is a
    // VariableC. It keeps its own access and modifiers, which are set from the class file's flags
    // just for a new one; name and type are written in both cases.
    Ref<VariableC> var(m_reuse ? asKindOf<VariableC>(info.model.get()) : nullptr);
    const bool fresh = !var;
    if (fresh) {
        var = make<VariableC>();
        var->setScope(scopeOfAccess(info.flags));
        var->setStatic((info.flags & kAccStatic) != 0);
        var->setFinal((info.flags & kAccFinal) != 0);
        var->setVolatile((info.flags & kAccVolatile) != 0);
        var->setTransient((info.flags & kAccTransient) != 0);
    }
    var->setName(String(info.name));
    var->setType(typeText(info.signature.empty() ? m_names.typeName(info.descriptor)
                                                 : m_names.signatureType(info.signature))
                     .get());
    // Without an initial value a new variable is added as it is, while a reused one needs no
    // adding, being in the class already.
    if (!field.init) {
        if (fresh)
            cls.addChild(var.get());
        return;
    }
    auto init = made<VariableInitializerC>();
    init->setVariable(var.get());
    init->setExpression(expr(typeVariableCast(info.signature, field.init)).get());
    // A class takes the variable of an initialiser as a field; one it holds already takes only
    // the initialiser.
    if (fresh)
        cls.addChild(init.get());
    else
        cls.NamespaceC::addChild(init.get());
}

// Fills a method's heading and then its body. The order matters: the parameters enter m_variables
// and the return types are noted before the statements are built, since variable and the Return
// case read them.
void ModelBuilder::fillMethod(const ClassDecl& /*owner*/, const MethodDecl& method, MethodC& into,
                              const std::string& className)
{
    const MemberInfo& info = *method.info;
    const MethodDescriptor descriptor = parseMethodDescriptor(info.descriptor);
    SourceNames::MethodSignature signature;
    if (!info.signature.empty())
        signature = m_names.methodSignature(info.signature);
    const std::string typeParams =
        info.signature.empty() ? std::string() : m_names.typeParameters(info.signature);
    const bool constructor = info.name == "<init>";
    into.setConstructor(constructor);
    into.setNameToken(ident(constructor ? className : info.name));
    std::string result = signature.valid ? signature.result : m_names.typeName(descriptor.result);
    if (constructor) {
        // The model has no place of its own here for a method's type parameters, so they are
        // written in front of the return type, as in <T> List<T>. A constructor has no return type
        // and gets the type parameters alone, or nothing. A void method gets a null type.
        into.setReturnType(typeParams.empty() ? nullptr : typeText(typeParams).get());
    } else if (!typeParams.empty()) {
        into.setReturnType(typeText(typeParams + " " + result).get());
    } else {
        into.setReturnType(descriptor.result == "V" ? nullptr : typeText(result).get());
    }
    // The parameters the source writes; a signature leaves out the synthetic ones in front.
    into.setParams(make<ParametersC>().get());
    const std::size_t count = method.params.size();
    // Leading parameters that the source does not write are passed over; the minimum keeps the
    // start within the list. Later ones can be hidden one by one through hiddenParams.
    const std::size_t skip = std::min(method.skipParams, count);
    for (std::size_t i = skip; i < count; ++i) {
        if (i < method.hiddenParams.size() && method.hiddenParams[i])
            continue;
        const Variable* p = method.params[i];
        std::string typeName;
        // Signature and parameters are matched from their ends, because the signature lacks the
        // synthetic ones in front. With four parameters and two signature entries, index 2 is two
        // from the end and takes entry 0, and index 3 takes entry 1. Index 1 is three from the
        // end, beyond the signature, and falls back to the descriptor.
        const std::size_t fromEnd = count - i;
        if (signature.valid && fromEnd <= signature.params.size())
            typeName = signature.params[signature.params.size() - fromEnd];
        else
            typeName = m_names.typeName(i < descriptor.params.size() ? descriptor.params[i] : p->type);
        // A varargs method's last parameter loses one pair of brackets for the dots: String[]
        // becomes String... and String[][] becomes String[]....
        if ((info.flags & kAccVarargs) && i + 1 == count && typeName.size() > 2 &&
            typeName.compare(typeName.size() - 2, 2, "[]") == 0)
            typeName = typeName.substr(0, typeName.size() - 2) + "...";
        auto param = make<VariableC>();
        param->setName(String(p->name));
        param->setType(typeText(typeName).get());
        // Recorded for the for-each loop, which leaves out its cast over a parameter whose written
        // type is already generic.
        if (typeName.find('<') != std::string::npos)
            m_genericParams.insert(p);
        into.addParam(param.get());
        // The body's uses of the parameter now find this object; otherwise variable would make a
        // second one, typed from the local alone.
        m_variables[p] = param;
    }
    into.setExceptions(Token());
    // A signature may leave out the exceptions when no type variable is among them, so an empty
    // list there does not mean that none are thrown, and the names from the class file's own list
    // are used.
    const std::vector<std::string> thrown =
        signature.valid && !signature.thrown.empty() ? signature.thrown : std::vector<std::string>();
    if (!thrown.empty())
        for (const std::string& t : thrown)
            into.addException(ident(t));
    else
        for (const std::string& t : info.thrown)
            into.addException(ident(m_names.className(t)));
    // Abstract and native methods are declarations; one that lacks its code without being either
    // (a damaged file) keeps an empty body.
    const bool declared = !method.hasBody && (info.flags & (kAccAbstract | kAccNative)) != 0;
    into.setDeclarationOnly(declared);
    into.setAbstract((info.flags & kAccAbstract) != 0);
    // Set only when the signature says more than the descriptor: T against Object gives T, while
    // String against String leaves it empty and the returns get no casts.
    m_genericReturn = signature.valid && signature.result != m_names.typeName(descriptor.result)
                          ? signature.result
                          : std::string();
    m_erasedReturn = descriptor.result;
    auto objects = make<VectorObject>();
    for (const Ref<Object>& o : statements(method.body))
        objects->add(o);
    // Cleared so that initialisers built after this method do not pick up its return type.
    m_genericReturn.clear();
    // The method's attribute vectors stay after its statements: the tree shows them.
    for (int i = 0; i < into.getChildCount(); ++i)
        if (asKindOf<VectorObject>(into.getChild(i)))
            objects->add(Ref<Object>(into.getChild(i)));
    // Comes last, because the loop above still has to read the children the method had before.
    into.initObjects(*objects);
}

// Writes the constants in three forms. A bare name has no value, one with arguments gets a
// constructor call, and one with a body gets that call wrapped in an anonymous class. The call
// carries the constant's own name, so RED(1) reads as a call of RED.
void ModelBuilder::addEnumConstants(const ClassDecl& decl, ClassC& cls)
{
    auto constants = made<EnumC>();
    constants->setNameToken(cls.getNameToken());
    for (const EnumConstant& c : decl.enumConstants) {
        Ref<Object> value;
        if (!c.args.empty() || c.body) {
            auto ctor = made<CallExpressionC>();
            ctor->setNameToken(ident(c.name));
            for (const ExprP& a : c.args)
                ctor->addParam(expr(a).get());
            value = ctor;
            if (c.body) {
                auto n = made<NewClassExpressionC>();
                n->setConstructor(ctor.get());
                // The arguments above are built while m_class is still the enum. Filling the
                // constant's body changes it, so it is restored before the next constant.
                const ClassDecl* saved = m_class;
                Ref<ClassC> made = makeClass(*c.body);
                m_class = saved;
                n->setBody(classBody(*made).get());
                value = n;
            }
        }
        constants->addValue(ident(c.name), value.get());
    }
    // Java wants the constants before any other member, so they go in at the front, ahead of
    // children a reused class already has.
    cls.insertChild(0, constants.get());
    // The constants end with a ";", members following them or not.
    if (auto* owner = asKindOf<EnumClassC>(&cls))
        owner->setConstantsEnd(true);
}

// Fills a new or an existing class from its declaration. It sets m_class and does not restore it,
// because expr needs it for this and for the class's own fields; callers that go on with another
// class put their own back.
void ModelBuilder::fillClass(const ClassDecl& decl, ClassC& cls)
{
    m_class = &decl;
    const ClassFileInfo& info = *decl.info;
    const unsigned flags = decl.flags;
    const bool isInterface = (flags & kAccInterface) != 0;
    const bool isEnum = (flags & kAccEnum) != 0;
    // A class file lists its own class among the inner classes when that class is nested.
    const bool nested = info.innerClass(info.name) != nullptr;
    cls.setScope(scopeOfAccess(flags));
    // Only modifiers that the source may or need write are set: an enum is final or abstract by
    // its contents, an interface is abstract by nature, and nested enums and interfaces are static
    // without the word. At top level static is not allowed at all.
    cls.setClassFlag(ClassC::kFinal, (flags & kAccFinal) && !isEnum);
    cls.setClassFlag(ClassC::kAbstract, (flags & kAccAbstract) && !isInterface && !isEnum);
    cls.setClassFlag(ClassC::kStatic, nested && (flags & kAccStatic) && !isEnum && !isInterface);
    const std::string typeParams =
        info.signature.empty() ? std::string() : m_names.typeParameters(info.signature);
    // The type parameters are part of the name token, so a generic class is named Box<T>.
    cls.setNameToken(ident(decl.simpleName + typeParams));
    std::vector<std::string> supers;
    if (!info.signature.empty())
        supers = m_names.classSignatureTypes(info.signature);
    // Both sources give the same layout, the superclass first and then the interfaces. This
    // fallback adds at least one entry, so taking the first and the range after it below is valid.
    if (supers.empty()) {
        supers.push_back(info.superName.empty() ? std::string("Object") : m_names.className(info.superName));
        for (const std::string& i : info.interfaces)
            supers.push_back(m_names.className(i));
    }
    // An enum, interface or record names no superclass; a class extending Object keeps what
    // the reader gave it (the tree shows it), a new one writes none.
    if (isEnum || isInterface || info.superName == "java/lang/Record")
        cls.setBaseClass(Token());
    else if (!info.superName.empty() && info.superName != "java/lang/Object")
        cls.setBaseClass(ident(supers[0]));
    else if (!m_reuse || !m_class || m_class != &decl || cls.getBaseClass().isEmpty())
        cls.setBaseClass(Token());
    // The interface list again, as the written names.
    std::vector<std::string> interfaces(supers.begin() + 1, supers.end());
    // An annotation type implements java.lang.annotation.Annotation in the class file, but Java's
    // @interface takes no list of interfaces.
    if ((flags & kAccAnnotation) != 0)
        interfaces.clear();
    const ObjectGroup* existing = cls.getInterfaces();
    for (std::size_t i = 0; i < interfaces.size(); ++i) {
        // Entries a class already has are renamed in place, and new ones are added for the rest.
        // With one entry and two names, the first is renamed and the second appended.
        if (existing && static_cast<int>(i) < existing->size()) {
            if (auto* entry = asKindOf<ClassInterfaceC>(existing->get(static_cast<int>(i))))
                entry->setNameToken(ident(interfaces[i]));
            continue;
        }
        auto entry = made<ClassInterfaceC>();
        entry->setNameToken(ident(interfaces[i]));
        cls.addInterface(entry.get());
    }
    // An enum constant's body is an anonymous class javac marks as an enum: it has no constants.
    if (isEnum && !decl.isAnonymous)
        addEnumConstants(decl, cls);
    for (const FieldDecl& f : decl.fields)
        if (!f.hidden)
            fillField(decl, f, cls);
    // The initialiser comes after the fields because Java runs field initialisers and blocks in
    // the order they are written. The flag is on just while these statements are built; it makes
    // expr write assignments to the class's own static fields by simple name.
    if (!decl.staticInit.empty()) {
        auto init = made<StaticBlockC>();
        m_inStaticInit = true;
        for (const Ref<Object>& o : statements(decl.staticInit))
            init->addChild(o.get());
        m_inStaticInit = false;
        cls.addChild(init.get());
    }
    if (!decl.instanceInit.empty())
        cls.addChild(body(decl.instanceInit).get());
    for (const std::shared_ptr<MethodDecl>& m : decl.methods) {
        Ref<MethodC> method(m_reuse ? asKindOf<MethodC>(m->info->model.get()) : nullptr);
        // A method not meant for the source is not written; if reuse found a model for it, the
        // class already holds that and must drop it.
        if (m->hidden) {
            if (method)
                cls.removeChild(method.get());
            continue;
        }
        const bool fresh = !method;
        if (fresh) {
            method = made<MethodC>();
            method->setScope(scopeOfAccess(m->info->flags));
            const std::pair<unsigned, std::uint32_t> bits[] = {
                {kAccStatic, MethodC::kStatic},
                {kAccFinal, MethodC::kFinal},
                {kAccSynchronized, MethodC::kSynchronized},
                {kAccNative, MethodC::kNative},
                {kAccAbstract, MethodC::kAbstract},
                {kAccStrict, MethodC::kStrict},
            };
            for (const auto& [access, flag] : bits)
                method->setFlag(flag, (m->info->flags & access) != 0);
        }
        fillMethod(decl, *m, *method, decl.simpleName);
        // A reused method is taken out and added again, which moves it behind the fields and
        // initialisers added above and puts the methods in the order of the declaration. The local
        // reference keeps it alive in between.
        if (fresh)
            cls.addChild(method.get());
        else
            cls.removeChild(method.get()), cls.addChild(method.get());
        if (isInterface)
            method->setNamespace(&cls);
    }
    for (const std::shared_ptr<ClassDecl>& n : decl.nested) {
        Ref<ClassC> inner = makeClass(*n);
        // Filling the nested class has moved m_class, so it is set back for the next one and for
        // the caller.
        m_class = &decl;
        cls.addChild(inner.get());
    }
}

// Creates the model that fits the declaration's flags and fills it. Interface is tested first, so
// annotation types, which carry that flag too, become interfaces. On return m_class points to this
// declaration, and the caller restores its own.
Ref<ClassC> ModelBuilder::makeClass(const ClassDecl& decl)
{
    Ref<ClassC> cls;
    if (decl.flags & kAccInterface)
        cls = made<InterfaceC>();
    else if (decl.flags & kAccEnum)
        cls = made<EnumClassC>();
    else
        cls = made<ClassC>();
    cls->setDeclarationOnly(false);
    cls->setNameToken(ident(decl.simpleName));
    fillClass(decl, *cls);
    return cls;
}

} // namespace olv::javaclass
