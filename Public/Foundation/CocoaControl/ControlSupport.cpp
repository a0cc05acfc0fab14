/*
 * Describes the toolkit's controls to screen readers and holds small helpers that the controls
 * share. installAccessibility registers one factory, which picks an interface by class name; the
 * interface then reads its control afresh for every query and keeps no copy of its state.
 * ChoiceAccessible holds what the pull-down and the combo box have in common and leaves the choice
 * and the opening of the list to its subclasses. Names come from nameOf for controls with a title
 * and from labelledNameOf for those that show a value.
 */
#include "ControlSupport.h"

#include "Foundation/CustomSliderBar.h"
#include "Foundation/HXUrlLabel.h"
#include "Foundation/MGCheckButton.h"
#include "Foundation/MGMessageBox.h"
#include "Foundation/MGProgressIndicator.h"
#include "Foundation/MGPullDownButton.h"
#include "Foundation/MTArrowPopView.h"

#include "Host/LocalizedString.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

namespace ControlSupport {

namespace {

// Pressed like a check box of the platform: Press and Toggle both click it
// (a radio's exclusivity is its owner's, as for a mouse click).
class CheckButtonAccessible : public QAccessibleWidget
{
public:
    explicit CheckButtonAccessible(MGCheckButton* button) : QAccessibleWidget(button, QAccessible::CheckBox)
    {}

    // Asked of the button each time, so the role stays right if the button turns into a radio
    // after this interface was created; the role given to the constructor is only the initial one.
    QAccessible::Role role() const override
    {
        return button()->isRadio() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // On and mixed are reported by separate flags, and off is the case where both are false.
        state.checked = button()->state() == MGCheckBoxCell::NSOnState;
        state.checkStateMixed = button()->state() == MGCheckBoxCell::NSMixedState;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? nameOf(button(), button()->text()) : QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A disabled button offers neither action, only those of the base class.
        if (button()->isEnabled())
            names << pressAction() << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // Repeats the test of actionNames, because a client can send an action without asking
        // first which ones are offered.
        if (!button()->isEnabled())
            return;
        if (action == pressAction() || action == toggleAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction() || action == toggleAction())
            return {QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    // The cast holds because the constructor accepts nothing but an MGCheckButton.
    MGCheckButton* button() const { return static_cast<MGCheckButton*>(widget()); }
};

// A choice of one entry among several (a combo box): named by its label,
// valued by the chosen entry's title. The value is also offered as read-only
// text, which is where a screen reader on AT-SPI reads a combo box's choice
// (the bridge carries no text value of its own). Press and ShowMenu open the
// list of entries.
class ChoiceAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ChoiceAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the second base class is needed: the result is a void pointer, so returning
        // plain this would hand the caller the address of the wrong base.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.expandable = true;
        state.expanded = isOpen();
        // Derived from expanded, so that exactly one of the two flags is set.
        state.collapsed = !state.expanded;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = labelledNameOf(widget());
            return name.isEmpty() ? fallbackName() : name;
        }
        if (t == QAccessible::Value)
            return choice();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << pressAction() << showMenuAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // For a disabled control the two actions end here and are not passed on to the base class.
        if (action == pressAction() || action == showMenuAction()) {
            if (widget()->isEnabled())
                open();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction() || action == showMenuAction())
            return {QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

    // The value as text: no caret, no selection, no attributes.
    QString text(int startOffset, int endOffset) const override
    {
        // Offsets are brought into range before the cut, and a negative end means the end of the
        // text. For "Stereo", 2 and -1 give "ereo", while 4 and 2 give an empty string because the
        // end is never allowed before the start.
        const QString value = choice();
        startOffset = qBound(0, startOffset, int(value.size()));
        endOffset = endOffset < 0 ? int(value.size()) : qBound(startOffset, endOffset, int(value.size()));
        return value.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(choice().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // Measures the text as if it began at the widget's left edge, and gives each character the
    // widget's full height. The result is in screen coordinates; an offset outside the text gives
    // an empty rectangle.
    QRect characterRect(int offset) const override
    {
        const QString value = choice();
        if (offset < 0 || offset >= value.size())
            return {};
        const QFontMetrics metrics(widget()->font());
        const int x = metrics.horizontalAdvance(value.left(offset));
        const QRect local(x, 0, metrics.horizontalAdvance(value.at(offset)), widget()->height());
        return QRect(widget()->mapToGlobal(local.topLeft()), local.size());
    }
    // -1 says that no character belongs to the point.
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Reports an empty run at the offset asked for, since the text has no attributes.
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

protected:
    // The single source for the value, the text, its length and the character rectangles, so these
    // agree as long as the choice does not change between calls.
    virtual QString choice() const = 0;
    // The name when no label names the control.
    virtual QString fallbackName() const { return {}; }
    virtual bool isOpen() const = 0;
    virtual void open() = 0;
};

class PullDownAccessible : public ChoiceAccessible
{
public:
    explicit PullDownAccessible(MGPullDownButton* button) : ChoiceAccessible(button) {}

protected:
    QString choice() const override { return button()->title(); }
    // A button without a styled menu counts as closed.
    bool isOpen() const override { return button()->styledMenu() && button()->styledMenu()->isShown(); }
    void open() override { button()->popUpStyledMenu(); }

private:
    MGPullDownButton* button() const { return static_cast<MGPullDownButton*>(widget()); }
};

// The platform's own combo box names itself by its choice on this desktop;
// here, as for the pull-down, the label names it. An editable one keeps the
// platform's interface (its text field is its value).
class ComboBoxAccessible : public ChoiceAccessible
{
public:
    // The factory creates this only for a box that is not editable, so currentText is one of the
    // entries or empty.
    explicit ComboBoxAccessible(QComboBox* box) : ChoiceAccessible(box) {}

protected:
    QString choice() const override { return box()->currentText(); }
    // An unlabelled box is still named, as the platform names it.
    QString fallbackName() const override { return box()->currentText(); }
    bool isOpen() const override { return box()->view() && box()->view()->isVisible(); }
    void open() override { box()->showPopup(); }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// The progress bar: its value, within its range, and the value as a percentage.
class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ProgressAccessible(MGProgressIndicator* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // As with the text interface above, the cast picks the right base address for the untyped
        // result.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.busy = bar()->isAnimating();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return nameOf(bar(), QString());
        if (t == QAccessible::Value) {
            // The share of the range that is filled, as a whole percentage. From 20 to 60, a value
            // of 30 gives 10 / 40, shown as 25%; a value of 70 gives 1.25, held at 100%. An empty
            // or reversed range shows 0% and avoids a division by zero.
            const double range = bar()->maxValue() - bar()->minValue();
            const double share = range > 0 ? (bar()->doubleValue() - bar()->minValue()) / range : 0;
            return QStringLiteral("%1%").arg(qRound(qBound(0.0, share, 1.0) * 100));
        }
        return QAccessibleWidget::text(t);
    }

    // The raw value, not limited to the range as the percentage text is.
    QVariant currentValue() const override { return bar()->doubleValue(); }
    void setCurrentValue(const QVariant&) override {} // shown, not set
    QVariant maximumValue() const override { return bar()->maxValue(); }
    QVariant minimumValue() const override { return bar()->minValue(); }
    // Zero, as there is no step for a value that cannot be set from here.
    QVariant minimumStepSize() const override { return 0.0; }

private:
    MGProgressIndicator* bar() const { return static_cast<MGProgressIndicator*>(widget()); }
};

// Keeps the two strings of a link apart: the visible text is its name and the address its value.
class UrlLabelAccessible : public QAccessibleWidget
{
public:
    explicit UrlLabelAccessible(HXUrlLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        auto* label = static_cast<HXUrlLabel*>(widget());
        if (t == QAccessible::Name)
            return nameOf(label, label->text());
        if (t == QAccessible::Value)
            return label->url();
        return QAccessibleWidget::text(t);
    }
};

// A list whose value is the highlighted row's text.
class ArrowPopViewAccessible : public QAccessibleWidget
{
public:
    explicit ArrowPopViewAccessible(MTArrowPopView* view) : QAccessibleWidget(view, QAccessible::List) {}

    QString text(QAccessible::Text t) const override
    {
        auto* view = static_cast<MTArrowPopView*>(widget());
        if (t == QAccessible::Name)
            return nameOf(view, QString());
        if (t == QAccessible::Value) {
            // The optional tells "no row" apart from row 0, which is a valid highlight. A row that
            // is present has to be an index into rowStrings, as it is used without a further
            // check.
            const std::optional<qint64> row = view->highlightedRow();
            return row ? view->rowStrings().at(*row) : QString();
        }
        return QAccessibleWidget::text(t);
    }
};

// Named after its tool tip, its value the position.
class SliderBarAccessible : public QAccessibleWidget
{
public:
    explicit SliderBarAccessible(CustomSliderBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    QString text(QAccessible::Text t) const override
    {
        auto* bar = static_cast<CustomSliderBar*>(widget());
        if (t == QAccessible::Name)
            return nameOf(bar, QString());
        // This pos() is the bar's own number and hides the point that QWidget returns under the
        // same name.
        if (t == QAccessible::Value)
            return QString::number(bar->pos());
        return QAccessibleWidget::text(t);
    }
};

// The message box is an alert: named by its title, or by the application when
// it has none (a sheet never has one), described by its message.
class MessageBoxAccessible : public QAccessibleWidget
{
public:
    explicit MessageBoxAccessible(MGMessageBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        auto* box = static_cast<MGMessageBox*>(widget());
        if (t == QAccessible::Name) {
            // A name set on the box wins over both the title and the application's name.
            if (!box->accessibleName().isEmpty())
                return box->accessibleName();
            return box->windowTitle().isEmpty() ? Host::localizedString(QStringLiteral("Brennow"))
                                                : box->windowTitle();
        }
        // Only fills in when no description was set; one that was set is left to the base class to
        // report.
        if (t == QAccessible::Description && box->accessibleDescription().isEmpty())
            return box->messageTextField() ? box->messageTextField()->text() : QString();
        return QAccessibleWidget::text(t);
    }
};

// Qt asks with the object's own class name and then with those of its base classes, so a subclass
// of a listed control is still matched and the casts stay valid. Null lets Qt go on to other
// factories. The new interface belongs to Qt.
QAccessibleInterface* controlAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("MGCheckButton"))
        return new CheckButtonAccessible(static_cast<MGCheckButton*>(object));
    if (className == QLatin1String("CustomSliderBar"))
        return new SliderBarAccessible(static_cast<CustomSliderBar*>(object));
    if (className == QLatin1String("HXUrlLabel"))
        return new UrlLabelAccessible(static_cast<HXUrlLabel*>(object));
    if (className == QLatin1String("MTArrowPopView"))
        return new ArrowPopViewAccessible(static_cast<MTArrowPopView*>(object));
    if (className == QLatin1String("MGPullDownButton"))
        return new PullDownAccessible(static_cast<MGPullDownButton*>(object));
    if (className == QLatin1String("MGMessageBox"))
        return new MessageBoxAccessible(static_cast<MGMessageBox*>(object));
    if (className == QLatin1String("MGProgressIndicator"))
        return new ProgressAccessible(static_cast<MGProgressIndicator*>(object));
    // Editability is looked at when the interface is created, not on later queries.
    if (className == QLatin1String("QComboBox") && !static_cast<QComboBox*>(object)->isEditable())
        return new ComboBoxAccessible(static_cast<QComboBox*>(object));
    return nullptr;
}

} // namespace

void installAccessibility()
{
    // The initialiser of a local static runs once, however many control constructors call this and
    // from whichever thread.
    static const bool installed = [] {
        QAccessible::installFactory(controlAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString nameOf(const QWidget* widget, const QString& title)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    // Drops an ampersand unless another one follows it: "&Loop" becomes "Loop", and "Cut && Paste"
    // keeps one of its two and becomes "Cut & Paste".
    static const QRegularExpression kMnemonic(QStringLiteral("&(?!&)"));
    QString name = title;
    name.remove(kMnemonic);
    return name.isEmpty() ? widget->toolTip() : name;
}

QString labelText(const QString& text)
{
    static const QRegularExpression kMnemonic(QStringLiteral("&(?!&)"));
    // Matches the plain and the full-width colon with any white space around it, but only at the
    // end, so "Ratio 4:3" is left whole.
    static const QRegularExpression kTrailingColon(QStringLiteral("\\s*[:\\x{FF1A}]\\s*$"));
    QString name = text;
    name.remove(kMnemonic);
    name.remove(kTrailingColon);
    return name.trimmed();
}

QString labelledNameOf(const QWidget* widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (const QWidget* parent = widget->parentWidget()) {
        // Looks only at labels that share the widget's parent; a buddy label placed in another
        // container is not found.
        const QList<QLabel*> labels = parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        for (const QLabel* label : labels) {
            if (label->buddy() == widget) {
                const QString name = labelText(label->text());
                // A buddy label whose text is empty after cleaning is passed over, and the search
                // continues with the next label.
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    return widget->toolTip();
}

bool isPressKey(const QKeyEvent& event)
{
    const int key = event.key();
    // Return is the main key and Enter the one on the keypad; Qt reports them as different keys.
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

bool sendAction(QObject* target, const QByteArray& member, QObject* sender)
{
    if (!target || member.isEmpty())
        return false;
    const QMetaObject* meta = target->metaObject();
    // The form with a sender is preferred when the target has both: for "play", first
    // "play(QObject*)" and then "play()". So member is a bare name without brackets. Signatures
    // are normalised because indexOfMethod compares them as text, and looking first keeps
    // invokeMethod from warning about a missing method. The direct connection runs the member in
    // this thread before the call returns.
    if (meta->indexOfMethod(QMetaObject::normalizedSignature(member + "(QObject*)")) >= 0)
        return QMetaObject::invokeMethod(target, member.constData(), Qt::DirectConnection,
                                         Q_ARG(QObject*, sender));
    if (meta->indexOfMethod(QMetaObject::normalizedSignature(member + "()")) >= 0)
        return QMetaObject::invokeMethod(target, member.constData(), Qt::DirectConnection);
    return false;
}

} // namespace ControlSupport
