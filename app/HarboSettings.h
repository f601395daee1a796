// The main window's settings record: placement, font, the open workspace file and the ones
// opened before, where the toolbar is docked and which bars are shown. The module registry
// keeps one such record and carries it from one run to the next.
#pragma once

#include "platform/runtime/Collections.h"
#include "platform/runtime/DataObject.h"

#include <cstdint>

namespace olv::app {

class HarboSettings : public Extends<HarboSettings, DataObject> {
public:
    static constexpr const char* s_className = "HarboSettings";
    static constexpr std::uint8_t kShowToolBar = 0x01;
    static constexpr std::uint8_t kShowStatusBar = 0x02;

    HarboSettings() = default;

    // Registers the class with its field list; a second call changes nothing.
    static void registerClass();
    static void declareFields(ObjectFields& fields);

    // The first-start values: (50, 20), 880 x 680, "MS Sans Serif" 9, toolbar docked west,
    // both bars shown, no workspace file.
    void setDefaults();

    // Makes `name` the open workspace file; a non-empty name becomes the most recent entry of
    // the recent list (moved there when it stands earlier).
    void setWorkspaceFile(const String& name);

    bool showToolBar() const { return (m_flags & kShowToolBar) != 0; }
    bool showStatusBar() const { return (m_flags & kShowStatusBar) != 0; }
    void setShowToolBar(bool on) { setFlag(kShowToolBar, on); }
    void setShowStatusBar(bool on) { setFlag(kShowStatusBar, on); }

    String m_fileName;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    String m_fontName;
    int m_fontSize = 0;
    Ref<VectorString> m_recentFiles;
    String m_strToolbarPos;
    std::uint8_t m_flags = 0;

private:
    void setFlag(std::uint8_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
};

// The record the module registry holds, made with its defaults and handed to the registry
// when there is none yet (first start, or a settings file that could not be read back).
HarboSettings& loadSettings();

} // namespace olv::app

extern template class olv::ClassRecord<olv::app::HarboSettings>;
