/*
 * Overwrites, copies and converts passwords held in Qt's implicitly shared text, where only the
 * last holder of a buffer may overwrite it.
 */
#include "platform/ui/SecretText.h"

#include <QLineEdit>

namespace korvane::ui {

void wipeSecret(QByteArray& secret) {
    // On a shared array data() would first make a private copy and the wipe would hit that copy,
    // so a shared one is just let go.
    if (secret.isDetached())
        wipeBytes(secret.data(), static_cast<std::size_t>(secret.size()));
    secret.clear();
}

void releaseSecret(QString& secret) {
    // Shared (or the program's static text): another holder's to let go.
    if (secret.isDetached())
        wipeBytes(secret.data(), static_cast<std::size_t>(secret.size()) * sizeof(QChar));
    secret.clear();
}

void wipeSecret(QLineEdit& box) {
    QString held = box.text();
    // held shares the box's characters, so the box must let go of them first; otherwise
    // releaseSecret would find them shared and skip the overwrite.
    box.clear();
    releaseSecret(held);
}

void copySecret(const QLineEdit& from, QLineEdit& to) {
    const QString text = from.text();
    wipeSecret(to);
    // Building from pointer and length forces a deep copy, where passing text itself would share
    // from's buffer.
    to.setText(QString(text.constData(), text.size()));
}

SecretString secretUtf8(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    SecretString converted(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    wipeSecret(utf8);
    return converted;
}

QString secretQString(const SecretString& secret) {
    return QString::fromUtf8(secret.view().data(), static_cast<qsizetype>(secret.size()));
}

} // namespace korvane::ui
