/*
 * Fills the global runtime's tables with what the window library offers. Concrete classes go in
 * first, through registerClass, and interfaces follow through a small local helper that hands the
 * runtime a name and an IID. The image model classes come from a list of their own beside their
 * code. The lists are kept by hand, so a new class or interface needs its own line.
 */
#include "platform/ui/UiClasses.h"

#include "platform/runtime/ClassHelper.h"
#include "platform/ui/BinaryFileViewer.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogLayout.h"
#include "platform/ui/DlgFind.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/GridControl.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/RowTokenizerAdapter.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/TabSheet.h"
#include "platform/ui/TextFileViewer.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/WindowCreate.h"
#include "platform/ui/model/ImageModel.h"

namespace olv::ui {

namespace {
template <class I>
void registerInterface()
{
    globalRuntime().registerInterface(I::s_interfaceName, I::IID);
}
} // namespace

void registerUiClasses()
{
    // The events and RunnableAction are plain Object classes from the model code; their class
    // records are instantiated in Events.cpp.
    registerClass<ActionEvent>();
    registerClass<KeyEvent>();
    registerClass<MouseEvent>();
    registerClass<ItemEvent>();
    registerClass<FocusEvent>();
    registerClass<RunnableAction>();
    registerClass<Tree>();
    // Covers the colour models and the image classes in one call. A new image class is added to
    // that function, not here.
    registerImageModelClasses();

    registerClass<JBorderLayout>();
    registerClass<JDockingLayout>();
    registerClass<JContainer>();
    registerClass<JDockContainer>();
    registerClass<JFrame>();
    registerClass<JFrameAutoClose>();
    registerClass<JMenu>();
    registerClass<JMenuBarEx>();
    registerClass<MenuItem>();
    registerClass<JToolBar>();
    registerClass<JStatusBar>();
    registerClass<ImageList>();
    registerClass<JTreeControl>();
    registerClass<JGridControl>();
    registerClass<GridCellImpl>();
    registerClass<JSplitter>();
    registerClass<JTabSheet>();
    registerClass<RowMarker>();
    registerClass<TextViewerOptions>();
    registerClass<TextData>();
    registerClass<RowTokenizerAdapter>();
    registerClass<TextFileViewer>();
    registerClass<TextFileEditor>();
    registerClass<JFileDialog>();
    registerClass<JScrollComponent>();
    registerClass<BinaryFileViewer>();
    registerClass<ImageViewer>();
    registerClass<JFormContainer>();
    registerClass<JDialog>();
    registerClass<DialogLayout>();
    registerClass<JTabDialog>();
    registerClass<DlgFind>();
    registerClass<DlgEditorTabs>();

    // From here on the entries are interfaces, which have an IID but make no object. Similar names
    // are different entries: Dialog, Frame, Menu and FileDialog are interfaces, while JDialog,
    // JFrame, JMenu and JFileDialog above are classes.
    registerInterface<Component>();
    registerInterface<Frame>();
    registerInterface<Menu>();
    registerInterface<MenuBar>();
    registerInterface<ActionListener>();
    registerInterface<ActionListenerEx>();
    registerInterface<ActionEventSource>();
    registerInterface<ItemSelectable>();
    registerInterface<ITree>();
    registerInterface<IBrowseTree>();
    registerInterface<ITreeControl>();
    registerInterface<IBrowseTable>();
    registerInterface<IBrowseRecord>();
    registerInterface<IEditTable>();
    registerInterface<IEditRecord>();
    registerInterface<IGridTable>();
    registerInterface<IGridView>();
    registerInterface<IGridDraw>();
    registerInterface<IGridControl>();
    registerInterface<ICellProperties>();
    registerInterface<ISplitter>();
    registerInterface<IScrollContainer>();
    registerInterface<IScrollPane>();
    registerInterface<Dialog>();
    registerInterface<IWindowCreate>();
    registerInterface<ITabSheet>();
    registerInterface<ITabsComponent>();
    registerInterface<RowsMarkable>();
    registerInterface<ISaveFile>();
    registerInterface<ISaveIOStream>();
    registerInterface<IDocViewer>();
    registerInterface<FileDialog>();
    registerInterface<IRowTokenizer>();
}

} // namespace olv::ui
