#pragma once

// One item of the category list: an icon and a name in the normal or the
// selected look, a number badge at the right end (hidden at 0, briefly
// enlarged when set) and a turning busy indicator. The badge and the
// indicator are drawn over the item. Geometry in the item's y-up numbers.
// GUI thread only.

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QVariantAnimation;

class NSCategoryItemView : public QWidget
{
    Q_OBJECT

public:
    // The plain item: no badge, no busy indicator.
    explicit NSCategoryItemView(QWidget* parent = nullptr);
    // The item with its badge and busy indicator, both hidden.
    NSCategoryItemView(const QString& label, QWidget* parent = nullptr);
    ~NSCategoryItemView() override;

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    bool selected() const { return m_selected; }
    // The indicator's and the badge's pictures and the badge text colour
    // follow; redrawn.
    void setSelected(bool selected);
    QPixmap icon4Normal() const { return m_icon4Normal; }
    void setIcon4Normal(const QPixmap& icon) { m_icon4Normal = icon; }
    QPixmap icon4Selected() const { return m_icon4Selected; }
    void setIcon4Selected(const QPixmap& icon) { m_icon4Selected = icon; }
    // Yellow (Qt::yellow) gives an unselected badge its disabled picture.
    QColor recordBackgroundColor() const { return m_recordBackgorundColor; }
    void setRecordBackgroundColor(const QColor& color) { m_recordBackgorundColor = color; }

    // "RecordCountBgs" selected; unselected "RecordCountBgDisable" with the
    // yellow record colour, else "RecordCountBg".
    QString recordNumberBgImage() const;
    // 0 hides the badge; any other count shows it ("..." above 999) and
    // enlarges its text for a moment (12 to 15 points and back).
    void setNumber(unsigned count);
    void showRotationAnimation(bool show);

    // What shows, for drawing and tests.
    bool hasLayers() const { return m_hasLayers; }
    bool isBadgeVisible() const { return m_badgeVisible; }
    QString badgeText() const { return m_badgeText; }
    QColor badgeTextColor() const;
    double badgeFontSize() const { return m_badgeFontSize; }
    bool isRotationVisible() const { return m_rotationVisible; }
    QString rotationImage() const;
    // y-up frames: the indicator at x = width - 65, the badge 15 from the
    // right edge, both centred vertically; the text on the badge less 4 of
    // its height.
    QRectF rotationFrame() const;
    QRectF badgeFrame() const;
    QRectF badgeTextFrame() const;
    // The label's rectangle (y-up) for a text height.
    QRectF labelRect(double textHeight) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap currentIcon() const;
    double labelWidth() const;
    QFont labelFont() const;

    QString m_label;
    bool m_selected = false;
    QPixmap m_icon4Normal;
    QPixmap m_icon4Selected;
    QColor m_recordBackgorundColor;
    bool m_hasLayers = false;
    bool m_badgeVisible = false;
    QString m_badgeText;
    double m_badgeFontSize = 12;
    bool m_rotationVisible = false;
    double m_rotationAngle = 0;
    QVariantAnimation* m_rotation = nullptr;   // a child; runs while shown
    QPointer<QVariantAnimation> m_fontSize;    // the running enlargement
};
