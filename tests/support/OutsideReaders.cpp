/*
 * Starts outside programs, collects what they print and turns it into values tests can compare.
 * The ffprobe path reports its own failures to the test and yields parsed JSON, which the two
 * lookup helpers then read. The general tool path reports nothing itself: it hands back an exit
 * code and text, and the lsdvd reader is built on it.
 */
#include "support/OutsideReaders.h"

#include "Host/ChildProcess.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace OutsideReaders {

namespace {

// Tools are started through Host's spawn, not QProcess: ThreadSanitizer takes
// QProcess's clone start for a fork and then kills the next thread start.
// Enough for ffprobe's frame lists.
constexpr qsizetype kKeptBytes = 256 * 1024 * 1024;

} // namespace

QJsonObject ffprobe(const QString& path, const QStringList& sections)
{
    Host::ChildProcess::Options options;
    options.keptBytes = kKeptBytes;
    const auto run = Host::ChildProcess::run(
        QStringLiteral("/usr/bin/ffprobe"),
        QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                    QStringLiteral("json")} +
            sections + QStringList{path},
        options, 60000);
    // EXPECT_TRUE only records the failure, and ASSERT_TRUE needs a void function, so the test
    // below must still return before the result is read.
    EXPECT_TRUE(run.ok()) << "ffprobe did not run on " << path.toStdString() << ": "
                          << (run ? "" : run.error().message.toStdString());
    if (!run)
        return {};
    EXPECT_EQ(run->exitCode, 0) << run->errorOutput.toStdString();
    if (run->exitCode != 0)
        return {};
    // Text that does not parse gives a null document, whose object() is empty, so the caller gets
    // {} here too.
    return QJsonDocument::fromJson(run->output.toUtf8()).object();
}

QJsonObject firstStream(const QJsonObject& probe, const QString& codecType)
{
    for (const QJsonValue& value : probe.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("codec_type")).toString() == codecType)
            return stream;
    }
    return {};
}

double number(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

ToolRun runTool(const QString& program, const QStringList& arguments,
                const QMap<QString, QString>& environment, int timeoutMs)
{
    Host::ChildProcess::Options options;
    options.environment = environment;
    options.keptBytes = kKeptBytes;
    ToolRun tool;
    const auto run = Host::ChildProcess::run(program, arguments, options, timeoutMs);
    if (!run) {
        // The exit code stays at its initial -1, and the reason takes the place of the tool's
        // output.
        tool.output = run.error().message.toUtf8();
        return tool;
    }
    tool.exitCode = run->crashed ? -1 : run->exitCode;
    // All of stdout comes first and then all of stderr, so the order in which the tool wrote them
    // is not kept.
    tool.output = (run->output + run->errorOutput).toUtf8();
    return tool;
}

QList<double> lsdvdLengths(const QString& disc)
{
    const QString listing = runTool(QStringLiteral("/usr/bin/lsdvd"), {disc}).text();
    // With MultilineOption ^ matches at the start of each line; without it only a title on the
    // listing's first line could match.
    static const QRegularExpression length(QStringLiteral(R"(^Title: \d+, Length: (\d+):(\d+):(\d+\.\d+))"),
                                           QRegularExpression::MultilineOption);
    QList<double> seconds;
    for (auto it = length.globalMatch(listing); it.hasNext();) {
        const auto match = it.next();
        // "01:30:15.500" becomes 3600 + 1800 + 15.5 = 5415.5 seconds.
        seconds.append(match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 +
                       match.captured(3).toDouble());
    }
    return seconds;
}

} // namespace OutsideReaders
