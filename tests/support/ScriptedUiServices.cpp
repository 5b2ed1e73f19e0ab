/*
 * Stands in for the user and the outside world in GUI tests. A call is first recorded in the
 * public lists, then answered from the front of its queue, so answers must be queued in the order
 * the code under test will ask. An empty queue gives a refusing answer and a note in unanswered.
 */
#include "tests/support/ScriptedUiServices.h"

#include <QDialog>

namespace korvane::test {

void ScriptedUiServices::answerModal(int result) {
    answerModal([result](QDialog& form) { form.done(result); });
}

void ScriptedUiServices::setClipboardText(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    setClipboardData(std::move(data));
}

void ScriptedUiServices::setClipboardData(std::unique_ptr<QMimeData> data) {
    // The text is read before the move, which leaves data null.
    clipboard = data->text();
    clipboardData = std::move(data);
}

int ScriptedUiServices::messageBox(ui::MessageKind kind, const QString& text) {
    messages.push_back({kind, text});
    // Other kinds of message return here and use up no queued confirmation.
    if (kind != ui::MessageKind::Confirmation && kind != ui::MessageKind::DeleteConfirmation)
        return ui::mrOk;
    if (confirmations.empty()) {
        unanswered << "confirmation: " + text;
        return ui::mrNo;
    }
    const int answer = confirmations.front();
    confirmations.pop_front();
    return answer;
}

ui::FileDialogResult ScriptedUiServices::fileDialog(const ui::FileDialogRequest& request) {
    fileDialogs.push_back(request);
    if (fileAnswers.empty()) {
        unanswered << "file dialog: " + request.title;
        return {};
    }
    ui::FileDialogResult answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString ScriptedUiServices::folderDialog(const QString& title, const QString&) {
    folderDialogs << title;
    if (folderAnswers.empty()) {
        unanswered << "folder dialog: " + title;
        return {};
    }
    QString answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

// The form is shown as a modal form would be (its show handlers run) and hidden again
// when the answer is given.
int ScriptedUiServices::showModal(QDialog& form) {
    modalForms << form.objectName();
    // Clears the result of an earlier showing, which could otherwise pass for this one's answer.
    form.setResult(ui::mrNone);
    form.show();
    if (modalAnswers.empty()) {
        unanswered << "modal form: " + form.objectName();
        form.done(ui::mrCancel);
    } else {
        // The answer leaves the queue before it runs, so a second modal form opened from within it
        // takes the next entry.
        const FormAnswer answer = std::move(modalAnswers.front());
        modalAnswers.pop_front();
        answer(form);
        if (form.isVisible())
            unanswered << "modal form left open: " + form.objectName();
    }
    form.hide();
    return form.result();
}

bool ScriptedUiServices::shellOpen(const QString& fileOrUrl) {
    shellOpened << fileOrUrl;
    return shellOpenSucceeds;
}

bool ScriptedUiServices::startProgram(const QString& program, const QStringList& arguments) {
    started.push_back({program, arguments});
    return startSucceeds;
}

} // namespace korvane::test
