/*
 * Turns a program database, opened through LLVM, into the plain tables of PdbSymbols. Both
 * readPdbSymbols overloads wrap their input in a memory buffer, and readPdb parses the file's
 * headers and hands it to one Reader, which fills the result in a fixed order: section addresses,
 * global data, each module's symbols and lines, then types. Section addresses come first because
 * symbol and line addresses are computed from them. Type records become nodes keyed by their type
 * index, and their members get nodes in the same map under ids from a separate range. findType
 * later answers from that map, or builds a node for a built-in type. Damage met on the way ends
 * the read with std::runtime_error.
 */
#include "executables/PdbSymbols.h"

#include "executables/SymbolModel.h"

#include <llvm/DebugInfo/CodeView/CVTypeVisitor.h>
#include <llvm/DebugInfo/CodeView/DebugChecksumsSubsection.h>
#include <llvm/DebugInfo/CodeView/DebugLinesSubsection.h>
#include <llvm/DebugInfo/CodeView/DebugSubsectionRecord.h>
#include <llvm/DebugInfo/CodeView/LazyRandomTypeCollection.h>
#include <llvm/DebugInfo/CodeView/Line.h>
#include <llvm/DebugInfo/CodeView/SymbolDeserializer.h>
#include <llvm/DebugInfo/CodeView/SymbolRecord.h>
#include <llvm/DebugInfo/CodeView/TypeDeserializer.h>
#include <llvm/DebugInfo/CodeView/TypeRecord.h>
#include <llvm/DebugInfo/CodeView/TypeVisitorCallbacks.h>
#include <llvm/DebugInfo/MSF/MappedBlockStream.h>
#include <llvm/DebugInfo/PDB/Native/DbiModuleDescriptor.h>
#include <llvm/DebugInfo/PDB/Native/DbiModuleList.h>
#include <llvm/DebugInfo/PDB/Native/DbiStream.h>
#include <llvm/DebugInfo/PDB/Native/InfoStream.h>
#include <llvm/DebugInfo/PDB/Native/ModuleDebugStream.h>
#include <llvm/DebugInfo/PDB/Native/PDBFile.h>
#include <llvm/DebugInfo/PDB/Native/PDBStringTable.h>
#include <llvm/DebugInfo/PDB/Native/SymbolStream.h>
#include <llvm/DebugInfo/PDB/Native/TpiStream.h>
#include <llvm/Object/COFF.h>
#include <llvm/Support/Allocator.h>
#include <llvm/Support/BinaryByteStream.h>
#include <llvm/Support/MemoryBuffer.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <type_traits>

namespace olv::executables {

namespace cv = llvm::codeview;
namespace pdb = llvm::pdb;

namespace {

// Members get ids above every type index of the file.
constexpr std::uint32_t kMemberIds = 0x80000000u;

// Bridges LLVM's error style to exceptions: a failed Expected becomes a runtime_error reading
// "what: reason", and a good one gives up its value. T may be a reference, as with the streams
// that PDBFile owns.
template <class T>
T take(llvm::Expected<T> value, const char* what)
{
    // takeError and toString consume the error. LLVM's checked builds abort when an Expected is
    // destroyed with its error unhandled.
    if (!value)
        throw std::runtime_error(std::string(what) + ": " + llvm::toString(value.takeError()));
    // A reference is handed on as it is, because moving from it would empty the stream object that
    // the file still owns. A plain value is moved out, which also serves move-only types such as
    // the module stream's unique_ptr.
    if constexpr (std::is_reference_v<T>)
        return *value;
    else
        return std::move(*value);
}

// The length is passed along because a StringRef need not end in a null character.
String text(llvm::StringRef s)
{
    return String(s.data(), s.size());
}

// Carries the state of one read. The scope and duplicate tracking below span several calls, so an
// instance serves one file and one output.
class Reader {
public:
    explicit Reader(PdbSymbols& out) : m_out(out) {}
    void read(pdb::PDBFile& file);

private:
    // Turns a segment and offset into an address relative to the image base. Segments count from
    // one: with sections at 0x1000 and 0x5000, segment 2 and offset 0x20 give 0x5020. Segment 0 or
    // one past the last section gives 0, so 0 stands for "no address".
    std::uint32_t rva(std::uint16_t segment, std::uint32_t offset) const
    {
        if (segment == 0 || segment > m_sections.size())
            return 0;
        return m_sections[segment - 1] + offset;
    }
    void readModule(pdb::PDBFile& file, const pdb::DbiModuleDescriptor& descriptor);
    void readSymbol(const cv::CVSymbol& symbol);
    void readLines(pdb::PDBFile& file, const pdb::ModuleDebugStreamRef& module);
    void readTypes(pdb::PDBFile& file);
    void readFieldList(cv::LazyRandomTypeCollection& types, cv::TypeIndex list, PdbTypeNode& node);

    PdbSymbols& m_out;
    // Section start addresses in header order. Until read() fills this, rva() answers 0 for
    // everything.
    std::vector<std::uint32_t> m_sections;
    // Position of each file name in the output's files. It outlives a single module, so a header
    // used by many modules is listed once.
    std::map<std::string, std::uint32_t> m_fileIndex;
    // True between a function's record and its matching end. While it holds, functions.back() is
    // the function that owns the locals being read.
    bool m_inFunction = false;
    // Count of open scopes, the function itself being 1. It tells the end of an inner block from
    // the end of the function.
    int m_depth = 0;
    // The data listed, by name and address.
    std::set<std::pair<std::string, std::uint32_t>> m_dataSeen;
    // Next free member id, shared by reference with each MemberVisitor so that ids keep rising
    // from one field list to the next and no two members collide in the type map.
    std::uint32_t m_nextMember = kMemberIds;
};

// Receives the records of one field list and stores data members and enumerators as nodes of their
// own. Other member kinds, such as methods and base classes, reach the base class's default
// callbacks, which accept them and do nothing.
class MemberVisitor : public cv::TypeVisitorCallbacks {
public:
    MemberVisitor(PdbSymbols& out, PdbTypeNode& owner, std::uint32_t& nextId)
        : m_out(out), m_owner(owner), m_nextId(nextId)
    {}
    llvm::Error visitKnownMember(cv::CVMemberRecord&, cv::DataMemberRecord& record) override
    {
        PdbTypeNode member;
        member.tag = TAG_Data;
        member.name = text(record.getName());
        member.typeId = record.getType().getIndex();
        member.hasTypeId = true;
        member.offset = record.getFieldOffset();
        member.hasOffset = true;
        add(std::move(member));
        return llvm::Error::success();
    }
    // An enumerator gets a name only. With hasTypeId and hasOffset left false, its node has
    // neither a type nor an offset to report.
    llvm::Error visitKnownMember(cv::CVMemberRecord&, cv::EnumeratorRecord& record) override
    {
        PdbTypeNode member;
        member.tag = TAG_Data;
        member.name = text(record.getName());
        add(std::move(member));
        return llvm::Error::success();
    }

private:
    // The member goes into the shared type map and only its id into the owner, so children keep
    // the order of the field list. The owner is still the caller's local node at this point and
    // enters the map later.
    void add(PdbTypeNode member)
    {
        const std::uint32_t id = m_nextId++;
        m_out.types[id] = std::move(member);
        m_owner.children.push_back(id);
    }
    PdbSymbols& m_out;
    PdbTypeNode& m_owner;
    std::uint32_t& m_nextId;
};

// Runs the whole read. The steps depend on each other: sections before anything with an address,
// global data before the modules, and sorting after the last module has added its lines.
void Reader::read(pdb::PDBFile& file)
{
    pdb::InfoStream& info = take<pdb::InfoStream&>(file.getPDBInfoStream(), "the information stream");
    const cv::GUID guid = info.getGuid();
    std::copy(std::begin(guid.Guid), std::end(guid.Guid), m_out.guid.begin());
    m_out.age = info.getAge();
    pdb::DbiStream& dbi = take<pdb::DbiStream&>(file.getPDBDbiStream(), "the debug information stream");
    // The order must match the headers, since rva() uses the segment number as an index.
    for (const llvm::object::coff_section& section : dbi.getSectionHeaders())
        m_sections.push_back(section.VirtualAddress);
    // The global symbols first: a file-scope static the linker copied there from its module
    // is listed once, as the global.
    if (file.hasPDBSymbolStream()) {
        pdb::SymbolStream& globals = take<pdb::SymbolStream&>(file.getPDBSymbolStream(), "the symbol stream");
        m_inFunction = false;
        m_depth = 0;
        // The stream mixes many record kinds, among them public symbols and references to
        // functions. Only the data records pass, because functions are taken from their modules,
        // where their locals follow them.
        for (const cv::CVSymbol& symbol : globals.getSymbolArray())
            if (symbol.kind() == cv::S_GDATA32 || symbol.kind() == cv::S_LDATA32)
                readSymbol(symbol);
    }
    const pdb::DbiModuleList& modules = dbi.modules();
    for (std::uint32_t i = 0; i < modules.getModuleCount(); ++i)
        readModule(file, modules.getModuleDescriptor(i));
    // Each module appends its own lines, so the combined table is in address order only after
    // this. The sort is not stable: lines sharing an address may come out in either order.
    std::sort(m_out.lines.begin(), m_out.lines.end(),
              [](const PdbLine& a, const PdbLine& b) { return a.address < b.address; });
    if (file.hasPDBTpiStream())
        readTypes(file);
}

void Reader::readModule(pdb::PDBFile& file, const pdb::DbiModuleDescriptor& descriptor)
{
    const std::uint16_t index = descriptor.getModuleStreamIndex();
    // A module can lack a debug stream of its own. It then adds nothing, and that is no error.
    if (index == pdb::kInvalidStreamIndex)
        return;
    auto stream = take(file.safelyCreateIndexedStream(index), "a module stream");
    pdb::ModuleDebugStreamRef module(descriptor, std::move(stream));
    // reload() parses the stream's layout. The symbols and subsections read below are empty until
    // it has run.
    if (llvm::Error e = module.reload())
        throw std::runtime_error("a module stream: " + llvm::toString(std::move(e)));
    // The iterator cannot return an error, so it stops early and sets this flag. It has to be
    // checked after the loop, or a truncated module would pass for a short one.
    bool hadError = false;
    // Scope state starts afresh for each module, so a function left open by the previous one
    // cannot collect this one's locals.
    m_inFunction = false;
    m_depth = 0;
    for (const cv::CVSymbol& symbol : module.symbols(&hadError))
        readSymbol(symbol);
    if (hadError)
        throw std::runtime_error("a module's symbols are damaged");
    readLines(file, module);
}

// Handles one record of a flat stream in which nesting shows only through begin and end records. A
// function with one block runs the depth 1, 2, 1, 0, and at 0 its locals stop being collected.
void Reader::readSymbol(const cv::CVSymbol& symbol)
{
    switch (symbol.kind()) {
    case cv::S_GPROC32:
    case cv::S_LPROC32:
    case cv::S_GPROC32_ID:
    case cv::S_LPROC32_ID: {
        cv::ProcSym proc = take(cv::SymbolDeserializer::deserializeAs<cv::ProcSym>(symbol), "a function");
        PdbFunction function;
        function.name = text(proc.Name);
        function.address = rva(proc.Segment, proc.CodeOffset);
        function.size = proc.CodeSize;
        function.typeIndex = proc.FunctionType.getIndex();
        m_out.functions.push_back(std::move(function));
        // From here, local records attach to the function just pushed. The depth is set rather
        // than raised, so a new function starts at 1 whatever came before.
        m_inFunction = true;
        m_depth = 1;
        break;
    }
    case cv::S_BLOCK32:
    case cv::S_THUNK32:
    case cv::S_INLINESITE:
        // A thunk standing outside any function leaves the depth at 0, and its end record is then
        // ignored as well, so the two stay balanced.
        if (m_depth > 0)
            ++m_depth;
        break;
    case cv::S_END:
    case cv::S_PROC_ID_END:
    case cv::S_INLINESITE_END:
        if (m_depth > 0 && --m_depth == 0)
            m_inFunction = false;
        break;
    case cv::S_LOCAL:
        // Without an open function there may be no functions.back() to attach to, so such a record
        // is skipped.
        if (m_inFunction) {
            cv::LocalSym local = take(cv::SymbolDeserializer::deserializeAs<cv::LocalSym>(symbol), "a local");
            m_out.functions.back().locals.push_back(
                {text(local.Name), local.Type.getIndex(),
                 (local.Flags & cv::LocalSymFlags::IsParameter) != cv::LocalSymFlags::None});
        }
        break;
    // These records carry no parameter flag, so their variables are listed as plain locals.
    case cv::S_REGREL32:
        if (m_inFunction) {
            cv::RegRelativeSym local =
                take(cv::SymbolDeserializer::deserializeAs<cv::RegRelativeSym>(symbol), "a local");
            m_out.functions.back().locals.push_back({text(local.Name), local.Type.getIndex(), false});
        }
        break;
    case cv::S_BPREL32:
        if (m_inFunction) {
            cv::BPRelativeSym local =
                take(cv::SymbolDeserializer::deserializeAs<cv::BPRelativeSym>(symbol), "a local");
            // In a frame addressed by the base pointer, arguments lie above it and locals below.
            // An offset of 8 therefore marks a parameter and -4 a local.
            m_out.functions.back().locals.push_back(
                {text(local.Name), local.Type.getIndex(), local.Offset > 0});
        }
        break;
    case cv::S_GDATA32:
    case cv::S_LDATA32: {
        // A function's statics too ("next::calls"), inside its scope.
        cv::DataSym data = take(cv::SymbolDeserializer::deserializeAs<cv::DataSym>(symbol), "a data symbol");
        const std::uint32_t address = rva(data.Segment, data.DataOffset);
        // The set lets through the first record of a name and address pair. Two statics with the
        // same name at different addresses are both kept.
        if (m_dataSeen.emplace(data.Name.str(), address).second)
            m_out.data.push_back({text(data.Name), address, data.Type.getIndex()});
        break;
    }
    default:
        break;
    }
}

// Works in two passes. Line tables refer to files through the checksums subsection, which may come
// after them, so the tables are collected first and resolved once all the subsections have been
// seen.
void Reader::readLines(pdb::PDBFile& file, const pdb::ModuleDebugStreamRef& module)
{
    cv::DebugChecksumsSubsectionRef checksums;
    std::vector<cv::DebugLinesSubsectionRef> lineSets;
    for (const cv::DebugSubsectionRecord& record : module.subsections()) {
        llvm::BinaryStreamReader reader(record.getRecordData());
        if (record.kind() == cv::DebugSubsectionKind::FileChecksums) {
            if (llvm::Error e = checksums.initialize(reader))
                throw std::runtime_error("the file checksums: " + llvm::toString(std::move(e)));
        } else if (record.kind() == cv::DebugSubsectionKind::Lines) {
            cv::DebugLinesSubsectionRef lines;
            if (llvm::Error e = lines.initialize(reader))
                throw std::runtime_error("a line table: " + llvm::toString(std::move(e)));
            lineSets.push_back(std::move(lines));
        }
    }
    // Leaving here means a module without lines never asks for the string table, so a database
    // lacking one can still be read if no module has lines.
    if (lineSets.empty())
        return;
    pdb::PDBStringTable& strings = take<pdb::PDBStringTable&>(file.getStringTable(), "the string table");
    for (const cv::DebugLinesSubsectionRef& lines : lineSets) {
        const cv::LineFragmentHeader* header = lines.header();
        for (const cv::LineColumnEntry& block : lines) {
            // NameIndex is a byte offset into the checksums, not a running number. The entry found
            // there holds another offset, this time into the string table, where the name itself
            // is.
            auto entry = checksums.getArray().at(block.NameIndex);
            if (entry == checksums.getArray().end())
                throw std::runtime_error("a line table names a file the checksums do not hold");
            const std::string name = take(strings.getStringForID(entry->FileNameOffset), "a file name").str();
            // The candidate index is the current file count, used only if the name is new. With
            // three files listed, a new name gets 3 and the push below puts it at position 3,
            // while a known name keeps its old index.
            auto [it, added] = m_fileIndex.emplace(name, static_cast<std::uint32_t>(m_out.files.size()));
            if (added)
                m_out.files.push_back(String(name));
            for (const cv::LineNumberEntry& line : block.LineNumbers)
                m_out.lines.push_back({it->second, cv::LineInfo(line.Flags).getStartLine(),
                                       rva(header->RelocSegment, header->RelocOffset + line.Offset)});
        }
    }
}

void Reader::readFieldList(cv::LazyRandomTypeCollection& types, cv::TypeIndex list, PdbTypeNode& node)
{
    // A simple index names a built-in type or none, and cannot be a field list. In these cases,
    // and when the record is of another kind, the node just stays without children.
    if (list.isSimple() || !types.contains(list))
        return;
    cv::CVType record = types.getType(list);
    if (record.kind() != cv::LF_FIELDLIST)
        return;
    cv::FieldListRecord fields(cv::TypeRecordKind::FieldList);
    if (llvm::Error e = cv::TypeDeserializer::deserializeAs(record, fields))
        throw std::runtime_error("a field list: " + llvm::toString(std::move(e)));
    // The visitor holds references to the node and to the id counter, so both advance while the
    // stream is walked.
    MemberVisitor visitor(m_out, node, m_nextMember);
    if (llvm::Error e = cv::visitMemberRecordStream(fields.Data, visitor))
        throw std::runtime_error("a field list: " + llvm::toString(std::move(e)));
}

// Builds a node per supported type record, then lets forward declarations take over the content of
// their definitions. That second step needs the whole stream, because a definition can follow its
// declaration.
void Reader::readTypes(pdb::PDBFile& file)
{
    pdb::TpiStream& tpi = take<pdb::TpiStream&>(file.getPDBTpiStream(), "the type stream");
    cv::LazyRandomTypeCollection& types = tpi.typeCollection();
    // Definitions by name, and the ids still waiting for one. If a name is defined twice, emplace
    // keeps the first.
    std::map<std::string, std::uint32_t> complete;
    std::vector<std::uint32_t> forward;
    for (llvm::Optional<cv::TypeIndex> index = types.getFirst(); index; index = types.getNext(*index)) {
        cv::CVType record = types.getType(*index);
        PdbTypeNode node;
        // Set for structures, unions and enumerations that are defined here and not merely
        // declared.
        bool listed = false;
        auto fail = [](llvm::Error e) {
            if (e)
                throw std::runtime_error("a type record: " + llvm::toString(std::move(e)));
        };
        switch (record.kind()) {
        case cv::LF_STRUCTURE:
        case cv::LF_CLASS:
        case cv::LF_UNION: {
            // Structures and unions share the fields read here; only their record kinds differ.
            auto udt = [&](auto r) {
                fail(cv::TypeDeserializer::deserializeAs(record, r));
                node.tag = TAG_UDT;
                node.name = text(r.getName());
                node.length = r.getSize();
                // A forward reference has no members to read, so its field list is left alone.
                listed = !r.isForwardRef();
                if (listed)
                    readFieldList(types, r.getFieldList(), node);
            };
            if (record.kind() == cv::LF_UNION)
                udt(cv::UnionRecord(cv::TypeRecordKind::Union));
            else
                udt(cv::ClassRecord(cv::TypeRecordKind::Struct));
            break;
        }
        case cv::LF_ENUM: {
            cv::EnumRecord r(cv::TypeRecordKind::Enum);
            fail(cv::TypeDeserializer::deserializeAs(record, r));
            node.tag = TAG_Enum;
            node.name = text(r.getName());
            // The underlying integer type. The length stays 0, as an enumeration's record has no
            // size of its own.
            node.typeId = r.getUnderlyingType().getIndex();
            node.hasTypeId = true;
            listed = !r.isForwardRef();
            if (listed)
                readFieldList(types, r.getFieldList(), node);
            break;
        }
        case cv::LF_POINTER: {
            cv::PointerRecord r(cv::TypeRecordKind::Pointer);
            fail(cv::TypeDeserializer::deserializeAs(record, r));
            node.tag = TAG_PointerType;
            node.typeId = r.getReferentType().getIndex();
            node.hasTypeId = true;
            node.length = r.getSize();
            break;
        }
        case cv::LF_MODIFIER: {
            cv::ModifierRecord r(cv::TypeRecordKind::Modifier);
            fail(cv::TypeDeserializer::deserializeAs(record, r));
            node.tag = TAG_Typedef; // const and volatile resolve to the type they qualify
            node.typeId = r.getModifiedType().getIndex();
            node.hasTypeId = true;
            break;
        }
        case cv::LF_ARRAY: {
            cv::ArrayRecord r(cv::TypeRecordKind::Array);
            fail(cv::TypeDeserializer::deserializeAs(record, r));
            node.tag = TAG_ArrayType;
            node.typeId = r.getElementType().getIndex();
            node.hasTypeId = true;
            node.length = r.getSize();
            break;
        }
        case cv::LF_PROCEDURE: {
            cv::ProcedureRecord r(cv::TypeRecordKind::Procedure);
            fail(cv::TypeDeserializer::deserializeAs(record, r));
            node.tag = TAG_FunctionType;
            node.typeId = r.getReturnType().getIndex();
            node.hasTypeId = true;
            node.callingConvention = static_cast<std::uint32_t>(r.getCallConv());
            break;
        }
        // Continues the outer loop and so skips the store below. Record kinds not handled above
        // get no node, and findType() returns false for their ids.
        default:
            continue;
        }
        if (listed && !node.name.isEmpty()) {
            m_out.udts.push_back(index->getIndex());
            // The name is used before the node is moved into the map at the end of the loop.
            complete.emplace(node.name.str(), index->getIndex());
        } else if (node.tag == TAG_UDT || node.tag == TAG_Enum) {
            forward.push_back(index->getIndex());
        }
        m_out.types[index->getIndex()] = std::move(node);
    }
    // A use of a structure declared before its definition reads as the definition.
    for (std::uint32_t id : forward) {
        // Every id in this list was stored by the loop above, so the lookup finds a node and does
        // not create one.
        PdbTypeNode& declared = m_out.types[id];
        if (const auto it = complete.find(declared.name.str()); it != complete.end()) {
            const PdbTypeNode& defined = m_out.types[it->second];
            declared.length = defined.length;
            // Copies ids, not nodes: the declaration and the definition share the same member
            // nodes.
            declared.children = defined.children;
        }
    }
}

} // namespace

// Looks among the recorded types and members first, then decodes ids below 0x1000 as built-in
// types. On a false return the node may be untouched or reset to empty, so callers must go by the
// result.
bool PdbSymbols::findType(std::uint32_t id, PdbTypeNode& node) const
{
    if (const auto it = types.find(id); it != types.end()) {
        node = it->second;
        return true;
    }
    if (id >= 0x1000)
        return false;
    // The built-in types: a kind in the low byte, a pointer mode above it.
    const std::uint32_t kind = id & 0xff;
    const std::uint32_t mode = (id >> 8) & 0xf;
    node = PdbTypeNode();
    // A pointer to a built-in type has no record, so it is taken apart here. Id 0x0674 has kind
    // 0x74 and mode 6: it answers as an 8-byte pointer to type 0x74, and asking for 0x74 then
    // gives the 4-byte integer. Nonzero modes other than 6 count as 4 bytes.
    if (mode != 0) {
        node.tag = TAG_PointerType;
        node.typeId = kind;
        node.hasTypeId = true;
        node.length = mode == 6 ? 8 : 4;
        return true;
    }
    struct Basic {
        std::uint32_t kind, baseType, length;
    };
    // The debug-help base-type codes: void 1, char 2, wchar 3, int 6, unsigned 7, float 8,
    // bool 10, long 13, unsigned long 14, HRESULT 31.
    static constexpr Basic basics[] = {
        {0x03, 1, 0},  {0x08, 31, 4}, {0x10, 2, 1}, {0x20, 7, 1},  {0x70, 2, 1},  {0x71, 3, 2}, {0x7a, 3, 2},
        {0x7b, 7, 4},  {0x68, 6, 1},  {0x69, 7, 1}, {0x11, 6, 2},  {0x21, 7, 2},  {0x72, 6, 2}, {0x73, 7, 2},
        {0x12, 13, 4}, {0x22, 14, 4}, {0x74, 6, 4}, {0x75, 7, 4},  {0x13, 6, 8},  {0x23, 7, 8}, {0x76, 6, 8},
        {0x77, 7, 8},  {0x40, 8, 4},  {0x41, 8, 8}, {0x42, 8, 10}, {0x30, 10, 1},
    };
    // Kind 0x75, for example, gives base type 7 with length 4. A kind missing from the table ends
    // in false.
    for (const Basic& b : basics)
        if (b.kind == kind) {
            node.tag = TAG_BaseType;
            node.baseType = b.baseType;
            node.length = b.length;
            return true;
        }
    return false;
}

namespace {

// Shared end of both overloads. The allocator is declared before the file because the file uses it
// and must be destroyed first.
PdbSymbols readPdb(std::unique_ptr<llvm::MemoryBuffer> buffer, const std::string& path)
{
    auto stream = std::make_unique<llvm::MemoryBufferByteStream>(std::move(buffer), llvm::support::little);
    llvm::BumpPtrAllocator allocator;
    pdb::PDBFile file(path, std::move(stream), allocator);
    // The headers locate the stream directory and parseStreamData reads it, so both must succeed,
    // in this order, before any stream can be requested.
    if (llvm::Error e = file.parseFileHeaders())
        throw std::runtime_error(llvm::toString(std::move(e)));
    if (llvm::Error e = file.parseStreamData())
        throw std::runtime_error(llvm::toString(std::move(e)));
    PdbSymbols out;
    Reader(out).read(file);
    return out;
}

} // namespace

PdbSymbols readPdbSymbols(const String& path)
{
    // The file is binary: no text conversion is wanted, and no terminating null is required after
    // the last byte.
    auto buffer = llvm::MemoryBuffer::getFile(path.str(), /*IsText=*/false, /*RequiresNullTerminator=*/false);
    if (!buffer)
        throw std::runtime_error(buffer.getError().message());
    return readPdb(std::move(*buffer), path.str());
}

// The buffer refers to the caller's bytes without copying them, so they must stay valid during the
// call. The last argument drops the demand for a null after them, which a span cannot promise.
PdbSymbols readPdbSymbols(std::span<const std::uint8_t> bytes)
{
    llvm::StringRef data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return readPdb(llvm::MemoryBuffer::getMemBuffer(data, "memory", false), "memory");
}

} // namespace olv::executables
