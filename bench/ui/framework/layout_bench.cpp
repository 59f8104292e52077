#include <benchmark/benchmark.h>

#include "ui/framework/testing.hpp"

BENCHMARK_MAIN();
