#pragma once

// A split button: the main part sends the button's action (clicked), the
// 30-point arrow zone at the right end sends the pop-up action to the pop
// target. Drawn from three-part slices per state (normal, hover, pressed)
// with an optional icon and the title. Not flipped.

#include "Foundation/NSAttributedString.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include <functional>

class QMenu;

class MGPopupButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MGPopupButton(QWidget* parent = nullptr);

    // Cuts the background pieces and sets the icons: with showArrow the right
    // piece keeps the arrow, with showIcon the default icons are set.
    void initDefaultImages(bool showArrow, bool showIcon);
    void changeShowArrow(bool showArrow) { changeShowArrow(showArrow, true); }
    void changeShowArrow(bool showArrow, bool showIcon);
    // Recolours the whole title (nothing for an empty title or no colour).
    void changeTextColor(const QColor& color);

    // Not owned.
    QObject* popTarget() const { return m_popTarget; }
    void setPopTarget(QObject* target) { m_popTarget = target; }
    std::function<void(MGPopupButton*)> popupAction() const { return m_popupAction; }
    void setPopupAction(std::function<void(MGPopupButton*)> action) { m_popupAction = std::move(action); }
    // Kept for the owner; the button never shows it.
    QMenu* popupMenu() const { return m_popupMenu; }
    void setPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    QList<QImage> bgImages() const { return m_bgImages; }
    void setBgImages(const QList<QImage>& images) { m_bgImages = images; }
    QString iconImageName() const { return m_iconImageName; }
    void setIconImageName(const QString& name) { m_iconImageName = name; }
    QString normalIconName() const { return m_normalIconName; }
    void setNormalIconName(const QString& name) { m_normalIconName = name; }
    QString highlightIconName() const { return m_highlightIconName; }
    void setHighlightIconName(const QString& name) { m_highlightIconName = name; }
    QString downIconName() const { return m_downIconName; }
    void setDownIconName(const QString& name) { m_downIconName = name; }

    bool isHighlight() const { return m_isHighlight; }
    bool isPressed() const { return m_isPressed; }
    // The arrow zone as of the last release (y up).
    QRectF popupRect() const { return m_popupRect; }

    QPixmap currentIconImage() const;
    // Three pieces of the state; empty with fewer than three.
    QList<QImage> currentBgImage() const;

    const NSAttributedString& attributedTitle() const { return m_title; }

    static constexpr bool isFlipped() { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void syncTitle();

    QPointer<QObject> m_popTarget;
    std::function<void(MGPopupButton*)> m_popupAction;
    bool m_isHighlight = false;
    bool m_isPressed = false;
    QRectF m_popupRect;
    QString m_iconImageName;
    QString m_normalIconName;
    QString m_highlightIconName;
    QString m_downIconName;
    QList<QImage> m_bgImages;
    QMenu* m_popupMenu = nullptr;
    NSAttributedString m_title;
};
