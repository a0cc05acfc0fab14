#include "support/FfmpegPictures.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cmath>

namespace FfmpegPictures {

QImage frame(const QString& path, double seconds, const QString& filters)
{
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")};
    if (seconds >= 0) // ffmpeg reads microseconds
        args += {QStringLiteral("-ss"), QString::number(std::floor(seconds * 1e6) / 1e6, 'f', 6)};
    args += {QStringLiteral("-i"), path};
    if (!filters.isEmpty())
        args += {QStringLiteral("-vf"), filters};
    args += {QStringLiteral("-frames:v"), QStringLiteral("1"),   QStringLiteral("-f"),
             QStringLiteral("image2pipe"), QStringLiteral("-c:v"), QStringLiteral("png"),
             QStringLiteral("-pix_fmt"),  QStringLiteral("rgb24"), QStringLiteral("-")};
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"), args);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed on " << path.toStdString() << ": "
                      << ffmpeg.readAllStandardError().toStdString();
        return {};
    }
    QImage image = QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG");
    EXPECT_FALSE(image.isNull()) << "no picture from ffmpeg for " << path.toStdString();
    return image;
}

QImage picture(const QString& path)
{
    return frame(path, -1);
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
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 100 : 10 * std::log10(255.0 * 255.0 / mse);
}

bool run(const QStringList& args)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
                 QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                             QStringLiteral("-y")} +
                     args);
    const bool ok = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << "ffmpeg " << args.join(QLatin1Char(' ')).toStdString() << ": "
                      << ffmpeg.readAllStandardError().toStdString();
    return ok;
}

} // namespace FfmpegPictures
