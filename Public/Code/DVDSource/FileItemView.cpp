/*
 * Shows one media node as a row of a FileTableView: picture, name and time lines, an edit button,
 * a group triangle and a badge for unavailable media. loadData fills the child widgets from the
 * node and reads the group flag, so both are set before it runs. Child frames are kept in one map,
 * which placeSubviews turns into widget geometry and resizeEvent adjusts. Clicks and drags are
 * passed to the parent list, while edit and expand requests go out as notifications.
 */
#include "BrennowCode/FileItemView.h"

#include "BrennowCode/FileTableView.h"
#include "BrennowCode/ToolFunction.h"
#include "Foundation/ShellLook.h"

#include "Foundation/UIManager.h"

#include "Host/Geometry.h"
#include "Host/NotificationCenter.h"
#include "Host/StringFormat.h"

#include <QAccessible>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// The two notifications carry different objects: FileEdit is posted with the media node,
// GroupExpand with the row widget itself. An observer has to cast accordingly.
const QString FileItemView::FileItemViewFileWillEditNotification = QStringLiteral("FileEdit");
const QString FileItemView::FileItemViewGroupWillExpandNotification = QStringLiteral("GroupExpand");

namespace {

// Light row ground carrying black text; the selected rows' border.
const QColor& kRowGround = ShellLook::lightGrey;
const QColor& kRowBorder = ShellLook::signalRed;
// Text of a title whose media is unavailable: dimmed, still readable on the
// light ground.
const QColor kUnavailableText(104, 104, 108);
const QColor& kWarningCoral = ShellLook::coral;
constexpr int kPictureSide = 256; // thumbnails are shown 60 x 42 at most

// The edit button: a slice, its alternate while pressed or on.
class SliceButton : public QAbstractButton
{
public:
    SliceButton(const QString& normal, const QString& alternate, QWidget* parent)
        : QAbstractButton(parent), m_normal(normal), m_alternate(alternate)
    {
        setCheckable(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The slice is looked up at each paint, so a press or a change of the checked state needs
        // only a repaint. It is stretched to the button's rectangle whatever its own size.
        const QPixmap slice = UIManager::sliceNamedInMain(isDown() || isChecked() ? m_alternate : m_normal);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), slice);
    }

private:
    QString m_normal;
    QString m_alternate;
};

// The group's disclosure triangle: right when collapsed, down when expanded.
class DisclosureButton : public QAbstractButton
{
public:
    explicit DisclosureButton(QWidget* parent) : QAbstractButton(parent) { setCheckable(true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // For the 13 x 13 button the row lays out, this leaves a square from 2.5 to 10.5.
        // Expanded, the corners are (2.5, 4.1), (10.5, 4.1) and (6.5, 9.7); collapsed, they are
        // (4.1, 2.5), (9.7, 6.5) and (4.1, 10.5).
        const QRectF r = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
        QPainterPath path;
        if (isChecked()) {
            path.moveTo(r.left(), r.top() + r.height() * 0.2);
            path.lineTo(r.right(), r.top() + r.height() * 0.2);
            path.lineTo(r.center().x(), r.bottom() - r.height() * 0.1);
        } else {
            path.moveTo(r.left() + r.width() * 0.2, r.top());
            path.lineTo(r.right() - r.width() * 0.1, r.center().y());
            path.lineTo(r.left() + r.width() * 0.2, r.bottom());
        }
        path.closeSubpath();
        painter.fillPath(path, isDown() ? QColor(20, 20, 22) : QColor(70, 70, 74));
    }
};

// The name and time lines, drawn from the top; the lines close up when the
// font's line height would push the last one out of the field.
class InfoLabel : public QLabel
{
public:
    explicit InfoLabel(QWidget* parent) : QLabel(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QStringList lines = text().split(QLatin1Char('\n'));
        const QFontMetricsF metrics(font());
        // With a 40 high field and a line spacing of 15, two lines keep 15, as 40 / 2 = 20 is
        // larger. Three lines get 40 / 3 = 13.3 and start at 0, 13.3 and 26.7. The font is not
        // shrunk, so tight lines may overlap slightly.
        const double step =
            std::min(metrics.lineSpacing(), height() / double(std::max<qsizetype>(1, lines.size())));
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(QRectF(0, i * step, width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                             lines[i]);
    }
};

// A warning triangle with its mark drawn in lines, over an unavailable
// title's picture.
class UnavailableBadge : public QWidget
{
public:
    explicit UnavailableBadge(QWidget* parent) : QWidget(parent)
    {
        // The badge lies over the picture, so without this it would take presses meant for the
        // row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // In a 16 x 16 badge this gives a square from 1 to 15, which leaves room for the outline.
        // The mark's stroke then runs from y 6.3 to 10.2 and its dot sits at 12.8, where the round
        // cap turns a single point into a visible spot.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath triangle;
        triangle.moveTo(r.center().x(), r.top());
        triangle.lineTo(r.right(), r.bottom());
        triangle.lineTo(r.left(), r.bottom());
        triangle.closeSubpath();
        painter.setPen(QPen(ShellLook::groundGrey, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(kWarningCoral);
        painter.drawPath(triangle);
        QPen mark(Qt::white, 2, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(mark);
        const double x = r.center().x();
        painter.drawLine(QPointF(x, r.top() + r.height() * 0.38), QPointF(x, r.top() + r.height() * 0.66));
        painter.drawPoint(QPointF(x, r.top() + r.height() * 0.84));
    }
};

} // namespace

// ---- ThumbnailView ---------------------------------------------------------

ThumbnailView::ThumbnailView(QWidget* parent) : QWidget(parent)
{}

void ThumbnailView::setImage(const QPixmap& image)
{
    m_image = image;
    update();
}

void ThumbnailView::setScalesToFill(bool fill)
{
    m_fill = fill;
    update();
}

// Fill mode stretches the picture to the widget and ignores its proportions. Otherwise the picture
// is only ever shrunk, then centred: in a 60 x 42 box a 120 x 60 picture becomes 60 x 30 at (0,
// 6), while a 32 x 32 one keeps its size at (14, 5). A null image paints nothing.
void ThumbnailView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF box = size();
    if (m_fill) {
        painter.drawPixmap(rect(), m_image);
        return;
    }
    QSizeF picture = m_image.deviceIndependentSize();
    if (picture.width() > box.width() || picture.height() > box.height())
        picture = picture.scaled(box, Qt::KeepAspectRatio);
    const QRectF target((box.width() - picture.width()) / 2, (box.height() - picture.height()) / 2,
                        picture.width(), picture.height());
    // The target is in device-independent units but the source rectangle is in the pixmap's own
    // pixels, hence size() here and deviceIndependentSize() above. Mixing them up would crop or
    // misplace high-density pictures.
    painter.drawPixmap(target, m_image, QRectF(QPointF(0, 0), m_image.size()));
}

// ---- FileItemView ------------------------------------------------------------

FileItemView::FileItemView(const QRectF& frame, QWidget* parent) : QWidget(parent), m_frame(frame)
{
    setAcceptDrops(true);
    // Qt no longer clears the background before painting, so paintEvent must cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Creation order is stacking order: the border comes first so that the picture lies on top of
    // it.
    m_borderedImgv = new ThumbnailView(this);
    m_imgvThumbnail = new ThumbnailView(this);
    m_btnExpand = new DisclosureButton(this);
    m_btnExpand->setObjectName(QStringLiteral("btnExpand"));
    m_btnExpand->setAccessibleName(tr("Expand"));
    m_btnExpand->hide();
    connect(m_btnExpand, &QAbstractButton::clicked, this, [this] { expandGroup(); });
    m_btnEdit = new SliceButton(QStringLiteral("id2-56_"), QStringLiteral("id2-58_"), this);
    m_btnEdit->setObjectName(QStringLiteral("btnEdit"));
    m_btnEdit->setAccessibleName(tr("Edit"));
    m_btnEdit->setToolTip(tr("Edit"));
    // The row takes the press itself (the edit first, then the click rules);
    // the keyboard still presses the button.
    m_btnEdit->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_btnEdit->hide();
    connect(m_btnEdit, &QAbstractButton::clicked, this, [this] { editFile(); });
    m_edtInfo = new InfoLabel(this);
    m_edtInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_edtInfo->font();
    font.setPixelSize(11);
    m_edtInfo->setFont(font);
    QPalette palette = m_edtInfo->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    m_edtInfo->setPalette(palette);
    m_unavailableBadge = new UnavailableBadge(this);
    m_unavailableBadge->setObjectName(QStringLiteral("unavailableBadge"));
    m_unavailableBadge->hide();

    // The text frame below is meant for this width. resizeEvent measures growth against it, so it
    // has to be set before the first resize arrives.
    m_layoutSize = frame.size();
    m_subviewFrames.insert(m_borderedImgv, QRectF(20, 2, 64, 46));
    m_subviewFrames.insert(m_imgvThumbnail, QRectF(22, 4, 60, 42));
    m_subviewFrames.insert(m_btnEdit, QRectF(50, 5, 16, 16));
    m_subviewFrames.insert(m_btnExpand, QRectF(5, 18, 13, 13));
    m_subviewFrames.insert(m_edtInfo, QRectF(90, 5, 100, 40));
    m_subviewFrames.insert(m_unavailableBadge, QRectF(68, 3, 16, 16));
    setFrame(frame);
    // Qt holds back the resize event of a widget that is not yet shown, so the children are placed
    // here explicitly.
    placeSubviews();
}

FileItemView::~FileItemView() = default;

// The geometry is worked out from the parent's height at the time of the call, and nothing here
// repeats it when the parent is resized. Without a parent, the frame's own far edge stands in for
// that height.
void FileItemView::setFrame(const QRectF& frame)
{
    m_frame = frame;
    const double height = parentWidget() ? parentWidget()->height() : frame.y() + frame.height();
    setGeometry(Host::flipRect(frame, height).toRect());
}

// Replaces the stored frame, so it outlasts later layouts, whereas a direct setGeometry on the
// child would be undone by the next placeSubviews. Null and widgets that are not direct children
// are ignored.
void FileItemView::setSubviewFrame(QWidget* subview, const QRectF& frame)
{
    if (!subview || subview->parentWidget() != this)
        return;
    m_subviewFrames.insert(subview, frame);
    placeSubviews();
}

void FileItemView::placeSubviews()
{
    for (auto it = m_subviewFrames.cbegin(); it != m_subviewFrames.cend(); ++it)
        it.key()->setGeometry(Host::flipRect(it.value(), height()).toRect());
    // The lines are cut to the label's width, which may just have changed.
    applyInfoText();
}

void FileItemView::resizeEvent(QResizeEvent*)
{
    // The text grows and shrinks with the row, sharing the change with its
    // right margin.
    const double delta = width() - m_layoutSize.width();
    if (delta != 0) {
        QRectF text = m_subviewFrames.value(m_edtInfo);
        const double margin = std::max(0.0, m_layoutSize.width() - text.right());
        // Growth is split in proportion to the text width and its right margin. In a 200 wide row
        // the text spans 90 to 190, leaving a margin of 10; growing by 22 adds 22 * 100 / 110 =
        // 20, so the text becomes 120 wide and the margin 12. The test below avoids dividing by
        // zero when both are gone.
        const double flexible = text.width() + margin;
        if (flexible > 0)
            text.setWidth(std::max(0.0, text.width() + delta * text.width() / flexible));
        m_subviewFrames.insert(m_edtInfo, text);
    }
    // Set only after the difference has been used, so that the next resize measures from this
    // size.
    m_layoutSize = size();
    placeSubviews();
}

void FileItemView::setIStateMode_(qint32 state)
{
    const bool wasSelected = isSelected();
    m_stateMode = state;
    updateEditButton();
    update();
    // Assistive tools are told only when selection really changes, not on a switch between two
    // states that both count as selected or both do not.
    if (wasSelected != isSelected() && QAccessible::isActive()) {
        QAccessible::State changed;
        // This marks which state changed, not its new value, so it is true for deselection as
        // well.
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void FileItemView::setBGroup_(bool group)
{
    m_group = group;
    m_btnExpand->setVisible(group);
    updateEditButton();
}

void FileItemView::setBExpanded_(bool expanded)
{
    m_expanded = expanded;
    // setChecked does not emit clicked, so setting the state from code neither calls expandGroup
    // nor posts a notification.
    m_btnExpand->setChecked(expanded);
}

void FileItemView::setIsNeedEdit_(bool needEdit)
{
    m_needEdit = needEdit;
    updateEditButton();
}

// The button shows only when four conditions hold together: state 2, not a group, editing wanted,
// and media available. A setter that changes one of these has to call this again.
void FileItemView::updateEditButton()
{
    const bool unavailable = m_fileItem && m_fileItem->isUnavailable();
    m_btnEdit->setVisible(m_stateMode == 2 && !m_group && m_needEdit && !unavailable);
}

FileTableView* FileItemView::listView() const
{
    // Gives null when the parent is not a FileTableView, so callers test the result before using
    // it.
    return qobject_cast<FileTableView*>(parentWidget());
}

double FileItemView::defaultLengthByFileItem(const MediaNodeRef& node)
{
    if (!node)
        return 0;
    if (node->iFlag_() == MediaNode::KindVideo)
        return node->fileLenght();
    return ToolFunction::slideLength(node->arrSlide());
}

// The list's controller has the first say on a length; the default calculation serves only when
// there is no list or no controller.
double FileItemView::lengthOf(const MediaNodeRef& node) const
{
    const FileTableView* list = listView();
    if (list && list->fatherViewController())
        return list->fatherViewController()->lengthByFileItem(node);
    return defaultLengthByFileItem(node);
}

void FileItemView::loadData()
{
    const MediaNodeRef node = m_fileItem;
    if (!node)
        return;
    // A group is never marked unavailable itself, whatever its node reports.
    const bool unavailable = !m_group && node->isUnavailable();
    m_unavailableBadge->setVisible(unavailable);
    m_unavailableBadge->raise();
    setToolTip(unavailable ? node->unavailableReason() : QString());
    setAccessibleDescription(unavailable ? node->unavailableReason() : QString());
    QPalette palette = m_edtInfo->palette();
    palette.setColor(QPalette::WindowText, unavailable ? kUnavailableText : QColor(Qt::black));
    m_edtInfo->setPalette(palette);
    updateEditButton();
    if (m_group) {
        m_borderedImgv->hide();
        m_imgvThumbnail->setScalesToFill(false);
        m_imgvThumbnail->setImage(
            UIManager::sliceNamed(QStringLiteral("mac-project-25_"), QStringLiteral("Project")));
        qint64 seconds = 0;
        const Host::Array children = node->childrenMedias();
        // Each child's length is cut to whole seconds before it is added, so two children of 1.9
        // seconds make 2, not 3.
        for (int i = 0; i < children.count(); ++i)
            seconds += qint64(lengthOf(children.objectAt<MediaNode>(i)));
        // The leading line break leaves the name line empty and puts the time on the second line.
        m_infoText =
            Host::stringWithFormat(QStringLiteral("\n%@"), ToolFunction::timeFormat(qint32(seconds)));
    } else if (node->iFlag_() == MediaNode::KindVideo) {
        m_borderedImgv->show();
        m_borderedImgv->setImage(UIManager::sliceNamedInMain(QStringLiteral("id2-400_")));
        setSubviewFrame(m_imgvThumbnail, QRectF(22, 5, 60, 40));
        m_imgvThumbnail->setScalesToFill(true);
        refreshThumbnail();
        // Both values go in through one arg call, so a file name that itself contains "%2" is not
        // filled in a second time. The reason takes the place of the running time.
        if (unavailable)
            m_infoText = QStringLiteral("%1\n%2").arg(QFileInfo(node->filePath()).completeBaseName(),
                                                      node->unavailableReason());
        else
            m_infoText = Host::stringWithFormat(QStringLiteral("%@\n%@"), node->fileName(),
                                                ToolFunction::timeFormat(qint32(lengthOf(node))));
    } else if (node->iFlag_() == MediaNode::KindSlideshow) {
        m_borderedImgv->show();
        m_borderedImgv->setImage(UIManager::sliceNamedInMain(QStringLiteral("id2-398_")));
        setSubviewFrame(m_imgvThumbnail, QRectF(22, 8, 56, 38));
        m_imgvThumbnail->setScalesToFill(true);
        m_imgvThumbnail->setImage(QPixmap::fromImage(node->imgCover_()));
        m_infoText = Host::stringWithFormat(
            QStringLiteral("%@\n%@\n%@"), node->strSlideName_(),
            Host::stringWithFormat(QStringLiteral("%ld pics"), qint64(node->arrSlide().count())),
            ToolFunction::timeFormat(qint32(lengthOf(node))));
    }
    // setSubviewFrame above has already laid out the label with the previous text, so the new text
    // must be applied once more here.
    applyInfoText();
}

// Builds the spoken description of the row. The group test comes first, so a group is described by
// its child count whatever kind its node has; an unavailable video is given no length.
QString FileItemView::accessibleRowName() const
{
    const MediaNodeRef node = m_fileItem;
    if (!node)
        return {};
    const QString length = ToolFunction::timeFormat(qint32(lengthOf(node)));
    if (m_group)
        return tr("group of %1 videos, %2").arg(node->childrenMedias().count()).arg(length);
    if (node->iFlag_() == MediaNode::KindSlideshow) {
        const int pictures = int(node->arrSlide().count());
        const QString kind =
            pictures == 1 ? tr("slideshow of 1 picture") : tr("slideshow of %1 pictures").arg(pictures);
        return QStringLiteral("%1, %2, %3").arg(node->strSlideName_(), kind, length);
    }
    if (node->isUnavailable())
        return tr("%1, video, unavailable").arg(QFileInfo(node->filePath()).completeBaseName());
    return tr("%1, video, %2").arg(node->fileName(), length);
}

void FileItemView::applyInfoText()
{
    // Each line is cut in the middle to the field's width.
    const QFontMetrics metrics(m_edtInfo->font());
    // Starts from the full text in m_infoText rather than from the label, so characters cut in a
    // narrow row come back when it widens.
    QStringList lines = m_infoText.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideMiddle, m_edtInfo->width());
    m_edtInfo->setText(lines.join(QLatin1Char('\n')));
}

// Falls back to a stock slice when there is no node, no path, no such file, or the picture cannot
// be loaded, so an old thumbnail never stays behind.
void FileItemView::refreshThumbnail()
{
    const QString path = m_fileItem ? m_fileItem->videoThunbailPath() : QString();
    QImage picture;
    if (!path.isEmpty() && QFileInfo(path).isFile())
        picture = ToolFunction::loadLimitedImage(path, kPictureSide);
    if (!picture.isNull())
        m_imgvThumbnail->setImage(QPixmap::fromImage(picture));
    else
        m_imgvThumbnail->setImage(
            UIManager::sliceNamed(QStringLiteral("mac-project-28_"), QStringLiteral("Project")));
}

void FileItemView::editFile()
{
    Host::NotificationCenter::defaultCenter().post(FileItemViewFileWillEditNotification, m_fileItem.get());
}

void FileItemView::expandGroup()
{
    // A click has already toggled the checkable button, and this sets it from m_expanded, which
    // keeps the two in step. It also precedes the post, so observers find the new state on the
    // row.
    setBExpanded_(!m_expanded);
    Host::NotificationCenter::defaultCenter().post(FileItemViewGroupWillExpandNotification, this);
}

void FileItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kRowGround);
    if (m_stateMode == 1 || m_stateMode == 2) {
        painter.setPen(QPen(kRowBorder, 1));
        // The half-unit inset centres the 1 wide pen on the outermost pixels; on the bare
        // rectangle, half of the line would fall outside the row and be clipped.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void FileItemView::mousePressEvent(QMouseEvent* event)
{
    if (!rect().contains(event->position().toPoint()))
        return;
    if (event->button() != Qt::LeftButton) {
        // The base handler ignores the event, so Qt offers it to the parent list.
        QWidget::mousePressEvent(event);
        return;
    }
    // The button lets the mouse through, so the row does the hit test itself, and a hidden button
    // must not react. The press then goes on to the list, so it counts as an ordinary click too.
    if (m_btnEdit->isVisibleTo(this) && m_btnEdit->geometry().contains(event->position().toPoint()))
        editFile();
    if (FileTableView* list = listView()) {
        list->m_mouseDownOnMain = false;
        // Stored in the list's coordinates, since the row's own would differ from row to row.
        list->m_pressPoint = mapTo(list, event->position().toPoint());
        list->clickItemView(this, event->modifiers(), 1);
    }
}

// Qt sends this in place of the second press, so the list sees a count of 1 and then 2, and the
// edit request is not posted again.
void FileItemView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (FileTableView* list = listView())
        list->clickItemView(this, event->modifiers(), 2);
}

void FileItemView::mouseMoveEvent(QMouseEvent* event)
{
    if (FileTableView* list = listView())
        list->mouseDragged(event);
}

// A drop onto a row is the list view's drop: the events are handed on in
// the list's coordinates.
void FileItemView::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends move events only after the enter event is accepted, so entry is always allowed and
    // dragMoveEvent makes the real decision.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FileItemView::dragMoveEvent(QDragMoveEvent* event)
{
    FileTableView* list = listView();
    if (!list) {
        event->ignore();
        return;
    }
    QDragMoveEvent moved(mapTo(list, event->position().toPoint()), event->possibleActions(),
                         event->mimeData(), event->buttons(), event->modifiers());
    list->updateDrop(&moved);
    // The list answered on the copy, so its action and acceptance are carried back to the event Qt
    // is waiting on; otherwise the decision would be lost.
    event->setDropAction(moved.dropAction());
    event->setAccepted(moved.isAccepted());
}

void FileItemView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // Leaving the list over a row leaves no mark behind; entering the
    // list's own ground or another row places it again.
    if (FileTableView* list = listView())
        list->hideCaret();
    event->accept();
}

void FileItemView::dropEvent(QDropEvent* event)
{
    FileTableView* list = listView();
    if (!list) {
        event->ignore();
        return;
    }
    QDropEvent dropped(mapTo(list, event->position().toPoint()), event->possibleActions(), event->mimeData(),
                       event->buttons(), event->modifiers());
    list->applyDrop(&dropped, event->source());
    // As with moves, the outcome has to return to the original event, from which the drag's source
    // learns what was done.
    event->setDropAction(dropped.dropAction());
    event->setAccepted(dropped.isAccepted());
}
