// A dialog of 60 controls built 1,000 times from its compiled template, beside QUiLoader
// loading the equivalent Designer form, in this process on the offscreen platform, CPU time.
// Both sides make the same widgets with the same texts and places; the last line gives the
// ratio of their CPU times.
#include "resources/ResourceModel.h"
#include "resources/tests/TemplateBytes.h"
#include "resources/ui/DialogBuilder.h"

#include "bench/GuiBench.h"

#include <QBuffer>
#include <QUiLoader>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace olv;
using namespace olv::resources;
using namespace olv::resources::testing;
using namespace olv::ui::win32;

// The run names looked up in `main` contain this number as text, so the two must change together.
constexpr int kBuilds = 1000;
constexpr int kRows = 10; // six controls a row

// One column of the form, described for both sides: `uiClass` goes into the Designer form,
// `ordinal` and `style` into the template, while `hasText` decides the text in both. Positions and
// widths are in dialog units.
struct Control {
    const char* uiClass;
    std::uint16_t ordinal;
    std::uint32_t style;
    std::int16_t x, width;
    bool hasText;
};

const Control kRow[] = {
    {"QLabel", kStaticClass, SS_LEFT, 7, 40, true},
    {"QLineEdit", kEditClass, ES_LEFT | WS_BORDER | WS_TABSTOP, 50, 60, false},
    {"QCheckBox", kButtonClass, BS_AUTOCHECKBOX | WS_TABSTOP, 115, 50, true},
    {"QRadioButton", kButtonClass, BS_AUTORADIOBUTTON | WS_TABSTOP, 170, 50, true},
    {"QComboBox", kComboBoxClass, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 225, 60, false},
    {"QPushButton", kButtonClass, BS_PUSHBUTTON | WS_TABSTOP, 290, 50, true},
};

DialogDesign benchDialog()
{
    DialogDesign d;
    d.title = "Sixty controls";
    d.typeface = "MS Shell Dlg";
    d.cx = 350;
    // Ten rows give 190 units. The last row starts at 7 + 9 * 18 = 169 and is 12 high, so it ends
    // at 181, inside the form.
    d.cy = static_cast<std::int16_t>(kRows * 18 + 10);
    // Filled row by row in the order of `kRow`, which `benchUi` relies on to find each control's
    // kind again. The ids run from 1000 to 1059, as the size is taken before the control is added.
    for (int row = 0; row < kRows; ++row)
        for (const Control& c : kRow)
            d.controls.push_back({c.ordinal, "", c.hasText ? "Item " + std::to_string(row) : "", std::nullopt,
                                  WS_CHILD | WS_VISIBLE | c.style, 0, c.x,
                                  static_cast<std::int16_t>(7 + row * 18), c.width, 12,
                                  static_cast<std::uint32_t>(1000 + d.controls.size())});
    return d;
}

// The same form as Designer writes it, at the pixels of an 8-point font's dialog units.
QByteArray benchUi(const DialogDesign& d)
{
    // Adding half the divisor rounds to the nearest pixel instead of down: x = 50 gives (350 + 2)
    // / 4 = 88, and a height of 12 gives (156 + 4) / 8 = 20. This holds for values that are not
    // negative, as here.
    auto px = [](int units, int base, int divisor) {
        return std::to_string((units * base + divisor / 2) / divisor);
    };
    auto rect = [&](int x, int y, int cx, int cy) {
        return "<property name=\"geometry\"><rect><x>" + px(x, 7, 4) + "</x><y>" + px(y, 13, 8) +
               "</y><width>" + px(cx, 7, 4) + "</width><height>" + px(cy, 13, 8) +
               "</height></rect></property>";
    };
    std::string ui = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\"><class>Form</class>"
                     "<widget class=\"QWidget\" name=\"Form\">" +
                     rect(0, 0, d.cx, d.cy) + "<property name=\"windowTitle\"><string>" + d.title +
                     "</string></property><property name=\"font\"><font><family>MS Shell Dlg</family>"
                     "<pointsize>8</pointsize></font></property>";
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const ControlDesign& c = d.controls[i];
        // The design does not keep the Qt class, so it is recovered from the position: control 8
        // is 8 % 6 = 2, a check box.
        const Control& kind = kRow[i % std::size(kRow)];
        ui += std::string("<widget class=\"") + kind.uiClass + "\" name=\"control" + std::to_string(i) +
              "\">" + rect(c.x, c.y, c.cx, c.cy);
        // The text goes into the XML unescaped, which works because the "Item n" texts hold no
        // markup characters.
        if (kind.hasText)
            ui += "<property name=\"text\"><string>" + c.text + "</string></property>";
        ui += "</widget>";
    }
    ui += "</widget><resources/><connections/></ui>\n";
    return QByteArray::fromStdString(ui);
}

// Keyed by the full run name. The values are CPU time per iteration in the benchmark's own unit,
// microseconds for both, so only their ratio is used.
std::map<std::string, double> g_cpuSeconds;

void BM_FormFromTemplate(benchmark::State& state)
{
    // The template is serialised once, outside the loop, just as the form's XML is on the other
    // side; neither pays for preparing its input.
    const std::vector<std::uint8_t> bytes = templateBytes(benchDialog());
    auto dialog = make<DialogResource>();
    dialog->setData(bytes.data(), static_cast<int>(bytes.size()), 0x409);
    for (auto _ : state) {
        const Ref<ui::JFormContainer> form = buildFormFromResource(dialog.get());
        form->doLayout();
        benchmark::DoNotOptimize(form->getItemCount());
    }
}
BENCHMARK(BM_FormFromTemplate)->Iterations(kBuilds)->Unit(benchmark::kMicrosecond);

void BM_QUiLoader(benchmark::State& state)
{
    const QByteArray ui = benchUi(benchDialog());
    QUiLoader loader;
    for (auto _ : state) {
        // A new buffer each pass starts reading at the beginning; one already read through would
        // have nothing left to load.
        QBuffer buffer;
        buffer.setData(ui);
        buffer.open(QIODevice::ReadOnly);
        // Loaded without a parent, so the form belongs to this pointer, and deleting its widgets
        // counts in each iteration's time.
        std::unique_ptr<QWidget> form(loader.load(&buffer));
        // `children()` lists direct children only, which suits this flat form. The 60 is `kRows`
        // times the six entries of `kRow` and has to follow them.
        if (!form || form->children().size() < 60)
            state.SkipWithError("QUiLoader made no form");
        benchmark::DoNotOptimize(form.get());
    }
}
BENCHMARK(BM_QUiLoader)->Iterations(kBuilds)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's CPU time for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            g_cpuSeconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
        // Passing the runs on keeps the usual console table; without it the results would be
        // stored but not printed.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    olv::bench::runGuiBenchmarks(
        argc, argv, [] { olv::resources::registerDialogBuilderClasses(); }, &reporter);
    // Google Benchmark appends "/iterations:1000" because the count is set explicitly. A benchmark
    // left out by a filter is not in the map, so the lookup yields 0 and the check below skips the
    // ratio instead of dividing by zero.
    const double ours = g_cpuSeconds["BM_FormFromTemplate/iterations:1000"];
    const double theirs = g_cpuSeconds["BM_QUiLoader/iterations:1000"];
    if (ours > 0 && theirs > 0)
        std::printf("QUiLoader / template, CPU time per form: %.2f\n", theirs / ours);
    return 0;
}
