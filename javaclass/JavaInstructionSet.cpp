/*
 * Builds the table that describes the JVM opcodes 0 to 201, one shared description object per
 * opcode. build() makes each entry with add(), which stores it under its opcode and returns it,
 * and the small set... helpers then fill in what the opcode itself fixes: a constant, a local
 * variable, an operator, a condition or a target type. The helpers go through TableAccess to reach
 * the private fields. The table is made on the first call of instance() and handed out as const;
 * getInstructionType() is the short way to an entry. getNewArrayType() stands apart and maps the
 * operand of newarray to an element type.
 */
#include "javaclass/JavaInstructionSet.h"

#include "parsing/CodeKeywordTables.h"
#include "platform/runtime/Values.h"

namespace olv::javaclass {

// The setters reach the descriptions' fields, which only this table writes.
struct TableAccess {
    static void dataType(InstructionType& t, std::uint8_t code) { t.m_dataType = code; }
    // Takes the reference by value and moves it on, so a freshly made constant passes into the
    // description without an extra reference count step.
    static void constant(PushConstType& t, Ref<Object> c) { t.m_constant = std::move(c); }
    // Two overloads, because the load and the store description each have their own m_localVar;
    // the static type of the argument picks one.
    static void localVar(PushLocalType& t, int local) { t.m_localVar = local; }
    static void localVar(PopLocalType& t, int local) { t.m_localVar = local; }
    static void condition(BranchType& t, std::uint8_t c) { t.m_condition = c; }
    // Operator and value type are set together, since an opcode such as ladd fixes both: plus, on
    // long.
    static void op(BinaryOpType& t, int op, const Ref<TypeBase>& valueType)
    {
        t.m_operator = op;
        t.m_valueType = valueType;
    }
    static void target(ConvertType& t, const Ref<TypeBase>& target) { t.m_targetType = target; }
    // The size counts the bytes after the opcode: 1 for ret, 4 for invokedynamic. The two flags
    // tell whether those bytes name a constant-pool entry or a local variable.
    static void operandBytes(InstructionType& t, std::uint8_t size, bool constantPool, bool local)
    {
        t.m_size = size;
        t.m_usesConstantPool = constantPool;
        t.m_usesLocal = local;
    }
};

namespace {

using namespace olv::parsing;

// Like the helpers below, returns the description it was given with its type unchanged. Calls can
// therefore be nested around add(), and the TableAccess overload is chosen by the concrete class.
template <class T>
T& setDataType(T& type, std::uint8_t code)
{
    TableAccess::dataType(type, code);
    return type;
}
template <class T>
T& setConstant(T& type, Ref<Object> constant)
{
    TableAccess::constant(type, std::move(constant));
    return type;
}
// Works for both PushLocalType and PopLocalType through the overloads of TableAccess::localVar.
template <class T>
T& setLocalVar(T& type, int local)
{
    TableAccess::localVar(type, local);
    return type;
}
template <class T>
T& setCondition(T& type, std::uint8_t condition)
{
    TableAccess::condition(type, condition);
    return type;
}
// Accepts the descriptions that convert to BinaryOpType, here the arithmetic and logical ones;
// another class fails to compile.
template <class T>
T& setOperator(T& type, int op, const Ref<TypeBase>& valueType)
{
    TableAccess::op(type, op, valueType);
    return type;
}
template <class T>
T& setTargetType(T& type, const Ref<TypeBase>& target)
{
    TableAccess::target(type, target);
    return type;
}
// For opcodes whose class is shared with an opcode of a different layout: ret uses the class of
// return, and invokedynamic the class of nop, neither of which has operand bytes. The values are
// set on the one object, so the other users of the class keep theirs.
template <class T>
T& setOperandBytes(T& type, std::uint8_t size, bool constantPool, bool local)
{
    TableAccess::operandBytes(type, size, constantPool, local);
    return type;
}

} // namespace

// The classes are registered before build() makes objects of them. registerJavaClassClasses()
// registers them too, so the table works whether or not that has run first.
JavaInstructionSet::JavaInstructionSet()
{
    registerInstructionClasses();
    build();
}

// The static local is built on the first call, and the language makes other threads wait until it
// is complete. Later calls return the same table, so a description's address can serve as its
// identity.
const JavaInstructionSet& JavaInstructionSet::instance()
{
    static const JavaInstructionSet table;
    return table;
}

// The opcode is both the table index and a field of the description, so it must fit in a byte.
// Using an opcode twice replaces the earlier entry. The returned reference stays valid after the
// local goes away because the table holds the object too.
template <class T>
T& JavaInstructionSet::add(int opcode, const char* name, const char* comment)
{
    auto type = make<T>();
    type->init(name, static_cast<std::uint8_t>(opcode), comment);
    m_types[static_cast<std::size_t>(opcode)] = type;
    return *type;
}

// Entries stand in opcode order, and a description's setters run after add() and so after its
// init(). Opcodes above 201 get no entry here. To add or change an opcode, keep number, mnemonic
// and class in step: the number alone decides which bytecode finds the entry.
void JavaInstructionSet::build()
{
    // Looked up once and shared by the descriptions below that need a value or target type.
    const Ref<TypeBase> intType = TypeBase::getBasicType("int");
    const Ref<TypeBase> longType = TypeBase::getBasicType("long");
    const Ref<TypeBase> floatType = TypeBase::getBasicType("float");
    const Ref<TypeBase> doubleType = TypeBase::getBasicType("double");
    const Ref<TypeBase> byteType = TypeBase::getBasicType("byte");
    const Ref<TypeBase> charType = TypeBase::getBasicType("char");
    const Ref<TypeBase> shortType = TypeBase::getBasicType("short");

    add<InstructionType>(0, "nop", "Do nothing");
    // Null has no value object, so no constant is set for this one.
    add<PushConstType>(1, "aconst_null", "Push null");
    // For the int constants the value is the opcode minus 3: opcode 2 pushes -1 and opcode 8
    // pushes 5.
    setConstant(add<PushConstType>(2, "iconst_m1", "Push int constant -1"), make<Integer>(-1));
    setConstant(add<PushConstType>(3, "iconst_0", "Push int constant 0"), make<Integer>(0));
    setConstant(add<PushConstType>(4, "iconst_1", "Push int constant 1"), make<Integer>(1));
    setConstant(add<PushConstType>(5, "iconst_2", "Push int constant 2"), make<Integer>(2));
    setConstant(add<PushConstType>(6, "iconst_3", "Push int constant 3"), make<Integer>(3));
    setConstant(add<PushConstType>(7, "iconst_4", "Push int constant 4"), make<Integer>(4));
    setConstant(add<PushConstType>(8, "iconst_5", "Push int constant 5"), make<Integer>(5));
    // The argument is spelled as a 64-bit integer because a bare 0 is an int and also a null
    // pointer constant.
    setConstant(add<PushConstType>(9, "lconst_0", "Push long constant 0"), make<Long>(std::int64_t{0}));
    setConstant(add<PushConstType>(10, "lconst_1", "Push long constant 1"), make<Long>(std::int64_t{1}));
    setConstant(add<PushConstType>(11, "fconst_0", "Push float 0.0"), make<Float>(0.0f));
    setConstant(add<PushConstType>(12, "fconst_1", "Push float 1.0"), make<Float>(1.0f));
    setConstant(add<PushConstType>(13, "fconst_2", "Push float 2.0"), make<Float>(2.0f));
    setConstant(add<PushConstType>(14, "dconst_0", "Push double 0.0"), make<Double>(0.0));
    setConstant(add<PushConstType>(15, "dconst_1", "Push double 1.0"), make<Double>(1.0));
    // bipush and sipush carry their value in the instruction, so the shared description has no
    // constant to hold.
    add<PushByteType>(16, "bipush", "Push byte as sign extended integer");
    add<PushShortType>(17, "sipush", "Push short");
    // ldc has a one-byte pool index, while ldc_w and ldc2_w have two bytes; hence the separate
    // class for the wide pair.
    setDataType(add<PushConstantType>(18, "ldc", "Push item from runtime constant pool"), 0);
    setDataType(add<PushWideConstantType>(19, "ldc_w", "Push item from runtime constant pool (wide index)"),
                0);
    setDataType(add<PushWideConstantType>(20, "ldc2_w",
                                          "Push long or double from runtime constant pool (wide index)"),
                0);
    // The general loads read their variable's index from the instruction, so no local is set in
    // the description.
    add<PushLocalExType>(21, "iload", "Load int from local variable");
    add<PushLocalExType>(22, "lload", "Load long from local variable");
    add<PushLocalExType>(23, "fload", "Load float from local variable");
    add<PushLocalExType>(24, "dload", "Load double from local variable");
    add<PushLocalExType>(25, "aload", "Load reference from local variable");
    // Short loads with the index built into the opcode: 26 + 4 * type + index, with int, long,
    // float, double and reference as types 0 to 4. lload_2 is 26 + 4 + 2 = 32. The number passed
    // to setLocalVar must agree with the digit in the mnemonic.
    setLocalVar(add<PushLocalType>(26, "iload_0", "Load int from local variable"), 0);
    setLocalVar(add<PushLocalType>(27, "iload_1", "Load int from local variable"), 1);
    setLocalVar(add<PushLocalType>(28, "iload_2", "Load int from local variable"), 2);
    setLocalVar(add<PushLocalType>(29, "iload_3", "Load int from local variable"), 3);
    setLocalVar(add<PushLocalType>(30, "lload_0", "Load long from local variable"), 0);
    setLocalVar(add<PushLocalType>(31, "lload_1", "Load long from local variable"), 1);
    setLocalVar(add<PushLocalType>(32, "lload_2", "Load long from local variable"), 2);
    setLocalVar(add<PushLocalType>(33, "lload_3", "Load long from local variable"), 3);
    setLocalVar(add<PushLocalType>(34, "fload_0", "Load float from local variable"), 0);
    setLocalVar(add<PushLocalType>(35, "fload_1", "Load float from local variable"), 1);
    setLocalVar(add<PushLocalType>(36, "fload_2", "Load float from local variable"), 2);
    setLocalVar(add<PushLocalType>(37, "fload_3", "Load float from local variable"), 3);
    setLocalVar(add<PushLocalType>(38, "dload_0", "Load double from local variable"), 0);
    setLocalVar(add<PushLocalType>(39, "dload_1", "Load double from local variable"), 1);
    setLocalVar(add<PushLocalType>(40, "dload_2", "Load double from local variable"), 2);
    setLocalVar(add<PushLocalType>(41, "dload_3", "Load double from local variable"), 3);
    setLocalVar(add<PushLocalType>(42, "aload_0", "Load reference from local variable"), 0);
    setLocalVar(add<PushLocalType>(43, "aload_1", "Load reference from local variable"), 1);
    setLocalVar(add<PushLocalType>(44, "aload_2", "Load reference from local variable"), 2);
    setLocalVar(add<PushLocalType>(45, "aload_3", "Load reference from local variable"), 3);
    // Array and index both come from the operand stack, so these have no operand bytes and no
    // local to set. Despite the class name, the array need not come from a local variable.
    add<PushLocalArrayType>(46, "iaload", "Load int from array");
    add<PushLocalArrayType>(47, "laload", "Load long from array");
    add<PushLocalArrayType>(48, "faload", "Load float from array");
    add<PushLocalArrayType>(49, "daload", "Load double from array");
    add<PushLocalArrayType>(50, "aaload", "Load reference from array");
    add<PushLocalArrayType>(51, "baload", "Load byte or boolean from array");
    add<PushLocalArrayType>(52, "caload", "Load char from array");
    add<PushLocalArrayType>(53, "saload", "Load short from array");
    // From here to sastore the stores repeat the order of the loads, 33 opcodes higher: iload 21
    // gives istore 54, aload_3 45 gives astore_3 78, and saload 53 gives sastore 86.
    add<PopLocalExType>(54, "istore", "Store int into local variable");
    add<PopLocalExType>(55, "lstore", "Store long into local variable");
    add<PopLocalExType>(56, "fstore", "Store float into local variable");
    add<PopLocalExType>(57, "dstore", "Store double into local variable");
    add<PopLocalExType>(58, "astore", "Store reference into local variable");
    // The same scheme as the short loads, counted from 59: dstore_1 is 59 + 4 * 3 + 1 = 72.
    setLocalVar(add<PopLocalType>(59, "istore_0", "Store int into local variable"), 0);
    setLocalVar(add<PopLocalType>(60, "istore_1", "Store int into local variable"), 1);
    setLocalVar(add<PopLocalType>(61, "istore_2", "Store int into local variable"), 2);
    setLocalVar(add<PopLocalType>(62, "istore_3", "Store int into local variable"), 3);
    setLocalVar(add<PopLocalType>(63, "lstore_0", "Store long into local variable"), 0);
    setLocalVar(add<PopLocalType>(64, "lstore_1", "Store long into local variable"), 1);
    setLocalVar(add<PopLocalType>(65, "lstore_2", "Store long into local variable"), 2);
    setLocalVar(add<PopLocalType>(66, "lstore_3", "Store long into local variable"), 3);
    setLocalVar(add<PopLocalType>(67, "fstore_0", "Store float into local variable"), 0);
    setLocalVar(add<PopLocalType>(68, "fstore_1", "Store float into local variable"), 1);
    setLocalVar(add<PopLocalType>(69, "fstore_2", "Store float into local variable"), 2);
    setLocalVar(add<PopLocalType>(70, "fstore_3", "Store float into local variable"), 3);
    setLocalVar(add<PopLocalType>(71, "dstore_0", "Store double into local variable"), 0);
    setLocalVar(add<PopLocalType>(72, "dstore_1", "Store double into local variable"), 1);
    setLocalVar(add<PopLocalType>(73, "dstore_2", "Store double into local variable"), 2);
    setLocalVar(add<PopLocalType>(74, "dstore_3", "Store double into local variable"), 3);
    setLocalVar(add<PopLocalType>(75, "astore_0", "Store reference into local variable"), 0);
    setLocalVar(add<PopLocalType>(76, "astore_1", "Store reference into local variable"), 1);
    setLocalVar(add<PopLocalType>(77, "astore_2", "Store reference into local variable"), 2);
    setLocalVar(add<PopLocalType>(78, "astore_3", "Store reference into local variable"), 3);
    // An array store takes the value, the index and the array from the stack and pushes nothing
    // back.
    add<PopLocalArrayType>(79, "iastore", "Store into int array");
    add<PopLocalArrayType>(80, "lastore", "Store into long array");
    add<PopLocalArrayType>(81, "fastore", "Store into float array");
    add<PopLocalArrayType>(82, "dastore", "Store into double array");
    add<PopLocalArrayType>(83, "aastore", "Store into reference array");
    add<PopLocalArrayType>(84, "bastore", "Store into byte or boolean array");
    add<PopLocalArrayType>(85, "castore", "Store into char array");
    add<PopLocalArrayType>(86, "sastore", "Store into short array");
    // pop2 removes either one long or double or two smaller values, so the opcode alone does not
    // tell how many values go.
    add<PopType>(87, "pop", "Pop the top operand stack value");
    add<PopType>(88, "pop2", "Pop the top one or two operand stack values");
    // The suffix tells how far down the copy goes. With a below b on the stack, dup gives a b b
    // and dup_x1 gives b a b.
    setDataType(add<DupType>(89, "dup", "Duplicate the top operand stack value"), 0);
    setDataType(
        add<DupType>(90, "dup_x1", "Duplicate the top operand stack value and insert two values down"), 0);
    setDataType(add<DupType>(91, "dup_x2",
                             "Duplicate the top operand stack value and insert two or three values down"),
                0);
    // The dup2 forms copy one long or double or a pair of smaller values; which of the two applies
    // depends on what is on the stack, not on the opcode.
    setDataType(add<DupType>(92, "dup2", "Duplicate the top one or two operand stack values"), 0);
    setDataType(
        add<DupType>(93, "dup2_x1",
                     "Duplicate the top one or two operand stack values and insert two or three values down"),
        0);
    setDataType(
        add<DupType>(
            94, "dup2_x2",
            "Duplicate the top one or two operand stack values and insert two, three, or four values down"),
        0);
    setDataType(add<SwapType>(95, "swap", "Swap the top two operand stack values"), 0);
    // A grid of five operators by four types, 96 + 4 * operator + type: frem is 96 + 4 * 4 + 2 =
    // 114. Both operands and the result have the value type given here.
    setOperator(add<ArithmeticType>(96, "iadd", "Add int"), kOpPlus, intType);
    setOperator(add<ArithmeticType>(97, "ladd", "Add long"), kOpPlus, longType);
    setOperator(add<ArithmeticType>(98, "fadd", "Add float"), kOpPlus, floatType);
    setOperator(add<ArithmeticType>(99, "dadd", "Add double"), kOpPlus, doubleType);
    setOperator(add<ArithmeticType>(100, "isub", "Subtract int"), kOpMinus, intType);
    setOperator(add<ArithmeticType>(101, "lsub", "Subtract long"), kOpMinus, longType);
    setOperator(add<ArithmeticType>(102, "fsub", "Subtract float"), kOpMinus, floatType);
    setOperator(add<ArithmeticType>(103, "dsub", "Subtract double"), kOpMinus, doubleType);
    setOperator(add<ArithmeticType>(104, "imul", "Multiply int"), kOpMultiply, intType);
    setOperator(add<ArithmeticType>(105, "lmul", "Multiply long"), kOpMultiply, longType);
    setOperator(add<ArithmeticType>(106, "fmul", "Multiply float"), kOpMultiply, floatType);
    setOperator(add<ArithmeticType>(107, "dmul", "Multiply double"), kOpMultiply, doubleType);
    setOperator(add<ArithmeticType>(108, "idiv", "Divide int"), kOpDivide, intType);
    setOperator(add<ArithmeticType>(109, "ldiv", "Divide long"), kOpDivide, longType);
    setOperator(add<ArithmeticType>(110, "fdiv", "Divide float"), kOpDivide, floatType);
    setOperator(add<ArithmeticType>(111, "ddiv", "Divide double"), kOpDivide, doubleType);
    setOperator(add<ArithmeticType>(112, "irem", "Remainder int"), kOpModulo, intType);
    setOperator(add<ArithmeticType>(113, "lrem", "Remainder long"), kOpModulo, longType);
    setOperator(add<ArithmeticType>(114, "frem", "Remainder float"), kOpModulo, floatType);
    setOperator(add<ArithmeticType>(115, "drem", "Remainder double"), kOpModulo, doubleType);
    // Negation has one operand, so no binary operator or value type is set.
    add<UnaryOpType>(116, "ineg", "Negate int");
    add<UnaryOpType>(117, "lneg", "Negate long");
    add<UnaryOpType>(118, "fneg", "Negate float");
    add<UnaryOpType>(119, "dneg", "Negate double");
    // Unlike the arithmetic above, the two operands can differ in type: the shift count is an int
    // even when the shifted value is a long. The arithmetic right shift keeps the sign and the
    // logical one fills with zeros: for the int -1 shifted by 28 they give -1 and 15.
    add<ShiftType>(120, "ishl", "Shift left int");
    add<ShiftType>(121, "lshl", "Shift left");
    add<ShiftType>(122, "ishr", "Arithmetic shift right int");
    add<ShiftType>(123, "lshr", "Arithmetic shift right long");
    add<ShiftType>(124, "iushr", "Logical shift right int");
    add<ShiftType>(125, "lushr", "Logical shift right long");
    // These work bit by bit, whatever the word Boolean in the texts suggests: 6 and 3 give 2 for
    // AND, 7 for OR and 5 for XOR. They exist for int and long alone.
    setOperator(add<LogicalType>(126, "iand", "Boolean AND int"), kOpAnd, intType);
    setOperator(add<LogicalType>(127, "land", "Boolean AND long"), kOpAnd, longType);
    setOperator(add<LogicalType>(128, "ior", "Boolean OR int"), kOpOr, intType);
    setOperator(add<LogicalType>(129, "lor", "Boolean OR long"), kOpOr, longType);
    setOperator(add<LogicalType>(130, "ixor", "Boolean XOR int"), kOpXor, intType);
    setOperator(add<LogicalType>(131, "lxor", "Boolean XOR long"), kOpXor, longType);
    // Changes the local variable in place without touching the stack; index and increment come
    // from the instruction.
    add<IncType>(132, "iinc", "Increment local variable by constant");
    // Just the target type is recorded; the source type shows in the first letter of the mnemonic.
    // Twelve opcodes cover the pairs of int, long, float and double.
    setTargetType(add<ConvertType>(133, "i2l", "Convert int to long"), longType);
    setTargetType(add<ConvertType>(134, "i2f", "Convert int to float"), floatType);
    setTargetType(add<ConvertType>(135, "i2d", "Convert int to double"), doubleType);
    setTargetType(add<ConvertType>(136, "l2i", "Convert long to int"), intType);
    setTargetType(add<ConvertType>(137, "l2f", "Convert long to float"), floatType);
    setTargetType(add<ConvertType>(138, "l2d", "Convert long to double"), doubleType);
    setTargetType(add<ConvertType>(139, "f2i", "Convert float to int"), intType);
    setTargetType(add<ConvertType>(140, "f2l", "Convert float to long"), longType);
    setTargetType(add<ConvertType>(141, "f2d", "Convert float to double"), doubleType);
    setTargetType(add<ConvertType>(142, "d2i", "Convert double to int"), intType);
    setTargetType(add<ConvertType>(143, "d2l", "Convert double to long"), longType);
    setTargetType(add<ConvertType>(144, "d2f", "Convert double to float"), floatType);
    // The narrowing conversions keep the low bits and leave an int on the stack: for 200, i2b
    // gives -56, and for -1, i2c gives 65535.
    setTargetType(add<ConvertType>(145, "i2b", "Convert int to byte"), byteType);
    setTargetType(add<ConvertType>(146, "i2c", "Convert int to char"), charType);
    setTargetType(add<ConvertType>(147, "i2s", "Convert int to short"), shortType);
    // Comparisons push -1, 0 or 1 for a following branch to test. The l and g forms have the same
    // text here but differ when an operand is NaN: l pushes -1 and g pushes 1.
    add<CompareType>(148, "lcmp", "Compare long");
    add<CompareType>(149, "fcmpl", "Compare float");
    add<CompareType>(150, "fcmpg", "Compare float");
    add<CompareType>(151, "dcmpl", "Compare double");
    add<CompareType>(152, "dcmpg", "Compare double");
    // Conditions come in opposite pairs: equal and not equal, less and greater or equal, greater
    // and less or equal. The constant must match the mnemonic, because the condition is the one
    // setting here that tells the six entries of this class apart beyond their name, opcode and
    // text.
    setCondition(add<IfZeroType>(153, "ifeq", "Branch if int == zero "), kConditionEqual);
    setCondition(add<IfZeroType>(154, "ifne", "Branch if int != zero"), kConditionNotEqual);
    setCondition(add<IfZeroType>(155, "iflt", "Branch if int <  zero"), kConditionLess);
    setCondition(add<IfZeroType>(156, "ifge", "Branch if int >= zero"), kConditionGreaterEqual);
    setCondition(add<IfZeroType>(157, "ifgt", "Branch if int >  zero"), kConditionGreater);
    setCondition(add<IfZeroType>(158, "ifle", "Branch if int <= zero"), kConditionLessEqual);
    // The same six conditions in the same order, now between two ints from the stack. The value
    // pushed first is the left side: with 2 pushed before 5, if_icmplt branches.
    setCondition(add<IfIntType>(159, "if_icmpeq", "Branch if int =="), kConditionEqual);
    setCondition(add<IfIntType>(160, "if_icmpne", "Branch if int !="), kConditionNotEqual);
    setCondition(add<IfIntType>(161, "if_icmplt", "Branch if int <"), kConditionLess);
    setCondition(add<IfIntType>(162, "if_icmpge", "Branch if int >="), kConditionGreaterEqual);
    setCondition(add<IfIntType>(163, "if_icmpgt", "Branch if int >"), kConditionGreater);
    setCondition(add<IfIntType>(164, "if_icmple", "Branch if int <="), kConditionLessEqual);
    // setCondition hands back the same description, so the outer call sets the data type on that
    // very object.
    setDataType(setCondition(add<IfRefType>(165, "if_acmpeq", "Branch if reference =="), kConditionEqual), 1);
    setDataType(setCondition(add<IfRefType>(166, "if_acmpne", "Branch if reference !="), kConditionNotEqual),
                1);
    // The offset is a signed 16-bit number counted from the opcode. jsr also pushes a return
    // address, which ret later reads from a local variable.
    add<GotoType>(167, "goto", "Branch always");
    add<BranchType>(168, "jsr", "Jump subroutine");
    // ret names its local variable in the byte after the opcode.
    setOperandBytes(add<ReturnVoidType>(169, "ret", "Return from subroutine"), 1, false, true);
    // The switches vary in length, as padding aligns their operands to four bytes within the code.
    // tableswitch picks its offset by key minus low, so with low 3 the key 5 takes the third one;
    // lookupswitch searches for an equal match value.
    add<TableSwitchType>(170, "tableswitch", "Access jump table by index and jump");
    setDataType(add<LookupSwitchType>(171, "lookupswitch", "Access jump table by key match and jump"), 0);
    // The five returns of a value share one class, and the mnemonic's first letter gives the type.
    // The plain return below pushes nothing to the caller and has the void class.
    add<ReturnType>(172, "ireturn", "Return int from method");
    add<ReturnType>(173, "lreturn", "Return long from method");
    add<ReturnType>(174, "freturn", "Return float from method");
    add<ReturnType>(175, "dreturn", "Return double from method");
    add<ReturnType>(176, "areturn", "Return reference from method");
    add<ReturnVoidType>(177, "return", "Return void from method");
    // The static pair needs no object, while getfield and putfield also take the object from the
    // stack. The field itself is named by a pool index in the instruction.
    add<GetStaticFieldType>(178, "getstatic", "Get static field from class");
    add<SetStaticFieldType>(179, "putstatic", "Set static field in class");
    add<GetFieldType>(180, "getfield", "Fetch field from object");
    add<SetFieldType>(181, "putfield", "Set field in object");
    setDataType(
        add<InvokeVirtualType>(182, "invokevirtual", "Invoke instance method; dispatch based on class"), 0);
    // The adjacent literals join into one text, so the blanks at their ends are needed.
    setDataType(add<InvokeSpecialType>(183, "invokespecial",
                                       "Invoke instance method; special handling for superclass, private, "
                                       "and instance initialization method invocations"),
                0);
    // The one call of these four that takes no receiver object from the stack.
    setDataType(add<InvokeStaticType>(184, "invokestatic", "Invoke a class (static) method"), 0);
    setDataType(add<InvokeInterfaceType>(185, "invokeinterface", "Invoke interface method"), 0);
    // invokedynamic: a constant-pool index and two zero bytes.
    setDataType(
        setOperandBytes(add<InstructionType>(186, "invokedynamic", "Invoke a dynamically-computed call site"),
                        4, true, false),
        0);
    // Pushes an object whose constructor has not run yet; an invokespecial of the constructor
    // follows later.
    add<NewType>(187, "new", "Create new object");
    // newarray names its element type by a code, which getNewArrayType() translates; anewarray
    // names a class by pool index instead.
    add<NewPrimitiveArrayType>(188, "newarray", "Create new array");
    add<NewArrayType>(189, "anewarray", "Create new array of reference");
    // Grouped with the negations because it too replaces one stack value by one result.
    setDataType(add<UnaryOpType>(190, "arraylength", "Get length of array"), 0);
    add<ThrowType>(191, "athrow", "Throw exception or error");
    // checkcast leaves the reference on the stack or throws, while instanceof replaces it by 1 or
    // 0. A null passes the first and gives 0 for the second.
    setDataType(add<CheckCastType>(192, "checkcast", "Check whether object is of given type"), 0);
    setDataType(add<InstanceofType>(193, "instanceof", "Determine if object is of given type"), 0);
    add<InstructionType>(194, "monitorenter", "Enter monitor for object ");
    add<InstructionType>(195, "monitorexit", "Exit monitor for object");
    // A prefix rather than an operation: it widens the index of the load, store, ret or iinc that
    // follows, and the increment of iinc as well.
    add<InstructionType>(196, "wide", "Extend local variable index by additional bytes");
    add<NewObjectArrayType>(197, "multianewarray", "Create new multidimensional array");
    setDataType(add<IfNullType>(198, "ifnull", "Branch if reference is null"), 0);
    setDataType(add<IfNullType>(199, "ifnonnull", "Branch if reference not null"), 0);
    // These take a 32-bit offset where goto and jsr have 16 bits, for jumps beyond -32768 to
    // 32767.
    add<WideBranchType>(200, "goto_w", "Branch always (wide index)");
    add<WideBranchType>(201, "jsr_w", "Jump subroutine (wide index)");
}

// The first call builds the whole table. The entry belongs to the table and is shared by its
// users, so a caller must not delete it.
InstructionType* getInstructionType(int opcode)
{
    return JavaInstructionSet::instance().get(opcode);
}

// Maps the operand byte of newarray to its element type: 10 gives int, so "newarray 10" creates an
// int array. The codes belong to this one instruction and do not follow the type order of the
// opcodes above.
Ref<TypeBase> getNewArrayType(int atype)
{
    switch (atype) {
    case 4:
        return TypeBase::getBasicType("boolean");
    case 5:
        return TypeBase::getBasicType("char");
    case 6:
        return TypeBase::getBasicType("float");
    case 7:
        return TypeBase::getBasicType("double");
    case 8:
        return TypeBase::getBasicType("byte");
    case 9:
        return TypeBase::getBasicType("short");
    case 10:
        return TypeBase::getBasicType("int");
    case 11:
        return TypeBase::getBasicType("long");
    // Other codes give a null reference, which the caller has to check for.
    default:
        return nullptr;
    }
}

} // namespace olv::javaclass
