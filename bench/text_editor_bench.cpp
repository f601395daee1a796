// The coloured text editor on a C file of 214,000 lines made from the system's headers, on the
// offscreen platform: from handing it the tokenized rows to its first painted frame, beside a
// bare QPlainTextEdit given the same text by setPlainText (what the editor cannot beat), and
// the scroll to the last page with its paint. CPU time; peak memory of each as a counter.
#include "bench/GuiBench.h"

#include "parsing/CodeTokenizers.h"
#include "parsing/ParsingClasses.h"
#include "platform/runtime/RowTokenizer.h"
#include "platform/runtime/Streams.h"
#include "platform/runtime/TokenizeObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextFileViewer.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace olv;

constexpr int kRows = 214000;

// The headers of /usr/include in path order, joined until the text has kRows lines.
const std::string& headerSource()
{
    static const std::string source = [] {
        std::vector<std::filesystem::path> headers;
        for (const auto& e : std::filesystem::recursive_directory_iterator(
                 "/usr/include", std::filesystem::directory_options::skip_permission_denied))
            if (e.is_regular_file() && e.path().extension() == ".h")
                headers.push_back(e.path());
        std::sort(headers.begin(), headers.end());
        std::string text;
        text.reserve(8u << 20);
        int lines = 0;
        for (const auto& path : headers) {
            std::ifstream in(path);
            for (std::string line; lines < kRows && std::getline(in, line); ++lines)
                text += line + '\n';
            if (lines >= kRows)
                break;
        }
        return text;
    }();
    return source;
}

Ref<RowTokenizer> tokenizedRows()
{
    const std::string& text = headerSource();
    auto doc = make<TokenizeObject>();
    auto in = make<MemoryInputStream>(std::vector<std::uint8_t>(text.begin(), text.end()));
    doc->tokenizeFile(in.get(), make<parsing::LineTokenizerC>().get());
    auto rows = make<RowTokenizer>();
    rows->setTokens(doc.get());
    return rows;
}

// Resident memory in MiB: now, or the peak since the last reset (Linux's "5" to clear_refs).
double residentMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0;
}
double resetPeakMemory()
{
    malloc_trim(0); // what earlier runs freed is given back, so the peak is this run's
    std::ofstream("/proc/self/clear_refs") << "5";
    return residentMiB("VmRSS:");
}

void show(QWidget* widget)
{
    widget->resize(1000, 800);
    widget->show();
    QCoreApplication::processEvents();
}

// What the text's arrival left to do (the layout of the viewport and its scroll bar, posted
// for later), then the paint.
void firstFrame(QPlainTextEdit* edit)
{
    QCoreApplication::processEvents();
    edit->viewport()->repaint();
}

// The file's size and, from the resident memory before the runs, the peak the runs added.
void countFile(benchmark::State& state, double before)
{
    state.counters["MB"] = static_cast<double>(headerSource().size()) / 1e6;
    state.counters["rows"] = kRows;
    state.counters["peakMiB"] = residentMiB("VmHWM:");
    state.counters["addedMiB"] = residentMiB("VmHWM:") - before;
}

void EditorSetTokenizerToFirstPaint(benchmark::State& state)
{
    const Ref<RowTokenizer> rows = tokenizedRows();
    const double before = resetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        auto viewer = make<ui::TextFileEditor>();
        show(viewer->getWidget());
        state.ResumeTiming();
        viewer->setRowTokenizer(rows.get());
        firstFrame(viewer->editor());
        benchmark::DoNotOptimize(viewer->getRowCount());
        state.PauseTiming();
        viewer = nullptr;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    countFile(state, before);
}
BENCHMARK(EditorSetTokenizerToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BareSetPlainTextToFirstPaint(benchmark::State& state)
{
    const QString text = QString::fromUtf8(headerSource());
    const double before = resetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        auto edit = std::make_unique<QPlainTextEdit>();
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setFont(ui::Font("Courier New", ui::Font::PLAIN, 10).toQFont()); // the editor's
        show(edit.get());
        state.ResumeTiming();
        edit->setPlainText(text);
        firstFrame(edit.get());
        benchmark::DoNotOptimize(edit->blockCount());
        state.PauseTiming();
        edit.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    countFile(state, before);
}
BENCHMARK(BareSetPlainTextToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first visit of the last page: a fresh editor each time, so the rows there are new to it.
void EditorScrollToEndAndPaint(benchmark::State& state)
{
    const Ref<RowTokenizer> rows = tokenizedRows();
    for (auto _ : state) {
        state.PauseTiming();
        auto viewer = make<ui::TextFileEditor>();
        show(viewer->getWidget());
        viewer->setRowTokenizer(rows.get());
        viewer->editor()->viewport()->repaint();
        state.ResumeTiming();
        QScrollBar* bar = viewer->editor()->verticalScrollBar();
        bar->setValue(bar->maximum());
        firstFrame(viewer->editor());
        benchmark::DoNotOptimize(viewer->getTopRow());
        state.PauseTiming();
        viewer = nullptr;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(EditorScrollToEndAndPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return olv::bench::runGuiBenchmarks(argc, argv, [] { olv::parsing::registerParsingClasses(); });
}
