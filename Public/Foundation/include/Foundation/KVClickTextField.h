#pragma once

// A plain text label that sends a target-action on a single click. Double
// clicks are ignored entirely. Main thread only.

#include <QLabel>
#include <QPointer>

class KVClickTextField : public QLabel
{
    Q_OBJECT

public:
    // Clicks enabled.
    explicit KVClickTextField(QWidget* parent = nullptr);
    ~KVClickTextField() override;

    // A null string sets the empty text.
    void setStringValue(const QString& text);
    QString stringValue() const { return text(); }

    // The target is not owned; member names an invokable method taking the
    // field (QObject*) or nothing. A target without it is skipped.
    void setClickTarget(QObject* target, const char* member);

    void setEnableClick(bool enable) { m_enableClick = enable; }
    bool enableClick() const { return m_enableClick; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointer<QObject> m_clickTager;
    QByteArray m_clickSelector;
    bool m_enableClick = true;
};
