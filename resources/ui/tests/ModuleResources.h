// A code module of the test process whose resources are those of a .res file, so that forms
// are built from template ids as the program builds its own. The module stays registered
// until the process ends, as the program's module does.
#pragma once

#include "platform/os/ResourceFile.h"
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/ModuleRegistry.h"

#include <memory>
#include <vector>

namespace olv::resources::testing {

inline CodeModule& resourceModule(std::vector<std::uint8_t> res)
{
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(res));
    auto file = std::make_shared<const os::ResourceFile>(*bytes);
    auto* module = new CodeModule("test resources");
    module->init();
    module->setResourceProvider([bytes, file](int type, int id, int language) -> SharedBytes {
        if (type < 0 || type > 0xFFFF || id < 0 || id > 0xFFFF || language < 0 || language > 0xFFFF)
            return nullptr;
        const os::ResourceEntry* entry =
            file->find(static_cast<std::uint16_t>(type), static_cast<std::uint16_t>(id),
                       static_cast<std::uint16_t>(language));
        if (!entry)
            return nullptr;
        return std::make_shared<const std::vector<std::uint8_t>>(entry->data.begin(), entry->data.end());
    });
    globalModuleRegistry().registerModule(*module);
    return *module;
}

} // namespace olv::resources::testing
