// The conversion actions as the action registry runs them: which files they apply to, what
// the save dialog proposes, a cancelled dialog, a conversion each way with its log line, and
// a refused one as a log line.
#include "rcs/ui/ArchiveConversionActions.h"

#include "rcs/tests/StgTestSupport.h"

#include "app/actions/ProjectLog.h"
#include "app/actions/tests/ActionTestSupport.h"

#include "platform/runtime/Values.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace olv::rcs {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kToStg = ConvertArchiveAction::kToStgName;
constexpr const char* kToRcs = ConvertArchiveAction::kToRcsName;

// The fixture keeps one RCS archive, the same archive converted to the compound format, a plain
// text file and a compound file that is no archive. Tests ask the registry for an action by name,
// as the program would. The file dialog hook plays the user: it records the suggested name in
// `proposed` and answers with `chosen`, and what the actions report ends up in `log`.
class ArchiveConversionActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerRcsClasses();
        folder.file("f.c,v", &testing::kSampleArchive);
        folder.convert("f.c,v", "old.stg", ArchiveFormat::CompoundFile);
        const std::string text = "just text\n";
        folder.file("notes.txt", &text);
        // Shares its container format with old.stg but holds a stream that belongs to no archive,
        // so a check of the container alone would wrongly accept it.
        testing::writeStgFile(folder.path("plain.doc"), {{"WordDocument", "text"}});
        registerArchiveConversionActions(registry.get());
        // The repeated call is deliberate: the first test counts two actions, so a second
        // registration must add nothing.
        registerArchiveConversionActions(registry.get());
        // `chosen` stays unassigned until a test sets it, and an unassigned answer counts as
        // Cancel.
        hooks->fileDialog = [this](ui::FileDialog& d) {
            proposed = d.getFile();
            EXPECT_EQ(d.getMode(), ui::FileDialog::SAVE);
            return chosen;
        };
    }

    // The result is an Object that callers cast to Integer: 0 after a conversion, 1 after a
    // cancelled dialog. Without the log writer set here the log line checks would have nothing to
    // read.
    Ref<Object> perform(const char* action, const char* name)
    {
        app::ActionContext context(folder.file(name), nullptr);
        context.logWriter = &writer;
        return registry->performAction(action, context);
    }
    int canPerform(const char* action, const char* name)
    {
        app::ActionContext context(folder.file(name), nullptr);
        return registry->canPerform(action, context);
    }
    std::vector<std::string> logLines() const { return app::testing::logLines(*log); }
    std::size_t conversions() const
    {
        std::size_t n = 0;
        // Each comparison adds 1 or 0, so actions of other types in the registry do not disturb
        // the count.
        for (const Ref<app::IObjectAction>& action : registry->getAllActions())
            n += dynamic_cast<ConvertArchiveAction*>(action.get()) != nullptr;
        return n;
    }

    testing::ArchiveFolder folder;
    // Members are initialised in declaration order, so the folder must stand before the registry
    // built on its path, and `log` before the writer that points to it.
    olv::testing::TempDir cache;
    Ref<app::ActionRegistryImpl> registry = make<app::ActionRegistryImpl>(cache.path());
    Ref<app::ProjectLog> log = make<app::ProjectLog>();
    app::LogWriter writer{log.get()};
    ui::ScopedModalHooks hooks;
    String proposed, chosen;
};

TEST_F(ArchiveConversionActions, EachAppliesToArchivesOfTheOtherFormat)
{
    EXPECT_EQ(conversions(), 2u) << "registered once";
    struct Case {
        const char* file;
        int toStg, toRcs;
    };
    // Each row holds the expected answers of the two actions. f.c,v is RCS text, so only the way
    // to STG answers 1; old.stg is the reverse. Ordinary files and a missing one give 0 for both.
    for (const Case& c : {Case{"f.c,v", 1, 0}, Case{"old.stg", 0, 1}, Case{"notes.txt", 0, 0},
                          Case{"plain.doc", 0, 0}, Case{"missing", 0, 0}}) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(canPerform(kToStg, c.file), c.toStg);
        EXPECT_EQ(canPerform(kToRcs, c.file), c.toRcs);
    }
    // One call takes both actions out again, although registration ran twice.
    unregisterArchiveConversionActions(registry.get());
    EXPECT_EQ(conversions(), 0u);
}

TEST_F(ArchiveConversionActions, ConvertBothWaysThroughTheSaveDialog)
{
    // Cancelled: nothing is written.
    EXPECT_EQ(ref_cast<Integer>(perform(kToStg, "f.c,v"))->intValue(), 1);
    // Towards STG the ending is added to the whole name, so f.c,v suggests f.c,v.stg. The
    // suggestion is recorded even though the dialog is then cancelled.
    EXPECT_EQ(proposed, folder.path("f.c,v.stg"));
    EXPECT_FALSE(folder.exists("f.c,v.stg"));

    chosen = folder.path("new.stg");
    EXPECT_EQ(ref_cast<Integer>(perform(kToStg, "f.c,v"))->intValue(), 0);
    chosen = folder.path("back,v");
    EXPECT_EQ(ref_cast<Integer>(perform(kToRcs, "new.stg"))->intValue(), 0);
    // Towards RCS the ending is exchanged instead: new.stg suggests new,v. The file is still
    // written as back,v, because the answer wins over the suggestion.
    EXPECT_EQ(proposed, folder.path("new,v"));
    EXPECT_THAT(logLines(), ::testing::Contains(HasSubstr("Converted " + folder.path("f.c,v").str() + " to " +
                                                          folder.path("new.stg").str())));
    EXPECT_THAT(logLines(), ::testing::Contains(HasSubstr("Converted " + folder.path("new.stg").str() +
                                                          " to " + folder.path("back,v").str())));
    testing::OpenArchive original(folder.open("f.c,v"));
    testing::OpenArchive back(folder.open("back,v"));
    // The round trip f.c,v to new.stg to back,v is compared by description and revision texts, not
    // byte by byte, so a mere difference in layout would pass.
    EXPECT_EQ(testing::describe(*back.archive), testing::describe(*original.archive));
    EXPECT_EQ(back.texts(), original.texts());

    // A target with content is refused, and the refusal is logged.
    chosen = folder.path("notes.txt");
    perform(kToStg, "f.c,v");
    EXPECT_THAT(logLines(), ::testing::Contains(
                                HasSubstr("An archive already exists: " + folder.path("notes.txt").str())));
    // The text from SetUp is still there, so the refusal did not cost the target its content.
    EXPECT_EQ(folder.read("notes.txt"), "just text\n");
}

} // namespace
} // namespace olv::rcs
