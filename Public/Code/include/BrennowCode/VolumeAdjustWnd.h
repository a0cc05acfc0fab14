#pragma once

// The borderless pop-up that holds a volume control under its button. It
// closes when the user clicks outside it or presses Escape, as a menu does.
//
// Main thread only.

#include <QWidget>

class VolumeAdjustWnd : public QWidget
{
    Q_OBJECT

public:
    explicit VolumeAdjustWnd(QWidget* parent = nullptr);

    void setContentSize(const QSize& size);
    // The view shown, at its own size (the window takes it over); null
    // removes the present one.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return m_contentView; }

    // Shown with its top centre under anchor's bottom centre (or over it
    // when the screen ends there); the content view gets the focus.
    void popUpUnder(QWidget* anchor);
    void hideWindow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_contentView = nullptr;
};
