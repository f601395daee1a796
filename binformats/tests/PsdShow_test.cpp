// "Show" and "Save As ..." on a parsed .psd and on its layers, on Qt's offscreen platform,
// through the handler: the image viewer gets the composite's or the layer's pixels in a frame
// named after the object, a layer that cannot be shown opens nothing and says why, and the
// file dialog's choice receives the file's bytes (document) or a 32-bit bitmap with alpha
// (layer).
#include "PsdTestFiles.h"

#include "binformats/BinformatsClasses.h"
#include "binformats/ParserPsd.h"
#include "binformats/ui/PsdObjectUI.h"

#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/ByteOrder.h"
#include "platform/runtime/FileBytes.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/TempDir.h"

#include <QMainWindow>
#include <gtest/gtest.h>

namespace olv::binformats {
namespace {

using namespace psdtest;

// Fixture for driving the menu commands as the viewer would. SetUp starts the Qt application
// before anything creates a widget, registers the classes the parser and viewers need, then hooks
// the .psd handler into a fresh ObjectActions. Tests send commands through run() and look at the
// frame or at the modal hooks.
class PsdShow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::app();
        registerBinformatsClasses();
        registerPsdClasses();
        app::registerDocViewerRegistryClasses();
        ui::registerImageViewer(app::globalDocViewerRegistry());
        m_actions = make<app::ObjectActions>();
        registerPsdObjectUI(m_actions.get());
    }
    void TearDown() override
    {
        // The frame list belongs to the application context, not to the fixture, so frames left
        // open here would live on into the next test.
        for (const Ref<Object>& frame : ui::JAppContext::get().getFrames())
            if (auto* f = dynamic_cast<ui::JFrame*>(frame.get()))
                f->close();
        ui::testing::processEvents();
    }

    // Runs the command and answers the frame it opened, none when it opened none.
    ui::JFrame* run(Object* object, int command)
    {
        app::ActionContext context = m_actions->makeContext(object);
        // A new frame is detected by the count alone, so earlier frames may stay open: a second
        // Show goes from 1 to 2. HANDLED is expected even when the command fails to show anything;
        // only the null result tells that case apart.
        const int framesBefore = ui::JAppContext::get().getFrameCount();
        EXPECT_EQ(m_actions->doCommand(context, command), app::ActionContext::HANDLED);
        ui::testing::processEvents();
        if (ui::JAppContext::get().getFrameCount() == framesBefore)
            return nullptr;
        // Relies on new frames being added at the end of the list. The pointer is borrowed and
        // must not be used after the frame is closed.
        return dynamic_cast<ui::JFrame*>(ui::JAppContext::get().getFrames().back().get());
    }

    Ref<app::ObjectActions> m_actions;
};

constexpr int kWidth = 160, kHeight = 120;

// A scene: colour ramps, a half-transparent square layer and an empty one.
Bytes scene()
{
    // The ramps reach both ends: x = 0 gives 0, x = 159 gives 255, x = 80 gives 20400 / 159 = 128.
    // The third plane wraps, as x + y goes up to 278, stored as 22. Rows of 160 bytes exceed one
    // 128-byte literal run, so each is coded as two, 128 and 32.
    const std::vector<Plane> planes = {plane(kWidth, kHeight, [](int x, int) { return x * 255 / (kWidth - 1); }),
                                       plane(kWidth, kHeight, [](int, int y) { return y * 255 / (kHeight - 1); }),
                                       plane(kWidth, kHeight, [](int x, int y) { return (x + y) & 255; })};
    // Bounds are top, left, bottom, right: 70 - 30 = 40 columns by 50 - 20 = 30 rows, which the
    // planes below must match.
    Layer square{20, 30, 50, 70, {}};
    // Channel -1 is the layer's transparency: the left 20 columns are opaque, the rest 128. Each
    // channel carries its own compression word, hence one rleData call per channel.
    square.channels.push_back({-1, rleData({plane(40, 30, [](int x, int) { return x < 20 ? 255 : 128; })})});
    for (int id : {0, 1, 2})
        square.channels.push_back({id, rleData({plane(40, 30, [&](int, int) { return id == 0 ? 200 : 40; })})});
    // Top equals bottom, so the layer has 4 columns but no rows, and its channel is a bare
    // compression word.
    Layer empty{5, 5, 5, 9, {{0, rawData({})}}};
    // The composite holds only the ramps and not the square, so a picture blended from the layers
    // would not match it.
    return psdFile(header(3, kHeight, kWidth), {}, {}, layerSection({square, empty}, 2), rleData(planes));
}

// Parser and stream end with this function while the tests go on rendering and saving, so the
// document must keep the file's bytes alive by itself.
Ref<ObjectPsd> parseNamed(const Bytes& bytes, const char* name)
{
    auto parser = make<ParserPsd>();
    auto source = make<MemoryInputStream>(bytes);
    parser->setSource(source.get());
    return ref_cast<ObjectPsd>(parser->parse(name));
}

// Answers the first image viewer found among the window's widgets. The image belongs to that
// viewer, so the pointer is good only while the frame is open.
const QImage* shownImage(ui::JFrame* frame)
{
    for (QWidget* widget : frame->window()->findChildren<QWidget*>())
        if (auto* viewer = dynamic_cast<ui::ImageViewer*>(ui::JComponent::fromWidget(widget)))
            return &viewer->getImage();
    return nullptr;
}

TEST_F(PsdShow, ShowOpensTheCompositeAndALayer)
{
    Ref<ObjectPsd> document = parseNamed(scene(), "scene.psd");
    ASSERT_TRUE(document);
    ui::JFrame* frame = run(document.get(), kPsdShowCommand);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTitle(), "scene.psd");
    const QImage* shown = shownImage(frame);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->width(), kWidth);
    ASSERT_EQ(shown->height(), kHeight);
    for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 5)
            ASSERT_EQ(shown->pixel(x, y), qRgb(x * 255 / (kWidth - 1), y * 255 / (kHeight - 1), (x + y) & 255))
                << x << "," << y;
    ui::testing::screenshot(frame->window(), "psd-show");

    ObjectPsdLayer* layer = document->getLayer(0);
    frame = run(layer, kPsdShowCommand);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getTitle(), "Layer") << "titled as the tree shows the layer, not by its class";
    shown = shownImage(frame);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->width(), 40);
    ASSERT_EQ(shown->height(), 30);
    // Coordinates are the layer's own, not the document's: (5, 5) lies in the opaque columns, and
    // x = 30 below is past the 20th.
    EXPECT_EQ(shown->pixel(5, 5), qRgba(200, 40, 40, 255));
    EXPECT_EQ(qAlpha(shown->pixel(30, 5)), 128);
}

TEST_F(PsdShow, AnEmptyLayerOpensNothingAndSaysWhy)
{
    Ref<ObjectPsd> document = parseNamed(scene(), "scene.psd");
    ASSERT_TRUE(document);
    // The hook answers the message box in place of a user; a modal box would otherwise wait for a
    // click.
    ui::ScopedModalHooks hooks;
    std::vector<std::string> told;
    hooks->messageBox = [&](const String& text, const String&, int) {
        told.push_back(text.str());
        return ui::IDOK;
    };
    ObjectPsdLayer* layer = document->getLayer(1);
    EXPECT_EQ(run(layer, kPsdShowCommand), nullptr);
    // Comparing the whole vector also proves that the message came exactly once.
    EXPECT_EQ(told, std::vector<std::string>{"Cannot show " + layer->toString().str() +
                                             ": PSD: the layer is empty (top 5, left 5, bottom 5, right 9)"});
}

TEST_F(PsdShow, SaveAsWritesTheFileOrTheLayersBitmap)
{
    const Bytes bytes = scene();
    Ref<ObjectPsd> document = parseNamed(bytes, "scene.psd");
    ASSERT_TRUE(document);
    olv::testing::TempDir dir;
    // Both targets exist beforehand with other text, so the saves must replace old content.
    const String file = dir.write("old.psd", "what was there before");
    const String bitmap = dir.write("old.bmp", "what was there before");
    ui::ScopedModalHooks hooks;
    String answer = file;
    std::vector<std::string> proposed;
    // Captures answer by reference: assigning it later redirects the next dialog. getFile() is
    // read before the choice is returned, so it records the proposed name.
    hooks->fileDialog = [&](ui::FileDialog& dialog) {
        proposed.push_back(dialog.getFile().str() + (dialog.getMode() == ui::FileDialog::SAVE ? " save" : " load"));
        return answer;
    };
    EXPECT_EQ(run(document.get(), kPsdSaveAsCommand), nullptr);
    EXPECT_EQ(readFileBytes(file), bytes);

    answer = bitmap;
    ObjectPsdLayer* layer = document->getLayer(0);
    EXPECT_EQ(run(layer, kPsdSaveAsCommand), nullptr);
    const std::vector<std::uint8_t> written = readFileBytes(bitmap);
    // 54 is the 14-byte file header plus the 40-byte info header, followed by 4 bytes for each of
    // 1200 pixels. It guards the fixed offsets read below.
    ASSERT_GE(written.size(), 54u + 40 * 30 * 4);
    EXPECT_EQ(written[0], 'B');
    EXPECT_EQ(written[1], 'M');
    // Little-endian header fields: width at 18, height at 22, bits per pixel at 28, and the start
    // of the pixels at 10. A positive height means bottom-up rows.
    EXPECT_EQ(loadLE32(written.data() + 18), 40u);
    EXPECT_EQ(loadLE32(written.data() + 22), 30u);
    EXPECT_EQ(loadLE16(written.data() + 28), 32u);
    // Bottom-up: the last row comes first; its 31st pixel is half transparent.
    const std::uint8_t* pixels = written.data() + loadLE32(written.data() + 10);
    // Read as a little-endian word, a pixel is alpha, red, green, blue: 200 is C8, 40 is 28, and
    // 128 is the 80 in the next check.
    EXPECT_EQ(loadLE32(pixels), 0xFFC82828u);
    EXPECT_EQ(loadLE32(pixels + 30 * 4), 0x80C82828u);
    EXPECT_EQ(proposed, (std::vector<std::string>{"scene.psd save", layer->toString().str() + " save"}));

    // A layer that cannot be drawn leaves the chosen file as it was.
    std::vector<std::string> told;
    hooks->messageBox = [&](const String& text, const String&, int) {
        told.push_back(text.str());
        return ui::IDOK;
    };
    // Called directly because run() sees only HANDLED, while the return value shows the failure.
    // The answer still names the bitmap, so opening it before rendering succeeds would destroy the
    // earlier content.
    EXPECT_FALSE(savePsdAs(document->getLayer(1)));
    EXPECT_EQ(readFileBytes(bitmap), written);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(PsdShow, LayersAreTheDocumentsPropertiesAndOfferShowAndSaveAs)
{
    Ref<ObjectPsd> document = parseNamed(scene(), "scene.psd");
    ASSERT_TRUE(document);
    app::ActionContext context = m_actions->makeContext(document.get());
    ASSERT_TRUE(m_actions->hasProperties(context));
    const Ref<VectorObject> layers = m_actions->getProperties(context);
    ASSERT_TRUE(layers);
    // The empty layer is listed too, although it cannot be shown.
    ASSERT_EQ(layers->size(), 2);
    EXPECT_EQ(layers->get(0), document->getLayer(0));
    app::ActionContext layerContext = m_actions->makeContext(document->getLayer(0));
    EXPECT_EQ(m_actions->getCaption(layerContext), "Layer");
    EXPECT_EQ(m_actions->getCaption(context), "scene.psd");
    for (app::ActionContext* c : {&context, &layerContext}) {
        Ref<ui::Menu> menu = m_actions->getPopupMenu(*c);
        ASSERT_TRUE(menu);
        EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), kPsdShowCommand)->getLabel(), "Show");
        EXPECT_EQ(ui::MenuHelper::findItem(menu.get(), kPsdSaveAsCommand)->getLabel(), "Save As ...");
        // The menu must hold more than the handler's two commands.
        EXPECT_GT(ui::MenuHelper::getItemCount(menu.get()), 2);
        for (const char* command : {"1", "2"})
            EXPECT_EQ(m_actions->getObjectCommandState(*c, command), 1) << command;
    }
}

} // namespace
} // namespace olv::binformats
