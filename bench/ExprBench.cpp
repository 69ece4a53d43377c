// Expression evaluation on the inputs that cost the most: nested names that are not calls
// (a typo away from a real one), deep real calls, and long random texts, up to 4 KiB.
#include "expr/MathExpParser.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

using talvix::expr::ExpressionError;
using talvix::expr::TExpressionParser;

namespace {

std::string nested(const std::string& open, int levels, const std::string& inner) {
    std::string e;
    for (int i = 0; i < levels; ++i)
        e += open;
    e += inner;
    e.append(static_cast<size_t>(levels), ')');
    return e;
}

// Up to 4 KiB of the pieces expressions are made of, from a fixed seed.
std::string randomText(unsigned seed) {
    static const char* pieces[] = {"SQRT(", "SQR(", "TRUNC(", "ROUND(", "SQRTX(", "SQRT", "X",
                                   "(",     "(",    ")",      ")",      "1",      "2",    "16",
                                   "2.5",   "+",    "-",      "*",      "/",      "^",    "--"};
    std::mt19937 rng(seed);
    std::string e;
    for (;;) {
        const std::string piece = pieces[rng() % (sizeof pieces / sizeof *pieces)];
        if (e.size() + piece.size() > 4096) return e;
        e += piece;
    }
}

void evaluate(benchmark::State& state, const std::string& expression) {
    const TExpressionParser parser('.', 2);
    state.SetLabel(std::to_string(expression.size()) + " bytes");
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(parser.ParseExpressionToString(expression));
        } catch (const ExpressionError&) {
        }
    }
}

// The calibration that froze the host: 16 levels around the value.
void NotCalls16(benchmark::State& s) {
    evaluate(s, nested("SQRTX(", 16, "1"));
}
// As deep as an evaluation may go, and beyond.
void NotCalls64(benchmark::State& s) {
    evaluate(s, nested("SQRTX(", 64, "1"));
}
void NotCalls4KiB(benchmark::State& s) {
    evaluate(s, nested("SQRTX(", 585, "1"));
}
// 64 levels around 3.5 KiB of further names that are not calls.
void NotCallsDeepAndWide(benchmark::State& s) {
    std::string inner;
    while (inner.size() < 3500)
        inner += "SQRTX(1)+";
    evaluate(s, nested("SQRTX(", 64, inner + "1"));
}
void Calls64(benchmark::State& s) {
    evaluate(s, nested("SQRT(", 64, "16"));
}
void Mixed64(benchmark::State& s) {
    evaluate(s, nested("SQRTX(ROUND(", 32, "16") + std::string(32, ')'));
}
void Random4KiB(benchmark::State& s) {
    evaluate(s, randomText(static_cast<unsigned>(s.range(0))));
}
void Sum4KiB(benchmark::State& s) {
    std::string e = "1";
    while (e.size() < 4090)
        e += "+1";
    evaluate(s, e);
}

} // namespace

BENCHMARK(NotCalls16)->Unit(benchmark::kMicrosecond);
BENCHMARK(NotCalls64)->Unit(benchmark::kMicrosecond);
BENCHMARK(NotCalls4KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(NotCallsDeepAndWide)->Unit(benchmark::kMicrosecond);
BENCHMARK(Calls64)->Unit(benchmark::kMicrosecond);
BENCHMARK(Mixed64)->Unit(benchmark::kMicrosecond);
BENCHMARK(Random4KiB)->DenseRange(1, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(Sum4KiB)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
