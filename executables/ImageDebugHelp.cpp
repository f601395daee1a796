#include "executables/ImageDebugHelp.h"

#include "executables/SymbolModel.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Path.h"

namespace olv::executables {

std::vector<SymbolInfo> ImageDebugHelp::symbolsOf(const ImageSymbols& image, std::uint64_t base)
{
    std::vector<SymbolInfo> symbols;
    symbols.reserve(image.exports.size() + image.symbols.size());
    for (const ImageExport& e : image.exports) {
        SymbolInfo info;
        info.name = e.name.isEmpty() ? String::format("#%u", e.ordinal) : e.name;
        info.modBase = base;
        info.address = base + e.address;
        info.tag = TAG_PublicSymbol;
        info.flags = e.forwarder.isEmpty() ? SYMFLAG_EXPORT : SYMFLAG_FORWARDER;
        symbols.push_back(std::move(info));
    }
    for (const ImageCoffSymbol& s : image.symbols) {
        SymbolInfo info;
        info.name = s.name;
        info.modBase = base;
        info.address = base + s.address;
        info.tag = s.function ? TAG_Function : TAG_PublicSymbol;
        info.flags = s.function ? SYMFLAG_FUNCTION : 0;
        symbols.push_back(std::move(info));
    }
    return symbols;
}

std::uint64_t ImageDebugHelp::loadModule(const String& imageName, const String&, std::uint64_t)
{
    // Only images named by their path: a Linux process has no PE modules to load by base.
    if (imageName.isEmpty())
        return 0;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readFileBytes(imageName);
    } catch (...) {
        return 0;
    }
    const ImageSymbols image = readImageSymbols(bytes);
    if (!image.error.isEmpty() && image.exports.empty() && image.symbols.empty() && image.sizeOfImage == 0)
        return 0;
    // The image's preferred base in 32 bits, moved up when another module holds it.
    std::uint64_t base = static_cast<std::uint32_t>(image.imageBase) & ~0xffffull;
    if (base == 0)
        base = 0x10000000;
    while (m_modules.count(base))
        base += 0x1000000;
    base &= 0xffffffffu;
    if (base == 0 || m_modules.count(base))
        return 0;
    m_modules[base] = {Path::getFileName(imageName), symbolsOf(image, base)};
    return base;
}

bool ImageDebugHelp::getModuleInfo(std::uint64_t base, String& moduleName)
{
    const auto it = m_modules.find(base);
    if (it == m_modules.end())
        return false;
    moduleName = Path::getName(it->second.name);
    return true;
}

bool ImageDebugHelp::enumSymbols(std::uint64_t base, const SymbolSink& sink)
{
    const auto it = m_modules.find(base);
    if (it == m_modules.end())
        return false;
    for (const SymbolInfo& symbol : it->second.symbols)
        sink(symbol);
    return true;
}

} // namespace olv::executables
