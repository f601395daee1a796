// Compiled only to carry the test targets' shared precompiled header on Qt (ui/TestUiHeaders.h).
#include "testing/ui/TestUiHeaders.h"
