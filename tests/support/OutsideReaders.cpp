#include "support/OutsideReaders.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>

namespace OutsideReaders {

QJsonObject ffprobe(const QString& path, const QStringList& sections)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/ffprobe"),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                              QStringLiteral("json")} +
                      sections + QStringList{path});
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished) << "ffprobe did not finish on " << path.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    if (!finished || process.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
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
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.output = process.readAll();
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.output = process.readAll();
    return run;
}

QList<double> lsdvdLengths(const QString& disc)
{
    const QString listing = runTool(QStringLiteral("/usr/bin/lsdvd"), {disc}).text();
    static const QRegularExpression length(QStringLiteral(R"(^Title: \d+, Length: (\d+):(\d+):(\d+\.\d+))"),
                                           QRegularExpression::MultilineOption);
    QList<double> seconds;
    for (auto it = length.globalMatch(listing); it.hasNext();) {
        const auto match = it.next();
        seconds.append(match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 +
                       match.captured(3).toDouble());
    }
    return seconds;
}

} // namespace OutsideReaders
