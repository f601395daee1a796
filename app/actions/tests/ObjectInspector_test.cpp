// The data-object dialog and the inspector's handlers of runtime objects, on the offscreen
// platform: the dialog's form for classes with no, some and thousands of fields; field texts,
// hash-table buckets, the generic commands (copy, save to an object file, delete through the
// parent) and aggregates with and without the object they wrap.
#include "app/actions/ui/DataObjectUI.h"
#include "app/actions/ui/DlgDataObject.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectMenus.h"
#include "app/actions/ui/RuntimeTypeUI.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/runtime/FileBytes.h"
#include "platform/runtime/HashTable.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <filesystem>

namespace olv::app {
namespace {

using ::testing::ElementsAre;

// A data object with two declared fields and a text that does not depend on them, so tests can
// tell the caption apart from the field values.
class Sample : public Extends<Sample, DataObject> {
public:
    static constexpr const char* s_className = "InspectorSample";
    Sample() = default;
    Sample(String text, String name, int count)
        : m_text(std::move(text)), m_name(std::move(name)), m_count(count)
    {}
    String toString() const override { return m_text; }
    static void declareFields(ObjectFields& fields)
    {
        fields.addString("m_name", 32, &Sample::m_name);
        // Bound to m_count under a different name. The 18 characters of that name make it the
        // longest label in the dialog, which the expected widths below rely on.
        fields.addInteger("m_longestFieldName", &Sample::m_count);
    }
    String m_text;
    String m_name;
    int m_count = 0;
};

// Declares no fields, which gives the smallest form the dialog can have. An empty m_text also
// serves as the object with nothing to copy.
class Bare : public Extends<Bare, DataObject> {
public:
    static constexpr const char* s_className = "InspectorBare";
    String toString() const override { return m_text; }
    String m_text;
};

class Wide : public Extends<Wide, DataObject> {
public:
    static constexpr const char* s_className = "InspectorWide";
    static constexpr int kFields = 3000;
    // The fields f0 to f2999 get a name and a type but no member behind them, since only their
    // number matters.
    static void declareFields(ObjectFields& fields)
    {
        for (int i = 0; i < kFields; ++i)
            fields.addField("f" + String::valueOf(i), TypeBase::getBasicType("int"));
    }
};

// Records the commands it runs and answers one state for every command asked.
class ParentUI : public ObjectUI {
public:
    // Only 1103 gets the adjustable state. Any other command gets 0, the answer of a handler that
    // does not know it.
    int getCommandState(ActionContext&, const String& command) override
    {
        return command == "1103" ? state : 0;
    }
    // Keeps the object passed as extra by raw pointer, so the test has to hold that object until
    // it has compared it. Marking the context handled is what the key test looks for in the
    // returned flags.
    void doCommand(ActionContext& context, int id) override
    {
        ran.push_back(id);
        extra = context.extra;
        context.setHandled();
    }
    int state = 1;
    std::vector<int> ran;
    Object* extra = nullptr;
};

// Has no behaviour of its own. It exists so that a parent object can have ParentUI as its handler.
class Holder : public Extends<Holder, Object> {
public:
    static constexpr const char* s_className = "InspectorHolder";
};

// Supplies its children through an override instead of holding elements, so the inspector must ask
// the object itself.
class Listed : public Extends<Listed, ObjectCollection> {
public:
    static constexpr const char* s_className = "InspectorListed";
    bool hasChildren() override { return true; }
    Ref<VectorObject> getChildren() override
    {
        auto list = make<VectorObject>();
        list->add(make<ObjectString>("own"));
        return list;
    }
};

// Shared by two suites through the aliases below, so dialog and inspector tests run with the same
// handlers. Each test gets a new instance, and with it a new action table, a new recording parent
// handler and new modal hooks.
class Fixture : public ::testing::Test {
protected:
    // The application comes first, then the classes, then the handlers on a fresh ObjectActions.
    // Only Holder gets a test handler; the sample classes are left to the handlers that the two
    // register functions install.
    void SetUp() override
    {
        ui::testing::app();
        registerClass<Sample>();
        registerClass<Bare>();
        registerClass<Wide>();
        registerClass<Holder>();
        actions = make<ObjectActions>();
        registerRuntimeTypeUI(actions.get());
        registerDataObjectUI(actions.get());
        actions->registerObjectUI(&Holder::staticClass(), &parentUI);
    }
    // The context takes plain pointers, so the caller keeps object and parent alive while using
    // it. Without a parent there is nobody to take a command such as Delete.
    ActionContext context(Object* object, Object* parent = nullptr)
    {
        ActionContext c(object, actions.get());
        c.parent = parent;
        return c;
    }
    Ref<ObjectActions> actions;
    ParentUI parentUI;
    ui::ScopedModalHooks hooks;
};

using DataObjectDialog = Fixture;
using ObjectInspector = Fixture;

TEST_F(DataObjectDialog, FormOfClassNameTextAndFields)
{
    // The form has 4 items plus a label and a value for each field: 4 for no fields, 8 for two.
    // Width counts the characters of the longest text in the label column, class name included.
    // InspectorBare has 13, while m_longestFieldName with 18 beats InspectorSample with 15.
    struct Case {
        const char* label;
        Ref<Object> object;
        int items;
        std::string text;
        int labelWidth;
    };
    // The two texts sit on either side of the limit: 41 characters are cut to 40 and get " ...",
    // and exactly 40 stay whole.
    auto bare = make<Bare>();
    bare->m_text = String(std::string(41, 'x'));
    auto exact = make<Bare>();
    exact->m_text = String(std::string(40, 'y'));
    const Case cases[] = {
        {"no fields, 41 characters", bare, 4, std::string(40, 'x') + " ...", 13},
        {"40 characters", exact, 4, std::string(40, 'y'), 13},
        {"two fields", make<Sample>("sample", "first", 7), 8, "sample", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto dialog = make<DlgDataObject>(c.object.get());
        EXPECT_EQ(dialog->getTitle(), "DataObject");
        EXPECT_EQ(dialog->getContainer()->getItemCount(), c.items);
        // Items 2 and 3 share a row: the class name stands in the label column and the object's
        // text in the value column.
        EXPECT_EQ(dialog->getText(2), c.object->getClass()->getClassName());
        EXPECT_EQ(dialog->getText(3), c.text);
        EXPECT_EQ(dialog->getLabelWidth(), c.labelWidth);
    }
}

TEST_F(DataObjectDialog, ValuesShownAndNothingWrittenBack)
{
    auto sample = make<Sample>("sample object", "first", 7);
    auto dialog = make<DlgDataObject>(sample.get());
    // Runs while doModal has the dialog open, so item positions can be read from a form that has
    // been laid out.
    hooks->dialog = [&](ui::DialogLayout& shown) {
        auto& d = dynamic_cast<DlgDataObject&>(shown);
        EXPECT_EQ(d.getText(4), "m_name");
        EXPECT_EQ(d.getText(5), "first");
        EXPECT_EQ(d.getText(6), "m_longestFieldName");
        EXPECT_EQ(d.getText(7), "7");
        // The value column starts after the longest label: 18 characters, 4 units each, and 8.
        ui::JFormContainer* form = d.getContainer();
        EXPECT_EQ(form->getItemBounds(3).x - form->getItemBounds(2).x, 18 * 4 + 8);
        // Item numbers run row by row, label before value. Item 4 therefore lies below item 2, and
        // value 7 below value 5.
        EXPECT_GT(form->getItemBounds(4).y, form->getItemBounds(2).y);
        EXPECT_GT(form->getItemBounds(7).y, form->getItemBounds(5).y);
        ui::testing::screenshot(d.dialog(), "dlg-data-object");
        // Both values are edited before button 0 closes the dialog with result 1. The object still
        // holds "first" and 7 afterwards, so even this way out stores nothing.
        d.setText(5, "changed");
        d.setText(7, "99");
        d.pressButton(0);
    };
    EXPECT_EQ(dialog->doModal(), 1);
    EXPECT_EQ(sample->m_name, "first");
    EXPECT_EQ(sample->m_count, 7);
}

TEST_F(DataObjectDialog, ThousandsOfFieldsScroll)
{
    auto wide = make<Wide>();
    auto dialog = make<DlgDataObject>(wide.get());
    // All 3000 fields have to be counted, so a form that kept its height down by dropping fields
    // would fail here.
    EXPECT_EQ(dialog->getFieldCount(), Wide::kFields);
    hooks->dialog = [&](ui::DialogLayout& shown) {
        // The available height leaves out areas the desktop reserves, such as a task bar, so it is
        // a tighter limit than the full screen.
        const int screen = QGuiApplication::primaryScreen()->availableGeometry().height();
        EXPECT_LE(shown.dialog()->height(), screen);
    };
    dialog->doModal();
}

// The table shows how flags combine. 0x01 alone adds NOT NULL and 0x04 adds TRANSIENT, so 0x05
// gives both. 0x02 reads UNIQUE, but 0x03 reads only NOT NULL. With 0x20 the text is PRIMARY and
// the 0x01 bit adds nothing more; 0x10 appends PARENT.
TEST_F(ObjectInspector, FieldDescriptorTexts)
{
    const struct {
        int flags;
        const char* text;
    } cases[] = {{0x21, "int id PRIMARY"},        {0x05, "int id NOT NULL TRANSIENT"},
                 {0x31, "int id PRIMARY PARENT"}, {0x02, "int id UNIQUE"},
                 {0x03, "int id NOT NULL"},       {0x00, "int id"}};
    for (const auto& c : cases) {
        auto field = make<ClassFieldInfo>("id", Ref<TypeBase>(TypeBase::getBasicType("int")), c.flags);
        ActionContext ctx = context(field.get());
        EXPECT_EQ(actions->getCaption(ctx), c.text) << c.flags;
        EXPECT_EQ(actions->getIconIndex(ctx, 0), 20);
    }
    // A field list shows its name, icon 25 and its descriptors.
    ObjectFields& fields = Sample::staticClass().getFields();
    ActionContext list = context(&fields);
    EXPECT_EQ(actions->getIconIndex(list, 0), 25);
    ASSERT_TRUE(actions->hasChildren(list));
    const Ref<VectorObject> children = actions->getChildren(list);
    ASSERT_EQ(children->size(), 2);
    ActionContext first = context(children->get(0));
    // The caption gives type and name only. The length 32 from the declaration does not appear,
    // and no flag words follow.
    EXPECT_EQ(actions->getCaption(first), "String m_name");
}

TEST_F(ObjectInspector, HashTableBucketsAfterItsFields)
{
    // A key that lands in bucket 2 of 4, alone.
    Ref<HashTable> table;
    // The test does not assume any hash values, so it tries k0, k1 and so on until one falls into
    // bucket 2. A new table for each try guarantees that the key found is the only entry.
    for (int key = 0; key < 64 && !table; ++key) {
        auto candidate = make<HashTable>(4);
        candidate->put(make<ObjectString>("k" + String::valueOf(key)), make<ObjectString>("v"));
        if (!candidate->getBucket(2).empty())
            table = candidate;
    }
    // Stops the test if none of the 64 keys landed in bucket 2, since the lines below read the
    // front of that bucket.
    ASSERT_TRUE(table);
    // Taken from the stored entry, so the expected text follows whatever hash the table computed.
    const int hash = table->getBucket(2).front().hash;
    ActionContext ctx = context(table.get());
    ASSERT_TRUE(actions->hasChildren(ctx));
    const Ref<VectorObject> children = actions->getChildren(ctx);
    std::vector<std::string> texts;
    for (const Ref<Object>& child : *children)
        texts.push_back(child->toString().str());
    // The declared fields, inherited ones included, come first and one child per bucket follows.
    // Bucket n is therefore child fields + n, and the total is fields + 4.
    const std::size_t fields = HashTable::staticClass().getAllFields().size();
    ASSERT_EQ(texts.size(), fields + 4);
    // An empty bucket shows 0, and the filled one shows the hash of its entry.
    EXPECT_EQ(texts[fields + 0], "[0] = 0");
    EXPECT_EQ(texts[fields + 1], "[1] = 0");
    EXPECT_EQ(texts[fields + 2], "[2] = " + std::to_string(hash));
    EXPECT_EQ(texts[fields + 3], "[3] = 0");
    // The child for a filled bucket is itself a vector holding the entries of its chain, so the
    // inspector can open it one level further.
    auto* chain = dynamic_cast<ObjectVector*>(children->get(static_cast<int>(fields) + 2));
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->size(), 1);
    EXPECT_EQ(chain->get(0)->toString(), table->getBucket(2).front().key + " = v");
}

TEST_F(ObjectInspector, ColumnsMenuAndCommandStates)
{
    auto sample = make<Sample>("s", "first", 3);
    ActionContext ctx = context(sample.get());
    // The fixture registers nothing for Sample itself, yet the lookup has to find the data-object
    // handler. The cast is needed because getColumnNames is called on that type.
    DataObjectUI* handler = dynamic_cast<DataObjectUI*>(actions->findObjectUI(&Sample::staticClass()));
    ASSERT_TRUE(handler);
    const Ref<VectorString> names = handler->getColumnNames(ctx);
    ASSERT_EQ(names->size(), 2);
    EXPECT_EQ(names->get(1), "m_longestFieldName");
    // Names and values match by position: column 0 is m_name with "first", column 1 is
    // m_longestFieldName.
    const Ref<VectorObject> values = actions->getColumnValues(ctx);
    ASSERT_EQ(values->size(), 2);
    EXPECT_EQ(values->get(0)->toString(), "first");
    EXPECT_EQ(actions->getIconIndex(ctx, 0), 0);
    EXPECT_EQ(actions->getIconIndex(ctx, 1), 1);

    const Ref<ui::Menu> menu = actions->getPopupMenu(ctx);
    ASSERT_TRUE(menu);
    std::vector<std::string> items;
    // An index can yield no item, so such entries are skipped and only labelled items are
    // compared.
    for (int i = 0; i < ui::MenuHelper::getItemCount(menu.get()); ++i)
        if (const Ref<ui::MenuItem> item = ui::MenuHelper::getItem(menu.get(), i))
            items.push_back(item->getLabel().str());
    EXPECT_THAT(items, ElementsAre("Copy\t(Ctrl+C)", "View As Text", "View Detached", "Properties..."));
    // The command numbers are passed as text here, while doCommand takes them as integers.
    for (const char* on : {"1100", "1101", "1102", "1107", "57634"})
        EXPECT_EQ(actions->getObjectCommandState(ctx, on), 1) << on;
    // Not offered: no database is written from here.
    EXPECT_EQ(actions->getObjectCommandState(ctx, "1114"), 0);
    // Delete without a parent that takes it is disabled.
    EXPECT_EQ(actions->getObjectCommandState(ctx, "1103"), 3);
}

// A layer above that sets a handler for "Convert To Table" gets the item on the popup and the
// command on the selected object.
TEST_F(ObjectInspector, ConvertToTableIsOfferedWithAHandler)
{
    auto sample = make<Sample>("s", "first", 3);
    ActionContext ctx = context(sample.get());
    Object* converted = nullptr;
    // The handler is set through a free function, not on this fixture's actions, so it would
    // outlast the test. It also captures a local by reference, which is why it is reset to null
    // below before that local goes away.
    setCreateTablesHandler([&](Object* object) { converted = object; });
    const Ref<ui::Menu> menu = actions->getPopupMenu(ctx);
    ASSERT_TRUE(menu);
    // The extra item is expected at the very end of the popup, after Properties.
    const int last = ui::MenuHelper::getItemCount(menu.get()) - 1;
    EXPECT_EQ(ui::MenuHelper::getItem(menu.get(), last)->getLabel(), "Convert To Table");
    EXPECT_EQ(actions->getObjectCommandState(ctx, "1114"), 1);
    actions->doCommand(ctx, kCmdCreateTables);
    EXPECT_EQ(converted, sample.get());
    setCreateTablesHandler(nullptr);
    EXPECT_EQ(actions->getObjectCommandState(ctx, "1114"), 0);
}

TEST_F(ObjectInspector, DeleteKeyAsksTheParent)
{
    auto sample = make<Sample>("s", "n", 1);
    auto parent = make<Holder>();
    ActionContext ctx = context(sample.get(), parent.get());
    // The child's state for Delete is whatever the parent's handler answers, here the initial 1.
    EXPECT_EQ(actions->getObjectCommandState(ctx, "1103"), 1);
    ui::KeyEvent del(nullptr, ui::KeyEvent::KEY_PRESSED, 0, 0, ui::KeyEvent::VK_DELETE);
    // The result is a set of flags, so one bit is tested and others may be set too.
    EXPECT_TRUE(actions->dispatchKeyEvent(ctx, del) & ActionContext::HANDLED);
    EXPECT_THAT(parentUI.ran, ElementsAre(1103));
    // The parent learns which child to delete from extra, because the command runs in the parent's
    // own context.
    EXPECT_EQ(parentUI.extra, sample.get());
    // A parent that refuses makes the command disabled and the key does nothing.
    parentUI.state = 3;
    // A second context is used because the first one has already been through a handled command
    // and may carry its flags.
    ActionContext again = context(sample.get(), parent.get());
    EXPECT_EQ(actions->getObjectCommandState(again, "1103"), 3);
    actions->dispatchKeyEvent(again, del);
    // The one entry comes from the first key press. The second press added nothing.
    EXPECT_EQ(parentUI.ran.size(), 1u);
}

TEST_F(ObjectInspector, CopyPutsTheCaptionOnTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A known text is put there first, so an untouched clipboard can be told from one that was
    // overwritten with nothing.
    clipboard->setText("before");
    auto empty = make<Bare>();
    ActionContext none = context(empty.get());
    // An object without a caption must leave the previous clipboard text in place.
    actions->doCommand(none, kCmdCopy);
    EXPECT_EQ(clipboard->text().toStdString(), "before");
    auto named = make<Sample>("caption text", "n", 1);
    ActionContext ctx = context(named.get());
    EXPECT_TRUE(actions->doCommand(ctx, kCmdCopy) & ActionContext::HANDLED);
    EXPECT_EQ(clipboard->text().toStdString(), "caption text");
}

TEST_F(ObjectInspector, SaveToAnObjectFile)
{
    olv::testing::TempDir dir;
    auto sample = make<Sample>("saved", "first", 5);
    String chosen;
    // One hook answers all three saves. It captures chosen by reference, so each later assignment
    // changes the next answer: first no path, then a good one, then one in a folder that does not
    // exist.
    hooks->fileDialog = [&](ui::FileDialog& dialog) {
        EXPECT_EQ(dialog.getMode(), ui::FileDialog::SAVE);
        EXPECT_EQ(dialog.getFilter(), "Object File (*.src)|*.src|All Files (*.*)|*.*||");
        // The object's text is proposed as the file name.
        EXPECT_EQ(dialog.getFile(), "saved");
        return chosen;
    };
    // Cancelled: nothing is written.
    ActionContext ctx = context(sample.get());
    actions->doCommand(ctx, kCmdSaveObjectFile);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path().str()));
    // Chosen: the object reads back.
    chosen = dir.path("one.src");
    ActionContext again = context(sample.get());
    actions->doCommand(again, kCmdSaveObjectFile);
    // The class is named by its registered s_className, and the count of 5 proves that field
    // values survive the round trip.
    const Ref<DataObject> back = DataObject::loadObject(chosen, "InspectorSample");
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<Sample*>(back.get())->m_count, 5);
    // A folder that cannot be written: one log line, the existing file untouched.
    const auto bytes = readFileBytes(chosen);
    const int lines = actions->getLog()->getItemCount();
    chosen = dir.path("missing/deeper/two.src");
    ActionContext failing = context(sample.get());
    actions->doCommand(failing, kCmdSaveObjectFile);
    EXPECT_EQ(actions->getLog()->getItemCount(), lines + 1);
    EXPECT_EQ(readFileBytes(dir.path("one.src")), bytes);
}

TEST_F(ObjectInspector, AggregatesJoinTheWrappedObject)
{
    // Without an inner object: a plain collection.
    auto alone = make<ObjectAggregateStrong>();
    ActionContext ctx = context(alone.get());
    EXPECT_FALSE(actions->hasChildren(ctx));
    EXPECT_EQ(actions->getIconIndex(ctx, 1), 1);
    EXPECT_EQ(actions->getObjectCommandState(ctx, "1100"), 1);
    // With a vector inside: its elements follow.
    auto inner = make<VectorObject>();
    inner->add(make<ObjectString>("a"));
    inner->add(make<ObjectString>("b"));
    // The aggregate has no elements itself, so the two children can only come from the wrapped
    // vector.
    auto wrapping = make<ObjectAggregateStrong>(inner);
    ActionContext wrapped = context(wrapping.get());
    ASSERT_TRUE(actions->hasChildren(wrapped));
    EXPECT_EQ(actions->getChildren(wrapped)->size(), 2);
    EXPECT_EQ(actions->getIconIndex(wrapped, 0), 0);
    // Strings and named values have their own icons.
    auto text = make<ObjectString>("t");
    ActionContext textContext = context(text.get());
    EXPECT_EQ(actions->getIconIndex(textContext, 0), 49);
    auto prop = make<ObjectPropInt>("p", 1);
    ActionContext propContext = context(prop.get());
    EXPECT_EQ(actions->getIconIndex(propContext, 0), 20);
    // A collection with children of its own.
    auto listed = make<Listed>();
    ActionContext listedContext = context(listed.get());
    ASSERT_TRUE(actions->hasChildren(listedContext));
    // The child "own" exists only in the override, which shows that getChildren of the object was
    // used.
    EXPECT_EQ(actions->getChildren(listedContext)->get(0)->toString(), "own");
}

} // namespace
} // namespace olv::app
