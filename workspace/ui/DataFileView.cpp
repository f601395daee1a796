/*
 * Picks a viewer for a workspace file and hosts it in a container window. setObject empties the
 * view, asks makeView for a viewer and installs it through setView, so a failure at any step
 * leaves the window empty. Commands, their states and line locations are passed on to the inner
 * viewer when it supports them.
 */
#include "workspace/ui/DataFileView.h"

#include "workspace/DataFile.h"
#include "workspace/FileType.h"

#include "app/actions/ProjectLog.h"
#include "app/actions/ui/DocViewerHelper.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/RowTokenizer.h"
#include "platform/runtime/Throwable.h"
#include "platform/runtime/TokenizeObject.h"
#include "platform/runtime/Values.h"
#include "platform/ui/Component.h"
#include "platform/ui/TextFileViewer.h"

#include <algorithm>

namespace olv::workspace {

DataFileView::DataFileView()
    : m_window(ui::createComponent("JContainer", this)), m_objectActions(app::ObjectActions::getGlobal())
{}

// The inner viewer is let go before the window that contains it.
DataFileView::~DataFileView()
{
    m_view = nullptr;
    m_window = nullptr;
}

Object* DataFileView::getObject()
{
    return m_file.get();
}

void DataFileView::setObject(Object* object)
{
    auto* file = dynamic_cast<DataFile*>(object);
    // Setting the same file again keeps the present viewer, with its position and selection.
    if (file && file == m_file.get())
        return;
    // Clearing the view and m_file may drop the last reference to the object passed in, so it is
    // held for the whole call.
    const Ref<Object> held(object);
    setView(nullptr);
    m_file = nullptr;
    if (!file || !file->exists())
        return;
    Ref<Object> view;
    try {
        view = makeView(file);
    } catch (const Throwable& t) {
        if (m_objectActions)
            m_objectActions->getLog()->addText("Error : Viewing [" + file->getPath() +
                                               "] failed: " + t.getMessage());
    }
    if (!view)
        return;
    // Set only once there is a viewer, so getObject never names a file that is not shown.
    m_file = file;
    setView(std::move(view));
}

// The steps go from most specific to most general, and the first viewer wins. If tokenizing gives
// no document, or no editor can be made, control falls through to the file's bytes.
Ref<Object> DataFileView::makeView(DataFile* file)
{
    const Ref<app::IDocViewerRegistry> registry =
        m_objectActions ? m_objectActions->getViewerRegistry() : nullptr;
    if (!registry)
        return nullptr;
    if (Ref<Object> byExtension = registry->createViewerForFile(file->getPath()))
        return byExtension;
    const Ref<Object> tokens = m_objectActions->performAction("tokenize", file, true);
    if (auto* document = dynamic_cast<TokenizeObject*>(tokens.get())) {
        auto rows = make<RowTokenizer>();
        rows->setTokens(document);
        if (auto editor = ref_cast<ui::TextFileEditor>(ui::createComponent("TextFileEditor"))) {
            editor->setRowTokenizer(rows.get());
            return editor;
        }
    }
    const Ref<InputStream> in = file->openInputStream();
    if (!in)
        return nullptr;
    const FileType* type = FileType::forObject(*file);
    // A type of the default kind does not settle the matter, so such a file goes on to the default
    // viewer even if its type says binary.
    if (type && type->getKind() != FileType::kDefaultKind && type->isBinary())
        return registry->createBinaryViewer(in.get());
    return registry->createDefaultViewer(in.get());
}

void DataFileView::setView(Ref<Object> view)
{
    auto* window = dynamic_cast<ui::JContainer*>(m_window.get());
    // The old component is found through m_view, so it must be removed before m_view is
    // overwritten.
    if (m_view && window)
        window->remove(ui::componentOf(m_view.get()).get());
    m_view = std::move(view);
    if (m_view && window)
        window->add(ui::componentOf(m_view.get()).get(), ui::JBorderLayout::CENTER);
}

void DataFileView::showLocation(Object* location)
{
    auto* line = dynamic_cast<Integer*>(location);
    auto* text = dynamic_cast<ui::TextFileViewer*>(m_view.get());
    if (!line || !text)
        return;
    const int n = line->intValue();
    const int rows = text->getRowsPerPage();
    const int top = text->getTopRow();
    // Only a line near the edge of the page, or off it, brings the page round it.
    if (n < top + 4 || n > top + rows - 4)
        text->setTopRow(std::max(0, n - rows / 2));
    // Lines count from 1 and rows from 0.
    text->setSelection(std::max(0, n - 1), 0);
    text->setVisible(true);
    text->requestFocus();
}

void DataFileView::actionPerformed(ui::ActionEvent& event)
{
    if (auto* view = findInterface<ui::ActionListener>(m_view.get()))
        view->actionPerformed(event);
}

int DataFileView::getActionState(const String& command)
{
    auto* view = findInterface<ui::ActionListenerEx>(m_view.get());
    return view ? view->getActionState(command) : ui::STATE_NONE;
}

void registerDataFileView(ui::IDocViewerRegistryConfig* config)
{
    olv::registerClass<DataFileView>();
    if (!config)
        return;
    // The config is given a bare pointer, so the factory is static: it is made once and stays
    // alive after this call.
    static const Ref<app::ClassDocViewer> factory = make<app::ClassDocViewer>(DataFileView::s_className);
    config->registerClass(&DataFile::staticClass(), factory.get());
}

} // namespace olv::workspace
