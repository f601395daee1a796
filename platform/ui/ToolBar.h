// The toolbar (buttons with command ids and images from an image list) and the status bar.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/ImageList.h"

#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

namespace olv::ui {

class JToolBar : public Extends<JToolBar, JComponent, ActionEventSource> {
public:
    static constexpr const char* s_className = "JToolBar";
    static constexpr int HORIZONTAL = 0, VERTICAL = 1;
    JToolBar();

    void setImageList(ImageList* images);
    ImageList* getImageList() const { return m_images.get(); }
    // A button that sends the command id, showing image `image` of the image list. Id -1 with
    // image -2 is a separator; id -1 with an image is a button that sends nothing.
    void addItem(int id, int image);
    void addItem(int id, int image, const String& tooltip);
    void setItemEnabled(int id, bool enabled);
    void setItemState(int id, int state);
    bool isItemEnabled(int id) const;
    bool isItemChecked(int id) const;
    int getItemCount() const;
    // The command id of item i (separators count as items and give -1).
    int getItemId(int index) const;

    // The one listener the buttons report to (none removes it).
    void setActionListener(ActionListener* listener);
    void addActionListener(ActionListener* listener) override { m_listeners.add(listener); }
    void removeActionListener(ActionListener* listener) override { m_listeners.remove(listener); }
    String getActionCommand() override { return {}; }
    void setActionCommand(const String&) override {}
    // Asks the listener (the action listener when none is given) for every button's state.
    void updateState(ActionListenerEx* listener = nullptr);

    void setOrientation(int orientation);
    int getOrientation() const;
    // The orientation that a docking place ("North", "West", ...) calls for.
    static int orientationFor(const String& constraint);
    // Presses the button of the command as the user would (for keyboard use and tests).
    bool pressItem(int id);
    QToolBar* toolBar() const { return static_cast<QToolBar*>(const_cast<JToolBar*>(this)->getWidget()); }

private:
    QAction* find(int id) const;
    void onTriggered(QAction* action);
    Ref<ImageList> m_images;
    ListenerList<ActionListener> m_listeners;
};

class JStatusBar : public Extends<JStatusBar, JComponent> {
public:
    static constexpr const char* s_className = "JStatusBar";
    JStatusBar();
    void setText(const String& text);
    String getText() const;
    QStatusBar* statusBar() const
    {
        return static_cast<QStatusBar*>(const_cast<JStatusBar*>(this)->getWidget());
    }

private:
    QLabel* m_label;
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::JToolBar>;
extern template class olv::ClassRecord<olv::ui::JStatusBar>;
