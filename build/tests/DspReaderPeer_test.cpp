// The project reader beside awk: the source files and configuration names the reader finds
// are those awk takes from the "SOURCE=" and "!IF "$(CFG)" ==" lines of the same files, for
// the samples and for generated projects of 1 to 5,000 files in random groups and
// configurations. awk's lines are the file's own: quotes around a source path are dropped,
// as the reader drops them. The same holds for those projects saved again as project files
// after edits, whose files and configurations are the edited project's.
#include "build/tests/DspTestSupport.h"

#include "build/DspWriter.h"
#include "build/SettingsCppCompiler.h"

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace olv::build {
namespace {

// Source paths: the rest of each "SOURCE=" line, one pair of quotes around it dropped.
const char* const kSourcesProgram = R"awk(
/^SOURCE=/ { sub(/^SOURCE=/, ""); sub(/\r$/, ""); sub(/^"/, ""); sub(/"$/, ""); print })awk";
// Configuration names: the last quoted text of each "!IF" or "!ELSEIF" line on "$(CFG)".
const char* const kConfigsProgram = R"awk(
/^!(ELSE)?IF +"\$\(CFG\)" +== +"/ { sub(/\r$/, ""); sub(/ +$/, ""); sub(/"$/, ""); sub(/^.*== +"/, ""); print })awk";

std::vector<std::string> awkLines(const char* program, const String& file)
{
    const ::olv::testing::PeerResult result = ::olv::testing::runPeer({"awk", program, file.str()});
    std::vector<std::string> lines;
    std::istringstream in(result.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The reader's source files and configuration names, in the order of their lines in the file.
struct Found {
    std::vector<std::string> files;
    std::vector<std::string> configs;
};

void collect(const Object* node, std::vector<std::pair<int, std::string>>& files,
             std::vector<std::pair<int, std::string>>& configs)
{
    const auto* block = dynamic_cast<const codemodel::ObjectBlock*>(node);
    if (!block)
        return;
    if (const auto* file = dynamic_cast<const BuildSourceFile*>(node))
        files.emplace_back(file->getLineFirst(), file->getName().str());
    if (const auto* target = dynamic_cast<const BuildTarget*>(node))
        configs.emplace_back(target->getLineFirst(), target->getName().str());
    if (const auto* project = dynamic_cast<const BuildProject*>(node)) {
        for (const Ref<Object>& t : project->getTargets()->items())
            collect(t.get(), files, configs);
        for (const Ref<Object>& g : project->getGroups()->items())
            collect(g.get(), files, configs);
    }
    for (int i = 0; i < block->getChildCount(); ++i)
        collect(block->getChild(i), files, configs);
    if (const auto* group = dynamic_cast<const BuildGroup*>(node))
        if (group->getFiles())
            for (const Ref<Object>& f : group->getFiles()->items())
                collect(f.get(), files, configs);
}

Found readerFinds(const std::string& text)
{
    const Ref<BuildProject> project = testing::readProject(text);
    std::vector<std::pair<int, std::string>> files, configs;
    collect(project.get(), files, configs);
    std::stable_sort(files.begin(), files.end());
    std::stable_sort(configs.begin(), configs.end());
    Found found;
    for (auto& f : files)
        found.files.push_back(std::move(f.second));
    for (auto& c : configs)
        found.configs.push_back(std::move(c.second));
    return found;
}

void expectSameAsAwk(const String& file, const std::string& text)
{
    const Found found = readerFinds(text);
    EXPECT_EQ(found.files, awkLines(kSourcesProgram, file));
    EXPECT_EQ(found.configs, awkLines(kConfigsProgram, file));
}

TEST(DspReaderPeer, SamplesAsAwkSeesThem)
{
    for (const String& name : testing::sampleProjects()) {
        SCOPED_TRACE(name.str());
        expectSameAsAwk(testing::samplesDir() + "/" + name, testing::sampleText(name));
    }
}

TEST(DspReaderPeer, GeneratedProjectsAsAwkSeesThem)
{
    std::mt19937 random(2106);
    ::olv::testing::TempDir dir;
    for (const int files : {1, 2, 17, 300, 1000, 5000}) {
        SCOPED_TRACE(files);
        const std::string text = testing::generateProject(random, files);
        const String path = dir.write("gen.dsp", text);
        expectSameAsAwk(path, text);
        EXPECT_EQ(readerFinds(text).files.size(), static_cast<std::size_t>(files));
    }
}

// Each project edited as the commands edit one (a switch added to every configuration, a
// configuration added from a preset, the first taken out), saved as a project file: awk finds
// in the saved file what the reader finds, and those are the edited project's files and
// configurations.
TEST(DspReaderPeer, SavedProjectsAsAwkSeesThem)
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (const String& name : testing::sampleProjects())
        texts.emplace_back(name.str(), testing::sampleText(name));
    std::mt19937 random(141);
    for (const int files : {1, 17, 300, 2000})
        texts.emplace_back("generated " + std::to_string(files), testing::generateProject(random, files));
    ::olv::testing::TempDir dir;
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        const Ref<BuildProject> project = testing::readProject(text);
        const String path = dir.write("saved.dsp", "");
        project->setFileName(path);
        for (int i = 0; i < project->getTargetCount(); ++i) {
            BuildTarget* target = project->getTargetAt(i);
            auto line = make<BuildCppParams>("CPP");
            line->setHeader("CPP", 1, false);
            line->addParam("D", "SAVED=" + String::valueOf(i));
            target->addProperty(line.get());
        }
        auto added = make<BuildTarget>();
        SettingsCppCompiler::getGlobal()->initBuildTarget(added.get(), 0);
        project->addChild(added.get());
        if (project->getTargetCount() > 1)
            project->removeTarget(project->getTargetAt(0));
        saveProjectText(*project, path);

        const std::string saved = dir.read("saved.dsp").str();
        expectSameAsAwk(path, saved);
        const Ref<BuildProject> again = testing::readProject(saved);
        EXPECT_EQ(testing::sourceFiles(*again), testing::sourceFiles(*project));
        std::vector<std::string> configs, edited;
        testing::collectConfigs(again.get(), configs);
        testing::collectConfigs(project.get(), edited);
        EXPECT_EQ(configs, edited);
    }
}

} // namespace
} // namespace olv::build
