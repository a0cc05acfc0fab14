/*
 * Translates a menu page's background music between two dictionaries: the option kept on the page
 * and the one the music dialog edits. Reading turns a stored begin and length into a begin and an
 * end, and a volume factor into percent. Saving does the reverse, so both functions have to change
 * together. Each logs its input and its result as text.
 */
#include "BrennowCode/MenuPageMusic.h"

#include "Trennic/MenuPageKeys.h"

#include "Quillon/OY_Logger.h"

namespace MenuPageMusic {

namespace {

QString pageMusicText(const Host::Dictionary& dictionary)
{
    if (!dictionary)
        return QStringLiteral("(null)");
    QStringList parts;
    dictionary.forEach([&](const QString& key, const QVariant& value) {
        parts << QStringLiteral("%1 = %2").arg(key, value.toString());
    });
    return QStringLiteral("{%1}").arg(parts.join(QStringLiteral("; ")));
}

} // namespace

Host::Dictionary getCurPageMusicDic(const Trennic::MenuPageRef& page)
{
    using namespace Trennic;
    Host::Dictionary dialog = Host::Dictionary::make();
    const Host::Dictionary option = page ? page->bgMusicOption() : Host::Dictionary();
    // Without a music file the dialog dictionary keeps no keys, which saveCurPageMusic would read
    // as an empty path.
    if (option && !option.string(menu_musicFile).isEmpty()) {
        dialog.setValue(QStringLiteral("MusicPath"), option.string(menu_musicFile));
        const float begin = option.floatValue(menu_musicTrimBegin);
        dialog.setValue(QStringLiteral("TrimBegin"), begin);
        // The page stores a length and the dialog an end: begin 5 with length 20 gives TrimEnd 25.
        dialog.setValue(QStringLiteral("TrimEnd"), begin + option.floatValue(menu_musicTrimLength));
        if (option.integer(menu_musicFadeInLength) > 0)
            dialog.setValue(QStringLiteral("FadeIn"), option.integer(menu_musicFadeInLength));
        if (option.integer(menu_musicFadeOutLength) > 0)
            dialog.setValue(QStringLiteral("FadeOut"), option.integer(menu_musicFadeOutLength));
        dialog.setValue(QStringLiteral("MusicVolume"), option.floatValue(menu_musicVolume, 1) * 100.0f);
    }
    OY_Logger::share().write(OY_Logger::Level::Info, QStringLiteral("getCurPageMusicDic : %1 -> %2")
                                                         .arg(pageMusicText(option), pageMusicText(dialog)));
    return dialog;
}

void saveCurPageMusic(const Trennic::MenuPageRef& page, const Host::Dictionary& dialog)
{
    using namespace Trennic;
    if (!page || !dialog)
        return;
    const QString path = dialog.string(QStringLiteral("MusicPath"));
    Host::Dictionary option = page->bgMusicOption();
    // An empty path means no music; the trim, fade and volume values are then not read.
    if (path.isEmpty()) {
        if (option)
            option.clear();
    } else {
        if (!option) {
            option = Host::Dictionary::make();
            page->setBgMusicOption(option);
        }
        option.setValue(menu_musicFile, path);
        const QVariant begin = dialog.value(QStringLiteral("TrimBegin"));
        // A missing or negative begin means untrimmed, so both trim keys go. Begin 0 is still a
        // trim: with TrimEnd 30 it stores begin 0 and length 30.
        if (!begin.isValid() || Host::doubleValue(begin) < 0) {
            option.remove(menu_musicTrimBegin);
            option.remove(menu_musicTrimLength);
        } else {
            const float from = dialog.floatValue(QStringLiteral("TrimBegin"));
            option.setValue(menu_musicTrimBegin, from);
            option.setValue(menu_musicTrimLength, dialog.floatValue(QStringLiteral("TrimEnd")) - from);
        }
        for (const auto& [from, to] : {std::pair{QStringLiteral("FadeIn"), menu_musicFadeInLength},
                                       std::pair{QStringLiteral("FadeOut"), menu_musicFadeOutLength}}) {
            if (dialog.contains(from))
                option.setValue(to, dialog.integer(from));
            else
                option.remove(to);
        }
        // A missing volume counts as 100 percent and is stored as 1, the default used when
        // reading.
        option.setValue(menu_musicVolume, dialog.floatValue(QStringLiteral("MusicVolume"), 100) / 100.0f);
    }
    OY_Logger::share().write(OY_Logger::Level::Info, QStringLiteral("saveCurPageMusicDic : %1 -> %2")
                                                         .arg(pageMusicText(dialog), pageMusicText(option)));
}

} // namespace MenuPageMusic
