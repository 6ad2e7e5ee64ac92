// The start of a benchmark program: a QApplication in the test surroundings
// (offscreen unless another platform is set, temporary user folders, in-memory
// secure store), then the benchmarks named on the command line.
#pragma once

#include "player/MallocArenas.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <benchmark/benchmark.h>

// Limits malloc arenas as the client's main() does, before any thread starts.
struct MallocArenasLimit {
    MallocArenasLimit() { limitMallocArenas(); }
};

// Lets the web tab's engine, loaded later from its module, share OpenGL
// contexts with the application, as the client's main() does.
struct SharedOpenGLContexts {
    SharedOpenGLContexts() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }
};

struct BenchApplication : MallocArenasLimit, SharedOpenGLContexts {
    BenchApplication(int& argc, char** argv)
        : app(argc, argv)
    {
        QCoreApplication::setApplicationName("vexo-hd-bench");
    }
    TestEnvironment environment;
    QApplication app;
};

inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// main() of a benchmark program that needs nothing more.
#define VEXO_BENCH_MAIN()                         \
    int main(int argc, char** argv)               \
    {                                             \
        BenchApplication application(argc, argv); \
        return runBenchmarks(argc, argv);         \
    }
