// The code model at scale: building, rendering, saving and loading a file of one million
// objects (variable statements whose initial value is a call of a field, a constant and a
// name), and a file of one million objects of methods, conditionals, loops and expressions, in
// objects per second and archive bytes per object; and Double::toString of one million random
// doubles beside python's repr of the same values, timed by python itself, in the same run.
//
// Needs /usr/bin/python3.
#include "bench/BenchTool.h"

#include "codemodel/tests/SampleModel.h"

#include "platform/runtime/Archive.h"
#include "platform/runtime/Values.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <fstream>
#include <random>

namespace {

using namespace olv;
using namespace olv::codemodel;
using Clock = std::chrono::steady_clock;

// Each statement: the statement, its variable and type, the call, its argument group, a field
// identifier, an integer constant and a name.
constexpr int kObjectsPerStatement = 8;
constexpr int kStatements = 1'000'000 / kObjectsPerStatement;

Ref<ObjectFileBlock> buildModel(const testing::ModelBuilder& m)
{
    auto file = make<ObjectFileBlock>();
    auto ns = m.made<NamespaceC>();
    ns->setName("Util");
    file->addChild(ns.get());
    auto shared = m.variable("count", m.type(m.word("int")));
    shared->setNamespace(ns.get());
    ns->addChild(shared.get());
    const Token f = m.word("f"), x = m.word("x"), name = m.word("value"), type = m.word("long");
    for (int i = 0; i < kStatements; ++i) {
        auto call = m.made<CallExpressionC>();
        call->setNameToken(f);
        auto field = m.made<FieldIdentifierC>();
        field->setVariable(shared.get());
        auto constant = make<ConstantIntegerC>();
        constant->setValue(i);
        auto id = m.made<IdentifierExpressionC>();
        id->setNameToken(x);
        call->addParam(field.get());
        call->addParam(constant.get());
        call->addParam(id.get());
        auto statement = m.made<VariableInitializerC>();
        auto var = make<VariableC>();
        var->setName(m.d->toString(name));
        var->setType(m.type(type));
        statement->setVariable(var.get());
        statement->setExpression(call.get());
        ns->addChild(statement.get());
    }
    file->setParent(nullptr, m.d.get());
    return file;
}

void reportObjects(benchmark::State& state, double objects = double(kStatements) * kObjectsPerStatement)
{
    state.counters["objects/s"] =
        benchmark::Counter(objects * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Each method: the method; an if with the condition i < n (4 objects) holding a return of
// x + (y * 2) (6); a for loop with the step i ++ (3) holding a cast of z to long (3).
constexpr int kObjectsPerMethod = 17;
constexpr int kMethods = 1'000'000 / kObjectsPerMethod;

Ref<ObjectFileBlock> buildCode(const testing::ModelBuilder& m)
{
    using namespace parsing;
    auto file = make<ObjectFileBlock>();
    auto ns = m.made<NamespaceC>();
    ns->setName("Code");
    file->addChild(ns.get());
    const Token name = m.word("run"), i = m.word("i"), n = m.word("n"), x = m.word("x"), y = m.word("y"),
                z = m.word("z"), type = m.word("long");
    const auto id = [&](Token t) {
        auto e = m.made<IdentifierExpressionC>();
        e->setNameToken(t);
        return Ref<ExpressionC>(e);
    };
    const auto constant = [](int value) {
        auto c = make<ConstantIntegerC>();
        c->setValue(value);
        return Ref<ExpressionC>(c);
    };
    for (int k = 0; k < kMethods; ++k) {
        auto method = m.made<MethodC>();
        method->setNameToken(name);
        method->setDeclarationOnly(false);
        ns->addChild(method.get());
        auto test = m.made<IfConditionalC>();
        test->setCondition(m.binary<LogicalExpressionC>(id(i), kOpLess, id(n)).get());
        method->addChild(test.get());
        auto result = m.made<ReturnStatementC>();
        result->setExpression(m.binary(id(x), kOpPlus, m.binary(id(y), kOpMultiply, constant(2))).get());
        test->addChild(result.get());
        auto loop = m.made<ForLoopC>();
        loop->setEndExpression(m.unary<PostUnaryExpressionC>(kOpIncrement, id(i)).get());
        method->addChild(loop.get());
        loop->addChild(m.typed(m.type(type), id(z)).get());
    }
    file->setParent(nullptr, m.d.get());
    return file;
}

void reportCode(benchmark::State& state)
{
    reportObjects(state, double(kMethods) * kObjectsPerMethod);
}

std::vector<std::uint8_t> save(ObjectFileBlock* file)
{
    Archive out("bench.prs");
    out.writeObject(file);
    return out.takeBytes();
}

void ModelBuild(benchmark::State& state)
{
    testing::registerAll();
    const testing::ModelBuilder m = testing::cppModel();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildModel(m).get());
    reportObjects(state);
}

void ModelRender(benchmark::State& state)
{
    testing::registerAll();
    const auto file = buildModel(testing::cppModel());
    std::size_t length = 0;
    for (auto _ : state)
        length = testing::renderTree(file.get()).size();
    reportObjects(state);
    state.counters["text bytes"] = double(length);
}

void ModelSave(benchmark::State& state)
{
    testing::registerAll();
    const auto file = buildModel(testing::cppModel());
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = save(file.get()).size();
    reportObjects(state);
    state.counters["bytes/object"] = double(bytes) / (double(kStatements) * kObjectsPerStatement);
}

void ModelLoad(benchmark::State& state)
{
    testing::registerAll();
    const std::vector<std::uint8_t> bytes = save(buildModel(testing::cppModel()).get());
    for (auto _ : state) {
        Archive in("bench.prs", bytes);
        benchmark::DoNotOptimize(in.readObject("ObjectFileBlock").get());
    }
    reportObjects(state);
}

void CodeBuild(benchmark::State& state)
{
    testing::registerAll();
    const testing::ModelBuilder m = testing::cppModel();
    for (auto _ : state)
        benchmark::DoNotOptimize(buildCode(m).get());
    reportCode(state);
}

void CodeRender(benchmark::State& state)
{
    testing::registerAll();
    const auto file = buildCode(testing::cppModel());
    std::size_t length = 0;
    for (auto _ : state)
        length = testing::renderTree(file.get()).size();
    reportCode(state);
    state.counters["text bytes"] = double(length);
}

void CodeSave(benchmark::State& state)
{
    testing::registerAll();
    const auto file = buildCode(testing::cppModel());
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = save(file.get()).size();
    reportCode(state);
    state.counters["bytes/object"] = double(bytes) / (double(kMethods) * kObjectsPerMethod);
}

void CodeLoad(benchmark::State& state)
{
    testing::registerAll();
    const std::vector<std::uint8_t> bytes = save(buildCode(testing::cppModel()).get());
    for (auto _ : state) {
        Archive in("bench.prs", bytes);
        benchmark::DoNotOptimize(in.readObject("ObjectFileBlock").get());
    }
    reportCode(state);
}

std::vector<double> randomDoubles()
{
    std::mt19937_64 random(1215);
    std::vector<double> values;
    while (values.size() < 1'000'000) {
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v))
            values.push_back(v);
    }
    return values;
}

void DoubleToString(benchmark::State& state)
{
    const std::vector<double> values = randomDoubles();
    std::size_t length = 0;
    for (auto _ : state)
        for (const double v : values)
            length += Double::toString(v).size();
    benchmark::DoNotOptimize(length);
    state.counters["values/s"] =
        benchmark::Counter(double(values.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// python's repr of the same values; python times the CPU of its own loop, outside reading the
// values, to set beside DoubleToString's CPU time.
void PythonRepr(benchmark::State& state)
{
    const std::vector<double> values = randomDoubles();
    bench::ScratchDir dir;
    const auto input = dir.path() / "values.bin";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(double)));
    const auto timing = dir.path() / "seconds.txt";
    const std::string script = "import array, sys, time\n"
                               "a = array.array('d'); a.frombytes(open(sys.argv[1], 'rb').read())\n"
                               "t = time.process_time()\n"
                               "n = sum(len(repr(v)) for v in a)\n"
                               "print(time.process_time() - t)\n";
    for (auto _ : state) {
        bench::runToolOrThrow({"/usr/bin/python3", "-c", script, input.string()}, timing.string());
        double seconds = 0;
        std::ifstream(timing) >> seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["values/s"] =
        benchmark::Counter(double(values.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(ModelBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ModelRender)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ModelSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ModelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CodeBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CodeRender)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CodeSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CodeLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DoubleToString)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PythonRepr)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

BENCHMARK_MAIN();
