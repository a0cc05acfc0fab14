#pragma once

// One item of a custom menu: an icon, a title and normal, hover and selected
// looks; a press selects it and sends its target-action. The selection stays
// until a caller clears it. Return or Space act as a press. The setters do
// not redraw. GUI thread only.

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class MenuItemView : public QWidget
{
    Q_OBJECT

public:
    // Not selected, enabled.
    explicit MenuItemView(QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QPixmap icon() const { return m_icon; }
    void setIcon(const QPixmap& icon) { m_icon = icon; }
    // The icon while hovered or selected.
    QPixmap alterIcon() const { return m_alterIcon; }
    void setAlterIcon(const QPixmap& icon) { m_alterIcon = icon; }
    // Recomputed at every drawing.
    QColor bgColor() const { return m_bgColor; }
    void setBgColor(const QColor& color) { m_bgColor = color; }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected) { m_isSelected = selected; }
    // Disabled, the item ignores the pointer passing over it and sends no
    // action, but a press still selects it.
    bool isEnable() const { return m_isEnable; }
    void setIsEnable(bool enable) { m_isEnable = enable; }
    bool isHover() const { return m_isHover; }
    // Not owned; the selector names an invokable member taking the sender
    // (QObject*) or nothing.
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    QByteArray selector() const { return m_selector; }
    void setSelector(const QByteArray& selector) { m_selector = selector; }
    qint32 tagValue() const { return m_tagValue; }
    void setTagValue(qint32 tag) { m_tagValue = tag; }

    // When enabled, sends the action to the target with the item as sender.
    void sendTargetAction();
    bool acceptsFirstResponder() const { return true; }

    // Where the title goes in bounds of a height for its measured size (y-up).
    QRectF titleRect(const QSizeF& textSize) const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void mouseDown();
    void setHover(bool hover);

    QString m_title;
    QPixmap m_icon;
    QPixmap m_alterIcon;
    QColor m_bgColor;
    bool m_isSelected = false;
    bool m_isEnable = true;
    bool m_isHover = false;
    QPointer<QObject> m_target;
    QByteArray m_selector;
    qint32 m_tagValue = 0;
};
