/*
 * Passes the disabled icon's slice name to an MGHoverButtonCellEx; with another cell the setter
 * does nothing and the getter returns a null string.
 */
#include "Foundation/MGHoverButton.h"

void MGHoverButton::setDisabledIconSliceName(const QString& name)
{
    if (auto* cell = dynamic_cast<MGHoverButtonCellEx*>(m_cell.get())) {
        cell->setDisabledIconSliceName(name);
        update();
    }
}

QString MGHoverButton::disabledIconSliceName() const
{
    const auto* cell = dynamic_cast<const MGHoverButtonCellEx*>(m_cell.get());
    return cell ? cell->disabledIconSliceName() : QString();
}
