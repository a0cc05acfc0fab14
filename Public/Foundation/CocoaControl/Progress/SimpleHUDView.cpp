/*
 * Covers its area with a dim layer holding a spinner, a title and, if wanted, a dark rounded
 * square behind them. Spinner and label are made on first use. Starting attaches and shows the
 * label, and stopping detaches it, so its ownership changes with the animation. Mouse and key
 * presses are logged and accepted, so they do not travel on to the parent.
 */
#include "Foundation/SimpleHUDView.h"

#include "Foundation/BusyIndicator.h"
#include "Foundation/NSProgressIndicator+Color.h"
#include "Foundation/NSTextField+Font.h"

#include "Host/Geometry.h"
#include "Quillon/OY_Logger.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

SimpleHUDView::SimpleHUDView(QWidget* parent) : QWidget(parent)
{
    // Lets the view take the keyboard focus, without which keyPressEvent would not be called.
    setFocusPolicy(Qt::StrongFocus);
}

SimpleHUDView::~SimpleHUDView()
{
    // A detached label has no parent to delete it; an attached one goes with the view's children.
    if (m_label && !m_label->parent())
        delete m_label;
}

QRectF SimpleHUDView::roundRectFrame() const
{
    // A view narrower than 256 has no square; one 300 wide has it at x 86.
    if (width() * 0.5 < 128)
        return {};
    return {(width() - 128) * 0.5, (height() - 128) * 0.5, 128, 128};
}

BusyIndicator* SimpleHUDView::progressIndicator()
{
    if (!m_progressIndicator) {
        m_progressIndicator = new BusyIndicator(this);
        m_progressIndicator->setObjectName(QStringLiteral("hudSpinner"));
    }
    const int side = 32; // the regular size
    // Placed again on each call, so starting or stopping also centres the spinner after a resize.
    m_progressIndicator->setGeometry(int((width() - side) * 0.5), int((height() - side) * 0.5), side, side);
    NSProgressIndicatorColor::changeToLightColor(m_progressIndicator);
    return m_progressIndicator;
}

void SimpleHUDView::setProgressIndicator(BusyIndicator* indicator)
{
    // Reparenting makes this view the indicator's owner.
    if (indicator && indicator->parentWidget() != this)
        indicator->setParent(this);
    m_progressIndicator = indicator;
}

QLabel* SimpleHUDView::lable()
{
    if (!m_label) {
        BusyIndicator* spinner = progressIndicator();
        // The spinner's y-up bottom, 42 points lower.
        const double spinnerY = height() - spinner->geometry().bottom() - 1;
        // In a view of 300 by 200 the spinner's bottom is at 84, so the label starts at 42, and at
        // x 94, which leaves 8 points on both sides within the square.
        const QRectF frame(roundRectFrame().x() + 8, spinnerY - 42, 112, 34);
        m_label = new QLabel;
        m_label->setObjectName(QStringLiteral("hudTitle"));
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setTextInteractionFlags(Qt::NoTextInteraction);
        m_label->setAttribute(Qt::WA_TranslucentBackground);
        NSTextFieldFont::systemFontOfSize(m_label, 13);
        m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        m_label->setGeometry(Host::flipRect(frame, height()).toRect());
    }
    return m_label;
}

void SimpleHUDView::setTitle(const QString& title)
{
    lable()->setText(title);
}

void SimpleHUDView::setTitleColor(const QColor& color)
{
    // This replaces the whole style sheet, so the transparent background has to be given again.
    lable()->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
}

void SimpleHUDView::setDrawRoundRect(bool draw)
{
    m_drawRoundRect = draw;
    update();
}

void SimpleHUDView::startAnimation()
{
    progressIndicator()->startAnimation();
    QLabel* label = lable();
    label->setParent(this);
    // setParent hides a widget when its parent changes, so the label has to be shown afterwards.
    label->show();
}

void SimpleHUDView::stopAnimation()
{
    progressIndicator()->stopAnimation();
    if (m_label && m_label->parent()) {
        // Without a parent the label would be a window of its own, so it is hidden before it is
        // detached. m_label keeps it, with its text, for the next start.
        m_label->hide();
        m_label->setParent(nullptr);
    }
}

void SimpleHUDView::drawBackground(QPainter& painter) const
{
    painter.fillRect(rect(), QColor(0, 0, 0, 51));
}

void SimpleHUDView::drawBezel(QPainter& painter) const
{
    const QRectF square = roundRectFrame();
    if (square.isEmpty())
        return;
    QPainterPath path;
    path.addRoundedRect(Host::flipRect(square, height()), 15, 15);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, QColor(0, 0, 0, 102));
}

void SimpleHUDView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawBackground(painter);
    if (m_drawRoundRect)
        drawBezel(painter);
}

void SimpleHUDView::mousePressEvent(QMouseEvent* event)
{
    OY_Logger::share().logInfo(QStringLiteral("mouseDown"));
    event->accept();
}

void SimpleHUDView::keyPressEvent(QKeyEvent* event)
{
    OY_Logger::share().logInfo(QStringLiteral("keyDown"));
    event->accept();
}
