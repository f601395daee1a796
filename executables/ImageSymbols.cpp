#include "executables/ImageSymbols.h"

#include "executables/ExecutableBytes.h"

#include <algorithm>

namespace olv::executables {

namespace {

constexpr std::uint32_t kMaxEntries = 1u << 20; // more exports or symbols than any real image

struct Section {
    std::uint32_t address, virtualSize, rawSize, rawOffset, characteristics;
};

class ImageReader {
public:
    explicit ImageReader(std::span<const std::uint8_t> file) : m_file(file) {}

    ImageSymbols read();

private:
    bool fits(std::uint64_t at, std::uint64_t n) const
    {
        return at <= m_file.size() && n <= m_file.size() - at;
    }
    // The bytes from an address to the end of what holds it, empty when nothing does.
    std::span<const std::uint8_t> rva(std::uint32_t address) const;
    void readExports(std::uint32_t address, std::uint32_t size, ImageSymbols& out) const;
    void readDebug(std::uint32_t address, std::uint32_t size, ImageSymbols& out) const;
    void readCoffSymbols(std::uint32_t pointer, std::uint32_t count, ImageSymbols& out) const;

    std::span<const std::uint8_t> m_file;
    std::vector<Section> m_sections;
    std::uint32_t m_headerSize = 0;
};

std::span<const std::uint8_t> ImageReader::rva(std::uint32_t address) const
{
    for (const Section& s : m_sections) {
        const std::uint32_t extent = std::max(s.virtualSize, s.rawSize);
        if (address < s.address || address - s.address >= extent)
            continue;
        const std::uint64_t delta = address - s.address;
        if (delta >= s.rawSize || !fits(s.rawOffset, 0))
            return {};
        const std::uint64_t at = s.rawOffset + delta;
        const std::uint64_t end =
            std::min<std::uint64_t>(std::uint64_t{s.rawOffset} + s.rawSize, m_file.size());
        return at < end ? m_file.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at))
                        : std::span<const std::uint8_t>();
    }
    if (address < m_headerSize && address < m_file.size())
        return m_file.subspan(address, std::min<std::size_t>(m_headerSize, m_file.size()) - address);
    return {};
}

void ImageReader::readExports(std::uint32_t address, std::uint32_t size, ImageSymbols& out) const
{
    const auto dir = rva(address);
    if (dir.size() < 40) {
        out.error = String::format("the export directory at 0x%x is not held by the image", address);
        return;
    }
    const std::uint32_t ordinalBase = dword(dir, 16);
    const std::uint32_t functionCount = std::min(dword(dir, 20), kMaxEntries);
    const std::uint32_t nameCount = std::min(dword(dir, 24), kMaxEntries);
    const auto functions = rva(dword(dir, 28));
    const auto names = rva(dword(dir, 32));
    const auto ordinals = rva(dword(dir, 36));
    std::vector<String> nameOf(std::min<std::size_t>(functionCount, functions.size() / 4));
    for (std::uint32_t i = 0;
         i < nameCount && (i + 1) * 4u <= names.size() && (i + 1) * 2u <= ordinals.size(); ++i) {
        const std::uint16_t index = word(ordinals, i * 2u);
        if (index < nameOf.size() && nameOf[index].isEmpty())
            nameOf[index] = boundedText(rva(dword(names, i * 4u)));
    }
    if (nameOf.size() < functionCount)
        out.error =
            String::format("the export table holds %zu of its %u functions", nameOf.size(), functionCount);
    for (std::uint32_t i = 0; i < nameOf.size(); ++i) {
        const std::uint32_t target = dword(functions, i * 4u);
        if (target == 0)
            continue;
        ImageExport e;
        e.name = nameOf[i];
        e.ordinal = ordinalBase + i;
        e.address = target;
        // An address inside the export directory is the text of the export it forwards to.
        if (target >= address && target - address < size)
            e.forwarder = boundedText(rva(target));
        out.exports.push_back(std::move(e));
    }
}

void ImageReader::readDebug(std::uint32_t address, std::uint32_t size, ImageSymbols& out) const
{
    const auto dir = rva(address);
    const std::size_t held = std::min<std::size_t>(dir.size(), size);
    for (std::size_t at = 0; at + 28 <= held; at += 28) {
        if (dword(dir, at + 12) != 2) // CodeView
            continue;
        const std::uint32_t length = dword(dir, at + 16);
        const std::uint32_t pointer = dword(dir, at + 24);
        if (!fits(pointer, 0))
            continue;
        const std::size_t n = std::min<std::size_t>(length, m_file.size() - pointer);
        if (auto pdb = readRsds(m_file.subspan(pointer, n))) {
            out.pdb = std::move(pdb);
            return;
        }
    }
}

void ImageReader::readCoffSymbols(std::uint32_t pointer, std::uint32_t count, ImageSymbols& out) const
{
    if (pointer == 0 || count == 0)
        return;
    if (!fits(pointer, 0)) {
        out.error = String::format("the symbol table at 0x%x lies past the file's end", pointer);
        return;
    }
    const std::uint64_t tableSize = std::uint64_t{count} * 18;
    const std::uint64_t held = std::min<std::uint64_t>(tableSize, m_file.size() - pointer);
    const auto table = m_file.subspan(pointer, static_cast<std::size_t>(held));
    std::span<const std::uint8_t> strings;
    if (held == tableSize && fits(pointer + tableSize, 4)) {
        const auto rest = m_file.subspan(static_cast<std::size_t>(pointer + tableSize));
        strings = rest.first(std::min<std::size_t>(dword(rest, 0), rest.size()));
    } else if (held < tableSize) {
        out.error = String::format("the symbol table holds %llu of its %u symbols",
                                   static_cast<unsigned long long>(held / 18), count);
    }
    for (std::size_t at = 0; at + 18 <= table.size(); at += 18) {
        const auto entry = table.subspan(at, 18);
        const int aux = entry[17];
        const auto section = static_cast<std::int16_t>(word(entry, 12));
        const std::uint8_t storage = entry[16];
        const std::uint32_t value = dword(entry, 8);
        at += static_cast<std::size_t>(aux) * 18;
        // Defined external and static symbols; section names (static, with an auxiliary record)
        // and file names are not symbols of the program.
        if (section <= 0 || static_cast<std::size_t>(section) > m_sections.size() ||
            (storage != 2 && storage != 3))
            continue;
        ImageCoffSymbol symbol;
        if (dword(entry, 0) == 0) {
            const std::uint32_t offset = dword(entry, 4);
            symbol.name = offset < strings.size() ? boundedText(strings.subspan(offset)) : String();
        } else {
            symbol.name = boundedText(entry.first(8));
        }
        if (symbol.name.isEmpty() || (storage == 3 && aux > 0 && symbol.name.startsWith(".")))
            continue;
        const Section& home = m_sections[static_cast<std::size_t>(section - 1)];
        symbol.address = home.address + value;
        // Typed as a function, or a label in code (thunks and assembly routines carry no type).
        symbol.function = (word(entry, 14) & 0x30) == 0x20 || (home.characteristics & 0x20000020) != 0;
        out.symbols.push_back(std::move(symbol));
        if (out.symbols.size() >= kMaxEntries)
            break;
    }
}

ImageSymbols ImageReader::read()
{
    ImageSymbols out;
    if (m_file.size() < 64 || m_file[0] != 'M' || m_file[1] != 'Z') {
        out.error = "the file is not an executable image";
        return out;
    }
    const std::uint32_t pe = dword(m_file, 60);
    if (!fits(pe, 24) || std::memcmp(m_file.data() + pe, "PE\0\0", 4) != 0) {
        out.error = "the file has no PE header";
        return out;
    }
    const auto coff = m_file.subspan(pe + 4, 20);
    const std::uint16_t sectionCount = word(coff, 2);
    const std::uint32_t symbolPointer = dword(coff, 8);
    const std::uint32_t symbolCount = dword(coff, 12);
    const std::uint16_t optionalSize = word(coff, 16);
    const std::uint64_t optional = pe + 24;
    if (!fits(optional, optionalSize) || optionalSize < 2) {
        out.error = "the optional header is cut short";
        return out;
    }
    const auto header = m_file.subspan(static_cast<std::size_t>(optional), optionalSize);
    const std::uint16_t magic = word(header, 0);
    out.pe32plus = magic == 0x20b;
    // The directory array follows the fields whose width differs between the two forms.
    const std::size_t countAt = out.pe32plus ? 108 : 92;
    if (magic != 0x10b && magic != 0x20b) {
        out.error = String::format("the optional header's magic 0x%x is neither PE32 nor PE32+", magic);
        return out;
    }
    if (header.size() < countAt + 4) {
        out.error = "the optional header ends before its data directories";
        return out;
    }
    out.imageBase =
        out.pe32plus ? (std::uint64_t{dword(header, 28)} << 32 | dword(header, 24)) : dword(header, 28);
    out.sizeOfImage = dword(header, 56);
    m_headerSize = dword(header, 60);
    const std::size_t directoryCount =
        std::min<std::size_t>(dword(header, countAt), (header.size() - countAt - 4) / 8);
    auto directory = [&](std::size_t index, std::uint32_t& address, std::uint32_t& size) {
        if (index >= directoryCount)
            return false;
        address = dword(header, countAt + 4 + index * 8);
        size = dword(header, countAt + 8 + index * 8);
        return address != 0;
    };
    const std::uint64_t sectionsAt = optional + optionalSize;
    for (std::uint16_t i = 0; i < sectionCount && fits(sectionsAt + i * 40u, 40); ++i) {
        const auto s = m_file.subspan(static_cast<std::size_t>(sectionsAt + i * 40u), 40);
        m_sections.push_back({dword(s, 12), dword(s, 8), dword(s, 16), dword(s, 20), dword(s, 36)});
    }
    std::uint32_t address = 0, size = 0;
    if (directory(0, address, size))
        readExports(address, size, out);
    if (directory(6, address, size))
        readDebug(address, size, out);
    readCoffSymbols(symbolPointer, symbolCount, out);
    return out;
}

} // namespace

String CodeViewPdb::guidText() const
{
    const auto& g = guid;
    return String::format("{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g[3],
                          g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13],
                          g[14], g[15]);
}

std::optional<CodeViewPdb> readRsds(std::span<const std::uint8_t> entry)
{
    if (entry.size() < 24 || std::memcmp(entry.data(), "RSDS", 4) != 0)
        return std::nullopt;
    CodeViewPdb pdb;
    std::copy_n(entry.begin() + 4, 16, pdb.guid.begin());
    pdb.age = dword(entry, 20);
    pdb.path = boundedText(entry.subspan(24));
    return pdb;
}

ImageSymbols readImageSymbols(std::span<const std::uint8_t> file)
{
    return ImageReader(file).read();
}

} // namespace olv::executables
