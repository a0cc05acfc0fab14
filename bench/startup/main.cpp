// Start-up benchmark: process start to the first paint of Brennow's start
// guide against a minimal Qt Widgets program showing one window. Both run
// alternately on one X server (a private Xvfb unless DISPLAY is set), each
// printing a monotonic stamp at its first paint. Prints the medians and, as
// its last line, "startup-vs-qt ratio R" (Brennow's median over Qt's).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kWaitMs = 30000;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from just before the start to the child's first-paint stamp;
// negative when it never painted.
double timeToFirstPaint(const QString& program, const QProcessEnvironment& env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 start = monotonicNs();
    child.start(program, {});
    QByteArray output;
    QElapsedTimer waited;
    waited.start();
    qint64 stamp = -1;
    while (stamp < 0 && waited.elapsed() < kWaitMs && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(100);
        output += child.readAllStandardOutput();
        const qsizetype at = output.indexOf("first-paint ");
        const qsizetype end = at >= 0 ? output.indexOf('\n', at) : -1;
        if (end > at)
            stamp = output.mid(at + 12, end - at - 12).toLongLong();
    }
    child.terminate();
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    return stamp < 0 ? -1.0 : double(stamp - start) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QString bin = QCoreApplication::applicationDirPath();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess xvfb;
    if (env.value("DISPLAY").isEmpty()) {
        xvfb.start(QStringLiteral("/usr/bin/Xvfb"),
                   {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"});
        if (!xvfb.waitForReadyRead(20000)) {
            std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
            return 1;
        }
        env.insert("DISPLAY", QLatin1Char(':') + QString::fromLatin1(xvfb.readLine().trimmed()));
    }
    QTemporaryDir home, runtime(QStringLiteral("/tmp/brennow-bench-XXXXXX"));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        env.insert(name, home.path() + QLatin1Char('/') + QLatin1String(name));
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("BRENNOW_FIRST_PAINT_STAMP", "1");

    std::vector<double> brennow, qt;
    // One unmeasured round first: the file cache holds both programs afterwards.
    timeToFirstPaint(bin + "/Brennow", env);
    timeToFirstPaint(bin + "/bench_startup_qt", env);
    for (int i = 0; i < runs; ++i) {
        const double b = timeToFirstPaint(bin + "/Brennow", env);
        const double q = timeToFirstPaint(bin + "/bench_startup_qt", env);
        if (b < 0 || q < 0) {
            std::fprintf(stderr, "bench_startup: a program did not paint (Brennow %.1f, Qt %.1f)\n", b, q);
            return 1;
        }
        brennow.push_back(b);
        qt.push_back(q);
        std::printf("run %d: Brennow %.1f ms, Qt %.1f ms\n", i + 1, b, q);
    }
    const double mb = median(brennow), mq = median(qt);
    std::printf("median: Brennow %.1f ms, Qt %.1f ms\n", mb, mq);
    std::printf("startup-vs-qt ratio %.2f\n", mq > 0 ? mb / mq : 0.0);
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    }
    return 0;
}
