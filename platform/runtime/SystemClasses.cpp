/*
 * Registers Thread directly and leaves each other group of classes to its own registration
 * function.
 */
#include "SystemClasses.h"

#include "FileSystem.h"
#include "MemoryFile.h"
#include "Process.h"
#include "Thread.h"

namespace olv {

void registerSystemClasses()
{
    registerClass<Thread>();
    registerProcessClasses();
    registerFileSystemClasses();
    registerMemoryFileClasses();
}

} // namespace olv
