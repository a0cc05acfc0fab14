#include "ControlSupport.h"

#include "Foundation/CustomSliderBar.h"
#include "Foundation/HXUrlLabel.h"
#include "Foundation/MGCheckButton.h"
#include "Foundation/MTArrowPopView.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QWidget>

namespace ControlSupport {

namespace {

class CheckButtonAccessible : public QAccessibleWidget
{
public:
    explicit CheckButtonAccessible(MGCheckButton* button) : QAccessibleWidget(button, QAccessible::CheckBox)
    {}

    QAccessible::Role role() const override
    {
        return button()->isRadio() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->state() == MGCheckBoxCell::NSOnState;
        state.checkStateMixed = button()->state() == MGCheckBoxCell::NSMixedState;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? nameOf(button(), button()->text()) : QAccessibleWidget::text(t);
    }

private:
    MGCheckButton* button() const { return static_cast<MGCheckButton*>(widget()); }
};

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
        if (t == QAccessible::Value)
            return QString::number(bar->pos());
        return QAccessibleWidget::text(t);
    }
};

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
    return nullptr;
}

} // namespace

void installAccessibility()
{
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
    static const QRegularExpression kMnemonic(QStringLiteral("&(?!&)"));
    QString name = title;
    name.remove(kMnemonic);
    return name.isEmpty() ? widget->toolTip() : name;
}

bool isPressKey(const QKeyEvent& event)
{
    const int key = event.key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

bool sendAction(QObject* target, const QByteArray& member, QObject* sender)
{
    if (!target || member.isEmpty())
        return false;
    const QMetaObject* meta = target->metaObject();
    if (meta->indexOfMethod(QMetaObject::normalizedSignature(member + "(QObject*)")) >= 0)
        return QMetaObject::invokeMethod(target, member.constData(), Qt::DirectConnection,
                                         Q_ARG(QObject*, sender));
    if (meta->indexOfMethod(QMetaObject::normalizedSignature(member + "()")) >= 0)
        return QMetaObject::invokeMethod(target, member.constData(), Qt::DirectConnection);
    return false;
}

} // namespace ControlSupport
