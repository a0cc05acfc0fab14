#pragma once

// The gallery's sheets: each one a named picture drawn by a function. Issues
// that add controls or windows add their sheets to the list.

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace Gallery {

struct Sheet
{
    QString name; // the file is OUT_DIR/<name>.png
    std::function<QImage()> draw;
};

// Registers the slice configuration files, then lists every sheet.
QList<Sheet> sheets();

} // namespace Gallery
