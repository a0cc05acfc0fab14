/*
 * A progress bar that can also show a waiting animation. While m_player runs, its frames take the
 * place of the bar; otherwise paintEvent draws the bar from pictures, or in plain colours when
 * there is no background picture. Both ways take the fill's width from fillWidth(), which works
 * from the value, the range and the margins.
 */
#include "Foundation/MGProgressIndicator.h"

#include "ControlSupport.h"
#include "ProgressDrawing.h"

#include "Foundation/CellDrawing.h"
#include "Foundation/UIManager.h"

#include <QAccessible>
#include <QPainter>

#include <cmath>

namespace {
// The order here is the order of play.
const char* const waitingFrames[] = {"id1-79_", "id1-81_", "id1-82_", "id1-83_", "id1-84_", "id1-85_",
                                     "id1-86_", "id1-87_", "id1-88_", "id1-89_", "id1-90_"};
}

MGProgressIndicator::MGProgressIndicator(QWidget* parent) : QWidget(parent)
{
    ControlSupport::installAccessibility();
    connect(&m_player, &FrameSequencePlayer::frameChanged, this, qOverload<>(&QWidget::update));
    initCoverAnimcationImages();
}

MGProgressIndicator::~MGProgressIndicator() = default;

void MGProgressIndicator::initCoverAnimcationImages()
{
    // The flag is set even when no slice was found, so the frames are looked up once; the two bar
    // pictures are fetched on each call.
    if (!m_framesLoaded) {
        QList<QImage> frames;
        for (const char* name : waitingFrames) {
            const QPixmap slice = UIManager::sliceNamedInUISlice1(QString::fromLatin1(name));
            if (!slice.isNull())
                frames.append(slice.toImage());
        }
        m_player.setFrames(frames);
        m_framesLoaded = true;
    }
    m_bgImage = UIManager::sliceNamedInMain(QStringLiteral("id2-650_"));
    m_fillImage = UIManager::sliceNamedInMain(QStringLiteral("id2-645_"));
}

void MGProgressIndicator::setDoubleValue(double value)
{
    // An unchanged value causes neither a repaint nor a report to assistive tools.
    if (value == m_doubleValue)
        return;
    m_doubleValue = value;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void MGProgressIndicator::setMinValue(double value)
{
    m_minValue = value;
    update();
}

void MGProgressIndicator::setMaxValue(double value)
{
    m_maxValue = value;
    update();
}

void MGProgressIndicator::setFillMargins(const QRectF& margins)
{
    m_fillMargins = margins;
    update();
}

void MGProgressIndicator::setBackgroundName(const QString& name)
{
    m_backgroundName = name;
    update();
}

void MGProgressIndicator::setFillName(const QString& name)
{
    m_fillName = name;
    update();
}

void MGProgressIndicator::setShowProgressText(bool show)
{
    m_showProgressText = show;
    update();
}

void MGProgressIndicator::setAnimationImages(const QList<QImage>&)
{}

void MGProgressIndicator::startAnimation(QObject*)
{
    if (isAnimating())
        return;
    // Half a second for the whole cycle: with all 11 frames that is about 45 ms each.
    m_player.start(0.5, FrameSequencePlayer::endless);
}

void MGProgressIndicator::stopAnimation(QObject*)
{
    m_player.stop();
}

float MGProgressIndicator::fillWidth() const
{
    // A value less than 1 below the maximum counts as full: of 100, 99.5 takes the whole width,
    // margins included, while 99 is still worked out below.
    if (m_doubleValue + 1 > m_maxValue)
        return float(width());
    // The margins' x and width are the left and right insets. A view 210 wide with 5 on each side
    // has 200 inside, so 25 in a range of 0 to 100 gives 50.
    const double inner = width() - m_fillMargins.x() - m_fillMargins.width();
    const double range = m_maxValue - m_minValue;
    const float product = float(inner * m_doubleValue / range);
    // An empty range (or a value that is no number) shows the range start.
    if (range == 0 || !std::isfinite(product))
        return 0;
    // A negative product still gives a positive width.
    return std::fabs(product);
}

void MGProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isAnimating()) {
        ProgressDrawing::drawFrame(painter, *this, m_player.currentFrame());
        return;
    }
    if (!m_bgImage.isNull())
        drawRectByImage(painter);
    else
        drawPlain(painter);
}

void MGProgressIndicator::drawRectByImage(QPainter& painter) const
{
    ProgressDrawing::drawBar(painter, QSizeF(size()), m_bgImage, m_fillImage, m_redianLength, fillWidth());
}

void MGProgressIndicator::drawPlain(QPainter& painter) const
{
    painter.fillRect(rect(), QColor(196, 196, 196));
    // Below this the grey ground stands alone.
    if (m_doubleValue < 0.0001)
        return;
    if (m_doubleValue + 1 > m_maxValue) {
        painter.fillRect(rect(), QColor(246, 63, 89));
        return;
    }
    // y and height of the margins are the bottom and top insets, as the rectangle is y-up until
    // CellView turns it over for the painter.
    const QRectF fill(m_fillMargins.x(), m_fillMargins.y(), fillWidth(),
                      height() - m_fillMargins.y() - m_fillMargins.height());
    painter.fillRect(CellView{false, double(height())}.toPainter(fill), QColor(246, 63, 89));
}
