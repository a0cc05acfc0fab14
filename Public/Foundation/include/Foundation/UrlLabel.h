#pragma once

// A blue, borderless, read-only label that opens an address when clicked and
// shows the pointing hand. The address is its own one or, without one, its
// text; either goes through CommonFunUI::openURL, which opens only web and
// mail addresses. Long text is cut in the middle. Return or Space open it
// from the keyboard. GUI thread only.

#include <QLabel>
#include <QString>

class UrlLabel : public QLabel
{
    Q_OBJECT

public:
    explicit UrlLabel(QWidget* parent = nullptr);

    // Empty: none.
    QString url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }
    QString stringValue() const { return text(); }
    void setStringValue(const QString& text) { setText(text); }

    // Sets the blue text again, for labels whose look was set elsewhere.
    void awakeFromNib();
    // What a click opens: the address, else the text. Refusals are logged.
    bool openLink() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_url;
};
