// Evaluation speed of envelope curves by number of keys and segment shape.
#include "vek/scene/envelope.h"

#include <benchmark/benchmark.h>

namespace {

// Keys of nine values spread evenly from 0.0 to 1.0, every segment of one shape.
vek::envelope makeenvelope(unsigned long count, unsigned short type) {
    vek::envelope e;
    for (unsigned long i = 0; i < count; ++i) {
        vek::envkey k(9);
        k.settime(float(i) / float(count - 1));
        k.settype(type);
        k.setspline({0.2f, -0.1f, 0.3f});
        for (unsigned short j = 0; j < 9; ++j) {
            k.setvalue(j, float(i * 9 + j) * 0.37f);
        }
        e.insertkey(k);
    }
    return e;
}

void calculate(benchmark::State& state) {
    vek::envelope const e = makeenvelope(static_cast<unsigned long>(state.range(0)),
                                         static_cast<unsigned short>(state.range(1)));
    float out[10];
    float x = 0.0f;
    for (auto _ : state) {
        e.calculate(x, out);
        benchmark::DoNotOptimize(out);
        x += 0.0013f;
        if (x > 1.0f) {
            x -= 1.0f;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Second argument: 0 spline, 1 linear, 2 step.
BENCHMARK(calculate)->ArgNames({"keys", "type"})->ArgsProduct({{2, 10, 100}, {0, 1, 2}});

} // namespace
