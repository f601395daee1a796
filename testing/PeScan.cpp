/*
 * Loads a PE image from disk and records what the method scan finds at chosen starts. A first pass
 * turns the starts into methods sized up to their neighbours and puts them on the image; a second
 * scans each in the caller's order, follows the methods created inside its reach, then tries the
 * gaps left between them. The finds of one start flow into a single PeScanResult, which is cleared
 * of duplicates and can be printed as one line. Scanning changes the image: it gains methods, and
 * their sizes change.
 */
#include "testing/PeScan.h"

#include "executables/ExecutableDispatch.h"
#include "executables/ParserPE.h"
#include "native/MethodScan.h"
#include "native/PagePE.h"
#include "resources/ParseRES.h"

#include "platform/runtime/RuntimeClasses.h"
#include "platform/runtime/Streams.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

namespace olv::testing {

using native::MethodPE;
using native::MethodScan;
using native::ObjectFilePE;

Ref<native::ObjectExe> readPeImage(const std::string& path)
{
    // The registration runs before the first parse and once per process, however many images are
    // read.
    static std::once_flag once;
    std::call_once(once, [] {
        registerRuntimeClasses();
        resources::registerParseRESClass();
        executables::registerExecutableClasses();
    });
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    auto bytes = Ref<IByteArray>(new MemoryInputStream(
        std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
    Ref<Object> tree = executables::parseExecutableBytes(workspace::FileKind::Exe, String(path), bytes.get());
    auto exe = ref_cast<native::ObjectExe>(tree);
    return exe && exe->getImage() ? exe : nullptr;
}

namespace {

// The end of the code part holding the address, or the address when none does.
std::uint32_t codeEnd(const ObjectFilePE& image, std::uint32_t address)
{
    if (const native::SectionRange* code = image.getCodeRange(); code && code->contains(address))
        return code->address + code->size;
    for (const native::SectionRange& extra : image.getExtraCodeRanges())
        if (extra.contains(address))
            return extra.address + extra.size;
    return address;
}

// Adds to the result instead of replacing it, because scanPeStarts calls this for the function and
// again for each piece split off from it. Method offsets are relative to the image base, so the
// base is added back. Repeats stay in the lists until sortUnique; indirectCalls counts each one.
void collect(MethodPE& method, std::uint32_t base, PeScanResult& result)
{
    if (ObjectGroup* calls = method.getCalls())
        for (int i = 0; i < calls->size(); ++i) {
            Object* item = calls->get(i);
            if (auto* link = dynamic_cast<ObjectAggregateWeak*>(item))
                item = link->getAggregate();
            // An import is tested first because it is a MethodPE as well; with the order turned
            // round it would land among the calls.
            if (auto* import = asKindOf<native::MethodPEImport>(item))
                result.imports.push_back(import->getName().str());
            else if (auto* callee = asKindOf<MethodPE>(item))
                result.calls.push_back(callee->getOffset() + base);
            else
                ++result.indirectCalls;
        }
    if (ObjectGroup* gotos = method.getExternalGotos())
        for (int i = 0; i < gotos->size(); ++i) {
            Object* item = gotos->get(i);
            if (auto* link = dynamic_cast<ObjectAggregateWeak*>(item))
                item = link->getAggregate();
            if (auto* target = asKindOf<MethodPE>(item))
                result.targets.push_back(target->getOffset() + base);
        }
}

template <typename T>
void sortUnique(std::vector<T>& values)
{
    // std::unique drops only neighbouring equals, so the sort has to come first.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

} // namespace

// The pointers are borrowed from the pages, which hold the references, so they last only as long
// as the image keeps those objects.
std::vector<MethodPE*> discoveredFunctions(const ObjectFilePE& image)
{
    std::vector<MethodPE*> found;
    for (const auto& [number, page] : image.getPages())
        if (asKindOf<native::CodePagePE>(page.get()))
            for (const Ref<Object>& object : page->getObjects())
                if (auto* method = asKindOf<MethodPE>(object.get());
                    method && !asKindOf<native::MethodPEImport>(method))
                    found.push_back(method);
    return found;
}

// Gives one result per entry of starts, in the same order. An entry outside the code gets a result
// of size 0, and a start listed twice shares one method yet gets two results. The tolerant flag
// applies to the starts themselves; split-off pieces are scanned with true and gaps with false.
std::vector<PeScanResult> scanPeStarts(ObjectFilePE& image, const std::vector<std::uint32_t>& starts,
                                       bool tolerant, const std::vector<std::string>& names)
{
    const std::uint32_t base = image.getImageBase32();
    std::map<std::uint32_t, Ref<MethodPE>> functions; // relative start
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // With a base of 0x400000 the start 0x401000 becomes 0x1000. A start below the base wraps
        // round to a large unsigned value, which is left to isCodeAddress to judge.
        const std::uint32_t address = starts[i] - base;
        if (functions.count(address) || !image.isCodeAddress(address))
            continue;
        Ref<MethodPE> method = image.newMethod(i < names.size() ? String(names[i]) : String(), address);
        functions[address] = method;
    }
    // The map is sorted by address, so the next entry is the nearest start above. Starts 0x1000
    // and 0x1040 in code ending at 0x2000 get sizes 0x40 and 0xFC0. Finishing this loop before the
    // first scan puts all accepted starts on the image beforehand.
    for (auto it = functions.begin(); it != functions.end(); ++it) {
        auto next = std::next(it);
        const std::uint32_t end = codeEnd(image, it->first);
        it->second->setSize((next != functions.end() && next->first < end ? next->first : end) - it->first);
        image.addMethod(it->second.get());
    }
    std::vector<PeScanResult> results;
    for (std::uint32_t absolute : starts) {
        PeScanResult result;
        result.start = absolute;
        auto found = functions.find(absolute - base);
        if (found == functions.end()) {
            result.size = 0;
            results.push_back(result);
            continue;
        }
        MethodPE& method = *found->second;
        // Taken before the scan, which may change the size; the space between the scanned end and
        // this reach is what the later steps search.
        const std::uint32_t reach = method.getOffset() + method.getSize();
        MethodScan scan(&method);
        scan.run(tolerant);
        result.size = method.getSize();
        result.callType = method.getCallType();
        result.params = method.getParamCount();
        if (result.size == 0) {
            results.push_back(result);
            continue;
        }
        collect(method, base, result);
        // The functions made inside the reach, in address order, as the sweep meets them.
        std::set<std::uint32_t> pending;
        std::set<std::uint32_t> done = {method.getOffset()};
        // Keeps the created methods that start after the function and before its reach and have
        // not been handled. Since handled starts are refused, the loop below ends once the scans
        // create nothing new.
        auto gather = [&](const MethodScan& s) {
            if (ObjectGroup* created = s.getCreated())
                for (int i = 0; i < created->size(); ++i)
                    if (auto* m = asKindOf<MethodPE>(created->get(i)))
                        if (m->getOffset() > method.getOffset() && m->getOffset() < reach &&
                            !done.count(m->getOffset()))
                            pending.insert(m->getOffset());
        };
        gather(scan);
        while (!pending.empty()) {
            // Lowest address first, each block ending at the nearest known start above it. With a
            // reach of 0x1100 and blocks pending at 0x1040 and 0x1080, the first gets size 0x40
            // and the second 0x80.
            const std::uint32_t at = *pending.begin();
            pending.erase(pending.begin());
            done.insert(at);
            // The start stays in done even when no method is found there, so the gap search below
            // allows for a missing piece.
            auto* block = asKindOf<MethodPE>(image.getMethodAt(at));
            if (!block)
                continue;
            auto following = done.upper_bound(at);
            std::uint32_t stop = reach;
            if (auto p = pending.begin(); p != pending.end())
                stop = std::min(stop, *p);
            if (following != done.end())
                stop = std::min(stop, *following);
            block->setSize(stop - at);
            MethodScan blockScan(block);
            blockScan.run(true);
            collect(*block, base, result);
            gather(blockScan);
        }
        // Code no branch of the pieces reaches forward (a loop body entered from below) is a
        // gap the sweep takes up as a code candidate; padding bytes between are passed over.
        for (std::uint32_t at = method.getOffset() + method.getSize(); at < reach;) {
            auto covering = done.upper_bound(at);
            if (covering != done.begin()) {
                auto* piece = asKindOf<MethodPE>(image.getMethodAt(*std::prev(covering)));
                if (piece && at < piece->getOffset() + piece->getSize()) {
                    at = piece->getOffset() + piece->getSize();
                    continue;
                }
            }
            const std::uint8_t* byte = image.getPointer(at);
            if (!byte)
                break;
            if (*byte == 0x90 || *byte == 0xCC || *byte == 0x00) {
                ++at;
                continue;
            }
            const std::uint32_t stop = covering != done.end() ? std::min(*covering, reach) : reach;
            // The candidate stays off the image until its scan accepts it. A rejected one ends
            // with size 0: its function number is handed back and the whole stretch up to stop is
            // skipped.
            Ref<MethodPE> gap = image.newMethod(String(), at);
            gap->setSize(stop - at);
            MethodScan gapScan(gap.get());
            gapScan.run(false);
            done.insert(at);
            if (gap->getSize() == 0) {
                image.giveBackFunctionNumber();
                at = stop;
                continue;
            }
            image.addMethod(gap.get());
            collect(*gap, base, result);
            // An accepted gap may end before stop, so the search goes on right behind it.
            at += gap->getSize();
        }
        // Jumps between the pieces of one function are no targets outside it.
        std::erase_if(result.targets,
                      [&](std::uint32_t t) { return t - base >= method.getOffset() && t - base < reach; });
        sortUnique(result.calls);
        sortUnique(result.imports);
        sortUnique(result.targets);
        results.push_back(result);
    }
    return results;
}

std::string formatPeScan(const PeScanResult& result)
{
    char head[96];
    std::snprintf(head, sizeof head, "0x%x size=0x%x type=%d params=%d", result.start, result.size,
                  result.callType, result.params);
    std::string out = head;
    // The name and the equals sign are written even for an empty list, so each line has the same
    // fields in the same order. An entry takes at most 11 characters with its comma and fits the
    // 16-byte buffer.
    auto list = [&](const char* name, const std::vector<std::uint32_t>& values) {
        out += ' ';
        out += name;
        out += '=';
        for (std::size_t i = 0; i < values.size(); ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "%s0x%x", i ? "," : "", values[i]);
            out += text;
        }
    };
    list("calls", result.calls);
    out += " imports=";
    for (std::size_t i = 0; i < result.imports.size(); ++i)
        out += (i ? "," : "") + result.imports[i];
    out += " indirect=" + std::to_string(result.indirectCalls);
    list("targets", result.targets);
    return out;
}

} // namespace olv::testing
