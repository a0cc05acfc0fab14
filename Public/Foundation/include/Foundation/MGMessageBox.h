#pragma once

// The application's message box: an icon, a message, an optional note or
// link, an optional don't-ask-again check box and one to three buttons. A
// dialog built in code; geometry is kept in y-up window coordinates (origin
// bottom left) and flipped once when the widgets are placed.
//
// Modal (exec / runModal): the call returns the end code, 0 for the close
// button, Escape and orderOutAndStopModal, 1 default, 2 other, 3 third, each
// plus 3 when the shown check box is ticked. Return gives the default button.
// Sheet (setBeginSheetMode): window-modal on the parent, the class operations
// return 0 at once, the did-end callback gets 1, 2 or 3 and the box then
// deletes itself; Escape acts as the other button when it is shown, else as
// the default one.
//
// Main thread only, except orderOutAndStopModal. Null strings and pixmaps
// stand for "none": the setters that ignore none leave their element alone.

#include "Foundation/NSAttributedString.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QRectF>

#include <functional>
#include <optional>

class HXUrlLabel;
class MGCheckButton;
class MGHoverButton;
class QLabel;

class MGMessageBox : public QDialog
{
    Q_OBJECT

public:
    // The sheet's end: the box, the code (1, 2 or 3) and the caller's context.
    using DidEndCallback = std::function<void(MGMessageBox* box, int returnCode, void* contextInfo)>;

    // Frames of the three buttons (y-up) after a layout.
    struct ButtonFrames
    {
        QRectF defaultButton;
        QRectF otherButton;
        QRectF threeButton;
    };
    // Frames of the one-button layout for a window and icon size.
    struct VerifyFrames
    {
        QRectF image;
        QRectF message;
        QRectF defaultButton;
    };

    explicit MGMessageBox(QWidget* parent = nullptr);
    ~MGMessageBox() override;

    // Geometry steps as pure functions (y-up, window coordinates).
    static ButtonFrames adjustButtonFrames(const ButtonFrames& frames, float defaultTitleWidth,
                                           float otherTitleWidth, float threeTitleWidth);
    // The window origin centred on a parent rectangle; none centres on the screen.
    static QPoint originCenteredOn(const QRect& parentRect, const QSize& windowSize);
    static VerifyFrames verifyFrames(const QSizeF& windowSize, const QSizeF& imageSize,
                                     const QSizeF& buttonSize);

    void setBeginSheetMode();
    bool isSheet() const { return m_isSheet; }

    void setTitle(const QString& title);
    void setImage(const QPixmap& image);
    void setMessage(const QString& message);
    void setAttributedMessage(const NSAttributedString& message);
    void setMessageTextColor(const QColor& color);
    void setNote(const QString& note);
    void setAttributeNote(const NSAttributedString& note);
    void setNoteTextColor(const QColor& color);
    void setNoteFont(const QFont& font);
    void setTip(const QString& tip);
    void setTipUrl(const QString& url);
    void setCheckButtonTitle(const QString& title);
    void setDefaultButton(const QString& title);
    void setOtherButton(const QString& title);
    void setThreeButton(const QString& title);
    MGHoverButton* defaultButtion() const { return m_yesButton; }
    void setHiddenNoButton();
    void setHiddenOtherButton();
    // Accepted and ignored.
    void setTitleTextColor(const QColor&) {}
    void clickFAQ() {}

    void setFrameSize(const QSize& size);
    void setFrameOriginWithParentRect(const QRect& parentRect);
    void setVerifyFrameSize(const QSizeF& windowSize, const QSizeF& imageSize);

    qint64 runModal();
    void clickButton(QObject* sender);
    void clickDefaultButton();
    void windowWillClose();
    // Any thread; from another thread it is queued to the main thread.
    void orderOutAndStopModal();

    // Sheet mode: shows the box window-modal on parentWindow and returns.
    void beginSheet(QWidget* parentWindow, DidEndCallback didEnd = {}, void* contextInfo = nullptr);

    // The texts applied when the box is built, as set before it is.
    QString titleString() const { return m_titleString; }
    void setTitleString(const QString& text) { m_titleString = text; }
    QString messageString() const { return m_messageString; }
    void setMessageString(const QString& text) { m_messageString = text; }
    QString noteString() const { return m_noteString; }
    void setNoteString(const QString& text) { m_noteString = text; }
    QString defaultBtnString() const { return m_defaultBtnString; }
    void setDefaultBtnString(const QString& text) { m_defaultBtnString = text; }
    QString otherBtnString() const { return m_otherBtnString; }
    void setOtherBtnString(const QString& text) { m_otherBtnString = text; }

    // For tests and callers that look inside: the parts and their y-up frames.
    QLabel* imageView() const { return m_imageView; }
    QLabel* messageTextField() const { return m_messageTextField; }
    QLabel* noteTextField() const { return m_noteTextField; }
    HXUrlLabel* urlTextField() const { return m_urlTextField; }
    MGCheckButton* noteCheckButton() const { return m_noteCheckButton; }
    MGHoverButton* otherButton() const { return m_noButton; }
    MGHoverButton* threeButton() const { return m_threeButton; }
    QRectF frameOf(const QWidget* part) const { return m_frames.value(part); }
    // The icon as last set.
    QPixmap image() const { return m_image; }

    // Modal class operations; they return the end code. Overloads that the
    // argument types cannot tell apart join the keyword that differs. A null parentRect
    // centres the box on the screen; a null image takes the row's slice.
    static qint64 message(const QString& message, const QString& title, const QString& question,
                          const QString& defaultButton, const QString& otherButton, const QPixmap& image,
                          const QRect& parentRect);
    static qint64 message(const QString& message, const QString& title, const QString& question,
                          const QString& defaultButton, const QString& otherButton, const QPixmap& image,
                          const QSize& frameSize, const QRect& parentRect);
    static qint64 message(const QString& message, const QString& title, const QString& note,
                          const QString& defaultButton, const QPixmap& image, const QRect& parentRect);
    static qint64 message(const NSAttributedString& message, const QString& title,
                          const QString& defaultButton, const QString& otherButton, bool adjustButtonSize,
                          const QRect& parentRect);
    static qint64 message(const QString& message, const QString& title, const NSAttributedString& note,
                          const QString& defaultButton, const QString& otherButton, const QRect& parentRect);
    static void showHaveTaskmessage(const QRect& parentRect);
    static qint64 question(const QString& question, const QString& title, const QString& defaultButton,
                           const QString& otherButton, const QPixmap& image, const QRect& parentRect);
    static qint64 question(const QString& question, const QString& title, const QString& note,
                           const QString& noteUrl, const QString& defaultButton, const QString& otherButton,
                           const QPixmap& image, const QRect& parentRect);
    static qint64 question(const QString& question, const QString& title, const QString& note,
                           const QString& noteUrl, const QSize& frameSize, const QString& defaultButton,
                           const QPixmap& image, const QRect& parentRect);
    static qint64 questionThreeButton(const QString& question, const QString& title, const QString& note,
                                      const QString& defaultButton, const QString& otherButton,
                                      const QString& threeButton, const QPixmap& image,
                                      const QRect& parentRect);
    static qint64 questionNoAskCheck(const QString& question, const QString& title,
                                     const QString& noAskCheckTitle, const QString& defaultButton,
                                     const QString& otherButton, const QPixmap& image,
                                     const QRect& parentRect);
    static qint64 questionNoAskCheck(const QString& question, const QString& title,
                                     const QString& noAskCheckTitle, const QString& defaultButton,
                                     const QString& otherButton, const QString& threeButton,
                                     const QPixmap& image, const QRect& parentRect);
    static qint64 warning(const QString& warning, const QString& title, const QString& note,
                          const QString& defaultButton, const QPixmap& image, const QRect& parentRect);

    // Sheet class operations; they return 0 at once.
    static qint64 beginSheetMessage(const QString& message, const QString& defaultButton,
                                    const QPixmap& image, const QSize& frameSize, QWidget* parentWindow);
    static qint64 beginSheetMessage(const QString& message, const QString& defaultButton,
                                    const QString& otherButton, const QPixmap& image, const QSize& frameSize,
                                    QWidget* parentWindow);
    static qint64 beginSheetMessage(const QString& message, const QString& note, const QString& noteUrl,
                                    const QString& defaultButton, const QPixmap& image,
                                    const QSize& frameSize, QWidget* parentWindow);
    static qint64 beginSheetMessage(const QString& message, const QString& note, const QString& defaultButton,
                                    const QString& otherButton, const QString& threeButton,
                                    const QPixmap& image, const QSize& frameSize, DidEndCallback didEnd,
                                    void* contextInfo, QWidget* parentWindow);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void windowDidLoad();
    void adjustButtonFrame();
    void setFrameOf(QWidget* part, const QRectF& frame);
    void setHiddenCloseButton();
    int codeOf(QObject* sender) const;
    // The sheet class operations' start and end.
    static MGMessageBox* makeSheet(const QSize& frameSize, const QString& message);
    qint64 showSheet(const QPixmap& image, QWidget* parentWindow, DidEndCallback didEnd = {},
                     void* contextInfo = nullptr);
    void placeAndTitle(const QRect& parentRect, const QString& title); // the class operations' start
    void showIcon(const QPixmap& image, const QString& sliceName);

    QLabel* m_imageView = nullptr;
    QLabel* m_messageTextField = nullptr;
    QLabel* m_noteTextField = nullptr;
    HXUrlLabel* m_urlTextField = nullptr;
    MGCheckButton* m_noteCheckButton = nullptr;
    MGHoverButton* m_yesButton = nullptr;
    MGHoverButton* m_noButton = nullptr;
    MGHoverButton* m_threeButton = nullptr;
    bool m_isSheet = false;
    bool m_isLoaded = false;
    bool m_hasEnded = false;
    QString m_titleString;
    QString m_messageString;
    QString m_noteString;
    QString m_defaultBtnString;
    QString m_otherBtnString;

    QPixmap m_image;
    QHash<const QWidget*, QRectF> m_frames;
    DidEndCallback m_didEnd;
    void* m_contextInfo = nullptr;
    std::optional<QPoint> m_dragOffset;
};
