#pragma once
// A failure that carries the error number the error window and the error log
// show besides its text. Procedures that trap their own failures catch
// std::exception at their boundary; an exception derived from this class
// gives its own number (a database failure its engine's code), any other
// std::exception a general one.
#include <QString>
#include <stdexcept>

namespace tsl::platform {

class Failure : public std::runtime_error {
public:
    Failure(qint32 number, const QString& description)
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}
    qint32 number() const { return number_; }
    const QString& description() const { return description_; }

private:
    qint32 number_;
    QString description_;
};

// The numbers of the run-time failures the program raises itself.
enum FailureNumber : qint32 {
    ErrInvalidArgument = 5,   // invalid procedure call or argument
    ErrOverflow = 6,
    ErrOutOfRange = 9,        // subscript out of range
    ErrDivisionByZero = 11,
    ErrTypeMismatch = 13,     // a text that is not a number where one is read
    ErrFileNotFound = 53,
    ErrPermissionDenied = 70, // the user lacks the right to what was asked
    ErrPathNotFound = 76,
    ErrFileAccess = 75,       // path/file access error
};

} // namespace tsl::platform
