// Opening a file by path for the runtime's file classes: the descriptor and what fstat says
// of it, or ESystem "cannot open <path>" with the system's reason and nothing left open.
#pragma once

#include "String.h"

#include <sys/stat.h>

namespace olv {

int openFileAndStat(const String& path, int flags, struct stat& st);

} // namespace olv
