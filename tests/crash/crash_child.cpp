// Crashes on purpose with the crash handler installed.
// usage: crash_child MODE DUMP_FOLDER REPORTER
//   MODE: null-write | abort | stack-overflow | thread-null-write | thread-overflow

#include "app/crash_reporting.h"

#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

extern "C" __attribute__((noinline)) void tesk_crash_by_null_write(volatile int* p)
{
    *p = 42;
}

// Recurses until the stack overflows: that is the crash it is for.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
extern "C" __attribute__((noinline)) int tesk_crash_by_recursion(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    return tesk_crash_by_recursion(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    installCrashHandler(QString::fromLocal8Bit(argv[2]));
    setReporter(QString::fromLocal8Bit(argv[3]));
    const std::string mode = argv[1];
    if (mode == "abort")
        std::abort();
    if (mode == "stack-overflow")
        return tesk_crash_by_recursion(0);
    if (mode == "thread-null-write" || mode == "thread-overflow") {
        // Another thread than the main one, as the engine's and the device
        // library's threads are.
        std::thread crasher([&] {
            if (mode == "thread-overflow")
                tesk_crash_by_recursion(0);
            tesk_crash_by_null_write(nullptr);
        });
        crasher.join();
        return 0;
    }
    tesk_crash_by_null_write(nullptr);
    return 0;
}
