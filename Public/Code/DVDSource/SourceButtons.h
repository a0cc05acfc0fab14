#pragma once

// The source page's sliced buttons: four slices of one image (normal,
// hover, down, disabled) and a tool tip that is also the accessible name.

#include <QString>
#include <QStringList>

class MGHoverButton;
class QWidget;

// Four numbered slices from stem + first: "id2-521_" to "id2-524_".
QStringList fourSlices(const QString& stem, int first);
void setSourceButtonSlices(MGHoverButton* button, const QString& imageName, const QStringList& slices);
void setSourceButtonTip(MGHoverButton* button, const QString& tip);
MGHoverButton* makeSourceButton(QWidget* parent, const QString& objectName, const QString& imageName,
                                const QStringList& slices, const QString& tip, int side);
