/*
 * Forwards a dialog's title, gaps, margins and modality to the QDialog handed to the container at
 * construction, which dialog() casts back on each call.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/Font.h"

#include <QLayout>

namespace olv::ui {

JDialog::JDialog() : Extends(new QDialog) {}

void JDialog::setTitle(const String& title)
{
    dialog()->setWindowTitle(toQString(title));
}

String JDialog::getTitle()
{
    return fromQString(dialog()->windowTitle());
}

void JDialog::setLayout(JBorderLayout* layout)
{
    setGaps(layout ? layout->getHgap() : 0, layout ? layout->getVgap() : 0);
}

void JDialog::addNotify()
{
    dialog()->winId(); // creates the native window without showing it
    if (QLayout* layout = dialog()->layout())
        layout->activate();
}

Insets JDialog::getInsets()
{
    // Adds the window's own margins to its layout's, so the layout must already exist; the sum is
    // reordered to top, left, bottom, right.
    const QMargins m = dialog()->contentsMargins() + dialog()->layout()->contentsMargins();
    return {m.top(), m.left(), m.bottom(), m.right()};
}

void JDialog::setModal(bool modal)
{
    dialog()->setModal(modal);
}

void JDialog::removeNotify()
{
    dialog()->close();
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::JDialog>;
