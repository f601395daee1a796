/*
 * Names the pane record's one stored field and settles the source control switch from command line
 * and record.
 */
#include "app/HarboPaneSettings.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"

namespace olv::app {

void HarboPaneSettings::declareFields(ObjectFields& fields)
{
    fields.addByte("m_bSourceControl", &HarboPaneSettings::m_bSourceControl);
}

bool readSourceControlSwitch(std::optional<bool> commandLine)
{
    if (commandLine)
        return *commandLine;
    const Ref<HarboPaneSettings> record = globalModuleRegistry().findRecord<HarboPaneSettings>();
    // A missing record means on; in a present one any nonzero byte counts as on.
    return !record || record->m_bSourceControl != 0;
}

} // namespace olv::app

template class olv::ClassRecord<olv::app::HarboPaneSettings>;
