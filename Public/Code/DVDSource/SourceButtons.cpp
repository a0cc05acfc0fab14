/*
 * Sets up sliced buttons in one pass, and lets a caller swap the face or tip of an existing button
 * later through the same two setters.
 */
#include "SourceButtons.h"

#include "Foundation/MGHoverButton.h"

QStringList fourSlices(const QString& stem, int first)
{
    QStringList slices;
    for (int i = 0; i < 4; ++i)
        slices << QStringLiteral("%1%2_").arg(stem).arg(first + i);
    return slices;
}

void setSourceButtonSlices(MGHoverButton* button, const QString& imageName, const QStringList& slices)
{
    button->setImageName(imageName);
    // The list order is fixed: normal, hover, down, disabled. value() gives an empty name past the
    // end, so a short list does not fail here.
    button->setNormalSliceName(slices.value(0));
    button->setHoverSliceName(slices.value(1));
    button->setDownSliceName(slices.value(2));
    button->setDisableSliceName(slices.value(3));
    button->update();
}

void setSourceButtonTip(MGHoverButton* button, const QString& tip)
{
    button->setToolTip(tip);
    button->setAccessibleName(tip);
}

MGHoverButton* makeSourceButton(QWidget* parent, const QString& objectName, const QString& imageName,
                                const QStringList& slices, const QString& tip, int side)
{
    auto* button = new MGHoverButton(parent, MGHoverButton::Origin::InterfaceFile);
    button->setObjectName(objectName);
    setSourceButtonSlices(button, imageName, slices);
    if (!tip.isEmpty())
        setSourceButtonTip(button, tip);
    // Zero or less leaves the size to the caller.
    if (side > 0)
        button->setFixedSize(side, side);
    return button;
}
