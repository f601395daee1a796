// The decompiler's own tree of a method body, between the bytecode and the code model: Java
// expressions and statements held as plain structs, easy to rewrite. Types are JVM descriptors
// ("I", "Ljava/lang/String;", "[I"). Expressions are shared by pointer while the operand stack
// holds them, so that a value the bytecode duplicates stays one value: what reads it twice sees
// the same object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace olv::javaclass {
struct ClassFileInfo;
struct MemberInfo;
} // namespace olv::javaclass

namespace olv::javaclass::jir {

struct ClassDecl;
struct MethodDecl;
struct Stmt;
struct Expr;
using ExprP = std::shared_ptr<Expr>;
using StmtP = std::shared_ptr<Stmt>;
using Block = std::vector<StmtP>;

struct Variable {
    int id = 0;
    int slot = -1;
    std::string name;
    std::string type;      // descriptor; empty while unknown
    std::string signature; // a generic signature for the declaration, when known
    bool isParameter = false;
    bool isThis = false;
    // Made by the decompiler (a value the stack carried across a branch, a spilled operand).
    bool synthetic = false;
    // Int-like types the variable may still take, a set of kInt... bits; 0 when settled.
    unsigned intKinds = 0;
    // Its name comes from the local variable table.
    bool named = false;
    // Types the code asks of it where no expression shows it (a concatenation's operands).
    std::vector<std::string> demands;
};

struct Label {
    int id = 0;
    std::string name;
    int uses = 0;
};

enum class ExprKind : std::uint8_t {
    Literal, // type + integer/real/text
    Null,
    This,
    OuterThis,      // text: the outer class (internal name): Outer.this
    Local,          // var
    Field,          // member; args[0] the object
    StaticField,    // member
    ArrayElement,   // args: array, index
    ArrayLength,    // args: array
    Binary,         // op; args: left, right
    Compare,        // lcmp, fcmpl, fcmpg, dcmpl, dcmpg: op holds the NaN result; args: left, right
    Negate,         // -x
    BitNot,         // ~x
    Not,            // !x
    And,            // &&
    Or,             // ||
    Conditional,    // args: condition, then, else
    Cast,           // type: the target; args: value
    InstanceOf,     // text: the tested type's descriptor; args: value
    Invoke,         // member, invoke; args: receiver (not for static), then the arguments
    New,            // member: the class and the constructor; args: the arguments
    Uninitialized,  // member.owner: a `new` whose constructor has not run yet
    NewArray,       // type: the array; args: the given dimensions
    ArrayInit,      // type: the array; args: the elements
    Assign,         // args: target, value
    CompoundAssign, // op; args: target, value
    PreIncrement,   // op Add or Sub; args: target
    PostIncrement,
    ClassLiteral, // text: the type's descriptor
    Lambda,       // lambda
    MethodRef,    // member (the method, or <init>); args: a bound receiver, when there is one
    Caught,       // the exception a handler starts with
    Anonymous,    // an anonymous class: cls; args: the constructor's arguments
    Name,         // text: a name written as it is (an enum constant as a case label)
    Unknown,      // text: what could not be decompiled, marked in a comment
};

enum class Op : std::uint8_t {
    None,
    Add,
    Sub,
    Mul,
    Div,
    Rem,
    Shl,
    Shr,
    Ushr,
    BitAnd,
    BitOr,
    BitXor,
    Eq,
    Ne,
    Lt,
    Ge,
    Gt,
    Le,
};

enum class InvokeKind : std::uint8_t {
    Virtual,
    Interface,
    Static,
    Special,
    Super,
    ThisConstructor,
    SuperConstructor
};

struct MemberName {
    std::string owner; // internal name
    std::string name;
    std::string descriptor;
    bool isInterface = false;
};

struct LambdaExpr {
    // What the call site gives: the interface method's erased descriptor and the one the lambda
    // implements; the implementation method is the expression's member, its handle kind in
    // `integer`.
    std::string erased;
    std::string instantiated;
    std::vector<Variable*> params;
    Block body;
    // The method the body came from, which owns its variables.
    std::shared_ptr<MethodDecl> source;
};

struct Expr {
    ExprKind kind = ExprKind::Unknown;
    std::string type;
    Op op = Op::None;
    InvokeKind invoke = InvokeKind::Virtual;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;
    Variable* var = nullptr;
    MemberName member;
    std::vector<ExprP> args;
    std::shared_ptr<LambdaExpr> lambda;
    std::shared_ptr<ClassDecl> cls;
    // How deep the operands nest, as the operand stack built it.
    int depth = 1;

    ExprP arg(std::size_t i) const { return i < args.size() ? args[i] : nullptr; }
};

enum class StmtKind : std::uint8_t {
    Expression,   // expr
    Declare,      // var, expr: the initial value or none
    Return,       // expr or none
    Throw,        // expr
    If,           // expr; body; elseBody
    While,        // expr; body; label
    DoWhile,      // expr; body; label
    For,          // init; expr (none: forever); update; body; label
    ForEach,      // var; expr: the array or Iterable; body; label
    Switch,       // expr; cases; label
    Try,          // body; catches; finallyBody when hasFinally; label
    Synchronized, // expr; body
    Block,        // body; label
    Break,        // label or none
    Continue,     // label or none
    LocalClass,   // cls
    MonitorEnter, // expr: left when no synchronized block could be made of it
    MonitorExit,  // expr
    Comment,      // text
    // text: a jump or code no statement expresses, written so that javac rejects the method
    // rather than compile it into another program
    Unexpressed,
};

struct SwitchCase {
    std::vector<ExprP> labels; // empty with isDefault
    bool isDefault = false;
    Block body;
};

struct CatchClause {
    std::vector<std::string> types; // internal names
    Variable* var = nullptr;
    Block body;
};

struct Stmt {
    StmtKind kind = StmtKind::Comment;
    ExprP expr;
    Variable* var = nullptr;
    Block body;
    Block elseBody;
    Block init;
    std::vector<ExprP> update;
    std::vector<SwitchCase> cases;
    std::vector<CatchClause> catches;
    Block finallyBody;
    bool hasFinally = false;
    Label* label = nullptr;
    std::string text;
    std::shared_ptr<ClassDecl> cls;
};

struct MethodDecl {
    const MemberInfo* info = nullptr;
    std::vector<Variable*> params;
    // Leading parameters the source does not write: an inner class's outer instance, an enum's
    // name and ordinal, a local class's captured values.
    std::size_t skipParams = 0;
    // Further parameters the source does not write (a local class's captured values, javac
    // puts them last).
    std::vector<bool> hiddenParams;
    Variable* self = nullptr; // `this`, for an instance method with code
    Block body;
    bool hasBody = false;
    // Not written: synthetic methods, bridges, the methods an enum or lambda stands for.
    bool hidden = false;
    std::vector<std::unique_ptr<Variable>> variables;
    std::vector<std::unique_ptr<Label>> labels;
    // What could not be turned into Java, counted.
    int problems = 0;
    // The class rewrites have run on the body.
    bool rewritten = false;
};

struct FieldDecl {
    const MemberInfo* info = nullptr;
    ExprP init;
    bool hidden = false;
};

struct EnumConstant {
    std::string name;
    std::vector<ExprP> args;
    std::shared_ptr<ClassDecl> body; // a constant with a class body
};

struct ClassDecl {
    std::shared_ptr<const ClassFileInfo> info;
    // The class that holds this one in the source: the outer class of a member, the class
    // whose method declares a local or anonymous one.
    ClassDecl* outer = nullptr;
    unsigned flags = 0; // as the source declares it: from InnerClasses for a nested class
    std::string simpleName;
    bool isAnonymous = false;
    bool isLocal = false;
    std::vector<FieldDecl> fields;
    std::vector<std::shared_ptr<MethodDecl>> methods;
    std::vector<std::shared_ptr<ClassDecl>> nested;
    std::vector<EnumConstant> enumConstants;
    Block staticInit;
    // Code an anonymous class runs when made beyond its fields' initial values.
    Block instanceInit;
    // A local class is declared where its method first makes one.
    std::vector<std::shared_ptr<ClassDecl>> localClasses;
};

// Bits of Variable::intKinds.
enum IntKind : unsigned {
    kIntBoolean = 1,
    kIntByte = 2,
    kIntChar = 4,
    kIntShort = 8,
    kIntInt = 16,
    kIntAll = 31,
};

// --- makers --------------------------------------------------------------------------------

ExprP makeExpr(ExprKind kind, std::string type, std::vector<ExprP> args = {});
ExprP makeInt(std::int64_t value, std::string type = "I");
ExprP makeLocal(Variable* var);
ExprP makeBinary(Op op, ExprP left, ExprP right, std::string type);
ExprP makeNot(ExprP value);
StmtP makeStmt(StmtKind kind, ExprP expr = nullptr);

// --- questions -----------------------------------------------------------------------------

bool isWideType(const std::string& type); // J or D
// I, Z, B, C, S: the types the JVM keeps as int.
bool isIntLike(const std::string& type);
bool isReferenceType(const std::string& type);
bool isComparison(Op op);
// The comparison that holds when this one does not, for operands that are no floats.
Op invertComparison(Op op);
// The constant's value when the expression is an int-like literal.
bool intValue(const Expr& e, std::int64_t& value);
// Whether evaluating the expression has no effect and reads no state that a statement could
// change: constants, this and literals.
bool isConstant(const Expr& e);
// Reads locals, constants and nothing else.
bool readsOnlyLocals(const Expr& e);
// Whether the expression reads the variable.
bool readsVariable(const Expr& e, const Variable* var);
// Whether evaluating it may change state: calls, assignments, creations.
bool hasSideEffects(const Expr& e);
// The same value, the operands copied as far down as the expression is a tree.
ExprP cloneExpr(const ExprP& e);
// Structural equality.
bool sameExpr(const Expr& a, const Expr& b);
// Whether a call (or creation) takes its object as args[0], ahead of the descriptor's parameters.
bool hasReceiver(const Expr& call);

// The logical negation, pushed inward where that keeps the meaning: a comparison of ints flips,
// one of floats or doubles is wrapped (NaN compares false both ways), && and || swap by De
// Morgan's rules, a double negation cancels.
ExprP negate(const ExprP& condition);

// Visits every expression of the block, its nested statements and expressions, operands before
// the expression that holds them. `f` may replace the expression it is given.
void forEachExpr(Block& block, const std::function<void(ExprP&)>& f);
void forEachExprIn(ExprP& e, const std::function<void(ExprP&)>& f);
// Visits every statement list, inner lists first.
void forEachBlock(Block& block, const std::function<void(Block&)>& f);

} // namespace olv::javaclass::jir
