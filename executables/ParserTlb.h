// A type library (.tlb) as a tree of typed records: the library's code model (an ObjectFileC of
// its interfaces, classes, enumerations and aliases), its documentation and attributes, then
// one node per type info named by its kind, with its attributes, functions,
// variables and implemented interfaces. A library that does not load gives an "Error" node
// with the reader's message; a type info that does not gives its error under its kind node.
#pragma once

#include "app/actions/FileAction.h"
#include "binformats/ParserByteArray.h"
#include "platform/os/TypeLib.h"

#include <span>
#include <unordered_set>
#include <vector>

namespace olv::executables {

class ParserTlb : public Extends<ParserTlb, binformats::ParserBinary> {
public:
    static constexpr const char* s_className = "ParserTlb";
    ParserTlb();

    const String& getPath() const { return m_path; }
    void setPath(String path) { m_path = std::move(path); }
    // The tree of the file at the path, or of `bytes` when given (named by the path).
    Ref<ObjectVector> parse();
    Ref<ObjectVector> parse(std::span<const std::uint8_t> bytes);

    static String typeKindName(std::uint32_t kind);
    // The member's first name holding the others (its parameters' names), or none.
    static Ref<ObjectVector> getNamesVector(os::TypeInfo* info, std::int32_t memid);
    // A vector named by the first name holding the others, none without names.
    static Ref<ObjectVector> namesVector(const std::vector<String>& names);

private:
    Ref<ObjectVector> parseLibrary(const Ref<os::TypeLib>& lib);
    void addTypeInfoRecords(ObjectVector* node, os::TypeInfo* info);
    static void addDocumentation(ObjectVector* node, const os::Documentation& doc);

    String m_path;
    // Infos whose records are being filled, by their library index: an interface that
    // implements itself (a damaged file) leaves its nested node empty.
    std::unordered_set<std::string> m_onPath;
    // Implemented types filled in this parse; a damaged file can make a few types refer to
    // each other so often that the nested nodes would grow without end.
    int m_nestedFillsLeft = 0;
};

// The file action "parse" for type libraries (kind 32); its result is cached per file.
class TlbParseAction : public Extends<TlbParseAction, app::FileActionImpl> {
public:
    static constexpr const char* s_className = "TlbParseAction";
    explicit TlbParseAction(app::IActionRegistry* registry);
    bool isCacheable(app::ActionContext&) override { return true; }
    Ref<Object> perform(app::ActionContext& context) override { return performBinary(context); }
    Ref<Object> performOnBytes(app::ActionContext& context, IByteArray* bytes) override;
};

// Registers ParserTlb and the record types and files "parse" for kind 32 with the registry.
void registerTypeLibraryParser(app::IActionRegistry* registry);

} // namespace olv::executables

extern template class olv::ClassRecord<olv::executables::ParserTlb>;
extern template class olv::ClassRecord<olv::executables::TlbParseAction>;
