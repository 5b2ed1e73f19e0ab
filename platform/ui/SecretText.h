#pragma once

#include "platform/os/Secret.h"

#include <QByteArray>
#include <QString>

class QLineEdit;

namespace korvane::ui {

// Qt's forms of the one secret-wiping call (platform/os/Secret.h), for passwords held as Qt
// text.

// Overwrites the bytes of an array of one's own and empties it.
void wipeSecret(QByteArray& secret);
// Empties the text. Qt text shares its characters among copies: the last holder overwrites
// them, so the text is wiped unless something else (a box it was handed to) still holds the
// same characters, which that holder then lets go through here in turn.
void releaseSecret(QString& secret);
// Empties the box; its text is released as above.
void wipeSecret(QLineEdit& box);
// Puts a copy of its own of from's text into to, whose text is released. The two share no
// buffer, so either can be let go without the other.
void copySecret(const QLineEdit& from, QLineEdit& to);

// The text as UTF-8, without leaving the conversion's own copy behind.
SecretString secretUtf8(const QString& text);
// The UTF-8 secret as Qt text, for a box or the clipboard; nothing but the result holds it.
QString secretQString(const SecretString& secret);

} // namespace korvane::ui
