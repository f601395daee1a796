// Code discovery over an image's code range: the sweep that divides it into functions,
// padding runs, thunk tables and data objects, the recognisers that tell what a stretch of
// data is (switch, thunk, function-pointer, exception and virtual tables, strings, plain
// variables), the pass over the data pages, and the linking passes that join functions to
// their callers, jump sources and references.
//
// Every pass is bounded: the sweep visits each code byte once (it steps back only to an
// object's start and always advances past an object it has handled), each static object is
// classified at most once per pass, and tables are read dword by dword through the image's
// bounded look-ups, so an address outside the image or in unmapped bytes reads nothing.
#pragma once

#include "native/ObjectFilePE.h"

#include <cstdint>
#include <span>
#include <unordered_set>

namespace olv::native {

class CodeDiscovery {
public:
    explicit CodeDiscovery(ObjectFilePE* file) : m_file(file) {}
    CodeDiscovery(const CodeDiscovery&) = delete;
    CodeDiscovery& operator=(const CodeDiscovery&) = delete;

    // The sweep of the code range.
    void scanCode();
    // Sizes the static objects of every data page, making one at each relocation target.
    void splitDataPages();
    void splitDataPage(PagePE* page);
    // The linking passes, in their order.
    void resolveReferences();
    void linkPendingJumps();
    void resolvePageReferences(PagePE* page);
    void addReference(Object* referrer, std::uint32_t address);
    // Functions only jumps reach become "block_" code blocks of call type 6.
    void renameBlocks();

    // Data recognition.
    bool classifyStaticObject(StaticObjectPE* object);
    Ref<JumpTable> tryThunkTable(std::uint32_t address, std::uint32_t length);
    bool tryInSwitchTable(StaticObjectPE* object);
    bool tryExceptionBlocks(StaticObjectPE* object);
    bool tryFunctionPointer(StaticObjectPE* object);
    bool tryExceptionFrame(StaticObjectPE* object);
    bool isVtable(StaticObjectPE* object);
    bool buildVtableInterface(StaticObjectPE* object, VariablePEVftable* table);
    // The byte length of the unwind table at the address within `size` bytes, or 0.
    std::uint32_t measureHandlerTable(std::uint32_t address, std::uint32_t size) const;
    // The length of the text the bytes start with (negative for 16-bit text), or 0.
    static int measureString(std::span<const std::uint8_t> bytes, int end);
    int measureStringAt(std::uint32_t address, std::uint32_t size) const;
    // Whether a relocated dword starts in the `length` bytes at the address.
    bool holdsPointer(std::uint32_t start, std::uint32_t length) const;
    // Kept unused: part of the discovery's interface; no recogniser creates a data reference yet.
    void createDataReference(std::uint32_t absoluteAddress);

    // The length of the multi-byte no-operation the bytes start with, else 0.
    static int alignmentNopLength(std::span<const std::uint8_t> bytes);
    // The length of the padding the bytes start with: fill bytes and alignment no-operations.
    static std::uint32_t paddingLength(std::span<const std::uint8_t> bytes);

    // The most bytes one thunk table takes.
    static constexpr std::uint32_t kMaxThunkBytes = 4095;

private:
    struct Cursor {
        std::uint32_t start = 0;
        Object* object = nullptr;
    };
    // The start of the first object at or after the address (the code end when none).
    Cursor nextObject(std::uint32_t address);
    // The first object starting after the address, or the code end.
    std::uint32_t nextObjectAfter(std::uint32_t address) const;
    // The earliest of the next relocation target after the address, `next` and the code end.
    std::uint32_t gapEnd(std::uint32_t address, std::uint32_t next) const;
    // The instruction at the address, read as zero bytes past the bytes held.
    int decodeLength(std::uint32_t address, std::uint8_t (&bytes)[16]) const;
    // Handles the objects starting at the address; answers how far they reach (0: none does).
    std::uint32_t visitObjectsAt(std::uint32_t address);
    // Handles a gap or a size-0 start at the address; answers the bytes to advance.
    std::uint32_t visitGap(std::uint32_t address, std::uint32_t next, std::uint8_t (&bytes)[16], int length);
    std::uint32_t sweepCandidate(std::uint32_t address, std::uint32_t next, std::uint32_t end);
    void addAliases(MethodPE* method);
    // Every start the unwind section names becomes a function, scanned as the sweep meets it.
    void addUnwindStarts();
    // Every start a function symbol of the image names becomes a function.
    void addSymbolStarts();
    // A function the unwind section describes reaches the end of its range (landing pads after
    // its RET), as far as the next object lets it.
    void extendToUnwindRange(MethodPE* method);
    // Code the sweep meets inside a function's unwind range, past where its scan ended, stays
    // that function's: answers the bytes passed over (0 when the address is not such code).
    std::uint32_t joinUnwindRange(std::uint32_t address, std::uint32_t next);
    Ref<StaticObjectPE> classifiedObject(std::uint32_t address, std::uint32_t size);
    void closePadding(std::uint32_t end);
    // Pointers to each entry's function up to the last non-zero dword: none when any is not.
    std::uint32_t countTableDwords(const StaticObjectPE& object) const;

    ObjectFilePE* m_file;
    std::uint32_t m_codeStart = 0;
    std::uint32_t m_codeEnd = 0;
    bool m_paddingOpen = false;
    std::uint8_t m_fill = 0;
    std::uint32_t m_paddingStart = 0;
    // The cursor's last answer and the page state it holds for.
    std::uint32_t m_cursorFrom = 1;
    std::uint32_t m_cursorUntil = 0;
    Cursor m_cursor;
    std::uint64_t m_cursorGeneration = ~std::uint64_t(0);
    std::unordered_set<const StaticObjectPE*> m_classified;
    Ref<ObjectString> m_null;
};

} // namespace olv::native
