/*
 * Shows a compound file as a tree whose levels are read when they are opened. The viewer checks
 * the file's first bytes, lets a StgDocTree open the file and gives the resulting tree to its
 * control. From then on the viewer supplies the text and icon of an item, while canExpand and
 * openPath supply what lies below it. Items carry names rather than open storages, so openPath
 * finds its way again from m_root on each call. The tree and StgDocTree hold each other, so
 * close() has to run before the viewer lets go of either.
 */
#include "archives/ui/StgDocViewer.h"

#include "archives/ArchiveLog.h"
#include "archives/StgLayout.h"

#include "app/actions/ui/DocViewerHelper.h"
#include "app/actions/ui/ObjectActions.h"

#include "platform/runtime/CodeModule.h"
#include "platform/runtime/FileStreams.h"
#include "platform/runtime/ObjectProps.h"
#include "platform/ui/Component.h"
#include "platform/ui/Font.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace olv::archives {

namespace {

// Whether the file starts like a compound file: only then is a failure to open it worth a
// word in the log (every other file simply goes on to the next viewer).
bool startsAsCompoundFile(const String& path)
{
    try {
        // A file shorter than the signature gives a short read and fails the length test, and one
        // that cannot be opened or read lands in the catch: both simply count as another kind of
        // file.
        FileInputStream in(path);
        std::uint8_t head[sizeof stg::kSignature] = {};
        return in.read(head, static_cast<int>(sizeof head)) == static_cast<int>(sizeof head) &&
               std::memcmp(head, stg::kSignature, sizeof head) == 0;
    } catch (const Exception&) {
        return false;
    }
}

// The dump text of one line, without the formatter's line end.
String dumpLine(const std::uint8_t* bytes, std::size_t n, std::size_t offset)
{
    String text = ObjectBinary::format(bytes, n, offset);
    return text.endsWith("\n") ? text.substring(0, text.length() - 1) : text;
}

} // namespace

// --- tree model --------------------------------------------------------------------------

StgDocTree::StgDocTree()
{
    // m_tree stays null when the runtime gives no object with the tree interface; openFile then
    // answers false, so the other methods are not reached with an empty document.
    m_tree = queryInterface<ui::ITree>(globalRuntime().createObject("Tree"));
    if (m_tree)
        m_tree->setDynamicTree(this);
}

StgDocTree::~StgDocTree()
{
    close();
}

void StgDocTree::close()
{
    if (m_tree)
        m_tree->setDynamicTree(nullptr);
}

StgDocItem* StgDocTree::itemOf(ui::IBrowseTree* tree, ui::TreeItem item)
{
    // One null answer covers a missing tree, a missing item and an item object of another class.
    return tree && item ? dynamic_cast<StgDocItem*>(tree->getItemObject(item)) : nullptr;
}

bool StgDocTree::openFile(const String& path, LastError* error)
{
    // m_root stays open after this call, because each later openPath starts from it.
    m_root = StgDocStorage::openFile(path, error);
    if (!m_root || !m_tree)
        return false;
    // The root counts as a storage of size 0, so its text is the path followed by "(0 bytes)".
    auto root = make<StgDocItem>(path, StgDocItem::kStorage, StgDocItem::kRootImage, 0);
    // kUnset makes canExpand offer an opener without listing the document first; an empty document
    // then opens to nothing.
    root->m_childCount = StgDocItem::kUnset;
    m_tree->addItem(nullptr, root.get());
    return true;
}

bool StgDocTree::canExpand(ui::TreeItem item)
{
    const StgDocItem* data = itemOf(m_tree.get(), item);
    if (!data || data->m_imageCode == StgDocItem::kDumpImage)
        return false;
    // addChildren counted this storage when it added it. An empty one, or one whose listing
    // failed, has 0 and gets no opener.
    if (data->m_kind == StgDocItem::kStorage)
        return data->m_childCount > 0 || data->m_childCount == StgDocItem::kUnset;
    // A stream gets its opener without being read; whether it has any lines to show is known only
    // once openPath runs.
    return true;
}

bool StgDocTree::openPath(ui::TreeItem item)
{
    const StgDocItem* data = itemOf(m_tree.get(), item);
    // An item that already has children was filled before; going on would add them a second time.
    if (!data || !m_root || m_tree->getChildCount(item) > 0)
        return false;
    const bool storage = data->m_kind == StgDocItem::kStorage;
    // The storages from the file's root down to the item (the root item is the file itself).
    std::vector<String> names;
    // The root item has no parent and its name is a file path, not a storage name. It is left out,
    // so the list stays empty and m_root itself is listed.
    if (storage && m_tree->getParent(item))
        names.push_back(data->m_name);
    // Climbs from the parent and stops before the root item, putting each name in front. For a
    // stream S in B in A this gives B, then A, B; S is opened from B afterwards.
    for (ui::TreeItem up = m_tree->getParent(item); up && m_tree->getParent(up); up = m_tree->getParent(up))
        names.insert(names.begin(), itemOf(m_tree.get(), up)->m_name);
    try {
        Ref<StgDocStorage> reached = m_root;
        for (const String& name : names)
            if (!(reached = reached->openStorage(name)))
                return false;
        if (storage) {
            addChildren(item, *reached, false);
        } else if (Ref<StgDocStream> stream = reached->openStream(data->m_name)) {
            // Size 0 makes addStreamDump ask the opened stream for its size.
            addStreamDump(item, *stream, 0);
        }
    } catch (const Exception& e) {
        // Items added before the exception stay in the tree and still count in the answer below.
        logArchiveWarning("Error : " + m_root->stat().name + ": " + e.getMessage());
    }
    return m_tree->getChildCount(item) > 0;
}

// Adds one item per element. With deep set it also dumps each stream and descends into each
// storage at once, instead of leaving that to openPath.
void StgDocTree::addChildren(ui::TreeItem item, const StgDocStorage& storage, bool deep)
{
    for (const StgElementInfo& element : storage.enumElements()) {
        const bool isStorage = element.kind == kStgElementStorage;
        const bool isStream = element.kind == kStgElementStream;
        auto child =
            make<StgDocItem>(element.name,
                             isStorage  ? StgDocItem::kStorage
                             : isStream ? StgDocItem::kStream
                                        : StgDocItem::kOther,
                             isStream ? StgDocItem::kStreamImage : StgDocItem::kStorageImage, element.size);
        const ui::TreeItem added = m_tree->addItem(item, child.get());
        if (isStream && deep)
            if (Ref<StgDocStream> stream = storage.openStream(element.name))
                addStreamDump(added, *stream, element.size);
        if (isStorage)
            if (Ref<StgDocStorage> sub = storage.openStorage(element.name)) {
                // Counting now costs one listing per sub-storage, but canExpand can then answer
                // without going back to the file.
                child->m_childCount = countChildren(*sub);
                if (deep)
                    addChildren(added, *sub, true);
            }
    }
}

int StgDocTree::countChildren(const StgDocStorage& storage)
{
    try {
        return static_cast<int>(storage.enumElements().size());
    } catch (const Exception&) {
        // A storage that cannot be listed counts as empty; the exception would otherwise end
        // addChildren before the remaining siblings were added.
        return 0;
    }
}

void StgDocTree::addStreamDump(ui::TreeItem item, StgDocStream& stream, std::int64_t size)
{
    if (size == 0)
        size = stream.stat().size;
    if (size <= 0)
        return;
    // Caps the buffer as well as the dump. With the default limit of 16777216 bytes, a stream of
    // 20971520 bytes has its first 16777216 read, and the last line reports 4194304 more.
    const std::int64_t wanted = std::min(size, m_maxDumpBytes);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(wanted));
    std::int64_t got = 0;
    try {
        got = stream.read(buffer.data(), wanted);
    } catch (const Exception&) {
        globalCodeModule().messageBox("Unable to read from stream.");
        return;
    }
    // Runs to got, not wanted, so a short read shows only bytes that arrived. 40 bytes give lines
    // at offsets 0, 16 and 32, the last with 8 bytes.
    for (std::int64_t at = 0; at < got; at += 16) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(16, got - at));
        addDumpLine(item, dumpLine(buffer.data() + at, n, static_cast<std::size_t>(at)));
    }
    // After a short read the difference would not be the number of bytes left out by the limit, so
    // the line appears only when everything wanted was read.
    if (got == wanted && size > wanted)
        addDumpLine(item, String::format("%lld more bytes not shown", static_cast<long long>(size - wanted)));
}

void StgDocTree::addDumpLine(ui::TreeItem item, const String& text)
{
    const ui::TreeItem line =
        m_tree->addItem(item, make<StgDocItem>(text, StgDocItem::kDumpLine, StgDocItem::kDumpImage, 0).get());
    // A line has nothing below it: marked opened, so that the control shows it no opener.
    m_tree->setChildrenLoaded(line, true);
}

// --- viewer ------------------------------------------------------------------------------

StgDocViewer::StgDocViewer()
{
    Object* control = createInnerControl("JTreeControl");
    m_control = findInterface<ui::ITreeControl>(control);
    if (m_control) {
        m_control->setItemProvider(this);
        m_control->setListListener(this);
        // A fixed-width font keeps the columns of the dump lines aligned.
        if (auto* component = findInterface<ui::Component>(control))
            component->setFont(ui::Font("Courier New", 0, 10));
        // The images are the program's own list.
        if (app::ObjectActions* actions = app::ObjectActions::getGlobal())
            m_control->setImageList(actions->getImageList().get());
    }
}

StgDocViewer::~StgDocViewer()
{
    // The control lets go of the tree first; close() then ends the tree's hold on StgDocTree,
    // which would otherwise outlive the viewer.
    if (m_control)
        m_control->setTree(nullptr);
    if (m_tree)
        m_tree->close();
}

bool StgDocViewer::loadDocument(const String& path)
{
    // The old document goes before the new file is looked at, so a false answer leaves the viewer
    // empty.
    if (m_control)
        m_control->setTree(nullptr);
    if (m_tree)
        m_tree->close();
    m_tree = nullptr;
    // Most files asked about are of another kind: that is an answer, not a failure to report.
    if (!startsAsCompoundFile(path))
        return false;
    m_tree = make<StgDocTree>();
    LastError error;
    if (!m_tree->openFile(path, &error)) {
        // A tree that failed to open needs close() too, since its constructor already tied the two
        // objects together.
        m_tree->close();
        m_tree = nullptr;
        logArchiveWarning("Error : " + error.getText());
        return false;
    }
    if (m_control)
        m_control->setTree(m_tree->getTree());
    return true;
}

Object* StgDocViewer::getSelectedObject()
{
    return m_control ? m_control->getSelectedObject() : nullptr;
}

String StgDocViewer::getItemText(const StgDocItem& item)
{
    if (item.m_kind == StgDocItem::kStream || item.m_kind == StgDocItem::kStorage)
        return item.m_name + " (" + String::valueOf(static_cast<long long>(item.m_size)) + " bytes)";
    return item.m_name;
}

String StgDocViewer::getItemText(ui::TreeItem, Object* object)
{
    const auto* item = dynamic_cast<StgDocItem*>(object);
    return item ? getItemText(*item) : String();
}

int StgDocViewer::getItemIconIndex(Object* object, int flags)
{
    const auto* item = dynamic_cast<StgDocItem*>(object);
    // A stream gives 3, or 4 when flags is not 0; an object of another class gives -1.
    return item ? item->m_imageCode + (flags != 0 ? 1 : 0) : -1;
}

void registerStgDocViewer(ui::IDocViewerRegistryConfig* registry)
{
    registerClass<StgDocTree>();
    registerClass<StgDocViewer>();
    // The static reference keeps one factory for the whole process, shared by every registry
    // passed in. The classes above are registered even when there is no registry.
    static const Ref<app::ClassDocViewer> factory = make<app::ClassDocViewer>("StgDocViewer");
    if (registry)
        registry->registerExtension(String(), factory.get());
}

} // namespace olv::archives

template class olv::ClassRecord<olv::archives::StgDocItem>;
template class olv::ClassRecord<olv::archives::StgDocTree>;
template class olv::ClassRecord<olv::archives::StgDocViewer>;
