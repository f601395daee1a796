// The recognisers of data in and beside the code: what a static object is (switch table,
// unwind table, function pointers, exception frame, virtual table, string or plain variable),
// runs of import thunks, and the names and types the objects and the functions their tables
// lead to get.
#include "native/CodeDiscovery.h"

#include "native/X86Decoder.h"
#include "native/X86Instructions.h"

#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/SourceTypes.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace olv::native {

namespace {

// Decides what a static object holds by trying recognisers from the most specific to the most
// general and storing the result as the object's descriptor. Switch tables, unwind tables,
// function pointers, exception frames and virtual tables come first, then text, and a plain
// variable is the fallback. Several recognisers reach beyond the object: they rename functions,
// set their call type or move them into a class, so the order of the tests affects the code model
// as well as the data. Runs of import thunks are collected separately. The ObjectFilePE methods at
// the end supply the numbered names and types.
constexpr std::uint32_t kFrameMagic = 0x19930520;
// As a signed dword this is -1, the form in which nameTableEntries tests for it.
constexpr std::uint32_t kNoAction = 0xFFFFFFFFu;
// Unwind-table entries up to this value are state numbers, not addresses.
constexpr std::uint32_t kMaxStateNumber = 19;
// What measureStringAt measures when the object's size is not known.
constexpr std::uint32_t kUnsizedString = 1024;

// Takes a 32-bit value so that 8-bit and 16-bit characters share one test. Tabs and line breaks
// fail it, so a text is measured only up to the first of them.
bool isPrintable(std::uint32_t c)
{
    return c >= 0x20 && c < 0x7F;
}

// Swaps a freshly built type for the shared instance that getUnique answers; the result is null if
// that object is not a TypeBase.
Ref<TypeBase> uniqueType(Ref<TypeBase> type)
{
    Ref<Object> shared = DataObject::getUnique(type.get());
    return Ref<TypeBase>(dynamic_cast<TypeBase*>(shared.get()));
}

// Static, or in no namespace: neither qualified by one nor filed in one (as exports and
// imports are, in "Global").
bool isFreeFunction(const MethodPE& method)
{
    // The static flag decides first, so a static method counts as free even inside a class.
    // Function pointers accept only free functions, which leaves tables of class methods to
    // isVtable.
    return method.hasStaticFlag() ||
           (!method.getNamespace() && !dynamic_cast<const codemodel::NamespaceC*>(method.getParent()));
}

// Files the child under the parent if the parent can hold children. A null parent, a parent that
// is no block, a null child or the object itself is quietly ignored, so callers pass what they
// have without checking.
void adopt(Object* parent, Object* child)
{
    auto* block = dynamic_cast<codemodel::ObjectBlock*>(parent);
    if (!block || !child || parent == child)
        return;
    // Adopting the same child twice must not list it twice.
    for (int i = 0; i < block->getChildCount(); ++i)
        if (block->getChild(i) == child)
            return;
    // A child that holds the parent somewhere below would close a cycle.
    try {
        // A refused child simply stays where it was; the caller gets no sign of it.
        block->addChild(child);
    } catch (const Exception&) {
    }
}

} // namespace

// --- Thunk tables -------------------------------------------------------------------------------

Ref<JumpTable> CodeDiscovery::tryThunkTable(std::uint32_t address, std::uint32_t length)
{
    auto block = make<codemodel::AsmBlockC>();
    block->setDictionary(m_file->getDictionary());
    std::uint32_t total = 0;
    while (total < length && total <= kMaxThunkBytes) {
        // The sum is formed in 64 bits so that a run near the top of the address space ends
        // instead of wrapping to address 0.
        const std::uint64_t at = std::uint64_t(address) + total;
        if (at > UINT32_MAX)
            break;
        const std::span<const std::uint8_t> bytes = m_file->getBytes(static_cast<std::uint32_t>(at));
        // FF 25 is the x86 indirect jump through a memory address. The size test must come first,
        // because it guards the two byte reads.
        if (bytes.size() < JumpTable::kThunkSize || bytes[0] != 0xFF || bytes[1] != 0x25)
            break;
        Ref<x86::Instruction> jump = x86::createInstruction(bytes, 0);
        // The opcode bytes alone are not enough: the decoded instruction must be a jump of exactly
        // one thunk's size, or the fixed stride through the table would drift.
        if (!asKindOf<x86::Jump>(jump.get()) || jump->getLength() != static_cast<int>(JumpTable::kThunkSize))
            break;
        block->addChild(jump.get());
        total += JumpTable::kThunkSize;
    }
    // Without a single thunk no table is registered, and the caller gets null.
    if (total == 0)
        return nullptr;
    auto table = make<JumpTable>(m_file, address, total, block, JumpTable::kThunkSize);
    m_file->addJumpTable(table);
    return table;
}

// --- Static objects -----------------------------------------------------------------------------

bool CodeDiscovery::classifyStaticObject(StaticObjectPE* object)
{
    if (!object || object->getStart() >= m_file->getImageSize())
        return false;
    // The object is marked before any test runs, so a second call, including one reached while it
    // is being classified, answers false without repeating side effects such as drawing a new
    // number.
    if (!m_classified.insert(object).second)
        return false;
    // An object that already has a descriptor keeps it; only a virtual table still gets its
    // interface built.
    if (Object* descriptor = object->getDescriptor()) {
        if (auto* table = asKindOf<VariablePEVftable>(descriptor))
            return buildVtableInterface(object, table);
        return false;
    }
    if (tryInSwitchTable(object) || tryExceptionBlocks(object) || tryFunctionPointer(object) ||
        tryExceptionFrame(object))
        return true;
    if (isVtable(object)) {
        Token empty;
        Ref<codemodel::ClassC> cls = m_file->findOrCreateClass(empty);
        auto table = make<VariablePEVftable>();
        table->setName("vftable");
        table->setType(ObjectFilePE::getDwordArrayType());
        table->setStatic(true);
        cls->addChild(table.get());
        // The namespace must be set before the interface is built, because buildVtableInterface
        // moves the methods into the class it reads from the table.
        table->setNamespace(cls.get());
        buildVtableInterface(object, table.get());
        object->setDescriptor(table);
        return true;
    }
    // A relocated dword is a pointer, whatever its bytes read like.
    if (const int measured = measureStringAt(object->getStart(), object->getSize());
        measured != 0 && !holdsPointer(object->getStart(), static_cast<std::uint32_t>(std::abs(measured)))) {
        Token name;
        object->setDescriptor(m_file->createStringVariable(name, measured > 0));
        // The sign only tells the character width, so the size is the absolute value. An object of
        // unknown size 0 gets its real size here.
        object->setSize(static_cast<std::uint32_t>(measured < 0 ? -measured : measured));
        return true;
    }
    m_file->createStaticVariable(object);
    return true;
}

bool CodeDiscovery::tryInSwitchTable(StaticObjectPE* object)
{
    if (!object || !m_file->isInSwitchTable(object->getStart()))
        return false;
    if (!object->getDescriptor())
        m_file->createStaticVariable(object);
    // The type is set even when a descriptor existed before, so a variable made earlier also
    // becomes a switch table.
    if (VariablePE* variable = object->getVariable())
        variable->setType(ObjectFilePE::getSwitchTableType());
    return true;
}

// Counts the leading dwords that fit an unwind table: -1 first, then -1, small state numbers or
// code addresses. With FFFFFFFF, a code address, 0, a code address and then a dword that fits none
// of these, the count is 4 and the answer 16. A lone -1 answers 0.
std::uint32_t CodeDiscovery::measureHandlerTable(std::uint32_t address, std::uint32_t size) const
{
    std::uint32_t value = 0;
    if (size < 8 || !m_file->readDword(address, value) || value != kNoAction)
        return 0;
    const std::uint32_t base = m_file->getImageBase32();
    std::uint32_t count = 1;
    for (; count < size / 4; ++count) {
        const std::uint64_t at = std::uint64_t(address) + 4 * std::uint64_t(count);
        if (at > UINT32_MAX || !m_file->readDword(static_cast<std::uint32_t>(at), value))
            break;
        // Table entries are absolute while isCodeAddress takes an image offset: with base
        // 0x400000, the entry 0x401000 is tested as 0x1000.
        if (value != kNoAction && value > kMaxStateNumber && !m_file->isCodeAddress(value - base))
            break;
    }
    return count >= 2 ? 4 * count : 0;
}

bool CodeDiscovery::tryExceptionBlocks(StaticObjectPE* object)
{
    // The measured length serves only as yes or no here; the object keeps its own size.
    if (measureHandlerTable(object->getStart(), object->getSize()) == 0)
        return false;
    m_file->addExceptionBlockTable(object, nullptr, -1);
    return true;
}

bool CodeDiscovery::tryFunctionPointer(StaticObjectPE* object)
{
    if (object->getSize() <= 3)
        return false;
    // Only the object's start is resolved; the dwords after it are not checked and merely set the
    // array length, so 12 bytes become an array of 3 pointers.
    auto* target = asKindOf<MethodPE>(m_file->resolveIndirectTarget(object->getStart()));
    if (!target || !isFreeFunction(*target))
        return false;
    auto pointer = make<VariablePEFunction>();
    pointer->setName("ptr_fn_" + String::valueOf(m_file->nextFunctionPointerNumber()));
    pointer->setTarget(Ref<MethodPE>(target));
    if (object->getSize() > 4)
        pointer->setType(uniqueType(make<TypeArray>(ObjectFilePE::getFunctionPointerType(),
                                                    static_cast<int>(object->getSize() / 4))));
    else
        pointer->setType(ObjectFilePE::getFunctionPointerType());
    object->setDescriptor(pointer);
    return true;
}

bool CodeDiscovery::tryExceptionFrame(StaticObjectPE* object)
{
    if (static_cast<std::uint32_t>(object->getDword(0)) != kFrameMagic || object->getSize() < 4)
        return false;
    // One number ties the group together: exception_frame_7, exception_handler_7 and
    // exception_block_7 belong to the same frame.
    const int number = m_file->nextExceptionNumber();
    auto frame = make<VariablePE>();
    frame->setName("exception_frame_" + String::valueOf(number));
    frame->setType(ObjectFilePE::getExceptionFrameType());
    frame->setStatic(true);
    object->setDescriptor(frame);
    Object* parent = nullptr;
    if (auto* handler = asKindOf<MethodPE>(object->getReference(0))) {
        m_file->nameExceptionHandler(handler, number);
        // Read the parent only after the handler is named, since nameExceptionHandler may first
        // file the handler under the code that jumps to it.
        parent = handler->getParent();
        adopt(parent, object);
    }
    auto* unwind = asKindOf<StaticObjectPE>(object->getPointerTarget(2));
    // A frame whose pointer leads back to itself must not have its new descriptor replaced by an
    // unwind table's.
    if (unwind && unwind != object)
        m_file->addExceptionBlockTable(unwind, parent, number);
    return true;
}

std::uint32_t CodeDiscovery::countTableDwords(const StaticObjectPE& object) const
{
    // Trailing zero dwords are dropped as padding, but zeros between entries count: p, 0, p, 0, 0
    // gives 3. An all-zero object gives 0.
    std::uint32_t count = object.getSize() / 4;
    while (count > 0 && object.getDword(static_cast<int>(count - 1)) == 0)
        --count;
    return count;
}

bool CodeDiscovery::isVtable(StaticObjectPE* object)
{
    const std::uint32_t count = countTableDwords(*object);
    if (count == 0)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* method = asKindOf<MethodPE>(object->getTableMethod(static_cast<int>(i), false));
        if (!method)
            return false;
        // The first undecorated function settles the answer for the whole table: it is virtual
        // only if that function belongs to a class.
        if (method->getFlagsPE() & MethodPE::kUndecorated)
            return !isFreeFunction(*method);
        if (method->getName() == "_purecall" || method->getCallType() == codemodel::MethodC::kCallThiscall)
            return true;
        if (method->getCallType() != MethodPE::kCallUnknown)
            return false;
        method->decompile(false);
        if (method->getCallType() != codemodel::MethodC::kCallThiscall)
            return false;
    }
    return true;
}

bool CodeDiscovery::buildVtableInterface(StaticObjectPE* object, VariablePEVftable* table)
{
    const std::uint32_t count = countTableDwords(*object);
    if (count == 0 || !table)
        return false;
    VectorObject entries;
    // Every slot adds one entry, whatever it holds, so an entry's index times 4 stays its byte
    // offset in the table.
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto index = static_cast<int>(i);
        if (auto* method = asKindOf<MethodPE>(object->getTableMethod(index, false))) {
            if (!asKindOf<MethodPEExport>(method) && !asKindOf<MethodPEImport>(method)) {
                if (codemodel::NamespaceC* cls = table->getNamespace(); cls && method->getParent() != cls) {
                    // Removing the method from its old parent could release the last reference to
                    // it, so one is held until the class has adopted it.
                    const Ref<MethodPE> keep(method);
                    if (auto* previous = dynamic_cast<codemodel::ObjectBlock*>(method->getParent()))
                        previous->removeChild(method);
                    adopt(cls, method);
                }
                method->setStatic(false);
            }
            entries.add(Ref<Object>(method));
        } else if (const int value = object->getDword(index); value != 0) {
            entries.add(make<HexInteger>(value));
        } else {
            // The placeholder for empty slots is made on first need and then shared by later
            // tables.
            if (!m_null)
                m_null = make<ObjectString>("null");
            entries.add(m_null);
        }
    }
    Ref<codemodel::InterfaceC> interface = m_file->createInterfaceFromVtable(entries);
    if (!interface)
        return false;
    table->setInterface(interface);
    table->setType(uniqueType(make<TypeInterface>(interface->getName())));
    return true;
}

// --- Strings ------------------------------------------------------------------------------------

int CodeDiscovery::measureString(std::span<const std::uint8_t> bytes, int end)
{
    // The end is clamped to the bytes held, and the next test returns before reading bytes[0] of
    // an empty span.
    end = std::min<int>(end, static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)));
    if (end <= 1 || !isPrintable(bytes[0]))
        return 0;
    if (end == 2)
        return bytes[1] == 0 ? 2 : 0;
    // A zero second byte followed by a non-zero third suggests 16-bit text. The bytes 41 00 00 00
    // fail this and are measured below as 8-bit text of length 4.
    if (bytes[1] == 0 && bytes[2] != 0) {
        // 16-bit text: characters from index 1 while below 128 and printable.
        const int limit = end / 2;
        int i = 1;
        for (; i < limit; ++i) {
            const std::uint32_t c = bytes[2 * i] | (std::uint32_t(bytes[2 * i + 1]) << 8);
            if (c >= 128 || !isPrintable(c))
                break;
        }
        // The terminator and further zero units belong to the text. For 48 00 69 00 00 00, i stops
        // at 2, moves to 3, and the answer is -6.
        if (i < limit && (bytes[2 * i] | bytes[2 * i + 1]) == 0) {
            while (i < limit && (bytes[2 * i] | bytes[2 * i + 1]) == 0)
                ++i;
            return -2 * i;
        }
        // One character followed by something that is neither text nor a terminator is too weak a
        // sign, unless the area is tiny.
        if (i < 2 && end > 4)
            return 0;
        return -2 * i;
    }
    int i = 1;
    while (i < end && isPrintable(bytes[i]))
        ++i;
    if (i < end && bytes[i] == 0) {
        while (i < end && bytes[i] == 0)
            ++i;
        return i;
    }
    // Text without a terminator needs at least four characters, or two when fewer than five bytes
    // are available: "abc" before a 0x90 byte in a larger area gives 0, "abcd" gives 4.
    return i > 1 && (end < 5 || i > 3) ? i : 0;
}

int CodeDiscovery::measureStringAt(std::uint32_t address, std::uint32_t size) const
{
    const std::span<const std::uint8_t> held = m_file->getBytes(address);
    const std::uint32_t area = size ? size : kUnsizedString;
    const int end = static_cast<int>(std::min<std::uint64_t>(area, held.size()));
    const int measured = measureString(held, end);
    if (measured == 0 || size == 0)
        return measured;
    // With a known size, the text must account for the whole object: one non-zero byte after it
    // means the object is something else.
    for (int i = measured < 0 ? -measured : measured; i < end; ++i)
        if (held[static_cast<std::size_t>(i)] != 0)
            return 0;
    return measured;
}

bool CodeDiscovery::holdsPointer(std::uint32_t start, std::uint32_t length) const
{
    if (m_file->hasRelocationAt(start))
        return true;
    const std::int64_t next = m_file->nextRelocation(start);
    // The end is exclusive: for start 0x1000 and length 8, a relocation at 0x1007 counts and one
    // at 0x1008 does not. The 64-bit sum can't wrap.
    return next >= 0 && next < std::int64_t(start) + length;
}

void CodeDiscovery::createDataReference(std::uint32_t absoluteAddress)
{
    const std::uint32_t address = absoluteAddress - m_file->getImageBase32();
    if (address >= m_file->getImageSize() || m_file->findStaticObject(absoluteAddress))
        return;
    if (Ref<StaticObjectPE> object = m_file->createStaticObject(address, 0))
        classifyStaticObject(object.get());
}

// --- Names the recognisers give -----------------------------------------------------------------

Ref<VariablePE> ObjectFilePE::createStringVariable(Token& name, bool ascii)
{
    auto variable = make<VariablePE>();
    TokenDictionary* dictionary = getDictionary();
    // The token works both ways: an empty one receives the generated name if there is a
    // dictionary, and only then is a string number used up.
    if (name.isEmpty()) {
        const String text = "string_" + String::valueOf(nextStringNumber());
        if (dictionary)
            name = dictionary->getToken(text.view());
        variable->setName(text);
    } else {
        variable->setName(dictionary ? dictionary->toString(name) : String());
    }
    variable->setType(getCharArrayType(ascii));
    return variable;
}

void ObjectFilePE::nameExceptionHandler(MethodPE* method, int number)
{
    if (!method || asKindOf<MethodPEImport>(method))
        return;
    method->setName(("exception_handler_" + String::valueOf(number)).view());
    method->setParams(nullptr);
    method->setScope(3);
    method->setStatic(true);
    method->setCallType(MethodPE::kCallHandler);
    // A handler without a parent is filed under the first code that jumps to it. That source may
    // be a weak link, which is unwrapped first.
    if (ObjectGroup* jumps = method->getJumps(); jumps && !jumps->isEmpty()) {
        Object* from = jumps->get(0);
        if (auto* link = dynamic_cast<ObjectAggregateWeak*>(from))
            from = link->getAggregate();
        if (from && method->getParent() == nullptr)
            adopt(from, method);
    }
}

void ObjectFilePE::addExceptionBlockTable(StaticObjectPE* object, Object* parent, int number)
{
    if (!object)
        return;
    // -1 asks for a fresh number; a frame passes its own so that the names match.
    if (number == -1)
        number = nextExceptionNumber();
    auto table = make<VariablePE>();
    const String name = "exception_block_" + String::valueOf(number);
    table->setName(name);
    table->setType(getExceptionBlocksType());
    table->setStatic(true);
    object->setDescriptor(table);
    adopt(parent, object);
    nameTableEntries(object, parent, name, false);
}

void ObjectFilePE::nameTableEntries(StaticObjectPE* object, Object* parent, const String& prefix, bool create)
{
    if (!object || object->getSize() < 8)
        return;
    // Each function once: two entries (or a table naming itself) never rename one twice.
    std::unordered_set<const MethodPE*> named;
    const std::uint32_t count = object->getSize() / 4;
    // Entry 0 is skipped because an unwind table opens with -1. The names keep the dword index, so
    // functions at entries 1 and 3 of exception_block_7 become exception_block_7_1 and
    // exception_block_7_3.
    for (std::uint32_t i = 1; i < count; ++i) {
        const auto index = static_cast<int>(i);
        const std::uint64_t at = std::uint64_t(object->getStart()) + 4 * std::uint64_t(i);
        // Only relocated dwords are addresses; this filters out state numbers, which could
        // otherwise be taken for pointers.
        if (at > UINT32_MAX || object->getDword(index) == -1 ||
            !hasRelocationAt(static_cast<std::uint32_t>(at)))
            continue;
        auto* method = asKindOf<MethodPE>(object->getTableMethod(index, create));
        // A function the image names keeps its name and kind (a constructor list reads like
        // an unwind table).
        if (!method || asKindOf<MethodPEImport>(method) || isNamedFunction(method) ||
            !named.insert(method).second)
            continue;
        method->setName((prefix + "_" + String::valueOf(index)).view());
        method->setCallType(MethodPE::kCallHandler);
        method->setParams(nullptr);
        // Records the table as the place that leads to this function.
        method->addJumpFrom(object, 0);
        adopt(parent, method);
    }
}

} // namespace olv::native
