// The workspace pane's settings record: whether the archive side of source control is on (the
// "Archives" tab, the "User" and "Servers" settings pages and the binding of the workspace
// root to its server). Kept by the module registry; on when there is no record.
#pragma once

#include "platform/runtime/DataObject.h"

#include <cstdint>
#include <optional>

namespace olv::app {

class HarboPaneSettings : public Extends<HarboPaneSettings, DataObject> {
public:
    static constexpr const char* s_className = "HarboPaneSettings";
    static void declareFields(ObjectFields& fields);

    std::uint8_t m_bSourceControl = 1;
};

// Whether source control is on for this run: the command line's choice (--source-control,
// --no-source-control) when it made one, else the record's, else on.
bool readSourceControlSwitch(std::optional<bool> commandLine);

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::HarboPaneSettings>;
