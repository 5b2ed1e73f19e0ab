#pragma once

#include "platform/ui/ModalResult.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QDialog;
class QMimeData;

namespace korvane::ui {

enum class MessageKind {
    Error,        // one OK button
    Confirmation, // Yes and No
    // Yes and No, with No the default: the question before something is deleted or replaced,
    // so that Enter alone never destroys anything.
    DeleteConfirmation,
    Information, // OK
};

struct FileFilter {
    QString name;    // "Passwords", or a name that already shows its pattern
    QString pattern; // "*.abs"; several patterns separated by blanks
};

// The suffix a name typed without one gets under filter: "csv" for "*.csv"; none for a
// filter of several patterns or of every file.
QString suffixOf(const FileFilter& filter);

enum class FileDialogKind { Open, Save };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    QString initialFolder; // empty: the dialog's own choice
    QString fileName;      // proposed name
    std::vector<FileFilter> filters;
    // "txt", added to a typed name without one while no filter's own suffix applies: the
    // suffix follows the filter the user chooses.
    QString defaultSuffix;
    bool mustExist = false;
};

struct FileDialogResult {
    QString fileName;    // empty when the user cancelled
    int filterIndex = 0; // the filter active when the file was chosen
    bool accepted() const { return !fileName.isEmpty(); }
};

// Everything a window does that waits on the user or reaches outside the program: message
// boxes, file dialogs, modal forms, the clipboard, the shell and other programs. Windows
// call services(); tests install a scripted stand-in so that no test waits on a real
// modal loop.
class UiServices {
public:
    virtual ~UiServices() = default;

    // A modal message box captioned with the application's title; gives mrOk for error and
    // information boxes, mrYes or mrNo for a confirmation.
    virtual int messageBox(MessageKind kind, const QString& text) = 0;
    virtual FileDialogResult fileDialog(const FileDialogRequest& request) = 0;
    // The chosen folder, or empty when the user cancelled.
    virtual QString folderDialog(const QString& title, const QString& initialFolder) = 0;
    // Shows form modally and gives its modal result.
    virtual int showModal(QDialog& form) = 0;
    virtual void setClipboardText(const QString& text) = 0;
    // Puts data on the clipboard, which takes it over.
    virtual void setClipboardData(std::unique_ptr<QMimeData> data) = 0;
    virtual QString clipboardText() = 0;
    // Opens a file or URL with the program the desktop associates with it.
    virtual bool shellOpen(const QString& fileOrUrl) = 0;
    // Starts another program, independent of this one.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;

    void showError(const QString& text) { messageBox(MessageKind::Error, text); }
    void showInformation(const QString& text) { messageBox(MessageKind::Information, text); }
    bool confirm(const QString& text) {
        return messageBox(MessageKind::Confirmation, text) == mrYes;
    }
    bool confirmDelete(const QString& text) {
        return messageBox(MessageKind::DeleteConfirmation, text) == mrYes;
    }
    // A password as clipboard text, marked so that clipboard managers keep it out of their
    // history.
    void setClipboardSecret(const QString& text);
};

// Text with the desktop's password-manager hint.
std::unique_ptr<QMimeData> secretTextMimeData(const QString& text);

// The services in force: the Qt implementation unless a ScopedUiServices replaced them.
UiServices& services();

// Replaces the services for its lifetime, then restores the ones before it.
class ScopedUiServices {
public:
    explicit ScopedUiServices(UiServices& replacement);
    ~ScopedUiServices();
    ScopedUiServices(const ScopedUiServices&) = delete;
    ScopedUiServices& operator=(const ScopedUiServices&) = delete;

private:
    UiServices* previous_;
};

} // namespace korvane::ui
