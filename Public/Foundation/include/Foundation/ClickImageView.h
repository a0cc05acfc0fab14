#pragma once

// An image view that opens its web address when clicked, under the pointing
// hand. Only web and mail addresses open (CommonFunUI::openURL). GUI thread only.

#include <QLabel>

class ClickImageView : public QLabel
{
    Q_OBJECT
public:
    explicit ClickImageView(QWidget* parent = nullptr);

    QString url() const { return m_url; }
    // Also the accessible name.
    void setUrl(const QString& url);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openLink();

    QString m_url;
};
