// Readers of a compiled dialog template and of its controls, over both layouts: the standard
// template with its items and the extended one (0xFFFF in its second word). The template is
// walked once when the reader is made; controls that the bytes cut short are not offered.
#pragma once

#include "platform/runtime/Object.h"
#include "platform/runtime/String.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace olv {
class CodeModule;
class ByteCursor;
} // namespace olv

namespace olv::resources {

class DialogItemReader;

struct DialogRect {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t cx = 0;
    std::int16_t cy = 0;
};

struct DialogFont {
    std::uint16_t pointSize = 0;
    std::uint16_t weight = 0;
    bool italic = false;
    String typeface;
};

class DialogTemplateReader : public Extends<DialogTemplateReader, Object> {
public:
    static constexpr const char* s_className = "DialogTemplateReader";

    // Copies the template from `bytes`: `size` bytes, or with size 0 as many as the walk of
    // the template finds, never more than `bytes` holds. Ordinal titles and texts come from
    // the string table of `strings` when given (the program's own templates), else they show
    // as "#" and the number.
    DialogTemplateReader(std::span<const std::uint8_t> bytes, int size = 0,
                         const CodeModule* strings = nullptr);

    int getSize() const { return static_cast<int>(m_bytes.size()); }
    std::span<const std::uint8_t> getBytes() const { return m_bytes; }
    bool isExtended() const { return m_extended; }
    std::uint32_t getStyle() const { return m_style; }
    std::uint32_t getExtendedStyle() const { return m_exStyle; }
    // The count the header gives, and the controls that the bytes hold whole.
    int getDeclaredItemCount() const { return m_declaredItems; }
    int getItemCount() const { return static_cast<int>(m_items.size()); }
    const DialogRect& getRect() const { return m_rect; }
    const String& getTitle() const { return m_title; }
    // None without DS_SETFONT.
    const std::optional<DialogFont>& getFont() const { return m_font; }
    // Why the walk stopped before the last control, or empty.
    const String& getError() const { return m_error; }

    // Control i, or none below 0 or at or past the controls held.
    Ref<DialogItemReader> getItem(int i);

    // A title or text field: an ordinal as its string-table entry or "#n", else the text.
    String ordinalText(std::uint16_t ordinal) const;
    // The module whose string table gives ordinal texts (the template's own), or none.
    const CodeModule* getModule() const { return m_strings; }

private:
    friend class DialogItemReader;
    struct ItemPlace {
        std::size_t offset;
        std::size_t length;
        String className;
        String text;
        std::optional<std::uint16_t> textOrdinal;
    };
    void walk(std::span<const std::uint8_t> bytes);
    void walkItems(ByteCursor& c);

    std::vector<std::uint8_t> m_bytes;
    const CodeModule* m_strings = nullptr;
    bool m_extended = false;
    std::uint32_t m_style = 0;
    std::uint32_t m_exStyle = 0;
    int m_declaredItems = 0;
    DialogRect m_rect;
    String m_title;
    std::optional<DialogFont> m_font;
    std::vector<ItemPlace> m_items;
    String m_error;
};

class DialogItemReader : public Extends<DialogItemReader, Object> {
public:
    static constexpr const char* s_className = "DialogItemReader";

    DialogItemReader(Ref<DialogTemplateReader> owner, int index);

    bool isExtended() const { return m_owner->isExtended(); }
    DialogTemplateReader* getOwner() const { return m_owner.get(); }
    // The control's bytes, from its first to its creation data, without the padding after.
    std::span<const std::uint8_t> getBytes() const;
    // Where the control starts in the template.
    std::size_t getOffset() const { return place().offset; }
    std::uint32_t getStyle() const;
    std::uint32_t getExtendedStyle() const;
    std::uint32_t getId() const;
    DialogRect getRect() const;
    // "Button" ... "Combo box" for the predefined classes, another ordinal in decimal, or the
    // class's own name.
    const String& getClassName() const { return place().className; }
    const String& getText() const { return place().text; }
    // The text field's ordinal, when it holds one (the resource number of an icon or bitmap
    // control's image), else none.
    std::optional<std::uint16_t> getTextOrdinal() const { return place().textOrdinal; }
    // The control's style as the names of its class's styles.
    String getStyleText() const;

private:
    const DialogTemplateReader::ItemPlace& place() const
    {
        return m_owner->m_items[static_cast<std::size_t>(m_index)];
    }
    std::uint32_t dwordAt(std::size_t offset) const;
    std::int16_t shortAt(std::size_t offset) const;

    Ref<DialogTemplateReader> m_owner;
    int m_index;
};

} // namespace olv::resources

extern template class olv::ClassRecord<olv::resources::DialogTemplateReader>;
extern template class olv::ClassRecord<olv::resources::DialogItemReader>;
