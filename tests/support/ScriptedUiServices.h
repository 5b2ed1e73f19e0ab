#pragma once

#include "platform/ui/UiServices.h"

#include <QMimeData>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace korvane::test {

// The UI services for tests: every call is recorded, and answers come from queues that
// the test fills beforehand. Nothing waits on the user: an unanswered confirmation gives
// mrNo, an unanswered file or folder dialog is cancelled, an unanswered modal form gives
// mrCancel; each of those, and a form its answer left open, is noted in unanswered.
class ScriptedUiServices : public ui::UiServices {
public:
    struct Message {
        ui::MessageKind kind;
        QString text;
        bool operator==(const Message&) const = default;
    };
    struct Start {
        QString program;
        QStringList arguments;
        bool operator==(const Start&) const = default;
    };
    // Plays the user of a modal form: it may fill the form's controls and click its links;
    // the form's modal result (QDialog::done) is the answer.
    using FormAnswer = std::function<void(QDialog& form)>;

    // Answers, taken in order.
    void answerConfirmation(bool yes) { confirmations.push_back(yes ? ui::mrYes : ui::mrNo); }
    void answerFileDialog(const QString& fileName, int filterIndex = 0) {
        fileAnswers.push_back({fileName, filterIndex});
    }
    void answerFolderDialog(const QString& folder) { folderAnswers.push_back(folder); }
    void answerModal(FormAnswer answer) { modalAnswers.push_back(std::move(answer)); }
    // Closes the next modal form with result, untouched.
    void answerModal(int result);

    int messageBox(ui::MessageKind kind, const QString& text) override;
    ui::FileDialogResult fileDialog(const ui::FileDialogRequest& request) override;
    QString folderDialog(const QString& title, const QString& initialFolder) override;
    int showModal(QDialog& form) override;
    void setClipboardText(const QString& text) override;
    void setClipboardData(std::unique_ptr<QMimeData> data) override;
    QString clipboardText() override { return clipboard; }
    bool shellOpen(const QString& fileOrUrl) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;

    // What happened.
    std::vector<Message> messages;
    std::vector<ui::FileDialogRequest> fileDialogs;
    QStringList folderDialogs; // titles
    QStringList modalForms;    // object names
    QStringList shellOpened;
    std::vector<Start> started;
    QString clipboard;
    // All that the last clipboard write put there.
    std::unique_ptr<QMimeData> clipboardData;
    QStringList unanswered;

    // Results of the outside world.
    bool shellOpenSucceeds = true;
    bool startSucceeds = true;

private:
    std::deque<int> confirmations;
    std::deque<ui::FileDialogResult> fileAnswers;
    std::deque<QString> folderAnswers;
    std::deque<FormAnswer> modalAnswers;
};

} // namespace korvane::test
