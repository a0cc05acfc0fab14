#pragma once

// A filled panel that tells its delegate when the mouse enters or leaves it.
// GUI thread only.

#include <QColor>
#include <QWidget>

class EditBackgroundView;
class QEvent;

// Both reports are optional; the defaults do nothing. Not owned by the view:
// clear it (setDelegate(nullptr)) before the delegate dies.
class EditBackgroundViewDelegate
{
public:
    virtual ~EditBackgroundViewDelegate() = default;
    // view:mouseEntered: and view:mouseExited:
    virtual void viewMouseEntered(EditBackgroundView* view, QEvent* event);
    virtual void viewMouseExited(EditBackgroundView* view, QEvent* event);
};

class EditBackgroundView : public QWidget
{
    Q_OBJECT
public:
    explicit EditBackgroundView(QWidget* parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    // Stores the colour and redraws.
    void setBackgroundColor(const QColor& color);
    EditBackgroundViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(EditBackgroundViewDelegate* delegate) { m_delegate = delegate; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_backgroundColor;
    EditBackgroundViewDelegate* m_delegate = nullptr;
};
