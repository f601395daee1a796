// The start-up thread: tells the product web site which version runs, with one HTTP GET whose
// reply is dropped unread. Every failure stays inside the thread.
#pragma once

#include "app/ProgramVersion.h"

#include "platform/runtime/Thread.h"

namespace olv::app {

class VersionNotice : public Extends<VersionNotice, Thread> {
public:
    static constexpr const char* s_className = "VersionNotice";

    // The program's file name is taken now, so that the thread never reaches the code
    // module, which may already have left by the time a slow network answers.
    VersionNotice(String siteAddress, String programFile);

    // "/" + program file + "/cl?" + the version tag.
    static String requestPath(const String& programFile);

    // Nothing when the address is empty; otherwise the request, with the socket layer held
    // for its duration. Throws what the network throws (the thread swallows it).
    void run() override;

private:
    String m_siteAddress;
    String m_programFile;
};

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::VersionNotice>;
