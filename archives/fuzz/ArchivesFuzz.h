// What every archive fuzz target does first: the classes the readers create by name, and a
// silent archive log.
#pragma once

#include "archives/ArchiveLog.h"
#include "archives/ArchivesClasses.h"

#include "binformats/BinformatsClasses.h"
#include "workspace/WorkspaceClasses.h"

#include "platform/runtime/RuntimeClasses.h"

namespace olv::archives {

inline void setUpArchivesFuzz()
{
    static const bool ready = [] {
        registerRuntimeClasses();
        workspace::registerWorkspaceClasses();
        binformats::registerBinformatsClasses();
        registerArchivesClasses();
        setArchiveLogSink([](const String&) {});
        return true;
    }();
    (void)ready;
}

} // namespace olv::archives
