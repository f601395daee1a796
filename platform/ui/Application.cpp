#include "platform/ui/Application.h"

#include "platform/runtime/LoopTurn.h"
#include "platform/runtime/Throwable.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace olv::ui {

namespace {
JWinApp* g_app = nullptr;
int g_argc = 1;
char g_programName[] = "olvani";
char* g_argv[] = {g_programName, nullptr};
} // namespace

JWinApp::JWinApp()
{
    if (!QApplication::instance())
        m_ownApp = std::make_unique<QApplication>(g_argc, g_argv);
    installRuntimeHooks();
    g_app = this;
    // Qt has no idle message: the loop's "about to wait" moment stands for it. A turn of the
    // loop begins there, once the idle work is done, and where a pass that does not wait
    // wakes: what the loop handles after waiting belongs to a new turn.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
        m_idleConnection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] {
            onAboutToBlock();
            LoopTurn::begin();
        });
        m_awakeConnection =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] { LoopTurn::begin(); });
    }
}

JWinApp::~JWinApp()
{
    QObject::disconnect(m_idleConnection);
    QObject::disconnect(m_awakeConnection);
    LoopTurn::end();
    if (g_app == this)
        g_app = nullptr;
}

JWinApp* JWinApp::get()
{
    return g_app;
}

bool JWinApp::OnIdle(int)
{
    return false;
}

void JWinApp::onAboutToBlock()
{
    if (m_inIdle)
        return;
    m_inIdle = true;
    const bool more = OnIdle(m_idleCount);
    m_inIdle = false;
    if (more) {
        ++m_idleCount;
        QTimer::singleShot(0, [] {}); // wakes the loop so that it comes back here
    } else {
        m_idleCount = 0;
    }
}

int JWinApp::run()
{
    if (!initInstance())
        return exitInstance();
    if (JAppContext::get().isQuitting())
        return exitInstance();
    const int code = QApplication::exec();
    const int exitCode = exitInstance();
    return exitCode != 0 ? exitCode : code;
}

JAppContext& JAppContext::get()
{
    static JAppContext context;
    return context;
}

void JAppContext::quit(int exitCode)
{
    m_quitting = true;
    QCoreApplication::exit(exitCode);
}

void JAppContext::addFrame(Object* frame)
{
    for (const Ref<Object>& f : m_frames)
        if (f.get() == frame)
            return;
    m_frames.emplace_back(frame);
}

void JAppContext::removeFrame(Object* frame)
{
    // The frame's reference goes once the list is whole again: releasing it may end the frame,
    // whose destructor asks for its removal once more.
    std::vector<Ref<Object>> gone;
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        if (it->get() == frame) {
            gone.push_back(std::move(*it));
            it = m_frames.erase(it);
        } else {
            ++it;
        }
    }
}

JAppContext::~JAppContext()
{
    // Frames still open at exit end here; each one's destructor takes itself off the list,
    // which by then is empty instead of half destroyed.
    std::vector<Ref<Object>> frames;
    frames.swap(m_frames);
    while (!frames.empty())
        frames.pop_back();
}

namespace {

// Qt's event queue hands a posted action over under locks ThreadSanitizer cannot see; this one,
// taken by the poster around the posting and by the loop before the action runs, shows it the
// hand-over.
std::mutex s_handOver;

} // namespace

void EventQueue::invokeLater(Ref<RunnableAction> action)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        throw IllegalStateException("EventQueue::invokeLater: no application object");
    if (!action)
        return;
    const std::lock_guard posting(s_handOver);
    QMetaObject::invokeMethod(
        app,
        [action = std::move(action)] {
            {
                const std::lock_guard seen(s_handOver);
            }
            try {
                action->run();
            } catch (const Throwable& t) {
                t.showErrorMessage();
            }
        },
        Qt::QueuedConnection);
}

void EventQueue::invokeLater(ActionListener* listener, Ref<ActionEvent> event)
{
    invokeLater(make<RunnableAction>(listener, std::move(event)));
}

bool EventQueue::isDispatchThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace olv::ui

template class olv::ClassRecord<olv::ui::JWinApp>;
