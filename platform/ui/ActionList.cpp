/*
 * Keeps a window's commands and gives their shortcuts precedence over the focused control.
 * Triggering a TAction by menu, shortcut or code leads through Execute to OnExecute. For the
 * precedence, attachTo installs the list as an event filter on the application, so a QApplication
 * must exist by then.
 */
#include "platform/ui/ActionList.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QKeyEvent>

namespace korvane::ui {

TAction::TAction(const QString& name, const QString& caption, QObject* parent)
    : QAction(caption, parent) {
    setObjectName(name);
    connect(this, &QAction::triggered, this, [this] { runHandler([this] { Execute(); }); });
}

bool TAction::Execute() {
    if (!OnExecute)
        return false;
    OnExecute(this);
    return true;
}

TAction* TActionList::add(const QString& name, const QString& caption, const QKeySequence& shortcut,
                          TNotifyEvent onExecute) {
    auto* action = new TAction(name, caption, this);
    action->setShortcut(shortcut);
    action->OnExecute = std::move(onExecute);
    actions_.append(action);
    // An action added after attachTo joins the window here; earlier ones were handed over by
    // attachTo.
    if (window_)
        window_->addAction(action);
    return action;
}

TAction* TActionList::find(const QString& name) const {
    // An unknown name gives index -1, which at() turns into nullptr.
    return at(indexOf(name));
}

int TActionList::indexOf(const QString& name) const {
    for (int i = 0; i < actions_.size(); ++i)
        if (actions_[i]->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TAction* TActionList::at(int index) const {
    return index >= 0 && index < actions_.size() ? actions_[index] : nullptr;
}

QList<QAction*> TActionList::actions() const {
    return {actions_.begin(), actions_.end()};
}

void TActionList::attachTo(QWidget& window) {
    window_ = &window;
    window.addActions(actions());
    qApp->installEventFilter(this);
}

bool TActionList::isEnabledShortcut(const QKeySequence& key) const {
    for (const TAction* action : actions_)
        if (action->isEnabled() && action->shortcut() == key)
            return true;
    return false;
}

// Before a key press goes to the focused control, Qt asks it whether it wants the key for
// itself (ShortcutOverride); for the list's own shortcuts the answer is no.
bool TActionList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !window_)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees the events of the whole application, so other windows' widgets are let
    // through.
    if (!widget || widget->window() != window_)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Without the keypad flag, Ctrl+5 on the keypad compares equal to a Ctrl+5 shortcut.
    const QKeySequence pressed(
        QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(key->key())));
    if (!isEnabledShortcut(pressed))
        return false;
    // Returning true keeps the event from the control, which therefore cannot accept it; left
    // ignored, the key goes on to shortcut handling.
    event->ignore();
    return true;
}

} // namespace korvane::ui
