#pragma once
// Salted PBKDF2 (HMAC-SHA-256) password hashes, kept by the SQLite accounts so
// that a SQLite data source refuses a wrong password as a server would.
// Stored form: "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>".
#include <QByteArray>
#include <QString>

namespace tsl::platform {

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length = 32);

// A new stored hash of the password with a random 16-byte salt.
QString hashPassword(const QString& password, int iterations = 100000);
// True when the password matches the stored hash (compared in constant time).
bool verifyPassword(const QString& password, const QString& stored);

} // namespace tsl::platform
