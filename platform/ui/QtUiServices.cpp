/*
 * Runs each user-facing or outside action through Qt's own dialogs, clipboard, URL and process
 * classes. Message boxes and file dialogs are built in full by makeMessageBox and makeFileDialog,
 * which return them unshown; the QtUiServices methods then run the modal loop and turn Qt's answer
 * into a ModalResult or a FileDialogResult. The filter text made by nameFilter serves both to show
 * a filter and to recognise it again when the user selects it. Nothing is kept between calls.
 */
#include "platform/ui/QtUiServices.h"

#include "platform/ui/WindowHints.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>

namespace korvane::ui {

std::unique_ptr<QMessageBox> makeMessageBox(MessageKind kind, const QString& text) {
    auto box = std::make_unique<QMessageBox>();
    // A title and a close box; nothing to minimise or maximise.
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint);
    // This must come before the box is shown, because the hints are written on its show event.
    drawOnlyFlaggedBorderIcons(*box);
    box->setWindowTitle(QCoreApplication::applicationName());
    box->setText(text);
    switch (kind) {
    case MessageKind::Error:
        box->setIcon(QMessageBox::Critical);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case MessageKind::Confirmation:
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageKind::DeleteConfirmation:
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::No);
        break;
    case MessageKind::Information:
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    }
    return box;
}

// Closing a Yes/No box by Escape or its close button counts as No, since Qt takes the only button
// with the No role as the escape button. The default branch is therefore the one for the boxes
// with a single OK.
int QtUiServices::messageBox(MessageKind kind, const QString& text) {
    switch (makeMessageBox(kind, text)->exec()) {
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    default:
        return mrOk;
    }
}

// A filter {"CSV", "*.csv"} becomes "CSV (*.csv)", and {"All", "*.*"} becomes "All (*)". A name
// that already ends with its own pattern in brackets is left as it is, so the pattern is not shown
// twice.
QString nameFilter(const FileFilter& filter) {
    if (filter.name.endsWith("(" + filter.pattern + ")"))
        return filter.name;
    // On Windows "*.*" also matches names without an extension; here "*" does.
    const QString pattern = filter.pattern == "*.*" ? QStringLiteral("*") : filter.pattern;
    return filter.name + " (" + pattern + ")";
}

std::unique_ptr<QFileDialog> makeFileDialog(const FileDialogRequest& request) {
    auto dialog = std::make_unique<QFileDialog>(nullptr, request.title, request.initialFolder);
    const bool save = request.kind == FileDialogKind::Save;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // mustExist counts only when opening; a save dialog has to accept a name that does not exist
    // yet.
    dialog->setFileMode(!save && request.mustExist ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
    QStringList filters;
    for (const FileFilter& filter : request.filters)
        filters << nameFilter(filter);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    dialog->setDefaultSuffix(request.defaultSuffix);
    // The suffix follows the filter: a name typed under "CSV (*.csv)" becomes name.csv.
    QFileDialog* shown = dialog.get();
    // The filters are captured by value because the request may be gone while the dialog still
    // runs. Until the user selects a filter, the request's default suffix stands; a filter of
    // several patterns then sets an empty one.
    QObject::connect(shown, &QFileDialog::filterSelected, shown,
                     [shown, filters = request.filters](const QString& selected) {
                         for (const FileFilter& filter : filters)
                             if (nameFilter(filter) == selected)
                                 shown->setDefaultSuffix(suffixOf(filter));
                     });
    if (!request.fileName.isEmpty())
        dialog->selectFile(request.fileName);
    return dialog;
}

FileDialogResult QtUiServices::fileDialog(const FileDialogRequest& request) {
    auto dialog = makeFileDialog(request);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    // The dialog lists the filters in the request's order, so the index also fits request.filters:
    // the second one active gives 1. A filter that is not found gives -1, which becomes 0.
    return {
        dialog->selectedFiles().first(),
        std::max(0, static_cast<int>(dialog->nameFilters().indexOf(dialog->selectedNameFilter())))};
}

QString QtUiServices::folderDialog(const QString& title, const QString& initialFolder) {
    return QFileDialog::getExistingDirectory(nullptr, title, initialFolder);
}

// The modality has to be set before exec(), which keeps one that is already set but makes a form
// without one modal to the whole application. That is what a form without a parent gets.
int QtUiServices::showModal(QDialog& form) {
    // Modal to its owner's window only: the tray icon and its menu stay usable, and the
    // commands that must wait refuse to run by themselves.
    if (form.parentWidget())
        form.setWindowModality(Qt::WindowModal);
    return form.exec();
}

void QtUiServices::setClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void QtUiServices::setClipboardData(std::unique_ptr<QMimeData> data) {
    // The clipboard becomes the owner, so the pointer is released rather than left to be deleted
    // here.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

QString QtUiServices::clipboardText() {
    return QGuiApplication::clipboard()->text();
}

QUrl shellUrl(const QString& fileOrUrl) {
    return QUrl::fromUserInput(fileOrUrl.trimmed());
}

// True means that the desktop accepted the URL, not that a program managed to show it. Text that
// makes no valid URL is never passed on.
bool QtUiServices::shellOpen(const QString& fileOrUrl) {
    const QUrl url = shellUrl(fileOrUrl);
    return url.isValid() && QDesktopServices::openUrl(url);
}

// The arguments go to the program one by one without a shell, so blanks and quotes in them need no
// escaping.
bool QtUiServices::startProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace korvane::ui
