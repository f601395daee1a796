// Loading a target's tool lines into the option records and writing them back without edits:
// on every target of the samples and on 1,000 generated targets (switches from the readers'
// tables, unknown ones, values with blanks, quotes and commas), the same switches come back,
// apart from the normalisations listed in normalised(); a second round trip changes nothing,
// not even the order; and the "Custom options:" text, read back as the user's edit, gives the
// same switches as the ones it was made of.
#include "build/tests/BuildTestSupport.h"
#include "build/tests/OptionsTestSupport.h"
#include "build/tests/RoundTripSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>

namespace olv::build {
namespace {

using namespace testing::roundtrip;

// Proves that loading a target's tool lines into the option records and storing them unedited
// loses nothing, first on the sample workspace and then on generated targets. Both tests hand each
// target to checkRoundTrip(), which compares the switches before and after, repeats the trip, and
// repeats it with the custom texts touched. For the second test, Generator draws switch lists from
// tables of alternatives, makeLine() turns each list into a tool line, and four such lines make up
// one target. Classes must be registered before the generated targets are made.
TEST(SwitchReader, SampleTargetsComeBackAsTheyWere)
{
    testing::SampleWorkspace samples;
    int targets = 0;
    for (int p = 0; p < samples.workspace()->getProjectCount(); ++p) {
        BuildProject* project = samples.workspace()->getProjectAt(p);
        // The running total advances together with t, so it counts the targets of all projects
        // while t restarts for each one.
        for (int t = 0; t < project->getTargetCount(); ++t, ++targets) {
            BuildTarget& target = *project->getTargetAt(t);
            checkRoundTrip(target, toolchainKindOf(target), target.getName().str());
        }
    }
    // Without this lower bound the test would pass with nothing checked if the samples loaded no
    // projects or targets.
    EXPECT_GE(targets, 10);
}

// --- Generated targets --------------------------------------------------------------------

class Generator {
public:
    // One seeded engine feeds every draw, so a failing target turns up again on the next run of
    // the same build. The distributions, the shuffle and the order in which call arguments are
    // evaluated are left to the implementation, so another compiler or library may draw other
    // targets from the same seed. Adding or removing a draw changes all targets that follow.
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Gives 0 to n - 1, both ends included; n must be at least 1, since the distribution needs a
    // range that is not empty.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return pick(100) < percent; }
    template <class T>
    const T& any(const std::vector<T>& from)
    {
        // The result refers into the vector passed in, which must not be empty and must outlive
        // the use of the result.
        return from[static_cast<std::size_t>(pick(static_cast<int>(from.size())))];
    }
    std::string value()
    {
        // Texts that are hard to carry through a line and the custom text: blanks, a tab, quotes,
        // a comma, a leading dash or slash, a letter outside ASCII. None is empty, so a switch
        // without a value comes from the tables or from the coin toss for unknown switches. The
        // comma matters to normalised() too: d with "a,b" keeps its lower case name, while d with
        // "0x10" may become D.
        static const std::vector<std::string> values = {
            "Debug",    "..\\inc", "my dir\\x",  "say \"hi\"", "a,b",   "-dash", "/slash",
            "stdafx.h", "x y z",   "\"quoted\"", "0x10",       "VER=3", "é",     "tab\there"};
        return any(values);
    }

    // One switch of each family at most; lists and unknown switches any number of times.
    Switches line(const std::vector<std::vector<std::string>>& families,
                  const std::vector<std::string>& lists, bool bareWords)
    {
        Switches out;
        // Each family has a 30 percent chance to give one of its alternatives, so W3 and W4 from
        // the same family can't meet in one line.
        for (const std::vector<std::string>& family : families)
            if (chance(30)) {
                std::string name = any(family);
                std::string v;
                // An entry is split at its first equals sign: "stack=0x1000,0x100" gives stack
                // with 0x1000,0x100, "map=*" gives map with a random value, and plain "map" keeps
                // an empty one.
                if (const auto eq = name.find('='); eq != std::string::npos) {
                    v = name.substr(eq + 1);
                    name = name.substr(0, eq);
                    if (v == "*")
                        v = value();
                }
                out.emplace_back(name, v);
            }
        // Adds none to three list switches; the same name, even with the same value, may come up
        // more than once.
        for (int n = pick(4); n > 0; --n)
            out.emplace_back(any(lists), value());
        // Adds none to two more switches. The vector in the call is a temporary, but it lives
        // until the full statement ends, so the reference from any() still holds while the name is
        // copied.
        for (int n = pick(3); n > 0; --n)
            out.emplace_back(
                any(std::vector<std::string>{"Qunknown", "GZ", "Fo", "wd4996", "-language", "opt"}),
                chance(50) ? value() : std::string());
        // A word without switch is stored as a value with an empty name; only the linker line asks
        // for such words.
        if (bareWords)
            for (int n = pick(3); n > 0; --n)
                out.emplace_back("", value());
        // Mixing the families, lists and words keeps the records from relying on table order.
        // checkRoundTrip() therefore sorts both sides after the first trip, and compares exact
        // order only from then on.
        std::shuffle(out.begin(), out.end(), m_random);
        return out;
    }

private:
    std::mt19937 m_random;
};

// Builds a line straight from name and value pairs, without passing through project text, so
// quotes and blanks reach the records as drawn. LINK32 gets the link class; CPP, RSC and MTL share
// the other one. Both arms are converted to the same Ref type because a conditional expression
// needs one.
Ref<BuildParams> makeLine(const char* tool, const Switches& switches)
{
    Ref<BuildParams> line = std::string(tool) == "LINK32" ? Ref<BuildParams>(make<BuildLinkParams>())
                                                          : Ref<BuildParams>(make<BuildCppParams>());
    line->setHeader(tool, 1, false);
    for (const auto& [name, value] : switches)
        line->add(make<BuildParam>(String(name), String(value)).get());
    return line;
}

TEST(SwitchReader, GeneratedTargetsComeBackAsTheyWere)
{
    testing::registerClasses();
    Generator g(109);
    // For a Microsoft target normalised() expects W1, Zp8, GB, Gd and vd1 to vanish and FAsc to
    // return as FAcs. Odd members such as W5, MDx and Zp3 have no such rule and must come back as
    // written.
    const std::vector<std::vector<std::string>> compiler = {{"G3", "G4", "G5", "G6", "G7", "GB"},
                                                            {"Gd", "Gr", "Gz"},
                                                            {"W0", "W1", "W2", "W3", "W4", "W5"},
                                                            {"ML", "MT", "MD", "MLd", "MTd", "MDd", "MDx"},
                                                            {"Zd", "Z7", "Zi", "ZI"},
                                                            {"Od", "O1", "O2"},
                                                            {"Ob1", "Ob2", "Ob0"},
                                                            {"Zp1", "Zp2", "Zp4", "Zp8", "Zp16", "Zp3"},
                                                            {"YX=*", "Yu=*", "Yc=*", "Yc"},
                                                            {"FA", "FAc", "FAs", "FAcs", "FAsc"},
                                                            {"vd0", "vd1"},
                                                            {"nologo"},
                                                            {"c"},
                                                            {"u"},
                                                            {"X"},
                                                            {"WX"},
                                                            {"GX"},
                                                            {"GR"},
                                                            {"Gy"},
                                                            {"Gf"},
                                                            {"Gm"},
                                                            {"Gi"},
                                                            {"Za"},
                                                            {"FR", "FR=*"},
                                                            {"Fd=*"},
                                                            {"FD", "FD=*"},
                                                            {"Fp=*"},
                                                            {"Fa=*"},
                                                            {"Fm=*"},
                                                            {"Fr=*"},
                                                            {"Oa"},
                                                            {"Ow"},
                                                            {"Og"},
                                                            {"Oi"},
                                                            {"Op"},
                                                            {"Os"},
                                                            {"Ot"},
                                                            {"Oy"},
                                                            {"Ox"}};
    // The spellings differ on purpose: machine=x86 is expected to vanish from a Microsoft line,
    // but machine=I386 must stay. A bare nodefaultlib also makes nodefaultlib entries with a value
    // redundant, unless that value holds a comma.
    const std::vector<std::vector<std::string>> linker = {
        {"debug"},
        {"profile"},
        {"map", "map=*"},
        {"nologo"},
        {"dll", "vxd", "lib"},
        {"incremental=yes", "incremental=no"},
        {"out=*", "o=*"},
        {"base=0x400000"},
        {"entry=*"},
        {"machine=x86", "machine=arm", "machine=I386"},
        {"subsystem=console", "subsystem=windows", "subsystem=efi_rom", "subsystem=Windows"},
        {"stack=4096", "stack=0x1000,0x100", "stack=big", "stack=,5"},
        {"version=4,10", "version=4", "version=4,"},
        {"nodefaultlib"}};
    // Language numbers are compared as hexadecimal values, so 0x0407 is expected back as 0x407 if
    // the language table has it. That applies to l on Microsoft targets and to -language on GNU
    // ones.
    const std::vector<std::vector<std::string>> resources = {
        {"l=0x409", "l=0x40c", "l=0x0407", "l=0x809", "-language=0x419", "-language=0x409"},
        {"n"},
        {"v"},
        {"w"},
        {"x"}};
    // The spelling header is expected back as h on Microsoft targets; on GNU targets this line
    // must stay exactly as it was, order included.
    const std::vector<std::vector<std::string>> midl = {
        {"nologo"}, {"no_def_idir"}, {"mktyplib203"},     {"Oicf"},     {"Oif"},
        {"mac"},    {"win32"},       {"h=*", "header=*"}, {"cstub=*"},  {"sstub=*"},
        {"iid=*"},  {"proxy=*"},     {"tlb=*"},           {"dlldata=*"}};
    for (int i = 0; i < 1000; ++i) {
        // The kind is drawn here and passed on directly, so it doesn't depend on what the
        // generated lines look like.
        const int kind = g.chance(70) ? kToolchainMicrosoft : kToolchainGnu;
        auto target = make<BuildTarget>(String("T - Generated"));
        target->addProperty(makeLine("CPP", g.line(compiler, {"D", "I", "U"}, false)).get());
        target->addProperty(
            makeLine("LINK32", g.line(linker, {"nodefaultlib", "force", "libpath"}, true)).get());
        target->addProperty(
            makeLine("RSC", g.line(resources, {"D", "d", "I", "i", "U", "-include_dir"}, false)).get());
        target->addProperty(makeLine("MTL", g.line(midl, {"D", "I", "U", "d"}, false)).get());
        checkRoundTrip(*target, kind,
                       "target " + std::to_string(i) + (kind == 0 ? " (Microsoft)" : " (GNU)"));
        // The expectations don't end the test when they fail, so this stops at the first bad
        // target instead of repeating similar reports for up to 1,000 of them.
        if (HasFailure())
            break;
    }
}

} // namespace
} // namespace olv::build
