#pragma once

#include "platform/ui/Events.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace korvane::ui {

// A named command: caption (text), shortcut, enabled and visible are QAction's own;
// OnExecute runs when the action is triggered (menu, shortcut, trigger()) with the action
// as sender. An exception the handler lets escape ends in the default error box.
class TAction : public QAction {
    Q_OBJECT
public:
    TAction(const QString& name, const QString& caption, QObject* parent);

    TNotifyEvent OnExecute;

    // Runs OnExecute with this action as sender; false when there is no handler.
    bool Execute();
};

// The commands of one window, in the order they were added. Names are matched without
// regard to case. Shortcuts work once the list is attached to its window.
class TActionList : public QObject {
    Q_OBJECT
public:
    explicit TActionList(QObject* parent = nullptr) : QObject(parent) {}

    TAction* add(const QString& name, const QString& caption,
                 const QKeySequence& shortcut = QKeySequence(), TNotifyEvent onExecute = {});

    TAction* find(const QString& name) const;
    int indexOf(const QString& name) const;
    // The action at index, or nullptr outside 0 .. count() - 1.
    TAction* at(int index) const;
    int count() const { return static_cast<int>(actions_.size()); }
    QList<QAction*> actions() const;

    // Makes the shortcuts work in window, ahead of the keys of the control that has the
    // focus: Ctrl+A in an edit runs the action that has Ctrl+A rather than selecting the
    // edit's text. Only keys that an enabled action holds are taken from the control.
    void attachTo(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isEnabledShortcut(const QKeySequence& key) const;

    QList<TAction*> actions_;
    QPointer<QWidget> window_;
};

} // namespace korvane::ui
