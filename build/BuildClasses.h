// Every class of the build subsystem's core that the runtime must create by name: the build
// model, the project and workspace readers with their tokenizer and dictionaries, the toolchain
// settings and the log items of the tools' output. Called by
// start-up and by tests; a second call changes nothing.
#pragma once

namespace olv::build {

void registerBuildClasses();

} // namespace olv::build
