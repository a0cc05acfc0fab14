#pragma once

// What the toolkit's own controls share: access and target-actions.

#include <QRect>
#include <QString>

class QKeyEvent;
class QObject;
class QWidget;

namespace ControlSupport {

// The accessible name: the title (without mnemonic marks), else the tool tip.
QString nameOf(const QWidget* widget, const QString& title);

// A label's text as a name: without mnemonic marks and without the colon
// that ends a field's label ("TV Standard:" names "TV Standard").
QString labelText(const QString& text);

// The accessible name of a control that shows a value rather than a title
// (a pull-down, a combo box): the name set, else the text of the label whose
// buddy it is (labelText), else the tool tip; empty when none has one.
QString labelledNameOf(const QWidget* widget);

// Gives the toolkit's controls their roles, names, states, values and
// actions (once); the platform's combo boxes that cannot be edited are named
// by their label (labelledNameOf) and valued by their choice, as the
// pull-down is. Called by the controls' constructors, so that it comes after
// the platform's own widget interfaces, which it takes precedence over.
void installAccessibility();

// Return, Enter or Space: the keys that press a control which is not a button.
bool isPressKey(const QKeyEvent& event);

// Calls the target's invokable member with the sender, or without arguments;
// false when there is no target or it has no such member.
bool sendAction(QObject* target, const QByteArray& member, QObject* sender);

} // namespace ControlSupport
