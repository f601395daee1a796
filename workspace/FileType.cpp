#include "workspace/FileType.h"

#include "workspace/DataFile.h"

#include "platform/runtime/HashTable.h"
#include "platform/runtime/Path.h"

#include <vector>

namespace olv::workspace {

namespace {

struct Row {
    const char* extension;
    FileKind kind;
    bool text;
    int family;
    bool excluded;
};

using K = FileKind;
constexpr bool T = true;
constexpr bool B = false;

// The extension table: row number, extension, file kind, text or binary, family. ".c" files take
// the C kind, so that they are tokenized and parsed as C, not C++. ".cob", the default of the free
// COBOL compilers, comes last so that the rows before keep their numbers.
constexpr Row kRows[] = {
    {"olv", K::Olvani, T, 1, false},
    {"c", K::C, T, 1, false},
    {"cpp", K::Cpp, T, 1, false},
    {"h", K::Cpp, T, 1, false},
    {"inl", K::Cpp, T, 1, false},
    {"hpp", K::Cpp, T, 1, false},
    {"java", K::Java, T, 1, false},
    {"cs", K::CSharp, T, 1, false},
    {"csharp", K::CSharp, T, 1, false},
    {"idl", K::Text, T, 1, false},
    {"odl", K::Text, T, 1, false},
    {"cbl", K::Cobol, T, 1, false},
    {"cpy", K::Cobol, T, 1, false},
    {"sqb", K::Cobol, T, 1, false},
    {"bas", K::VisualBasic, T, 1, false},
    {"frm", K::VisualBasic, T, 1, false},
    {"cls", K::VisualBasic, T, 1, false},
    {"ctl", K::VisualBasic, T, 1, false},
    {"dsr", K::VisualBasic, T, 1, false},
    {"vbp", K::VbProject, T, 8, false},
    {"vbg", K::VbProject, T, 8, false},
    {"vbw", K::VbProject, T, 8, false},
    {"dsw", K::DspWorkspace, T, 2, false},
    {"dsp", K::DspProject, T, 2, false},
    {"def", K::Text, T, 2, false},
    {"mak", K::Text, T, 2, false},
    {"csproj", K::Xml, T, 2, false},
    {"resx", K::Xml, T, 2, false},
    {"aspx", K::Html, T, 2, false},
    {"olvproj", K::Workspace, B, 2, false},
    {"src", K::Workspace, B, 8, false},
    {"plg", K::Xml, T, 8, true},
    {"clw", K::Ini, T, 8, true},
    {"rc", K::ResourceScript, T, 2, false},
    {"rc2", K::ResourceScript, T, 2, false},
    {"html", K::Html, T, 8, false},
    {"htm", K::Html, T, 8, false},
    {"xml", K::Xml, T, 8, false},
    {"dtd", K::Dtd, T, 1, false},
    {"ent", K::Entity, T, 1, false},
    {"xsl", K::Xsl, T, 1, false},
    {"css", K::Css, T, 1, false},
    {"mail", K::Mail, T, 8, false},
    {"exe", K::Exe, B, 3, false},
    {"dll", K::Dll, B, 3, false},
    {"ocx", K::Ocx, B, 3, false},
    {"cpl", K::ControlPanel, B, 3, false},
    {"drv", K::Driver, B, 3, false},
    {"fon", K::Font, B, 4, false},
    {"obj", K::ObjectFile, B, 3, false},
    {"lib", K::Library, B, 3, false},
    {"res", K::CompiledResource, B, 3, false},
    {"cur", K::Cursor, B, 4, false},
    {"ico", K::Icon, B, 4, false},
    {"dbg", K::DebugFile, B, 3, false},
    {"tlb", K::TypeLibrary, B, 3, false},
    {"class", K::ClassFile, B, 3, false},
    {"ini", K::Ini, T, 8, false},
    {"inf", K::Ini, T, 8, false},
    {"log", K::WebLog, T, 8, false},
    {"bmp", K::Bmp, B, 4, false},
    {"gif", K::Gif, B, 4, false},
    {"jpg", K::Jpeg, B, 4, false},
    {"jpeg", K::Jpeg, B, 4, false},
    {"png", K::Png, B, 4, false},
    {"tif", K::Tiff, B, 4, false},
    {"tiff", K::Tiff, B, 4, false},
    {"psd", K::Psd, B, 4, false},
    {"wav", K::Wav, B, 6, false},
    {"avi", K::Avi, B, 5, false},
    {"doc", K::Doc, B, 8, false},
    {"dot", K::Doc, B, 8, false},
    {"xls", K::Xls, B, 8, false},
    {"stg", K::Stg, B, 8, false},
    {"ssh", K::Ssh, B, 8, false},
    {"sig", K::Sig, B, 6, false},
    {"txt", K::Text, T, 8, false},
    {"rtf", K::Rtf, T, 8, false},
    {"pdf", K::Pdf, B, 8, false},
    {"ps", K::PostScript, T, 8, false},
    {"zip", K::Zip, B, 7, false},
    {"jar", K::Jar, B, 7, false},
    {"cab", K::Cab, B, 7, false},
    {"gz", K::Gzip, B, 7, false},
    {"tar", K::Tar, B, 7, false},
    {"mdb", K::Mdb, B, 9, false},
    {"sql", K::Sql, T, 8, false},
    {"dbx", K::Dbx, B, 9, false},
    {"cob", K::Cobol, T, 1, false},
};
static_assert(std::size(kRows) == 89);

// Files of a web location are pages: they take the "html" row.
constexpr int kHtmlRow = 35;

struct Table {
    std::vector<Ref<FileType>> rows;
    HashTableString byExtension{1009};
    Ref<FileType> defaultRecord;

    Table()
    {
        for (const Row& r : kRows) {
            auto type = make<FileType>(r.extension, r.kind, r.text, r.family, r.excluded);
            rows.push_back(type);
            byExtension.put(r.extension, type);
        }
        defaultRecord = make<FileType>("", FileKind::Unknown, false, 0);
    }
};

// Filled on the first lookup from any thread; read-only afterwards.
const Table& table()
{
    static const Table t;
    return t;
}

} // namespace

FileType::FileType(String extension, FileKind kind, bool text, int family, bool excluded)
    : m_strExtension(std::move(extension)), m_nKind(kind), m_bText(text), m_bBinary(!text),
      m_bExcluded(excluded), m_nFamily(static_cast<std::uint8_t>(family))
{}

FileType* FileType::getDefault()
{
    return table().defaultRecord.get();
}

FileType* FileType::forExtension(const String& extension)
{
    if (auto* type = static_cast<FileType*>(table().byExtension.get(extension)))
        return type;
    return getDefault();
}

FileType* FileType::get(int row)
{
    const auto& rows = table().rows;
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return nullptr;
    return rows[static_cast<std::size_t>(row)].get();
}

int FileType::getCount()
{
    return static_cast<int>(table().rows.size());
}

FileType* FileType::forObject(const DataFile& file)
{
    if (file.getDirectory().startsWith("http://"))
        return get(kHtmlRow);
    const String extension = Path::getExtension(file.getFileName()).toLowerCase();
    return extension.isEmpty() ? getDefault() : forExtension(extension);
}

FileKind FileType::categoryOf(const DataFile& file)
{
    return forObject(file)->getKind();
}

int FileType::getIconIndex(const FileType* type)
{
    if (!type)
        return -1;
    const FileKind kind = type->m_nKind;
    const int family = type->m_nFamily;
    if (type->m_bBinary) {
        switch (kind) {
        case K::Xls:
            return 56;
        case K::Doc:
            return 54;
        case K::Pdf:
            return 57;
        case K::Exe:
            return 74;
        case K::Dll:
            return 73;
        case K::Mdb:
            return 55;
        case K::ClassFile:
            return 97;
        case K::Workspace:
            return 50;
        default:
            break;
        }
        if (family == 7)
            return 75;
        if (family == 4)
            return kind == K::Psd ? 58 : kind == K::Jpeg ? 78 : 76;
        if (family == 5 || family == 6)
            return 53;
        return -1;
    }
    switch (kind) {
    case K::Html:
        return 52;
    case K::DspWorkspace:
    case K::DspProject:
        return 50;
    case K::Java:
        return 96;
    case K::VisualBasic:
        return 80;
    case K::C:
    case K::Cpp:
        return 93;
    case K::Xml:
        return 90;
    case K::ResourceScript:
        return 95;
    default:
        break;
    }
    return family == 1 ? 51 : -1;
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::FileType>;
