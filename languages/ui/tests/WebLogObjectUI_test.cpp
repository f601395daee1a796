/*
 * Parses short logs from text and questions the handlers through ObjectActions instead of calling
 * them directly, so the registration by class is tested as well. Each test sets up the UI
 * application and the language classes before it parses, and registers the handlers before it asks
 * about an object.
 */
#include "languages/tests/LanguageParse.h"
#include "languages/ui/LanguagesObjectUI.h"
#include "languages/ui/WebLogObjectUI.h"

#include "app/actions/ui/DataObjectUI.h"
#include "app/actions/ui/ObjectActions.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

namespace olv::languages::ui_tests {
namespace {

using namespace olv::languages::testing;

TEST(WebLogObjectUI, LogOpensIntoItsStatisticsAndRecordsIntoTheirFields)
{
    ui::testing::app();
    registerLanguages();
    auto actions = make<app::ObjectActions>();
    registerLanguagesObjectUI(actions.get());
    const Ref<ObjectLog> log = parseLog("#Fields: c-ip cs-method cs-uri-stem sc-status sc-bytes\n"
                                        "1.2.3.4 HEAD /a.htm 304 0\n");
    app::ActionContext context(log.get(), actions.get());
    EXPECT_TRUE(actions->hasChildren(context));
    const Ref<VectorObject> nodes = actions->getChildren(context);
    ASSERT_TRUE(nodes);
    // One node for each statistic, from "Hits" to "Referers"; "Visits" is second, hence index 1
    // below.
    ASSERT_EQ(nodes->size(), 6);
    EXPECT_EQ(nodes->get(1)->toString(), "Visits");
    Object* record = log->getHits().get(0);
    app::ActionContext recordContext(record, actions.get());
    // The icon packs two numbers into one int: 32 in the upper 16 bits and 49 in the lower,
    // 2097201 in all.
    EXPECT_EQ(actions->getIconIndex(recordContext, 0), (32 << 16) | 49);
    EXPECT_TRUE(actions->hasChildren(recordContext));
    const Ref<VectorObject> fields = actions->getChildren(recordContext);
    ASSERT_TRUE(fields);
    // The log names only five fields, yet all 21 columns appear, since a field without a value
    // still gets its row. "URI" is the fourth column, index 3.
    ASSERT_EQ(fields->size(), 21);
    EXPECT_EQ(fields->get(3)->toString(), "URI = /a.htm");
}

// A table of records ("Hits", a visit) shows the fields under the titles a user reads, each
// cell a value of the record, never the record's dictionary or an internal name.
TEST(WebLogObjectUI, RecordsShowAsRowsUnderTheirFieldTitles)
{
    ui::testing::app();
    registerLanguages();
    auto actions = make<app::ObjectActions>();
    app::registerDataObjectUI(actions.get());
    registerLanguagesObjectUI(actions.get());
    const Ref<ObjectLog> log = parseLog("#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes\n"
                                        "2024-01-01 10:00:00 10.0.0.1 GET /index.htm 200 5120\n");
    app::ActionContext context(log->getHits().get(0), actions.get());
    const Ref<VectorString> titles = actions->getColumnNames(context);
    const Ref<VectorObject> values = actions->getColumnValues(context);
    ASSERT_TRUE(titles && values);
    // Titles and values come from separate calls and are paired by index below, so their sizes
    // have to match first.
    ASSERT_EQ(titles->size(), values->size());
    std::vector<std::string> row;
    for (int i = 0; i < titles->size(); ++i) {
        // rfind with position 0 looks only at the start of the text, so this fails for a title
        // that begins with "m_".
        EXPECT_NE(titles->get(i).str().rfind("m_", 0), 0u) << titles->get(i).str();
        row.push_back(titles->get(i).str() + "=" + values->get(i)->toString().str());
    }
    // Stops the test before the iterators below could run past the end of row.
    ASSERT_GE(row.size(), 7u);
    // Covers columns 1 to 6. "Query=" shows that a field missing from the log keeps its place with
    // empty text.
    EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.begin() + 7),
              (std::vector<std::string>{"Client=10.0.0.1", "Method=GET", "URI=/index.htm",
                                        "Query=", "Status=200", "Bytes Sent=5120"}));
    // The date is checked only for its title and year, which leaves the exact date format open.
    EXPECT_EQ(row[0].rfind("Date=", 0), 0u);
    EXPECT_NE(row[0].find("2024"), std::string::npos) << row[0];
}

} // namespace
} // namespace olv::languages::ui_tests
