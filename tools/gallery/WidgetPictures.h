#pragma once

// Pictures of live widgets for the gallery's control sheets.

#include <QImage>
#include <QList>
#include <QString>

#include <utility>

class QWidget;

namespace Gallery {

// The widget drawn at a scale onto a transparent picture of its size.
QImage rendered(QWidget& widget, int scale);
// Captioned pictures one under the other, below a title.
QImage column(const QString& title, const QList<std::pair<QString, QImage>>& rows);

} // namespace Gallery
