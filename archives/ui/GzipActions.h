// The named actions of GZIP files: "decompress" of a ".gz" file ("View Decompressed") and
// "gzip" ("Create Gzip..."), which writes a file as a new ".gz" file.
#pragma once

#include "app/actions/FileAction.h"

namespace olv::archives {

// "decompress" for the gzip kind: the in-memory file of what every member inflates to, named
// after the path without ".gz" and parented to the "Memory" set. A damaged file raises
// EFormat, which the registry turns into a log line; trailing bytes after the last member
// leave a warning in the run's log.
class GzipDecompressAction : public Extends<GzipDecompressAction, app::StaticAction> {
public:
    static constexpr const char* s_className = "GzipDecompressAction";
    explicit GzipDecompressAction(app::IActionRegistry* registry) : Extends(registry, "decompress") {}

    int canHandle(app::ActionContext& context) override;
    // The file's bytes through its storage (a disk file by its path too), then
    // performOnStream; none when no bytes can be had.
    Ref<Object> perform(app::ActionContext& context) override;
    Ref<Object> performOnStream(app::ActionContext& context, IByteArray* bytes);
};

// "gzip" on a folder: offered on every folder, does nothing (-1).
class CreateGzipFolderAction : public app::FolderAction<CreateGzipFolderAction> {
public:
    static constexpr const char* s_className = "CreateGzipFolderAction";
    CreateGzipFolderAction() : FolderAction("gzip") {}
    int perform(app::ActionContext&) override { return -1; }
};

// "gzip" on a file: asks for the ".gz" file to write and writes it; answers Integer 1, a
// cancelled choice included. A failure to write passes on to the registry's log.
class CreateGzipAction : public Extends<CreateGzipAction, app::StaticAction> {
public:
    static constexpr const char* s_className = "CreateGzipAction";
    explicit CreateGzipAction(app::IActionRegistry* registry)
        : Extends(registry, "gzip"), m_folderAction(make<CreateGzipFolderAction>())
    {}

    // 3 for a ".gz" file, 1 for anything else.
    int canHandle(app::ActionContext& context) override;
    Ref<Object> perform(app::ActionContext& context) override;
    // The folder side of the name (the two interfaces' perform differ only in their answer's
    // type, so it is an object of its own).
    CreateGzipFolderAction* getFolderAction() const { return m_folderAction.get(); }

private:
    Ref<CreateGzipFolderAction> m_folderAction;
};

// Registers the GZIP classes and, once per registry, "decompress" and "gzip" (object and
// folder action) with it; a second call changes nothing.
void registerGzip(app::IActionRegistry* registry);
// Takes out of the registry the actions registerGzip entered.
void unregisterGzip(app::IActionRegistry* registry);

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::GzipDecompressAction>;
extern template class olv::ClassRecord<olv::archives::CreateGzipFolderAction>;
extern template class olv::ClassRecord<olv::archives::CreateGzipAction>;
