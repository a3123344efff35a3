#pragma once
// The notes editor's exchange and its text rules. The editor (frm_BigTextBox,
// library/ui/frm_BigTextBox.h) takes a BigTextInfoType and hands one back.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace tsl::library {

struct BigTextInfoType {
    // In: the text to edit. Out: the edited text.
    QString Text;
    // 0: the caller stores Text; -1: the caller keeps what it had. The caller
    // hands in 0; the editor changes it only when the user saves or answers
    // its closing question.
    qint16 Result = 0;
    // The largest number of characters the text may reach (rounded).
    float MaxLength = 48000;
};

// MaxLength as a whole number of characters (halves to even), at least 0.
int maxCharacters(float maxLength);

// The time stamp the Time button types: a space, the date and time in the
// user's short date and long time forms (the date alone at midnight exactly),
// and a space.
QString timeStampText(const QDateTime& when, const QLocale& locale);
// The same as every window shows a date: the user's short form with the
// month names of the program's language (core::shownDate).
QString timeStampText(const QDateTime& when);

// What of `typed` fits when it replaces `selected` characters of a text of
// `length` characters that may hold at most `maxLength`: its beginning.
QString fittingPart(const QString& typed, int length, int selected, int maxLength);

// Multi-line texts are stored with lines ended by CR LF and edited with "\n".
QString toEditorLines(const QString& stored);
QString toStoredLines(const QString& edited);

} // namespace tsl::library
