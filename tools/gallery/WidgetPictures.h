#pragma once

// Pictures of live widgets for the gallery's control sheets.

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <utility>

class QWidget;

namespace Gallery {

// The widget drawn at a scale onto a transparent picture of its size.
QImage rendered(QWidget& widget, int scale);
// Captioned pictures one under the other, below a title.
QImage column(const QString& title, const QList<std::pair<QString, QImage>>& rows);
// A window shown, drawn at each scale in a column under the title, and hidden.
QImage windowColumn(const QString& title, QWidget& window, const QList<int>& scales);

// A control made fresh for each picture and the size it is shown at.
struct WidgetSample
{
    QString caption;
    std::function<QWidget*()> make;
    QSize size;
    QColor ground = QColor(46, 46, 50); // light faces with dark text want a light one
};
// Each sample on its ground (so that light art shows), at 1x and at 2x, in a
// column under the title.
QImage sampleColumn(const QString& title, const QList<WidgetSample>& samples);

} // namespace Gallery
