/*
 * Shows either the icon of a music file or a picture in a rounded well, and takes music files
 * dropped on it. Setting one content clears the other, so painting only has to ask which is
 * present. A file comes in through a drop or through dropFile; both check it with the decoder
 * manager and end in setMusicPath, which hands the path and its formatted length to the delegate.
 * It goes out by key or by dragging it off the view, both through removeFile, which tells the
 * delegate as well.
 */
#include "BrennowCode/AdvanceImageView.h"

#include "BrennowCode/NSString+Player.h"

#include "Foundation/ShellLook.h"
#include "Pelliform/HXDecoderMgr.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace {

// A drawn note on a page: the well's icon of a music file.
void drawMusicFileIcon(QPainter& painter, const QRectF& box)
{
    // The page takes 70% of the shorter side: a 100 x 60 box gives a page 42 high and 33.6 wide.
    const double side = std::min(box.width(), box.height()) * 0.7;
    const QRectF page(box.center().x() - side * 0.4, box.center().y() - side / 2, side * 0.8, side);
    painter.setPen(QPen(ShellLook::textGrey, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(ShellLook::raisedGrey);
    painter.drawRoundedRect(page, 4, 4);
    // The note is measured in tenths of the page height, so it keeps its shape at any size.
    const double u = side / 10;
    const QPointF head(page.center().x() - u * 0.8, page.center().y() + u * 2);
    painter.setBrush(ShellLook::accent);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(head, u * 1.2, u);
    painter.setPen(QPen(ShellLook::accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The stem stands 1.1 u right of the head's centre, just inside its 1.2 u radius, so that the
    // two join without a gap.
    const QPointF stemTop(head.x() + u * 1.1, page.top() + u * 2);
    painter.drawLine(QPointF(head.x() + u * 1.1, head.y()), stemTop);
    painter.drawLine(stemTop, stemTop + QPointF(u * 1.8, u * 1.2));
}

} // namespace

AdvanceImageView::AdvanceImageView(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
    // Clicking or tabbing here gives the focus that keyPressEvent depends on.
    setFocusPolicy(Qt::StrongFocus);
}

void AdvanceImageView::setTag(int tag)
{
    m_tag = tag;
}

// Does not check the path itself: dropFile and dropEvent do so before they call it.
void AdvanceImageView::setMusicPath(const QString& path)
{
    m_musicPath = path;
    m_image = QImage();
    setToolTip(QFileInfo(path).fileName());
    setAccessibleName(QFileInfo(path).fileName());
    update();
    if (m_delegate) {
        // The length is only looked up for the delegate, as the view itself does not show it.
        const double seconds = Pelliform::HXDecoderMgr::defaultHXDecoderMgr().getMediaLong(path);
        m_delegate->flushMusicInfo(path, NSStringPlayer::stringWithMediaLength(seconds));
    }
}

// Replaces a music file without calling the delegate, unlike removeFile.
void AdvanceImageView::setImage(const QImage& image)
{
    m_image = image;
    m_musicPath.clear();
    setToolTip(QString());
    update();
}

// Returns the first local file the decoder manager accepts, or an empty string. From a web link, a
// text file and a song it picks the song. Enter and drop both ask here, so they decide by the same
// rule.
QString AdvanceImageView::acceptedFile(const QMimeData* data) const
{
    if (!takesMusic() || !data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (Pelliform::HXDecoderMgr::defaultHXDecoderMgr().isRightAudio(path))
            return path;
    }
    return {};
}

bool AdvanceImageView::dropFile(const QString& path)
{
    if (!takesMusic() || !Pelliform::HXDecoderMgr::defaultHXDecoderMgr().isRightAudio(path))
        return false;
    setMusicPath(path);
    return true;
}

void AdvanceImageView::removeFile()
{
    // With a picture or nothing shown there is no file to remove, and the delegate is not called.
    if (m_musicPath.isEmpty())
        return;
    m_musicPath.clear();
    setToolTip(QString());
    update();
    if (m_delegate)
        m_delegate->deleteContents();
}

void AdvanceImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // One pixel of inset keeps the outline from being cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(ShellLook::raisedGrey.lighter(125), 1, Qt::DashLine));
    painter.setBrush(ShellLook::groundGrey);
    painter.drawRoundedRect(box, 8, 8);
    if (!m_musicPath.isEmpty()) {
        drawMusicFileIcon(painter, box);
    } else if (!m_image.isNull()) {
        const QSize fitted = m_image.size().scaled(box.size().toSize() - QSize(16, 16), Qt::KeepAspectRatio);
        // Pictures are shrunk to fit but not enlarged. In a 116 x 116 box the limit is 100 x 100:
        // a 300 x 200 picture is drawn at 100 x 66, a 50 x 20 one at its own size. Comparing
        // widths is enough because the fitted size keeps the proportions.
        const QSize shown = m_image.width() <= fitted.width() ? m_image.size() : fitted;
        painter.drawImage(QRectF(box.center() - QPointF(shown.width() / 2.0, shown.height() / 2.0), shown),
                          m_image);
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ShellLook::accent, 2));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }
}

void AdvanceImageView::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers the drop only if the enter event was accepted.
    if (!acceptedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void AdvanceImageView::dropEvent(QDropEvent* event)
{
    const QString path = acceptedFile(event->mimeData());
    if (path.isEmpty())
        return event->ignore();
    event->acceptProposedAction();
    setMusicPath(path);
}

void AdvanceImageView::mousePressEvent(QMouseEvent* event)
{
    // Only a left press on a music file arms the throw-away; a press of another button disarms it.
    m_pressed = event->button() == Qt::LeftButton && !m_musicPath.isEmpty();
    m_pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void AdvanceImageView::mouseMoveEvent(QMouseEvent* event)
{
    // The pressed widget keeps receiving moves outside its bounds while the button is held, so the
    // cursor can show there that letting go removes the file.
    if (m_pressed)
        setCursor(rect().contains(event->position().toPoint()) ? Qt::ArrowCursor : Qt::ForbiddenCursor);
}

// The file leaves when a press on it ends outside the view: no drag session
// (and no nested loop) is needed to throw it away.
void AdvanceImageView::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is over whichever button came up, so flag and cursor are reset before the removal
    // calls the delegate.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    unsetCursor();
    if (wasPressed && event->button() == Qt::LeftButton && !rect().contains(event->position().toPoint()))
        removeFile();
}

void AdvanceImageView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        return removeFile();
    QWidget::keyPressEvent(event);
}
