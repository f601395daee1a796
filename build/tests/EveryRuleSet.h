// Reads bytes as a tool's output with every rule set, as compile and as link output, for the
// hostile tests and the fuzz target of the output parsers.
#pragma once

#include "build/CppOutput.h"

#include "platform/runtime/Streams.h"

#include <functional>
#include <memory>

namespace olv::build::testing {

// Calls `check` with each parser after its reading and the log it filled.
inline void
readWithEveryRuleSet(const std::uint8_t* data, std::size_t size,
                     const std::function<void(const CppOutputParser&, const app::ProjectLog&, int)>& check)
{
    for (const bool gnu : {false, true})
        for (const bool compile : {false, true}) {
            const auto log = make<app::ProjectLog>();
            app::LogWriter writer(log.get());
            std::unique_ptr<CppOutputParser> parser;
            if (gnu)
                parser = std::make_unique<GnuCppOutputParser>();
            else
                parser = std::make_unique<MsCppOutputParser>();
            parser->setWorkingFolder("/w");
            MemoryInputStream in(std::vector<std::uint8_t>(data, data + size));
            const int count = parser->parseOutput(&in, writer, compile);
            check(*parser, *log, count);
        }
}

} // namespace olv::build::testing
