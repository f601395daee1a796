// FileType: what a file's extension says about it (the file kind that chooses parsers,
// tokenizers and viewers, text or binary, a family and an icon), from one fixed table.
#pragma once

#include "workspace/FileKind.h"

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/String.h"

#include <cstdint>

namespace olv::workspace {

class DataFile;

class FileType : public Extends<FileType, ObjectRefCount> {
public:
    static constexpr const char* s_className = "FileType";
    FileType() = default;
    FileType(String extension, FileKind kind, bool text, int family, bool excluded = false);

    const String& getExtension() const { return m_strExtension; }
    FileKind getKind() const { return m_nKind; }
    bool isText() const { return m_bText; }
    bool isBinary() const { return m_bBinary; }
    bool isExcluded() const { return m_bExcluded; }
    int getFamily() const { return m_nFamily; }
    String toString() const override { return m_strExtension; }

    // The row of exactly that extension (not lower-cased), else the default record.
    static FileType* forExtension(const String& extension);
    // The row of that number, or none.
    static FileType* get(int row);
    static int getCount();
    // The type of a file: by the lower-cased extension of its own name; files of a web
    // location ("http://") are HTML.
    static FileType* forObject(const DataFile& file);
    static FileKind categoryOf(const DataFile& file);
    // The icon of the type in the shared image list, -1 for the caller's own icon.
    static int getIconIndex(const FileType* type);
    // The record for unknown extensions and names without one: FileKind::Unknown, binary.
    static FileType* getDefault();

private:
    String m_strExtension;
    FileKind m_nKind = FileKind::Unknown;
    bool m_bText = false;
    bool m_bBinary = false;
    bool m_bExcluded = false;
    std::uint8_t m_nFamily = 0;
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::FileType>;
