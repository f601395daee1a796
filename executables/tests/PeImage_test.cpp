#include "executables/ParserPE.h"
#include <gtest/gtest.h>
TEST(PeImage, Builds) {}
