#pragma once

// The headers most tests include, compiled once for every test target that has no precompiled
// header of its own: they take about half of a test's compile time. Among them are the runtime's
// records, fields, enums and token dictionaries, which a third to half of the test sources read.
// Qt stays out, since its macros (emit, signals, slots) would reach tests that never include it,
// and so do the test helpers, whose namespace olv::testing would hide ::testing from tests inside
// namespace olv.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Enum.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/FileSystem.h"
#include "platform/runtime/HashTable.h"
#include "platform/runtime/ObjectByteArray.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/ObjectProperties.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/runtime/RecordTypes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/TokenDictionary.h"
#include "platform/runtime/TokenizeObject.h"
#include "platform/runtime/Tokenizer.h"
#include "platform/runtime/Values.h"
