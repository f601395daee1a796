// What the suites of the resource handlers share: the viewers the commands open, the file
// dialog answered from a list, the windows closed after a case, and the project log as text.
#pragma once

#include "resources/ui/ResourceObjectUI.h"

#include "app/actions/ui/DocViewerRegistry.h"
#include "app/actions/ui/EditorOptions.h"
#include "app/actions/ui/ObjectActions.h"
#include "app/actions/ui/ObjectTreeViewer.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageViewer.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

#include <string>
#include <vector>

namespace olv::resources::testing {

// The viewer registry of the program as far as the commands need it: images, bytes, objects.
inline void registerCommandViewers()
{
    ui::testing::app();
    app::registerDocViewerRegistryClasses();
    ui::registerImageViewer(app::globalDocViewerRegistry());
    app::registerBinaryFileViewer(app::globalDocViewerRegistry());
    app::registerObjectTreeViewer(app::globalDocViewerRegistry());
}

inline void closeAllWindows()
{
    for (const Ref<Object>& frame : ui::JAppContext::get().getFrames())
        if (auto* f = dynamic_cast<ui::JFrame*>(frame.get()))
            f->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    ui::testing::processEvents();
}

inline ui::JFrame* lastFrame()
{
    const auto frames = ui::JAppContext::get().getFrames();
    return frames.empty() ? nullptr : dynamic_cast<ui::JFrame*>(frames.back().get());
}

template <class T>
T* viewerIn(ui::JFrame* frame)
{
    for (QWidget* widget : frame->window()->findChildren<QWidget*>())
        if (auto* viewer = dynamic_cast<T*>(ui::JComponent::fromWidget(widget)))
            return viewer;
    return nullptr;
}

inline std::vector<std::string> logLines(const app::ObjectActions& actions)
{
    std::vector<std::string> out;
    for (const Ref<app::LogItem>& item : actions.getLog()->getItems())
        out.push_back(item->getText().str());
    return out;
}

// Answers the file dialogs in order (then Cancel) and keeps the names they proposed, with
// " (load)" after one not in save mode.
struct FileAnswers {
    ui::ScopedModalHooks hooks;
    std::vector<std::string> proposed;
    explicit FileAnswers(std::vector<std::string> answers)
    {
        hooks->fileDialog = [this, answers, next = std::size_t{0}](ui::FileDialog& dialog) mutable {
            proposed.push_back(dialog.getFile().str() +
                               (dialog.getMode() == ui::FileDialog::SAVE ? "" : " (load)"));
            return next < answers.size() ? String(answers[next++]) : String();
        };
    }
};

} // namespace olv::resources::testing
