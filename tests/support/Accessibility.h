#pragma once

// What a keyboard user and assistive technology meet in a window: the controls Tab visits,
// and the accessible tree with names, roles and states.

#include "platform/ui/LinkControl.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <functional>

namespace korvane::test {

inline QString describe(const QWidget* control) {
    return control ? QString("%1 %2").arg(control->metaObject()->className(), control->objectName())
                   : QString("nothing");
}

// Makes window the one that gets the keys. A dialog counts as active for Qt while its owner
// is, so waiting for "active" is not enough.
inline bool activate(QWidget& window) {
    window.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; });
}

// The controls focused by pressing Tab (or Shift+Tab) from the one focused now, in order,
// until the focus returns to it; stops after limit presses.
inline QList<QWidget*> tabChain(bool backwards = false, int limit = 60) {
    QList<QWidget*> visited;
    QWidget* const first = QApplication::focusWidget();
    if (!first)
        return visited;
    visited << first;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == first)
            break;
        visited << now;
    }
    return visited;
}

inline QString chainText(const QList<QWidget*>& chain) {
    QStringList names;
    for (const QWidget* control : chain)
        names << control->objectName();
    return names.join(", ");
}

// The controls of window that a user can operate now: showing, enabled, reached by Tab.
inline QList<QWidget*> operableControls(QWidget& window) {
    QList<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>())
        if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus) &&
            child->window() == &window && !child->focusProxy())
            controls << child;
    return controls;
}

// The role assistive technology must see for a control.
inline std::optional<QAccessible::Role> expectedRole(const QWidget* control) {
    if (qobject_cast<const ui::TLinkControl*>(control))
        return QAccessible::Link;
    if (qobject_cast<const QLineEdit*>(control))
        return QAccessible::EditableText;
    if (qobject_cast<const QCheckBox*>(control))
        return QAccessible::CheckBox;
    if (qobject_cast<const QRadioButton*>(control))
        return QAccessible::RadioButton;
    if (qobject_cast<const QAbstractButton*>(control))
        return QAccessible::Button;
    if (qobject_cast<const QComboBox*>(control))
        return QAccessible::ComboBox;
    if (qobject_cast<const QTableView*>(control))
        return QAccessible::Table;
    if (qobject_cast<const QListView*>(control))
        return QAccessible::List;
    if (qobject_cast<const QTreeView*>(control))
        return QAccessible::Tree;
    if (qobject_cast<const QTabBar*>(control))
        return QAccessible::PageTabList;
    return std::nullopt;
}

// A plain panel of the windows (not one of the toolkit's own containers, whose hidden parts,
// such as closed menus or scroll bars, assistive technology knows as not showing).
inline bool isPanel(const QWidget* widget) {
    if (!widget)
        return false;
    const QString kind = QString::fromLatin1(widget->metaObject()->className());
    return kind == "QWidget" || kind == "QFrame";
}

// Every accessible node below root, depth first.
inline void walkTree(QAccessibleInterface* root,
                     const std::function<void(QAccessibleInterface*)>& visit, int depth = 0) {
    if (!root || depth > 40)
        return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i)
        walkTree(root->child(i), visit, depth + 1);
}

// What is wrong with window for a keyboard user and assistive technology: an operable control
// that Tab misses or visits twice, that has no accessible name or the wrong role; a hidden
// control in the tree, or one that says it is showing though it is not; a node that tells any
// of secrets. A
// control of standIns hands the focus to its stand-in, which Tab visits in its place. Without
// walkTabs (a pop-up menu, which has the keyboard only while the desktop shows it open) the
// Tab order is not looked at.
inline QStringList accessibilityProblems(QWidget& window, const QStringList& secrets,
                                         const QHash<QWidget*, QWidget*>& standIns = {},
                                         bool walkTabs = true) {
    QStringList problems;
    const QList<QWidget*> chain = walkTabs ? tabChain() : QList<QWidget*>();
    for (QWidget* control : operableControls(window)) {
        if (walkTabs && chain.count(standIns.value(control, control)) != 1)
            problems << describe(control) + QString(" visited %1 times by Tab (%2)")
                                                .arg(chain.count(control))
                                                .arg(chainText(chain));
        QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(control);
        if (!seen) {
            problems << describe(control) + " has no accessible interface";
            continue;
        }
        if (seen->text(QAccessible::Name).trimmed().isEmpty())
            problems << describe(control) + " has no accessible name";
        const auto role = expectedRole(control);
        if (!role)
            problems << describe(control) + " is a control of unknown kind";
        else if (seen->role() != *role)
            problems << describe(control) +
                            QString(" has role %1, not %2").arg(int(seen->role())).arg(int(*role));
    }
    walkTree(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* node) {
        auto* control = qobject_cast<QWidget*>(node->object());
        if (control && !control->isVisible() && !node->state().invisible)
            problems << describe(control) + " is hidden but says it is showing";
        else if (control && control->isHidden() && isPanel(control->parentWidget()))
            problems << describe(control) + " is hidden but in the tree";
        QStringList told = {node->text(QAccessible::Name), node->text(QAccessible::Value),
                            node->text(QAccessible::Description)};
        if (QAccessibleTextInterface* text = node->textInterface())
            told << text->text(0, text->characterCount());
        for (const QString& secret : secrets)
            for (const QString& said : told)
                if (!secret.isEmpty() && said.contains(secret))
                    problems << QString("node %1 (%2) tells the secret %3")
                                    .arg(node->text(QAccessible::Name), describe(control), secret);
    });
    return problems;
}

} // namespace korvane::test
