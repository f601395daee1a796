// The program's own resources (menus, dialog templates, bitmaps, strings): compiled from
// resources/Program.rc by the cross resource compiler at build time and embedded in the
// program as the bytes of a .res file.
#pragma once

#include "platform/os/ResourceFile.h"
#include "platform/runtime/CodeModule.h"

#include <optional>
#include <span>

namespace olv::os {

// The embedded .res file, exactly as the resource compiler wrote it.
std::span<const std::uint8_t> programResourceBytes();
const ResourceFile& programResources();

// The bytes of one of the program's resources, by type, number and language, or none
// (what FindResourceEx and LoadResource give on Windows). The language falls back as
// ResourceFile::find says.
std::optional<std::span<const std::uint8_t>> findResource(std::uint16_t type, std::uint16_t id,
                                                          std::uint16_t language = kLanguageNeutral);

// Makes the embedded resources those of a code module (the program's own), so that
// CodeModule::findResource and loadString read them.
void installProgramResources(CodeModule& module);

} // namespace olv::os
