#include "platform/ui/ActionList.h"

#include "platform/ui/Application.h"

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
    return action;
}

TAction* TActionList::find(const QString& name) const {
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

} // namespace korvane::ui
