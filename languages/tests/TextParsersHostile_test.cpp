// Hostile input for the resource-script, INI, project-file and plain-text parsers.
#include "languages/tests/TextParse.h"

#include <gtest/gtest.h>

int placeholder_hostile;
