/*
 * Builds rows of hour, minute and second fields, converts them to and from a count of seconds, and
 * checks what the user types. makeGroup() stores the group number on each field and wires its
 * signals to textEdited() and editingFinished(). Those two clean or pad the text, then hand over
 * to the caller's rules: apply with the group number for a complete part, rewrite or refill for
 * one that cannot be used.
 */
#include "BrennowCode/TrimTimeFields.h"

#include "BrennowCode/NSString+Player.h"

#include "Foundation/MGTextFieldCell.h"
#include "Foundation/ShellLook.h"
#include "Foundation/TextFieldCell.h"

#include "Host/LocalizedString.h"

#include <QLabel>

#include <memory>

namespace {

// A field tagged so is not a time part; no dialog makes one now, the rule
// stays with the others.
constexpr int kTrimTimeIgnoredTag = 10;

// A field without the property reads as 0, the same as the start group.
int trimTimeGroupOf(const CellTextField* field)
{
    return field->property("tag").toInt();
}

} // namespace

namespace TrimTimeFields {

CellTextField* makeField(QWidget* parent, const QString& name)
{
    auto cell = std::make_unique<MGTextFieldCell>();
    cell->setPJTextFieldCellStyle(1);
    cell->setTextColor(ShellLook::inkGrey); // the field's slice is light
    auto* field = new CellTextField(std::move(cell), parent);
    field->setObjectName(name);
    field->setFixedHeight(28);
    return field;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QColor& colour)
{
    auto* label = new QLabel(text, parent);
    label->setFont(ShellLook::font(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    // Has to follow the call above, which sets the colour for every palette group, Disabled
    // included.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, ShellLook::secondaryGrey);
    label->setPalette(palette);
    return label;
}

// The box owns the fields through Qt parenting; `fields` only receives pointers to them, valid
// while the box lives.
QWidget* makeGroup(QObject* context, QWidget* parent, int group, const QString& title,
                   CellTextField* fields[3], const TrimTimeRules& rules)
{
    static const char* const kParts[] = {"hours", "minutes", "seconds"};
    auto* box = new QWidget(parent);
    // Three 36-wide fields and two 8-wide colons, 124 in all: fields start at 0, 44 and 88, colons
    // at 36 and 80.
    box->resize(3 * 36 + 2 * 8, 28);
    for (int i = 0; i < 3; ++i) {
        CellTextField* field = makeField(
            box, QStringLiteral("%1%2").arg(group == 0 ? "start" : "end", QLatin1String(kParts[i])));
        field->setGeometry(i * 44, 0, 36, 28);
        field->setMaxLength(2);
        field->setAlignment(Qt::AlignCenter);
        field->setText(QStringLiteral("00"));
        field->setProperty("tag", group);
        field->setAccessibleName(
            QStringLiteral("%1 %2").arg(title, Host::localizedString(QString::fromUtf8(kParts[i]))));
        // The lambdas hold their own copy of the rules, and the connections end with `context`.
        // textEdited fires for typing but not for setText(), so show() and the corrections below
        // don't re-enter the rules.
        QObject::connect(field, &QLineEdit::textEdited, context,
                         [field, rules] { textEdited(field, rules); });
        QObject::connect(field, &QLineEdit::editingFinished, context,
                         [field, rules] { editingFinished(field, rules); });
        fields[i] = field;
        if (i < 2) {
            auto* colon = makeLabel(box, QStringLiteral(":"), ShellLook::textGrey);
            colon->setGeometry(i * 44 + 36, 0, 8, 28);
            colon->setAlignment(Qt::AlignCenter);
        }
    }
    return box;
}

// 01:02:03 gives 3600 + 120 + 3 = 3723; an empty field counts as 0.
qint64 seconds(const CellTextField* const fields[3])
{
    return fields[0]->text().toLongLong() * 3600 + fields[1]->text().toLongLong() * 60 +
           fields[2]->text().toLongLong();
}

void show(CellTextField* const fields[3], qint32 seconds)
{
    fields[0]->setText(NSStringPlayer::stringWithPartOfTime(seconds, NSStringPlayer::TimeHours));
    fields[1]->setText(NSStringPlayer::stringWithPartOfTime(seconds, NSStringPlayer::TimeMinutes));
    fields[2]->setText(NSStringPlayer::stringWithPartOfTime(seconds, NSStringPlayer::TimeSeconds));
}

void textEdited(CellTextField* field, const TrimTimeRules& rules)
{
    const QString text = field->text();
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    if (digits != text)
        field->setText(digits);
    // A lone digit may still be half typed; editingFinished() settles it.
    if (digits.length() < 2)
        return;
    // The limit holds for hours too: "75" is rewritten in any field, "59" is applied.
    if (digits.toInt() > 59) {
        rules.rewrite();
        return;
    }
    rules.apply(trimTimeGroupOf(field));
}

void editingFinished(CellTextField* field, const TrimTimeRules& rules)
{
    const QString text = field->text();
    if (trimTimeGroupOf(field) == kTrimTimeIgnoredTag || text.length() == 2)
        return;
    if (text.isEmpty()) {
        rules.refill();
        return;
    }
    // A single "7" becomes "07" and is applied here, because textEdited() passed over it.
    field->setText(QLatin1Char('0') + text);
    rules.apply(trimTimeGroupOf(field));
}

} // namespace TrimTimeFields
