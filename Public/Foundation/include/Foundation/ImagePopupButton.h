#pragma once

// A pop-up button drawn from a named background picture with the selected
// item's title centred on it. A press on its main area is reported to the
// delegate and opens nothing; the right 30 points open the menu.

#include <QComboBox>
#include <QPointer>

class ImagePopupButton;

class ImagePopupButtonDelegate
{
public:
    virtual ~ImagePopupButtonDelegate() = default;
    virtual void clickPopupButton(ImagePopupButton* sender) { Q_UNUSED(sender); }
};

class ImagePopupButton : public QComboBox
{
    Q_OBJECT

public:
    explicit ImagePopupButton(QWidget* parent = nullptr);

    // The name of an application picture; none draws no background.
    void setBackgroundImage(const QString& imageName);
    QString backgroundImage() const { return m_bgImageNormal; }
    // Not owned; cleared by the owner before the delegate goes.
    ImagePopupButtonDelegate* delegate() const { return m_delegate; }
    void setDelegate(ImagePopupButtonDelegate* delegate) { m_delegate = delegate; }

    // The selected item's title as drawn: cut to its first 15 whole
    // characters and "..." when wider than the bounds minus 30 points.
    QString displayedTitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_bgImageNormal;
    ImagePopupButtonDelegate* m_delegate = nullptr;
};
