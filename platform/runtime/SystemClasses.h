// Registers the classes of the runtime's system services: threads, processes, the file
// system, file streams and memory files.
#pragma once

namespace olv {
void registerSystemClasses();
}
