// A second process for the settings tests: registers the program module, then writes or
// reads one settings record and exits through the module, as the program does.
//
//   settings_child write NAME COUNT   stores the record
//   settings_child read               prints "NAME COUNT", or "none" without a record
#include "platform/runtime/CodeModule.h"
#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/RuntimeClasses.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace olv;

class ProbeSettings : public Extends<ProbeSettings, DataObject> {
public:
    static constexpr const char* s_className = "ProbeSettings";
    static void declareFields(ObjectFields& fields)
    {
        fields.addString("m_name", 64, &ProbeSettings::m_name);
        fields.addInteger("m_count", &ProbeSettings::m_count);
    }
    String m_name;
    int m_count = 0;
};

} // namespace

int main(int argc, char** argv)
{
    registerRuntimeClasses();
    registerClass<ProbeSettings>();
    globalCodeModule().init();
    globalModuleRegistry().registerModule(globalCodeModule());

    int rc = 0;
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
        Ref<ProbeSettings> record = globalModuleRegistry().findRecord<ProbeSettings>();
        if (!record) {
            record = make<ProbeSettings>();
            globalModuleRegistry().addRecord(record);
        }
        record->m_name = argv[2];
        record->m_count = std::atoi(argv[3]);
    } else if (argc == 2 && std::strcmp(argv[1], "read") == 0) {
        Ref<ProbeSettings> record = globalModuleRegistry().findRecord<ProbeSettings>();
        if (record)
            std::printf("%s %d\n", record->m_name.c_str(), record->m_count);
        else
            std::printf("none\n");
    } else {
        std::fprintf(stderr, "usage: settings_child write NAME COUNT | read\n");
        rc = 2;
    }
    globalCodeModule().exit();
    return rc;
}
