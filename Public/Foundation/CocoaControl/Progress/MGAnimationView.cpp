/*
 * Plays a list of images stretched over the view and reports start and stop to a delegate.
 * m_player does the timing; its signals lead to repaints and to the delegate calls. Outside an
 * animation the view draws nothing of its own.
 */
#include "Foundation/MGAnimationView.h"

#include "ProgressDrawing.h"

#include "Foundation/UIManager.h"

#include <QPainter>

void MGAnimationViewDelegate::animationDidStart(MGAnimationView*)
{}
void MGAnimationViewDelegate::animationDidStop(MGAnimationView*, bool)
{}

MGAnimationView::MGAnimationView(QWidget* parent) : QWidget(parent)
{
    connect(&m_player, &FrameSequencePlayer::frameChanged, this, qOverload<>(&QWidget::update));
    // The delegate is looked up at each report, so one set or cleared later counts from the next
    // report on.
    connect(&m_player, &FrameSequencePlayer::didStart, this, [this] {
        if (m_delegate)
            m_delegate->animationDidStart(this);
    });
    // finished is true when the passes have run out and false when stop() ended them.
    connect(&m_player, &FrameSequencePlayer::didStop, this, [this](bool finished) {
        if (m_delegate)
            m_delegate->animationDidStop(this, finished);
    });
    initCoverAnimcationImages();
}

MGAnimationView::~MGAnimationView()
{
    // No reports to a delegate from a view being destroyed.
    m_player.disconnect(this);
}

void MGAnimationView::initCoverAnimcationImages()
{
    // Fills in the default pictures only while the player has none.
    if (!m_player.frames().isEmpty())
        return;
    QList<QImage> frames;
    for (int i = 1; i <= 6; ++i) {
        const QPixmap slice = UIManager::sliceNamedInMain(QStringLiteral("DownloadAnimcation-%1").arg(i));
        // A slice that is not found is left out, so the same cycle time is shared among fewer
        // frames.
        if (!slice.isNull())
            frames.append(slice.toImage());
    }
    m_player.setFrames(frames);
}

void MGAnimationView::setAnimationImages(const QList<QImage>& images)
{
    // Null images are dropped because they would show as blank steps.
    QList<QImage> frames;
    for (const QImage& image : images)
        if (!image.isNull())
            frames.append(image);
    m_player.setFrames(frames);
}

void MGAnimationView::startAnimation(QObject*)
{
    startAnimationWithDuration(0.5, FrameSequencePlayer::endless);
}

void MGAnimationView::startAnimationWithDuration(double seconds, std::uint32_t repeatCount)
{
    m_player.start(seconds, repeatCount);
}

void MGAnimationView::stopAnimation(QObject*)
{
    m_player.stop();
}

void MGAnimationView::setFillMargins(const QRectF& margins)
{
    m_fillMargins = margins;
    update();
}

void MGAnimationView::paintEvent(QPaintEvent*)
{
    if (!isAnimating())
        return;
    QPainter painter(this);
    ProgressDrawing::drawFrame(painter, *this, m_player.currentFrame());
}
