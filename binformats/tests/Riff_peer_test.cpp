// The RIFF chunk tree against files and walks of outside tools: WAVs written by sox, python's
// wave module and ffmpeg, AVIs written by ffmpeg, WebPs written by cwebp. Identifiers, sizes,
// nesting and order equal a walk by python's chunk module (webpinfo's chunk list for WebP),
// and the data chunk of a WAV holds soxi's sample count times the block size.
#include "RiffTiffTestFiles.h"

#include "binformats/BinformatsClasses.h"

#include "platform/runtime/FileBytes.h"
#include "platform/runtime/RuntimeClasses.h"
#include "testing/Peer.h"
#include "testing/TempDir.h"
#include "testing/TextLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace olv::binformats {
namespace {

using namespace rifftiff;
using ::testing::ElementsAreArray;
using testing::kPython;
using testing::runPeer;
using testing::TempDir;
using testing::textLines;

// Prints "depth id size" for every chunk under the RIFF, a LIST as its type and its size
// after the type, walking with the chunk module alone.
const char* const kChunkWalk = R"(import chunk, sys, warnings
warnings.simplefilter('ignore')
def walk(f, depth, end):
    while f.tell() + 8 <= end:
        c = chunk.Chunk(f, bigendian=False)
        name = c.getname().decode('latin-1')
        if name == 'LIST':
            print(depth, c.read(4).decode('latin-1'), c.getsize() - 4, sep='|')
            walk(c, depth + 1, c.getsize())
        else:
            print(depth, name, c.getsize(), sep='|')
        try:
            c.skip()
        except RuntimeError: # the pad byte of python's wave lies past the RIFF's size
            break
with open(sys.argv[1], 'rb') as f:
    riff = chunk.Chunk(f, bigendian=False)
    riff.read(4)
    walk(riff, 0, riff.getsize())
)";

// Writes an 8-bit mono WAV of five frames: an odd data chunk.
const char* const kWaveWrite = R"(import sys, wave
w = wave.open(sys.argv[1], 'wb')
w.setnchannels(int(sys.argv[2])); w.setsampwidth(int(sys.argv[3])); w.setframerate(8000)
w.writeframes(bytes(range(int(sys.argv[4]))))
w.close()
)";

// Has outside tools write media files into a temporary directory, parses each one, and compares
// the tree with the listing of another reader. Both sides are brought to lines of
// "depth|name|size": this function flattens our tree in preorder, while the Python walk prints
// that form itself and webpinfo's output is rewritten into it. A list gives its size without the
// four type bytes and a chunk its declared size without the pad, as the Python walk does. A test
// therefore runs in a fixed order: write the file with run, read it with ours, then ask the peer.
void appendChunks(const Object* node, int depth, std::vector<std::string>& out)
{
    for (const auto& child : *dynamic_cast<const VectorObject*>(node)) {
        if (const auto* list = dynamic_cast<const ObjectList*>(child.get())) {
            out.push_back(std::to_string(depth) + "|" + list->getName().str() + "|" +
                          std::to_string(list->getSize()));
            appendChunks(list, depth + 1, out);
        } else if (const auto* c = dynamic_cast<const ObjectChunk*>(child.get())) {
            out.push_back(std::to_string(depth) + "|" + c->getName().str() + "|" +
                          std::to_string(c->getDeclaredSize()));
        }
    }
}

// Gives each test its own directory with both Python scripts in it. The helpers take bare file
// names and resolve them there, so one name serves the writing tool, our parser and the peer.
class RiffPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerRuntimeClasses();
        registerBinformatsClasses();
        registerRiffClasses();
        // Written before a test body runs, since walked and the wave tests start these scripts by
        // name.
        m_dir.write("walk.py", kChunkWalk);
        m_dir.write("write_wave.py", kWaveWrite);
    }

    Ref<ObjectRiff> read(const std::string& name) const
    {
        // The root is named after the file, which the lists of chunks do not show, as appendChunks
        // starts at the root's children.
        const Ref<ObjectRiff> root = parseRiff(readFileBytes(m_dir.path(String(name))), String(name));
        // An EXPECT, because ASSERT macros return void and cannot stand in a function with a
        // result. A null root is passed on to the caller.
        EXPECT_TRUE(root) << name;
        return root;
    }

    std::vector<std::string> ours(const std::string& name) const
    {
        std::vector<std::string> out;
        // A file that does not parse has already failed the test in read; the empty list then
        // fails the comparison too, without a null dereference.
        if (const Ref<ObjectRiff> root = read(name))
            appendChunks(root.get(), 0, out);
        return out;
    }

    // The chunk module's walk of the file.
    std::vector<std::string> walked(const std::string& name) const
    {
        // Full paths here, because this call does not hand the directory to runPeer as run does.
        return textLines(runPeer({kPython, m_dir.path("walk.py").str(), m_dir.path(String(name)).str()}).out);
    }

    // Passes the directory along with the command, which lets the arguments name scripts, inputs
    // and outputs without a path.
    void run(const std::vector<std::string>& argv) const { runPeer(argv, m_dir.path().str()); }

    TempDir m_dir;
};

TEST_F(RiffPeer, WavsOfSoxAndPythonMatchTheChunkWalkAndSoxi)
{
    struct Wav {
        std::string name;
        // The two factors of the block size: a sample of all channels takes channels * (bits / 8)
        // bytes.
        int channels, bits;
    };
    std::vector<Wav> wavs;
    // Three samples a channel make odd data chunks at 8 and 24 bits.
    for (const int channels : {1, 2})
        for (const int bits : {8, 16, 24}) {
            const std::string name = "sox-" + std::to_string(channels) + "-" + std::to_string(bits) + ".wav";
            // 0.000375 seconds at 8000 Hz are three samples. Mono gives 3, 6 and 9 data bytes at
            // 8, 16 and 24 bits; stereo gives 6, 12 and 18, so only mono files are odd.
            run({"sox", "-n", "-r", "8000", "-c", std::to_string(channels), "-b", std::to_string(bits), name,
                 "synth", "0.000375", "sine", "440"});
            wavs.push_back({name, channels, bits});
        }
    // The arguments are channels, bytes a sample and bytes of data: five one-byte frames, an odd
    // chunk written by a second tool.
    run({kPython, "write_wave.py", "python-1-8.wav", "1", "1", "5"});
    wavs.push_back({"python-1-8.wav", 1, 8});
    // Twelve bytes at two channels of two bytes are three frames.
    run({kPython, "write_wave.py", "python-2-16.wav", "2", "2", "12"});
    wavs.push_back({"python-2-16.wav", 2, 16});
    for (const Wav& wav : wavs) {
        SCOPED_TRACE(wav.name);
        const std::vector<std::string> tree = ours(wav.name);
        // Compares order and nesting as well as sizes, since the depth is part of each line.
        EXPECT_THAT(tree, ElementsAreArray(walked(wav.name)));
        // soxi counts samples per channel, hence the factor of channels below: 3 samples * 2
        // channels * 2 bytes are the 12 bytes of python-2-16.wav.
        const long samples = std::stol(runPeer({"soxi", "-s", m_dir.path(String(wav.name)).str()}).out);
        const long dataSize = samples * wav.channels * (wav.bits / 8);
        // An independent check of the size through the audio length. It looks at any position, as
        // a writer may put other chunks around the data.
        EXPECT_THAT(tree, ::testing::Contains("0|data|" + std::to_string(dataSize)));
        if (dataSize % 2) {
            // A pad byte taken for the start of a chunk would add a line behind the data.
            EXPECT_EQ(tree.back(), "0|data|" + std::to_string(dataSize)) << "the pad byte is not a chunk";
        }
    }
}

TEST_F(RiffPeer, WavsAndAvisOfFfmpegMatchTheChunkWalk)
{
    // Ends in -i, so the arguments of each file must begin with the lavfi source that it reads. -y
    // lets ffmpeg overwrite without asking.
    const std::vector<std::string> quiet = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i"};
    const struct {
        std::string name;
        std::vector<std::string> args;
    } files[] = {
        {"info.wav", {"sine=duration=0.01", "-metadata", "comment=hello", "-metadata", "title=odd"}},
        {"mjpeg.avi", {"testsrc=size=32x24:rate=10", "-t", "1", "-c:v", "mjpeg"}},
        {"raw.avi", {"testsrc=size=17x9:rate=5", "-t", "1", "-c:v", "rawvideo", "-pix_fmt", "bgr24"}},
        {"audio.avi",
         {"testsrc=size=32x24:rate=10", "-f", "lavfi", "-i", "sine=duration=1", "-t", "1", "-c:v", "mjpeg",
          "-c:a", "pcm_s16le", "-metadata", "comment=x"}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        std::vector<std::string> argv = quiet;
        argv.insert(argv.end(), file.args.begin(), file.args.end());
        // ffmpeg takes the output name last, after the options that apply to it.
        argv.push_back(file.name);
        run(argv);
        const std::vector<std::string> tree = ours(file.name);
        EXPECT_THAT(tree, ElementsAreArray(walked(file.name)));
        // Two empty listings would compare equal, so this makes sure that there was something to
        // compare.
        EXPECT_GE(tree.size(), 3u);
    }
    // Counts lines of that name at any depth. The bars on both sides make it match the whole name,
    // as in "1|strl|116", and not a part of one.
    const auto lists = [&](const std::string& name, const std::string& type) {
        const std::vector<std::string> tree = ours(name);
        return std::count_if(tree.begin(), tree.end(), [&](const std::string& line) {
            return line.find("|" + type + "|") != std::string::npos;
        });
    };
    // Both metadata entries share one INFO list.
    EXPECT_EQ(lists("info.wav", "INFO"), 1);
    EXPECT_EQ(lists("mjpeg.avi", "strl"), 1);
    // One strl list for each stream: the video and the sound.
    EXPECT_EQ(lists("audio.avi", "strl"), 2);
    EXPECT_EQ(lists("audio.avi", "movi"), 1);
}

TEST_F(RiffPeer, WebpsOfCwebpMatchWebpinfo)
{
    run({"/usr/bin/convert", "-size", "24x16", "gradient:red-blue", "opaque.png"});
    // Fades to transparent, so the files made from it need an alpha channel; the first picture has
    // none.
    run({"/usr/bin/convert", "-size", "24x16", "gradient:red-none", "alpha.png"});
    const struct {
        std::string name;
        std::vector<std::string> args;
    } files[] = {
        {"lossy.webp", {"-q", "50", "opaque.png"}},
        {"lossless.webp", {"-lossless", "opaque.png"}},
        {"alpha.webp", {"-q", "50", "alpha.png"}},
        {"alpha-lossless.webp", {"-lossless", "alpha.png"}},
    };
    // The four dots also take the trailing blank of "VP8 ". webpinfo's length includes the 8 bytes
    // of the chunk header, which are taken off below: a VP8X of length 18 is listed as 10.
    const std::regex chunkLine(R"(Chunk (....) at offset +\d+, length +(\d+))");
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        std::vector<std::string> argv = {"cwebp", "-quiet"};
        argv.insert(argv.end(), file.args.begin(), file.args.end());
        argv.insert(argv.end(), {"-o", file.name});
        run(argv);
        // The depth is written as 0 throughout, so a list or a nested chunk in our tree would fail
        // the comparison.
        std::vector<std::string> listed;
        for (const std::string& line :
             textLines(runPeer({"webpinfo", m_dir.path(String(file.name)).str()}).out))
            if (std::smatch m; std::regex_search(line, m, chunkLine))
                listed.push_back("0|" + m[1].str() + "|" + std::to_string(std::stol(m[2].str()) - 8));
        EXPECT_THAT(ours(file.name), ElementsAreArray(listed));
    }
}

} // namespace
} // namespace olv::binformats
