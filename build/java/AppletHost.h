// The program's own applet host (host/AppletHost.java, compiled at build time and carried by
// the program), which "run" starts on a page where the JDK has no applet viewer.
#pragma once

#include "platform/runtime/String.h"

namespace olv::build {

// Writes AppletHost.class into the folder, which then is the host's class path. Throws ESystem.
void writeAppletHost(const String& folder);

} // namespace olv::build
