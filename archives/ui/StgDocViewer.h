// The compound-document browser ("StgDocViewer"): any compound document (a .doc, an .xls, a
// .msg) as a tree of the file, its storages and streams, and, below an opened stream, its
// bytes as lines of hexadecimal dump. The tree is filled one level at a time, when an item is
// opened, through the read-only storage view (StgDocStorage); nothing is ever written.
//
// A stream's dump shows at most its first 16 MB, then a line saying how many bytes were left
// out. A stream that cannot be read brings up "Unable to read from stream." and no lines.
#pragma once

#include "archives/StgDocStorage.h"

#include "app/actions/ui/ComponentEx.h"

#include "platform/ui/TreeControl.h"
#include "platform/ui/model/Tree.h"

namespace olv::archives {

// The data of one tree item.
class StgDocItem : public Extends<StgDocItem, Object> {
public:
    static constexpr const char* s_className = "StgDocItem";
    static constexpr int kOther = 0, kStream = 1, kStorage = 2, kDumpLine = 3;
    static constexpr int kStorageImage = 0, kRootImage = 2, kStreamImage = 3, kDumpImage = 49;
    // The child count of the root, which is never counted.
    static constexpr int kUnset = -1;

    StgDocItem() = default;
    StgDocItem(String name, int kind, int imageCode, std::int64_t size)
        : m_name(std::move(name)), m_kind(kind), m_imageCode(imageCode), m_size(size)
    {}

    String m_name;
    int m_kind = kOther;
    int m_imageCode = 0;
    std::int64_t m_size = 0;
    int m_childCount = 0;
};

class StgDocTree : public Extends<StgDocTree, CodeObject, ui::IDynamicTree> {
public:
    static constexpr const char* s_className = "StgDocTree";
    // Dumps stop after this many bytes of a stream unless told otherwise.
    static constexpr std::int64_t kMaxDumpBytes = 16 << 20;

    StgDocTree();
    ~StgDocTree() override;

    // Opens the document and adds the root item; false (and `error` says why) when it cannot.
    bool openFile(const String& path, LastError* error = nullptr);
    bool canExpand(ui::TreeItem item) override;
    // Adds the item's elements or dump lines, once.
    bool openPath(ui::TreeItem item) override;

    void addChildren(ui::TreeItem item, const StgDocStorage& storage, bool deep);
    static int countChildren(const StgDocStorage& storage);
    void addStreamDump(ui::TreeItem item, StgDocStream& stream, std::int64_t size);

    ui::ITree* getTree() const { return m_tree.get(); }
    // The tree holds this object as its dynamic part and this object holds the tree: whoever
    // drops the tree first breaks that ring here.
    void close();
    void setMaxDumpBytes(std::int64_t n) { m_maxDumpBytes = n; }
    static StgDocItem* itemOf(ui::IBrowseTree* tree, ui::TreeItem item);

private:
    void addDumpLine(ui::TreeItem item, const String& text);

    Ref<ui::ITree> m_tree;
    Ref<StgDocStorage> m_root;
    std::int64_t m_maxDumpBytes = kMaxDumpBytes;
};

class StgDocViewer : public Extends<StgDocViewer, app::ComponentEx, ui::ITreeItemProvider> {
public:
    static constexpr const char* s_className = "StgDocViewer";
    StgDocViewer();
    ~StgDocViewer() override;

    // Shows the document at the path in place of the one shown; false when it cannot be opened.
    bool loadDocument(const String& path) override;
    bool saveDocument(const String&) override { return false; }
    Object* getSelectedObject() override;

    // name + " (" + size + " bytes)" for streams and storages; the name for the others.
    static String getItemText(const StgDocItem& item);
    String getItemText(ui::TreeItem item, Object* object) override;
    // The item's image code, plus 1 for the selected variant.
    int getItemIconIndex(Object* object, int flags) override;

    StgDocTree* getDocTree() const { return m_tree.get(); }
    ui::ITreeControl* getTreeControl() const { return m_control; }

private:
    ui::ITreeControl* m_control = nullptr; // the inner control's interface
    Ref<StgDocTree> m_tree;
};

// Registers StgDocTree and StgDocViewer, and the browser with the generic file viewers: a
// compound file opens in it, any other file goes on to the next viewer.
void registerStgDocViewer(ui::IDocViewerRegistryConfig* registry);

} // namespace olv::archives

extern template class olv::ClassRecord<olv::archives::StgDocItem>;
extern template class olv::ClassRecord<olv::archives::StgDocTree>;
extern template class olv::ClassRecord<olv::archives::StgDocViewer>;
