// The document-viewer registry on the offscreen platform: which viewer class each file,
// stream and object gets (by extension, by class chain, by content), the frames it opens,
// factories that fail, and the image viewer found through it.
#include "app/actions/ui/DocViewerHelper.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <QMainWindow>
#include <gtest/gtest.h>

namespace olv::app {
namespace {

// Top of a small class chain for lookups by class: a Circle is a Shape and a Shape is an Object,
// while Unrelated hangs directly under Object. A viewer registered for Shape or Object can
// therefore be reached from a Circle, and one registered for Shape cannot be reached from
// Unrelated. The names given to the runtime differ from the C++ names.
class Shape : public Extends<Shape, Object> {
public:
    static constexpr const char* s_className = "ViewerTestShape";
    String toString() const override { return "a shape"; }
};
class Circle : public Extends<Circle, Shape> {
public:
    static constexpr const char* s_className = "ViewerTestCircle";
};
class Unrelated : public Extends<Unrelated, Object> {
public:
    static constexpr const char* s_className = "ViewerTestUnrelated";
    String toString() const override { return "unrelated"; }
};

// A factory whose viewer is a text editor loaded from the file, or one that throws.
class TextFactory : public Extends<TextFactory, DocViewerHelper> {
public:
    static constexpr const char* s_className = "ViewerTestTextFactory";
    TextFactory() = default;
    TextFactory(String name, bool throws) : m_name(std::move(name)), m_throws(throws) {}
    String getViewerClass() override { return m_name; }
    Ref<Object> createViewerForFile(const String& fileName, Interface*) override
    {
        // Counted before the throw, so a factory that fails still shows that it was asked.
        ++calls;
        if (m_throws)
            throw IOException("factory broke on " + fileName);
        auto editor = make<ui::TextFileEditor>();
        // A file that cannot be loaded gives null, the quiet way to decline; the throw above is
        // the loud one.
        return editor->load(fileName) ? editor : nullptr;
    }
    int calls = 0;

private:
    String m_name;
    bool m_throws = false;
};

// Builds a new registry for each test. `config` and `lookup` are two interfaces of the same
// object, so what is registered through the first is found through the second.
class DocViewerRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget, so this call comes before all
        // else.
        ui::testing::app();
        registerDocViewerRegistryClasses();
        registerObjectTreeViewer(nullptr);
        // The registry is created by its class name, which the runtime knows only after the
        // registration above.
        registry = globalRuntime().createObject("DocViewerRegistryImpl");
        config = queryInterface<IDocViewerRegistryConfig>(registry);
        lookup = queryInterface<IDocViewerRegistry>(registry);
        actions = make<ObjectActions>();
        // The registry reports failing factories to the log of these actions, which is where
        // logLines reads them.
        lookup->setObjectActions(actions.get());
    }
    void TearDown() override
    {
        // Frames opened by a test stay in the list that the whole application shares, so they are
        // closed here and do not reach the next test.
        for (const Ref<Object>& frame : ui::JAppContext::get().getFrames())
            if (auto* f = dynamic_cast<ui::JFrame*>(frame.get()))
                f->close();
        // Lets Qt work off the events that closing has queued while this test's objects still
        // exist.
        ui::testing::processEvents();
    }
    static String classOf(const Ref<Object>& viewer)
    {
        // A missing viewer reads "none", so a failed comparison prints a word and nothing has to
        // follow a null reference.
        return viewer ? viewer->getClass()->getClassName() : "none";
    }
    // Only the top-level items are read; their children are left out.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        for (const Ref<LogItem>& item : actions->getLog()->getItems())
            lines.push_back(item->getText().str());
        return lines;
    }

    Ref<Object> registry;
    Ref<IDocViewerRegistryConfig> config;
    Ref<IDocViewerRegistry> lookup;
    Ref<ObjectActions> actions;
};

// The first bytes decide. A control character such as NUL or ESC among them makes the stream
// binary, while tab, return, line feed, backspace and bytes above 127 still count as text. An
// empty stream is text.
TEST_F(DocViewerRegistry, ContentDecidesBetweenTextAndBinaryViewer)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* viewer;
    };
    std::vector<std::uint8_t> printable319(319, 'a');
    // 320 letters and then a NUL, which is byte 321 counted from one. The viewer is still the text
    // editor, so a NUL that far in no longer counts, while the one at byte 5 does.
    std::vector<std::uint8_t> nulAt321(320, 'b');
    nulAt321.push_back(0);
    std::vector<std::uint8_t> withTabsAndHigh = {'x', '\t', '\r', '\n', 8, 0xE9, 0xFF};
    const Case cases[] = {
        {"empty", {}, "TextFileEditor"},
        {"319 printable", printable319, "TextFileEditor"},
        {"NUL at 321", nulAt321, "TextFileEditor"},
        {"tabs, returns, backspace, high bytes", withTabsAndHigh, "TextFileEditor"},
        {"NUL at 5", {'a', 'b', 'c', 'd', 0, 'e'}, "BinaryFileViewer"},
        {"ESC at 5", {'a', 'b', 'c', 'd', 27, 'e'}, "BinaryFileViewer"},
    };
    for (const Case& c : cases) {
        auto stream = make<MemoryInputStream>(c.bytes);
        EXPECT_EQ(classOf(lookup->createDefaultViewer(stream.get())), c.viewer) << c.name;
    }
    // No stream at all gives no viewer, unlike an empty stream, which gets the text editor.
    EXPECT_EQ(lookup->createDefaultViewer(nullptr), nullptr);
}

TEST_F(DocViewerRegistry, FilesGoByExtensionThenToTheGenericViewersInOrder)
{
    olv::testing::TempDir dir;
    // The file ends in "XYZ" and the factory is registered for "xyz": letter case must not matter.
    const String file = dir.write("notes.XYZ", "some text\n");
    auto broken = make<TextFactory>("BrokenViewer", true);
    auto firstGeneric = make<TextFactory>("GenericA", true);
    auto secondGeneric = make<TextFactory>("GenericB", false);
    config->registerExtension("xyz", broken.get());
    config->registerExtension("", firstGeneric.get());
    config->registerExtension("", secondGeneric.get());

    const Ref<Object> viewer = lookup->createViewerForFile(file);
    EXPECT_EQ(classOf(viewer), "TextFileEditor");
    // Each factory was asked once, in order: the one for the extension threw, the first generic
    // one threw, and the second loaded the file and ended the search.
    EXPECT_EQ((std::vector<int>{broken->calls, firstGeneric->calls, secondGeneric->calls}),
              (std::vector<int>{1, 1, 1}));
    const std::vector<std::string> lines = logLines();
    // One line for each factory that threw. The one that succeeded leaves none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Viewer [BrokenViewer]"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("factory broke on"), std::string::npos) << lines[0];

    // A file with no registered extension and no generic viewer gets none, never a fallback.
    config->unregisterExtension("", firstGeneric.get());
    config->unregisterExtension("", secondGeneric.get());
    EXPECT_EQ(lookup->createViewerForFile(dir.write("other.abc", "text")), nullptr);
}

TEST_F(DocViewerRegistry, ObjectsGoByTheirClassChainEndingAtTheTreeViewer)
{
    auto shapeFactory = make<ClassDocViewer>("ObjectTreeViewer");
    auto missing = make<ClassDocViewer>("NoSuchViewerClass");
    // Registered for Object, the end of the chain, so this factory serves each class that has no
    // nearer registration.
    config->registerClass(&Object::staticClass(), shapeFactory.get());
    config->registerClass(&Unrelated::staticClass(), missing.get());

    auto circle = make<Circle>();
    // Neither Circle nor Shape has a viewer yet, so the search climbs from Circle over Shape to
    // Object.
    const Ref<Object> viewer = lookup->createViewerForObject(circle.get());
    EXPECT_EQ(classOf(viewer), "ObjectTreeViewer");
    auto* objectViewer = findInterface<IObjectViewer>(viewer.get());
    ASSERT_NE(objectViewer, nullptr);
    // The viewer must come back ready for use, holding both the object it shows and the actions
    // given to the registry in SetUp.
    EXPECT_EQ(objectViewer->getObject(), circle.get());
    EXPECT_EQ(objectViewer->getObjectActions(), actions.get());

    // The nearest registration wins, also when it cannot make a viewer.
    auto unrelated = make<Unrelated>();
    EXPECT_EQ(lookup->createViewerForObject(unrelated.get()), nullptr);
    // With true the search climbs to the base classes and finds the entry for Object. With false
    // it looks at Circle alone, which has none.
    EXPECT_EQ(classOf(lookup->createViewerForClass(&Circle::staticClass(), true)), "ObjectTreeViewer");
    EXPECT_EQ(lookup->createViewerForClass(&Circle::staticClass(), false), nullptr);

    // A second factory under a viewer class already known stands for the first.
    auto sameName = make<ClassDocViewer>("ObjectTreeViewer");
    config->registerClass(&Shape::staticClass(), sameName.get());
    // The cast brings the factory to the interface type that getViewer returns, so that two
    // pointers of the same type are compared. The answer is the first factory, although the second
    // was registered later.
    EXPECT_EQ(config->getViewer("ObjectTreeViewer"), static_cast<ui::IDocViewer*>(shapeFactory.get()));
}

TEST_F(DocViewerRegistry, OpenViewerFrameShowsTheViewerInAnAutoClosingFrame)
{
    auto factory = make<ClassDocViewer>("ObjectTreeViewer");
    config->registerClass(&Object::staticClass(), factory.get());
    auto shape = make<Shape>();
    // The viewer is found through the entry for Object, since Shape has none of its own.
    const Ref<Object> frameObject = lookup->openViewerFrame(shape.get(), "Shape viewer");
    ASSERT_TRUE(frameObject);
    EXPECT_EQ(frameObject->getClass()->getClassName(), "JFrameAutoClose");
    auto* frame = dynamic_cast<ui::JFrame*>(frameObject.get());
    EXPECT_EQ(frame->getTitle(), "Shape viewer");
    // These numbers pin the place and size that the registry gives a new frame: left 100, top 50,
    // width 600, height 400.
    const ui::Rectangle bounds = frame->getBounds();
    EXPECT_EQ((std::vector<int>{bounds.x, bounds.y, bounds.width, bounds.height}),
              (std::vector<int>{100, 50, 600, 400}));
    // With no component to show there is no frame either, not an empty one.
    EXPECT_EQ(lookup->createViewerFrame(nullptr, "none"), nullptr);
}

TEST_F(DocViewerRegistry, FallbackViewersAreFramedForScreenshots)
{
    // The binary text is built with its length, 10: three letters, a NUL, three letters and three
    // control bytes. Without the length the string would end at the NUL and hold only "bin", which
    // is plain text.
    for (const auto& [name, bytes] :
         {std::pair{"viewer-text-fallback", std::string("plain text\nsecond line\n")},
          {"viewer-binary-fallback", std::string("bin\0ary\x01\x02\x03", 10)}}) {
        auto stream = make<MemoryInputStream>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        const Ref<Object> viewer = lookup->createDefaultViewer(stream.get());
        ASSERT_TRUE(viewer) << name;
        // The frame takes a component, so the viewer's component is fetched first.
        const Ref<Object> frameObject = lookup->createViewerFrame(ui::componentOf(viewer.get()).get(), name);
        auto* frame = dynamic_cast<ui::JFrame*>(frameObject.get());
        ASSERT_NE(frame, nullptr);
        // The pending events have to run first, or the picture could be taken before the frame is
        // laid out and painted.
        ui::testing::processEvents();
        ui::testing::screenshot(frame->window(), name);
    }
}

TEST_F(DocViewerRegistry, ABmpFileAndAnImageObjectOpenInTheImageViewer)
{
    ui::registerImageViewer(config.get());
    olv::testing::TempDir dir;
    // Width and height differ, so a mix-up of the two would show in the size check.
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const String file = dir.path("small.BMP");
    // The format is named outright, so saving does not depend on the upper-case extension. Finding
    // the viewer does, and it must ignore the case.
    ASSERT_TRUE(picture.save(ui::toQString(file), "BMP"));

    const Ref<Object> viewer = lookup->createViewerForFile(file);
    auto* image = dynamic_cast<ui::ImageViewer*>(viewer.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getImage().size(), QSize(7, 5));
    // Column 3, row 2 is the middle of a 7 by 5 picture counted from zero. BMP keeps colours
    // exactly, so the test can ask for equality.
    EXPECT_EQ(image->getImage().pixel(3, 2), qRgb(10, 200, 30));

    auto pixels = make<ui::MemoryImage>();
    auto holder = make<ui::ObjectImage>(pixels);
    // An image object has no file name, so this time the viewer is found by the object's class and
    // not by an extension.
    EXPECT_EQ(classOf(lookup->createViewerForObject(holder.get())), "ImageViewer");
}

TEST_F(DocViewerRegistry, CopyFromGlobalTakesTheGlobalRegistrations)
{
    // The global registry is shared by the whole process, while `config` belongs to this test
    // alone.
    auto* global = globalDocViewerRegistry();
    auto factory = make<ClassDocViewer>("ObjectTreeViewer");
    global->registerClass(&Shape::staticClass(), factory.get());
    // The copy has to come after the global registration. The Circle is then found through the
    // copied entry for its base class, Shape.
    config->copyFromGlobal();
    auto circle = make<Circle>();
    EXPECT_EQ(classOf(lookup->createViewerForObject(circle.get())), "ObjectTreeViewer");
    // Takes the entry back out, since it would otherwise stay in the global registry for the tests
    // that run later.
    global->unregisterClass(&Shape::staticClass());
}

} // namespace
} // namespace olv::app
