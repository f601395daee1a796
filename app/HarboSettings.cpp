/*
 * Lists the main window record's stored fields, gives it first-start values and keeps its recent
 * files in order of use. loadSettings hands out a reference to the registry's own record, so
 * callers change that one directly.
 */
#include "app/HarboSettings.h"

#include "platform/runtime/ModuleRegistry.h"
#include "platform/runtime/ObjectFields.h"
#include "platform/runtime/Types.h"

namespace olv::app {

void HarboSettings::registerClass()
{
    // Qualified, because the plain name would find this class's own static function.
    olv::registerClass<HarboSettings>();
}

void HarboSettings::declareFields(ObjectFields& fields)
{
    fields.addString("m_fileName", &HarboSettings::m_fileName);
    fields.addInteger("m_x", &HarboSettings::m_x);
    fields.addInteger("m_y", &HarboSettings::m_y);
    fields.addInteger("m_width", &HarboSettings::m_width);
    fields.addInteger("m_height", &HarboSettings::m_height);
    fields.addString("m_fontName", &HarboSettings::m_fontName);
    fields.addInteger("m_fontSize", &HarboSettings::m_fontSize);
    fields.addObject("m_recentFiles", "VectorString", &HarboSettings::m_recentFiles);
    fields.addString("m_strToolbarPos", &HarboSettings::m_strToolbarPos);
    fields.addByte("m_flags", &HarboSettings::m_flags);
    auto bits = make<TypeFlags>();
    bits->setType("byte");
    bits->addBitfield("m_showToolBar", 1);
    bits->addBitfield("m_showStatusBar", 1);
    // last() has to mean m_flags here, so no field may be added in between.
    fields.last().setType(bits);
    fields.compact();
}

void HarboSettings::setDefaults()
{
    m_x = 50;
    m_y = 20;
    m_width = 880;
    m_height = 680;
    m_fontName = "MS Sans Serif";
    m_fontSize = 9;
    m_strToolbarPos = "West";
    m_flags = kShowToolBar | kShowStatusBar;
}

void HarboSettings::setWorkspaceFile(const String& name)
{
    if (!name.isEmpty()) {
        if (!m_recentFiles)
            m_recentFiles = make<VectorString>();
        const int at = m_recentFiles->indexOf(name);
        // The newest name stands last: with [a, b, c], opening a gives [b, c, a], and opening c
        // changes nothing. The test for at < 0 matters on an empty list, where size() - 1 is -1
        // too.
        if (at < 0 || at != m_recentFiles->size() - 1) {
            if (at >= 0)
                m_recentFiles->remove(at);
            m_recentFiles->add(name);
        }
    }
    // An empty name closes the workspace file but leaves the recent list alone.
    m_fileName = name;
}

HarboSettings& loadSettings()
{
    ModuleRegistry& registry = globalModuleRegistry();
    if (Ref<HarboSettings> found = registry.findRecord<HarboSettings>())
        return *found; // the registry holds it
    auto made = make<HarboSettings>();
    made->setDefaults();
    registry.addRecord(made);
    return *made;
}

} // namespace olv::app

// The one instantiation that users of the header's extern declaration link to.
template class olv::ClassRecord<olv::app::HarboSettings>;
