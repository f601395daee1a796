// The text of a file edited and not saved, as the modified-files list keeps it beside the
// file: the editor's document, shown again when the file is, which saves itself (Save All).
#pragma once

#include "platform/runtime/CodeObject.h"
#include "platform/runtime/LastError.h"
#include "platform/ui/SaveFile.h"
#include "platform/ui/TextFileViewer.h"

namespace olv::workspace {

class EditedText : public Extends<EditedText, CodeObject, ui::ISaveFile> {
public:
    static constexpr const char* s_className = "EditedText";
    static constexpr bool s_persistable = false;
    explicit EditedText(Ref<ui::TextData> text) : m_text(std::move(text)) {}

    ui::TextData* getTextData() const { return m_text.get(); }

    // Writes the text beside the file and renames it over, then marks the text saved. False,
    // with the text still modified and the file untouched, when that fails (getLastError).
    bool save(const String& fileName) override;
    bool load(const String&) override { return false; }
    const String& getLastError() const { return m_lastError.getText(); }

private:
    Ref<ui::TextData> m_text;
    LastError m_lastError;
};

} // namespace olv::workspace

extern template class olv::ClassRecord<olv::workspace::EditedText>;
