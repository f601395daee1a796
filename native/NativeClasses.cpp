/*
 * Makes the runtime know the x86 instruction classes, from the Instruction class through the
 * integer, control-flow, string and floating-point ones, with one registerClass call for each
 * type.
 */
#include "native/NativeClasses.h"

#include "native/X86Instructions.h"
#include "platform/runtime/Object.h"

namespace olv::native {

void registerNativeClasses()
{
    using namespace x86;
    // The using-directive above makes x86 names visible as if they stood in olv::native, so a
    // class of the same name declared there would make a line below ambiguous. A new instruction
    // class needs its own line here.
    registerClass<Instruction>();
    registerClass<Push>();
    registerClass<Pop>();
    registerClass<BinaryOp>();
    registerClass<Arithmetic>();
    registerClass<MulDiv>();
    registerClass<Logical>();
    registerClass<Shift>();
    registerClass<Compare>();
    registerClass<UnaryOp>();
    registerClass<Convert>();
    registerClass<Call>();
    registerClass<Return>();
    registerClass<Jump>();
    registerClass<If>();
    registerClass<Loop>();
    registerClass<DataTransfer>();
    registerClass<Move>();
    registerClass<GetAddress>();
    registerClass<MoveSystem>();
    registerClass<Flags>();
    registerClass<FlagsToAL>();
    registerClass<Bit>();
    registerClass<IO>();
    registerClass<Interrupt>();
    registerClass<Special>();
    registerClass<StringInst>();
    registerClass<StringStore>();
    registerClass<StringMove>();
    registerClass<StringCompare>();
    registerClass<StringRepeat>();
    registerClass<FP>();
    registerClass<FPLoadStore>();
    registerClass<FPLoadConstant>();
    registerClass<FPArithmetic>();
    registerClass<FPUnaryOp>();
    registerClass<FPFunction>();
    registerClass<FPCompare>();
}

} // namespace olv::native
