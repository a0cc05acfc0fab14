#pragma once

// A panel that fills a colour or tiles a picture from its bottom-left corner,
// and shows an inserted picture centred, 25 points above the middle.
// GUI thread only.

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QLabel;

class PopupBackgroundView : public QWidget
{
    Q_OBJECT
public:
    explicit PopupBackgroundView(QWidget* parent = nullptr);

    // The colour wins over the picture; invalid / null for none.
    QColor bgColor() const { return m_bgColor; }
    void setBgColor(const QColor& color) { m_bgColor = color; }
    QPixmap bgImage() const { return m_bgImage; }
    void setBgImage(const QPixmap& image) { m_bgImage = image; }
    // Shows the picture in a child image view made on first use.
    void setInSertImage(const QPixmap& image);
    QLabel* insertImageView() const { return m_insertView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeInsertImage();

    QColor m_bgColor;
    QPixmap m_bgImage;
    QPixmap m_insertImage;
    QLabel* m_insertView = nullptr;
};
