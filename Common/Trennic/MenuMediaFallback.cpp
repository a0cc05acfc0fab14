/*
 * Decides what a menu shows when the custom media file it names no longer exists. A background
 * falls back to its still frame and then to the template's background, and a frame falls back to
 * its title. The changes go into a copy, so the model keeps the user's choice and the file is used
 * again once it is back.
 */
#include "Trennic/MenuMediaFallback.h"

#include "Trennic/MenuPageKeys.h"

#include "Quillon/OY_Logger.h"

#include <QFileInfo>

namespace Trennic {

namespace {

// A folder at the path does not count as a file.
bool menuFallbackFileIsThere(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The keys go together, so that no trim range or snapshot of the lost medium is applied to its
// replacement.
void removeMenuCustomMedium(Host::Dictionary& dictionary)
{
    for (const QString& key : {menu_cusMediaFile, menu_cusMediaType, menu_cusMediaSnipFrame,
                               menu_cusMediaSnipFramePath, menu_cusMediaTrimBegin, menu_cusMediaTrimLength})
        dictionary.remove(key);
}

} // namespace

Host::Dictionary composedPageBackgroundOption(const MenuPage& page)
{
    const Host::Dictionary option = page.customerBGMediaOption();
    // A key with an empty path counts as a lost medium here, while composedMenuFrame returns such
    // a frame unchanged.
    if (!option || !option.contains(menu_cusMediaFile) ||
        menuFallbackFileIsThere(option.string(menu_cusMediaFile)))
        return option;
    Host::Dictionary composed = option.copy();
    // Read before the removal, which drops this key from the copy.
    const QString still = option.string(menu_cusMediaSnipFramePath);
    removeMenuCustomMedium(composed);
    if (menuFallbackFileIsThere(still)) {
        composed.setValue(menu_cusMediaFile, still);
        // The type has to be set anew, because the lost medium's type was removed with its path.
        composed.setValue(menu_cusMediaType, qint64(1));
        OY_Logger::share().logError(QStringLiteral("Menu background %@ is gone: its still frame %@ is shown"),
                                    option.string(menu_cusMediaFile), still);
    } else {
        OY_Logger::share().logError(
            QStringLiteral("Menu background %@ is gone: the template's background is shown"),
            option.string(menu_cusMediaFile));
    }
    return composed;
}

Host::Dictionary composedMenuFrame(const Host::Dictionary& frame)
{
    // A null frame gives an empty path and is returned as it came.
    const QString custom = frame ? frame.string(menu_cusMediaFile) : QString();
    if (custom.isEmpty() || menuFallbackFileIsThere(custom))
        return frame;
    OY_Logger::share().logError(QStringLiteral("Menu frame medium %@ is gone: the frame shows its title"),
                                custom);
    Host::Dictionary composed = frame.copy();
    removeMenuCustomMedium(composed);
    return composed;
}

} // namespace Trennic
