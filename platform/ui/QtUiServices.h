#pragma once

#include "platform/ui/UiServices.h"

#include <QUrl>
#include <memory>

class QFileDialog;
class QMessageBox;

namespace korvane::ui {

// The services on the real desktop.
class QtUiServices : public UiServices {
public:
    int messageBox(MessageKind kind, const QString& text) override;
    FileDialogResult fileDialog(const FileDialogRequest& request) override;
    QString folderDialog(const QString& title, const QString& initialFolder) override;
    int showModal(QDialog& form) override;
    void setClipboardText(const QString& text) override;
    void setClipboardData(std::unique_ptr<QMimeData> data) override;
    QString clipboardText() override;
    bool shellOpen(const QString& fileOrUrl) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
};

// The pieces of the real services that are worth checking without a modal loop.

// The message box of that kind, captioned with the application's name (its title), at
// the default position.
std::unique_ptr<QMessageBox> makeMessageBox(MessageKind kind, const QString& text);
// The dialog a request describes, before it is run.
std::unique_ptr<QFileDialog> makeFileDialog(const FileDialogRequest& request);
// A filter as the file dialog shows it: "Passwords (*.abs)". "*.*" means every file.
QString nameFilter(const FileFilter& filter);
// A file path or a URL, with or without its scheme ("www.example.com"), as a URL.
QUrl shellUrl(const QString& fileOrUrl);

} // namespace korvane::ui
