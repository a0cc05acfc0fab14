/*
 * Builds one ffmpeg command line for each picture, has it write a single PNG into a temporary
 * folder and loads that as a QImage. Both the picture readers and the general run go through one
 * helper, which turns a failed start or a non-zero exit into a test failure and a false result.
 * The two PSNR functions work on loaded images alone: they sum squared differences pixel by pixel
 * and put the mean on a decibel scale.
 */
#include "support/FfmpegPictures.h"

#include "Host/ChildProcess.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

namespace FfmpegPictures {

namespace {

// Through Host's spawn, not QProcess, as the other readers: ThreadSanitizer
// takes QProcess's clone start for a fork. Standard output goes to
// `outputFile` when one is given.
bool ffmpeg(const QStringList& args, const QString& outputFile = {})
{
    Host::ChildProcess::Options options;
    options.standardOutputFile = outputFile;
    const auto run = Host::ChildProcess::run(QStringLiteral("/usr/bin/ffmpeg"), args, options, 60000);
    // The exit code may be read only when the run gave a result; otherwise the message below comes
    // from the run's error.
    const bool ok = run && run->exitCode == 0;
    if (!ok)
        ADD_FAILURE() << "ffmpeg " << args.join(QLatin1Char(' ')).toStdString() << ": "
                      << (run ? run->errorOutput.toStdString() : run.error().message.toStdString());
    return ok;
}

} // namespace

QImage frame(const QString& path, double seconds, const QString& filters)
{
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")};
    // The time is cut down, not rounded: 2/3 s becomes 0.666666, while rounding to 0.666667 could
    // pass a frame lying exactly at 2/3 s and fetch the next one.
    if (seconds >= 0) // ffmpeg reads microseconds
        args += {QStringLiteral("-ss"), QString::number(std::floor(seconds * 1e6) / 1e6, 'f', 6)};
    args += {QStringLiteral("-i"), path};
    if (!filters.isEmpty())
        args += {QStringLiteral("-vf"), filters};
    args += {QStringLiteral("-frames:v"), QStringLiteral("1"),   QStringLiteral("-f"),
             QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("png"),
             QStringLiteral("-pix_fmt"),  QStringLiteral("rgb24"), QStringLiteral("-")};
    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("frame.png"));
    if (!folder.isValid() || !ffmpeg(args, png))
        return {};
    // The constructor reads the whole file, so the picture outlives the folder that is deleted on
    // return. ffmpeg can exit with 0 without giving a frame, for example past the end, hence the
    // separate null check.
    QImage image(png, "PNG");
    EXPECT_FALSE(image.isNull()) << "no picture from ffmpeg for " << path.toStdString();
    return image;
}

QImage picture(const QString& path)
{
    return frame(path, -1);
}

double lumaPsnr(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return -1;
    // RGB32 holds one QRgb per pixel, which the scan line casts below rely on.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    const auto luma = [](QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); };
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double d = luma(p[col]) - luma(q[col]);
            sum += d * d;
        }
    }
    const double mse = sum / (double(x.width()) * x.height());
    // A luma difference of 1 at every pixel gives a mean of 1 and so about 48.1 dB; a mean of 0
    // would divide by zero and is answered first.
    return mse <= 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

double psnr(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]);
            const double dg = qGreen(p[col]) - qGreen(q[col]);
            const double db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    // Three channels count per pixel: red alone off by 3 everywhere sums to 9 a pixel, a mean of
    // 3, about 43.4 dB.
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

bool run(const QStringList& args)
{
    return ffmpeg(QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                              QStringLiteral("-y")} +
                  args);
}

} // namespace FfmpegPictures
