// Hostile tool lines through the option records: 100,000 switches, empty names, values of 1 MB,
// control bytes and random custom texts load and write back without a crash, and a second
// round trip changes nothing.
#include "build/tests/OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace olv::build {
namespace {

std::vector<std::pair<std::string, std::string>> switchesOf(const BuildTarget& target, const char* tool)
{
    std::vector<std::pair<std::string, std::string>> out;
    const BuildParams* line = getToolLine(target, tool);
    for (int i = 0; line && i < line->getParamCount(); ++i)
        out.emplace_back(line->getParamAt(i)->getName().str(), line->getParamAt(i)->getValue().str());
    return out;
}

Ref<BuildTarget> targetWith(const std::function<void(BuildParams&)>& fill)
{
    auto target = make<BuildTarget>(String("H - Hostile"));
    for (const char* tool : {"CPP", "LINK32", "RSC", "MTL"}) {
        auto line = make<BuildCppParams>(tool);
        line->setHeader(tool, 1, false);
        fill(*line);
        target->addProperty(line.get());
    }
    return target;
}

TEST(CppOptionsHostile, HugeAndDamagedLinesComeBackWhole)
{
    testing::registerClasses();
    const Ref<BuildTarget> target = targetWith([](BuildParams& line) {
        for (int i = 0; i < 100000; ++i)
            line.add(make<BuildParam>(i % 4 == 0 ? String() : String("W") + String::valueOf(i % 7),
                                      i % 3 == 0 ? String("v\x01,\x7f\"") : String())
                         .get());
        line.add(make<BuildParam>(String("D"), String(std::string(1 << 20, 'x'))).get());
        line.add(make<BuildParam>(String("machine"), String(std::string(1 << 20, 'm'))).get());
        line.add(make<BuildParam>(String(std::string("\x1b\t\r\n\0", 5)), String("\x02")).get());
    });
    for (const int kind : {kToolchainMicrosoft, kToolchainGnu}) {
        CppTargetOptions(target.get(), kind).store();
        const auto once = switchesOf(*target, "CPP");
        EXPECT_GE(once.size(), 100000u / 4);
        CppTargetOptions(target.get(), kind).store();
        EXPECT_TRUE(switchesOf(*target, "CPP") == once) << "a second round trip changes nothing";
    }
}

TEST(CppOptionsHostile, RandomCustomTextsAreReadAsSwitches)
{
    testing::registerClasses();
    std::mt19937 random(1090);
    const std::string alphabet = "-/\" \t\r\nabcDIUW0123,:=\\\x01\xff";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = std::uniform_int_distribution<int>(0, 80)(random);
        for (int i = 0; i < length; ++i)
            text += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        CppCompileOptions options;
        options.m_strCustomOptions = String(text);
        auto line = make<BuildCppParams>("CPP");
        options.emitCompileSwitches(*line);
        const Ref<BuildTarget> target = targetWith([&](BuildParams& out) { out.addAll(line->getParams()); });
        CppTargetOptions(target.get(), round % 2).store();
        const auto once = switchesOf(*target, "CPP");
        CppTargetOptions(target.get(), round % 2).store();
        ASSERT_TRUE(switchesOf(*target, "CPP") == once) << text;
    }
}

} // namespace
} // namespace olv::build
