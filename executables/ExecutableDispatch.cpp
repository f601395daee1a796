#include "executables/ExecutableDispatch.h"

#include "executables/ParserPE.h"

#include "resources/ParseRES.h"

#include <exception>

namespace olv::executables {

namespace {

bool isImageKind(int kind)
{
    return (kind >= 26 && kind <= 28) || (kind >= 33 && kind <= 35);
}

Ref<Object> parseResource(int kind, const String& name, IByteArray* bytes)
{
    resources::ParseRES parser;
    parser.setSource(bytes);
    if (kind == 38)
        return parser.parseCursorFile(name);
    if (kind == 39)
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
    if (auto tree = attempt([&] { return parseResource(37, name, bytes); }))
        return tree;
    if (auto tree = attempt([&] { return Ref<Object>(ParserPE(bytes, false).parseLibrary(name)); }))
        return tree;
    if (firstError)
        std::rethrow_exception(firstError);
    return nullptr;
}

} // namespace

Ref<Object> parseExecutableBytes(int kind, const String& name, IByteArray* bytes)
{
    if (!bytes || bytes->getSize() <= 0)
        return nullptr;
    if (isImageKind(kind))
        return ParserPE(bytes, false).parseImage(name);
    switch (kind) {
    case 29:
        return ParserPE(bytes, false).parseObjectFile(name);
    case 30:
        return ParserPE(bytes, false).parseLibrary(name);
    case 31:
        return ParserPE(bytes, false).parseDbgFile(name);
    case 37:
    case 38:
    case 39:
        return parseResource(kind, name, bytes);
    case kDefaultFileKind:
        return parseUnknown(name, bytes);
    default:
        return nullptr;
    }
}

} // namespace olv::executables
