/*
 * Unpacks the class file embedded in the program as a byte array into a folder the caller chooses,
 * from where a JVM can load it by its class name.
 */
#include "build/java/AppletHost.h"

#include "platform/runtime/FileSystem.h"
#include "platform/runtime/Path.h"

#include <cstddef>
#include <cstdint>

namespace olv::build {

namespace detail {
extern const std::uint8_t kAppletHostClass[];
extern const std::size_t kAppletHostClassSize;
} // namespace detail

void writeAppletHost(const String& folder)
{
    const Ref<OutputStream> out =
        globalFileSystem().openOutputStream(Path::merge(folder, "AppletHost.class"));
    out->write(detail::kAppletHostClass, static_cast<int>(detail::kAppletHostClassSize));
    out->close();
}

} // namespace olv::build
