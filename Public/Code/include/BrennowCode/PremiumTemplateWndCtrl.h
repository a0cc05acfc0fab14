#pragma once

// The notice that new menu templates are out, with a "Learn More" button
// that opens the web page of the localized Info.plist "PremiumTemplate".
// The button shows only while that is an https address (the shipped value
// is empty). Main thread only.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class MGHoverButton;
class QDialog;
class QLabel;
class QWidget;
class TemplateManager;

class PremiumTemplateWndCtrl : public QObject
{
public:
    // Opens a web address; CommonFunUI::openURL unless replaced.
    using Opener = std::function<bool(const QString& address)>;

    explicit PremiumTemplateWndCtrl(QObject* parent = nullptr);
    ~PremiumTemplateWndCtrl() override;

    QDialog* window() const { return m_window.get(); }
    MGHoverButton* btnMore() const { return _btnMore; }
    QLabel* lblNote() const { return _lblNote; }

    // Centred over parent (on the screen without one), application-modal;
    // 0 however it ends.
    int runModal(QWidget* parent);
    // Opens the page and ends the modal run with 0.
    void clickMore();
    // The close button and Escape: ends the modal run with 0.
    void windowWillClose();

    QString moreLink() const { return m_moreLink; }
    void setMoreLink(const QString& address);
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // Whether to show the notice for the extra catalogue that the manager
    // listed: once per catalogue Version that brought templates
    // (user default "PremiumTemplateShownVersion"); a true answer is
    // remembered.
    static bool shouldShow(const TemplateManager& manager);

private:
    void awakeFromNib();

    std::unique_ptr<QDialog> m_window;
    MGHoverButton* _btnMore = nullptr;
    QLabel* _lblNote = nullptr;
    QString m_moreLink;
    Opener m_opener;
};
