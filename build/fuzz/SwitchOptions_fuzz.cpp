// libFuzzer entry: reads the input as the "Custom options:" text into switches, makes them the
// compiler, linker, resource and interface lines of a target, and loads and writes the records
// back for both toolchain kinds. Nothing crashes; a second round trip changes nothing; and the
// text made of switches whose names hold no blank or quote reads back as the same switches.
#include "build/BuildClasses.h"
#include "build/CppOptions.h"
#include "build/SettingsCppCompiler.h"

#include "platform/runtime/RuntimeClasses.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace olv;
using namespace olv::build;

using Switches = std::vector<std::pair<std::string, std::string>>;

Switches switchesOf(const BuildParams* line)
{
    Switches out;
    for (int i = 0; line && i < line->getParamCount(); ++i)
        out.emplace_back(line->getParamAt(i)->getName().str(), line->getParamAt(i)->getValue().str());
    return out;
}

std::vector<Switches> linesOf(const BuildTarget& target)
{
    std::vector<Switches> out;
    for (const char* tool : {"CPP", "LINK32", "RSC", "MTL"})
        out.push_back(switchesOf(getToolLine(target, tool)));
    return out;
}

bool representable(const Switches& switches)
{
    for (const auto& [name, value] : switches)
        if (name.find_first_of(" \t\r\n\"") != std::string::npos)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = [] {
        registerRuntimeClasses();
        registerBuildClasses();
        registerToolchainClasses();
        return true;
    }();
    (void)registered;
    const String text(std::string(reinterpret_cast<const char*>(data), size));
    auto parsed = make<BuildCppParams>("CPP");
    addCustomSwitches(text, *parsed);

    const Switches read = switchesOf(parsed.get());
    if (representable(read) && parsed->getParams()) {
        auto again = make<BuildCppParams>("CPP");
        addCustomSwitches(customOptionsText(*parsed->getParams()), *again);
        if (switchesOf(again.get()) != read)
            std::abort();
    }

    for (const int kind : {kToolchainMicrosoft, kToolchainGnu}) {
        auto target = make<BuildTarget>(String("F - Fuzz"));
        for (const char* tool : {"CPP", "LINK32", "RSC", "MTL"}) {
            auto line = make<BuildCppParams>(tool);
            line->setHeader(tool, 1, false);
            line->addAll(parsed->getParams());
            target->addProperty(line.get());
        }
        CppTargetOptions(target.get(), kind).store();
        const std::vector<Switches> once = linesOf(*target);
        CppTargetOptions(target.get(), kind).store();
        if (linesOf(*target) != once)
            std::abort();
    }
    return 0;
}
