// Random Java classes built as code-model trees, for the printers' peer tests, their fuzz
// seeds and their benchmark: fields with initial values, a static block, methods with locals,
// every conditional and loop kind, switch, try/catch/finally, labelled break, calls on
// objects, creation with arguments, arrays, a nested and an anonymous class. Every tree is
// Java that javac accepts: locals are initialised where declared, a break or return only ends
// a block, conditions always read a variable, and static code reads only static members.
#pragma once

#include "codemodel/Calls.h"
#include "codemodel/Classes.h"
#include "codemodel/Conditionals.h"
#include "codemodel/Expressions.h"
#include "codemodel/KeywordExpressionStatements.h"
#include "codemodel/NewExpressions.h"
#include "codemodel/ObjectPool.h"

#include "parsing/CodeKeywordTables.h"

#include <random>
#include <string>
#include <vector>

namespace olv::testing {

// Grows each class as a random grammar would: file picks the method signatures and fields, then
// statement and expression builders call one another with a falling depth until only leaves
// remain. A Scope goes down with them and names what may be read or assigned there, which is what
// keeps the result compilable. The member lists must be filled before the bodies that use them, so
// the order inside file matters. One object can make many files, one after another.
class RandomJavaClasses {
public:
    // All files made by one object draw from a single random sequence, so a class depends on the
    // seed and on the draws made before it; a new pick changes everything that follows.
    RandomJavaClasses(Ref<TokenDictionary> dictionary, std::uint32_t seed)
        : d(std::move(dictionary)), m_random(seed)
    {}

    // A code file holding one class named "G<index>"; `size` scales its members and depth.
    Ref<codemodel::ObjectFileC> file(int index, int size = 1)
    {
        using namespace codemodel;
        m_className = std::string("G").append(std::to_string(index));
        // Clears what the class before left behind, so that names start again from 0 and no body
        // refers to a member of another class.
        m_serial = 0;
        m_staticFields.clear();
        m_instanceFields.clear();
        m_staticWritable.clear();
        m_instanceWritable.clear();
        m_staticMethods.clear();
        m_instanceMethods.clear();
        auto file = make<ObjectFileC>();
        file->setDictionary(d.get());
        auto c = made<ClassC>();
        c->setName(m_className);
        c->setDeclarationOnly(false);
        if (pick(2))
            c->setScope(codemodel::kScopePublic);
        if (pick(3) == 0)
            c->setClassFlag(ClassC::kFinal, true);

        // Signatures first, so that bodies may call any method of the class.
        const int methods = 2 + pick(2 + size);
        // With size 1 there are two to four methods, each with one to three int parameters. All
        // are listed before any body is built, so a method may call a later one or itself.
        for (int i = 0; i < methods; ++i) {
            const bool isStatic = pick(2);
            (isStatic ? m_staticMethods : m_instanceMethods)
                .push_back({std::string("m").append(std::to_string(i)), 1 + pick(3)});
        }
        const int fields = 2 + pick(3 + size);
        for (int i = 0; i < fields; ++i)
            addField(*c, pick(2) != 0, i);
        // The static block follows all fields, so it may read any static one without a forward
        // reference. The nested class is added whatever is drawn, since integer makes N0 objects.
        addStaticBlock(*c);
        addNested(*c);
        addAnonymous(*c);
        for (const Signature& s : m_staticMethods)
            addMethod(*c, s, true, size);
        for (const Signature& s : m_instanceMethods)
            addMethod(*c, s, false, size);
        file->addChild(c.get());
        return file;
    }

private:
    struct Signature {
        std::string name;
        int params;
    };
    // The names that code at one place may use. An empty builder or array means that none is in
    // reach, and the builders then choose something else. The struct is copied where an inner
    // block gets more names, so these vanish at its end.
    struct Scope {
        bool isStatic = false;
        std::vector<std::string> readable; // ints
        std::vector<std::string> writable; // ints that may be assigned
        std::string builder;               // a StringBuilder local
        std::string array;                 // an int[] local
    };

    // Gives 0 to n - 1. For n of 1 or less it gives 0 without a draw, which keeps the range handed
    // to the distribution valid; a caller indexing a list still has to make sure that it is not
    // empty.
    int pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    // One counter serves all prefixes, as in v0, sb1, a2, so no two names made here are the same
    // within a class and an inner block cannot redeclare an outer local.
    std::string fresh(const char* prefix) { return prefix + std::to_string(m_serial++); }

    template <class T>
    Ref<T> made() const
    {
        auto object = make<T>();
        object->setDictionary(d.get());
        return object;
    }
    static Token op(int id) { return Token(id, Token::kOperator); }
    // The name is looked up as a token, so int and StringBuilder go the same way. Each array level
    // adds one pair of brackets: type("int", 1) stands for int[].
    Ref<codemodel::DataTypeC> type(std::string_view name, int arrays = 0) const
    {
        auto t = make<codemodel::DataTypeC>();
        t->setDictionary(d.get());
        t->setTypeToken(d->getToken(name));
        for (int i = 0; i < arrays; ++i)
            t->addArray(op(parsing::kOpBrackets));
        return t;
    }
    Ref<codemodel::VariableC> variable(const std::string& name, Ref<TypeBase> t, int scope) const
    {
        auto v = make<codemodel::VariableC>();
        v->setName(String(name));
        v->setType(std::move(t));
        v->setScope(scope);
        return v;
    }
    Ref<codemodel::ExpressionC> name(std::string_view text) const
    {
        auto i = made<codemodel::IdentifierExpressionC>();
        i->setNameToken(d->getToken(text));
        return i;
    }
    static Ref<codemodel::ExpressionC> number(int value)
    {
        auto c = make<codemodel::ConstantIntegerC>();
        c->setValue(value);
        return c;
    }
    template <class T = codemodel::ArithmeticExpressionC>
    Ref<codemodel::ExpressionC> binary(Ref<codemodel::ExpressionC> left, int id,
                                       Ref<codemodel::ExpressionC> right) const
    {
        auto e = made<T>();
        e->setLeft(left.get());
        e->setOperator(op(id));
        e->setRight(right.get());
        return e;
    }
    template <class T = codemodel::PreUnaryExpressionC>
    Ref<codemodel::ExpressionC> unary(int id, Ref<codemodel::ExpressionC> operand) const
    {
        auto e = made<T>();
        e->setOperator(op(id));
        e->setExpression(operand.get());
        return e;
    }
    Ref<codemodel::StatementC> declare(const std::string& local, Ref<TypeBase> t,
                                       Ref<codemodel::ExpressionC> value) const
    {
        auto s = made<codemodel::VariableInitializerC>();
        s->setVariable(variable(local, std::move(t), codemodel::kScopeLocal).get());
        s->setExpression(value.get());
        return s;
    }

    // --- Expressions ----------------------------------------------------------------------

    Ref<codemodel::ExpressionC> integer(Scope& scope, int depth)
    {
        using namespace parsing;
        // The depth bounds the recursion: at 0 a leaf is certain, above it one call in four stops
        // early. A leaf is a readable variable two times in three, if there is one, and else a
        // constant from 0 to 99.
        if (depth <= 0 || pick(4) == 0) {
            if (!scope.readable.empty() && pick(3))
                return name(
                    scope.readable[static_cast<std::size_t>(pick(static_cast<int>(scope.readable.size())))]);
            return number(pick(100));
        }
        // Plus stands twice and so comes up two times in ten. Division and remainder are absent,
        // so no generated operator can divide by zero.
        static const int ops[] = {kOpPlus, kOpMinus,     kOpMultiply,   kOpAnd,  kOpOr,
                                  kOpXor,  kOpShiftLeft, kOpShiftRight, kOpPlus, kOpUnsignedShiftRight};
        switch (pick(9)) {
        case 0:
        case 1:
        case 2:
            return binary(integer(scope, depth - 1), ops[pick(10)], integer(scope, depth - 1));
        case 3:
            return unary(pick(2) ? kOpMinus : kOpComplement, integer(scope, depth - 1));
        case 4: {
            // A short, byte or char widens back to int, so the cast fits wherever an int is
            // wanted.
            static const char* const casts[] = {"int", "short", "byte", "char"};
            auto cast = made<codemodel::CastExpressionC>();
            cast->setDataType(type(casts[pick(4)]).get());
            cast->setExpression(integer(scope, depth - 1).get());
            return cast;
        }
        case 5: {
            auto q = made<codemodel::QuestionExpressionC>();
            q->setCondition(boolean(scope, depth - 1).get());
            q->setValueTrue(integer(scope, depth - 1).get());
            q->setValueFalse(integer(scope, depth - 1).get());
            return q;
        }
        case 6:
            if (!scope.array.empty()) {
                auto element = made<codemodel::ArrayElementC>();
                element->setObject(name(scope.array).get());
                // The arrays have four elements and & 3 brings any index into 0 to 3, a negative
                // one too: -1 & 3 is 3.
                element->addIndex(binary(integer(scope, depth - 1), kOpAnd, number(3)).get());
                return element;
            }
            return integer(scope, depth - 1);
        case 7:
            if (!scope.builder.empty() && pick(2))
                return callOn(name(scope.builder), "length", {});
            return call(scope, depth - 1);
        default:
            if (pick(2)) {
                // A nested-class object made and asked at once: new N0(x).get().
                auto created = made<codemodel::NewObjectExpressionC>();
                // Relies on the N0 that addNested writes, with its one-int constructor and its
                // get; a change there has to be made here as well.
                created->setDataType(type("N0").get());
                created->addParam(integer(scope, depth - 1).get());
                return callOn(created, "get", {});
            }
            return integer(scope, depth - 1);
        }
    }

    Ref<codemodel::ExpressionC> boolean(Scope& scope, int depth)
    {
        using namespace parsing;
        // Joins and negations need a depth above 1 and pass on one less; otherwise a single
        // comparison is made, so conditions cannot nest without end.
        if (depth > 1 && pick(3) == 0)
            return binary<codemodel::LogicalExpressionC>(
                boolean(scope, depth - 1), pick(2) ? kOpLogicalAnd : kOpLogicalOr, boolean(scope, depth - 1));
        if (depth > 1 && pick(6) == 0)
            return unary(kOpNot, boolean(scope, depth - 1));
        static const int comparisons[] = {kOpLess,         kOpGreater, kOpLessEqual,
                                          kOpGreaterEqual, kOpEqual,   kOpNotEqual};
        // A variable on the left keeps the condition from being a constant, whose loops javac
        // would take as endless (and the code after them as unreachable).
        return binary<codemodel::LogicalExpressionC>(readVariable(scope), comparisons[pick(6)],
                                                     integer(scope, depth - 1));
    }

    // A variable that is no constant: a final field with a constant value would make a loop
    // condition constant too.
    Ref<codemodel::ExpressionC> readVariable(Scope& scope)
    {
        // Only the initial values of fields get here with nothing writable, through the condition
        // of a ?: expression. No loop depends on such a condition, so it may be constant.
        if (scope.writable.empty())
            return number(pick(100));
        return name(scope.writable[static_cast<std::size_t>(pick(static_cast<int>(scope.writable.size())))]);
    }

    Ref<codemodel::ExpressionC> callOn(Ref<codemodel::ExpressionC> object, std::string_view method,
                                       std::vector<Ref<codemodel::ExpressionC>> args) const
    {
        auto c = made<codemodel::ObjectCallC>();
        c->setObject(object.get());
        c->setOperator(d->getToken("."));
        c->setNameToken(d->getToken(method));
        for (const auto& a : args)
            c->addParam(a.get());
        return c;
    }

    // A call of one of the class's methods: static ones through the class's name, instance ones
    // through this (from instance code only).
    Ref<codemodel::ExpressionC> call(Scope& scope, int depth)
    {
        // Static code has no this, so it takes from the static list alone. With nothing to call, a
        // small constant takes the call's place.
        const bool instance = !scope.isStatic && !m_instanceMethods.empty() && pick(2);
        const std::vector<Signature>& list = instance ? m_instanceMethods : m_staticMethods;
        if (list.empty())
            return number(pick(10));
        const Signature& target = list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))];
        Ref<codemodel::CallExpressionC> c;
        if (instance) {
            c = made<codemodel::ThisCallC>();
        } else {
            auto qualified = made<codemodel::NamespaceCallC>();
            qualified->setNamespaceToken(d->getToken(m_className));
            c = qualified;
        }
        c->setNameToken(d->getToken(target.name));
        // The argument count comes from the signature, and each argument loses a level of depth,
        // so calls inside arguments run out.
        for (int i = 0; i < target.params; ++i)
            c->addParam(integer(scope, depth - 1).get());
        return c;
    }

    // --- Statements -----------------------------------------------------------------------

    Ref<codemodel::StatementC> assignment(Scope& scope, int depth)
    {
        using namespace parsing;
        static const int ops[] = {kOpAssign,    kOpPlusAssign, kOpMinusAssign, kOpMultiplyAssign,
                                  kOpAndAssign, kOpOrAssign,   kOpXorAssign};
        if (!scope.array.empty() && pick(4) == 0) {
            auto element = made<codemodel::ArrayElementC>();
            element->setObject(name(scope.array).get());
            element->addIndex(binary(integer(scope, 1), kOpAnd, number(3)).get());
            return binary<codemodel::AssignmentExpressionC>(element, kOpAssign, integer(scope, depth));
        }
        // Needs at least one writable name, since pick gives 0 even for an empty list.
        // addStaticBlock returns early without one and addMethod declares at least one local, so
        // both keep to this.
        const std::string& target =
            scope.writable[static_cast<std::size_t>(pick(static_cast<int>(scope.writable.size())))];
        if (pick(5) == 0)
            return unary<codemodel::PostUnaryExpressionC>(pick(2) ? kOpIncrement : kOpDecrement,
                                                          name(target));
        return binary<codemodel::AssignmentExpressionC>(name(target), ops[pick(7)], integer(scope, depth));
    }

    template <class T>
    Ref<T> conditional(Ref<codemodel::ExpressionC> condition) const
    {
        auto c = made<T>();
        if (condition)
            c->setCondition(condition.get());
        return c;
    }

    // Adds statements to the block; with `last`, the block may end in `last` (a break).
    void fill(codemodel::ObjectBlock& block, Scope& scope, int depth, int count,
              Ref<codemodel::StatementC> last = nullptr)
    {
        for (int i = 0; i < count; ++i)
            statement(block, scope, depth);
        // The break goes in last because javac rejects a statement that follows one in the same
        // block as unreachable.
        if (last)
            block.addChild(last.get());
    }

    void statement(codemodel::ObjectBlock& block, Scope& scope, int depth)
    {
        using namespace codemodel;
        using namespace parsing;
        // At depth 0 only the two simple kinds are drawn, which ends the nesting. Above it, 0 to 8
        // have cases of their own and 9 to 11 fall to the default, so plain assignments stay
        // common.
        const int kind = depth <= 0 ? pick(2) : pick(12);
        switch (kind) {
        case 0:
            block.addChild(assignment(scope, 2).get());
            return;
        case 1:
            if (!scope.builder.empty()) {
                block.addChild(callOn(name(scope.builder), "append", {integer(scope, 2)}).get());
                return;
            }
            block.addChild(assignment(scope, 2).get());
            return;
        case 2: {
            auto test = conditional<IfConditionalC>(boolean(scope, 2));
            fill(*test, scope, depth - 1, pick(3));
            block.addChild(test.get());
            // The else-if and the else are added to the same block, right behind the if and not
            // inside it. Nothing may come between them, as Java ties an else to the if directly
            // before it.
            if (pick(2)) {
                auto otherwise = conditional<ElseIfConditionalC>(boolean(scope, 2));
                fill(*otherwise, scope, depth - 1, 1 + pick(2));
                block.addChild(otherwise.get());
            }
            if (pick(2)) {
                auto otherwise = made<ElseConditionalC>();
                fill(*otherwise, scope, depth - 1, pick(3));
                block.addChild(otherwise.get());
            }
            return;
        }
        case 3: {
            auto loop = conditional<WhileLoopC>(boolean(scope, 2));
            // The break is unconditional, so such a loop runs at most once; the code behind the
            // loop stays reachable because the loop can be left.
            fill(*loop, scope, depth - 1, pick(3), pick(2) ? made<BreakStatementC>() : nullptr);
            block.addChild(loop.get());
            return;
        }
        case 4: {
            auto loop = conditional<DoLoopC>(boolean(scope, 2));
            fill(*loop, scope, depth - 1, pick(3));
            block.addChild(loop.get());
            return;
        }
        case 5: {
            const std::string index = fresh("i");
            auto loop = made<ForLoopC>();
            loop->setInitStatement(declare(index, type("int"), number(0)).get());
            loop->setCondition(binary<LogicalExpressionC>(name(index), kOpLess, integer(scope, 1)).get());
            loop->setEndExpression(unary<PostUnaryExpressionC>(kOpIncrement, name(index)).get());
            // The loop works on a copy of the scope, so the index is unknown after the loop. It is
            // only readable: the body cannot assign it, and readVariable does not pick it for a
            // condition.
            Scope inner = scope;
            inner.readable.push_back(index);
            fill(*loop, inner, depth - 1, pick(3));
            block.addChild(loop.get());
            return;
        }
        case 6: {
            auto choice = conditional<SwitchC>(integer(scope, 1));
            // Labels run from 0 upwards, so three cases give 0, 1 and 2 and no label is doubled,
            // which javac would refuse.
            const int cases = 1 + pick(3);
            for (int i = 0; i < cases; ++i) {
                auto label = made<SwitchCaseC>();
                label->setCondition(number(i).get());
                // One case in three gets no break and falls through to the next label.
                fill(*label, scope, depth - 1, pick(2), pick(3) ? made<BreakStatementC>() : nullptr);
                choice->addChild(label.get());
            }
            if (pick(2)) {
                auto otherwise = made<DefaultCaseC>();
                fill(*otherwise, scope, depth - 1, 1);
                choice->addChild(otherwise.get());
            }
            block.addChild(choice.get());
            return;
        }
        case 7: {
            auto attempt = made<TryC>();
            fill(*attempt, scope, depth - 1, 1 + pick(2));
            block.addChild(attempt.get());
            const bool handler = pick(3) != 0;
            if (handler) {
                auto caught = made<CatchC>();
                // RuntimeException is unchecked, so it may be caught even if nothing in the try
                // can throw it; javac refuses that for most checked ones.
                caught->setVariable(variable(fresh("e"), type("RuntimeException"), kScopeLocal).get());
                fill(*caught, scope, depth - 1, pick(2));
                block.addChild(caught.get());
            }
            // Java wants a catch or a finally after a plain try, so without a handler the finally
            // is certain; with one it comes half the time. All three are neighbours in the block,
            // in this order.
            if (!handler || pick(2)) {
                auto last = made<FinallyC>();
                fill(*last, scope, depth - 1, pick(2));
                block.addChild(last.get());
            }
            return;
        }
        case 8: {
            // A labelled loop left from an inner block.
            const std::string name = fresh("outer");
            // The label is a statement of its own and must stand directly before its loop, hence
            // the order of the two addChild calls at the end. The local called name hides the
            // name() builder in this case.
            auto label = made<LabelStatementC>();
            label->setLabel(d->getToken(name));
            auto loop = conditional<WhileLoopC>(boolean(scope, 2));
            auto leave = made<BreakLabelStatementC>();
            leave->setLabel(d->getToken(name));
            // The if around the break keeps what fill adds behind it reachable.
            auto inner = conditional<IfConditionalC>(boolean(scope, 2));
            inner->addChild(leave.get());
            loop->addChild(inner.get());
            fill(*loop, scope, depth - 1, pick(2));
            block.addChild(label.get());
            block.addChild(loop.get());
            return;
        }
        default:
            block.addChild(assignment(scope, 3).get());
        }
    }

    // --- Members --------------------------------------------------------------------------

    void addField(codemodel::ClassC& c, bool isStatic, int index)
    {
        using namespace codemodel;
        const std::string fieldName = std::string(isStatic ? "s" : "f").append(std::to_string(index));
        const bool isFinal = pick(4) == 0;
        auto field = variable(fieldName, type("int"), 1 + pick(3));
        field->setStatic(isStatic);
        field->setFinal(isFinal);
        // Java does not allow a field to be both final and volatile.
        if (pick(5) == 0 && !isFinal)
            field->setVolatile(true);
        if (pick(6) == 0 && !isStatic && !isFinal)
            field->setTransient(true);
        // Initial values read only fields declared before, so no forward reference.
        Scope scope;
        // Set for instance fields too: together with the emptied list of static methods it leaves
        // call nothing to pick, so it returns a constant.
        scope.isStatic = true;
        scope.readable = m_staticFields;
        // An instance field may read static ones and earlier instance ones; a static field has no
        // object to read from.
        if (!isStatic)
            scope.readable.insert(scope.readable.end(), m_instanceFields.begin(), m_instanceFields.end());
        // A final field must get its value here, since no constructor or static block of the class
        // assigns one later.
        if (isFinal || pick(3)) {
            auto value = made<VariableInitializerC>();
            value->setVariable(field.get());
            auto saved = m_staticMethods;
            m_staticMethods.clear(); // no calls: a static method may read a field not yet set
            value->setExpression(integer(scope, 2).get());
            m_staticMethods = saved;
            c.addChild(value.get());
        } else {
            c.addChild(field.get());
        }
        // Entered only after the value is built, so a field cannot read itself. Final ones stay
        // out of the writable list, and with that out of assignments and off the left side of
        // conditions.
        if (!isFinal)
            (isStatic ? m_staticWritable : m_instanceWritable).push_back(fieldName);
        (isStatic ? m_staticFields : m_instanceFields).push_back(fieldName);
    }

    void addStaticBlock(codemodel::ClassC& c)
    {
        if (m_staticWritable.empty())
            return;
        Scope scope;
        scope.isStatic = true;
        scope.readable = m_staticFields;
        scope.writable = m_staticWritable;
        auto block = made<codemodel::StaticBlockC>();
        fill(*block, scope, 1, 1 + pick(2));
        c.addChild(block.get());
    }

    // static class N0 { int x; N0(int v) { x = v; } int get() { return x; } }
    void addNested(codemodel::ClassC& c)
    {
        using namespace codemodel;
        auto nested = made<ClassC>();
        nested->setName("N0");
        nested->setDeclarationOnly(false);
        // Static code makes N0 objects as well, and an inner class that is not static would need
        // an outer object for that.
        nested->setClassFlag(ClassC::kStatic, true);
        nested->addChild(variable("x", type("int"), kScopePrivate).get());
        auto constructor = made<MethodC>();
        constructor->setConstructor(true);
        constructor->setDeclarationOnly(false);
        constructor->setScope(kScopeNone);
        constructor->addParam(variable("v", type("int"), kScopeParameter).get());
        constructor->addChild(binary<AssignmentExpressionC>(name("x"), parsing::kOpAssign, name("v")).get());
        nested->addChild(constructor.get());
        auto get = made<MethodC>();
        get->setName("get");
        get->setDeclarationOnly(false);
        get->setReturnType(type("int").get());
        auto result = made<ReturnStatementC>();
        result->setExpression(name("x").get());
        get->addChild(result.get());
        nested->addChild(get.get());
        c.addChild(nested.get());
    }

    // Runnable rN = new Runnable() { public void run() { System.out.println(k); } };
    void addAnonymous(codemodel::ClassC& c)
    {
        using namespace codemodel;
        auto run = made<MethodC>();
        run->setName("run");
        // run implements an interface method, so anything narrower than public would be refused by
        // javac.
        run->setScope(kScopePublic);
        run->setDeclarationOnly(false);
        auto out = binary<ReferenceExpressionC>(name("System"), parsing::kOpDot, name("out"));
        run->addChild(callOn(out, "println", {number(pick(1000))}).get());
        auto body = made<BlockC>();
        body->addChild(run.get());
        auto constructor = made<CallExpressionC>();
        constructor->setNameToken(d->getToken("Runnable"));
        auto anonymous = made<NewClassExpressionC>();
        anonymous->setConstructor(constructor.get());
        anonymous->setBody(body.get());
        // The field enters none of the name lists, so no int expression can pick it.
        auto field = variable(fresh("r"), type("Runnable"), kScopePrivate);
        auto value = made<VariableInitializerC>();
        value->setVariable(field.get());
        value->setExpression(anonymous.get());
        c.addChild(value.get());
    }

    void addMethod(codemodel::ClassC& c, const Signature& signature, bool isStatic, int size)
    {
        using namespace codemodel;
        auto method = made<MethodC>();
        method->setName(signature.name);
        method->setScope(pick(4));
        method->setStatic(isStatic);
        method->setDeclarationOnly(false);
        if (pick(4) == 0)
            method->setFlag(MethodC::kFinal, true);
        if (pick(5) == 0)
            method->setFlag(MethodC::kSynchronized, true);
        method->setReturnType(type("int").get());
        // The exception is unchecked, so callers need neither a catch nor a throws of their own.
        if (pick(4) == 0)
            method->addException(d->getToken("IllegalStateException"));
        Scope scope;
        scope.isStatic = isStatic;
        scope.readable = m_staticFields;
        scope.writable = m_staticWritable;
        if (!isStatic) {
            scope.readable.insert(scope.readable.end(), m_instanceFields.begin(), m_instanceFields.end());
            scope.writable.insert(scope.writable.end(), m_instanceWritable.begin(), m_instanceWritable.end());
        }
        for (int i = 0; i < signature.params; ++i) {
            const std::string param = std::string("p").append(std::to_string(i));
            auto v = variable(param, type("int"), kScopeParameter);
            // A final parameter may be read but is kept off the writable list, as Java forbids
            // assigning it.
            v->setFinal(pick(4) == 0);
            method->addParam(v.get());
            scope.readable.push_back(param);
            if (!v->isFinal())
                scope.writable.push_back(param);
        }
        // Locals first, each with its value.
        const int locals = 1 + pick(3);
        for (int i = 0; i < locals; ++i) {
            const std::string local = fresh("v");
            // The value is built before the name is entered, so a local reads only what is
            // declared above it. The scope's builder and array are still empty here, so integer
            // does not use them too early.
            method->addChild(declare(local, type("int"), integer(scope, 2)).get());
            scope.readable.push_back(local);
            scope.writable.push_back(local);
        }
        scope.builder = fresh("sb");
        auto builder = made<NewObjectExpressionC>();
        builder->setDataType(type("StringBuilder").get());
        builder->addParam(number(16).get());
        method->addChild(declare(scope.builder, type("StringBuilder"), builder).get());
        scope.array = fresh("a");
        auto array = made<NewArrayExpressionC>();
        array->setDataType(type("int").get());
        // Both forms have four elements, new int[4] or four listed values; the & 3 on each index
        // counts on that length.
        if (pick(2)) {
            array->addArray(number(4).get());
        } else {
            auto values = made<InitStructC>();
            for (int i = 0; i < 4; ++i)
                values->addValue(number(pick(50)).get());
            array->setInitStruct(values.get());
        }
        method->addChild(declare(scope.array, type("int", 1), array).get());
        // With size 1 this means two to five statements at depth 3.
        fill(*method, scope, 2 + size, 2 + pick(3 + size));
        // The return is reachable because each generated statement can end normally: no loop has a
        // constant condition, and a break leaves only a loop or a switch inside the method.
        auto result = made<ReturnStatementC>();
        result->setExpression(integer(scope, 3).get());
        method->addChild(result.get());
        c.addChild(method.get());
    }

    Ref<TokenDictionary> d;
    std::mt19937 m_random;
    std::string m_className;
    int m_serial = 0;
    // The writable lists are the field lists without the final ones. They grow as addField runs,
    // which is how an initial value sees only earlier fields.
    std::vector<std::string> m_staticFields, m_instanceFields, m_staticWritable, m_instanceWritable;
    std::vector<Signature> m_staticMethods, m_instanceMethods;
};

} // namespace olv::testing
