// The file dialog ("JFileDialog", interface FileDialog) and the folder dialog (DirDialog).
// Both are answered by modalHooks() in tests.
#pragma once

#include "platform/ui/Component.h"

namespace olv::ui {

struct FileDialog : Interface {
    static constexpr Guid IID = Guid::parse("5d0c1a01-7f21-4c3e-8a10-0e5b7a000190");
    static constexpr const char* s_interfaceName = "FileDialog";
    static constexpr int LOAD = 0, SAVE = 1;
    // "Label (*.x)|*.x|Other (*.y;*.z)|*.y;*.z||": pairs of a label and patterns.
    virtual void setFilter(const String& filter) = 0;
    virtual String getFilter() = 0;
    virtual void setMode(int mode) = 0;
    virtual int getMode() = 0;
    virtual void setFile(const String& file) = 0;
    // The chosen file's full path after show(); empty when cancelled.
    virtual String getFile() = 0;
    virtual void setDirectory(const String& directory) = 0;
    virtual String getDirectory() = 0;
    virtual void setTitle(const String& title) = 0;
    virtual void setOwner(Component* owner) = 0;
    // Shows the dialog and waits; answers whether a file was chosen.
    virtual bool show() = 0;
};
inline constexpr Guid IID_FileDialog = FileDialog::IID;

class JFileDialog : public Extends<JFileDialog, CodeObject, FileDialog> {
public:
    static constexpr const char* s_className = "JFileDialog";
    void setFilter(const String& filter) override { m_filter = filter; }
    String getFilter() override { return m_filter; }
    void setMode(int mode) override { m_mode = mode; }
    int getMode() override { return m_mode; }
    void setFile(const String& file) override { m_file = file; }
    String getFile() override { return m_file; }
    void setDirectory(const String& directory) override { m_directory = directory; }
    String getDirectory() override { return m_directory; }
    void setTitle(const String& title) override { m_title = title; }
    void setOwner(Component* owner) override { m_owner = owner; }
    bool show() override;

    // The filter as Qt name filters ("Label (*.x)").
    static QStringList toNameFilters(const String& filter);

private:
    String m_filter;
    int m_mode = LOAD;
    String m_file;
    String m_directory;
    String m_title;
    WeakInterface<Component> m_owner;
};

// The path chosen in a "JFileDialog" in save mode proposing `proposed` (nothing proposed when
// empty); empty when cancelled or when no file dialog is registered.
String askSaveFile(const String& proposed);

class DirDialog {
public:
    DirDialog() = default;
    explicit DirDialog(String directory) : m_directory(std::move(directory)) {}
    void setDirectory(const String& directory) { m_directory = directory; }
    const String& getDirectory() const { return m_directory; }
    void setTitle(const String& title) { m_title = title; }
    // 1 with the chosen folder in getDirectory(), 2 when cancelled.
    int doModal();

private:
    String m_directory;
    String m_title = "Select Folder";
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::JFileDialog>;
