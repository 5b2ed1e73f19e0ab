#pragma once

#include "korvane/dialogs/LinkLbl.h"
#include "platform/ui/ActionList.h"

#include <QPointer>
#include <QStringList>
#include <map>
#include <vector>

namespace korvane {

// One label linked to an action; ControlKey asks for the action's shortcut in the caption.
struct TLinkedLabel {
    QPointer<TMyLinkLabel> ALabel;
    bool ControlKey = false;
};

// Binds link labels, and the small pop-up windows made of them, to the named actions of
// one action list: a bound label runs the action's handler when clicked (with the label
// as sender), shows the action's caption (with its shortcut where asked) and is enabled
// with the action. Action, label and window names match without regard to case; a label
// name is linked to at most one action. Only registration reports errors; operations on
// an action name the list lacks do nothing. Labels, windows and actions are not owned.
class TActionLabelLinks {
public:
    explicit TActionLabelLinks(ui::TActionList& ActionList);

    int ActionCount() const { return FActionList.count(); }
    ui::TAction* FindAction(const QString& ActionName) const;
    int IndexOfAction(const QString& ActionName) const;
    ui::TAction* GetAction(int Index) const;

    // Throws Exception when the label's name is already linked or the action is missing.
    void RegisterLabel(const QString& ActionName, TMyLinkLabel& ALabel, bool CtrlKey);
    void UnRegisterLabel(const QString& ActionName, const QString& LabelName);
    void UnRegisterLabel(const QString& LabelName);
    void UnRegisterLabels(const QString& ActionName);
    void ListLabelsFor(const QString& ActionName, QStringList& Strings) const;

    // Throws Exception when a window of that name is already registered.
    void RegisterPopup(QWidget& PopupForm);
    void UnRegisterPopup(QWidget& PopupForm);
    void ClosePopups();

    void SetActionEnabled(const QString& ActionName, bool Enabled);
    void SetMultipleActionEnabled(const QStringList& ActionNames, bool Enabled);
    void SetActionCaption(const QString& ActionName, const QString& Caption);
    void SetActionAction(const QString& ActionName, ui::TNotifyEvent OnExecute);
    void SetLabelEnabled(const QString& ActionName);
    void SetLabelsEnabled();
    void SetLabelProperties(const QString& ActionName);
    void SetAllLabelsProperties();

private:
    // Entries in registration order, each under its label's component name.
    using LabelList = std::vector<std::pair<QString, TLinkedLabel>>;

    // The action's labels; an action added to the list after construction gets its list
    // on first use.
    LabelList& labelsOf(const ui::TAction* action);
    // The labels of the named action, or nullptr when the list lacks the action.
    LabelList* labelsOf(const QString& ActionName);
    using Apply = void (*)(const TLinkedLabel& entry, const ui::TAction& action);
    void applyToLabels(const ui::TAction& action, Apply apply);
    bool isLinked(const QString& LabelName) const;
    bool unlink(LabelList& labels, const QString& LabelName);

    ui::TActionList& FActionList;
    std::vector<QPointer<QWidget>> FPopupForms;
    std::map<const ui::TAction*, LabelList> FLabelLists;
};

} // namespace korvane
