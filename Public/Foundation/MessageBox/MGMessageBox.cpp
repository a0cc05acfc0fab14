/*
 * Builds a dialog with a picture, message, note or link, check box and up to three buttons, and
 * runs it modally or as a sheet on a parent window. The static operations make a box, fill it
 * through setters that load the window's defaults on first use, then start it, so sheet mode has
 * to be set before the first of those. Part frames are kept y-up and flipped against the window's
 * height when placed or resized. A modal run returns its answer as a number; a sheet returns at
 * once, reports a click to a callback and deletes itself. One flag, m_hasEnded, keeps a run from
 * ending twice.
 */
#include "Foundation/MGMessageBox.h"

#include "CheckBoxSlices.h"
#include "Foundation/HXUrlLabel.h"
#include "Foundation/MGCheckButton.h"
#include "Foundation/MGHoverButton.h"
#include "Foundation/NSAttributedString+CenteredDrawing.h"

#include "Host/Geometry.h"
#include "Host/LocalizedString.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cfloat>

namespace {

// The built box: a 600 x 200 window; frames are y-up.
constexpr QSize kWindowSize(600, 200);
// Spans 96 to 160 from the bottom, which in a 200 high window is 40 to 104 from the top. setImage
// shrinks larger pictures to this 64 x 64 room.
const QRectF kImageFrame(30, 96, 64, 64);
const QRectF kMessageFrame(114, 104, 456, 56);
const QRectF kNoteFrame(114, 64, 456, 36);
// Lies inside the note's frame, 74 to 94 within 64 to 100, so link and note cannot be shown
// together: windowDidLoad hides the link and setTipUrl swaps the two.
const QRectF kUrlFrame(114, 74, 456, 20);
const QRectF kCheckFrame(30, 26, 180, 20);
// The button row is laid out from the right: 470 + 110 ends at 580, 20 short of the window's edge,
// and neighbours stand 10 apart, as 350 + 110 = 460 shows. adjustButtonFrames keeps the same gap
// and least width.
const QRectF kDefaultFrame(470, 20, 110, 32);
const QRectF kOtherFrame(350, 20, 110, 32);
const QRectF kThreeFrame(230, 20, 110, 32);
const QColor kTextGrey(49, 49, 49);

// Sized in pixels rather than points, so the text keeps its proportion to the fixed frames
// whatever the screen's resolution.
QFont boxFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

// None (an invalid colour) leaves the colour.
void setTextColor(QWidget* widget, const QColor& color)
{
    if (!color.isValid())
        return;
    // Changes a copy of the widget's own palette, so its other colours stay. WindowText is the
    // role a label draws its text with.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// Styled text as the label's own markup; the text itself is escaped, so
// nothing in it is read as markup.
QString labelMarkup(const NSAttributedString& text)
{
    // An attribute that a run lacks adds no style, and that part of its look then comes from the
    // label's own font and palette.
    QString html;
    for (const NSAttributedString::Run& run : text.runs()) {
        QString style;
        const TextAttributes& a = run.attributes;
        // pixelSize() is -1 for a font set in points; the rounded point size then serves as the
        // pixel size, so 12.5 points gives 13px. The weight comes down to 700 or 400.
        if (a.font)
            style += QStringLiteral("font-family:'%1'; font-size:%2px; font-weight:%3;")
                         .arg(a.font->family())
                         .arg(a.font->pixelSize() > 0 ? a.font->pixelSize() : qRound(a.font->pointSizeF()))
                         .arg(a.font->bold() ? 700 : 400);
        if (a.foregroundColor)
            style += QStringLiteral("color:%1;").arg(a.foregroundColor->name());
        if (a.underline)
            style += QStringLiteral("text-decoration:underline;");
        QString part = text.string().mid(run.start, run.length).toHtmlEscaped();
        // Has to follow the escaping, which would otherwise turn the break tag itself into visible
        // text.
        part.replace(u'\n', QStringLiteral("<br>"));
        // Filling both places in a single arg call keeps a %1 or %2 in the run's own text from
        // being taken for a place marker.
        html += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, part);
    }
    return html;
}

// Sets the format as well as the text, because an earlier showStyledText leaves the label in rich
// text mode, where characters such as < would be read as markup.
void showPlainText(QLabel* field, const QString& text)
{
    field->setTextFormat(Qt::PlainText);
    field->setText(text);
}

void showStyledText(QLabel* field, const NSAttributedString& text)
{
    field->setTextFormat(Qt::RichText);
    field->setText(labelMarkup(text));
}

// The parent owns the label. Text wraps at the frame's width and starts at the top left, so a
// short message stays level with the top of its frame.
QLabel* makeTextField(QWidget* parent, int pixelSize, const char* name)
{
    auto* field = new QLabel(parent);
    field->setObjectName(QLatin1String(name));
    field->setTextFormat(Qt::PlainText);
    field->setWordWrap(true);
    field->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    field->setFont(boxFont(pixelSize));
    return field;
}

// FLT_MAX as the height puts no limit on it, so the width measured depends on the title alone and
// not on the button's present frame.
float titleWidth(const MGHoverButton* button)
{
    return NSAttributedStringCenteredDrawing::widthForHeight(button->attributedTitle(), FLT_MAX);
}

} // namespace

// Creates the parts as children of the dialog and places them, but leaves titles, colours and
// window flags to windowDidLoad. The check box and the third button start hidden and appear when a
// setter gives them a title.
MGMessageBox::MGMessageBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MGMessageBox"));
    resize(kWindowSize);
    m_imageView = new QLabel(this);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_messageTextField = makeTextField(this, 13, "message");
    m_noteTextField = makeTextField(this, 12, "note");
    m_urlTextField = new HXUrlLabel(this);
    m_urlTextField->setObjectName(QStringLiteral("link"));
    m_noteCheckButton = new MGCheckButton(this);
    m_noteCheckButton->setObjectName(QStringLiteral("noAsk"));
    m_noteCheckButton->hide();
    m_threeButton = new MGHoverButton(this, MGHoverButton::Origin::InterfaceFile);
    m_threeButton->setObjectName(QStringLiteral("third"));
    m_threeButton->hide();
    m_noButton = new MGHoverButton(this, MGHoverButton::Origin::InterfaceFile);
    m_noButton->setObjectName(QStringLiteral("other"));
    m_yesButton = new MGHoverButton(this, MGHoverButton::Origin::InterfaceFile);
    m_yesButton->setObjectName(QStringLiteral("default"));
    // setFrameOf flips against height(), so the resize to 600 x 200 above has to come before these
    // calls.
    setFrameOf(m_imageView, kImageFrame);
    setFrameOf(m_messageTextField, kMessageFrame);
    setFrameOf(m_noteTextField, kNoteFrame);
    setFrameOf(m_urlTextField, kUrlFrame);
    setFrameOf(m_noteCheckButton, kCheckFrame);
    setFrameOf(m_yesButton, kDefaultFrame);
    setFrameOf(m_noButton, kOtherFrame);
    setFrameOf(m_threeButton, kThreeFrame);
    // Reading order: the link and the check box, then the buttons left to right.
    setTabOrder(m_urlTextField, m_noteCheckButton);
    setTabOrder(m_noteCheckButton, m_threeButton);
    setTabOrder(m_threeButton, m_noButton);
    setTabOrder(m_noButton, m_yesButton);
    // With autoDefault on, a push button that gains focus takes over as the default; switching it
    // off leaves Enter with m_yesButton. The lambda passes the button itself, since codeOf tells
    // the answers apart by comparing pointers.
    for (MGHoverButton* button : {m_yesButton, m_noButton, m_threeButton}) {
        button->setAutoDefault(false);
        connect(button, &QAbstractButton::clicked, this, [this, button] { clickButton(button); });
    }
    m_yesButton->setDefault(true);
}

MGMessageBox::~MGMessageBox() = default;

// ---- geometry

MGMessageBox::ButtonFrames MGMessageBox::adjustButtonFrames(const ButtonFrames& frames,
                                                            float defaultTitleWidth, float otherTitleWidth,
                                                            float threeTitleWidth)
{
    ButtonFrames result = frames;
    // The default button's right edge is the fixed point and the others follow leftwards. A title
    // of 140 gives width 150, so with the right edge at 580 the button starts at 430; a 110 wide
    // neighbour then starts at 430 - 10 - 110 = 310 and the third at 190. Titles up to 100 wide
    // keep the 110 minimum.
    const float defaultWidth = std::max(defaultTitleWidth + 10.0f, 110.0f);
    // moveLeft keeps the old width and setWidth keeps the left edge, so the pair together puts the
    // right edge back where it was. The right edge is read from the untouched input, not from
    // result.
    result.defaultButton.moveLeft(frames.defaultButton.right() - defaultWidth);
    result.defaultButton.setWidth(defaultWidth);
    const float otherWidth = std::max(otherTitleWidth + 10.0f, 110.0f);
    result.otherButton.moveLeft(result.defaultButton.x() - 10 - otherWidth);
    result.otherButton.setWidth(otherWidth);
    const float threeWidth = std::max(threeTitleWidth + 10.0f, 110.0f);
    result.threeButton.moveLeft(result.otherButton.x() - 10 - threeWidth);
    result.threeButton.setWidth(threeWidth);
    return result;
}

// A window larger than the parent hangs over evenly on both sides: 600 wide over a parent 400 wide
// at x = 0 gives x = -100.
QPoint MGMessageBox::originCenteredOn(const QRect& parentRect, const QSize& windowSize)
{
    return QPoint(parentRect.x() + (parentRect.width() - windowSize.width()) / 2,
                  parentRect.y() + (parentRect.height() - windowSize.height()) / 2);
}

MGMessageBox::VerifyFrames MGMessageBox::verifyFrames(const QSizeF& windowSize, const QSizeF& imageSize,
                                                      const QSizeF& buttonSize)
{
    const qreal W = windowSize.width(), H = windowSize.height();
    const qreal w = imageSize.width(), h = imageSize.height();
    VerifyFrames frames;
    // The picture is centred in height, 60 from the left, and the text starts 50 to its right. For
    // a 600 x 200 window and a 64 x 64 picture the picture lands at (60, 68) and the text at (174,
    // 74), 366 wide. The window has to be wider than the picture by more than 170, or no width is
    // left for the text.
    frames.image = QRectF(60, (H - h) / 2, w, h);
    frames.message = QRectF(w + 110, 40 + (H - h) / 4, W - 60 - (w + 110), 2 * h / 3);
    frames.defaultButton = QRectF(W - buttonSize.width() - 20, 20, buttonSize.width(), buttonSize.height());
    return frames;
}

// Remembers the y-up frame before placing the part, because resizeEvent places it again from that
// record. Moving a part with setGeometry alone would be undone at the next resize. toAlignedRect
// widens fractions outwards to whole pixels, while the stored frame stays exact.
void MGMessageBox::setFrameOf(QWidget* part, const QRectF& frame)
{
    m_frames.insert(part, frame);
    part->setGeometry(Host::flipRect(frame, height()).toAlignedRect());
}

// Qt holds this event back while the box is hidden and delivers it before showing. Parts placed
// before a setFrameSize are thus put right by the time the box appears.
void MGMessageBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The parts keep their distance from the bottom left corner.
    for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it)
        const_cast<QWidget*>(it.key())->setGeometry(Host::flipRect(it.value(), height()).toAlignedRect());
}

// ---- loading

void MGMessageBox::setBeginSheetMode()
{
    // Has to come before the first setter that loads the window: windowDidLoad reads the flag
    // once, for the window flags and the title.
    m_isSheet = true;
}

void MGMessageBox::windowDidLoad()
{
    if (m_isLoaded)
        return;
    // Set before the work starts, since setImage and setTitle below call windowDidLoad themselves
    // and would otherwise recurse without end.
    m_isLoaded = true;
    // This replaces the whole set of flags, so setHiddenCloseButton takes effect only after
    // loading. A sheet gets its flags later, from beginSheet.
    if (!m_isSheet)
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(247, 247, 247));
    setPalette(palette);
    setWindowTitle(m_isSheet ? QString() : Host::localizedString(QStringLiteral("Brennow")));
    m_urlTextField->hide();
    setImage(CheckBoxSlices::mainSlice(QStringLiteral("MessageBox_Info")));
    m_noButton->setTitle(Host::localizedString(QStringLiteral("NO")));
    m_yesButton->setTitle(Host::localizedString(QStringLiteral("YES")));
    for (MGHoverButton* button : {m_noButton, m_yesButton, m_threeButton})
        button->setPJButtonStyle(0);
    // Strings already held by the box override the defaults set above, so these steps have to stay
    // after them. A null string keeps the default, while an empty one replaces it.
    if (!m_titleString.isNull())
        setTitle(m_titleString);
    if (!m_messageString.isNull())
        m_messageTextField->setText(m_messageString);
    setTextColor(m_messageTextField, kTextGrey);
    if (!m_noteString.isNull())
        m_noteTextField->setText(m_noteString);
    setTextColor(m_noteTextField, kTextGrey);
    m_urlTextField->setNormalForegroundColor(kTextGrey);
    if (!m_defaultBtnString.isNull())
        m_yesButton->setTitle(m_defaultBtnString);
    if (!m_otherBtnString.isNull())
        m_noButton->setTitle(m_otherBtnString);
}

// A null image falls back to the named slice. If that is null as well, setImage leaves the picture
// that is already there.
void MGMessageBox::showIcon(const QPixmap& image, const QString& sliceName)
{
    setImage(image.isNull() ? CheckBoxSlices::mainSlice(sliceName) : image);
}

// ---- parts

void MGMessageBox::setTitle(const QString& title)
{
    windowDidLoad();
    // Null means "not given" and keeps the current title; an empty string is applied and blanks
    // it.
    if (!title.isNull())
        setWindowTitle(title);
}

void MGMessageBox::setImage(const QPixmap& image)
{
    windowDidLoad();
    if (image.isNull())
        return;
    m_image = image;
    // The room is measured now, so a picture is not fitted again if its frame changes later.
    const QSize room = m_imageView->size();
    // Compares sizes in logical units but scales in pixels. An image of 256 x 128 pixels at ratio
    // 2 measures 128 x 64, too wide for 64, so it is scaled into 128 x 128 pixels and becomes 128
    // x 64. Smaller pictures are not enlarged.
    const QSize size = image.deviceIndependentSize().toSize();
    m_imageView->setPixmap(
        size.width() > room.width() || size.height() > room.height()
            ? image.scaled(room * image.devicePixelRatio(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : image);
}

void MGMessageBox::setMessage(const QString& message)
{
    windowDidLoad();
    if (!message.isNull())
        showPlainText(m_messageTextField, message);
}

void MGMessageBox::setAttributedMessage(const NSAttributedString& message)
{
    windowDidLoad();
    showStyledText(m_messageTextField, message);
}

void MGMessageBox::setMessageTextColor(const QColor& color)
{
    windowDidLoad();
    setTextColor(m_messageTextField, color);
}

void MGMessageBox::setNote(const QString& note)
{
    windowDidLoad();
    // With no note the message moves 10 down, since frames are y-up: 104 to 160 becomes 94 to 150,
    // closer to the picture's middle. The shift adds up with repeated calls, so set the note once
    // for each box.
    if (note.isEmpty()) {
        setFrameOf(m_messageTextField, frameOf(m_messageTextField).translated(0, -10));
        return;
    }
    showPlainText(m_noteTextField, note);
}

void MGMessageBox::setAttributeNote(const NSAttributedString& note)
{
    windowDidLoad();
    showStyledText(m_noteTextField, note);
}

void MGMessageBox::setNoteTextColor(const QColor& color)
{
    windowDidLoad();
    setTextColor(m_noteTextField, color);
}

void MGMessageBox::setNoteFont(const QFont& font)
{
    windowDidLoad();
    m_noteTextField->setFont(font);
}

void MGMessageBox::setTip(const QString& tip)
{
    windowDidLoad();
    // The text alone does not bring up the link, which stays hidden until setTipUrl.
    if (!tip.isNull())
        m_urlTextField->setStringValue(tip);
}

void MGMessageBox::setTipUrl(const QString& url)
{
    windowDidLoad();
    // The link takes over the note's place, so the note is hidden even if it has text.
    m_urlTextField->show();
    m_noteTextField->hide();
    m_urlTextField->setUrl(url);
    m_urlTextField->setFont(boxFont(13));
    m_urlTextField->setNormalForegroundColor(QColor::fromRgbF(0.604f, 0.82f, 0.0f));
    m_urlTextField->setUrl(url);
    m_urlTextField->resetAttributedString();
    // Both frames are set outright here. The right edge remains 460 + 120 = 580, which is the edge
    // adjustButtonFrame starts from when a button title is set afterwards.
    setFrameOf(m_noButton, QRectF(270, 20, 180, 32));
    setFrameOf(m_yesButton, QRectF(460, 20, 120, 32));
}

void MGMessageBox::setCheckButtonTitle(const QString& title)
{
    windowDidLoad();
    // Without a title the check box stays hidden, and codeOf then ignores its state.
    if (title.isEmpty())
        return;
    m_noteCheckButton->setText(title);
    m_noteCheckButton->setTextColor(kTextGrey);
    m_noteCheckButton->show();
}

void MGMessageBox::setDefaultButton(const QString& title)
{
    windowDidLoad();
    // Null keeps the YES title from loading and the present frames. A new title changes the width,
    // so the whole row is laid out again.
    if (title.isNull())
        return;
    m_yesButton->setTitle(title);
    adjustButtonFrame();
}

void MGMessageBox::setOtherButton(const QString& title)
{
    windowDidLoad();
    if (title.isNull())
        return;
    m_noButton->setTitle(title);
    adjustButtonFrame();
}

void MGMessageBox::setThreeButton(const QString& title)
{
    windowDidLoad();
    // Empty counts as "no third button" here, unlike in the other two setters, because going on
    // would show a button without a title.
    if (title.isEmpty())
        return;
    m_threeButton->setTitle(title);
    m_threeButton->show();
    adjustButtonFrame();
}

void MGMessageBox::adjustButtonFrame()
{
    // The row is worked out for all three buttons, hidden ones included, so a hidden button keeps
    // its place and the rest do not close the gap.
    const ButtonFrames frames =
        adjustButtonFrames({frameOf(m_yesButton), frameOf(m_noButton), frameOf(m_threeButton)},
                           titleWidth(m_yesButton), titleWidth(m_noButton), titleWidth(m_threeButton));
    setFrameOf(m_yesButton, frames.defaultButton);
    setFrameOf(m_noButton, frames.otherButton);
    setFrameOf(m_threeButton, frames.threeButton);
}

void MGMessageBox::setHiddenNoButton()
{
    windowDidLoad();
    // This also changes what Escape means on a sheet: reject looks at whether this button is
    // hidden and then answers with the default one.
    m_noButton->hide();
}

void MGMessageBox::setHiddenOtherButton()
{
    setHiddenNoButton();
}

void MGMessageBox::setHiddenCloseButton()
{
    // Does not load the window itself. Call windowDidLoad first, or loading will put the close
    // button back for a box that is not a sheet.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
}

// ---- window

void MGMessageBox::setFrameSize(const QSize& size)
{
    windowDidLoad();
    resize(size);
}

void MGMessageBox::setFrameOriginWithParentRect(const QRect& parentRect)
{
    windowDidLoad();
    // A null rectangle, with width and height 0, means "no parent" and centres the box on the main
    // screen's free area. Centring uses the current size, so setFrameSize has to come first.
    if (!parentRect.isNull()) {
        move(originCenteredOn(parentRect, size()));
        return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(originCenteredOn(screen->availableGeometry(), size()));
}

void MGMessageBox::setVerifyFrameSize(const QSizeF& windowSize, const QSizeF& imageSize)
{
    windowDidLoad();
    // The resize has to precede the setFrameOf calls, which flip against the new height.
    resize(windowSize.toSize());
    const VerifyFrames frames = verifyFrames(windowSize, imageSize, frameOf(m_yesButton).size());
    setFrameOf(m_imageView, frames.image);
    setFrameOf(m_messageTextField, frames.message);
    setFrameOf(m_yesButton, frames.defaultButton);
    m_noButton->hide();
}

// Movable by its background.
void MGMessageBox::mousePressEvent(QMouseEvent* event)
{
    // Keeps the distance from the window's corner to the pointer. With the box at (200, 100) and a
    // press at (250, 130) it is (50, 30), so moving the pointer to (300, 150) puts the box at
    // (250, 120). A sheet stores nothing and thus stays in place.
    if (!m_isSheet && event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - pos();
    QDialog::mousePressEvent(event);
}

void MGMessageBox::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragOffset && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void MGMessageBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset.reset();
    QDialog::mouseReleaseEvent(event);
}

// ---- running and ending

qint64 MGMessageBox::runModal()
{
    // Blocks in a local event loop until done() is called, and returns the code given there: 1 to
    // 3 for the buttons, 4 to 6 with the check box ticked, 0 when the box was closed without an
    // answer. Clearing m_hasEnded allows the same box to run again.
    windowDidLoad();
    m_hasEnded = false;
    setWindowModality(Qt::ApplicationModal);
    raise();
    return exec();
}

int MGMessageBox::codeOf(QObject* sender) const
{
    // A sheet does not count the check box, and a sender it does not know counts as the default
    // button.
    if (m_isSheet)
        return sender == m_threeButton ? 3 : sender == m_noButton ? 2 : 1;
    const int code = sender == m_yesButton ? 1 : sender == m_noButton ? 2 : sender == m_threeButton ? 3 : 0;
    // clickButton has already hidden the dialog at this point, so isVisible() would be false for
    // the check box. isHidden() tells whether the check box itself was hidden.
    const bool ticked =
        !m_noteCheckButton->isHidden() && m_noteCheckButton->state() == MGCheckBoxCell::NSOnState;
    // A tick adds 3: the other button gives 2, or 5 with the tick. A 0 is left alone so that it
    // still means "no answer".
    return code != 0 && ticked ? code + 3 : code;
}

void MGMessageBox::clickButton(QObject* sender)
{
    if (m_hasEnded)
        return;
    // Set before hide() and done(), so that a close event or second click arriving meanwhile finds
    // the run ended and does nothing.
    m_hasEnded = true;
    hide();
    const int code = codeOf(sender);
    done(code);
    if (!m_isSheet)
        return;
    // The callback runs while the box still exists, but must not keep the pointer, as deletion
    // follows. deleteLater puts that off until control is back in the event loop, because this
    // code may be running inside a signal of one of the box's own buttons.
    if (m_didEnd)
        m_didEnd(this, code, m_contextInfo);
    deleteLater();
}

void MGMessageBox::clickDefaultButton()
{
    // Ends the run just as a click would, with the check box counted on a modal box.
    clickButton(m_yesButton);
}

void MGMessageBox::windowWillClose()
{
    orderOutAndStopModal();
}

void MGMessageBox::orderOutAndStopModal()
{
    // Widgets may be touched only on their own thread, so a call from another one is queued there
    // and returns before the box has ended. The box must still exist when the call is made.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { orderOutAndStopModal(); }, Qt::QueuedConnection);
        return;
    }
    if (m_hasEnded)
        return;
    m_hasEnded = true;
    hide();
    done(0);
    // A sheet owns itself: ended this way it reports nothing and goes.
    if (m_isSheet)
        deleteLater();
}

void MGMessageBox::reject()
{
    // Escape arrives here. A sheet turns it into an answer, 2 if the other button is shown and 1
    // if not, and its callback hears of it; a modal box ends with 0.
    if (m_isSheet)
        clickButton(m_noButton->isHidden() ? m_yesButton : m_noButton);
    else
        windowWillClose();
}

void MGMessageBox::closeEvent(QCloseEvent* event)
{
    // Closing the window counts as Escape unless a button has already ended the run.
    if (!m_hasEnded)
        reject();
    event->accept();
}

void MGMessageBox::beginSheet(QWidget* parentWindow, DidEndCallback didEnd, void* contextInfo)
{
    // Returns at once, so contextInfo has to stay valid until the callback has run. The parent
    // window also becomes the owner, and destroying it takes the sheet along.
    windowDidLoad();
    m_didEnd = std::move(didEnd);
    m_contextInfo = contextInfo;
    m_hasEnded = false;
    // Changing the parent hides the widget and replaces its window flags, so it has to come before
    // open().
    setParent(parentWindow, Qt::Sheet);
    setWindowModality(Qt::WindowModal);
    open();
}

void MGMessageBox::placeAndTitle(const QRect& parentRect, const QString& title)
{
    setFrameOriginWithParentRect(parentRect);
    setTitle(title);
}

// ---- class operations (modal: the box lives through its run)

qint64 MGMessageBox::message(const QString& message, const QString& title, const QString& question,
                             const QString& defaultButton, const QString& otherButton, const QPixmap& image,
                             const QRect& parentRect)
{
    // QSize() is invalid, which makes the overload below keep the built 600 x 200.
    return MGMessageBox::message(message, title, question, defaultButton, otherButton, image, QSize(),
                                 parentRect);
}

qint64 MGMessageBox::message(const QString& message, const QString& title, const QString& question,
                             const QString& defaultButton, const QString& otherButton, const QPixmap& image,
                             const QSize& frameSize, const QRect& parentRect)
{
    MGMessageBox box;
    // The size goes first because placing centres the box by its current size. A 0 x 0 size counts
    // as valid and would be applied.
    if (frameSize.isValid())
        box.setFrameSize(frameSize);
    box.placeAndTitle(parentRect, title);
    box.setMessage(message);
    box.setNote(question);
    box.setDefaultButton(defaultButton);
    box.setOtherButton(otherButton);
    box.showIcon(image, QStringLiteral("id2-800_"));
    return box.runModal();
}

qint64 MGMessageBox::message(const QString& message, const QString& title, const QString& note,
                             const QString& defaultButton, const QPixmap& image, const QRect& parentRect)
{
    MGMessageBox box;
    box.placeAndTitle(parentRect, title);
    box.setMessage(message);
    box.setNote(note);
    box.setDefaultButton(defaultButton);
    // With a single button the result is 1, or 0 if the box is closed.
    box.setHiddenOtherButton();
    box.showIcon(image, QStringLiteral("id2-800_"));
    return box.runModal();
}

qint64 MGMessageBox::message(const NSAttributedString& message, const QString& title,
                             const QString& defaultButton, const QString& otherButton, bool adjustButtonSize,
                             const QRect& parentRect)
{
    MGMessageBox box;
    // Loading explicitly first keeps the close button hidden, since loading sets the window flags
    // anew. Escape still works and returns 0.
    box.windowDidLoad();
    box.setHiddenCloseButton();
    box.placeAndTitle(parentRect, title);
    box.setAttributedMessage(message);
    box.setDefaultButton(defaultButton);
    if (adjustButtonSize) {
        const QRectF frame = box.frameOf(box.m_yesButton);
        box.setFrameOf(box.m_yesButton, QRectF(frame.x() - 50, frame.y(), 150, frame.height()));
    }
    box.setOtherButton(otherButton);
    box.showIcon(QPixmap(), QStringLiteral("id2-800_"));
    return box.runModal();
}

qint64 MGMessageBox::message(const QString& message, const QString& title, const NSAttributedString& note,
                             const QString& defaultButton, const QString& otherButton,
                             const QRect& parentRect)
{
    MGMessageBox box;
    box.windowDidLoad();
    box.setHiddenCloseButton();
    box.setFrameOriginWithParentRect(parentRect);
    box.setMessage(message);
    box.setTitle(title);
    box.setAttributeNote(note);
    if (!defaultButton.isNull())
        box.setDefaultButton(defaultButton);
    // A null title here removes the second button instead of leaving it with its NO default. No
    // icon is chosen, so the one from loading stays.
    if (!otherButton.isNull())
        box.setOtherButton(otherButton);
    else
        box.setHiddenOtherButton();
    return box.runModal();
}

void MGMessageBox::showHaveTaskmessage(const QRect& parentRect)
{
    // Waits for the user and drops the result. The null note moves the message down by 10.
    message(Host::localizedString(QStringLiteral(
                "Item(s) can't be deleted while transferring. Please wait for a few minutes.")),
            QStringLiteral("Warning!"), QString(), Host::localizedString(QStringLiteral("OK")), QPixmap(),
            parentRect);
}

qint64 MGMessageBox::question(const QString& question, const QString& title, const QString& defaultButton,
                              const QString& otherButton, const QPixmap& image, const QRect& parentRect)
{
    MGMessageBox box;
    box.placeAndTitle(parentRect, title);
    box.setMessage(question);
    box.setDefaultButton(defaultButton);
    box.setOtherButton(otherButton);
    // Passed for its side effect: an empty note moves the message down beside the picture.
    box.setNote(QString());
    box.showIcon(image, QStringLiteral("id2-806_"));
    return box.runModal();
}

qint64 MGMessageBox::question(const QString& question, const QString& title, const QString& note,
                              const QString& noteUrl, const QString& defaultButton,
                              const QString& otherButton, const QPixmap& image, const QRect& parentRect)
{
    MGMessageBox box;
    // Parts keep their distance from the bottom, so the extra 20 appears at the top: the message
    // starts 60 below the upper edge instead of 40.
    box.setFrameSize(QSize(600, 220));
    box.placeAndTitle(parentRect, title);
    box.setMessage(question);
    box.setTip(note);
    box.setTipUrl(noteUrl);
    box.setDefaultButton(defaultButton);
    box.setOtherButton(otherButton);
    box.showIcon(image, QStringLiteral("MessageBox_Qustion"));
    return box.runModal();
}

qint64 MGMessageBox::question(const QString& question, const QString& title, const QString& note,
                              const QString& noteUrl, const QSize& frameSize, const QString& defaultButton,
                              const QPixmap& image, const QRect& parentRect)
{
    MGMessageBox box;
    // The size is applied as given, without the check that the message operation makes, so pass a
    // usable one.
    box.setFrameSize(frameSize);
    box.placeAndTitle(parentRect, title);
    box.setMessage(question);
    box.setTip(note);
    box.setTipUrl(noteUrl);
    box.setDefaultButton(defaultButton);
    box.setHiddenOtherButton();
    box.showIcon(image, QStringLiteral("MessageBox_Qustion"));
    return box.runModal();
}

qint64 MGMessageBox::questionThreeButton(const QString& question, const QString& title, const QString& note,
                                         const QString& defaultButton, const QString& otherButton,
                                         const QString& threeButton, const QPixmap& image,
                                         const QRect& parentRect)
{
    MGMessageBox box;
    box.placeAndTitle(parentRect, title);
    box.setMessage(question);
    box.setNote(note);
    box.setDefaultButton(defaultButton);
    box.setOtherButton(otherButton);
    // An empty title leaves the third button hidden, and the box then offers two answers.
    box.setThreeButton(threeButton);
    box.showIcon(image, QStringLiteral("MessageBox_Qustion"));
    return box.runModal();
}

qint64 MGMessageBox::questionNoAskCheck(const QString& question, const QString& title,
                                        const QString& noAskCheckTitle, const QString& defaultButton,
                                        const QString& otherButton, const QPixmap& image,
                                        const QRect& parentRect)
{
    // The null third title leaves that button hidden, so the results are 1 or 2, 4 or 5 with the
    // tick, and 0 for a closed box.
    return questionNoAskCheck(question, title, noAskCheckTitle, defaultButton, otherButton, QString(), image,
                              parentRect);
}

qint64 MGMessageBox::questionNoAskCheck(const QString& question, const QString& title,
                                        const QString& noAskCheckTitle, const QString& defaultButton,
                                        const QString& otherButton, const QString& threeButton,
                                        const QPixmap& image, const QRect& parentRect)
{
    MGMessageBox box;
    box.placeAndTitle(parentRect, title);
    box.setMessage(question);
    // The caller reads the tick from the result: above 3 it was set, and subtracting 3 gives the
    // button. Closing the box returns 0 whether or not it was ticked.
    box.setCheckButtonTitle(noAskCheckTitle);
    box.setDefaultButton(defaultButton);
    box.setOtherButton(otherButton);
    if (!threeButton.isNull())
        box.setThreeButton(threeButton);
    box.showIcon(image, QStringLiteral("MessageBox_Qustion"));
    return box.runModal();
}

qint64 MGMessageBox::warning(const QString& warning, const QString& title, const QString& note,
                             const QString& defaultButton, const QPixmap& image, const QRect& parentRect)
{
    MGMessageBox box;
    box.placeAndTitle(parentRect, title);
    box.setMessage(warning);
    box.setNote(note);
    box.setDefaultButton(defaultButton);
    box.setHiddenOtherButton();
    box.showIcon(image, QStringLiteral("id2-804_"));
    return box.runModal();
}

// ---- sheet class operations (the box owns itself)

MGMessageBox* MGMessageBox::makeSheet(const QSize& frameSize, const QString& message)
{
    auto* box = new MGMessageBox;
    // Has to be the first call, before anything loads the window. The box has no parent yet; it is
    // freed after a click or a close, once showSheet has started it.
    box->setBeginSheetMode();
    // Widths up to 100 mean "no size given", as with QSize(), whose width is -1; the box then
    // stays 600 x 200.
    if (frameSize.width() > 100)
        box->setFrameSize(frameSize);
    else
        box->windowDidLoad();
    box->setMessage(message);
    return box;
}

qint64 MGMessageBox::showSheet(const QPixmap& image, QWidget* parentWindow, DidEndCallback didEnd,
                               void* contextInfo)
{
    showIcon(image, QStringLiteral("MessageBox_Warning"));
    beginSheet(parentWindow, std::move(didEnd), contextInfo);
    // The 0 is no answer, because the sheet has only just opened. The answer goes to didEnd, and
    // the sheet operations that pass none do not learn which button was clicked.
    return 0;
}

qint64 MGMessageBox::beginSheetMessage(const QString& message, const QString& defaultButton,
                                       const QPixmap& image, const QSize& frameSize, QWidget* parentWindow)
{
    MGMessageBox* box = makeSheet(frameSize, message);
    box->setDefaultButton(defaultButton);
    box->setHiddenOtherButton();
    return box->showSheet(image, parentWindow);
}

qint64 MGMessageBox::beginSheetMessage(const QString& message, const QString& defaultButton,
                                       const QString& otherButton, const QPixmap& image,
                                       const QSize& frameSize, QWidget* parentWindow)
{
    MGMessageBox* box = makeSheet(frameSize, message);
    box->setDefaultButton(defaultButton);
    box->setOtherButton(otherButton);
    return box->showSheet(image, parentWindow);
}

qint64 MGMessageBox::beginSheetMessage(const QString& message, const QString& note, const QString& noteUrl,
                                       const QString& defaultButton, const QPixmap& image,
                                       const QSize& frameSize, QWidget* parentWindow)
{
    MGMessageBox* box = makeSheet(frameSize, message);
    // The link hides the note field, so the note text is shown as the link's title instead.
    box->setTip(note);
    box->setTipUrl(noteUrl);
    box->setDefaultButton(defaultButton);
    box->setHiddenOtherButton();
    return box->showSheet(image, parentWindow);
}

qint64 MGMessageBox::beginSheetMessage(const QString& message, const QString& note,
                                       const QString& defaultButton, const QString& otherButton,
                                       const QString& threeButton, const QPixmap& image,
                                       const QSize& frameSize, DidEndCallback didEnd, void* contextInfo,
                                       QWidget* parentWindow)
{
    // After showSheet the box belongs to itself and its parent window, so nothing here may keep or
    // delete the pointer.
    MGMessageBox* box = makeSheet(frameSize, message);
    box->setNote(note);
    box->setDefaultButton(defaultButton);
    box->setOtherButton(otherButton);
    box->setThreeButton(threeButton);
    return box->showSheet(image, parentWindow, std::move(didEnd), contextInfo);
}
