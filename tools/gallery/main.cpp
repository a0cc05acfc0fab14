// Runs as gallery OUT_DIR: writes every sheet of the gallery as a PNG file, so
// that a person can look at all the artwork, controls and windows at once.

#include "Sheets.h"

#include <QDir>
#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the controls' sheets draw widgets
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: gallery OUT_DIR\n");
        return 2;
    }
    const QDir out(args.at(1));
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "gallery: cannot make %s\n", qPrintable(out.absolutePath()));
        return 1;
    }
    int failures = 0;
    for (const Gallery::Sheet& sheet : Gallery::sheets()) {
        const QString path = out.filePath(sheet.name + QLatin1String(".png"));
        if (!sheet.draw().save(path)) {
            std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
