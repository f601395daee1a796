#include "build/java/JavaCompileAction.h"

#include "build/java/JavaLaunchers.h"
#include "build/java/JavaToolOutput.h"

#include "workspace/DataFile.h"

#include "platform/runtime/Path.h"
#include "platform/runtime/Values.h"

namespace olv::build {

Ref<Object> JavaCompileAction::getGlobalOptions()
{
    return getJavaCompileSettings();
}

int JavaCompileAction::canHandle(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    return file && file->getTypeCode() == workspace::FileKind::Java ? 1 : 0;
}

Ref<Object> JavaCompileAction::perform(app::ActionContext& context)
{
    auto* file = dynamic_cast<workspace::DataFile*>(context.object);
    if (!file)
        return nullptr;
    const app::LogWriter none;
    const app::LogWriter& log = context.logWriter ? *context.logWriter : none;
    const String path = file->getPath();
    String reason;
    const Ref<Process> javac = startJavac(path, &log, reason);
    const int result = readCompilerOutput(javac.get(), log, Path::getPath(path));
    if (!javac && !reason.isEmpty() && !log.isNull())
        log.addText(reason);
    context.setHandled();
    return make<Integer>(result);
}

void registerJavaBuildAction(app::IActionRegistry* registry)
{
    registerClass<JavaCompileAction>();
    if (registry)
        registry->registerAction(make<JavaCompileAction>().get());
}

} // namespace olv::build

template class olv::ClassRecord<olv::build::JavaCompileAction>;
