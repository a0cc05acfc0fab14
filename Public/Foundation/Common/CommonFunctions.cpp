/*
 * Small helpers used across the program: folder creation, processor count, bundle property
 * lookups, a file digest, a window cross-fade, subtitle languages and button styling. They are
 * free functions that don't call one another. Bad input is answered with an empty or false result,
 * or ignored, not with an exception. The only state kept here is the subtitle language list, which
 * is built on first use.
 */
#include "Foundation/CommonFunctions.h"

#include "Host/Bundle.h"
#include "Host/PropertyList.h"
#include "Host/Value.h"
#include "Quillon/OY_Logger.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <unistd.h>

// Returns true when the folder already exists or was created along with its missing parents. A
// path that names an existing plain file is no folder, so it falls through to mkpath(), which
// fails.
bool MakeSureFolderExist(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    return QDir().mkpath(path);
}

int getCPUNumber()
{
    // Counts the processors now online, not those installed. The error value -1 is passed on, so
    // callers must handle it before using the result as a thread count.
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (count == -1)
        return -1;
    return count <= 0 ? 1 : static_cast<int>(count);
}

QVariant ValueForKeyInInfoPlist(const QString& key)
{
    if (key.isEmpty())
        return {};
    return Host::Bundle::mainBundle().objectForInfoDictionaryKey(key);
}

QVariant ValueForKeyInLocalizedInfoDictionary(const QString& key)
{
    if (key.isEmpty())
        return {};
    return Host::Bundle::mainBundle().objectForLocalizedInfoDictionaryKey(key);
}

// Hashes the contents of the file, not the path text, and returns lower-case hex. A null string
// stands for a folder, a failed open or read, and also an empty file.
QString MD5String(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || QFileInfo(path).isDir())
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    qint64 total = 0;
    // Reading in blocks of 1 << 20 = 1048576 bytes keeps memory use flat for large files; a 2.5
    // MiB file normally takes three reads and a fourth that returns 0.
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return {};
        if (got == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), got));
        total += got;
    }
    if (total == 0)
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool isDRMProtected(const QString& path)
{
    Q_UNUSED(path);
    OY_Logger::share().logDebug(QStringLiteral("isAuthorized  %d"), 0);
    return false;
}

void fadeWindow(QWidget* showWindow, QWidget* hideWindow)
{
    constexpr int kFadeMs = 500;
    auto* group = new QParallelAnimationGroup(qApp);
    if (showWindow) {
        // Made transparent before show(), or the window would flash at full opacity for a moment.
        showWindow->setWindowOpacity(0.0);
        showWindow->show();
        auto* fadeIn = new QPropertyAnimation(showWindow, "windowOpacity", group);
        fadeIn->setDuration(kFadeMs);
        fadeIn->setStartValue(0.0);
        fadeIn->setEndValue(1.0);
        group->addAnimation(fadeIn);
    }
    if (hideWindow) {
        auto* fadeOut = new QPropertyAnimation(hideWindow, "windowOpacity", group);
        fadeOut->setDuration(kFadeMs);
        // Starts from the current opacity, so a window that is already half faded doesn't jump
        // back to 1.0.
        fadeOut->setStartValue(hideWindow->windowOpacity());
        fadeOut->setEndValue(0.0);
        group->addAnimation(fadeOut);
        QPointer<QWidget> hidden(hideWindow);
        QObject::connect(group, &QAbstractAnimation::finished, hideWindow, [hidden] {
            if (hidden) {
                hidden->hide();
                // Restored once hidden; otherwise the next plain show() would bring up an
                // invisible window.
                hidden->setWindowOpacity(1.0);
            }
        });
    }
    // An animation whose window is destroyed during the fade stops by itself.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

QStringList externalSubtitleLanguages()
{
    // The lambda runs once per process. A missing or unreadable list is therefore remembered as
    // empty too, and later calls don't try the file again.
    static const QStringList languages = [] {
        QStringList list;
        const QString path = Host::Bundle::mainBundle().pathForResource(
            QStringLiteral("SubtitleLanguagesParam"), QStringLiteral("plist"));
        if (path.isEmpty())
            return list;
        const auto plist = Host::PropertyList::readFile(path);
        if (!plist)
            return list;
        const Host::Array array = Host::toDictionary(*plist).array(QStringLiteral("SupportLanguages"));
        for (int i = 0; i < array.count(); ++i) {
            const QString language = Host::stringValue(array.at(i));
            if (!language.isEmpty())
                list << language;
        }
        return list;
    }();
    return languages;
}

void setBtnTitleColorWithSize(QAbstractButton* button, const QColor& color, double fontSize)
{
    if (!button)
        return;
    QPalette palette = button->palette();
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(role, color);
    button->setPalette(palette);
    // Starts from the application font, so a family or weight set on the button earlier is
    // dropped. A size of 0 or less keeps the application's size.
    QFont font = QApplication::font();
    if (fontSize > 0)
        font.setPointSizeF(fontSize);
    button->setFont(font);
}
