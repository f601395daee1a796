// The file kinds: the small number the extension table (FileType.cpp) gives each file type, by
// which the file actions choose a file's tokenizer, parser, reader, formatter and viewer. Saved
// records hold the numbers (an ObjectDefinition's kind), so an enumerator never changes its
// value; 7, 11 and 36 have no file type. The extensions of each kind are the table's.
#pragma once

#include <cstdint>

namespace olv::workspace {

enum class FileKind : std::uint8_t {
    None = 0, // no file type at all
    Olvani = 1,
    C = 2,
    Cpp = 3,
    ResourceScript = 4,
    Java = 5,
    ClassFile = 6,
    CSharp = 8,
    VisualBasic = 9,
    Cobol = 10,
    DspWorkspace = 12,
    DspProject = 13,
    VbProject = 14,
    Text = 15,
    Ini = 16,
    WebLog = 17,
    Sql = 18,
    Html = 19,
    Xml = 20,
    Dtd = 21,
    Entity = 22,
    Xsl = 23,
    Css = 24,
    Mail = 25,
    Exe = 26,
    Dll = 27,
    Ocx = 28,
    ObjectFile = 29,
    Library = 30,
    DebugFile = 31,
    TypeLibrary = 32,
    ControlPanel = 33,
    Driver = 34,
    Font = 35,
    CompiledResource = 37,
    Cursor = 38,
    Icon = 39,
    Jpeg = 40,
    Gif = 41,
    Bmp = 42,
    Png = 43,
    Tiff = 44,
    Psd = 45,
    Wav = 46,
    Avi = 47,
    Rtf = 48,
    Pdf = 49,
    PostScript = 50,
    Zip = 51,
    Jar = 52,
    Cab = 53,
    Doc = 54,
    Xls = 55,
    Stg = 56,
    Ssh = 57,
    Sig = 58,
    Gzip = 59,
    Tar = 60,
    Dbx = 61,
    Mdb = 62,
    Workspace = 63, // workspaces (.src) and projects (.olvproj)
    Unknown = 64,   // the default record's: an extension the table does not hold, or none
};

// The kind's number, as saved records and the extension table's tests hold it.
constexpr int kindId(FileKind kind)
{
    return static_cast<int>(kind);
}

} // namespace olv::workspace
