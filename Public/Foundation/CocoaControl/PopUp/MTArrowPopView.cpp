/*
 * Shows a list of text rows over a three-part picture and tells a delegate which row was chosen.
 * Rows are numbered from the bottom, with y pointing up, so mouse positions are flipped before
 * they are matched to a row and bands are flipped before drawing. Mouse and keyboard both go
 * through highlight and report, which share one highlighted row. New strings are put at the front,
 * so the first one added stays on top.
 */
#include "Foundation/MTArrowPopView.h"

#include "ControlSupport.h"
#include "Foundation/CellDrawing.h"
#include "Foundation/ImageFunctions.h"
#include "Host/Geometry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Row i covers y from 15 + 20i to 35 + 20i, measured from the bottom edge.
constexpr double kFirstBandY = 15;
constexpr double kBandHeight = 20;

QPixmap pictureNamed(const QString& name)
{
    // An empty name gives a null picture, which makes paintEvent fill the background with white.
    return name.isEmpty() ? QPixmap() : imageNamed(name);
}

QFont rowFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

} // namespace

MTArrowPopView::MTArrowPopView(const QString& headPath, const QString& bodyPath, const QString& tailPath,
                               bool isVertical, QWidget* parent)
    : QWidget(parent), m_headImg(pictureNamed(headPath)), m_bodyImg(pictureNamed(bodyPath)),
      m_tailImg(pictureNamed(tailPath)), m_bVertical(isVertical)
{
    ControlSupport::installAccessibility();
    // Lets rows light up under the pointer without a button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void MTArrowPopView::setHeadImg(const QPixmap& image)
{
    m_headImg = image;
    update();
}

void MTArrowPopView::setBodyImg(const QPixmap& image)
{
    m_bodyImg = image;
    update();
}

void MTArrowPopView::setTailImg(const QPixmap& image)
{
    m_tailImg = image;
    update();
}

void MTArrowPopView::addOneRowString(const QString& text)
{
    if (text.isEmpty())
        return;
    // Row 0 is the bottom row, so prepending pushes earlier strings upwards and keeps the reading
    // order from top to bottom.
    m_rowStringArray.prepend(text);
    update();
}

QRectF MTArrowPopView::bandRect(qint64 row) const
{
    return QRectF(0, kFirstBandY + kBandHeight * static_cast<double>(row), width(), kBandHeight);
}

std::optional<qint64> MTArrowPopView::rowAtPoint(const QPointF& upPoint) const
{
    // The rows as drawn; below the first band or above the last is no row.
    const double offset = upPoint.y() - kFirstBandY;
    // Checked before the division so that points below the first band do not become a negative
    // row.
    if (offset < 0)
        return std::nullopt;
    // For y 57 the offset is 42, and 42 / 20 rounds down to row 2.
    const auto row = static_cast<qint64>(std::floor(offset / kBandHeight));
    if (row >= m_rowStringArray.size())
        return std::nullopt;
    return row;
}

std::optional<qint64> MTArrowPopView::highlightedRow() const
{
    // m_nDownRow counts only while m_bMouseDown is set; otherwise it may hold an old row.
    return m_bMouseDown ? std::optional<qint64>(m_nDownRow) : std::nullopt;
}

void MTArrowPopView::highlight(std::optional<qint64> row)
{
    // Mouse moves within one row end here and cause no repaint.
    if (row == highlightedRow())
        return;
    m_bMouseDown = row.has_value();
    if (row)
        m_nDownRow = *row;
    update();
}

void MTArrowPopView::report(qint64 row)
{
    // Turns the row counted from the bottom into the order of adding: with three strings, the top
    // row 2 is reported as 0 and the bottom row 0 as 2.
    if (m_delegate)
        m_delegate->popView(this, m_rowStringArray.size() - 1 - row, m_type);
}

void MTArrowPopView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(rect());
    if (m_headImg.isNull() || m_bodyImg.isNull() || m_tailImg.isNull())
        painter.fillRect(bounds, Qt::white);
    else
        CellDrawing::drawThreePartImage(painter, bounds, m_headImg, m_bodyImg, m_tailImg, m_bVertical);

    const double h = height();
    painter.setFont(rowFont());
    for (qint64 i = 0; i < m_rowStringArray.size(); ++i) {
        const QRectF band = bandRect(i);
        const bool highlighted = m_bMouseDown && i == m_nDownRow;
        if (highlighted)
            painter.fillRect(Host::flipRect(band, h), CellDrawing::accentColor());
        // With y up, band.y() is the lower edge, so each line separates a row from the one below
        // it; the bottom row needs none.
        if (i > 0) {
            painter.setPen(QPen(Qt::darkGray, 0.2));
            painter.drawLine(Host::flipPoint(QPointF(0, band.y()), h),
                             Host::flipPoint(QPointF(width(), band.y()), h));
        }
        // The box is taller than its band and text hangs from its top: row 0 spans 9 to 34 and row
        // 1 spans 30 to 55.
        const QRectF text(20, band.y() - 5 - (i == 0 ? 1 : 0), width(), 25);
        painter.setPen(highlighted ? Qt::white : Qt::black);
        painter.drawText(Host::flipRect(text, h), Qt::AlignLeft | Qt::AlignTop, m_rowStringArray.at(i));
    }
}

void MTArrowPopView::mouseMoveEvent(QMouseEvent* event)
{
    // Rows do not follow the pointer while the window is inactive.
    if (!window()->isActiveWindow())
        return;
    highlight(rowAtPoint(Host::flipPoint(event->position(), height())));
}

void MTArrowPopView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const std::optional<qint64> row = rowAtPoint(Host::flipPoint(event->position(), height()));
    // A press outside the rows clears the highlight and reports nothing.
    highlight(row);
    if (row)
        report(*row);
}

void MTArrowPopView::leaveEvent(QEvent* event)
{
    highlight(std::nullopt);
    QWidget::leaveEvent(event);
}

void MTArrowPopView::keyPressEvent(QKeyEvent* event)
{
    const qint64 count = m_rowStringArray.size();
    const std::optional<qint64> current = highlightedRow();
    switch (event->key()) {
    case Qt::Key_Up: // rows grow upwards
        // With no row highlighted, Up starts at the bottom row and Down at the top one. Both stop
        // at the ends without wrapping.
        if (count > 0)
            highlight(current ? std::min(*current + 1, count - 1) : 0);
        return;
    case Qt::Key_Down:
        if (count > 0)
            highlight(current ? std::max<qint64>(*current - 1, 0) : count - 1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The key is used up even when no row is highlighted, so it does not pass on to the
        // parent.
        if (current)
            report(*current);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
