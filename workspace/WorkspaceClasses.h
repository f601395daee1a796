#pragma once

namespace olv::workspace {
// Registers every class of the workspace model with the object runtime.
void registerWorkspaceClasses();
} // namespace olv::workspace
