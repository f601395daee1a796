// The decoder against objdump: a broad list of instructions assembled by nasm, and the code of
// a program built by MinGW, decoded by both. Compared are lengths, mnemonics (aliases mapped
// to one spelling), register operands, memory operands and immediates; the differences that
// the decoder has on purpose are listed in `deliberateDifference` and `normalise*` below.
#include "native/X86Decoder.h"
#include "native/X86Registers.h"
#include "platform/runtime/FileBytes.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace olv::native {
namespace {

using olv::testing::runPeer;
using olv::testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// The instructions to assemble.

// In the order of their condition codes.
const char* const kConditions[] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                   "s", "ns", "p", "np", "l", "ge", "le", "g"};

// The forms walk through the cases of 32-bit addressing. `[esp]` needs a SIB byte, `[ebp]` needs a
// displacement even though it is zero, and `[ecx*4+0x400]` and `[edi*8]` have an index but no
// base. `-0x80` and `0x7f` are the two ends of a one-byte displacement, while `-0x1001` needs four
// bytes.
const char* const kMemory32[] = {"[eax]",
                                 "[ebx+0x10]",
                                 "[ecx-0x80]",
                                 "[edx+0x12345]",
                                 "[esi-0x1001]",
                                 "[edi+0x7f]",
                                 "[0x12345678]",
                                 "[esp]",
                                 "[esp+8]",
                                 "[ebp]",
                                 "[ebp-4]",
                                 "[eax+ecx]",
                                 "[eax+ecx*2]",
                                 "[ebx+edx*4+0x10]",
                                 "[esi+edi*8-0x200]",
                                 "[ecx*4+0x400]",
                                 "[ebp+eax*2]",
                                 "[esp+esi*8+0x1000]",
                                 "[edi*8]",
                                 "[ebp+ebp*4-0x11223344]",
                                 "[eax-0x80000000]"};

// These need the address-size prefix in 32-bit code, and their displacements wrap at 16 bits.
// `[word 0x1234]` forces a 16-bit address, since a bare number would be assembled as a 32-bit one.
const char* const kMemory16[] = {"[bx+si]", "[bx+di+0x10]", "[bp+si-0x20]", "[bp+di+0x1234]", "[si]",
                                 "[di-1]",  "[bp+2]",       "[bx]",         "[word 0x1234]",  "[bx+0x7ff0]"};

// This supplies the bulk of the list: 11 register and immediate forms plus 9 forms for each of the
// 31 addresses make 290 lines per operation, 2320 for the eight. The floor of 2500 instructions in
// the assembled test therefore depends on this function, so trimming the addresses or the
// operations means looking at that floor too.
void addAlu(std::vector<std::string>& out)
{
    for (const char* op : {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"}) {
        const std::string o = op;
        // The accumulator forms with an immediate have opcodes of their own without a ModR/M byte,
        // so `al, 0x12` and `cl, 0x12` take different paths through the opcode map. `byte -3` asks
        // for the encoding that stores one byte and sign-extends it to the operand size.
        for (const char* forms :
             {" al, cl", " eax, ecx", " ax, cx", " al, 0x12", " eax, 0x12345678", " ax, 0x1234", " cl, 0x12",
              " ecx, 0x12345678", " ecx, byte -3", " cx, 0x1234", " cx, byte 7"})
            out.push_back(o + forms);
        std::vector<std::string> memory(std::begin(kMemory32), std::end(kMemory32));
        memory.insert(memory.end(), std::begin(kMemory16), std::end(kMemory16));
        for (const std::string& m : memory) {
            out.push_back(o + " " + m + ", al");
            out.push_back(o + " " + m + ", eax");
            out.push_back(o + " " + m + ", cx");
            out.push_back(o + " al, " + m);
            out.push_back(o + " eax, " + m);
            // Neither a memory address nor an immediate gives a size, so the size word is required
            // here, and it picks the opcode or the operand-size prefix. In the `byte -5` form the
            // word before the immediate picks the short encoding, while `dword` still sets the
            // width of the memory operand.
            out.push_back(o + " byte " + m + ", 0x12");
            out.push_back(o + " dword " + m + ", 0x12345678");
            out.push_back(o + " dword " + m + ", byte -5");
            out.push_back(o + " word " + m + ", 0x1234");
        }
    }
}

void addSegmentOverrides(std::vector<std::string>& out)
{
    // The list includes the segment an address would use without an override, such as DS for `ebx`
    // and SS for `esp` or `ebp`. The segment check in compare() runs on the override that the
    // decoder recorded, not on the default of the base register.
    for (const char* seg : {"es", "cs", "ss", "ds", "fs", "gs"}) {
        const std::string s = seg;
        out.push_back("mov eax, [" + s + ":ebx+4]");
        out.push_back("add [" + s + ":0x1234], al");
        out.push_back("mov eax, [" + s + ":0x12345678]");
        out.push_back("mov [" + s + ":esp+4], ecx");
        out.push_back("mov ax, [" + s + ":bx+si]");
        out.push_back("inc dword [" + s + ":ebp-8]");
    }
}

void addUnaryAndShifts(std::vector<std::string>& out)
{
    for (const char* op : {"inc", "dec", "neg", "not", "mul", "imul", "div", "idiv"})
        for (const char* x : {" cl", " ecx", " cx", " byte [eax+4]", " dword [ebx*4+0x100]", " word [bp+si]"})
            out.push_back(std::string(op) + x);
    // The three counts reach three opcode groups: a shift by one, a shift by CL and a shift by an
    // immediate byte. With 7 operations and 6 operands this gives 126 lines.
    for (const char* op : {"rol", "ror", "rcl", "rcr", "shl", "shr", "sar"})
        for (const char* x : {" al", " ecx", " dword [eax]", " byte [esi+0x10]", " word [bx]", " cx"})
            for (const char* by : {", 1", ", cl", ", 5"})
                out.push_back(std::string(op) + x + by);
    // The immediates cover both encodings of the three-operand form: -1 and 5 fit a sign-extended
    // byte, 1000 and 0x12345 do not. `imul eax, 5` is shorthand for a three-operand form with EAX
    // as both destination and source.
    for (const char* x :
         {"imul eax, ecx", "imul eax, [ebx]", "imul eax, ecx, 5", "imul eax, ecx, -1",
          "imul eax, [ebx+4], 1000", "imul ax, cx, 7", "imul eax, 5", "imul ecx, [esp+8], 0x12345"})
        out.push_back(x);
}

void addMoves(std::vector<std::string>& out)
{
    // The moves between the accumulator and a plain address have short opcodes that carry the
    // address without a ModR/M byte, so they are listed beside the general moves. The `db` lines
    // give their bytes directly, which makes the test independent of whether the assembler accepts
    // a mnemonic for them.
    for (const char* x : {"mov al, cl",
                          "mov ecx, eax",
                          "mov cx, ax",
                          "mov al, [esi+4]",
                          "mov [ebx+ecx*2], ecx",
                          "mov eax, [ebp-8]",
                          "mov cl, 0x12",
                          "mov ecx, 0x12345678",
                          "mov cx, 0x1234",
                          "mov byte [eax], 0x12",
                          "mov dword [ebp-4], 0x12345678",
                          "mov word [esp+2], 0x1234",
                          "mov al, [0x12345678]",
                          "mov eax, [0x12345678]",
                          "mov [0x12345678], al",
                          "mov [0x12345678], eax",
                          "mov ax, [0x12345678]",
                          "mov eax, [word 0x1234]",
                          "mov [word 0x1234], al",
                          "mov es, ax",
                          "mov ax, ds",
                          "mov [eax], ss",
                          "mov ds, [ebx]",
                          "mov eax, cr0",
                          "mov cr3, ecx",
                          "mov edx, cr2",
                          "mov ebx, dr0",
                          "mov dr7, ecx",
                          "mov dr6, eax",
                          "db 0x0f, 0x24, 0xf0",
                          "db 0x0f, 0x26, 0xf1",
                          "movsx eax, byte [eax]",
                          "movsx eax, cl",
                          "movsx eax, word [ebx+4]",
                          "movsx eax, cx",
                          "movzx eax, byte [eax]",
                          "movzx ecx, dl",
                          "movzx eax, word [ebx+4]",
                          "movzx eax, cx",
                          "lea eax, [ebx+ecx*4+8]",
                          "lea esi, [esi+0]",
                          "lea ecx, [0x1234]",
                          "lea ax, [bx+si]",
                          "xchg eax, ecx",
                          "xchg [eax], ecx",
                          "xchg cl, [ebx]",
                          "xchg al, cl",
                          "test al, 0x12",
                          "test eax, 0x12345678",
                          "test cl, 0x12",
                          "test ecx, 0x12345678",
                          "test [eax], cl",
                          "test dword [eax], 0x1234",
                          "test ecx, eax",
                          "lds eax, [ecx]",
                          "les edx, [ebx+4]",
                          "lfs eax, [ecx]",
                          "lgs eax, [ecx]",
                          "lss esp, [ecx]"})
        out.push_back(x);
}

void addStack(std::vector<std::string>& out)
{
    // `push byte` and `push dword` choose between the sign-extended one-byte immediate and the
    // full one. There is no `pop cs` to match `push cs`, because that opcode byte is the escape to
    // the two-byte map. The two `enter` lines are compared by length alone, see
    // deliberateDifference().
    for (const char* x : {"push eax",
                          "push dword [eax]",
                          "push byte 5",
                          "push byte -1",
                          "push dword 0x12345678",
                          "push es",
                          "push cs",
                          "push ss",
                          "push ds",
                          "push fs",
                          "push gs",
                          "pop edi",
                          "pop dword [ebx+8]",
                          "pop es",
                          "pop ss",
                          "pop ds",
                          "pop fs",
                          "pop gs",
                          "pushad",
                          "popad",
                          "pushfd",
                          "popfd",
                          "push word 5",
                          "push ax",
                          "pop ax",
                          "enter 0x10, 0",
                          "enter 0x20, 2",
                          "leave"})
        out.push_back(x);
}

void addBranches(std::vector<std::string>& out)
{
    // `$` is the address of the instruction itself, whereas the stored displacement counts from
    // its end. `short $+0x10` is two bytes long and stores 0x0e; `near $+0x1000` is six bytes long
    // and stores 0xffa. compare() undoes this when it rebuilds the target, so both directions and
    // both widths are worth having.
    for (const char* cc : kConditions) {
        out.push_back(std::string("j") + cc + " short $+0x10");
        out.push_back(std::string("j") + cc + " short $-0x20");
        out.push_back(std::string("j") + cc + " near $+0x1000");
        out.push_back(std::string("set") + cc + " al");
        out.push_back(std::string("set") + cc + " byte [eax+ecx]");
        out.push_back(std::string("cmov") + cc + " eax, ecx");
        out.push_back(std::string("cmov") + cc + " edx, [ebx+4]");
    }
    // The far forms carry an offset and a selector, which compare() treats as two immediates.
    // `call word 0x10:0x1234` adds the operand-size prefix, which shrinks the offset to 16 bits
    // but leaves the selector as it is.
    for (const char* x : {"jmp short $",
                          "jmp near $+0x1234",
                          "jmp near $-0x1234",
                          "jmp eax",
                          "jmp dword [eax]",
                          "jmp [ebx*4+0x401000]",
                          "jmp far [ebx+4]",
                          "jmp 0x10:0x12345678",
                          "call $+0x100",
                          "call eax",
                          "call [eax+8]",
                          "call far [eax]",
                          "call 0x10:0x12345678",
                          "call word 0x10:0x1234",
                          "ret",
                          "ret 8",
                          "retf",
                          "retf 4",
                          "loop $",
                          "loope $",
                          "loopne $",
                          "jecxz $"})
        out.push_back(x);
}

void addStrings(std::vector<std::string>& out)
{
    // objdump prints these without a size suffix and shows the size through the operands, so
    // canonicalTheirs() has to put the suffix back. The lines with `rep`, `repe` and `repne`
    // exercise the stepping over prefixes in the assembled test.
    for (const char* op : {"movs", "cmps", "stos", "lods", "scas", "ins", "outs"})
        for (const char* size : {"b", "w", "d"})
            out.push_back(std::string(op) + size);
    for (const char* x : {"rep movsb", "rep movsd", "rep movsw", "rep stosd", "rep stosb", "repe cmpsb",
                          "repne scasb", "repe cmpsd", "rep lodsb", "xlatb"})
        out.push_back(x);
}

void addX87(std::vector<std::string>& out)
{
    // The waiting forms near the end, such as `finit` and `fstsw ax`, assemble to a WAIT byte
    // followed by the no-wait instruction. The decoder reports the two separately and objdump
    // prints them as one, which is what the `afterWait` flag is for.
    for (const char* x : {"fld dword [eax]",
                          "fld qword [ebx+8]",
                          "fld tword [eax]",
                          "fld st3",
                          "fst dword [eax]",
                          "fst qword [eax]",
                          "fst st3",
                          "fstp dword [eax]",
                          "fstp qword [esp]",
                          "fstp tword [eax]",
                          "fstp st2",
                          "fild word [eax]",
                          "fild dword [eax]",
                          "fild qword [eax]",
                          "fist word [eax]",
                          "fist dword [eax]",
                          "fistp word [eax]",
                          "fistp dword [eax]",
                          "fistp qword [eax]",
                          "fadd dword [eax]",
                          "fadd qword [eax]",
                          "fadd st0, st1",
                          "fmul dword [eax]",
                          "fmul qword [eax]",
                          "fmul st0, st2",
                          "fsub dword [eax]",
                          "fsub qword [eax]",
                          "fsub st0, st3",
                          "fsubr dword [eax]",
                          "fsubr qword [eax]",
                          "fsubr st0, st4",
                          "fdiv dword [eax]",
                          "fdiv qword [eax]",
                          "fdiv st0, st5",
                          "fdivr dword [eax]",
                          "fdivr qword [eax]",
                          "fdivr st0, st6",
                          "fadd st1, st0",
                          "fmul st2, st0",
                          "faddp st1, st0",
                          "fmulp st2, st0",
                          "fsubp st1, st0",
                          "fsubrp st3, st0",
                          "fdivp st1, st0",
                          "fdivrp st2, st0",
                          "fiadd word [eax]",
                          "fiadd dword [eax]",
                          "fimul word [eax]",
                          "fimul dword [eax]",
                          "fisub word [eax]",
                          "fisub dword [eax]",
                          "fisubr word [eax]",
                          "fisubr dword [eax]",
                          "fidiv word [eax]",
                          "fidiv dword [eax]",
                          "fidivr word [eax]",
                          "fidivr dword [eax]",
                          "ficom word [eax]",
                          "ficom dword [eax]",
                          "ficomp word [eax]",
                          "ficomp dword [eax]",
                          "fcom dword [eax]",
                          "fcom qword [eax]",
                          "fcom st2",
                          "fcomp dword [eax]",
                          "fcomp qword [eax]",
                          "fcomp st3",
                          "fcompp",
                          "fucom st1",
                          "fucomp st2",
                          "fucompp",
                          "fcomi st0, st1",
                          "fcomi st0, st3",
                          "fcomip st0, st1",
                          "fcomip st0, st5",
                          "fucomi st0, st2",
                          "fucomip st0, st1",
                          "fucomip st0, st7",
                          "fxch st4",
                          "ffree st3",
                          "fchs",
                          "fabs",
                          "ftst",
                          "fxam",
                          "fld1",
                          "fldl2t",
                          "fldl2e",
                          "fldpi",
                          "fldlg2",
                          "fldln2",
                          "fldz",
                          "f2xm1",
                          "fyl2x",
                          "fptan",
                          "fpatan",
                          "fxtract",
                          "fprem1",
                          "fdecstp",
                          "fincstp",
                          "fprem",
                          "fyl2xp1",
                          "fsqrt",
                          "fsincos",
                          "frndint",
                          "fscale",
                          "fsin",
                          "fcos",
                          "fnop",
                          "fnstsw ax",
                          "fnstsw [eax]",
                          "fnstcw [eax]",
                          "fldcw [eax]",
                          "fnstenv [eax]",
                          "fldenv [eax]",
                          "fnsave [eax]",
                          "frstor [eax]",
                          "fninit",
                          "fnclex",
                          "fwait",
                          "finit",
                          "fclex",
                          "fstsw ax",
                          "fstcw [eax]",
                          "fsave [eax]",
                          "fstenv [ebx]",
                          "fbld [eax]",
                          "fbstp [eax]"})
        out.push_back(x);
}

void addOthers(std::vector<std::string>& out)
{
    // The decoder takes a `lock` as an instruction of its own, so the locked lines are compared
    // after stepping past that byte. The padding forms of NOP and LEA have displacements and SIB
    // bytes that do no work but count towards the length, such as ten bytes for the first `db`
    // line.
    for (const char* x : {"int3",
                          "int 3",
                          "int 0x21",
                          "into",
                          "iretd",
                          "hlt",
                          "cli",
                          "sti",
                          "clc",
                          "stc",
                          "cld",
                          "std",
                          "cmc",
                          "lahf",
                          "sahf",
                          "cbw",
                          "cwde",
                          "cwd",
                          "cdq",
                          "nop",
                          "aaa",
                          "daa",
                          "das",
                          "bt eax, ecx",
                          "bts [eax], ecx",
                          "btr eax, 3",
                          "btc dword [eax], 5",
                          "bt dword [ebx+4], 31",
                          "bsf eax, ecx",
                          "bsr eax, [ebx]",
                          "bswap eax",
                          "bswap edi",
                          "shld eax, ecx, 3",
                          "shrd [eax], ecx, cl",
                          "shld [ebx], edx, 7",
                          "shrd eax, ecx, cl",
                          "cmpxchg [eax], ecx",
                          "cmpxchg [eax], cl",
                          "xadd [eax], ecx",
                          "xadd al, bl",
                          "cmpxchg8b [eax]",
                          "lock cmpxchg [eax], ecx",
                          "lock add dword [eax], 1",
                          "lock xadd [ecx], eax",
                          "lock inc dword [eax]",
                          "in al, 0x60",
                          "in eax, 0x60",
                          "in al, dx",
                          "in ax, dx",
                          "out 0x80, al",
                          "out dx, eax",
                          "lgdt [eax]",
                          "sgdt [eax]",
                          "lidt [eax]",
                          "sidt [eax]",
                          "lldt ax",
                          "sldt [eax]",
                          "ltr ax",
                          "lmsw ax",
                          "verr ax",
                          "verw [eax]",
                          "lar eax, ecx",
                          "lsl eax, [ecx]",
                          "clts",
                          "rdtsc",
                          "rdmsr",
                          "wrmsr",
                          "rdpmc",
                          "sysenter",
                          "sysexit",
                          "arpl [eax], cx",
                          "bound eax, [ecx]",
                          "aad",
                          "aam",
                          "paddb mm0, mm1",
                          "paddw mm2, [eax]",
                          "paddd mm3, mm4",
                          "paddsb mm5, [ebx+8]",
                          "paddsw mm6, mm7",
                          "psubb mm0, [eax]",
                          "psubw mm1, mm2",
                          "psubd mm3, [ecx]",
                          "psubq mm4, mm5",
                          "psubsb mm6, [edx]",
                          "psubsw mm7, mm0",
                          "nop dword [eax]",
                          "nop dword [eax+0]",
                          "nop dword [eax+eax+0]",
                          "nop dword [eax+0x12345678]",
                          "nop word [eax+eax+0x12345678]",
                          "db 0x66, 0x2e, 0x0f, 0x1f, 0x84, 0, 0, 0, 0, 0",
                          "db 0x8d, 0xb4, 0x26, 0, 0, 0, 0",
                          "o16 nop",
                          "xchg cx, ax"})
        out.push_back(x);
}

// Integer, system, x87 and MMX forms that earlier tables lacked: one line each.
void addOnceMissing(std::vector<std::string>& out)
{
    for (const char* x : {"aas", "int1", "ud2", "wbinvd", "invd", "invlpg [eax]", "rsm", "cpuid", "sldt eax",
                          "sldt ax", "str eax", "str [ecx]", "smsw eax", "smsw [eax]", "lldt [eax]",
                          "ltr [ebx]", "lmsw [eax]", "verr cx", "emms"})
        out.push_back(x);
    // One register source and one memory source per operation show that the ModR/M byte is
    // followed in both shapes; the memory form adds a one-byte displacement, so a wrong length
    // would be noticed too.
    for (const char* op :
         {"paddb",     "paddw",     "paddd",     "paddsb",    "paddsw",    "paddusb",  "paddusw",
          "psubb",     "psubw",     "psubd",     "psubsb",    "psubsw",    "psubusb",  "psubusw",
          "pcmpeqb",   "pcmpeqw",   "pcmpeqd",   "pcmpgtb",   "pcmpgtw",   "pcmpgtd",  "punpcklbw",
          "punpcklwd", "punpckldq", "punpckhbw", "punpckhwd", "punpckhdq", "packsswb", "packssdw",
          "packuswb",  "pmullw",    "pmulhw",    "pmaddwd",   "pand",      "pandn",    "por",
          "pxor",      "psllw",     "pslld",     "psllq",     "psrlw",     "psrld",    "psrlq",
          "psraw",     "psrad"}) {
        out.push_back(std::string(op) + " mm1, mm2");
        out.push_back(std::string(op) + " mm3, [eax+8]");
    }
    // Shifts by an immediate are separate from the shifts by a register above: they share opcodes
    // by element size, and the reg field of the ModR/M byte selects the direction and kind of
    // shift.
    for (const char* op : {"psllw", "pslld", "psllq", "psrlw", "psrld", "psrlq", "psraw", "psrad"})
        out.push_back(std::string(op) + " mm4, 3");
    // Both directions are listed because loading and storing an MMX register use different
    // opcodes, and `movd` pairs an MMX register with a general one.
    for (const char* x : {"movd mm0, eax", "movd mm1, [ebx]", "movd ecx, mm2", "movd [esi+4], mm3",
                          "movq mm4, mm5", "movq mm6, [eax]", "movq [edi], mm7", "movq mm1, mm0"})
        out.push_back(x);
    // x87: the P6 conditional moves and FFREEP, beside forms around them that were there.
    for (const char* x : {"fcmovb st0, st1",
                          "fcmove st0, st2",
                          "fcmovbe st0, st3",
                          "fcmovu st0, st4",
                          "fcmovnb st0, st5",
                          "fcmovne st0, st6",
                          "fcmovnbe st0, st7",
                          "fcmovnu st0, st1",
                          "ffreep st1",
                          "fnstsw ax",
                          "fstsw ax",
                          "fucomi st0, st2",
                          "fucomip st0, st3",
                          "fnop",
                          "fxch st3",
                          "fstp st4",
                          "fldenv [eax]",
                          "fnsave [eax]",
                          "frstor [eax]",
                          "fnstenv [eax]",
                          "fild qword [eax]",
                          "fistp qword [eax]",
                          "fbld [eax]",
                          "fld tword [eax]",
                          "fstp tword [eax]",
                          "fcompp",
                          "fucompp"})
        out.push_back(x);
}

// The lines contain no labels or alignment, so the instructions lie end to end from offset 0. That
// makes an address printed by objdump equal to an index into the assembled bytes, and decodeAt()
// relies on it.
std::string instructionSource()
{
    std::vector<std::string> lines;
    addAlu(lines);
    addSegmentOverrides(lines);
    addUnaryAndShifts(lines);
    addMoves(lines);
    addStack(lines);
    addBranches(lines);
    addStrings(lines);
    addX87(lines);
    addOthers(lines);
    addOnceMissing(lines);
    // The flat binary format starts out in 16-bit mode. Without this line the size prefixes would
    // come out inverted, and both decoders, which read 32-bit code, would see other instructions
    // than those written here.
    std::string source = "bits 32\n";
    for (const std::string& line : lines)
        source += line + "\n";
    return source;
}

// ---------------------------------------------------------------------------------------------
// objdump's view.

// The share of objdump's boundaries in random bytes that the decoder keeps finding (0.977 with
// the forms the table lacks spanning their ModR/M byte after escapes and MMX/SSE opcodes).
constexpr double kRandomBoundaryShareFloor = 0.97;

// The parsed form of an address in objdump's text. Base and index are in upper case to match the
// decoder's register names and are empty when there is none; `scale` stays 0 without an index, so
// it means something only when `index` is set.
struct MemoryOperand {
    std::string segment; // as written before the address, empty when none
    std::string base;
    std::string index;
    int scale = 0;
    std::int64_t displacement = 0;
};

// One line of the listing. `address` is the offset from the start of the disassembled file, and
// `length` is the number of bytes printed, prefixes included, which can be more than the decoder
// counts for the same bytes when it splits a prefix off.
struct ObjdumpInstruction {
    std::uint32_t address = 0;
    int length = 0;
    Bytes bytes;
    std::vector<std::string> prefixes; // rep, lock, addr16, data16, ...
    std::string mnemonic;
    std::vector<std::string> operands;
};

std::vector<std::string> splitWords(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Text of nothing but blanks gives an empty string. The test for npos matters there, because
// substr() throws when its start lies beyond the end.
std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The raw file has no sections or symbols, so the format and the machine are given and everything
// is disassembled. `-z` keeps runs of zero bytes, which would otherwise be shortened to dots and
// lose their boundaries. A width of 16 exceeds the 15-byte limit of an x86 instruction, so its
// bytes stay on one line; a continuation line would have no mnemonic and be dropped by the parser.
std::vector<ObjdumpInstruction> objdump(const std::string& path)
{
    const auto result = runPeer(
        {"objdump", "-D", "-z", "-b", "binary", "-m", "i386", "-M", "intel", "--insn-width=16", path});
    // These words stand before the mnemonic in objdump's text. They are taken off so that `repz
    // cmps` is compared as `cmps`, just as the decoder reports the string operation apart from its
    // prefix.
    static const std::set<std::string> kPrefixWords = {"rep",    "repz",   "repe", "repnz",  "repne", "lock",
                                                       "addr16", "data16", "cs",   "ds",     "es",    "ss",
                                                       "fs",     "gs",     "bnd",  "notrack"};
    std::vector<ObjdumpInstruction> out;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        // "   1f:\tf3 a5   \trep movs DWORD PTR es:[edi],DWORD PTR ds:[esi]"
        const auto tab1 = line.find('\t');
        // The second search runs only if the first found a tab; npos + 1 would wrap to 0 and start
        // again at the beginning of the line.
        const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        const std::string address = trim(line.substr(0, tab1));
        // Headings, symbol lines and blank lines are passed over. An instruction has two tabs and
        // an address of hex digits ending in a colon: for "1f:" the first character that is not a
        // digit is at index 2, the last one, so the line is kept.
        if (tab2 == std::string::npos || address.size() < 2 || address.back() != ':' ||
            address.find_first_not_of("0123456789abcdef") != address.size() - 1)
            continue;
        ObjdumpInstruction insn;
        insn.address = static_cast<std::uint32_t>(std::stoul(address, nullptr, 16));
        for (const std::string& b : splitWords(line.substr(tab1 + 1, tab2 - tab1 - 1)))
            insn.bytes.push_back(static_cast<std::uint8_t>(std::stoul(b, nullptr, 16)));
        insn.length = static_cast<int>(insn.bytes.size());
        std::string text = trim(line.substr(tab2 + 1));
        // Takes prefix words off until another word leads. A prefix that is the whole text stays,
        // because it has no following space, and it then serves as the mnemonic. "rep movs DWORD
        // PTR ..." leaves "movs DWORD PTR ..." here.
        for (;;) {
            const auto space = text.find(' ');
            const std::string word = text.substr(0, space);
            if (!kPrefixWords.count(word) || space == std::string::npos)
                break;
            insn.prefixes.push_back(word);
            text = trim(text.substr(space));
        }
        const auto space = text.find(' ');
        insn.mnemonic = text.substr(0, space);
        if (space != std::string::npos) {
            std::string rest = trim(text.substr(space));
            std::string current;
            // A comma separates operands only outside brackets. "DWORD PTR es:[edi],DWORD PTR
            // ds:[esi]" gives two operands, each still carrying its size and segment for the
            // functions that parse them later.
            int depth = 0;
            for (char c : rest) {
                depth += c == '[' ? 1 : c == ']' ? -1 : 0;
                if (c == ',' && depth == 0) {
                    insn.operands.push_back(trim(current));
                    current.clear();
                } else {
                    current += c;
                }
            }
            // No comma follows the last operand, so it is added after the loop.
            insn.operands.push_back(trim(current));
        }
        out.push_back(insn);
    }
    return out;
}

std::string upper(std::string s)
{
    // The cast to unsigned char is required: toupper() is undefined for negative values other than
    // EOF, which a signed char can hold.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A register operand in our spelling ("st(2)" is "ST2", "st" is "ST0"), or empty.
std::string registerOperand(const std::string& operand)
{
    // Built once, from the names the decoder itself uses, so the two sides share a spelling. The
    // control, debug and test registers added below are recognised in objdump's text whether or
    // not the decoder's table names them; the set absorbs repeats.
    static const std::set<std::string> kNames = [] {
        std::set<std::string> names;
        for (int id = 0; id < reg::kCount; ++id)
            if (!getRegisterName(id).isEmpty())
                names.insert(lower(getRegisterName(id).str()));
        for (const char* more : {"cr4", "cr5", "cr6", "cr7", "dr4", "dr5", "tr3", "tr4", "tr5"})
            names.insert(more);
        return names;
    }();
    if (operand == "st")
        return "ST0";
    // Five characters with the digit at index 3: "st(2)" gives "ST2".
    if (operand.size() == 5 && operand.rfind("st(", 0) == 0 && operand[4] == ')')
        return "ST" + operand.substr(3, 1);
    // An empty result marks an operand that is not a register, and theirRegisters() uses it to
    // pass over memory operands and immediates.
    return kNames.count(operand) ? upper(operand) : std::string();
}

bool isSegmentName(const std::string& s)
{
    return s.size() == 2 && s[1] == 's' && std::string("cdefgs").find(s[0]) != std::string::npos;
}

// Parses one operand of objdump's text, or returns nullopt when it is not an address. The
// parameter is a copy because the size word and the segment are cut from its front in turn.
std::optional<MemoryOperand> memoryOperand(std::string operand)
{
    // The match must be at the very start of the operand, so "WORD PTR " does not match inside
    // "DWORD PTR ", nor "BYTE PTR " inside "TBYTE PTR ".
    for (const char* size :
         {"BYTE PTR ", "WORD PTR ", "DWORD PTR ", "QWORD PTR ", "FWORD PTR ", "TBYTE PTR ", "XMMWORD PTR "})
        if (operand.rfind(size, 0) == 0)
            operand = operand.substr(std::string(size).size());
    MemoryOperand mem;
    if (operand.size() > 3 && operand[2] == ':' && isSegmentName(operand.substr(0, 2))) {
        mem.segment = operand.substr(0, 2);
        operand = operand.substr(3);
        // An address without registers is printed with a segment and no brackets, as in
        // "ds:0x12345678". It returns at once with no base or index; without this case it would
        // fail the bracket test below and be taken for no memory operand at all.
        if (operand.rfind("0x", 0) == 0) {
            mem.displacement = static_cast<std::int64_t>(std::stoull(operand, nullptr, 16));
            return mem;
        }
    }
    // Registers, plain numbers and far pointers end here. "0x10:0x12345678" has no segment name
    // before its colon, so it is left for the immediates.
    if (operand.size() < 2 || operand.front() != '[' || operand.back() != ']')
        return std::nullopt;
    // Terms of "base+index*scale-0x10", each with its sign.
    const std::string inner = operand.substr(1, operand.size() - 2);
    // Each turn takes one sign and one term. "ebx+edx*4+0x10" gives base EBX, then index EDX with
    // scale 4, then displacement 16; "ebp-0x4" gives base EBP and displacement -4.
    std::size_t start = 0;
    while (start < inner.size()) {
        const bool negative = inner[start] == '-';
        if (inner[start] == '+' || inner[start] == '-')
            ++start;
        const std::size_t end = inner.find_first_of("+-", start);
        const std::string term =
            inner.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? inner.size() : end;
        if (term.rfind("0x", 0) == 0) {
            const auto value = static_cast<std::int64_t>(std::stoull(term, nullptr, 16));
            mem.displacement += negative ? -value : value;
        } else if (const auto star = term.find('*'); star != std::string::npos) {
            // "eiz" is objdump's name for a SIB byte that selects no index. Leaving the index
            // empty matches a decoder that reports no index register.
            if (term.substr(0, star) != "eiz") {
                mem.index = upper(term.substr(0, star));
                mem.scale = std::stoi(term.substr(star + 1));
            }
        } else if (mem.base.empty()) {
            mem.base = upper(term);
        } else {
            // A second register without a scale is the index. This is how 16-bit addresses are
            // printed: "bx+si" gives base BX and index SI with scale 1.
            mem.index = upper(term);
            mem.scale = 1;
        }
    }
    return mem;
}

// ---------------------------------------------------------------------------------------------
// Our view, and the two made comparable.

struct Ours {
    X86Decoder d;
    int length = 0;
};

// Each call uses a decoder of its own and resets it first, so nothing carries over from the bytes
// decoded before. `offset` must lie within `code`; the decoder is given the number of bytes left,
// not the size of the whole buffer.
Ours decodeAt(const Bytes& code, std::size_t offset)
{
    Ours o;
    o.d.reset();
    o.length = o.d.decodeInstruction(code.data() + offset, code.size() - offset);
    return o;
}

std::string ourMnemonic(const X86Decoder& d)
{
    // Bytes that match no row of the table leave the descriptor null. The placeholder lets them
    // show up as a mnemonic difference instead of a null access.
    return d.m_descriptor ? lower(d.m_descriptor->getMnemonic().str()) : std::string("(unknown)");
}

// One spelling per condition, for the jcc, setcc and cmovcc families.
std::string canonicalCondition(const std::string& cc)
{
    static const std::map<std::string, std::string> kAliases = {
        {"c", "b"},   {"nae", "b"}, {"nb", "ae"}, {"nc", "ae"}, {"z", "e"},   {"nz", "ne"}, {"na", "be"},
        {"nbe", "a"}, {"pe", "p"},  {"po", "np"}, {"nge", "l"}, {"nl", "ge"}, {"ng", "le"}, {"nle", "g"}};
    // A condition with no alias comes back unchanged, so the names in `kConditions` pass through
    // as they are.
    const auto it = kAliases.find(cc);
    return it == kAliases.end() ? cc : it->second;
}

// Both sides pass through this as their last step, so an entry need only map one spelling to the
// other. Adding an alias here makes the two names equal for every comparison, so it should join
// names of the same operation.
std::string canonicalMnemonic(std::string m)
{
    static const std::map<std::string, std::string> kAliases = {
        {"retn", "ret"},     {"sal", "shl"},       {"pushad", "pusha"},  {"popad", "popa"},
        {"pushfd", "pushf"}, {"popfd", "popf"},    {"iretd", "iret"},    {"xlatb", "xlat"},
        {"wait", "fwait"},   {"loopz", "loope"},   {"loopnz", "loopne"}, {"sgdtd", "sgdt"},
        {"sidtd", "sidt"},   {"lgdtd", "lgdt"},    {"lidtd", "lidt"},    {"pushw", "push"},
        {"popw", "pop"},     {"fsubpr", "fsubrp"}, {"fstsw", "fnstsw"}};
    if (const auto it = kAliases.find(m); it != kAliases.end())
        return it->second;
    // The condition is what follows the family name: "setnz" becomes "setne" and "cmovnae" becomes
    // "cmovb". The size test leaves a bare "cmov" alone.
    for (const char* family : {"set", "cmov"})
        if (m.rfind(family, 0) == 0 && m.size() > std::string(family).size())
            return family + canonicalCondition(m.substr(std::string(family).size()));
    // JMP, JECXZ and JCXZ begin with a j but name no condition code; the rest are rewritten, so
    // "jnae" becomes "jb".
    if (m.size() > 1 && m[0] == 'j' && m != "jmp" && m != "jecxz" && m != "jcxz")
        return "j" + canonicalCondition(m.substr(1));
    return m;
}

std::string canonicalOurs(const X86Decoder& d)
{
    std::string m = ourMnemonic(d);
    // The decoder's mnemonic for this family has no condition in it. The code indexes
    // `kConditions`, which is why that array must stay in numeric order: code 4 gives "cmove".
    if (m == "cmov")
        m += kConditions[d.getConditionCode()];
    // The one-byte breakpoint is INT with an implied operand of 3. The two-byte `int 3` has a real
    // immediate, keeps the name "int" and has its operand compared like the others.
    if (m == "int" && d.getOperandKindCode(1) == kind::kThree)
        m = "int3";
    // The operand-size prefix selects no other row: 66 98 stays CWDE with a 16-bit size.
    if (d.isOperandSize16()) {
        // This has to come before canonicalMnemonic(), which shortens "pushad" to "pusha"; after
        // that the 16-bit form would no longer be found in this map and the difference in size
        // would be lost.
        static const std::map<std::string, std::string> k16 = {
            {"cwde", "cbw"},      {"cdq", "cwd"},     {"pushad", "pushaw"}, {"popad", "popaw"},
            {"pushfd", "pushfw"}, {"popfd", "popfw"}, {"iretd", "iretw"},   {"movsd", "movsw"},
            {"cmpsd", "cmpsw"},   {"stosd", "stosw"}, {"lodsd", "lodsw"},   {"scasd", "scasw"},
            {"insd", "insw"},     {"outsd", "outsw"}};
        if (const auto it = k16.find(m); it != k16.end())
            m = it->second;
    }
    return canonicalMnemonic(m);
}

// Expects objdump's bare names. The decoder's names carry a size, as in "movsb", and are not in
// the set, so callers pass `insn.mnemonic`.
bool isStringOperation(const std::string& m)
{
    static const std::set<std::string> kStrings = {"movs", "cmps", "stos", "lods",
                                                   "scas", "ins",  "outs", "xlat"};
    return kStrings.count(m) > 0;
}

std::string canonicalTheirs(const ObjdumpInstruction& insn, bool afterWait)
{
    std::string m = insn.mnemonic;
    // XLAT is left out because its compared name has no size suffix: "xlatb" on either side
    // becomes "xlat".
    if (isStringOperation(m) && m != "xlat") {
        // objdump names the size through its operands: "movs DWORD PTR es:[edi],..."
        static const std::map<std::string, std::string> kSizes = {
            {"BYTE", "b"}, {"WORD", "w"}, {"DWORD", "d"}};
        // The first operand with a size word decides, which need not be the first operand. "outs
        // dx,DWORD PTR ds:[esi]" starts with a register, so the size comes from the second and
        // gives "outsd".
        for (const std::string& op : insn.operands)
            if (const auto it = kSizes.find(op.substr(0, op.find(' '))); it != kSizes.end()) {
                m += it->second;
                break;
            }
    }
    // With the WAIT split off, the waiting forms are their no-wait twins.
    if (afterWait) {
        static const std::map<std::string, std::string> kNoWait = {
            {"finit", "fninit"}, {"fclex", "fnclex"}, {"fstsw", "fnstsw"},
            {"fstcw", "fnstcw"}, {"fsave", "fnsave"}, {"fstenv", "fnstenv"}};
        if (const auto it = kNoWait.find(m); it != kNoWait.end())
            m = it->second;
    }
    return canonicalMnemonic(m);
}

// Differences the decoder has on purpose; for these only the length is compared.
const char* deliberateDifference(const X86Decoder& d, const ObjdumpInstruction& insn)
{
    // The result is the reason in words, but compare() looks just at whether it is null. A new
    // entry exempts mnemonic, registers, address and immediates together, so its condition should
    // be as narrow as the difference it describes.
    const std::string ours = ourMnemonic(d);
    if (ours == "enter")
        return "ENTER keeps its word and byte immediates unread";
    if (ours == "aad" || ours == "aam")
        return "AAD and AAM read their base byte as a ModR/M byte";
    if (ours == "nop" && insn.mnemonic == "xchg")
        return "66 90 is NOP";
    // Without a ModR/M byte this is the short form, where the register is part of the opcode. XCHG
    // with a ModR/M byte is still compared in full.
    if (ours == "xchg" && d.isOperandSize16() && !d.hasModRM())
        return "XCHG with the accumulator names 32-bit registers";
    if (ours == "jecxz" && d.isAddressSize16())
        return "E3 is JECXZ whatever the address size";
    // A second byte of 0xE0 or more is a ModR/M byte in register form with a reg field from 4 to
    // 7, which are the subtractions and divisions. Additions and multiplications have fields 0 and
    // 1 and are compared in full.
    if (insn.bytes.size() >= 2 && insn.bytes[0] == 0xDC && insn.bytes[1] >= 0xE0)
        return "DC register forms of FSUB/FSUBR and FDIV/FDIVR carry the names of their memory forms";
    // The exemption holds for register operands of the 16-bit r/m kind. The same instructions with
    // a memory operand, and MOV with other operand kinds, go through the full comparison.
    if ((ours == "str" || ours == "sldt" || ours == "smsw" || ours == "lldt" || ours == "ltr" ||
         ours == "verr" || ours == "verw" || ours == "lmsw" || ours == "mov") &&
        !d.hasMemoryOperand() &&
        (d.getOperandKindCode(1) == kind::kRM16 || d.getOperandKindCode(2) == kind::kRM16))
        return "the 16-bit r/m kind names a 16-bit register";
    return nullptr;
}

std::vector<std::string> ourRegisters(const X86Decoder& d)
{
    // The table lists operands that Intel syntax leaves implied: the accumulator of the one-operand
    // MUL, IMUL, DIV and IDIV, and EAX of CMPXCHG8B.
    const std::string m = ourMnemonic(d);
    // Skipping the first row makes "mul ecx" give ECX alone, as objdump prints it. The tests on
    // the accumulator kind and the operand count keep the destination of the longer IMUL forms,
    // where it is written out.
    const bool impliedFirst = (d.getOperandKindCode(1) == kind::kAcc && d.getOperandCount() == 2 &&
                               (m == "mul" || m == "imul" || m == "div" || m == "idiv")) ||
                              m == "cmpxchg8b";
    std::vector<std::string> regs;
    // Operand rows count from 1. A negative id is taken as a row that names no register and is
    // passed over, so the list keeps the order of the registers but not their positions.
    for (int row = impliedFirst ? 2 : 1; row <= d.getOperandCount(); ++row)
        if (const int id = d.getOperandRegister(row); id >= 0)
            regs.push_back(getRegisterName(id).str());
    return regs;
}

std::vector<std::string> theirRegisters(const ObjdumpInstruction& insn)
{
    std::vector<std::string> regs;
    for (const std::string& op : insn.operands)
        if (std::string r = registerOperand(op); !r.empty())
            regs.push_back(r);
    return regs;
}

// Returns the first memory row, or 0 when there is none; 0 is free for this because rows start at
// 1.
int ourMemoryRow(const X86Decoder& d)
{
    for (int row = 1; row <= d.getOperandCount(); ++row)
        if (d.isMemoryOperand(row))
            return row;
    return 0;
}

std::string hex(std::int64_t v)
{
    // A negative value is printed as its 64-bit two's complement, so -1 appears as sixteen f's in
    // a message.
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

// The mismatches of one instruction, as readable lines.
std::vector<std::string> compare(const Ours& o, const ObjdumpInstruction& insn, int length,
                                 std::uint32_t address, bool afterWait)
{
    // `length` and `address` describe what is left after any split prefix, not objdump's whole
    // line. The address matters for relative branches, whose target is counted from the end of the
    // instruction.
    std::vector<std::string> problems;
    const X86Decoder& d = o.d;
    // With different lengths the two did not read the same instruction, so the remaining checks
    // would only add noise. This check also comes before deliberateDifference(), which is why the
    // exempted instructions still have their lengths compared.
    if (o.length != length) {
        problems.push_back("length " + std::to_string(o.length) + " against " + std::to_string(length));
        return problems;
    }
    if (deliberateDifference(d, insn))
        return problems;
    const std::string ours = canonicalOurs(d);
    const std::string theirs = canonicalTheirs(insn, afterWait);
    if (ours != theirs)
        problems.push_back("mnemonic " + ours + " against " + theirs);

    const bool x87 = d.m_descriptor && d.m_descriptor->isX87();
    auto mine = ourRegisters(d);
    auto other = theirRegisters(insn);
    // objdump writes out the registers that string operations imply, such as AL, EAX or DX, so
    // neither list is compared for them.
    if (isStringOperation(insn.mnemonic)) {
        mine.clear();
        other.clear();
    }
    if (x87) {
        // objdump leaves out most implied ST0 operands.
        std::erase(mine, "ST0");
        std::erase(other, "ST0");
    }
    // XCHG and TEST are symmetric; the table lists TEST's register operand first.
    if (x87 || insn.mnemonic == "xchg" || insn.mnemonic == "test") {
        std::sort(mine.begin(), mine.end());
        std::sort(other.begin(), other.end());
    }
    // Apart from the cases sorted above, order counts: a source and destination that changed
    // places are reported.
    if (mine != other) {
        std::string a, b;
        for (const auto& r : mine)
            a += r + " ";
        for (const auto& r : other)
            b += r + " ";
        problems.push_back("registers " + a + "against " + b);
    }

    // Outside the string operations, which are excluded below, an x86 instruction has at most one
    // explicit memory operand, so keeping the last one found loses nothing.
    std::optional<MemoryOperand> theirMemory;
    for (const std::string& op : insn.operands)
        if (auto mem = memoryOperand(op))
            theirMemory = mem;
    if (theirMemory && !isStringOperation(insn.mnemonic) && insn.mnemonic != "xlat") {
        const int row = ourMemoryRow(d);
        if (!row) {
            problems.push_back("no memory operand");
        } else {
            // Both displacements are cut to the address size before they are compared. For
            // `[bp+si-0x20]` each side becomes 0xffe0, whether it was read as a negative number or
            // as an unsigned 16-bit one.
            const std::uint32_t mask = d.isAddressSize16() ? 0xFFFF : 0xFFFFFFFF;
            // A negative register id means none and becomes an empty name, which equals the empty
            // fields of MemoryOperand. An address without registers therefore compares as equal to
            // one parsed from "ds:0x12345678".
            const int base = d.getBaseRegister(row);
            const std::string ourBase = base >= 0 ? getRegisterName(base).str() : "";
            const int index = d.getIndexRegister();
            const std::string ourIndex = index >= 0 ? getRegisterName(index).str() : "";
            if (ourBase != theirMemory->base || ourIndex != theirMemory->index)
                problems.push_back("address registers " + ourBase + "+" + ourIndex + " against " +
                                   theirMemory->base + "+" + theirMemory->index);
            // Scales are compared just when there is an index, since without one the parsed scale
            // is 0 and the decoder's value has no meaning for the address.
            if (!ourIndex.empty() && d.getIndexScale() != theirMemory->scale)
                problems.push_back("scale " + std::to_string(d.getIndexScale()) + " against " +
                                   std::to_string(theirMemory->scale));
            if ((static_cast<std::uint32_t>(d.m_displacement) & mask) !=
                (static_cast<std::uint32_t>(theirMemory->displacement) & mask))
                problems.push_back("displacement " + hex(d.m_displacement) + " against " +
                                   hex(theirMemory->displacement));
            // objdump prints "ds:" before a plain address even when the bytes hold no override, so
            // the segments are compared only if the decoder recorded one.
            if ((d.m_mode & X86Decoder::kSegmentMask) &&
                lower(getRegisterName(d.getSegmentRegister()).str()) != theirMemory->segment)
                problems.push_back("segment " + getRegisterName(d.getSegmentRegister()).str() + " against '" +
                                   theirMemory->segment + "'");
        }
    }

    // Immediates: plain values, branch targets, and far pointers.
    std::vector<std::uint64_t> theirImmediates;
    for (const std::string& op : insn.operands) {
        const auto colon = op.find(':');
        // "0x10:0x12345678" gives two entries, the offset and then the selector, in the order the
        // instruction stores them. The decoder's values are added in the same order below. Parsing
        // the whole operand yields the selector, because stoull() stops at the colon.
        if (op.rfind("0x", 0) == 0 && colon != std::string::npos && op.compare(colon + 1, 2, "0x") == 0) {
            theirImmediates.push_back(std::stoull(op.substr(colon + 1), nullptr, 16)); // offset
            theirImmediates.push_back(std::stoull(op, nullptr, 16));                   // selector
        } else if (op.rfind("0x", 0) == 0 && op.find(':') == std::string::npos) {
            // Register names and addresses do not begin with 0x, so what arrives here is a plain
            // number or a branch target. objdump prints targets as absolute addresses, not as
            // displacements.
            theirImmediates.push_back(std::stoull(op, nullptr, 16));
        }
    }
    std::vector<std::uint64_t> ourImmediates;
    std::vector<std::uint64_t> masks;
    for (int row = 1; row <= d.getOperandCount(); ++row) {
        if (!d.isImmediateOperand(row))
            continue;
        const std::uint8_t code = d.getOperandKindCode(row);
        const int size = d.getImmediateSize(code);
        // Keeps the bytes that the immediate occupies: size 1 gives 0xff and size 2 gives 0xffff.
        // If -3 is stored in one byte, objdump may print it as 0xfffffffd, and under the mask both
        // sides become 0xfd.
        const std::uint64_t mask = size >= 4 ? 0xFFFFFFFFull : (1ull << (8 * size)) - 1;
        if (code == kind::kRel8 || code == kind::kRel) {
            const std::uint64_t ipMask = d.isOperandSize16() ? 0xFFFF : 0xFFFFFFFF;
            // The target is the address of the next instruction plus the signed displacement. For
            // `jmp short $` at 0x100 that is 0x100 + 2 - 2 = 0x100. Widening to a signed 64-bit
            // value first extends the sign, so a backward branch wraps correctly in the unsigned
            // sum; the mask then cuts it to the width of the instruction pointer.
            ourImmediates.push_back(
                (address + static_cast<std::uint64_t>(length) +
                 static_cast<std::uint64_t>(static_cast<std::int64_t>(d.getImmediate(row)))) &
                ipMask);
            masks.push_back(ipMask);
        } else if (code == kind::kFarPtr) {
            // A far pointer adds two values, so it also needs two masks. `masks` must keep one
            // entry per entry of `ourImmediates`, as the comparison loop uses the same index for
            // both.
            ourImmediates.push_back(static_cast<std::uint32_t>(d.m_immediate) &
                                    (d.isOperandSize16() ? 0xFFFF : mask));
            ourImmediates.push_back(d.m_selector);
            masks.push_back(0xFFFFFFFF);
            masks.push_back(0xFFFF);
        } else {
            ourImmediates.push_back(static_cast<std::uint32_t>(d.getImmediate(row)) & mask);
            masks.push_back(mask);
        }
    }
    // The counts are compared first, so the loop cannot run past the end of objdump's list. The
    // decoder's values were masked when they were added, and objdump's are masked here.
    bool same = ourImmediates.size() == theirImmediates.size();
    for (std::size_t i = 0; same && i < ourImmediates.size(); ++i)
        same = ourImmediates[i] == (theirImmediates[i] & masks[i]);
    if (!same) {
        std::string a, b;
        for (auto v : ourImmediates)
            a += hex(static_cast<std::int64_t>(v)) + " ";
        for (auto v : theirImmediates)
            b += hex(static_cast<std::int64_t>(v)) + " ";
        problems.push_back("immediates " + a + "against " + b);
    }
    return problems;
}

// Our one-byte instructions that objdump counts as prefixes of the next one.
bool isSplitPrefix(const Ours& o)
{
    // Operand-size, address-size and segment prefixes are not in this list: the decoder counts
    // them in the length of the instruction they belong to. The length test keeps out anything
    // longer that shares one of these names.
    const std::string m = ourMnemonic(o.d);
    return o.length == 1 && (m == "lock" || m == "rep" || m == "repe" || m == "repne" || m == "wait");
}

std::string describe(const ObjdumpInstruction& insn)
{
    // A byte is converted to int before printing, because the stream would otherwise write it as a
    // character. The extra "0" keeps single digits two wide, as in objdump's own listing.
    std::ostringstream s;
    s << std::hex << insn.address << ":";
    for (auto b : insn.bytes)
        s << ' ' << std::hex << (b < 16 ? "0" : "") << int(b);
    s << "  " << insn.mnemonic;
    for (const auto& op : insn.operands)
        s << " " << op;
    return s.str();
}

std::string join(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

TEST(X86DecoderPeer, AgreesWithObjdumpOnAssembledInstructions)
{
    // The source, the binary and the listing go through one temporary directory. The flat binary
    // is read here and disassembled by objdump, so both sides work on identical bytes with the
    // same offsets.
    TempDir dir;
    const String source = dir.write("list.asm", String(instructionSource()));
    runPeer({"nasm", "-f", "bin", "-w-all", "-o", dir.path("list.bin").str(), source.str()});
    const Bytes code = readFileBytes(dir.path("list.bin"));
    const auto theirs = objdump(dir.path("list.bin").str());
    // Guards the loop below, which would pass without comparing anything if the listing were empty
    // or its format no longer parsed. Being an assertion, it ends the test at this point.
    ASSERT_GT(theirs.size(), 2500u);

    std::vector<std::string> problems;
    for (const ObjdumpInstruction& insn : theirs) {
        std::size_t at = insn.address;
        Ours o = decodeAt(code, at);
        bool afterWait = false;
        // Steps over what the decoder counts as instructions and objdump as prefixes. `lock
        // cmpxchg [eax], ecx` is four bytes to objdump; the decoder takes one for LOCK, and the
        // loop moves on to the three bytes of CMPXCHG. The bound keeps at least one byte of the
        // instruction, so a lone `fwait` is compared itself and the loop does not run into the
        // next line.
        while (isSplitPrefix(o) && at + 1 < insn.address + static_cast<std::size_t>(insn.length)) {
            // Once a WAIT has been passed the flag stays set, even if another prefix follows it.
            afterWait = afterWait || ourMnemonic(o.d) == "wait";
            ++at;
            o = decodeAt(code, at);
        }
        // What objdump's length leaves after the skipped bytes: 4 - 1 = 3 in the LOCK case. The
        // moved address `at` is passed along with it so that branch targets still come out right.
        const int remaining = insn.length - static_cast<int>(at - insn.address);
        for (const std::string& p : compare(o, insn, remaining, static_cast<std::uint32_t>(at), afterWait))
            problems.push_back(describe(insn) + "  ->  " + p);
    }
    EXPECT_TRUE(problems.empty()) << problems.size() << " differences:\n" << join(problems);
}

// Every instruction boundary objdump finds in the program's code is one of ours, and ours has
// extra ones only after the one-byte instructions that objdump reads as prefixes.
void expectBoundariesOf(const std::vector<std::string>& compileArgs, const char* sourceName,
                        const char* program)
{
    TempDir dir;
    const String source = dir.write(sourceName, program);
    // The caller gives the compiler and its options; output and source are added to a copy. The
    // program is compiled and linked but not run.
    std::vector<std::string> argv = compileArgs;
    argv.push_back("-o");
    argv.push_back(dir.path("prog.exe").str());
    argv.push_back(source.str());
    runPeer(argv);
    // Copies the code section out as raw bytes, so offset 0 is the start of the section for
    // objdump and for the decoder alike. Headers and data sections would otherwise be decoded as
    // instructions.
    runPeer({"i686-w64-mingw32-objcopy", "-O", "binary", "--only-section=.text", dir.path("prog.exe").str(),
             dir.path("text.bin").str()});
    const Bytes code = readFileBytes(dir.path("text.bin"));
    // Makes sure a real amount of code was extracted, since an empty file would have no boundaries
    // to disagree about.
    ASSERT_GT(code.size(), 4096u);
    const auto theirs = objdump(dir.path("text.bin").str());

    std::set<std::size_t> theirStarts;
    for (const auto& insn : theirs)
        theirStarts.insert(insn.address);
    std::vector<std::string> problems;
    std::set<std::size_t> ourStarts;
    std::size_t pos = 0;
    bool previousSplits = false;
    // The walk follows the decoder's own lengths and is not set back to objdump's positions. A
    // wrong length therefore shows up as extra and missed boundaries until the two happen to meet
    // again.
    while (pos < code.size()) {
        const Ours o = decodeAt(code, pos);
        // A length of 0 would leave `pos` where it is and the loop would not end.
        ASSERT_GE(o.length, 1);
        ourStarts.insert(pos);
        // A repeated prefix ends decoding after one byte, as a one-byte unknown instruction.
        const bool repeatedPrefix = !o.d.m_descriptor && o.length == 1 && !o.d.isTruncated();
        // For "f3 a5" at 0x1f the decoder starts instructions at 0x1f and 0x20, and objdump only
        // at 0x1f. The start at 0x20 is accepted because the step before it was a REP; the flag is
        // then set anew from the instruction at 0x20, so the allowance does not spread further.
        if (!theirStarts.count(pos) && !previousSplits)
            problems.push_back("extra boundary at " + hex(static_cast<std::int64_t>(pos)));
        previousSplits = isSplitPrefix(o) || repeatedPrefix;
        pos += static_cast<std::size_t>(o.length);
    }
    // There is no exception in this direction: a start that objdump lists must be one of the
    // decoder's, whatever prefixes stand before it.
    for (std::size_t start : theirStarts)
        if (!ourStarts.count(start))
            problems.push_back("missed boundary at " + hex(static_cast<std::int64_t>(start)));
    EXPECT_TRUE(problems.empty()) << problems.size() << " differences in " << theirs.size()
                                  << " instructions:\n"
                                  << join(problems);
}

// The `noinline` functions keep bodies and calls of their own at -O2, and their arguments depend
// on `argc`, so they cannot be computed at compile time. Among them are an 88-byte structure
// passed and returned by value, a dense switch, floating-point arithmetic and 64-bit division,
// which draw different kinds of code from a 32-bit compiler. The C runtime linked in adds further
// instructions to the section.
const char* const kProgram = R"(
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
struct big { int a[20]; double d; };
static struct big g;
__attribute__((noinline)) struct big copy(struct big b) { b.a[3]++; return b; }
__attribute__((noinline)) int pick(int x)
{
    switch (x) { case 0: return 5; case 1: return 9; case 2: return 13; case 3: return 77; case 4: return 1;
                 case 5: return 3; default: return x ? 2 : 1; }
}
__attribute__((noinline)) double area(double r, float f) { return r * r * 3.14159 + f / 2.0 - (long long)r; }
__attribute__((noinline)) long long mix(long long a, long long b) { return a / b + a % b + (a << 3) + (a >> 7); }
__attribute__((noinline)) int maxi(int a, int b) { return a > b ? a : b; }
__attribute__((noinline)) int less(double a, double b) { return a < b; }
int main(int argc, char** argv)
{
    char buf[64];
    memset(buf, argc, sizeof buf);
    strcpy(buf + 10, argv[0]);
    g = copy(g);
    printf("%d %f %lld %d %s %d\n", pick(argc), area(argc, 1.5f), mix(argc * 1000LL, 7), maxi(argc, 3), buf,
           less(argc, 2.5));
    return (int)atof(argv[0]);
}
)";

// Random bytes decoded from their start by both: the share of objdump's instruction starts that
// are ours too. Each form decoded with another length than the processor's puts the two out of
// step for a few instructions, so the share measures how faithfully lengths follow the opcode map.
TEST(X86DecoderPeer, KeepsInStepWithObjdumpOnRandomBytes)
{
    // The seed is fixed, and the standard defines the sequence of this generator, so each run
    // decodes the same bytes and a change in the share comes from one of the two decoders.
    std::mt19937 random(36);
    Bytes code(64 * 1024);
    for (std::uint8_t& b : code)
        b = static_cast<std::uint8_t>(random());
    TempDir dir;
    const auto theirs = objdump(dir.writeBytes("random.bin", code).str());
    std::set<std::size_t> ourStarts;
    // As in the program tests, the walk relies on the decoder's lengths alone and does not return
    // to objdump's positions, so a single wrong length can cost several shared starts.
    for (std::size_t pos = 0; pos < code.size();) {
        ourStarts.insert(pos);
        pos += static_cast<std::size_t>(decodeAt(code, pos).length);
    }
    std::size_t shared = 0;
    // Only objdump's starts are counted. Extra starts of the decoder, as after a split prefix, do
    // not lower the share by themselves.
    for (const auto& insn : theirs)
        shared += ourStarts.count(insn.address);
    const double share = static_cast<double>(shared) / static_cast<double>(theirs.size());
    // Stores the share in the test report and prints it as well, so that a slow drift towards the
    // floor can be seen while the test still passes.
    RecordProperty("boundary_share", std::to_string(share));
    std::printf("%zu of objdump's %zu boundaries (%.4f)\n", shared, theirs.size(), share);
    EXPECT_GT(share, kRandomBoundaryShareFloor);
}

TEST(X86DecoderPeer, FindsTheInstructionBoundariesOfAnOptimisedMingwProgram)
{
    // Optimised code brings padding between functions and a wider choice of instruction forms; the
    // program and the rules are those of the unoptimised test.
    expectBoundariesOf({"i686-w64-mingw32-gcc", "-O2"}, "prog.c", kProgram);
}

TEST(X86DecoderPeer, FindsTheInstructionBoundariesOfAnUnoptimisedMingwProgram)
{
    // Without optimisation, locals live on the stack, so this run leans on addresses relative to
    // EBP and ESP.
    expectBoundariesOf({"i686-w64-mingw32-gcc", "-O0"}, "prog.c", kProgram);
}

} // namespace
} // namespace olv::native
