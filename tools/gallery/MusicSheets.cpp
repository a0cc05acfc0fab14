/*
 * Pictures the menu music dialog empty, with a song, while playing and with its volume pop-up.
 * musicSheet() gives a new dialog its music before preparing the window, runs an optional action,
 * takes the picture and then cancels. volumeSheet() follows the same order but paints the pop-up
 * into the dialog's picture, because it is a separate window. Two short waits keep the event loop
 * running where playback or the pop-up needs time.
 */
#include "MusicSheets.h"

#include "WidgetPictures.h"

#include "BrennowCode/BGMSettingViewCtrl.h"
#include "BrennowCode/BGMWndCtrl.h"
#include "BrennowCode/VolumeAdjustWnd.h"

#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

namespace Gallery {

namespace {

void settleMusic(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// The second shipped song from 0:04 to 0:19 with a 2 s fade-in.
Host::Dictionary songMusic()
{
    // With fewer than two songs the dictionary stays empty, and the song sheets then get the same
    // input as the one without music.
    const QStringList songs = BGMSettingViewCtrl::shippedSongs();
    Host::Dictionary music = Host::Dictionary::make();
    if (songs.size() < 2)
        return music;
    music.setValue(BGMSettingViewCtrl::kMusicPath, songs[1]);
    music.setValue(BGMSettingViewCtrl::kTrimBegin, 4.0f);
    music.setValue(BGMSettingViewCtrl::kTrimEnd, 19.0f);
    music.setValue(BGMSettingViewCtrl::kFadeIn, 2);
    music.setValue(BGMSettingViewCtrl::kFadeOut, 0);
    music.setValue(BGMSettingViewCtrl::kMusicVolume, 120);
    return music;
}

QImage musicSheet(const QString& title, const Host::Dictionary& music,
                  const std::function<void(BGMWndCtrl&)>& act = {})
{
    BGMWndCtrl dialog;
    dialog.setDicMusic(music);
    dialog.prepareWindow();
    if (act)
        act(dialog);
    QImage sheet = windowColumn(title, *dialog.dialog(), {1, 2});
    dialog.viewController()->clickBtnCancel();
    return sheet;
}

QImage volumeSheet()
{
    BGMWndCtrl dialog;
    dialog.setDicMusic(songMusic());
    dialog.prepareWindow();
    BGMSettingViewCtrl& controller = *dialog.viewController();
    controller.clickVolumeButton();
    settleMusic(100);
    QList<std::pair<QString, QImage>> rows;
    for (int scale : {1, 2}) {
        // The pop-up is a window of its own: laid over the dialog's picture
        // where it opens, under the volume button.
        QImage picture = rendered(*dialog.dialog(), scale);
        VolumeAdjustWnd& popUp = *controller.volumePopUp();
        const QImage popUpPicture = rendered(popUp, scale);
        const QWidget* button = controller.volumeButton();
        // Bottom centre of the button plus 2, in dialog coordinates: a 20 x 20 button at (300,
        // 200) gives (310, 222), and a pop-up 40 wide then starts at x 290.
        const QPoint anchor = button->mapTo(dialog.dialog(), QPoint(button->width() / 2, button->height() + 2));
        QPainter painter(&picture);
        // A painter already multiplies by the image's device pixel ratio, so only the rest is
        // applied: at scale 2 the factor is 1 for a ratio of 2, and 2 for a ratio of 1.
        const double toPixels = scale / picture.devicePixelRatio();
        painter.scale(toPixels, toPixels);
        painter.drawImage(QRectF(QPointF(anchor.x() - popUp.width() / 2.0, anchor.y()), QSizeF(popUp.size())),
                          popUpPicture);
        // Painting has to be over before the image is copied into the row.
        painter.end();
        rows.append({QStringLiteral("%1x").arg(scale), picture});
    }
    controller.volumeSetMouseUp();
    dialog.viewController()->clickBtnCancel();
    return column(QStringLiteral("Menu music dialog: the volume pop-up"), rows);
}

} // namespace

QList<Sheet> musicSheets()
{
    return {
        {QStringLiteral("menu-music-none"),
         [] { return musicSheet(QStringLiteral("Menu music dialog: no music"), Host::Dictionary::make()); }},
        {QStringLiteral("menu-music-song"),
         [] {
             return musicSheet(QStringLiteral("Menu music dialog: a shipped song, 00:00:04 to 00:00:19, fade-in 2 s"),
                               songMusic());
         }},
        {QStringLiteral("menu-music-playing"),
         [] {
             // Set before the dialog is made, and it stays set for the rest of the process.
             qputenv("BRENNOW_NULL_AUDIO", "1");
             return musicSheet(QStringLiteral("Menu music dialog: the song playing"), songMusic(),
                               [](BGMWndCtrl& dialog) {
                                   dialog.viewController()->audioPlay();
                                   // Lets 2.3 s pass after the start, so the picture shows
                                   // playback under way, not its first instant.
                                   settleMusic(2300);
                               });
         }},
        {QStringLiteral("menu-music-volume"), volumeSheet},
    };
}

} // namespace Gallery
