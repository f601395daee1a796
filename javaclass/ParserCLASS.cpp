#include "javaclass/ParserCLASS.h"

#include "javaclass/BytecodeDecoder.h"
#include "javaclass/ClassFileInfo.h"
#include "javaclass/ClassFileNames.h"
#include "javaclass/ClassFileRecords.h"
#include "javaclass/InstructionTypes.h"
#include "javaclass/JavaModelClasses.h"
#include "javaclass/ObjectPropIndex.h"

#include "codemodel/Classes.h"
#include "codemodel/ObjectPool.h"
#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/ObjectStringLiteral.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/Values.h"

#include <algorithm>
#include <bit>

namespace olv::javaclass {

using codemodel::ClassC;
using codemodel::MethodC;
using codemodel::VariableC;

namespace {

// The four bytes a class file opens with, as one big-endian number; parse turns down input that
// starts otherwise.
constexpr std::uint32_t kMagic = 0xCAFEBABE;
// A nested class file larger than this is not read: class files stay far below it.
constexpr std::size_t kMaxNestedClassBytes = 16u << 20;
// Magic 4, minor version 2, major version 2, pool count 2.
constexpr int kHeaderSize = 10;
// Access flags, this_class and super_class, two bytes each.
constexpr int kClassHeaderSize = 6;
// Access flags, name and descriptor indexes ahead of a member's attribute count.
constexpr int kMemberHeadSize = 6;
// A two-byte name index and a four-byte length; the length counts what follows these six bytes.
constexpr int kAttributeHeadSize = 6;
// The attribute head of 6, max_stack 2, max_locals 2 and code_length 4; the bytecode starts right
// behind.
constexpr int kCodeHeadSize = 14;
// Four two-byte values: start, end, handler, catch type.
constexpr int kExceptionEntrySize = 8;
// Start offset and line number, two bytes each.
constexpr int kLineNumberSize = 4;
// Five two-byte values at offsets 0, 2, 4, 6 and 8: start, length, name, descriptor or signature,
// slot.
constexpr int kLocalVariableSize = 10;
// The smallest constant-pool entry: a tag and a 16-bit index or length.
constexpr int kSmallestEntry = 3;

// The values index both kGroupNames and m_groups, so the enum, the name table and the loop in
// readConstantPool must change together.
enum Group { kPoolGroup, kUtf8Group, kConstantsGroup, kMethodsGroup, kFieldsGroup, kClassesGroup };
constexpr const char* kGroupNames[] = {names::kConstantPool, names::kUtf8,   names::kConstants,
                                       names::kMethods,      names::kFields, names::kClasses};

// One bit can mean different things by owner: 0x0020 is super on a class but synchronized on a
// method. The volatile and transient bits are applied to fields alone, since the format uses the
// same bits on methods for bridge and varargs.
enum AccessFlag : unsigned {
    kPublic = 0x0001,
    kPrivate = 0x0002,
    kProtected = 0x0004,
    kStaticFlag = 0x0008,
    kFinalFlag = 0x0010,
    kSuperOrSynchronized = 0x0020,
    kVolatileFlag = 0x0040,
    kTransientFlag = 0x0080,
    kNativeFlag = 0x0100,
    kAbstractFlag = 0x0400,
    kStrictFlag = 0x0800,
};

// Record numbers travel as plain int through appendFields; here one is turned back into its
// layout.
ObjectFields* recordOf(int record)
{
    return classFileRecord(static_cast<ClassFileRecord>(record));
}

// An attribute shows the pool objects it names. A class or member belongs to the file (its
// pool group holds it) and may hold the attribute itself, as a class that throws itself or a
// method whose attribute names it does: it is linked, not held.
void addPoolObject(ObjectVector& attributes, Object* object)
{
    if (asKindOf<codemodel::ObjectTokenized>(object))
        attributes.add(make<ObjectAggregateWeak>(object));
    else if (object)
        attributes.add(Ref<Object>(object));
}

// Picks the pool group an object is shown in, by its model type. What matches none of the tests,
// such as a number or a string literal, falls to the constants.
int groupOf(const Object* object)
{
    if (asKindOf<MethodC>(object))
        return kMethodsGroup;
    if (dynamic_cast<const VariableC*>(object))
        return kFieldsGroup;
    if (asKindOf<ClassC>(object))
        return kClassesGroup;
    // A string constant counts as a constant, not as raw Utf8 text, so the literal kind has to be
    // excluded here.
    if (asKindOf<ObjectString>(object) && !asKindOf<ObjectStringLiteral>(object))
        return kUtf8Group;
    return kConstantsGroup;
}

} // namespace

// The record layouts must be registered before the first parse, because recordOf looks them up.
// Class files store numbers high byte first, which the word and dword reads depend on. The empty
// pool makes getConstant answer null until a file is read.
ParserCLASS::ParserCLASS() : m_imports(make<HashTableString>(61))
{
    registerClassFileRecords();
    registerInstructionClasses();
    setBigEndian(true);
    m_constants = make<VectorObject>();
}

ParserCLASS::~ParserCLASS() = default;

// Returns null when the input is not a class file at all or the Java token dictionary cannot be
// made. Input that starts with the right magic but is malformed further in ends in an exception
// instead, so callers have to expect both.
Ref<Object> ParserCLASS::parse(const String& name)
{
    m_position = 0;
    // The size test comes first so that the four bytes are not read from shorter input.
    if (m_size < 4 || getDwordAt(0) != kMagic)
        return nullptr;
    m_dictionary = ref_cast<TokenDictionary>(globalRuntime().createObject("TokenDictionaryJava"));
    if (!m_dictionary)
        return nullptr;
    try {
        readFile(name);
    } catch (...) {
        // Nothing half-built stays reachable from the reader.
        m_file = nullptr;
        m_currentMethod = nullptr;
        m_constants = make<VectorObject>();
        throw;
    }
    Ref<Object> file = m_file;
    return file;
}

// Clears what an earlier parse left, so one reader can take several files in turn, then reads the
// sections in order. The pool has to come before the class, since the class header, members and
// attributes name things by pool index.
void ParserCLASS::readFile(const String& name)
{
    m_entryOffsets.clear();
    m_resolved.clear();
    m_constants = make<VectorObject>();
    m_imports->clear();
    m_currentMethod = nullptr;
    m_info = std::make_shared<ClassFileInfo>();
    m_memberIndex = -1;
    m_ownReferences.clear();
    m_problems = 0;
    m_file = make<codemodel::ObjectFileC>();
    m_file->setDictionary(m_dictionary.get());
    m_file->setName(name.view());

    auto header = make<ObjectVector>(recordOf(static_cast<int>(ClassFileRecord::FileHeader))->getName());
    appendFields(*header, static_cast<int>(ClassFileRecord::FileHeader), 0, static_cast<int>(m_size));
    m_file->addChild(header.get());
    // The header has a fixed size, so the cursor is set outright; the pool's first entry starts
    // here.
    m_position = kHeaderSize;
    m_info->major = getWordAt(6);
    // The stored count is one above the last index, because index 0 is unused: a stored 16 means
    // entries 1 to 15. A stored 0 is taken as an empty pool instead of -1 entries.
    const int count = getWordAt(8);
    readConstantPool(count > 0 ? count - 1 : 0);
    readClass();
    // What is left are references no declared member claimed, for example to inherited members
    // named through this class. The pool still holds them; this list was needed only for the
    // matching.
    m_ownReferences.clear();
    if (!m_decompiling)
        return;
    // Resolved entries are kept, so this is the same object readClass filled with members.
    ClassC* cls = asKindOf<ClassC>(getConstant(m_thisClass));
    if (!cls)
        return;
    ClassDecompiler decompiler(m_info,
                               getSourceFolder().isEmpty() ? ClassLoader() : folderLoader(getSourceFolder()));
    decompiler.writeInto(*m_file, *cls, m_dictionary.get());
    m_problems = decompiler.problems();
}

ClassLoader ParserCLASS::folderLoader(const String& folder)
{
    return [folder](const std::string& internalName) -> std::shared_ptr<const ClassFileInfo> {
        // The file beside: its name is the part of the class's name after the package. A name
        // that would leave the folder is none of its classes.
        const std::string file = internalName.substr(internalName.rfind('/') + 1);
        // Forward slashes were cut off above, but a backslash still separates folders on Windows.
        if (file.empty() || file == "." || file == ".." || file.find('\\') != std::string::npos)
            return nullptr;
        const String path = folder + "/" + String(file) + ".class";
        if (!globalFileSystem().exists(path))
            return nullptr;
        const std::vector<std::uint8_t> bytes = readFileBytes(path);
        if (bytes.size() > kMaxNestedClassBytes)
            return nullptr;
        // Null means the class could not be had; a file that is malformed behind its magic number
        // throws through the loader.
        return readInfo(bytes.data(), static_cast<int>(bytes.size()));
    };
}

// Reads a class with a reader of its own, so the tables and cursor of the caller stay untouched.
// The record is shared and outlives that temporary reader.
std::shared_ptr<const ClassFileInfo> ParserCLASS::readInfo(const std::uint8_t* data, int size)
{
    auto reader = make<ParserCLASS>();
    reader->setData(data, size);
    reader->setDecompiling(false);
    if (!reader->parse("info.class"))
        return nullptr;
    return reader->m_info;
}

// --- the constant pool -------------------------------------------------------------------

void ParserCLASS::readConstantPool(int count)
{
    // The groups are hung into the file while still empty, which fixes their order in the tree;
    // groupConstants fills them at the end.
    for (int g = 0; g < 6; ++g) {
        m_groups[g] = make<ObjectVector>(kGroupNames[g]);
        m_file->addChild(m_groups[g].get());
    }
    // An early bound before the tables are sized by count: with 30 bytes left, 10 entries of three
    // bytes could fit, so a count of 11 throws. A long fills two slots but takes nine bytes, so
    // the bound holds for it too.
    const std::int64_t remaining = static_cast<std::int64_t>(m_size) - m_position;
    if (count > remaining / kSmallestEntry)
        throw EFormat(String::format("constant pool at offset 0x%x: %d entries cannot fit in %lld bytes",
                                     m_position, count, static_cast<long long>(remaining)));
    // These tables are indexed by slot, that is by pool index minus one.
    m_entryOffsets.assign(static_cast<std::size_t>(count), 0);
    m_resolved.assign(static_cast<std::size_t>(count), false);
    m_constants = make<VectorObject>(std::vector<Ref<Object>>(static_cast<std::size_t>(count)));
    m_poolStart = m_position;
    // Unlike the tables above, this one is addressed by the pool index itself, hence one element
    // more and a blank one at 0.
    m_info->pool.assign(static_cast<std::size_t>(count) + 1, PoolEntry{});
    // The call returns how many extra slots the entry takes. A long at index 5 returns 1, so the
    // next entry read is index 7.
    for (int i = 0; i < count;) {
        // Must be stored before the entry is read, because reading moves the cursor.
        m_entryOffsets[static_cast<std::size_t>(i)] = m_position - m_poolStart;
        i += 1 + readConstantEntry(i + 1);
    }
    // The class's own entry and flags first: pool references through the class's own name are
    // kept apart, and an interface is made as one.
    require(m_position, kClassHeaderSize, m_size, "class header");
    // These are peeked at without moving m_position, which stays on the class header for
    // readClass.
    m_thisFlags = getWordAt(m_position);
    m_thisClass = getWordAt(m_position + 2);
    // Needs m_thisClass and m_thisFlags set: resolving the entries here decides the kind of the
    // class object and which references are the class's own.
    groupConstants();
}

int ParserCLASS::readConstantEntry(int index)
{
    const int at = m_position;
    const std::uint8_t tag = getByteAt(at);
    // The size follows from the tag except for Utf8, whose length word is passed along. A size of
    // 0 stands for a tag that is not known, and without a size the next entry could not be found.
    const int size = constantEntrySize(tag, tag == CONSTANT_Utf8 ? getWordAt(at + 1) : 0);
    if (size == 0)
        throw EFormat(
            String::format("constant pool: unknown tag %u at offset 0x%x (entry %d)", tag, at, index));
    require(at, size, m_size, "constant-pool entry");
    const auto slot = static_cast<std::size_t>(index - 1);
    PoolEntry& entry = m_info->pool[static_cast<std::size_t>(index)];
    entry.tag = tag;
    // A method handle has a one-byte kind ahead of its index, so the index sits at offset 2 and
    // not at 1 as in the branch below.
    if (tag == CONSTANT_MethodHandle) {
        entry.kind = getByteAt(at + 1);
        entry.a = getWordAt(at + 2);
    } else if (tag != CONSTANT_Utf8 && size >= 3) {
        // The size tells how many words there are: a Class of three bytes fills a, a Methodref of
        // five fills a and b.
        entry.a = getWordAt(at + 1);
        if (size >= 5)
            entry.b = getWordAt(at + 3);
    }
    Ref<Object> object;
    switch (tag) {
    case CONSTANT_Utf8:
        // The text follows the tag and the two-byte length, so it is three bytes shorter than the
        // entry.
        object = make<ObjectString>(decodeUtf8(size - 3, m_data + at + 3));
        entry.text = static_cast<ObjectString&>(*object).getString().str();
        break;
    case CONSTANT_Integer:
        object = make<Integer>(static_cast<std::int32_t>(getDwordAt(at + 1)));
        entry.integer = static_cast<std::int32_t>(getDwordAt(at + 1));
        break;
    case CONSTANT_Float:
        // The bits are reinterpreted, not converted: 0x3F800000 becomes 1.0.
        object = make<Float>(std::bit_cast<float>(getDwordAt(at + 1)));
        entry.real = std::bit_cast<float>(getDwordAt(at + 1));
        break;
    case CONSTANT_Long:
    case CONSTANT_Double: {
        // The high word comes first: words 1 and 0 make 4294967296. Both halves are widened or
        // joined as unsigned, so the low half cannot disturb the high one.
        const std::uint64_t bits = (std::uint64_t(getDwordAt(at + 1)) << 32) | getDwordAt(at + 5);
        if (tag == CONSTANT_Long)
            object = make<Long>(static_cast<std::int64_t>(bits));
        else
            object = make<Double>(std::bit_cast<double>(bits));
        // The same 64 bits are kept in both readings; the tag tells which one applies.
        entry.integer = static_cast<std::int64_t>(bits);
        entry.real = std::bit_cast<double>(bits);
        break;
    }
    case CONSTANT_Class:
    case CONSTANT_String:
    case CONSTANT_Fieldref:
    case CONSTANT_Methodref:
    case CONSTANT_InterfaceMethodref:
    case CONSTANT_NameAndType:
    case CONSTANT_InvokeDynamic:
        // Resolved on first use: they name entries that may come later.
        m_position = at + size;
        // Leaving before m_resolved is set is what makes getConstant build the object later. None
        // of these kinds takes a second slot.
        return 0;
    default:
        // Method handles, method types, dynamic constants, modules and packages give no object.
        break;
    }
    // The object may be null, for a kind that gives none. The slot still counts as resolved, so
    // getConstant does not try again.
    m_constants->set(static_cast<int>(slot), object);
    m_resolved[slot] = true;
    m_position = at + size;
    if (!isTwoSlotConstant(tag))
        return 0;
    // The slot behind a long or double holds nothing.
    if (slot + 1 < m_resolved.size())
        m_resolved[slot + 1] = true;
    // Tells the caller to step over the second slot, which has no bytes of its own in the file.
    return 1;
}

// Takes the pool's own index, counted from 1; 0, a negative one or one past the end gives null. A
// linked entry is built on its first request and kept, so later requests get the same object. The
// pointer is borrowed from m_constants, so a caller that keeps it needs a Ref.
Object* ParserCLASS::getConstant(int index)
{
    if (index <= 0 || index > m_constants->size())
        return nullptr;
    const auto slot = static_cast<std::size_t>(index - 1);
    if (!m_resolved[slot]) {
        // Marked first: an entry that names itself, directly or not, resolves to none.
        m_resolved[slot] = true;
        m_constants->set(index - 1, resolveConstant(index));
    }
    return m_constants->get(index - 1);
}

// Does no range check: the index must lie between 1 and the pool size. Callers test it first,
// mostly through entryTag.
int ParserCLASS::entryOffset(int index) const
{
    return m_poolStart + m_entryOffsets[static_cast<std::size_t>(index - 1)];
}

// Answers 0 for an index out of range. Since 0 is no constant's tag, comparing the result with an
// expected tag checks the range as well.
std::uint8_t ParserCLASS::entryTag(int index) const
{
    if (index <= 0 || index > m_constants->size())
        return 0;
    return getByteAt(entryOffset(index));
}

// Builds the object of an entry that names others. It is meant to be reached through getConstant,
// which checks the index, guards against entries that refer to themselves and keeps the result,
// null included.
Ref<Object> ParserCLASS::resolveConstant(int index)
{
    const int at = entryOffset(index);
    switch (getByteAt(at)) {
    case CONSTANT_Class:
        return resolveClass(at);
    case CONSTANT_String:
        // A string constant whose index leads to no text gives no object, rather than a literal
        // showing a number.
        if (entryTag(getWordAt(at + 1)) != CONSTANT_Utf8)
            return nullptr;
        return make<ObjectStringLiteral>(constantText(getWordAt(at + 1)));
    case CONSTANT_Fieldref:
    case CONSTANT_Methodref:
    case CONSTANT_InterfaceMethodref:
        return resolveReference(at);
    case CONSTANT_NameAndType:
        return resolveNameAndType(at);
    case CONSTANT_InvokeDynamic: {
        // The call site's method: the decompiler counts its arguments from it.
        const int nameAndType = getWordAt(at + 3);
        if (entryTag(nameAndType) != CONSTANT_NameAndType)
            return nullptr;
        // The method of the name-and-type entry is shared here, not copied as for member
        // references. A field descriptor yields a variable, so the cast gives null.
        return Ref<Object>(asKindOf<MethodC>(getConstant(nameAndType)));
    }
    default:
        return nullptr;
    }
}

// Makes the class object for a Class entry and files it under its package: "java/util/Map" gives
// namespace "java/util" and a class named "Map". The argument is the entry's offset in the file,
// not its index.
Ref<Object> ParserCLASS::resolveClass(int entry)
{
    const int nameIndex = getWordAt(entry + 1);
    const String text = entryTag(nameIndex) == CONSTANT_Utf8 ? constantText(nameIndex) : String();
    // A view into text, which therefore has to live until the last use of name.
    std::string_view name = text.view();
    // m_thisClass comes straight from the file, so its range is tested before entryOffset, which
    // does not check. Comparing offsets then tells whether this entry is the class the file
    // defines.
    const bool ownInterface = m_thisClass > 0 && m_thisClass <= m_constants->size() &&
                              entry == entryOffset(m_thisClass) && (m_thisFlags & kAccInterface);
    // The class the file defines is an interface or enum as its flags say.
    const bool ownEnum = m_thisClass > 0 && m_thisClass <= m_constants->size() &&
                         entry == entryOffset(m_thisClass) && (m_thisFlags & kAccEnum);
    // The kind is chosen when the object is made, which is why the flags had to be read ahead of
    // the pool's resolution. The interface flag wins if both are set.
    Ref<ClassC> cls = ownInterface ? Ref<ClassC>(make<codemodel::InterfaceC>())
                      : ownEnum    ? Ref<ClassC>(make<codemodel::EnumClassC>())
                                   : make<ClassC>();
    cls->setDictionary(m_dictionary.get());
    cls->setDeclarationOnly(false);
    codemodel::ObjectPoolC* pool = m_file->getObjectPool();
    const std::size_t slash = name.rfind('/');
    // A name without a slash stays in no package, and one whose only slash is in front is kept
    // whole.
    if (slash != std::string_view::npos && slash > 0) {
        const Ref<codemodel::NamespaceC> package = pool->getNamespace(tokenOf(name.substr(0, slash)));
        package->addChild(cls.get());
        name = name.substr(slash + 1);
    }
    cls->setNameToken(tokenOf(name));
    pool->addNamespace(cls.get());
    return cls;
}

// Makes the member a Fieldref or Methodref stands for. Whether it is a method or a field is taken
// from the object of the name-and-type entry, not from the tag. A class index that names no Class
// entry still gives a member, just without an owner.
Ref<Object> ParserCLASS::resolveReference(int entry)
{
    const int classIndex = getWordAt(entry + 1);
    const int nameAndType = getWordAt(entry + 3);
    if (entryTag(nameAndType) != CONSTANT_NameAndType)
        return nullptr;
    auto* cls = entryTag(classIndex) == CONSTANT_Class ? asKindOf<ClassC>(getConstant(classIndex)) : nullptr;
    Object* member = getConstant(nameAndType);
    if (!member)
        return nullptr;
    // Each reference gets a member of its own, made again from the same name and descriptor.
    const int at = entryOffset(nameAndType);
    const String name = constantText(getWordAt(at + 1));
    const String descriptor = constantText(getWordAt(at + 3));
    Ref<Object> copy;
    if (asKindOf<MethodC>(member))
        copy = makeMethod(name.view(), descriptor.view());
    else
        copy = newVariable(name, makeFieldType(descriptor.view()));
    // The class's own references get their namespace here but are not yet children. They wait in
    // m_ownReferences until a declaration matches, so that calls and the declaration share one
    // object.
    if (cls && classIndex == m_thisClass) {
        // Only the class's own fields and methods become its members (readFields, readMethods).
        m_ownReferences.push_back(copy);
        if (auto* method = asKindOf<MethodC>(copy.get()))
            method->setNamespace(cls);
        else if (auto* field = asKindOf<VariableC>(copy.get()))
            field->setNamespace(cls);
    } else if (cls) {
        // For other classes the class object collects the members that this file refers to.
        cls->addChild(copy.get());
    }
    return copy;
}

// A descriptor that opens with a parenthesis makes a method, as "(I)V" does; another, such as "I",
// makes a variable. A missing name is tolerated as empty, but without a descriptor there is no
// type to build from, so that throws.
Ref<Object> ParserCLASS::resolveNameAndType(int entry)
{
    const int nameIndex = getWordAt(entry + 1);
    const int descriptorIndex = getWordAt(entry + 3);
    const String name = entryTag(nameIndex) == CONSTANT_Utf8 ? constantText(nameIndex) : String();
    if (entryTag(descriptorIndex) != CONSTANT_Utf8)
        throw EFormat(String::format("NameAndType at offset 0x%x: descriptor #%d is no Utf8 entry", entry,
                                     descriptorIndex));
    const String descriptor = constantText(descriptorIndex);
    if (descriptor.view().starts_with('('))
        return makeMethod(name.view(), descriptor.view());
    return newVariable(name, makeFieldType(descriptor.view()));
}

// Asks for each entry once, which resolves the whole pool. This pass therefore also fills
// m_ownReferences, and has to be over before readFields and readMethods search that list.
void ParserCLASS::groupConstants()
{
    const int count = m_constants->size();
    for (int index = 1; index <= count; ++index)
        if (Object* object = getConstant(index))
            m_groups[groupOf(object)]->add(make<ObjectPropIndex>(index, Ref<Object>(object)));
    // The pool group takes the slots in file order without looking at their kind; the loop above
    // sorts the same objects, each paired with its index.
    for (int slot = 0; slot < count; ++slot)
        m_groups[kPoolGroup]->add(Ref<Object>(m_constants->get(slot)));
}

// Gives the text of a Utf8 entry. For another kind or a bad index it gives the number itself, so
// index 7 reads "7" and the tree still has something to show. It can be const because Utf8 objects
// are made while the pool is read and never need resolving.
String ParserCLASS::constantText(int index) const
{
    if (index > 0 && index <= m_constants->size() && getByteAt(entryOffset(index)) == CONSTANT_Utf8)
        if (const auto* text = asKindOf<ObjectString>(m_constants->get(index - 1)))
            return text->getString();
    return String::valueOf(index);
}

std::string ParserCLASS::internalName(int index) const
{
    if (entryTag(index) != CONSTANT_Class)
        return {};
    const int name = getWordAt(entryOffset(index) + 1);
    return entryTag(name) == CONSTANT_Utf8 ? constantText(name).str() : std::string();
}

// The counterpart of internalName for the tree: when the entry is no class, the index is shown as
// text.
String ParserCLASS::classNameText(int index) const
{
    if (entryTag(index) == CONSTANT_Class)
        return constantText(getWordAt(entryOffset(index) + 1));
    return String::valueOf(index);
}

// --- the class and its members -------------------------------------------------------------

void ParserCLASS::readClass()
{
    // Reads the header again that readConstantPool peeked at, now moving past it. The base class
    // goes to the model by its simple name and to m_info with its package.
    const int at = m_position;
    require(at, kClassHeaderSize, m_size, "class header");
    const int thisClass = getWordAt(at + 2);
    const int superClass = getWordAt(at + 4);
    const Ref<ClassC> cls(entryTag(thisClass) == CONSTANT_Class ? asKindOf<ClassC>(getConstant(thisClass))
                                                                : nullptr);
    if (!cls)
        throw EFormat(
            String::format("class header at offset 0x%x: this_class #%d names no class", at, thisClass));
    // java/lang/Object has super_class 0, for which entryTag answers 0, so the base stays unset.
    if (entryTag(superClass) == CONSTANT_Class)
        if (const auto* base = asKindOf<ClassC>(getConstant(superClass)))
            cls->setBaseClass(base->getNameToken());
    m_info->flags = getWordAt(at);
    m_info->name = internalName(thisClass);
    if (entryTag(superClass) == CONSTANT_Class)
        m_info->superName = internalName(superClass);
    m_position = at + kClassHeaderSize;
    // These readers continue from one another's end position, so they have to run in file order.
    readInterfaces(*cls);
    readFields(*cls);
    readMethods(*cls);
    // No member is current at this point, so the attributes are recorded for the class itself.
    if (const Ref<ObjectVector> attributes = readAttributes(static_cast<int>(m_size), false))
        cls->addChild(attributes.get());
    m_file->addChild(cls.get());
}

// Adds an entry to the model for each index in the table, but records a name in m_info just for
// those that name a class. An index that does not leaves a nameless entry in the model.
void ParserCLASS::readInterfaces(ClassC& cls)
{
    const int at = m_position;
    require(at, 2, m_size, "interfaces_count");
    const int count = getWordAt(at);
    require(at + 2, std::int64_t(count) * 2, m_size, "interfaces");
    for (int i = 0; i < count; ++i) {
        const int index = getWordAt(at + 2 + 2 * i);
        auto entry = make<codemodel::ClassInterfaceC>();
        entry->setDictionary(m_dictionary.get());
        if (entryTag(index) == CONSTANT_Class)
            m_info->interfaces.push_back(internalName(index));
        if (entryTag(index) == CONSTANT_Class)
            if (const auto* named = asKindOf<ClassC>(getConstant(index)))
                entry->setNameToken(named->getNameToken());
        cls.addInterface(entry.get());
    }
    m_position = at + 2 + 2 * count;
}

// Reads the fields, matching each with the object the pool pass may have made for it, and records
// it in m_info. How it is shown depends on whether the source would declare it.
void ParserCLASS::readFields(ClassC& cls)
{
    require(m_position, 2, m_size, "fields_count");
    const int count = readWord();
    // An early bound: a field takes at least eight bytes, six of head and two for its attribute
    // count, so 300 fields need 2400 bytes. The same test runs again per field, as attributes use
    // up space.
    require(m_position, std::int64_t(count) * (kMemberHeadSize + 2), m_size, "fields");
    for (int i = 0; i < count; ++i) {
        const int at = m_position;
        require(at, kMemberHeadSize + 2, m_size, "field_info");
        const unsigned flags = getWordAt(at);
        const String name = constantText(getWordAt(at + 2));
        const String descriptor = constantText(getWordAt(at + 4));
        m_position = at + kMemberHeadSize;
        Ref<VariableC> field;
        // The pool's reference to the field through the class's own name is the field.
        for (auto it = m_ownReferences.begin(); it != m_ownReferences.end(); ++it)
            if (auto* known = asKindOf<VariableC>(it->get()); known && known->getName() == name) {
                // The field takes its own reference before the list drops its one. The loop must
                // end here, since erasing makes the iterator invalid; it also means a reference is
                // claimed once.
                field = known;
                m_ownReferences.erase(it);
                break;
            }
        if (!field)
            field = newVariable(name, makeFieldType(descriptor.view()));
        // Synthetic fields and enum constants are no fields the source declares: the first are
        // kept aside for the tree, the second are the enum's constants.
        const bool ownField = (!(flags & kAccSynthetic) || name == "$assertionsDisabled") &&
                              !((m_thisFlags & kAccEnum) && (flags & kAccEnum));
        // $assertionsDisabled counts as an own field in spite of its synthetic flag.
        if (ownField)
            cls.addChild(field.get());
        applyFieldFlags(*field, flags);
        // Has to precede readAttributes, which stores a constant value or signature with the
        // current member.
        beginMember(false, flags, name, descriptor, field.get());
        // Attributes of a field hang from the class, as the tree has always shown them.
        const Ref<ObjectVector> attributes = readAttributes(static_cast<int>(m_size), false);
        // Without this reset, the class's own attributes would later be taken for the last
        // field's.
        m_memberIndex = -1;
        // Synthetic fields and enum constants go into a node of their own together with their
        // attributes, so they do not appear among the class's fields.
        if (!ownField) {
            auto aside = make<ObjectVector>(names::kSynthetic);
            aside->add(field);
            if (attributes)
                aside->add(attributes);
            cls.addChild(aside.get());
        } else if (attributes) {
            cls.addChild(attributes.get());
        }
    }
}

void ParserCLASS::readMethods(ClassC& cls)
{
    require(m_position, 2, m_size, "methods_count");
    const int count = readWord();
    require(m_position, std::int64_t(count) * (kMemberHeadSize + 2), m_size, "methods");
    for (int i = 0; i < count; ++i) {
        const int at = m_position;
        require(at, kMemberHeadSize + 2, m_size, "method_info");
        const unsigned flags = getWordAt(at);
        const String name = constantText(getWordAt(at + 2));
        const String descriptor = constantText(getWordAt(at + 4));
        m_position = at + kMemberHeadSize;
        // Made even when a pool reference replaces it below, because the signature comparison
        // needs an object to compare with.
        Ref<MethodC> method = makeMethod(name.view(), descriptor.view());
        // In the model a constructor carries the class's name, so the match below compares names
        // just for ordinary methods and relies on isConstructor for the others.
        if (method->isConstructor())
            method->setNameToken(cls.getNameToken());
        // The member a pool reference made for this method is the method: calls refer to it.
        for (auto it = m_ownReferences.begin(); it != m_ownReferences.end(); ++it)
            if (auto* known = asKindOf<MethodC>(it->get());
                known && known->isConstructor() == method->isConstructor() &&
                (method->isConstructor() || known->getName() == name) &&
                known->isSameSignature(method.get())) {
                method = known;
                if (method->isConstructor())
                    method->setNameToken(cls.getNameToken());
                m_ownReferences.erase(it);
                break;
            }
        // Without a namespace the class takes it as a new member rather than a definition.
        method->setNamespace(nullptr);
        cls.addChild(method.get());
        method->setDeclarationOnly(false);
        applyMethodFlags(*method, flags);
        // An interface takes every method as abstract; a default or static one is not.
        method->setAbstract((flags & kAbstractFlag) != 0);
        // Makes this method the current member, so that its code, thrown types and signature are
        // stored with it.
        beginMember(true, flags, name, descriptor, method.get());
        m_currentMethod = method.get();
        const Ref<ObjectVector> attributes = readAttributes(static_cast<int>(m_size), true);
        m_currentMethod = nullptr;
        m_memberIndex = -1;
        if (attributes)
            method->addChild(attributes.get());
    }
}

void ParserCLASS::beginMember(bool isMethod, unsigned flags, const String& name, const String& descriptor,
                              Object* model)
{
    MemberInfo member;
    member.flags = flags;
    member.name = name.str();
    member.descriptor = descriptor.str();
    member.synthetic = (flags & kAccSynthetic) != 0;
    member.model = model;
    auto& members = isMethod ? m_info->methods : m_info->fields;
    members.push_back(std::move(member));
    // An index is kept, not a pointer, because the vector may move its elements when it grows.
    m_memberIndex = static_cast<int>(members.size()) - 1;
    m_memberIsMethod = isMethod;
}

// Sets flags but clears none, so it counts on a field object that has not been through it before.
void ParserCLASS::applyFieldFlags(VariableC& field, unsigned flags) const
{
    field.setScope(scopeOfAccess(flags));
    if (flags & kStaticFlag)
        field.setStatic(true);
    if (flags & kFinalFlag)
        field.setFinal(true);
    if (flags & kVolatileFlag)
        field.setVolatile(true);
    if (flags & kTransientFlag)
        field.setTransient(true);
}

// Access bits and model flags are numbered differently, so a table maps them. Flags 0x0019 give
// public scope and then static (0x0008) and final (0x0010).
void ParserCLASS::applyMethodFlags(MethodC& method, unsigned flags) const
{
    method.setScope(scopeOfAccess(flags));
    const std::pair<unsigned, std::uint32_t> bits[] = {
        {kStaticFlag, MethodC::kStatic},
        {kFinalFlag, MethodC::kFinal},
        {kSuperOrSynchronized, MethodC::kSynchronized},
        {kNativeFlag, MethodC::kNative},
        {kAbstractFlag, MethodC::kAbstract},
        {kStrictFlag, MethodC::kStrict},
    };
    for (const auto& [access, flag] : bits)
        if (flags & access)
            method.setFlag(flag, true);
}

// --- attributes ----------------------------------------------------------------------------

Ref<ObjectVector> ParserCLASS::readAttributes(int end, bool ofMethod)
{
    // Reads a counted list of attributes. Here end is the limit: the file size for the class and
    // its members, the enclosing attribute's end for those inside a Code attribute.
    const int at = m_position;
    require(at, 2, end, "attributes_count");
    const int count = getWordAt(at);
    m_position = at + 2;
    // No node is made for an empty list, but the cursor has already passed the count, so the
    // caller can read on.
    if (count == 0)
        return nullptr;
    require(at + 2, std::int64_t(count) * kAttributeHeadSize, end, "attributes");
    auto attributes = make<ObjectVector>(names::kAttributes);
    appendFields(*attributes, static_cast<int>(ClassFileRecord::Attributes), at, end);
    for (int i = 0; i < count; ++i) {
        const int start = m_position;
        require(start, kAttributeHeadSize, end, "attribute_info");
        // Held in 64 bits, so that a length close to 4 GB makes the sum exceed end instead of
        // wrapping around.
        const std::int64_t length = getDwordAt(start + 2);
        if (start + kAttributeHeadSize + length > end)
            throw EFormat(String::format("attribute %s at offset 0x%x: length %lld runs past 0x%x",
                                         constantText(getWordAt(start)).c_str(), start,
                                         static_cast<long long>(length), end));
        const int attributeEnd = start + kAttributeHeadSize + static_cast<int>(length);
        readAttribute(*attributes, {start, attributeEnd}, ofMethod);
        // The cursor follows the declared length, whatever the attribute's reader consumed. An
        // attribute of unknown layout thus cannot shift the next one.
        m_position = attributeEnd;
    }
    return attributes;
}

void ParserCLASS::readAttribute(ObjectVector& attributes, Span span, bool ofMethod)
{
    const String name = constantText(getWordAt(span.start));
    // A view into name, which stays alive for the whole call.
    const std::string_view n = name.view();
    readInfoAttribute(n, span, ofMethod);
    if (n == names::kConstantValue) {
        readConstantValue(attributes, span);
    } else if (n == names::kCode) {
        readCode(attributes, span, ofMethod);
    } else if (n == names::kSourceFile) {
        require(span.start + kAttributeHeadSize, 2, span.end, "SourceFile attribute");
        appendFields(attributes, static_cast<int>(ClassFileRecord::SourceFile_attribute),
                     span.start + kAttributeHeadSize, span.end);
        addPoolObject(attributes, getConstant(getWordAt(span.start + kAttributeHeadSize)));
    } else if (n == names::kExceptions) {
        readExceptions(attributes, span);
    } else if (n == names::kLineNumberTable) {
        readLineNumbers(attributes, span);
    } else if (n == names::kLocalVariableTable) {
        readLocalVariables(attributes, span);
    } else if (n == names::kDeprecated || n == names::kSynthetic) {
        attributes.addString(name);
        appendFields(attributes, static_cast<int>(ClassFileRecord::AttributeInfo), span.start, span.end);
    } else {
        // An attribute with no branch of its own, such as Signature or InnerClasses, is shown
        // under its name with the general attribute fields.
        auto other = make<ObjectVector>(name);
        appendFields(*other, static_cast<int>(ClassFileRecord::AttributeInfo), span.start, span.end);
        attributes.add(other);
    }
}

// Gives the record of the member being read, or null between members, which the callers take as
// the class level. The pointer holds until beginMember adds another record.
MemberInfo* ParserCLASS::currentMember()
{
    if (!m_info || m_memberIndex < 0)
        return nullptr;
    auto& list = m_memberIsMethod ? m_info->methods : m_info->fields;
    return static_cast<std::size_t>(m_memberIndex) < list.size()
               ? &list[static_cast<std::size_t>(m_memberIndex)]
               : nullptr;
}

// What the decompiler takes of an attribute, bounds checked; the tree shows the attribute as
// readAttribute makes it.
void ParserCLASS::readInfoAttribute(std::string_view n, Span span, bool ofMethod)
{
    const int info = span.start + kAttributeHeadSize;
    MemberInfo* member = currentMember();
    // Reads a word after checking it against the attribute's end, not the file's, so a short
    // attribute cannot borrow bytes from the next.
    auto u2 = [&](int at, const char* what) {
        require(at, 2, span.end, what);
        return static_cast<int>(getWordAt(at));
    };
    // Generic type text, stored with the current member or, when there is none, with the class.
    if (n == "Signature") {
        const std::string text = constantText(u2(info, "Signature attribute")).str();
        if (member)
            member->signature = text;
        else if (!ofMethod)
            m_info->signature = text;
    } else if (n == names::kSynthetic && member) {
        member->synthetic = true;
    } else if (n == names::kConstantValue && member && !m_memberIsMethod) {
        // Kept as a pool index; the value stays in the pool record under that index.
        member->constantValue = u2(info, "ConstantValue attribute");
    } else if (n == names::kExceptions && member && m_memberIsMethod) {
        // A row that names no class still adds an empty string, so the list stays as long as the
        // table.
        const int count = u2(info, "Exceptions attribute");
        require(info + 2, std::int64_t(count) * 2, span.end, "Exceptions table");
        for (int k = 0; k < count; ++k)
            member->thrown.push_back(internalName(getWordAt(info + 2 + 2 * k)));
    } else if ((n == names::kLocalVariableTable || n == "LocalVariableTypeTable") && member && member->code) {
        // Local tables sit inside the Code attribute, so this depends on readCode having created
        // member->code before it reads the inner attributes.
        const int count = u2(info, "local variable table");
        require(info + 2, std::int64_t(count) * kLocalVariableSize, span.end, "local variable table");
        for (int k = 0; k < count; ++k) {
            const int entry = info + 2 + kLocalVariableSize * k;
            LocalVariableEntry e;
            e.start = getWordAt(entry);
            e.length = getWordAt(entry + 2);
            e.slot = getWordAt(entry + 8);
            const std::string text = constantText(getWordAt(entry + 6)).str();
            if (n == names::kLocalVariableTable) {
                e.name = constantText(getWordAt(entry + 4)).str();
                e.descriptor = text;
                member->code->locals.push_back(std::move(e));
                continue;
            }
            // The type table repeats variables of the plain table with their generic type, matched
            // by start, length and slot. A List<String> has the descriptor "Ljava/util/List;"
            // there and gains the signature "Ljava/util/List<Ljava/lang/String;>;" here.
            for (LocalVariableEntry& known : member->code->locals)
                if (known.start == e.start && known.length == e.length && known.slot == e.slot)
                    known.signature = text;
        }
    } else if (n == "InnerClasses" && !member) {
        // Rows have eight bytes: inner class, outer class, simple name, flags.
        const int count = u2(info, "InnerClasses attribute");
        require(info + 2, std::int64_t(count) * 8, span.end, "InnerClasses table");
        for (int k = 0; k < count; ++k) {
            const int entry = info + 2 + 8 * k;
            InnerClassEntry e;
            e.inner = internalName(getWordAt(entry));
            // A zero outer index marks a class that is no member of another, such as a local one,
            // and a zero name an anonymous one. The strings then stay empty.
            if (getWordAt(entry + 2))
                e.outer = internalName(getWordAt(entry + 2));
            if (getWordAt(entry + 4))
                e.simpleName = constantText(getWordAt(entry + 4)).str();
            e.flags = getWordAt(entry + 6);
            m_info->innerClasses.push_back(std::move(e));
        }
    } else if (n == "BootstrapMethods" && !member) {
        // Rows differ in length, so the table cannot be checked at once and each row is checked
        // when reached. One with two arguments takes 4 + 4 = 8 bytes.
        const int count = u2(info, "BootstrapMethods attribute");
        int at = info + 2;
        for (int k = 0; k < count; ++k) {
            BootstrapMethod b;
            b.handle = u2(at, "bootstrap method");
            const int arguments = u2(at + 2, "bootstrap method");
            require(at + 4, std::int64_t(arguments) * 2, span.end, "bootstrap arguments");
            for (int a = 0; a < arguments; ++a)
                b.arguments.push_back(getWordAt(at + 4 + 2 * a));
            at += 4 + 2 * arguments;
            m_info->bootstrapMethods.push_back(std::move(b));
        }
    } else if (n == "EnclosingMethod" && !member) {
        // The method index is 0 when no method directly encloses the class, as in a field
        // initialiser; name and descriptor then stay empty.
        m_info->enclosingClass = internalName(u2(info, "EnclosingMethod attribute"));
        const int method = u2(info + 2, "EnclosingMethod attribute");
        if (entryTag(method) == CONSTANT_NameAndType) {
            m_info->enclosingMethodName = constantText(getWordAt(entryOffset(method) + 1)).str();
            m_info->enclosingMethodDescriptor = constantText(getWordAt(entryOffset(method) + 3)).str();
        }
    }
}

void ParserCLASS::readConstantValue(ObjectVector& attributes, Span span)
{
    require(span.start + kAttributeHeadSize, 2, span.end, "ConstantValue attribute");
    addPoolObject(attributes, getConstant(getWordAt(span.start + kAttributeHeadSize)));
}

// Shows the table's fields and then the exception classes. Rows that name no class are left out
// here, while the member's thrown list keeps a place for them.
void ParserCLASS::readExceptions(ObjectVector& attributes, Span span)
{
    const int table = span.start + kAttributeHeadSize;
    require(table, 2, span.end, "Exceptions attribute");
    appendFields(attributes, static_cast<int>(ClassFileRecord::Exceptions_attribute), span.start, span.end);
    const int count = getWordAt(table);
    require(table + 2, std::int64_t(count) * 2, span.end, "Exceptions table");
    for (int k = 0; k < count; ++k) {
        const int index = getWordAt(table + 2 + 2 * k);
        if (entryTag(index) == CONSTANT_Class)
            addPoolObject(attributes, getConstant(index));
    }
}

void ParserCLASS::readLineNumbers(ObjectVector& attributes, Span span)
{
    const int table = span.start + kAttributeHeadSize;
    require(table, 2, span.end, "LineNumberTable attribute");
    auto lines = make<ObjectVector>(names::kLineNumberTable);
    appendFields(*lines, static_cast<int>(ClassFileRecord::LineNumberTable_attribute), span.start, span.end);
    const int count = getWordAt(table);
    require(table + 2, std::int64_t(count) * kLineNumberSize, span.end, "LineNumberTable");
    // Row k starts 2 + 4k bytes into the table, so the third is at offset 10.
    for (int k = 0; k < count; ++k)
        appendFields(*lines, static_cast<int>(ClassFileRecord::Code_LineNumber),
                     table + 2 + kLineNumberSize * k, span.end);
    attributes.add(lines);
}

// Shows the table in a node of its own, while the names and descriptors of the variables go as
// strings into the enclosing node, ahead of that table.
void ParserCLASS::readLocalVariables(ObjectVector& attributes, Span span)
{
    const int table = span.start + kAttributeHeadSize;
    require(table, 2, span.end, "LocalVariableTable attribute");
    auto locals = make<ObjectVector>(names::kLocalVariableTable);
    // The declared record reaches into a first entry, which an empty table does not have.
    appendFields(*locals, static_cast<int>(ClassFileRecord::AttributeInfo), span.start, span.end);
    const int count = getWordAt(table);
    locals->addIntegerProp("local_variable_table_length", count);
    require(table + 2, std::int64_t(count) * kLocalVariableSize, span.end, "LocalVariableTable");
    for (int k = 0; k < count; ++k) {
        const int entry = table + 2 + kLocalVariableSize * k;
        appendFields(*locals, static_cast<int>(ClassFileRecord::Code_LocalVariable), entry, span.end);
        attributes.addString(constantText(getWordAt(entry + 4)));
        attributes.addString(constantText(getWordAt(entry + 6)));
    }
    attributes.add(locals);
}

// Serves both sides: the tree gets the raw bytes, the decoded instructions and the exception
// table; the member's record gets instructions, handlers and local variables.
void ParserCLASS::readCode(ObjectVector& attributes, Span span, bool ofMethod)
{
    require(span.start, kCodeHeadSize, span.end, "Code attribute");
    auto code = make<ObjectVector>(names::kCode);
    attributes.add(code);
    appendFields(*code, static_cast<int>(ClassFileRecord::Code_attribute), span.start, span.end);
    const int bytes = span.start + kCodeHeadSize;
    // code_length sits behind the head of 6 and the two words max_stack and max_locals.
    const std::int64_t length = getDwordAt(span.start + 10);
    // Bounds the length by the file's size before it is cast to int below.
    require(bytes, length, span.end, "code");
    m_position = bytes;
    // readExceptionTable starts from wherever this call leaves the cursor.
    readBinaryBlock(code.get(), names::kByteCode, static_cast<int>(length));

    // The decoder gets the pool vector itself and not getConstant, so it relies on groupConstants
    // having resolved the entries.
    BytecodeDecoder decoder(m_constants);
    Ref<VectorObject> instructions;
    try {
        instructions = decoder.decodeAll(m_data + bytes, static_cast<int>(length));
    } catch (const EFormat& e) {
        // Thrown again with the code's place in the file added, as the decoder sees only the bytes
        // it was handed.
        throw EFormat(String::format("code at offset 0x%x: %s", bytes, e.getMessage().c_str()));
    }
    auto block = make<JavaAsmBlockC>();
    block->setDictionary(m_dictionary.get());
    block->initObjects(*instructions);
    attributes.add(block);
    // Only a method's own code is decompiled, once the whole class is read; a code attribute
    // elsewhere is shown alone.
    MemberInfo* member = ofMethod ? currentMember() : nullptr;
    // A second Code attribute of the same method is shown but not recorded, so the first one
    // counts.
    if (member && !member->code) {
        member->code.emplace();
        member->code->maxLocals = getWordAt(span.start + 8);
        member->code->instructions = instructions;
    } else {
        // From here on a null member means that this code is shown alone.
        member = nullptr;
    }
    // Must run before the loop below, which reads the same table without checks of its own.
    readExceptionTable(*code, span.end);
    if (member) {
        const int table = bytes + static_cast<int>(length);
        const int count = getWordAt(table);
        for (int k = 0; k < count; ++k) {
            const int entry = table + 2 + kExceptionEntrySize * k;
            ExceptionEntry e;
            e.start = getWordAt(entry);
            e.end = getWordAt(entry + 2);
            e.handler = getWordAt(entry + 4);
            // A catch type of 0 catches everything, as a finally block does; the name then stays
            // empty.
            const int catchType = getWordAt(entry + 6);
            if (catchType)
                e.catchType = internalName(catchType);
            member->code->exceptions.push_back(std::move(e));
        }
    }
    // The code's own attributes (its local variable tables) belong to the method too.
    const int saved = m_memberIndex;
    // Keeps the local tables of code that is shown alone from being added to the current member's
    // record.
    if (!member)
        m_memberIndex = -1;
    if (const Ref<ObjectVector> inner = readAttributes(span.end, member != nullptr))
        code->add(inner);
    // The member may have more attributes behind its code, which still have to reach its record.
    m_memberIndex = saved;
}

void ParserCLASS::readExceptionTable(ObjectVector& code, int end)
{
    // Starts at the cursor and leaves it behind the table, where the code's own attributes begin:
    // two entries move it by 2 + 16 = 18 bytes. An empty table makes no node.
    const int at = m_position;
    require(at, 2, end, "exception_table_length");
    const int count = getWordAt(at);
    m_position = at + 2;
    if (count == 0)
        return;
    require(at + 2, std::int64_t(count) * kExceptionEntrySize, end, "exception table");
    auto table = make<ObjectVector>(names::kExceptions);
    appendFields(*table, static_cast<int>(ClassFileRecord::Code_ExceptionTable), at, end);
    for (int k = 0; k < count; ++k) {
        const int entry = at + 2 + kExceptionEntrySize * k;
        const int catchType = getWordAt(entry + 6);
        // A handler is labelled with the class it catches, or with a general name when it catches
        // everything.
        auto handler =
            make<ObjectVector>(catchType == 0 ? String(names::kException) : classNameText(catchType));
        appendFields(*handler, static_cast<int>(ClassFileRecord::JavaCode_Exception), entry, end);
        table->add(handler);
    }
    code.add(table);
    m_position = at + 2 + kExceptionEntrySize * count;
}

// --- helpers -------------------------------------------------------------------------------

void ParserCLASS::require(std::int64_t at, std::int64_t size, std::int64_t end, const char* what) const
{
    // The one bounds check of the reader, throwing EFormat with the name of the part. With at 100,
    // size 8 and end 107 it throws, with end 108 it passes. The limit itself is held against the
    // data size too, and 64-bit arguments keep the sum from wrapping.
    if (at < 0 || size < 0 || at + size > end || end > static_cast<std::int64_t>(m_size))
        throw EFormat(String::format("%s at offset 0x%llx: %lld bytes run past 0x%llx", what,
                                     static_cast<long long>(at), static_cast<long long>(size),
                                     static_cast<long long>(std::min<std::int64_t>(end, m_size))));
}

// Adds a record's fields to a node from a view that stops at end.
int ParserCLASS::appendFields(ObjectVector& node, int record, int at, int end) const
{
    // A size of 0 asks merely that at does not lie past end, which keeps the span length below
    // from going negative.
    require(at, 0, end, recordOf(record)->getName().c_str());
    return binformats::appendRecordFields(&node, recordOf(record),
                                          std::span(m_data + at, static_cast<std::size_t>(end - at)), true);
}

Token ParserCLASS::tokenOf(std::string_view text)
{
    // Names of class files are single names, whatever characters they hold.
    return m_dictionary->getIdentifierToken(text);
}

} // namespace olv::javaclass

template class olv::ClassRecord<olv::javaclass::ParserCLASS>;
