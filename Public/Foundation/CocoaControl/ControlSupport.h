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

// Gives the toolkit's controls their roles, names and states (once).
void installAccessibility();

// Return, Enter or Space: the keys that press a control which is not a button.
bool isPressKey(const QKeyEvent& event);

// Calls the target's invokable member with the sender, or without arguments;
// false when there is no target or it has no such member.
bool sendAction(QObject* target, const QByteArray& member, QObject* sender);

} // namespace ControlSupport
