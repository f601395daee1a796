#include "executables/ExecutableDispatch.h"

#include "executables/ImageFileBytes.h"
#include "executables/ParserPE.h"

#include "resources/ParseRES.h"

#include <climits>
#include <exception>

namespace olv::executables {

namespace {

using workspace::FileKind;

bool isImageKind(FileKind kind)
{
    switch (kind) {
    case FileKind::Exe:
    case FileKind::Dll:
    case FileKind::Ocx:
    case FileKind::ControlPanel:
    case FileKind::Driver:
    case FileKind::Font:
        return true;
    default:
        return false;
    }
}

Ref<Object> parseResource(FileKind kind, const String& name, IByteArray* bytes)
{
    resources::ParseRES parser;
    parser.setSource(bytes);
    if (kind == FileKind::Cursor)
        return parser.parseCursorFile(name);
    if (kind == FileKind::Icon)
        return parser.parseIconFile(name);
    return parser.parseResFile(name);
}

// The readers of a file of no known kind, in the order they are tried. An error of one does
// not keep the next from trying; when none gives a tree, the first error is the answer. The
// bytes are a file's, so an image is read by its file offsets, as by its own kind.
Ref<Object> parseUnknown(const String& name, IByteArray* bytes)
{
    std::exception_ptr firstError;
    auto attempt = [&](auto read) -> Ref<Object> {
        try {
            return read();
        } catch (const EFormat&) {
            if (!firstError)
                firstError = std::current_exception();
            return nullptr;
        }
    };
    if (auto tree = attempt([&] { return Ref<Object>(ParserPE(bytes, false).parseImage(name)); }))
        return tree;
    if (auto tree = attempt([&] { return Ref<Object>(ParserPE(bytes, false).parseObjectFile(name)); }))
        return tree;
    if (auto tree = attempt([&] { return parseResource(FileKind::CompiledResource, name, bytes); }))
        return tree;
    if (auto tree = attempt([&] { return Ref<Object>(ParserPE(bytes, false).parseLibrary(name)); }))
        return tree;
    if (firstError)
        std::rethrow_exception(firstError);
    return nullptr;
}

// An image file that can be read by position is read where its tree looks (its debug
// sections, often most of it, only when asked for); none for other bytes.
Ref<IByteArray> imageReadByPosition(IByteArray* bytes)
{
    Ref<IPositionedRead> file = queryInterface<IPositionedRead>(static_cast<Interface*>(bytes));
    const std::int64_t length = file ? file->getLength() : -1;
    if (length <= 0 || length > INT_MAX)
        return nullptr;
    return make<ImageFileBytes>(file, static_cast<std::uint32_t>(length));
}

} // namespace

Ref<Object> parseExecutableBytes(FileKind kind, const String& name, IByteArray* bytes)
{
    if (!bytes)
        return nullptr;
    if (isImageKind(kind))
        if (Ref<IByteArray> image = imageReadByPosition(bytes))
            return ParserPE(image.get(), false).parseImage(name);
    if (bytes->getSize() <= 0)
        return nullptr;
    if (isImageKind(kind))
        return ParserPE(bytes, false).parseImage(name);
    switch (kind) {
    case FileKind::ObjectFile:
        return ParserPE(bytes, false).parseObjectFile(name);
    case FileKind::Library:
        return ParserPE(bytes, false).parseLibrary(name);
    case FileKind::DebugFile:
        return ParserPE(bytes, false).parseDbgFile(name);
    case FileKind::CompiledResource:
    case FileKind::Cursor:
    case FileKind::Icon:
        return parseResource(kind, name, bytes);
    case FileKind::Unknown:
        return parseUnknown(name, bytes);
    default:
        return nullptr;
    }
}

} // namespace olv::executables
