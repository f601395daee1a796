/*
 * Serves the embedded resource bytes: they are parsed into one ResourceFile, findResource searches
 * it, and the provider set on a module passes its lookups to findResource.
 */
#include "platform/os/ProgramResources.h"

namespace olv::os {

namespace detail {
// Generated at build time from the compiled resource file (see resources/Resources.cmake).
extern const std::uint8_t kProgramResources[];
extern const std::size_t kProgramResourcesSize;
} // namespace detail

std::span<const std::uint8_t> programResourceBytes()
{
    return {detail::kProgramResources, detail::kProgramResourcesSize};
}

const ResourceFile& programResources()
{
    // Parsed on the first call and kept until the program ends, so the spans findResource hands
    // out stay valid.
    static const ResourceFile file(programResourceBytes());
    return file;
}

std::optional<std::span<const std::uint8_t>> findResource(std::uint16_t type, std::uint16_t id,
                                                          std::uint16_t language)
{
    if (const ResourceEntry* e = programResources().find(type, id, language))
        return e->data;
    return std::nullopt;
}

void installProgramResources(CodeModule& module)
{
    module.setResourceProvider([](int type, int id, int language) -> SharedBytes {
        // Checked before narrowing: 0x10002 would otherwise turn into 2 and find another resource.
        if (type < 0 || type > 0xFFFF || id < 0 || id > 0xFFFF || language < 0 || language > 0xFFFF)
            return nullptr;
        const auto bytes = findResource(static_cast<std::uint16_t>(type), static_cast<std::uint16_t>(id),
                                        static_cast<std::uint16_t>(language));
        if (!bytes)
            return nullptr;
        // The caller gets shared ownership, so the bytes are copied out of the span.
        return std::make_shared<const std::vector<std::uint8_t>>(bytes->begin(), bytes->end());
    });
}

} // namespace olv::os
