// Compiled only to carry the test targets' shared precompiled header (TestHeaders.h).
#include "testing/TestHeaders.h"
