/*
 * Asks the user for a file or a folder through Qt's dialogs, or through a test hook when one is
 * set. The hook is tried first; without it a headless platform gets an exception, since nobody
 * could answer the dialog. An empty path stands for cancel in both classes, and a successful
 * choice updates m_directory, which the next dialog starts from.
 */
#include "platform/ui/FileDialog.h"

#include "platform/runtime/Throwable.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QFileDialog>

namespace olv::ui {

QStringList JFileDialog::toNameFilters(const String& filter)
{
    QStringList filters;
    const QStringList parts = toQString(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses of the label.
        filters << parts[i].section(QLatin1Char('('), 0, 0).trimmed() + " (" + patterns + ")";
    }
    return filters;
}

bool JFileDialog::show()
{
    if (modalHooks().fileDialog) {
        m_file = modalHooks().fileDialog(*this);
    } else {
        if (isHeadlessPlatform())
            throw IllegalStateException("file dialog shown without a test hook");
        QWidget* parent = m_owner ? m_owner->getWidget() : QApplication::activeWindow();
        QFileDialog dialog(parent, toQString(m_title));
        dialog.setAcceptMode(m_mode == SAVE ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(m_mode == SAVE ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setNameFilters(toNameFilters(m_filter));
        if (!m_directory.isEmpty())
            dialog.setDirectory(toQString(m_directory));
        if (!m_file.isEmpty())
            dialog.selectFile(toQString(m_file));
        // Cancel stores an empty string, so a name proposed through m_file does not survive it.
        m_file = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                     ? fromQString(dialog.selectedFiles().front())
                     : String();
    }
    if (!m_file.isEmpty()) {
        const int slash = m_file.lastIndexOf('/');
        // The slash is dropped except at the root: "/home/a.txt" gives "/home", but "/a.txt" gives
        // "/" rather than an empty folder.
        if (slash >= 0)
            m_directory = m_file.substring(0, slash == 0 ? 1 : slash);
    }
    return !m_file.isEmpty();
}

int DirDialog::doModal()
{
    String chosen;
    if (modalHooks().dirDialog) {
        chosen = modalHooks().dirDialog(m_directory);
    } else {
        if (isHeadlessPlatform())
            throw IllegalStateException("folder dialog shown without a test hook");
        chosen = fromQString(QFileDialog::getExistingDirectory(QApplication::activeWindow(),
                                                               toQString(m_title), toQString(m_directory)));
    }
    if (chosen.isEmpty())
        return 2;
    m_directory = chosen;
    return 1;
}

// An empty answer means either that the user cancelled or that no FileDialog component could be
// created.
String askSaveFile(const String& proposed)
{
    const Ref<FileDialog> dialog = queryInterface<FileDialog>(createComponent(JFileDialog::s_className));
    if (!dialog)
        return {};
    dialog->setMode(FileDialog::SAVE);
    if (!proposed.isEmpty())
        dialog->setFile(proposed);
    return dialog->show() ? dialog->getFile() : String();
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::JFileDialog>;
