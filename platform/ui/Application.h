// The application object and its message loop (JWinApp), the application context with its
// open frames (JAppContext), and EventQueue::invokeLater, which runs an action on the
// message-loop thread from any thread.
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/Object.h"
#include "platform/ui/model/Events.h"

#include <QMetaObject>

#include <memory>
#include <thread>
#include <vector>

class QApplication;

namespace olv::ui {

struct Frame;

class JWinApp : public Extends<JWinApp, CodeObject> {
public:
    static constexpr const char* s_className = "JWinApp";
    // Makes the Qt application object when there is none yet; the library's hooks for
    // messages and the wait cursor are installed with it.
    JWinApp();
    ~JWinApp() override;

    // Builds the program's windows; answering false ends run() at once.
    virtual bool initInstance() { return true; }
    // Called while the loop has nothing else to do, count 0 first in each idle period;
    // answer true to be called again (count + 1) before the loop waits.
    virtual bool OnIdle(int count);
    // initInstance, then the message loop until JAppContext::quit; answers the exit code.
    virtual int run();
    virtual int exitInstance() { return 0; }

    static JWinApp* get();

private:
    void onAboutToBlock();
    std::unique_ptr<QApplication> m_ownApp;
    QMetaObject::Connection m_idleConnection;
    QMetaObject::Connection m_awakeConnection;
    int m_idleCount = 0;
    bool m_inIdle = false;
};

// The application's context: ends the loop and knows the open frames.
class JAppContext {
public:
    static JAppContext& get();
    ~JAppContext();

    // Ends the message loop (from the message-loop thread, or through invokeLater).
    void quit(int exitCode = 0);
    bool isQuitting() const { return m_quitting; }

    // Frames register themselves when they are shown and leave the list when closed.
    void addFrame(Object* frame);
    void removeFrame(Object* frame);
    std::vector<Ref<Object>> getFrames() const { return m_frames; }
    int getFrameCount() const { return static_cast<int>(m_frames.size()); }
    // The first frame shown and still open, or none.
    Object* getMainFrame() const { return m_frames.empty() ? nullptr : m_frames.front().get(); }

private:
    std::vector<Ref<Object>> m_frames;
    bool m_quitting = false;
};

struct EventQueue {
    // Runs the action later on the message-loop thread; safe to call from any thread. The
    // action is held until it has run. Throws IllegalStateException without an application.
    static void invokeLater(Ref<RunnableAction> action);
    static void invokeLater(ActionListener* listener, Ref<ActionEvent> event);
    // True on the message-loop thread.
    static bool isDispatchThread();
};

} // namespace olv::ui

extern template class olv::ClassRecord<olv::ui::JWinApp>;
