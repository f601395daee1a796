#include "native/ObjectExe.h"

// The class records of the classes ObjectExe.h declares, compiled here once.
template class olv::ClassRecord<olv::native::ObjectExe>;
