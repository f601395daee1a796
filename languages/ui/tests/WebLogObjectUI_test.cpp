#include "languages/tests/MailLogDocuments.h"
#include "languages/ui/WebLogObjectUI.h"

#include "app/actions/ui/ObjectActions.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <gtest/gtest.h>

namespace olv::languages::ui_tests {
namespace {

using namespace olv::languages::testing;

TEST(WebLogObjectUI, LogOpensIntoItsStatisticsAndRecordsIntoTheirFields)
{
    ui::testing::app();
    registerMailLogTestClasses();
    auto actions = make<app::ObjectActions>();
    registerWebLogObjectUI(actions.get());
    const Ref<ObjectLog> log = parseLog("#Fields: c-ip cs-method cs-uri-stem sc-status sc-bytes\n"
                                        "1.2.3.4 HEAD /a.htm 304 0\n");
    app::ActionContext context(log.get(), actions.get());
    EXPECT_TRUE(actions->hasChildren(context));
    const Ref<VectorObject> nodes = actions->getChildren(context);
    ASSERT_TRUE(nodes);
    ASSERT_EQ(nodes->size(), 6);
    EXPECT_EQ(nodes->get(1)->toString(), "Visits");
    Object* record = log->getHits().get(0);
    app::ActionContext recordContext(record, actions.get());
    EXPECT_EQ(actions->getIconIndex(recordContext, 0), (32 << 16) | 49);
    EXPECT_TRUE(actions->hasChildren(recordContext));
    const Ref<VectorObject> fields = actions->getChildren(recordContext);
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 21);
    EXPECT_EQ(fields->get(5)->toString(), "m_uri = /a.htm");
}

} // namespace
} // namespace olv::languages::ui_tests
