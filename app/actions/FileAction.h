// The base of the file actions that pick their worker by the file's kind (a parser, a
// tokenizer, a binary reader), and StaticAction, the light form of a built-in action that
// lives as long as the process and keeps the registry it was registered with.
#pragma once

#include "app/actions/ActionRegistry.h"

#include "workspace/FileKind.h"

#include "platform/runtime/Streams.h"
#include "platform/runtime/Values.h"

#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace olv::app {

// A built-in action of one name that applies to every object; a subclass supplies perform.
class StaticAction : public Extends<StaticAction, CodeObject, IObjectAction> {
public:
    static constexpr const char* s_className = "StaticAction";
    StaticAction(IActionRegistry* registry, String name) : m_registry(registry), m_name(std::move(name)) {}

    String getName() override { return m_name; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    bool isCacheable(ActionContext&) override { return false; }
    int canHandle(ActionContext&) override { return 1; }
    IActionRegistry* getRegistry() const { return m_registry; }

private:
    IActionRegistry* m_registry;
    String m_name;
};

// The folder side of a named action (IFileSetAction): offered on every folder, without
// options; a subclass supplies perform. (The folder side is an object of its own: the two
// interfaces' perform differ only in their answer's type.)
template <class Self>
class FolderAction : public Extends<Self, CodeObject, IFileSetAction> {
public:
    explicit FolderAction(String name) : m_name(std::move(name)) {}
    String getName() override { return m_name; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    int canPerform(ActionContext&) override { return 1; }

private:
    String m_name;
};

// The file side of a named action whose work is on folders: nothing to do; answers an
// Integer of -1.
template <class Self>
class FolderOnlyFileAction : public Extends<Self, StaticAction> {
public:
    using Extends<Self, StaticAction>::Extends;
    Ref<Object> perform(ActionContext&) override { return make<Integer>(-1); }
};

class FileActionImpl : public Extends<FileActionImpl, CodeObject, IObjectAction> {
public:
    static constexpr const char* s_className = "FileActionImpl";

    // One row of a subclass's table: a class of the runtime and the file kinds it works on.
    struct KindRow {
        const char* className;
        std::initializer_list<workspace::FileKind> kinds;
    };

    explicit FileActionImpl(IActionRegistry* registry, String name = "generic")
        : m_registry(registry), m_name(std::move(name))
    {}

    String getName() override { return m_name; }
    Ref<Object> getGlobalOptions() override { return nullptr; }
    bool isCacheable(ActionContext&) override { return false; }
    // 1 when the context's object is a data file whose kind has a worker class.
    int canHandle(ActionContext& context) override;
    // The text path: the file's stream through its tree (none when it cannot be opened).
    Ref<Object> perform(ActionContext& context) override;
    virtual Ref<Object> performOnBytes(ActionContext&, IByteArray*) { return nullptr; }
    virtual Ref<Object> performOnStream(ActionContext&, InputStream*) { return nullptr; }

    IActionRegistry* getRegistry() const { return m_registry; }
    // The worker class entered for the kind, or none.
    ClassHelper* getWorkerClass(workspace::FileKind kind) const;
    // The class names of the table's rows that named no class the runtime knew when the table
    // was made; their kinds have no worker.
    const std::vector<String>& getUnknownWorkers() const { return m_unknownWorkers; }

    // The file through its tree, else by its full path; none when neither opens.
    static Ref<InputStream> openFileStream(workspace::DataFile* file);

protected:
    // Replaces an earlier class for the kind.
    void addType(workspace::FileKind kind, ClassHelper* cls);
    // Enters each row whose class the runtime knows; a row naming an unknown class is skipped
    // and kept in getUnknownWorkers.
    void addTypes(std::initializer_list<KindRow> rows);
    // A new worker of the kind's class, or none when the kind has none.
    Ref<Object> createForKind(workspace::FileKind kind) const;
    // The byte path: the file through its tree, else by its full path; none when neither
    // opens or the stream has no byte array.
    Ref<Object> performBinary(ActionContext& context);

private:
    IActionRegistry* m_registry;
    String m_name;
    // Filled by the constructor, only read afterwards.
    std::unordered_map<workspace::FileKind, ClassHelper*> m_types;
    std::vector<String> m_unknownWorkers;
};

// "<action>: <class>" for every kind-table row of the registry's file actions whose class the
// runtime did not know; empty when every worker class is registered.
std::vector<String> findUnknownWorkers(IActionRegistry& registry);

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::StaticAction>;
extern template class olv::ClassRecord<olv::app::FileActionImpl>;
