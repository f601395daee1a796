/*
 * Turns a type library, from a path or from bytes in memory, into a tree of nodes: the code model
 * if one can be built, the library's own documentation and attributes, then a node for each type.
 * Both parse overloads load the library and hand it to parseLibrary, which calls
 * addTypeInfoRecords per type; that method calls itself for implemented types. m_onPath and
 * m_nestedFillsLeft are shared by that recursion and bound it. A part that cannot be read becomes
 * an "Error" item in its place, so the rest of the tree still appears. The path must be set before
 * parsing, because it titles the root node.
 */
#include "executables/ParserTlb.h"

#include "executables/TlbCodeModelBuilder.h"
#include "executables/TlbRecords.h"
#include "executables/TlbTypes.h"

#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"
#include "workspace/DataFile.h"

#include <algorithm>
#include <mutex>

namespace olv::executables {

ParserTlb::ParserTlb()
{
    // tlbRecord looks record types up by name while a tree is filled, so they are registered even
    // when a parser is made without registerTypeLibraryParser.
    registerTlbRecordTypes();
}

String ParserTlb::typeKindName(std::uint32_t kind)
{
    static const char* const names[] = {"enum",    "record", "module", "interface", "dispatch",
                                        "CoClass", "alias",  "union",  "max"};
    // Kinds 0 to 7 pick their own name; 8 and anything larger share the last entry, so a kind read
    // from a damaged library cannot index past the array.
    return names[kind < 8 ? kind : 8];
}

void ParserTlb::addDocumentation(ObjectVector* node, const os::Documentation& doc)
{
    node->addStringProp("Name", doc.name);
    if (!doc.docString.str().empty())
        node->addStringProp("Description", doc.docString);
    if (!doc.helpFile.str().empty())
        node->addStringProp("Help File", doc.helpFile);
    if (doc.helpContext != 0)
        node->addDwordProp("Help Context", doc.helpContext);
}

Ref<ObjectVector> ParserTlb::getNamesVector(os::TypeInfo* info, std::int32_t memid)
{
    return namesVector(info->getNames(memid, 10));
}

// The first name titles the node and the others become its strings: {"Add", "a", "b"} gives a node
// "Add" holding "a" and "b". Answers null for an empty list, which callers have to test.
Ref<ObjectVector> ParserTlb::namesVector(const std::vector<String>& names)
{
    if (names.empty())
        return nullptr;
    auto v = make<ObjectVector>(names[0]);
    for (std::size_t i = 1; i < names.size(); ++i)
        v->addString(names[i]);
    return v;
}

namespace {

// Real libraries nest a few implemented types per type (a coclass's interfaces and their
// bases): a parse fills at most this many nested types per type of the library, and 256 more.
constexpr int kNestedFillsPerType = 16;

Ref<ObjectVector> errorNode(const Throwable& e)
{
    auto node = make<ObjectVector>("Error");
    node->addString(e.getMessage());
    return node;
}

// Appends the record's fields read from bytes that go with the views: a GUID shows as a block
// over the bytes it was read from, which must outlive the tree.
void appendRecord(ObjectVector* node, const char* record, std::vector<std::uint8_t> bytes)
{
    // The bytes move into a reference-counted stream, and a reference to it is passed along with
    // the RecordData as the owner of what the views point at. A plain local vector would be gone
    // when this function returns.
    auto held = make<MemoryInputStream>(std::move(bytes));
    ObjectProperties::appendObjectFields(
        node, tlbRecord(record),
        RecordData(held->bytes(), false, 0, Ref<Interface>(static_cast<Object*>(held.get()))));
}

Ref<ObjectVector> recordVector(const char* record, std::vector<std::uint8_t> bytes)
{
    auto node = make<ObjectVector>(record);
    appendRecord(node.get(), record, std::move(bytes));
    return node;
}

// Runs one step of the fill and turns an EFormat into an "Error" item under the node. What the
// step had already added stays, and other exceptions pass through.
template <class F>
void orError(ObjectVector* node, F&& f)
{
    try {
        f();
    } catch (const EFormat& e) {
        node->add(errorNode(e));
    }
}

// "Functions" or "Variables": each member's names vector with its record's fields appended; a
// member that cannot be read shows its error and the others follow. `describe` answers the
// member's names and its record's bytes.
template <class Describe>
void addMembers(ObjectVector* node, const char* name, unsigned count, const char* record, Describe describe)
{
    if (count == 0)
        return;
    auto members = make<ObjectVector>(name);
    for (unsigned i = 0; i < count; ++i)
        orError(members.get(), [&] {
            auto [names, bytes] = describe(i);
            auto v = ParserTlb::namesVector(names);
            // A member without names is left out silently, with no error item.
            if (!v)
                return;
            appendRecord(v.get(), record, std::move(bytes));
            members->add(v);
        });
    node->add(members);
}

} // namespace

void ParserTlb::addTypeInfoRecords(ObjectVector* node, os::TypeInfo* info)
{
    // An imported type ends here: it is described by reference only, its members are not followed,
    // and it never enters m_onPath.
    if (info->isExternal()) {
        // A type of another library: its name, the library's file and the type's GUID.
        node->addStringProp("Name", info->getDocumentation(os::MEMBERID_NIL).name);
        const os::ImportedType& imported = info->getImportedType();
        if (!imported.library.isEmpty())
            node->addStringProp("Library", imported.library);
        if (imported.guid)
            node->addStringProp("GUID", String(imported.guid->toString()));
        return;
    }
    const os::Documentation doc = info->getDocumentation(os::MEMBERID_NIL);
    // The kind is part of the key, so an interface "X" (X#3) and a dispatch "X" (X#4) do not block
    // each other.
    const std::string key = doc.name.str() + "#" + std::to_string(info->getTypeAttr().typekind);
    // The set holds the types being filled from the top-level type down to this one, not all those
    // seen. A type that reaches itself again gets an empty node, while one reached twice through
    // different branches is filled both times; m_nestedFillsLeft limits that repetition.
    if (!m_onPath.insert(key).second)
        return; // already being filled higher up this path
    addDocumentation(node, doc);
    const os::TypeAttr attr = info->getTypeAttr();
    node->add(recordVector("TypeAttr", attr.toRecord32()));
    for (const auto& [name, memid] :
         {std::pair{"Constructor", attr.memidConstructor}, std::pair{"Destructor", attr.memidDestructor}})
        if (memid != os::MEMBERID_NIL)
            if (auto v = getNamesVector(info, memid)) {
                auto member = make<ObjectVector>(name);
                member->add(v);
                node->add(member);
            }
    // A function's names by its index: a property's get and put share a member id.
    addMembers(node, "Functions", attr.cFuncs, "FuncDesc", [&](unsigned i) {
        const os::FuncDesc f = info->getFuncDesc(i);
        return std::pair{info->getFuncNames(i, 10), f.toRecord32()};
    });
    addMembers(node, "Variables", attr.cVars, "VarDesc", [&](unsigned i) {
        const os::VarDesc v = info->getVarDesc(i);
        return std::pair{info->getNames(v.memid, 10), v.toRecord32()};
    });
    if (attr.cImplTypes > 0) {
        auto impls = make<ObjectVector>("Interfaces");
        for (unsigned i = 0; i < attr.cImplTypes; ++i) {
            auto iface = make<ObjectVector>("interface");
            // Added before it is filled, so an error or a partly read type still shows at its
            // place in the list.
            impls->add(iface);
            try {
                // The flags go on the "Interfaces" node right after the interface they belong to.
                // Unreadable flags are simply omitted, and the type itself is still tried.
                impls->addDwordProp("ImplTypeFlags", info->getImplTypeFlags(i));
            } catch (const EFormat&) {
            }
            orError(iface.get(), [&] {
                // The budget is shared by the whole library, not by one type. Once it is used up,
                // each further implemented type gets an error item instead of being followed.
                if (--m_nestedFillsLeft < 0)
                    throw EFormat(String("too many nested implemented types"));
                auto ref = info->getRefTypeInfo(info->getRefTypeOfImplType(static_cast<int>(i)));
                addTypeInfoRecords(iface.get(), ref.get());
            });
        }
        node->add(impls);
    }
    // Leaving the path lets a sibling branch fill the same type again.
    m_onPath.erase(key);
}

Ref<ObjectVector> ParserTlb::parseLibrary(const Ref<os::TypeLib>& lib)
{
    auto root = make<ObjectVector>(m_path);
    // Any Throwable from building the model is caught here, so a failed model costs one error item
    // and the record tree below is still made.
    try {
        TlbCodeModelBuilder builder;
        if (auto model = builder.build(*lib))
            root->add(model);
    } catch (const Throwable& e) {
        root->add(errorNode(e));
    }
    // A library of 10 types may fill 256 + 16 * 10 = 416 nested types. Capping the count at 1 <<
    // 20 keeps the product within an int however large the count is.
    m_nestedFillsLeft =
        256 + kNestedFillsPerType * static_cast<int>(std::min(lib->getTypeInfoCount(), 1u << 20));
    // Index -1 asks for the documentation of the library itself rather than of one of its types.
    orError(root.get(), [&] { addDocumentation(root.get(), lib->getDocumentation(-1)); });
    orError(root.get(), [&] { root->add(recordVector("TlibAttr", lib->getLibAttr().toRecord32())); });
    for (unsigned i = 0; i < lib->getTypeInfoCount(); ++i) {
        // The kind is read apart from the type info because it titles the node: a type whose info
        // fails to load still appears under its kind, with the error inside.
        std::uint32_t kind = os::TKIND_MAX;
        try {
            kind = lib->getTypeInfoType(i);
        } catch (const EFormat&) {
            // The kind stays unknown; getTypeInfo below says why.
        }
        auto node = make<ObjectVector>(typeKindName(kind));
        root->add(node);
        orError(node.get(), [&] {
            auto info = lib->getTypeInfo(i);
            // An exception that leaves addTypeInfoRecords skips its erase, so keys of the previous
            // type may remain; without clearing, types of those names would come out empty here.
            m_onPath.clear();
            addTypeInfoRecords(node.get(), info.get());
        });
    }
    return root;
}

Ref<ObjectVector> ParserTlb::parse(std::span<const std::uint8_t> bytes)
{
    try {
        return parseLibrary(os::loadTypeLib(bytes, m_path));
    } catch (const EFormat& e) {
        auto root = make<ObjectVector>(m_path);
        root->add(errorNode(e));
        return root;
    }
}

Ref<ObjectVector> ParserTlb::parse()
{
    try {
        return parseLibrary(os::loadTypeLib(m_path));
    } catch (const IOException& e) {
        auto root = make<ObjectVector>(m_path);
        root->add(errorNode(e));
        return root;
    }
}

TlbParseAction::TlbParseAction(app::IActionRegistry* registry) : Extends(registry, "parse")
{
    addTypes({{"ParserTlb", {32}}});
}

Ref<Object> TlbParseAction::performOnBytes(app::ActionContext& context, IByteArray* bytes)
{
    // Only a DataFile supplies the path that titles the tree; for any other object the action
    // answers null.
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return nullptr;
    auto parser = make<ParserTlb>();
    parser->setPath(file->getPath());
    const std::uint8_t* data = bytes->getData();
    const int size = bytes->getSize();
    // Null data becomes an empty span, whatever size is reported.
    return parser->parse(std::span<const std::uint8_t>(data, data ? static_cast<std::size_t>(size) : 0));
}

void registerTypeLibraryParser(app::IActionRegistry* registry)
{
    // Classes and record types are registered once per process, but the action is added on every
    // call, since each registry needs its own.
    static std::once_flag once;
    std::call_once(once, [] {
        registerClass<ParserTlb>();
        registerTlbRecordTypes();
        registerTlbTypeClasses();
    });
    registry->registerAction(make<TlbParseAction>(registry).get());
}

} // namespace olv::executables

// These stand at global scope because an explicit instantiation must appear in a namespace that
// encloses its template, and olv::executables does not enclose olv::ClassRecord.
template class olv::ClassRecord<olv::executables::ParserTlb>;
template class olv::ClassRecord<olv::executables::TlbParseAction>;
