#include "executables/ImageDebugHelp.h"

#include "executables/SymbolModel.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/Path.h"

#include <algorithm>
#include <filesystem>

namespace olv::executables {

namespace {

// A path with "/" for every separator, compared without case as the debug-help options ask.
std::string comparable(const String& path)
{
    std::string s = path.str();
    for (char& c : s)
        c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

SymbolInfo pdbSymbol(const String& name, std::uint64_t base, std::uint32_t address, std::uint32_t tag,
                     std::uint32_t typeIndex, std::uint32_t flags = 0)
{
    SymbolInfo info;
    info.name = name;
    info.modBase = base;
    info.address = base + address;
    info.tag = tag;
    info.typeIndex = typeIndex;
    info.flags = flags;
    return info;
}

} // namespace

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
    Module module;
    module.name = Path::getFileName(imageName);
    module.symbols = symbolsOf(image, base);
    if (image.pdb) {
        // Only the file name counts: the database is looked for beside the image, never along
        // the path the image names (which may climb out of its folder).
        const String pdbName = Path::getFileName(image.pdb->path);
        const String pdbPath = Path::merge(Path::getPath(imageName), pdbName);
        std::error_code missing;
        if (!pdbName.isEmpty() && std::filesystem::is_regular_file(pdbPath.str(), missing)) {
            try {
                auto pdb = std::make_unique<PdbSymbols>(readPdbSymbols(pdbPath));
                if (pdb->guid != image.pdb->guid || pdb->age != image.pdb->age)
                    throw std::runtime_error("its signature is not the image's");
                module.symbols.erase(
                    std::remove_if(module.symbols.begin(), module.symbols.end(),
                                   [](const SymbolInfo& s) { return s.flags == SYMFLAG_FUNCTION; }),
                    module.symbols.end());
                for (const PdbFunction& f : pdb->functions) {
                    module.symbols.push_back(pdbSymbol(f.name, base, f.address, TAG_Function, f.typeIndex));
                    module.symbols.back().size = f.size;
                }
                for (const PdbData& d : pdb->data)
                    module.symbols.push_back(pdbSymbol(d.name, base, d.address, TAG_Data, d.typeIndex));
                module.pdb = std::move(pdb);
            } catch (const std::exception& e) {
                module.error = String::format("%s: %s", pdbName.c_str(), e.what());
            }
        }
    }
    m_modules[base] = std::move(module);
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

String ImageDebugHelp::getModuleError(std::uint64_t base)
{
    const auto it = m_modules.find(base);
    return it == m_modules.end() ? String() : it->second.error;
}

bool ImageDebugHelp::enumSymbols(std::uint64_t base, const SymbolSink& sink)
{
    if (base == 0) {
        const auto it = m_modules.find(m_contextBase);
        if (m_context < 0 || it == m_modules.end() || !it->second.pdb)
            return false;
        for (const PdbLocal& local : it->second.pdb->functions[static_cast<std::size_t>(m_context)].locals)
            sink(pdbSymbol(local.name, m_contextBase, 0, TAG_Data, local.typeIndex,
                           local.parameter ? SYMFLAG_PARAMETER : SYMFLAG_LOCAL));
        return true;
    }
    const auto it = m_modules.find(base);
    if (it == m_modules.end())
        return false;
    for (const SymbolInfo& symbol : it->second.symbols)
        sink(symbol);
    return true;
}

bool ImageDebugHelp::setContext(std::uint64_t instructionOffset)
{
    m_context = -1;
    const auto it = m_modules.upper_bound(instructionOffset);
    if (it == m_modules.begin())
        return false;
    const auto& [base, module] = *std::prev(it);
    if (!module.pdb)
        return false;
    const auto& functions = module.pdb->functions;
    for (std::size_t i = 0; i < functions.size(); ++i)
        if (base + functions[i].address == instructionOffset) {
            m_contextBase = base;
            m_context = static_cast<int>(i);
            return true;
        }
    return false;
}

bool ImageDebugHelp::enumSourceFiles(std::uint64_t base, const SourceFileSink& sink)
{
    const auto it = m_modules.find(base);
    if (it == m_modules.end())
        return false;
    if (it->second.pdb)
        for (const String& file : it->second.pdb->files)
            sink({base, file});
    return true;
}

bool ImageDebugHelp::enumTypes(std::uint64_t base, const SymbolSink& sink)
{
    const auto it = m_modules.find(base);
    if (it == m_modules.end())
        return false;
    if (const PdbSymbols* pdb = it->second.pdb.get())
        for (std::uint32_t id : pdb->udts) {
            const PdbTypeNode& node = pdb->types.at(id);
            SymbolInfo info = pdbSymbol(node.name, base, 0, node.tag, id);
            info.address = 0;
            info.size = static_cast<std::uint32_t>(node.length);
            sink(info);
        }
    return true;
}

bool ImageDebugHelp::getTypeInfo(std::uint64_t base, std::uint32_t typeId, TypeQuery query, TypeValue& value)
{
    const auto it = m_modules.find(base);
    PdbTypeNode node;
    if (it == m_modules.end() || !it->second.pdb || !it->second.pdb->findType(typeId, node))
        return false;
    switch (query) {
    case TypeQuery::SymTag:
        value.number = node.tag;
        return true;
    case TypeQuery::SymName:
        value.text = node.name;
        return !node.name.isEmpty();
    case TypeQuery::Length:
        value.number = node.length;
        return node.tag != TAG_Data;
    case TypeQuery::TypeId:
        value.number = node.typeId;
        return node.hasTypeId;
    case TypeQuery::BaseType:
        value.number = node.baseType;
        return node.tag == TAG_BaseType;
    case TypeQuery::ChildrenCount:
        value.number = node.children.size();
        return node.tag == TAG_UDT || node.tag == TAG_Enum;
    case TypeQuery::FindChildren:
        value.children = node.children;
        return node.tag == TAG_UDT || node.tag == TAG_Enum;
    case TypeQuery::Offset:
        value.number = node.offset;
        return node.hasOffset;
    case TypeQuery::CallingConvention:
        value.number = node.callingConvention;
        return node.tag == TAG_FunctionType;
    case TypeQuery::Address:
    case TypeQuery::AddressOffset:
        return false;
    }
    return false;
}

bool ImageDebugHelp::getLineFromAddr(std::uint64_t address, std::uint32_t& displacement, LineInfo& line)
{
    const auto it = m_modules.upper_bound(address);
    if (it == m_modules.begin())
        return false;
    const auto& [base, module] = *std::prev(it);
    if (!module.pdb || module.pdb->lines.empty())
        return false;
    const auto& lines = module.pdb->lines;
    const auto rva = static_cast<std::uint32_t>(address - base);
    auto after = std::upper_bound(lines.begin(), lines.end(), rva,
                                  [](std::uint32_t a, const PdbLine& l) { return a < l.address; });
    if (after == lines.begin())
        return false;
    const PdbLine& found = *std::prev(after);
    displacement = rva - found.address;
    line.fileName = module.pdb->files[found.file];
    line.lineNumber = found.line;
    line.address = base + found.address;
    line.key = static_cast<std::uint64_t>(std::prev(after) - lines.begin());
    return true;
}

int ImageDebugHelp::fileIndex(const Module& module, const String& file)
{
    if (!module.pdb)
        return -1;
    const std::string wanted = comparable(file);
    for (std::size_t i = 0; i < module.pdb->files.size(); ++i)
        if (comparable(module.pdb->files[i]) == wanted)
            return static_cast<int>(i);
    return -1;
}

bool ImageDebugHelp::enumLines(std::uint64_t base, const String& file, const LineSink& sink)
{
    const auto it = m_modules.find(base);
    if (it == m_modules.end())
        return false;
    const int index = fileIndex(it->second, file);
    if (index < 0)
        return false;
    const PdbSymbols& pdb = *it->second.pdb;
    for (const PdbLine& l : pdb.lines)
        if (l.file == static_cast<std::uint32_t>(index))
            sink({pdb.files[l.file], l.line, base + l.address, 0});
    return true;
}

bool ImageDebugHelp::lineAt(std::uint64_t base, std::size_t from, LineInfo& line)
{
    const auto it = m_modules.find(base);
    if (it == m_modules.end() || !it->second.pdb || m_lineFile < 0)
        return false;
    const PdbSymbols& pdb = *it->second.pdb;
    for (std::size_t i = from; i < pdb.lines.size(); ++i)
        if (pdb.lines[i].file == static_cast<std::uint32_t>(m_lineFile)) {
            line = {pdb.files[pdb.lines[i].file], pdb.lines[i].line, base + pdb.lines[i].address, i};
            return true;
        }
    return false;
}

bool ImageDebugHelp::getLineFromName(const String& moduleName, const String& file, std::uint32_t,
                                     std::int32_t& displacement, LineInfo& line)
{
    m_lineFile = -1;
    for (const auto& [base, module] : m_modules) {
        if (!Path::getName(module.name).equalsIgnoreCase(moduleName))
            continue;
        m_lineBase = base;
        m_lineFile = fileIndex(module, file);
        displacement = 0;
        return lineAt(base, 0, line);
    }
    return false;
}

bool ImageDebugHelp::getLineNext(LineInfo& line)
{
    return lineAt(m_lineBase, static_cast<std::size_t>(line.key) + 1, line);
}

} // namespace olv::executables
