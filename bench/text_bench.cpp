// Benchmarks of the string class: composing texts, formatting numbers, locale comparison.
#include "vek/util/text.h"

#include <benchmark/benchmark.h>

namespace {

using vekutil::text;

void composestrings(benchmark::State& state) {
    text t;
    for (auto _ : state) {
        // Assigning starts the text afresh, so every pass builds the same
        // "{prodpath}:effects:wipe.vek".
        t = "{prodpath}";
        t += ":";
        t += "effects";
        t += ":";
        // This piece goes through a temporary text, so its construction and destruction are timed
        // too.
        t += text("wipe.vek");
        benchmark::DoNotOptimize(t.cstring());
    }
}
BENCHMARK(composestrings);

void addlong(benchmark::State& state) {
    text t;
    long n = 0;
    for (auto _ : state) {
        t = "frame";
        // The number rises with each pass, so the digits to format change and grow longer.
        t.add(n++, 5, true);
        benchmark::DoNotOptimize(t.cstring());
    }
}
BENCHMARK(addlong);

void setfloat(benchmark::State& state) {
    text t;
    float value = 0.125f;
    for (auto _ : state) {
        // Successive passes format 0.125, 0.375, 0.625 and so on.
        t.set(value, 0, 3, false);
        value += 0.25f;
        benchmark::DoNotOptimize(t.cstring());
    }
}
BENCHMARK(setfloat);

void comparediffering(benchmark::State& state) {
    // The two differ only in case at the ninth character, and in their letters from "left" against
    // "right" on.
    text const a("effects:wipe-left");
    text const b("effects:Wipe-right");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.compare(b));
    }
}
BENCHMARK(comparediffering);

void compareidentical(benchmark::State& state) {
    text const a("effects:wipe-left");
    text const b("effects:wipe-left");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.compare(b));
    }
}
BENCHMARK(compareidentical);

void comparenocase(benchmark::State& state) {
    // Equal but for case, so no differing letter can end the comparison early.
    text const a("EFFECTS:WIPE-LEFT");
    text const b("effects:wipe-left");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.comparenocase(b));
    }
}
BENCHMARK(comparenocase);

} // namespace
