#include "BurnSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/BurnViewCtrl.h"

#include "Foundation/TextFieldCell.h"

#include "DiscRecording/DiscRecording.h"
#include "Host/UserDefaults.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <functional>

namespace Gallery {

namespace {

// Pages drawn while the drive list holds one pseudo-drive, or none.
void withDrives(bool oneBurner, const std::function<void()>& draw)
{
    QTemporaryDir scratch;
    const QByteArray saved = qgetenv("BRENNOW_TEST_DRIVES");
    if (oneBurner)
        qputenv("BRENNOW_TEST_DRIVES", "stdio:" + QDir(scratch.path()).filePath(QStringLiteral("disc.img")).toUtf8());
    else
        qunsetenv("BRENNOW_TEST_DRIVES");
    DiscRecording::rescanDrives();
    draw();
    if (saved.isNull())
        qunsetenv("BRENNOW_TEST_DRIVES");
    else
        qputenv("BRENNOW_TEST_DRIVES", saved);
    DiscRecording::rescanDrives();
}

QImage page(int scale, const std::function<void(BurnViewCtrl&)>& tweak)
{
    BurnViewCtrl ctr;
    ctr.discLabelField()->setText(QStringLiteral("Summer 2026"));
    if (tweak)
        tweak(ctr);
    ctr.view()->resize(820, 460);
    return rendered(*ctr.view(), scale);
}

// The page reads and writes its settings; the gallery leaves the user's as
// they were and makes no folder in the user's Movies folder.
class SettingsKept
{
public:
    explicit SettingsKept(const QString& outputFolder)
    {
        for (const QString& key : keys)
            m_saved.insert(key, defaults().objectForKey(key));
        defaults().setString(outputFolder, KUDKeyBurnOutputFolder);
    }
    ~SettingsKept()
    {
        for (const QString& key : keys)
            defaults().setObject(m_saved.value(key), key); // an invalid value removes the key
    }

private:
    static Host::UserDefaults& defaults() { return Host::UserDefaults::standardUserDefaults(); }
    const QStringList keys = {KUDKeyBurnOutputFolder, KUDKeyBurnTVBtnNTSC, KUDKeyBurnPlaybackMode,
                              KUDKeyBurnAspectRatio};
    QHash<QString, QVariant> m_saved;
};

QImage burnPageSheet()
{
    QTemporaryDir output;
    SettingsKept kept(QDir(output.path()).filePath(QStringLiteral("Orvantic")));
    QList<std::pair<QString, QImage>> rows;
    const auto add = [&](const QString& caption, bool oneBurner, const std::function<void(BurnViewCtrl&)>& tweak) {
        withDrives(oneBurner, [&] {
            for (int scale : {1, 2})
                rows.append({QStringLiteral("%1 (%2x)").arg(caption).arg(scale), page(scale, tweak)});
        });
    };
    add(QStringLiteral("a burner: disc target"), true, {});
    add(QStringLiteral("DVD folder target"), true, [](BurnViewCtrl& c) { c.clickToFolder(); });
    add(QStringLiteral("no burner: folder preselected, burner choice disabled"), false, {});
    add(QStringLiteral("no burner, disc target: Burn disabled"), false, [](BurnViewCtrl& c) { c.clickToDisc(); });
    add(QStringLiteral("one-click mode, 4:3"), true, [](BurnViewCtrl& c) {
        c.setDisplayOneClick();
        c.setOutput43();
    });
    return column(QStringLiteral("Burn page"), rows);
}

} // namespace

QList<Sheet> burnSheets()
{
    return {{QStringLiteral("burnpage"), burnPageSheet}};
}

} // namespace Gallery
