// The opcode table row by row, the lookups around it, and the description classes.
#include "javaclass/JavaClassClasses.h"
#include "javaclass/JavaInstructionSet.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Values.h"

#include <gtest/gtest.h>

#include <thread>

namespace olv::javaclass {
namespace {

// One row states what a single description must answer, in plain literals, so HoldsEveryOpcodeRow
// compares the table with data written apart from the code that builds it. A field that has
// nothing to say holds "-" or 0, never null.
struct OpcodeRow {
    // Given in each row instead of taken from its position, so getInstructionType is asked for
    // exactly this value. The rows run from 0 to 201.
    int opcode;
    const char* name;
    // Compared character for character: ifeq's text ends in a blank and iflt's has two blanks
    // after the sign, and tidying either one here makes the test fail.
    const char* comment;
    // The name the description's own runtime class reports, so the exact class is tested and not
    // only a base: goto must be a GotoType, while jsr is a plain BranchType.
    const char* className;
    // Operand bytes after the opcode byte: 2 for goto, 4 for goto_w, 0 for iload_0, whose index is
    // part of the opcode. The two switches and wide also hold 0, as their length depends on what
    // follows, so a decoder has to measure those itself.
    int size;
    // Values taken from the stack, where a long or double counts as one: ladd has 2 here and
    // lreturn 1. The calls hold 0, since how many values they take depends on the method called.
    int pops;
    // Counted like pops: lconst_0 pushes 1, not 2. The calls hold 0 here too, whatever the method
    // returns.
    int pushes;
    // Says how the operand is to be read. Forms such as iload_0 have "-", since they have no
    // operand and their local stands in extra; iload has "local" because the index follows the
    // opcode. bipush has "-" as well: its operand is a plain value.
    const char* operand; // "pool", "local" or "-"
    // Codes as the init test below pairs them with names: 1 reference, 2 byte, 3 char, 4 double, 5
    // float, 6 int, 7 long, 8 short, and 0 for no type. A conversion holds its source type, so i2l
    // has 6 and names long in extra.
    int dataType;
    // What only one family of descriptions has, written as text by extraOf, so that rows of
    // differing kinds can share one struct. "-" stands for nothing to add.
    const char* extra;
};

// Every opcode as the table must hold it. Apart from the rows that had to change (iand,
// land, ior and lor write the bitwise operators; ret reads its index byte; 186 is
// invokedynamic), these are the rows the program has always had, descriptions included
// with their stray blanks.
const OpcodeRow kOpcodes[] = {
    {0, "nop", "Do nothing", "InstructionType", 0, 0, 0, "-", 0, "-"},
    {1, "aconst_null", "Push null", "PushConstType", 0, 0, 1, "-", 1, "no constant"},
    {2, "iconst_m1", "Push int constant -1", "PushConstType", 0, 0, 1, "-", 6, "Integer -1"},
    {3, "iconst_0", "Push int constant 0", "PushConstType", 0, 0, 1, "-", 6, "Integer 0"},
    {4, "iconst_1", "Push int constant 1", "PushConstType", 0, 0, 1, "-", 6, "Integer 1"},
    {5, "iconst_2", "Push int constant 2", "PushConstType", 0, 0, 1, "-", 6, "Integer 2"},
    {6, "iconst_3", "Push int constant 3", "PushConstType", 0, 0, 1, "-", 6, "Integer 3"},
    {7, "iconst_4", "Push int constant 4", "PushConstType", 0, 0, 1, "-", 6, "Integer 4"},
    {8, "iconst_5", "Push int constant 5", "PushConstType", 0, 0, 1, "-", 6, "Integer 5"},
    {9, "lconst_0", "Push long constant 0", "PushConstType", 0, 0, 1, "-", 7, "Long 0"},
    {10, "lconst_1", "Push long constant 1", "PushConstType", 0, 0, 1, "-", 7, "Long 1"},
    {11, "fconst_0", "Push float 0.0", "PushConstType", 0, 0, 1, "-", 5, "Float 0.0"},
    {12, "fconst_1", "Push float 1.0", "PushConstType", 0, 0, 1, "-", 5, "Float 1.0"},
    {13, "fconst_2", "Push float 2.0", "PushConstType", 0, 0, 1, "-", 5, "Float 2.0"},
    {14, "dconst_0", "Push double 0.0", "PushConstType", 0, 0, 1, "-", 4, "Double 0.0"},
    {15, "dconst_1", "Push double 1.0", "PushConstType", 0, 0, 1, "-", 4, "Double 1.0"},
    {16, "bipush", "Push byte as sign extended integer", "PushByteType", 1, 0, 1, "-", 2, "-"},
    {17, "sipush", "Push short", "PushShortType", 2, 0, 1, "-", 8, "-"},
    {18, "ldc", "Push item from runtime constant pool", "PushConstantType", 1, 0, 1, "pool", 0, "-"},
    {19, "ldc_w", "Push item from runtime constant pool (wide index)", "PushWideConstantType", 2, 0, 1,
     "pool", 0, "-"},
    {20, "ldc2_w", "Push long or double from runtime constant pool (wide index)", "PushWideConstantType", 2,
     0, 1, "pool", 0, "-"},
    {21, "iload", "Load int from local variable", "PushLocalExType", 1, 0, 1, "local", 6, "local -1"},
    {22, "lload", "Load long from local variable", "PushLocalExType", 1, 0, 1, "local", 7, "local -1"},
    {23, "fload", "Load float from local variable", "PushLocalExType", 1, 0, 1, "local", 5, "local -1"},
    {24, "dload", "Load double from local variable", "PushLocalExType", 1, 0, 1, "local", 4, "local -1"},
    {25, "aload", "Load reference from local variable", "PushLocalExType", 1, 0, 1, "local", 1, "local -1"},
    {26, "iload_0", "Load int from local variable", "PushLocalType", 0, 0, 1, "-", 6, "local 0"},
    {27, "iload_1", "Load int from local variable", "PushLocalType", 0, 0, 1, "-", 6, "local 1"},
    {28, "iload_2", "Load int from local variable", "PushLocalType", 0, 0, 1, "-", 6, "local 2"},
    {29, "iload_3", "Load int from local variable", "PushLocalType", 0, 0, 1, "-", 6, "local 3"},
    {30, "lload_0", "Load long from local variable", "PushLocalType", 0, 0, 1, "-", 7, "local 0"},
    {31, "lload_1", "Load long from local variable", "PushLocalType", 0, 0, 1, "-", 7, "local 1"},
    {32, "lload_2", "Load long from local variable", "PushLocalType", 0, 0, 1, "-", 7, "local 2"},
    {33, "lload_3", "Load long from local variable", "PushLocalType", 0, 0, 1, "-", 7, "local 3"},
    {34, "fload_0", "Load float from local variable", "PushLocalType", 0, 0, 1, "-", 5, "local 0"},
    {35, "fload_1", "Load float from local variable", "PushLocalType", 0, 0, 1, "-", 5, "local 1"},
    {36, "fload_2", "Load float from local variable", "PushLocalType", 0, 0, 1, "-", 5, "local 2"},
    {37, "fload_3", "Load float from local variable", "PushLocalType", 0, 0, 1, "-", 5, "local 3"},
    {38, "dload_0", "Load double from local variable", "PushLocalType", 0, 0, 1, "-", 4, "local 0"},
    {39, "dload_1", "Load double from local variable", "PushLocalType", 0, 0, 1, "-", 4, "local 1"},
    {40, "dload_2", "Load double from local variable", "PushLocalType", 0, 0, 1, "-", 4, "local 2"},
    {41, "dload_3", "Load double from local variable", "PushLocalType", 0, 0, 1, "-", 4, "local 3"},
    {42, "aload_0", "Load reference from local variable", "PushLocalType", 0, 0, 1, "-", 1, "local 0"},
    {43, "aload_1", "Load reference from local variable", "PushLocalType", 0, 0, 1, "-", 1, "local 1"},
    {44, "aload_2", "Load reference from local variable", "PushLocalType", 0, 0, 1, "-", 1, "local 2"},
    {45, "aload_3", "Load reference from local variable", "PushLocalType", 0, 0, 1, "-", 1, "local 3"},
    {46, "iaload", "Load int from array", "PushLocalArrayType", 0, 0, 1, "-", 6, "-"},
    {47, "laload", "Load long from array", "PushLocalArrayType", 0, 0, 1, "-", 7, "-"},
    {48, "faload", "Load float from array", "PushLocalArrayType", 0, 0, 1, "-", 5, "-"},
    {49, "daload", "Load double from array", "PushLocalArrayType", 0, 0, 1, "-", 4, "-"},
    {50, "aaload", "Load reference from array", "PushLocalArrayType", 0, 0, 1, "-", 1, "-"},
    {51, "baload", "Load byte or boolean from array", "PushLocalArrayType", 0, 0, 1, "-", 2, "-"},
    {52, "caload", "Load char from array", "PushLocalArrayType", 0, 0, 1, "-", 3, "-"},
    {53, "saload", "Load short from array", "PushLocalArrayType", 0, 0, 1, "-", 8, "-"},
    {54, "istore", "Store int into local variable", "PopLocalExType", 1, 1, 0, "local", 6, "-"},
    {55, "lstore", "Store long into local variable", "PopLocalExType", 1, 1, 0, "local", 7, "-"},
    {56, "fstore", "Store float into local variable", "PopLocalExType", 1, 1, 0, "local", 5, "-"},
    {57, "dstore", "Store double into local variable", "PopLocalExType", 1, 1, 0, "local", 4, "-"},
    {58, "astore", "Store reference into local variable", "PopLocalExType", 1, 1, 0, "local", 1, "-"},
    {59, "istore_0", "Store int into local variable", "PopLocalType", 0, 1, 0, "-", 6, "local 0"},
    {60, "istore_1", "Store int into local variable", "PopLocalType", 0, 1, 0, "-", 6, "local 1"},
    {61, "istore_2", "Store int into local variable", "PopLocalType", 0, 1, 0, "-", 6, "local 2"},
    {62, "istore_3", "Store int into local variable", "PopLocalType", 0, 1, 0, "-", 6, "local 3"},
    {63, "lstore_0", "Store long into local variable", "PopLocalType", 0, 1, 0, "-", 7, "local 0"},
    {64, "lstore_1", "Store long into local variable", "PopLocalType", 0, 1, 0, "-", 7, "local 1"},
    {65, "lstore_2", "Store long into local variable", "PopLocalType", 0, 1, 0, "-", 7, "local 2"},
    {66, "lstore_3", "Store long into local variable", "PopLocalType", 0, 1, 0, "-", 7, "local 3"},
    {67, "fstore_0", "Store float into local variable", "PopLocalType", 0, 1, 0, "-", 5, "local 0"},
    {68, "fstore_1", "Store float into local variable", "PopLocalType", 0, 1, 0, "-", 5, "local 1"},
    {69, "fstore_2", "Store float into local variable", "PopLocalType", 0, 1, 0, "-", 5, "local 2"},
    {70, "fstore_3", "Store float into local variable", "PopLocalType", 0, 1, 0, "-", 5, "local 3"},
    {71, "dstore_0", "Store double into local variable", "PopLocalType", 0, 1, 0, "-", 4, "local 0"},
    {72, "dstore_1", "Store double into local variable", "PopLocalType", 0, 1, 0, "-", 4, "local 1"},
    {73, "dstore_2", "Store double into local variable", "PopLocalType", 0, 1, 0, "-", 4, "local 2"},
    {74, "dstore_3", "Store double into local variable", "PopLocalType", 0, 1, 0, "-", 4, "local 3"},
    {75, "astore_0", "Store reference into local variable", "PopLocalType", 0, 1, 0, "-", 1, "local 0"},
    {76, "astore_1", "Store reference into local variable", "PopLocalType", 0, 1, 0, "-", 1, "local 1"},
    {77, "astore_2", "Store reference into local variable", "PopLocalType", 0, 1, 0, "-", 1, "local 2"},
    {78, "astore_3", "Store reference into local variable", "PopLocalType", 0, 1, 0, "-", 1, "local 3"},
    {79, "iastore", "Store into int array", "PopLocalArrayType", 0, 3, 0, "-", 6, "-"},
    {80, "lastore", "Store into long array", "PopLocalArrayType", 0, 3, 0, "-", 7, "-"},
    {81, "fastore", "Store into float array", "PopLocalArrayType", 0, 3, 0, "-", 5, "-"},
    {82, "dastore", "Store into double array", "PopLocalArrayType", 0, 3, 0, "-", 4, "-"},
    {83, "aastore", "Store into reference array", "PopLocalArrayType", 0, 3, 0, "-", 1, "-"},
    {84, "bastore", "Store into byte or boolean array", "PopLocalArrayType", 0, 3, 0, "-", 2, "-"},
    {85, "castore", "Store into char array", "PopLocalArrayType", 0, 3, 0, "-", 3, "-"},
    {86, "sastore", "Store into short array", "PopLocalArrayType", 0, 3, 0, "-", 8, "-"},
    {87, "pop", "Pop the top operand stack value", "PopType", 0, 1, 0, "-", 0, "-"},
    {88, "pop2", "Pop the top one or two operand stack values", "PopType", 0, 1, 0, "-", 0, "-"},
    {89, "dup", "Duplicate the top operand stack value", "DupType", 0, 1, 2, "-", 0, "-"},
    {90, "dup_x1", "Duplicate the top operand stack value and insert two values down", "DupType", 0, 1, 2,
     "-", 0, "-"},
    {91, "dup_x2", "Duplicate the top operand stack value and insert two or three values down", "DupType", 0,
     1, 2, "-", 0, "-"},
    {92, "dup2", "Duplicate the top one or two operand stack values", "DupType", 0, 1, 2, "-", 0, "-"},
    {93, "dup2_x1", "Duplicate the top one or two operand stack values and insert two or three values down",
     "DupType", 0, 1, 2, "-", 0, "-"},
    {94, "dup2_x2",
     "Duplicate the top one or two operand stack values and insert two, three, or four values down",
     "DupType", 0, 1, 2, "-", 0, "-"},
    {95, "swap", "Swap the top two operand stack values", "SwapType", 0, 2, 2, "-", 0, "-"},
    {96, "iadd", "Add int", "ArithmeticType", 0, 2, 1, "-", 6, "operator 16; value int"},
    {97, "ladd", "Add long", "ArithmeticType", 0, 2, 1, "-", 7, "operator 16; value long"},
    {98, "fadd", "Add float", "ArithmeticType", 0, 2, 1, "-", 5, "operator 16; value float"},
    {99, "dadd", "Add double", "ArithmeticType", 0, 2, 1, "-", 4, "operator 16; value double"},
    {100, "isub", "Subtract int", "ArithmeticType", 0, 2, 1, "-", 6, "operator 20; value int"},
    {101, "lsub", "Subtract long", "ArithmeticType", 0, 2, 1, "-", 7, "operator 20; value long"},
    {102, "fsub", "Subtract float", "ArithmeticType", 0, 2, 1, "-", 5, "operator 20; value float"},
    {103, "dsub", "Subtract double", "ArithmeticType", 0, 2, 1, "-", 4, "operator 20; value double"},
    {104, "imul", "Multiply int", "ArithmeticType", 0, 2, 1, "-", 6, "operator 14; value int"},
    {105, "lmul", "Multiply long", "ArithmeticType", 0, 2, 1, "-", 7, "operator 14; value long"},
    {106, "fmul", "Multiply float", "ArithmeticType", 0, 2, 1, "-", 5, "operator 14; value float"},
    {107, "dmul", "Multiply double", "ArithmeticType", 0, 2, 1, "-", 4, "operator 14; value double"},
    {108, "idiv", "Divide int", "ArithmeticType", 0, 2, 1, "-", 6, "operator 28; value int"},
    {109, "ldiv", "Divide long", "ArithmeticType", 0, 2, 1, "-", 7, "operator 28; value long"},
    {110, "fdiv", "Divide float", "ArithmeticType", 0, 2, 1, "-", 5, "operator 28; value float"},
    {111, "ddiv", "Divide double", "ArithmeticType", 0, 2, 1, "-", 4, "operator 28; value double"},
    {112, "irem", "Remainder int", "ArithmeticType", 0, 2, 1, "-", 6, "operator 6; value int"},
    {113, "lrem", "Remainder long", "ArithmeticType", 0, 2, 1, "-", 7, "operator 6; value long"},
    {114, "frem", "Remainder float", "ArithmeticType", 0, 2, 1, "-", 5, "operator 6; value float"},
    {115, "drem", "Remainder double", "ArithmeticType", 0, 2, 1, "-", 4, "operator 6; value double"},
    {116, "ineg", "Negate int", "UnaryOpType", 0, 1, 1, "-", 6, "-"},
    {117, "lneg", "Negate long", "UnaryOpType", 0, 1, 1, "-", 7, "-"},
    {118, "fneg", "Negate float", "UnaryOpType", 0, 1, 1, "-", 5, "-"},
    {119, "dneg", "Negate double", "UnaryOpType", 0, 1, 1, "-", 4, "-"},
    {120, "ishl", "Shift left int", "ShiftType", 0, 2, 1, "-", 6, "-"},
    {121, "lshl", "Shift left", "ShiftType", 0, 2, 1, "-", 7, "-"},
    {122, "ishr", "Arithmetic shift right int", "ShiftType", 0, 2, 1, "-", 6, "-"},
    {123, "lshr", "Arithmetic shift right long", "ShiftType", 0, 2, 1, "-", 7, "-"},
    {124, "iushr", "Logical shift right int", "ShiftType", 0, 2, 1, "-", 6, "-"},
    {125, "lushr", "Logical shift right long", "ShiftType", 0, 2, 1, "-", 7, "-"},
    {126, "iand", "Boolean AND int", "LogicalType", 0, 2, 1, "-", 6, "operator 8; value int"},
    {127, "land", "Boolean AND long", "LogicalType", 0, 2, 1, "-", 7, "operator 8; value long"},
    {128, "ior", "Boolean OR int", "LogicalType", 0, 2, 1, "-", 6, "operator 55; value int"},
    {129, "lor", "Boolean OR long", "LogicalType", 0, 2, 1, "-", 7, "operator 55; value long"},
    {130, "ixor", "Boolean XOR int", "LogicalType", 0, 2, 1, "-", 6, "operator 52; value int"},
    {131, "lxor", "Boolean XOR long", "LogicalType", 0, 2, 1, "-", 7, "operator 52; value long"},
    {132, "iinc", "Increment local variable by constant", "IncType", 2, 0, 0, "local", 6, "-"},
    {133, "i2l", "Convert int to long", "ConvertType", 0, 1, 1, "-", 6, "to long"},
    {134, "i2f", "Convert int to float", "ConvertType", 0, 1, 1, "-", 6, "to float"},
    {135, "i2d", "Convert int to double", "ConvertType", 0, 1, 1, "-", 6, "to double"},
    {136, "l2i", "Convert long to int", "ConvertType", 0, 1, 1, "-", 7, "to int"},
    {137, "l2f", "Convert long to float", "ConvertType", 0, 1, 1, "-", 7, "to float"},
    {138, "l2d", "Convert long to double", "ConvertType", 0, 1, 1, "-", 7, "to double"},
    {139, "f2i", "Convert float to int", "ConvertType", 0, 1, 1, "-", 5, "to int"},
    {140, "f2l", "Convert float to long", "ConvertType", 0, 1, 1, "-", 5, "to long"},
    {141, "f2d", "Convert float to double", "ConvertType", 0, 1, 1, "-", 5, "to double"},
    {142, "d2i", "Convert double to int", "ConvertType", 0, 1, 1, "-", 4, "to int"},
    {143, "d2l", "Convert double to long", "ConvertType", 0, 1, 1, "-", 4, "to long"},
    {144, "d2f", "Convert double to float", "ConvertType", 0, 1, 1, "-", 4, "to float"},
    {145, "i2b", "Convert int to byte", "ConvertType", 0, 1, 1, "-", 6, "to byte"},
    {146, "i2c", "Convert int to char", "ConvertType", 0, 1, 1, "-", 6, "to char"},
    {147, "i2s", "Convert int to short", "ConvertType", 0, 1, 1, "-", 6, "to short"},
    {148, "lcmp", "Compare long", "CompareType", 0, 2, 1, "-", 7, "-"},
    {149, "fcmpl", "Compare float", "CompareType", 0, 2, 1, "-", 5, "-"},
    {150, "fcmpg", "Compare float", "CompareType", 0, 2, 1, "-", 5, "-"},
    {151, "dcmpl", "Compare double", "CompareType", 0, 2, 1, "-", 4, "-"},
    {152, "dcmpg", "Compare double", "CompareType", 0, 2, 1, "-", 4, "-"},
    {153, "ifeq", "Branch if int == zero ", "IfZeroType", 2, 1, 0, "-", 6, "condition 1"},
    {154, "ifne", "Branch if int != zero", "IfZeroType", 2, 1, 0, "-", 6, "condition 2"},
    {155, "iflt", "Branch if int <  zero", "IfZeroType", 2, 1, 0, "-", 6, "condition 3"},
    {156, "ifge", "Branch if int >= zero", "IfZeroType", 2, 1, 0, "-", 6, "condition 4"},
    {157, "ifgt", "Branch if int >  zero", "IfZeroType", 2, 1, 0, "-", 6, "condition 5"},
    {158, "ifle", "Branch if int <= zero", "IfZeroType", 2, 1, 0, "-", 6, "condition 6"},
    {159, "if_icmpeq", "Branch if int ==", "IfIntType", 2, 2, 0, "-", 6, "condition 1"},
    {160, "if_icmpne", "Branch if int !=", "IfIntType", 2, 2, 0, "-", 6, "condition 2"},
    {161, "if_icmplt", "Branch if int <", "IfIntType", 2, 2, 0, "-", 6, "condition 3"},
    {162, "if_icmpge", "Branch if int >=", "IfIntType", 2, 2, 0, "-", 6, "condition 4"},
    {163, "if_icmpgt", "Branch if int >", "IfIntType", 2, 2, 0, "-", 6, "condition 5"},
    {164, "if_icmple", "Branch if int <=", "IfIntType", 2, 2, 0, "-", 6, "condition 6"},
    {165, "if_acmpeq", "Branch if reference ==", "IfRefType", 2, 2, 0, "-", 1, "condition 1"},
    {166, "if_acmpne", "Branch if reference !=", "IfRefType", 2, 2, 0, "-", 1, "condition 2"},
    {167, "goto", "Branch always", "GotoType", 2, 0, 0, "-", 0, "condition 0"},
    {168, "jsr", "Jump subroutine", "BranchType", 2, 0, 0, "-", 0, "condition 0"},
    {169, "ret", "Return from subroutine", "ReturnVoidType", 1, 0, 0, "local", 0, "-"},
    {170, "tableswitch", "Access jump table by index and jump", "TableSwitchType", 0, 1, 0, "-", 0, "-"},
    {171, "lookupswitch", "Access jump table by key match and jump", "LookupSwitchType", 0, 1, 0, "-", 0,
     "-"},
    {172, "ireturn", "Return int from method", "ReturnType", 0, 1, 0, "-", 6, "-"},
    {173, "lreturn", "Return long from method", "ReturnType", 0, 1, 0, "-", 7, "-"},
    {174, "freturn", "Return float from method", "ReturnType", 0, 1, 0, "-", 5, "-"},
    {175, "dreturn", "Return double from method", "ReturnType", 0, 1, 0, "-", 4, "-"},
    {176, "areturn", "Return reference from method", "ReturnType", 0, 1, 0, "-", 1, "-"},
    {177, "return", "Return void from method", "ReturnVoidType", 0, 0, 0, "-", 0, "-"},
    {178, "getstatic", "Get static field from class", "GetStaticFieldType", 2, 0, 1, "pool", 0, "-"},
    {179, "putstatic", "Set static field in class", "SetStaticFieldType", 2, 0, 0, "pool", 0, "-"},
    {180, "getfield", "Fetch field from object", "GetFieldType", 2, 1, 1, "pool", 0, "-"},
    {181, "putfield", "Set field in object", "SetFieldType", 2, 1, 0, "pool", 0, "-"},
    {182, "invokevirtual", "Invoke instance method; dispatch based on class", "InvokeVirtualType", 2, 0, 0,
     "pool", 0, "-"},
    {183, "invokespecial",
     "Invoke instance method; special handling for superclass, private, and instance initialization method "
     "invocations",
     "InvokeSpecialType", 2, 0, 0, "pool", 0, "-"},
    {184, "invokestatic", "Invoke a class (static) method", "InvokeStaticType", 2, 0, 0, "pool", 0, "-"},
    {185, "invokeinterface", "Invoke interface method", "InvokeInterfaceType", 4, 0, 0, "pool", 0, "-"},
    {186, "invokedynamic", "Invoke a dynamically-computed call site", "InstructionType", 4, 0, 0, "pool", 0,
     "-"},
    {187, "new", "Create new object", "NewType", 2, 0, 1, "pool", 0, "-"},
    {188, "newarray", "Create new array", "NewPrimitiveArrayType", 1, 1, 1, "-", 0, "-"},
    {189, "anewarray", "Create new array of reference", "NewArrayType", 2, 1, 1, "pool", 1, "-"},
    {190, "arraylength", "Get length of array", "UnaryOpType", 0, 1, 1, "-", 0, "-"},
    {191, "athrow", "Throw exception or error", "ThrowType", 0, 1, 0, "-", 1, "-"},
    {192, "checkcast", "Check whether object is of given type", "CheckCastType", 2, 1, 1, "pool", 0, "-"},
    {193, "instanceof", "Determine if object is of given type", "InstanceofType", 2, 1, 1, "pool", 0, "-"},
    {194, "monitorenter", "Enter monitor for object ", "InstructionType", 0, 0, 0, "-", 0, "-"},
    {195, "monitorexit", "Exit monitor for object", "InstructionType", 0, 0, 0, "-", 0, "-"},
    {196, "wide", "Extend local variable index by additional bytes", "InstructionType", 0, 0, 0, "-", 0, "-"},
    {197, "multianewarray", "Create new multidimensional array", "NewObjectArrayType", 3, 0, 0, "pool", 0,
     "-"},
    {198, "ifnull", "Branch if reference is null", "IfNullType", 2, 1, 0, "-", 0, "condition 0"},
    {199, "ifnonnull", "Branch if reference not null", "IfNullType", 2, 1, 0, "-", 0, "condition 0"},
    {200, "goto_w", "Branch always (wide index)", "WideBranchType", 4, 0, 0, "-", 0, "condition 0"},
    {201, "jsr_w", "Jump subroutine (wide index)", "WideBranchType", 4, 0, 0, "-", 0, "condition 0"},
};

// Writes a constant as the rows do. Float and Double get one fixed decimal, so 2.0f becomes "2.0";
// Integer and Long use their own text, as in "-1". The value must not be null, because the last
// line calls it; extraOf answers "no constant" before it gets that far.
std::string number(const Object* value)
{
    if (auto* f = dynamic_cast<const Float*>(value))
        return String::format("%.1f", static_cast<double>(f->floatValue())).str();
    if (auto* d = dynamic_cast<const Double*>(value))
        return String::format("%.1f", d->doubleValue()).str();
    return value->toString().str();
}

// The extra fields of a description in the notation of the rows above.
std::string extraOf(const InstructionType& type)
{
    // The families are tried in turn and the first match answers. aconst_null is a PushConstType
    // without a constant and reads "no constant"; iconst_m1 gives the value's class name and its
    // text, "Integer -1", so a Long 0 and an Integer 0 stay apart.
    if (auto* c = dynamic_cast<const PushConstType*>(&type)) {
        const Object* value = c->getConstant();
        return value ? value->getClass()->getClassName().str() + " " + number(value) : "no constant";
    }
    // Also catches PushLocalExType, whose local is in the operand and not in the description:
    // iload reads "local -1", iload_1 "local 1".
    if (auto* push = dynamic_cast<const PushLocalType*>(&type))
        return "local " + std::to_string(push->getLocalVar());
    // Unlike the loads, a negative local is written "-", the form the rows of istore to astore
    // use; istore_2 still gives "local 2".
    if (auto* pop = dynamic_cast<const PopLocalType*>(&type))
        return pop->getLocalVar() < 0 ? "-" : "local " + std::to_string(pop->getLocalVar());
    // Catches the comparing branches and the jumps alike, as they share this base: ifeq gives 1,
    // ifne 2, goto 0. ifnull and ifnonnull both hold 0, so the condition does not tell them apart.
    if (auto* branch = dynamic_cast<const BranchType*>(&type))
        return "condition " + std::to_string(branch->getCondition());
    if (auto* op = dynamic_cast<const BinaryOpType*>(&type)) {
        // Operator 0 means that none is set. "value only" appears in no row, so a description with
        // a value type but no operator fails the comparison rather than passing as "-".
        if (op->getOperator() == 0)
            return op->getValueType() ? "value only" : "-";
        // An operator needs a value type beside it, since the name is read without a check: iadd
        // gives "operator 16; value int" and ladd the same operator with long.
        return "operator " + std::to_string(op->getOperator()) + "; value " +
               op->getValueType()->getName().str();
    }
    // Only the target is written, as the source is already tested through getDataType: d2f has
    // data type 4 and reads "to float".
    if (auto* convert = dynamic_cast<const ConvertType*>(&type))
        return "to " + convert->getTargetType()->getName().str();
    return "-";
}

// Registers the classes once for all tests here, since the registry is global and outlives a test.
// The tests that look classes up by name count on it, and RegisteringTwiceKeepsOneClassEach takes
// its first count with everything already in place.
class BytecodeTable : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        registerRuntimeClasses();
        registerJavaClassClasses();
    }
};

TEST_F(BytecodeTable, HoldsEveryOpcodeRow)
{
    // 202 rows for opcodes 0 to 201, one for each with a type. A row lost or added by mistake ends
    // the test before the loop can pass on a shorter list.
    ASSERT_EQ(std::size(kOpcodes), 202u);
    for (const OpcodeRow& row : kOpcodes) {
        // All rows share the lines below, so the mnemonic in the trace is what tells which opcode
        // failed.
        SCOPED_TRACE(row.name);
        const InstructionType* type = getInstructionType(row.opcode);
        // ASSERT rather than EXPECT, as a missing description would be dereferenced on the next
        // line; the rows after it are then not checked.
        ASSERT_NE(type, nullptr);
        // Catches a description stored in another opcode's place, which the lookup alone would not
        // show.
        EXPECT_EQ(type->getOpcode(), row.opcode);
        EXPECT_EQ(type->getName(), row.name);
        EXPECT_EQ(type->getComment(), row.comment);
        EXPECT_EQ(type->getClass()->getClassName(), row.className);
        EXPECT_EQ(type->getSize(), row.size);
        EXPECT_EQ(type->getOperandCount(), row.pops);
        EXPECT_EQ(type->getResultCount(), row.pushes);
        // Folds two flags into the one word of the row, with the pool asked first. A description
        // with both flags set would read "pool" and hide the other one, which is why they are also
        // checked together below.
        const std::string operand = type->usesConstantPool() ? "pool" : type->usesLocal() ? "local" : "-";
        EXPECT_EQ(operand, row.operand);
        EXPECT_FALSE(type->usesConstantPool() && type->usesLocal());
        EXPECT_EQ(type->getDataType(), row.dataType);
        EXPECT_EQ(extraOf(*type), row.extra);
    }
}

// Tests the edges of the lookup: bytes with no description answer null, and an argument above 255
// is cut to its low byte.
TEST_F(BytecodeTable, LooksUpByTheLowByte)
{
    // 202 to 255 is the rest of the byte range after the last row. The decoder's own test expects
    // an EFormat for 202, the first of them.
    for (int opcode = 202; opcode <= 255; ++opcode)
        EXPECT_EQ(getInstructionType(opcode), nullptr) << opcode;
    // 0x1b4 & 0xff = 0xb4, which is 180 or getfield. Both calls must give the same object, not
    // merely equal ones, as pointers are compared.
    EXPECT_EQ(getInstructionType(0x1b4), getInstructionType(0xb4));
    EXPECT_EQ(getInstructionType(0x1b4)->getName(), "getfield");
    EXPECT_EQ(getInstructionType(0x10)->getSize(), 1);
    // 0xb9 is 185, invokeinterface. Its four operand bytes are a two-byte pool index, a count and
    // a zero, where invokevirtual has the index alone.
    EXPECT_TRUE(getInstructionType(0xb9)->isKindOf(&classOf<InvokeInterfaceType>()));
    EXPECT_EQ(getInstructionType(0xb9)->getSize(), 4);
}

TEST_F(BytecodeTable, NewArrayTypes)
{
    // The codes newarray has as its operand byte start at 4 and end at 11, with no gaps. The name
    // is turned into a type by getBasicType, so both ways must lead to the same type: code 10 to
    // int.
    const std::pair<int, const char*> rows[] = {{4, "boolean"}, {5, "char"},  {6, "float"}, {7, "double"},
                                                {8, "byte"},    {9, "short"}, {10, "int"},  {11, "long"}};
    for (const auto& [code, name] : rows)
        EXPECT_EQ(getNewArrayType(code), TypeBase::getBasicType(name)) << code;
    // 3 and 12 lie right beside the valid range, 0, -1 and 256 further out. The answer is null and
    // not an exception, so a caller has to check it before use.
    for (int code : {0, 3, 12, -1, 256})
        EXPECT_EQ(getNewArrayType(code), nullptr) << code;
}

// init derives the data type from the mnemonic's first letter: b 2, c 3, d 4, f 5, i 6, l 7, s 8
// and a for a reference. The letter is not the last word for the finished table, whose rows hold 0
// for ldc, dup and swap and 1 for if_acmpeq.
TEST_F(BytecodeTable, InitTakesTheDataTypeFromTheFirstLetter)
{
    auto type = make<ThrowType>();
    type->init("athrow", 191, "");
    EXPECT_EQ(type->getDataType(), kTypeReference);
    // The mnemonics with 0 start with letters that stand for no type, such as g, j, m, r and t;
    // this keeps goto or ret from getting a type by accident.
    const std::pair<const char*, int> names[] = {
        {"baload", 2},       {"caload", 3}, {"dadd", 4},        {"fadd", 5}, {"iadd", 6},
        {"ladd", 7},         {"sipush", 8}, {"e", 0},           {"goto", 0}, {"jsr", 0},
        {"monitorenter", 0}, {"ret", 0},    {"tableswitch", 0}, {"", 0}};
    // One object is used for all names, so each init must set the data type anew: "e" comes right
    // after sipush and has to bring the 8 back to 0.
    for (const auto& [name, code] : names) {
        type->init(name, 0, "");
        EXPECT_EQ(type->getDataType(), code) << name;
    }
}

TEST_F(BytecodeTable, RegisteringTwiceKeepsOneClassEach)
{
    // SetUpTestSuite has registered everything already, so the call below is a repeat and the
    // count must not move.
    const std::size_t before = globalRuntime().getClassCount();
    registerJavaClassClasses();
    EXPECT_EQ(globalRuntime().getClassCount(), before);
    // The name must lead to the same class object that classOf gives; a second registration that
    // put a new object under the old name would leave the count as it is but fail here.
    EXPECT_EQ(globalRuntime().findClass("InstructionType"), &classOf<InstructionType>());
    EXPECT_EQ(globalRuntime().findClass("JavaClass::Branch")->getBaseClassName(), "ShortInst");
    ASSERT_NE(globalRuntime().findClass("IfNullType"), nullptr);
    EXPECT_TRUE(globalRuntime().findClass("IfNullType")->isKindOf("BranchType"));
}

// Run in a process of its own by ctest, so the threads below are the table's first users.
TEST_F(BytecodeTable, FirstUseFromSeveralThreadsBuildsOneTable)
{
    // One slot per thread, sized before the threads start: each writes only its own element, so
    // the vector needs no lock and must not grow while they run.
    std::vector<const InstructionType*> seen(8);
    std::vector<std::thread> threads;
    // i is captured by value because the loop changes it while threads are starting; seen is
    // captured by reference so that the results land in this vector. 0x84 is 132, iinc.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = getInstructionType(0x84); });
    // Joining makes the threads' writes visible here, and a std::thread destroyed unjoined would
    // end the program.
    for (auto& t : threads)
        t.join();
    // Equal pointers mean that every thread was given the same table; a table built twice could
    // hand out two descriptions of iinc.
    for (const InstructionType* type : seen)
        EXPECT_EQ(type, seen[0]);
    EXPECT_EQ(seen[0]->getName(), "iinc");
}

} // namespace
} // namespace olv::javaclass
