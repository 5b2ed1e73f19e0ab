/*
 * Keeps each link's click handler, caption and enabled state in step with the action it stands
 * for, and holds a list of pop-up windows that can be closed together. State flows one way: a
 * setter changes the action first, then applyToLabels runs one of the apply functions over that
 * action's entries, so the labels copy what the action already holds. Nothing here listens to the
 * actions, so a change made directly on one reaches its labels only when a method applies it
 * again, as SetAllLabelsProperties does. Labels and windows are held through QPointer, which turns
 * null when the object is destroyed.
 */
#include "korvane/dialogs/ActLblLnks.h"

#include "platform/os/Exception.h"

#include <algorithm>

namespace korvane {
namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// With the shortcut Ctrl+N, the text "New" becomes "New (Ctrl+N)"; an action without a shortcut
// gets no empty brackets.
QString captionFor(const ui::TAction& action, bool withShortcut) {
    if (!withShortcut || action.shortcut().isEmpty())
        return action.text();
    return action.text() + " (" + action.shortcut().toString(QKeySequence::NativeText) + ")";
}

// The label gets a copy of the handler, so after the action's OnExecute is replaced it goes on
// calling the old one until this runs again. A destroyed label reads as null and is skipped.
void applyHandler(const TLinkedLabel& entry, const ui::TAction& action) {
    if (entry.ALabel)
        entry.ALabel->OnClick = action.OnExecute;
}

// The action's hint (its status tip) is what assistive technology reads as the link's
// description.
void applyCaption(const TLinkedLabel& entry, const ui::TAction& action) {
    if (!entry.ALabel)
        return;
    entry.ALabel->setCaption(captionFor(action, entry.ControlKey));
    entry.ALabel->setAccessibleDescription(action.statusTip());
}

void applyEnabled(const TLinkedLabel& entry, const ui::TAction& action) {
    if (entry.ALabel)
        entry.ALabel->setEnabled(action.isEnabled());
}

void applyAction(const TLinkedLabel& entry, const ui::TAction& action) {
    applyHandler(entry, action);
    applyCaption(entry, action);
    applyEnabled(entry, action);
}

} // namespace

TActionLabelLinks::TActionLabelLinks(ui::TActionList& ActionList) : FActionList(ActionList) {}

ui::TAction* TActionLabelLinks::FindAction(const QString& ActionName) const {
    return FActionList.find(ActionName);
}

int TActionLabelLinks::IndexOfAction(const QString& ActionName) const {
    return FActionList.indexOf(ActionName);
}

ui::TAction* TActionLabelLinks::GetAction(int Index) const {
    return FActionList.at(Index);
}

// operator[] adds an empty list for an action seen for the first time, so the pointer must be that
// of a real action; the overload by name tests for null before it calls this one.
TActionLabelLinks::LabelList& TActionLabelLinks::labelsOf(const ui::TAction* action) {
    return FLabelLists[action];
}

TActionLabelLinks::LabelList* TActionLabelLinks::labelsOf(const QString& ActionName) {
    const ui::TAction* action = FindAction(ActionName);
    return action ? &labelsOf(action) : nullptr;
}

// Looks through the lists of all actions, since a label name may be linked only once among them.
// An entry whose label has been destroyed still counts until it is unregistered.
bool TActionLabelLinks::isLinked(const QString& LabelName) const {
    for (const auto& [action, labels] : FLabelLists)
        for (const auto& [name, entry] : labels)
            if (sameName(name, LabelName))
                return true;
    return false;
}

// Unlinking leaves the label's caption and enabled state as they are.
bool TActionLabelLinks::unlink(LabelList& labels, const QString& LabelName) {
    auto entry = std::find_if(labels.begin(), labels.end(),
                              [&](const auto& named) { return sameName(named.first, LabelName); });
    if (entry == labels.end())
        return false;
    // Cleared while the entry still gives access to the label; otherwise a click would go on
    // running the action after the unlinking.
    if (entry->second.ALabel)
        entry->second.ALabel->OnClick = nullptr;
    labels.erase(entry);
    return true;
}

void TActionLabelLinks::RegisterLabel(const QString& ActionName, TMyLinkLabel& ALabel,
                                      bool CtrlKey) {
    const QString name = ALabel.objectName();
    if (isLinked(name))
        throw Exception(("Label " + name + " name already registered.").toStdString());
    const ui::TAction* action = FindAction(ActionName);
    if (!action)
        throw Exception(
            ("Can't register " + name + ": " + ActionName + " is not in the action list.")
                .toStdString());
    LabelList& labels = labelsOf(action);
    // The entry is stored first and then filled in from the action. If that throws, it is taken
    // out again, so the name stays free for another try.
    labels.push_back({name, TLinkedLabel{&ALabel, CtrlKey}});
    try {
        applyAction(labels.back().second, *action);
    } catch (const std::exception& failure) {
        labels.pop_back();
        throw Exception(("Can't register " + name + ": ").toStdString() + failure.what());
    }
}

void TActionLabelLinks::UnRegisterLabel(const QString& ActionName, const QString& LabelName) {
    if (LabelList* labels = labelsOf(ActionName))
        unlink(*labels, LabelName);
}

// The action is not known, so each action's list is tried in turn; the search can stop at the
// first hit because a name is linked only once.
void TActionLabelLinks::UnRegisterLabel(const QString& LabelName) {
    for (int i = 0; i < ActionCount(); ++i)
        if (unlink(labelsOf(GetAction(i)), LabelName))
            return;
}

void TActionLabelLinks::UnRegisterLabels(const QString& ActionName) {
    LabelList* labels = labelsOf(ActionName);
    // Looking up the last entry by its own name finds a match each time, so the list shrinks by
    // one on every pass and the loop ends.
    while (labels && !labels->empty())
        unlink(*labels, labels->back().first);
}

void TActionLabelLinks::ListLabelsFor(const QString& ActionName, QStringList& Strings) const {
    const ui::TAction* action = FindAction(ActionName);
    // find is used rather than labelsOf, which may add an empty list and so cannot serve a const
    // method.
    const auto labels = FLabelLists.find(action);
    if (!action || labels == FLabelLists.end())
        return;
    for (const auto& [name, entry] : labels->second)
        Strings << name;
}

void TActionLabelLinks::RegisterPopup(QWidget& PopupForm) {
    // An entry whose window is gone is null and is skipped, so its name can be registered again.
    for (const QPointer<QWidget>& popup : FPopupForms)
        if (popup && sameName(popup->objectName(), PopupForm.objectName()))
            throw Exception("Popup form already registered");
    FPopupForms.emplace_back(&PopupForm);
}

void TActionLabelLinks::UnRegisterPopup(QWidget& PopupForm) {
    std::erase_if(FPopupForms, [&](const QPointer<QWidget>& popup) {
        return popup && sameName(popup->objectName(), PopupForm.objectName());
    });
}

void TActionLabelLinks::ClosePopups() {
    const auto popups = FPopupForms; // closing may change the registrations
    // The copied pointers still turn null if closing one window destroys another, so each is
    // tested just before use.
    for (const QPointer<QWidget>& popup : popups)
        if (popup && popup->isVisible())
            popup->close();
}

void TActionLabelLinks::applyToLabels(const ui::TAction& action, Apply apply) {
    for (const auto& [name, entry] : labelsOf(&action))
        apply(entry, action);
}

void TActionLabelLinks::SetActionEnabled(const QString& ActionName, bool Enabled) {
    if (ui::TAction* action = FindAction(ActionName)) {
        action->setEnabled(Enabled);
        applyToLabels(*action, applyEnabled);
    }
}

void TActionLabelLinks::SetMultipleActionEnabled(const QStringList& ActionNames, bool Enabled) {
    for (const QString& name : ActionNames)
        SetActionEnabled(name, Enabled);
}

void TActionLabelLinks::SetActionCaption(const QString& ActionName, const QString& Caption) {
    if (ui::TAction* action = FindAction(ActionName)) {
        action->setText(Caption);
        applyToLabels(*action, applyCaption);
    }
}

void TActionLabelLinks::SetActionAction(const QString& ActionName, ui::TNotifyEvent OnExecute) {
    if (ui::TAction* action = FindAction(ActionName)) {
        action->OnExecute = std::move(OnExecute);
        applyToLabels(*action, applyHandler);
    }
}

void TActionLabelLinks::SetLabelEnabled(const QString& ActionName) {
    if (const ui::TAction* action = FindAction(ActionName))
        applyToLabels(*action, applyEnabled);
}

void TActionLabelLinks::SetLabelsEnabled() {
    for (int i = 0; i < ActionCount(); ++i)
        applyToLabels(*GetAction(i), applyEnabled);
}

void TActionLabelLinks::SetLabelProperties(const QString& ActionName) {
    if (const ui::TAction* action = FindAction(ActionName))
        applyToLabels(*action, applyAction);
}

void TActionLabelLinks::SetAllLabelsProperties() {
    for (int i = 0; i < ActionCount(); ++i)
        applyToLabels(*GetAction(i), applyAction);
}

} // namespace korvane
