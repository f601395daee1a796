// Compound files as two readers nobody here wrote see them: olefile (python3-olefile, run
// with /usr/bin/python3) and gsf (libgsf-bin): every storage and stream with its bytes.
#pragma once

#include "testing/Peer.h"
#include "testing/TempDir.h"

#include "platform/runtime/FileBytes.h"

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace olv::archives::testing {

// "a/b" -> bytes; storages as "a/" with no bytes.
using Tree = std::map<std::string, std::vector<std::uint8_t>>;

// Every storage and stream olefile finds, with the streams' bytes.
inline Tree readWithOlefile(const olv::testing::TempDir& dir, const String& file)
{
    static const char* const script = R"(
import olefile, os, sys
ole = olefile.OleFileIO(sys.argv[1])
out = sys.argv[2]
for entry in ole.listdir(streams=True, storages=True):
    path = '/'.join(entry)
    if ole.get_type(path) == olefile.STGTY_STORAGE:
        print(path + '/')
        continue
    data = ole.openstream(path).read()
    if len(data) != ole.get_size(path):
        sys.exit('size of %s differs' % path)
    dest = os.path.join(out, *entry)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    with open(dest, 'wb') as f:
        f.write(data)
    print(path)
)";
    const String out = dir.mkdir("olefile-out");
    const auto result = olv::testing::runPeer({olv::testing::kPython, "-c", script, file.str(), out.str()});
    Tree tree;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        tree[line] =
            line.back() == '/' ? std::vector<std::uint8_t>() : readFileBytes(out + "/" + String(line));
    return tree;
}

// Every storage and stream `gsf list` shows, with the bytes `gsf cat` gives.
inline Tree readWithGsf(const String& file)
{
    Tree tree;
    std::istringstream lines(olv::testing::runPeer({"gsf", "list", file.str()}).out);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.back() == ':')
            continue;
        const std::string path = line.substr(line.find_last_of(' ') + 1);
        if (line[0] == 'd') {
            if (path != "*root*")
                tree[path + "/"] = {};
            continue;
        }
        const std::string bytes = olv::testing::runPeer({"gsf", "cat", file.str(), path}).out;
        tree[path] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    return tree;
}

} // namespace olv::archives::testing
