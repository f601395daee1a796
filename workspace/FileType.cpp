/*
 * Turns a file's extension into a shared FileType record that carries its kind, text or binary
 * flag and family. The records are built once from a constant table and held by one static Table,
 * which every lookup goes through, so callers receive borrowed pointers to the same objects. A
 * lookup by file picks a fixed row for web locations and otherwise lower-cases the extension and
 * searches the hash table. Whatever the search does not find ends at one default record. Icons are
 * not stored in the table but worked out from a record's kind, flag and family.
 */
#include "workspace/FileType.h"

#include "workspace/DataFile.h"

#include "platform/runtime/HashTable.h"
#include "platform/runtime/Path.h"

#include <vector>

namespace olv::workspace {

namespace {

// Several extensions may share a kind, as "tif" and "tiff" share 44, so a kind does not lead back
// to one extension. Only "plg" and "clw" set excluded.
struct Row {
    const char* extension;
    int kind;
    bool text;
    int family;
    bool excluded;
};

constexpr bool T = true;
constexpr bool B = false;

// The extension table: row number, extension, file-kind id, text or binary, family. ".c" files
// take the C kind (2), so that they are tokenized and parsed as C, not C++. ".cob", the
// default of the free COBOL compilers, comes last so that the rows before keep their numbers.
constexpr Row kRows[] = {
    {"olv", 1, T, 1, false},   {"c", 2, T, 1, false},     {"cpp", 3, T, 1, false},
    {"h", 3, T, 1, false},     {"inl", 3, T, 1, false},   {"hpp", 3, T, 1, false},
    {"java", 5, T, 1, false},  {"cs", 8, T, 1, false},    {"csharp", 8, T, 1, false},
    {"idl", 15, T, 1, false},  {"odl", 15, T, 1, false},  {"cbl", 10, T, 1, false},
    {"cpy", 10, T, 1, false},  {"sqb", 10, T, 1, false},  {"bas", 9, T, 1, false},
    {"frm", 9, T, 1, false},   {"cls", 9, T, 1, false},   {"ctl", 9, T, 1, false},
    {"dsr", 9, T, 1, false},   {"vbp", 14, T, 8, false},  {"vbg", 14, T, 8, false},
    {"vbw", 14, T, 8, false},  {"dsw", 12, T, 2, false},  {"dsp", 13, T, 2, false},
    {"def", 15, T, 2, false},  {"mak", 15, T, 2, false},  {"csproj", 20, T, 2, false},
    {"resx", 20, T, 2, false}, {"aspx", 19, T, 2, false}, {"olvproj", 63, B, 2, false},
    {"src", 63, B, 8, false},  {"plg", 20, T, 8, true},   {"clw", 16, T, 8, true},
    {"rc", 4, T, 2, false},    {"rc2", 4, T, 2, false},   {"html", 19, T, 8, false},
    {"htm", 19, T, 8, false},  {"xml", 20, T, 8, false},  {"dtd", 21, T, 1, false},
    {"ent", 22, T, 1, false},  {"xsl", 23, T, 1, false},  {"css", 24, T, 1, false},
    {"mail", 25, T, 8, false}, {"exe", 26, B, 3, false},  {"dll", 27, B, 3, false},
    {"ocx", 28, B, 3, false},  {"cpl", 33, B, 3, false},  {"drv", 34, B, 3, false},
    {"fon", 35, B, 4, false},  {"obj", 29, B, 3, false},  {"lib", 30, B, 3, false},
    {"res", 37, B, 3, false},  {"cur", 38, B, 4, false},  {"ico", 39, B, 4, false},
    {"dbg", 31, B, 3, false},  {"tlb", 32, B, 3, false},  {"class", 6, B, 3, false},
    {"ini", 16, T, 8, false},  {"inf", 16, T, 8, false},  {"log", 17, T, 8, false},
    {"bmp", 42, B, 4, false},  {"gif", 41, B, 4, false},  {"jpg", 40, B, 4, false},
    {"jpeg", 40, B, 4, false}, {"png", 43, B, 4, false},  {"tif", 44, B, 4, false},
    {"tiff", 44, B, 4, false}, {"psd", 45, B, 4, false},  {"wav", 46, B, 6, false},
    {"avi", 47, B, 5, false},  {"doc", 54, B, 8, false},  {"dot", 54, B, 8, false},
    {"xls", 55, B, 8, false},  {"stg", 56, B, 8, false},  {"ssh", 57, B, 8, false},
    {"sig", 58, B, 6, false},  {"txt", 15, T, 8, false},  {"rtf", 48, T, 8, false},
    {"pdf", 49, B, 8, false},  {"ps", 50, T, 8, false},   {"zip", 51, B, 7, false},
    {"jar", 52, B, 7, false},  {"cab", 53, B, 7, false},  {"gz", 59, B, 7, false},
    {"tar", 60, B, 7, false},  {"mdb", 62, B, 9, false},  {"sql", 18, T, 8, false},
    {"dbx", 61, B, 9, false},  {"cob", 10, T, 1, false},
};
// get() and kHtmlRow address rows by position, so a new row belongs at the end, with this count
// raised; one put in before "html" would shift row 35 to another type.
static_assert(std::size(kRows) == 89);

// Files of a web location are pages: they take the "html" row.
constexpr int kHtmlRow = 35;

struct Table {
    std::vector<Ref<FileType>> rows;
    HashTableString byExtension{1009};
    Ref<FileType> defaultRecord;

    Table()
    {
        // The vector follows the order of kRows, which makes its index the row number. The same
        // object is entered under its extension, so both ways of looking up a type answer the same
        // record.
        for (const Row& r : kRows) {
            auto type = make<FileType>(r.extension, r.kind, r.text, r.family, r.excluded);
            rows.push_back(type);
            byExtension.put(r.extension, type);
        }
        // Held outside both collections: getCount() does not count this record and get() cannot
        // answer it.
        defaultRecord = make<FileType>("", FileType::kDefaultKind, false, 0);
    }
};

// Filled on the first lookup from any thread; read-only afterwards.
const Table& table()
{
    // The language runs this initialization once even when several threads arrive together. The
    // table owns the records for the rest of the process, so callers must not release the pointers
    // they get.
    static const Table t;
    return t;
}

} // namespace

FileType::FileType(String extension, int kind, bool text, int family, bool excluded)
    : m_strExtension(std::move(extension)), m_nKind(static_cast<std::uint8_t>(kind)), m_bText(text),
      m_bBinary(!text), m_bExcluded(excluded), m_nFamily(static_cast<std::uint8_t>(family))
{}

FileType* FileType::getDefault()
{
    return table().defaultRecord.get();
}

FileType* FileType::forExtension(const String& extension)
{
    // The match is exact: "cpp" finds its row, while "CPP" falls through to the default record.
    // Callers with a raw file name must lower-case the extension first, as forObject() does.
    if (auto* type = static_cast<FileType*>(table().byExtension.get(extension)))
        return type;
    return getDefault();
}

FileType* FileType::get(int row)
{
    const auto& rows = table().rows;
    // Valid rows are 0 to 88. Unlike forExtension(), a miss here is null, not the default record.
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
    // The location decides before the name does, so "logo.gif" under such a directory is still
    // given the HTML row.
    if (file.getDirectory().startsWith("http://"))
        return get(kHtmlRow);
    // "Report.HTM" becomes "htm" and gets kind 19; a name without an extension skips the search.
    const String extension = Path::getExtension(file.getFileName()).toLowerCase();
    return extension.isEmpty() ? getDefault() : forExtension(extension);
}

int FileType::categoryOf(const DataFile& file)
{
    return forObject(file)->getKind();
}

int FileType::getIconIndex(const FileType* type)
{
    if (!type)
        return -1;
    const int kind = type->m_nKind;
    const int family = type->m_nFamily;
    // The kind is tried before the family, so single types can differ from the icon of their
    // group: "xls" gets 56 by its kind, while "zip" matches no case and gets 75 through family 7.
    if (type->m_bBinary) {
        switch (kind) {
        case 55:
            return 56;
        case 54:
            return 54;
        case 49:
            return 57;
        case 26:
            return 74;
        case 27:
            return 73;
        case 62:
            return 55;
        case 6:
            return 97;
        case 63:
            return 50;
        }
        if (family == 7)
            return 75;
        // Within family 4, "psd" (45) gets 58 and "jpg" (40) gets 78; the rest, such as "png",
        // share 76.
        if (family == 4)
            return kind == 45 ? 58 : kind == 40 ? 78 : 76;
        if (family == 5 || family == 6)
            return 53;
        return -1;
    }
    switch (kind) {
    case 19:
        return 52;
    case 12:
    case 13:
        return 50;
    case 5:
        return 96;
    case 9:
        return 80;
    case 2:
    case 3:
        return 93;
    case 20:
        return 90;
    case 4:
        return 95;
    }
    // Text types without a case of their own share 51 if they are in family 1, as "cbl" is;
    // others, such as "txt" in family 8, leave the icon to the caller.
    return family == 1 ? 51 : -1;
}

} // namespace olv::workspace

template class olv::ClassRecord<olv::workspace::FileType>;
