// A start that fails at once: the delegate's log and fatal-signal handling
// as the program sets them up, then a SIGSEGV in a function whose name the
// report's backtrace must show.
//
//   crash-report-driver segv

#include "BrennowStart/AppDelegate.h"

#include <QCoreApplication>

#include <cstring>
#include <sys/resource.h>

// Exported (the executable is linked with -rdynamic) so the backtrace names it.
extern "C" __attribute__((noinline)) void crashReportDriverFault(volatile int* target)
{
    *target = 1;
}

int main(int argc, char** argv)
{
    // A core of each run would only slow the test down.
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    QCoreApplication app(argc, argv);
    AppDelegate delegate;
    delegate.setMediaInterfaceLogPath();
    delegate.runCrashReportClient();
    if (argc > 1 && std::strcmp(argv[1], "segv") == 0) {
        volatile int* volatile nowhere = nullptr;
        crashReportDriverFault(nowhere);
    }
    return 0;
}
