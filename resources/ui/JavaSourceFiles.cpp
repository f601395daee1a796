/*
 * Turns text and file names into Java identifiers and puts generated Java source on disk.
 * Generated text is first gathered in a memory stream and then handed over whole to the file
 * write, so a generator that throws midway leaves the target untouched. The fixed layout class
 * takes the same path, from bytes linked into the program.
 */
#include "resources/ui/JavaSourceFiles.h"

#include "codemodel/FormaterJava.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Path.h"
#include "platform/runtime/Throwable.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

namespace olv::resources {

namespace detail {
extern const std::uint8_t kFixedDialogLayoutJava[];
extern const std::size_t kFixedDialogLayoutJavaSize;
} // namespace detail

namespace {

bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

} // namespace

String javaIdentifier(const String& text)
{
    std::string name;
    for (const char c : text.str()) {
        // A character beyond ASCII spans several bytes: one '_' stands for it.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80)
            continue;
        name += isIdentifierChar(c) ? c : '_';
    }
    // Comes before the reserved-word check because empty text turns into "_" here and must still
    // pass that check.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        name.insert(name.begin(), '_');
    // "_" alone is reserved since Java 9.
    if (codemodel::isJavaReservedWord(name))
        name += '_';
    return String(name);
}

void writeBlankLine(codemodel::CodeWriter& writer)
{
    // setIndent hands back the level it replaces, and restoring it keeps the caller's indentation
    // for the next line.
    const int level = writer.setIndent(0);
    writer.newLine();
    writer.setIndent(level);
}

String javaClassName(const String& path)
{
    return javaIdentifier(Path::getName(path));
}

bool writeJavaFile(const String& path, const std::function<void(OutputStream*)>& write, String* error)
{
    try {
        const Ref<ByteArrayStream> stream = newByteArrayStream(4096);
        write(stream.get());
        writeFileAtomically(path, stream->bytes());
        return true;
    } catch (const Throwable& e) {
        if (error)
            *error = "cannot save " + path + ": " + e.getMessage();
        return false;
    } catch (const std::bad_alloc&) {
        // Out of memory is not a Throwable here, so it needs a handler of its own to be reported
        // as false.
        if (error)
            *error = "cannot save " + path + ": out of memory";
        return false;
    }
}

String fixedDialogLayoutSource()
{
    return String(std::string_view(reinterpret_cast<const char*>(detail::kFixedDialogLayoutJava),
                                   detail::kFixedDialogLayoutJavaSize));
}

bool writeFixedDialogLayoutBeside(const String& path, String* error)
{
    const String folder = Path::getPath(path);
    const String beside =
        folder.isEmpty() ? String(kFixedDialogLayoutFile) : folder + "/" + kFixedDialogLayoutFile;
    // With an error_code the check does not throw. If it fails it answers false, and the write
    // below then reports its own failure.
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::path(beside.str()), ignored))
        return true;
    return writeJavaFile(
        beside,
        [](OutputStream* out) {
            const String source = fixedDialogLayoutSource();
            out->write(source.str().data(), 0, source.length());
        },
        error);
}

} // namespace olv::resources
