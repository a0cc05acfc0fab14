#pragma once

// The hours : minutes : seconds fields of a trim's start (group 0) and end
// (group 1), shared by the dialogs that trim a medium with the trim bar,
// and the rules for typing in them and leaving them. What a group's
// seconds do to the bar, and where the fields are rewritten from, is the
// dialog's: it comes in as TrimTimeRules.
//
// Main thread only.

#include <QColor>
#include <QString>
#include <QtGlobal>

#include <functional>

class CellTextField;
class QLabel;
class QObject;
class QWidget;

struct TrimTimeRules
{
    // The group's seconds go to the bar; every field is then rewritten from
    // what the bar took.
    std::function<void(int group)> apply;
    // A part above 59: every field rewritten from the trim as it stands.
    std::function<void()> rewrite;
    // A field left empty: the dialog's editing area filled again.
    std::function<void()> refill;
};

namespace TrimTimeFields {

// The light text field and the label of the trim dialogs.
CellTextField* makeField(QWidget* parent, const QString& name);
QLabel* makeLabel(QWidget* parent, const QString& text, const QColor& colour);

// Three two-digit fields named "start…"/"end…" + "hours", "minutes",
// "seconds", into fields[]. Their signals reach rules only while context
// lives: a dialog's controller may go before its widgets.
QWidget* makeGroup(QObject* context, QWidget* parent, int group, const QString& title,
                   CellTextField* fields[3], const TrimTimeRules& rules);

qint64 seconds(const CellTextField* const fields[3]);
void show(CellTextField* const fields[3], qint32 seconds);

// Typing keeps only digits; two of them make the group apply, or rewrite
// all fields when above 59.
void textEdited(CellTextField* field, const TrimTimeRules& rules);
// Leaving a one-digit field makes it two digits and applies the group; an
// empty one refills.
void editingFinished(CellTextField* field, const TrimTimeRules& rules);

} // namespace TrimTimeFields
