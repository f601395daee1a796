// The code model at scale: building, rendering, saving and loading a file of one million
// objects (variable statements whose initial value is a call of a field, a constant and a
// name), and a file of one million objects of methods, conditionals, loops and expressions, in
// objects per second and archive bytes per object; and Double::toString of one million random
// doubles beside python's repr of the same values, timed by python itself, in the same run.
//
// The object pool interning the identifiers and constants of every Java file of the JDK's
// src.zip (tokenized once, a new code file per source file), and classes filled member by
// member through addChild, in objects per second.
//
// Needs /usr/bin/python3 and unzip.
#include "bench/BenchTool.h"

#include "bench/SourceCorpus.h"

#include "codemodel/Classes.h"
#include "codemodel/ObjectPool.h"
#include "codemodel/tests/SampleModel.h"

#include "PeerCorpus.h"
#include "parsing/CodeTokenizers.h"

#include "platform/runtime/TokenizeObject.h"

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
// The model builders, not the peer runners the source corpus brings in.
namespace testing = olv::codemodel::testing;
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

// The token arrays and dictionaries of the JDK's Java sources, tokenized once.
struct TokenizedSources {
    std::vector<Ref<TokenizeObject>> documents;
    std::int64_t names = 0;
    std::int64_t constants = 0;
};

bool isConstantToken(Token t)
{
    return t.isNumber() || t.isString() || t.isKeyword();
}

const TokenizedSources& tokenizedSources()
{
    static const TokenizedSources sources = [] {
        TokenizedSources s;
        for (const auto& bytes : bench::javaCorpus(parsing::testing::kJdkSourceZip).files) {
            auto doc = make<TokenizeObject>();
            auto in = make<MemoryInputStream>(bytes);
            doc->tokenizeFile(in.get(), make<parsing::LineTokenizerJava>().get());
            for (const Token t : doc->getTokens()->tokens()) {
                s.names += t.isIdentifier() ? 1 : 0;
                s.constants += isConstantToken(t) ? 1 : 0;
            }
            s.documents.push_back(doc);
        }
        return s;
    }();
    return sources;
}

// Every identifier to getIdentifier, every number, string and keyword to getConstant, one new
// code file per source file.
void PoolInterning(benchmark::State& state)
{
    testing::registerAll();
    const TokenizedSources& sources = tokenizedSources();
    for (auto _ : state) {
        for (const Ref<TokenizeObject>& doc : sources.documents) {
            auto file = make<ObjectFileC>();
            file->setDictionary(doc->getDictionary());
            ObjectPoolC& pool = *file->getObjectPool();
            for (const Token t : doc->getTokens()->tokens()) {
                if (t.isIdentifier())
                    benchmark::DoNotOptimize(pool.getIdentifier(t).get());
                else if (isConstantToken(t))
                    benchmark::DoNotOptimize(pool.getConstant(t).get());
            }
        }
    }
    state.counters["files"] = double(sources.documents.size());
    state.counters["identifiers/s"] =
        benchmark::Counter(double(sources.names) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["constants/s"] = benchmark::Counter(double(sources.constants) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

// Classes of 20 members each, every member behind an access label: 10 methods of one int
// parameter and 10 fields. Objects: the labels, the methods with their parameter and type, the
// fields with their type.
constexpr int kMembersPerClass = 20;
constexpr int kClassObjectsPerMember = 4;
constexpr int kClasses = 1'000'000 / (kMembersPerClass * kClassObjectsPerMember);

void ClassBuild(benchmark::State& state)
{
    testing::registerAll();
    const testing::ModelBuilder m = testing::javaModel();
    const Token labels[] = {m.word("public"), m.word("private")};
    const Token run = m.word("run"), type = m.word("int");
    for (auto _ : state) {
        auto file = make<ObjectFileC>();
        file->setDictionary(m.d.get());
        for (int c = 0; c < kClasses; ++c) {
            auto model = m.made<ClassC>();
            model->setName("Shape");
            for (int i = 0; i < kMembersPerClass; ++i) {
                auto label = m.made<ScopeStatementC>();
                label->setKeyword(labels[i % 2]);
                model->addChild(label.get());
                if (i % 2 == 0) {
                    auto method = m.made<MethodC>();
                    method->setNameToken(run);
                    method->addParam(m.variable("p", m.type(type)).get());
                    model->addChild(method.get());
                } else {
                    model->addChild(m.variable("field", m.type(type)).get());
                }
            }
            file->addChild(model.get());
        }
        benchmark::DoNotOptimize(file.get());
    }
    reportObjects(state, double(kClasses) * kMembersPerClass * kClassObjectsPerMember);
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
BENCHMARK(PoolInterning)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ClassBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DoubleToString)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PythonRepr)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

BENCHMARK_MAIN();
