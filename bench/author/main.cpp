// Authors three clips (60 s 1920x1080 30 fps, 60 s 1280x720 25 fps, 30 s
// 720x480 29.97 fps; H.264 + AAC stereo) into an NTSC 16:9 DVD image without
// menus at Standard quality, once with author-job and once with the
// command-line tools in sequence (ffmpeg -target ntsc-dvd for each title,
// dvdauthor, genisoimage), in the same run, and compares wall time and peak
// memory. Both images are read back with lsdvd.
//
// Usage: bench_author [--runs N]   (the clips are made once and cached)
// Last line: "author-vs-cli ratio R", R = our time / the tools' time (medians
// over the runs).

#include "../BenchClip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs the comparison in one pass: main makes or finds the clips, then for each run calls runOurs
// and runCli one after the other with the same clip list, each in its own subfolder of a temporary
// folder. Both start their programs through runChild, which hands back exit code, times and peak
// memory, and both fill their Measured only on success. A failed step ends the program with exit
// code 1, so the medians cover complete runs. The lsdvd check runs outside the measured time and
// can only print a warning.
extern char** environ;

namespace {

// Standard quality: the engine's 4 + 2 x quality Mbit/s video with a 1.2 x
// peak, and the AC-3 track of an NTSC disc at that quality (48 kHz stereo,
// 256 kbit/s).
constexpr int kQualityStandard = 1;
constexpr int kVideoBitrate = 6'000'000;
// At quality 1 the video rate is 4 + 2 x 1 = 6 Mbit/s and the peak 1.2 x 6 = 7.2 Mbit/s. runOurs
// sends only the quality number while runCli passes these rates to ffmpeg, so all of them have to
// change together for a fair comparison.
constexpr int kMaxVideoBitrate = 7'200'000;
constexpr int kAudioBitrate = 256'000;
constexpr int kAudioSampleRate = 48'000;

// Also the base name of both image files: main builds the same paths from it again for checkImage.
const QString kVolumeName = QStringLiteral("AUTHOR_BENCH");
const QString kFfmpeg = QStringLiteral("/usr/bin/ffmpeg");

using BenchClip::ClipSpec;

// Differing sizes, rates and audio sample rates so every title is really
// scaled, rate-converted and resampled.
constexpr ClipSpec kClips[] = {
    {"author-1080p30-60s-v1.mp4", "1920x1080", "30", 60, 48'000, "12M"},
    {"author-720p25-60s-v1.mp4", "1280x720", "25", 60, 44'100, "6M"},
    {"author-480p29.97-30s-v1.mp4", "720x480", "30000/1001", 30, 48'000, "3M"},
};

struct OutputLine
{
    // Taken when the parent reads the line, so output the child buffers gets the time of its
    // flush.
    double seconds = 0; // since the start of the child
    QString text;
};

struct ChildRun
{
    // -1 when the program did not start, could not be waited for or was ended by a signal.
    int exitCode = -1;
    double seconds = 0;
    double cpuSeconds = 0; // user + system, the reaped children included
    // The largest single process among the child and those it reaped, not their sum.
    long maxRssKiB = 0;
};

// Runs a program with an argument list and measures that one child; its peak
// memory includes the children it reaped. Standard input is /dev/null;
// standard error, and standard output unless `lines` collects it (time-stamped
// as it arrives), go to `logPath`. `extraEnvironment` ("NAME=value") adds to
// ours.
ChildRun runChild(const QStringList& args, const QString& logPath, std::vector<OutputLine>* lines = nullptr,
                  const QStringList& extraEnvironment = {})
{
    ChildRun run;
    // argv only points into these arrays, so they must stay alive and unchanged until posix_spawn
    // has returned. The same holds for the extra environment below.
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> extra;
    for (const QString& e : extraEnvironment)
        extra.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    // Our own entries go in as pointers, without copies, and the extra ones follow. Like argv, the
    // list must end with a null pointer.
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    for (QByteArray& e : extra)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The log is opened for appending, so without this the output of an earlier child would stay
    // in it. runCli uses one log for its steps, and the tail it prints on failure is therefore the
    // failed step's alone.
    QFile::remove(logPath);
    const QByteArray log = logPath.toLocal8Bit();
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps both original pipe ends out of the child. The copy that dup2 makes as
    // its standard output does not carry the flag and stays open.
    if (lines && pipe2(pipeFds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.constData(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // File actions run in the order they were added: standard error already is the log when the
    // else branch copies it to standard output.
    if (lines)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);

    // Started before the spawn, so creating the process counts as part of the child's time.
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] has to be a path to the program.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or the read loop below would wait for an end of file
    // that cannot come.
    if (lines)
        close(pipeFds[1]);
    if (spawned != 0) {
        if (lines)
            close(pipeFds[0]);
        return run;
    }
    if (lines) {
        // fdopen takes over the descriptor and fclose closes it; only when fdopen fails is it
        // closed directly.
        if (FILE* out = fdopen(pipeFds[0], "r")) {
            char* buffer = nullptr;
            size_t capacity = 0;
            ssize_t length = 0;
            // Reading comes before wait4 because a child that fills the pipe blocks until someone
            // empties it, and would not exit. The loop ends once the last holder of the write end
            // has closed it.
            while ((length = getline(&buffer, &capacity, out)) >= 0)
                lines->push_back({elapsed(), QString::fromLocal8Bit(buffer, length).trimmed()});
            free(buffer);
            fclose(out);
        } else {
            close(pipeFds[0]);
        }
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where getrusage(RUSAGE_CHILDREN) would mix in the
    // earlier ones.
    if (wait4(pid, &status, 0, &usage) < 0)
        return run;
    run.seconds = elapsed();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Whole seconds and microseconds are added apart: 2 s + 1 s and 500,000 + 250,000 microseconds
    // give 3.75 s.
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.maxRssKiB = usage.ru_maxrss;
    return run;
}

// A fixed run of arguments without spaces inside them.
QStringList words(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString cachedClip(const ClipSpec& spec)
{
    // A child that did not start gives -1, which counts as a failure like any other code but 0 and
    // leads to an empty path.
    return BenchClip::cachedClip(spec, [](const QStringList& args, const QString& logPath) {
        return runChild(args, logPath).exitCode;
    });
}

QString tail(const QString& path, int maxLines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With 25 lines and maxLines 20 this keeps the lines from index 5 on. Empty lines were dropped
    // before counting.
    if (lines.size() > maxLines)
        lines = lines.mid(lines.size() - maxLines);
    return lines.join(QLatin1Char('\n'));
}

// Title lengths in seconds as lsdvd reads them from an image; empty when it
// cannot read it.
std::vector<double> titleLengths(const QString& image)
{
    QProcess lsdvd;
    lsdvd.start(QStringLiteral("/usr/bin/lsdvd"), {image});
    // A failed start, a run of over a minute and a crash all give an empty list. The exit code is
    // not looked at; output without title lines gives an empty list as well.
    if (!lsdvd.waitForFinished(60'000) || lsdvd.exitStatus() != QProcess::NormalExit)
        return {};
    static const QRegularExpression title(
        QStringLiteral("^Title: \\d+, Length: (\\d+):(\\d+):(\\d+)\\.(\\d+)"),
        QRegularExpression::MultilineOption);
    std::vector<double> lengths;
    auto it = title.globalMatch(QString::fromLocal8Bit(lsdvd.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        // "00:01:00.033" becomes 0 + 60 + 0 + 0.033 = 60.033. Putting "0." before the digits keeps
        // their leading zeros, which a plain integer would lose.
        lengths.push_back(m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt() +
                          (QStringLiteral("0.") + m.captured(4)).toDouble());
    }
    return lengths;
}

void checkImage(const char* who, const QString& image, const std::vector<double>& expected)
{
    const std::vector<double> lengths = titleLengths(image);
    // Sizes are compared first so that expected[i] exists for each i in the loop. A title may be
    // off by up to one second either way: 60.97 passes for 60, 61.5 does not.
    bool good = lengths.size() == expected.size();
    for (size_t i = 0; good && i < lengths.size(); ++i)
        good = std::abs(lengths[i] - expected[i]) <= 1.0;
    if (good)
        return;
    const auto list = [](const std::vector<double>& seconds) {
        QStringList texts;
        for (double s : seconds)
            texts << QString::number(s, 'f', 2);
        return texts.join(QStringLiteral(", "));
    };
    std::printf("warning: lsdvd reads %zu titles (%s s) from the %s image, expected %zu (%s s)\n",
                lengths.size(), qPrintable(list(lengths)), who, expected.size(), qPrintable(list(expected)));
}

// For runOurs the figures of one child. For runCli the times are sums over its steps, and the
// memory is that of the largest step, since they run one after another.
struct Measured
{
    double seconds = 0;
    double cpuSeconds = 0;
    long maxRssKiB = 0;
    qint64 imageBytes = 0;
};

// The status names of the controller's "stage N" lines.
QString stageName(int status)
{
    static const std::map<int, const char*> names = {
        {0, "converting"},       {1, "making folder"}, {2, "making ISO"},
        {11, "conversion done"}, {12, "folder done"},  {13, "initial/ISO done"},
    };
    const auto it = names.find(status);
    // A number without a name is shown as its digits.
    return it == names.end() ? QString::number(status) : QLatin1String(it->second);
}

// Where author-job spent its time: from start to the first stage line, each
// stage to the next, the last one to the exit.
void printStages(const std::vector<OutputLine>& lines, double totalSeconds)
{
    static const QRegularExpression stage(QStringLiteral("^stage (\\d+)$"));
    QStringList parts;
    double since = 0;
    QString current = QStringLiteral("start");
    for (const OutputLine& line : lines) {
        const auto m = stage.match(line.text);
        if (!m.hasMatch())
            continue;
        // The time goes to the stage that has just ended, so the name changes only afterwards.
        // Stage 0 at 0.20 s, stage 1 at 12.50 s and an exit at 15.00 s give start 0.20, converting
        // 12.30 and making folder 2.50. Without stage lines the whole time is listed under start.
        parts << QStringLiteral("%1 %2 s").arg(current).arg(line.seconds - since, 0, 'f', 2);
        since = line.seconds;
        current = stageName(m.captured(1).toInt());
    }
    parts << QStringLiteral("%1 %2 s").arg(current).arg(totalSeconds - since, 0, 'f', 2);
    std::printf("  ours by stage: %s\n", qPrintable(parts.join(QStringLiteral("; "))));
}

bool runOurs(const QString& authorJob, const QStringList& clips, const QString& folder, Measured* measured)
{
    QDir().mkpath(folder);
    const QString image = folder + QLatin1Char('/') + kVolumeName + QStringLiteral(".iso");
    QJsonObject job{{QStringLiteral("output"), QStringLiteral("iso")},
                    {QStringLiteral("path"), image},
                    {QStringLiteral("tv"), QStringLiteral("NTSC")},
                    {QStringLiteral("ratio"), QStringLiteral("16:9")},
                    {QStringLiteral("quality"), kQualityStandard},
                    {QStringLiteral("titles"), QJsonArray::fromStringList(clips)},
                    {QStringLiteral("menu"), QStringLiteral("none")}};
    const QString jobPath = folder + QStringLiteral("/job.json");
    QFile jobFile(jobPath);
    if (!jobFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        jobFile.write(QJsonDocument(job).toJson()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(jobPath));
        return false;
    }
    // Closing writes out what QFile still buffers; the child must find the complete job when it
    // opens the file.
    jobFile.close();

    const QString log = folder + QStringLiteral("/author-job.log");
    std::vector<OutputLine> lines;
    const ChildRun run = runChild({authorJob, jobPath}, log, &lines);
    // Exit code 0 is not enough: the image must also be there, as its size is read below.
    if (run.exitCode != 0 || !QFile::exists(image)) {
        std::fprintf(stderr, "author-job failed (exit %d)\n", run.exitCode);
        // The sizes are unsigned, so the subtraction needs the test: 12 lines start at index 7, 3
        // lines at 0.
        for (size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i)
            std::fprintf(stderr, "  %s\n", qPrintable(lines[i].text));
        std::fprintf(stderr, "%s\n", qPrintable(tail(log, 20)));
        return false;
    }
    printStages(lines, run.seconds);
    *measured = {run.seconds, run.cpuSeconds, run.maxRssKiB, QFileInfo(image).size()};
    return true;
}

bool runCli(const QStringList& clips, const QString& folder, Measured* measured)
{
    QDir().mkpath(folder);
    const QString dvd = folder + QStringLiteral("/dvd");
    const QString image = folder + QLatin1Char('/') + kVolumeName + QStringLiteral(".iso");
    const QString log = folder + QStringLiteral("/tool.log");
    QStringList steps;
    Measured total;
    // Runs one tool and adds its figures to the total. It returns false on failure, which makes
    // runCli stop there and leave *measured untouched.
    const auto step = [&](const QString& label, const QStringList& args,
                          const QStringList& environment = {}) {
        const ChildRun run = runChild(args, log, nullptr, environment);
        if (run.exitCode != 0) {
            std::fprintf(stderr, "%s failed (exit %d)\n%s\n", qPrintable(label), run.exitCode,
                         qPrintable(tail(log, 20)));
            return false;
        }
        total.seconds += run.seconds;
        total.cpuSeconds += run.cpuSeconds;
        total.maxRssKiB = std::max(total.maxRssKiB, run.maxRssKiB);
        steps << QStringLiteral("%1 %2 s").arg(label).arg(run.seconds, 0, 'f', 2);
        return true;
    };

    // Grows by one title per loop turn and runs once, after the last conversion, because dvdauthor
    // needs the finished title files.
    QStringList author = {QStringLiteral("/usr/bin/dvdauthor"), QStringLiteral("-o"), dvd};
    for (int i = 0; i < clips.size(); ++i) {
        const QString title = folder + QStringLiteral("/title%1.mpg").arg(i + 1);
        // The explicit rates stand after -target so that they replace the values it sets.
        const QStringList ffmpeg = QStringList{kFfmpeg} + words("-y -nostdin -v error -i") +
                                   QStringList{clips[i]} +
                                   words("-target ntsc-dvd -aspect 16:9 -c:a ac3 -ac 2") +
                                   QStringList{QStringLiteral("-b:v"),
                                               QString::number(kVideoBitrate),
                                               QStringLiteral("-maxrate"),
                                               QString::number(kMaxVideoBitrate),
                                               QStringLiteral("-b:a"),
                                               QString::number(kAudioBitrate),
                                               QStringLiteral("-ar"),
                                               QString::number(kAudioSampleRate),
                                               title};
        if (!step(QStringLiteral("ffmpeg"), ffmpeg))
            return false;
        // The titleset's video and audio attributes follow its first -t.
        author << QStringLiteral("-t");
        if (i == 0)
            author << words("-v ntsc+16:9 -a ac3+2ch");
        // Two clips give: -t -v ntsc+16:9 -a ac3+2ch -f title1.mpg -t -f title2.mpg, with the
        // folder in front of each file name.
        author << QStringLiteral("-f") << title;
    }
    // The table of contents takes its video format only from the environment.
    if (!step(QStringLiteral("dvdauthor"), author) ||
        !step(QStringLiteral("dvdauthor -T"),
              {QStringLiteral("/usr/bin/dvdauthor"), QStringLiteral("-o"), dvd, QStringLiteral("-T")},
              {QStringLiteral("VIDEO_FORMAT=NTSC")}) ||
        !step(QStringLiteral("genisoimage"),
              {QStringLiteral("/usr/bin/genisoimage"), QStringLiteral("-dvd-video"), QStringLiteral("-V"),
               kVolumeName, QStringLiteral("-o"), image, dvd}))
        return false;
    std::printf("  cli by step: %s\n", qPrintable(steps.join(QStringLiteral("; "))));
    total.imageBytes = QFileInfo(image).size();
    *measured = total;
    return true;
}

double median(std::vector<double> values)
{
    // Sorts its own copy, so the caller's order stays. The list must not be empty, which main
    // ensures with at least one run. {3, 1, 2} gives 2; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering shows each line at once even when the output goes to a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 1;
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--runs")) {
        bool ok = false;
        runs = args[1].toInt(&ok);
        if (!ok || runs < 1 || runs > 100) {
            std::fprintf(stderr, "--runs takes a count from 1 to 100\n");
            return 2;
        }
    } else if (!args.isEmpty()) {
        std::fprintf(stderr, "usage: bench_author [--runs N]\n");
        return 2;
    }

    // author-job is looked for beside this program, not in PATH.
    const QString authorJob = QCoreApplication::applicationDirPath() + QStringLiteral("/author-job");
    if (!QFileInfo(authorJob).isExecutable()) {
        std::fprintf(stderr, "no %s (build the author-job target)\n", qPrintable(authorJob));
        return 1;
    }
    QStringList clips;
    std::vector<double> expectedLengths;
    for (const ClipSpec& spec : kClips) {
        const QString clip = cachedClip(spec);
        if (clip.isEmpty()) {
            std::fprintf(stderr, "cannot make %s\n", spec.name);
            return 1;
        }
        clips << clip;
        // Kept in the order of the clips, because checkImage compares title by title.
        expectedLengths.push_back(spec.seconds);
    }
    // Its destructor removes the folder with everything left in it, also on the early returns
    // below.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;

    std::vector<double> ourTimes, cliTimes;
    Measured ours, cli;
    for (int run = 1; run <= runs; ++run) {
        const QString runFolder = scratch.filePath(QStringLiteral("run%1").arg(run));
        Measured o, c;
        std::printf("run %d\n", run);
        if (!runOurs(authorJob, clips, runFolder + QStringLiteral("/ours"), &o) ||
            !runCli(clips, runFolder + QStringLiteral("/cli"), &c))
            return 1;
        std::printf("  ours %.2f s (cpu %.2f s), cli %.2f s (cpu %.2f s)\n", o.seconds, o.cpuSeconds,
                    c.seconds, c.cpuSeconds);
        if (run == 1) {
            checkImage("our", runFolder + QStringLiteral("/ours/") + kVolumeName + QStringLiteral(".iso"),
                       expectedLengths);
            checkImage("cli", runFolder + QStringLiteral("/cli/") + kVolumeName + QStringLiteral(".iso"),
                       expectedLengths);
        }
        ourTimes.push_back(o.seconds);
        cliTimes.push_back(c.seconds);
        // The times are placeholders until the medians replace them after the loop. The peak is
        // the highest of the runs so far, while the image size is that of the latest run.
        ours = {0, 0, std::max(ours.maxRssKiB, o.maxRssKiB), o.imageBytes};
        cli = {0, 0, std::max(cli.maxRssKiB, c.maxRssKiB), c.imageBytes};
        // Keep the disk use of many runs to one run's images.
        QDir(runFolder).removeRecursively();
    }
    ours.seconds = median(ourTimes);
    cli.seconds = median(cliTimes);

    // Whole-number division cuts the peak down to full MiB: 1,535 KiB prints as 1.
    std::printf("ours: %.2f s, peak %ld MiB, image %lld bytes\n", ours.seconds, ours.maxRssKiB / 1024,
                static_cast<long long>(ours.imageBytes));
    std::printf("cli:  %.2f s, peak %ld MiB, image %lld bytes\n", cli.seconds, cli.maxRssKiB / 1024,
                static_cast<long long>(cli.imageBytes));
    std::printf("memory ratio %.2f\n", cli.maxRssKiB > 0 ? double(ours.maxRssKiB) / cli.maxRssKiB : 0.0);
    // Must stay the last line printed. Times of 30 s and 40 s give 0.750, so below 1 means
    // author-job was faster; 0 stands for no usable tool time.
    std::printf("author-vs-cli ratio %.3f\n",
                ourTimes.empty() || cli.seconds <= 0 ? 0.0 : ours.seconds / cli.seconds);
    return 0;
}
