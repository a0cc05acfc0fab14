#pragma once

// A link label: its title in 11-pixel text, blue and underlined, the pointing
// hand over it, and a click opens the link (web and mail addresses only).
// GUI thread.

#include "Foundation/UrlLabel.h"

#include <QSize>

class URLField : public UrlLabel
{
    Q_OBJECT
public:
    explicit URLField(QWidget* parent = nullptr);

    void setLinkString(const QString& link) { setUrl(link); }
    QString linkString() const { return url(); }
    void setFieldTitle(const QString& title);
    // The title's size; empty without a title.
    QSize fieldSize() const;
};
