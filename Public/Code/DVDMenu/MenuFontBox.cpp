/*
 * Lays out one row of text controls: family and size pull-downs, bold, italic and underline
 * switches, a colour button and a default button. The controls themselves hold the state, except
 * the colour, which lives in m_color; showAttributes loads a text's look into them and
 * composedAttributes reads it back. User edits leave as signals without a payload, apart from
 * colorChanged, so a listener asks the box for the current values. The colour dialog is shared by
 * the whole process through two static guarded pointers, and the box that opened it last gets its
 * changes.
 */
#include "BrennowCode/MenuFontBox.h"

#include "Foundation/MGHoverButton.h"
#include "Foundation/MGPullDownButton.h"
#include "Foundation/ShellLook.h"
#include "Foundation/StyledMenu.h"
#include "Foundation/UIManager.h"

#include "Host/LocalizedString.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int kFontBoxControlHeight = 28;

// Returned by reference so that openColorPanel can fill it. The QPointer turns null by itself once
// the dialog is deleted, so callers test it before each use.
QPointer<QColorDialog>& fontBoxColorDialog()
{
    static QPointer<QColorDialog> dialog;
    return dialog;
}

// The box that opened the shared dialog last: only it follows the colour.
QPointer<MenuFontBox>& fontBoxColorOwner()
{
    static QPointer<MenuFontBox> owner;
    return owner;
}

// Both slices go into one icon, under its Off and On states, and the checkable button picks
// between them by itself. The tip is also the accessible name, because the button shows no text.
QToolButton* makeFontStyleSwitch(QWidget* parent, const QString& name, const QString& offSlice,
                                 const QString& onSlice, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::StrongFocus);
    QIcon icon;
    icon.addPixmap(UIManager::sliceNamedInMain(offSlice), QIcon::Normal, QIcon::Off);
    icon.addPixmap(UIManager::sliceNamedInMain(onSlice), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(kFontBoxControlHeight, kFontBoxControlHeight);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

} // namespace

// Each title is shown in the menu and later parsed by pointSize(), so it has to be a plain
// integer. The list is built on the first call and stays valid for the life of the process.
const QStringList& MenuFontBox::sizeTitles()
{
    static const QStringList titles = {
        QStringLiteral("8"),  QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
        QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("22"),
        QStringLiteral("24"), QStringLiteral("26"), QStringLiteral("28"), QStringLiteral("30"),
        QStringLiteral("32"), QStringLiteral("34"), QStringLiteral("36"), QStringLiteral("40"),
        QStringLiteral("44"), QStringLiteral("48"), QStringLiteral("64"), QStringLiteral("72"),
        QStringLiteral("96"), QStringLiteral("144")};
    return titles;
}

MenuFontBox::MenuFontBox(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fontBox"));
    setAccessibleName(Host::localizedString(QStringLiteral("Font")));
    setAutoFillBackground(false);
    // One call fills all the places: %1 is the panel grey, %2 the raised grey, used for both the
    // border and the hover fill, and %3 the accent of the focus ring.
    setStyleSheet(
        QStringLiteral("MenuFontBox { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       "QToolButton { background: transparent; border: none; border-radius: 4px; }"
                       "QToolButton:hover { background: %2; }"
                       "QToolButton:focus { border: 2px solid %3; }")
            .arg(ShellLook::panelGrey.name(), ShellLook::raisedGrey.name(), ShellLook::accent.name()));

    m_families = new MGPullDownButton(this);
    m_families->setObjectName(QStringLiteral("fontFamilyList"));
    m_families->cell().setPJButtonCellStyle(0);
    m_families->setFixedSize(168, kFontBoxControlHeight);
    m_families->setToolTip(Host::localizedString(QStringLiteral("Font family")));
    m_families->setAccessibleName(m_families->toolTip());
    m_families->setFocusPolicy(Qt::StrongFocus);

    m_sizes = new MGPullDownButton(this);
    m_sizes->setObjectName(QStringLiteral("fontSizeList"));
    m_sizes->cell().setPJButtonCellStyle(0);
    m_sizes->setFixedSize(64, kFontBoxControlHeight);
    m_sizes->setToolTip(Host::localizedString(QStringLiteral("Font size")));
    m_sizes->setAccessibleName(m_sizes->toolTip());
    m_sizes->setFocusPolicy(Qt::StrongFocus);
    auto sizes = std::make_shared<StyledMenu>();
    for (const QString& title : sizeTitles()) {
        auto item = StyledMenuItem::itemWithTitle(title);
        // The signal carries no size; by then the listener can read it from pointSize() or
        // composedAttributes().
        item->setAction([this](StyledMenuItem&) { emit fontChanged(); }, this);
        sizes->addItem(item);
    }
    m_sizes->setStyledMenu(sizes);
    m_sizes->selectItemWithTitle(QStringLiteral("36"));

    m_bold = makeFontStyleSwitch(this, QStringLiteral("fontBold"), QStringLiteral("id2-411_"),
                                 QStringLiteral("id2-413_"), Host::localizedString(QStringLiteral("Bold")));
    m_italic =
        makeFontStyleSwitch(this, QStringLiteral("fontItalic"), QStringLiteral("id2-429_"),
                            QStringLiteral("id2-431_"), Host::localizedString(QStringLiteral("Italic")));
    m_underline =
        makeFontStyleSwitch(this, QStringLiteral("fontUnderline"), QStringLiteral("id2-441_"),
                            QStringLiteral("id2-443_"), Host::localizedString(QStringLiteral("Underline")));
    // Bold and italic change the field's font at once; underline shows when
    // the edit is written back.
    connect(m_bold, &QToolButton::toggled, this, [this] { emit fontChanged(); });
    connect(m_italic, &QToolButton::toggled, this, [this] { emit fontChanged(); });

    m_colorButton = new QToolButton(this);
    m_colorButton->setObjectName(QStringLiteral("fontColor"));
    m_colorButton->setFixedSize(kFontBoxControlHeight, kFontBoxControlHeight);
    m_colorButton->setIconSize(QSize(18, 18));
    m_colorButton->setFocusPolicy(Qt::StrongFocus);
    m_colorButton->setToolTip(Host::localizedString(QStringLiteral("Text colour")));
    m_colorButton->setAccessibleName(m_colorButton->toolTip());
    connect(m_colorButton, &QToolButton::clicked, this, &MenuFontBox::openColorPanel);
    // Draws into m_colorButton, so it can't run before that button exists.
    paintColorSwatch();

    m_default = new MGHoverButton(this);
    m_default->setObjectName(QStringLiteral("fontDefault"));
    m_default->setPJButtonStyle(0);
    m_default->setTitle(Host::localizedString(QStringLiteral("Default")));
    m_default->setAccessibleName(m_default->title());
    m_default->setFixedSize(72, kFontBoxControlHeight);
    m_default->setFocusPolicy(Qt::StrongFocus);
    connect(m_default, &QPushButton::clicked, this, &MenuFontBox::defaultRequested);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    // The order here is the order on screen, and the setTabOrder calls below repeat it; a control
    // added or moved needs both changed.
    for (QWidget* control : std::initializer_list<QWidget*>{m_families, m_sizes, m_bold, m_italic,
                                                            m_underline, m_colorButton, m_default})
        row->addWidget(control);
    setTabOrder(m_families, m_sizes);
    setTabOrder(m_sizes, m_bold);
    setTabOrder(m_bold, m_italic);
    setTabOrder(m_italic, m_underline);
    setTabOrder(m_underline, m_colorButton);
    setTabOrder(m_colorButton, m_default);

    refreshFontlist();
    // The controls have fixed sizes, so the row's size is known: 416 for the controls, 24 for six
    // gaps and 16 for the margins make 456 across, and 28 plus 12 make 40 down.
    adjustSize();
}

// Hides the shared dialog if this box owns it; a dialog that another box has taken over stays
// open.
MenuFontBox::~MenuFontBox()
{
    closeColorPanel();
}

// Replaces the whole menu with the families known at the time of the call. It selects none of
// them; setFontListWithFontName does that.
void MenuFontBox::refreshFontlist()
{
    auto families = std::make_shared<StyledMenu>();
    for (const QString& family : QFontDatabase::families()) {
        auto item = StyledMenuItem::itemWithTitle(family);
        item->setAction([this](StyledMenuItem&) { emit fontChanged(); }, this);
        families->addItem(item);
    }
    m_families->setStyledMenu(families);
}

// A listed family is selected, any other is only shown as the title. As family() reads the title,
// an unlisted name comes back exactly as it was given.
void MenuFontBox::setFontListWithFontName(const QString& name)
{
    if (m_families->indexOfItemWithTitle(name) != MGPullDownButton::NotFound) {
        m_families->selectItemWithTitle(name);
        return;
    }
    // Not "Lucida Grande" as once: that family is not here, and the stored
    // name must survive the edit unchanged.
    m_families->setSelectedItem({});
    m_families->setTitle(name);
}

QString MenuFontBox::family() const
{
    return m_families->title();
}

// The title is set whether or not the menu has the size, so 13, which sizeTitles() lacks, is still
// shown and read back by pointSize().
void MenuFontBox::setPointSize(int points)
{
    const QString title = QString::number(points);
    m_sizes->selectItemWithTitle(title);
    m_sizes->setTitle(title);
}

// Yields 0 if the title isn't a number.
int MenuFontBox::pointSize() const
{
    return m_sizes->title().toInt();
}

bool MenuFontBox::isBold() const
{
    return m_bold->isChecked();
}

bool MenuFontBox::isItalic() const
{
    return m_italic->isChecked();
}

bool MenuFontBox::isUnderlined() const
{
    return m_underline->isChecked();
}

void MenuFontBox::setColor(const QColor& color)
{
    m_color = color.isValid() ? color : QColor(Qt::black);
    paintColorSwatch();
    // Only the owner may move the shared dialog. m_color is already set, so when the dialog
    // reports the same colour back, its handler drops it and no colorChanged goes out.
    if (fontBoxColorOwner() == this && fontBoxColorDialog())
        fontBoxColorDialog()->setCurrentColor(m_color);
}

// Leaves the family pull-down alone; the caller sets that through setFontListWithFontName. A
// fraction in the size is cut off, 18.5 becoming 18.
void MenuFontBox::showAttributes(const Lumivane::TextAttributes& attributes)
{
    setPointSize(int(attributes.pointSize()));
    setColor(attributes.foregroundColor());
    // The font name can itself stand for a bold or italic face, so its traits are joined with the
    // explicit flags.
    const Lumivane::TextAttributes::ResolvedFont resolved =
        Lumivane::TextAttributes::resolvedFont(attributes.fontName());
    // Without the blockers each setChecked() could emit fontChanged and pass loading off as an
    // edit by the user. The underline switch has no such connection and needs none.
    const QSignalBlocker blockBold(m_bold);
    const QSignalBlocker blockItalic(m_italic);
    m_bold->setChecked(attributes.isBold() || resolved.bold);
    m_italic->setChecked(attributes.isItalic() || resolved.italic);
    // Any nonzero style lights the switch, while composedAttributes writes back style 1.
    m_underline->setChecked(attributes.underlineStyle() != 0);
}

Lumivane::TextAttributes MenuFontBox::composedAttributes() const
{
    Lumivane::TextAttributes attributes(family(), pointSize(), m_color);
    attributes.setBold(isBold());
    attributes.setItalic(isItalic());
    if (isUnderlined())
        attributes.setUnderlineStyle(1);
    return attributes;
}

QColorDialog* MenuFontBox::sharedColorDialog()
{
    return fontBoxColorDialog();
}

void MenuFontBox::openColorPanel()
{
    QPointer<QColorDialog>& dialog = fontBoxColorDialog();
    if (!dialog) {
        // One panel for the process and no window of its own to block: the
        // colour follows live, like the system's colour panel.
        dialog = new QColorDialog();
        dialog->setObjectName(QStringLiteral("menuTextColorPanel"));
        dialog->setWindowTitle(Host::localizedString(QStringLiteral("Colors")));
        dialog->setOption(QColorDialog::NoButtons);
        dialog->setModal(false);
        // Closing must only hide the dialog, since the next opening uses it again.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // The dialog has no parent to delete it, so it goes when the application quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog, &QObject::deleteLater);
        // Connected once for the dialog's life. The owner is looked up at each change, so the
        // dialog can pass from box to box without reconnecting.
        QObject::connect(dialog, &QColorDialog::currentColorChanged, dialog, [](const QColor& color) {
            if (MenuFontBox* owner = fontBoxColorOwner()) {
                if (color == owner->m_color)
                    return;
                owner->m_color = color;
                owner->paintColorSwatch();
                emit owner->colorChanged(color);
            }
        });
    }
    fontBoxColorOwner() = this;
    {
        // The dialog may still show another box's colour; loading this one's must not count as a
        // choice by the user.
        const QSignalBlocker quiet(dialog.data());
        dialog->setCurrentColor(m_color);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Does nothing for a box that is not the owner, so it can't close the panel under another box.
void MenuFontBox::closeColorPanel()
{
    if (fontBoxColorOwner() != this)
        return;
    if (QColorDialog* dialog = fontBoxColorDialog())
        dialog->hide();
    fontBoxColorOwner() = nullptr;
}

void MenuFontBox::paintColorSwatch()
{
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels, 36 by 36 at a ratio of 2, while the painter goes on
    // working in 18 by 18 units.
    QPixmap swatch(QSize(18, 18) * dpr);
    swatch.setDevicePixelRatio(dpr);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ShellLook::textGrey, 1));
    painter.setBrush(m_color);
    // The half-unit inset centres the 1-wide pen within the edge units, so the outline runs from 0
    // to 18 without being clipped.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 17, 17), 3, 3);
    painter.end();
    m_colorButton->setIcon(QIcon(swatch));
}
