/*
 * Derives PBKDF2 keys with HMAC-SHA-256 built on QCryptographicHash, and keeps them in a text
 * form. hashPassword draws a 16-byte salt from the system generator, derives 32 bytes and writes
 * "pbkdf2-sha256$iterations$salt$hash" in base64. verifyPassword parses that form, derives as many
 * bytes as the stored hash holds, and compares every byte.
 */
#include "platform/password_hash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

namespace tsl::platform {

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length) {
    constexpr int block = 64;
    QByteArray key = password;
    // As HMAC requires, a key longer than the 64-byte block is hashed first; every key is then
    // padded with zeros to the block size.
    if (key.size() > block)
        key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    key = key.leftJustified(block, '\0');
    QByteArray ipad(block, '\0'), opad(block, '\0');
    for (int i = 0; i < block; ++i) {
        ipad[i] = char(key[i] ^ 0x36);
        opad[i] = char(key[i] ^ 0x5c);
    }
    QCryptographicHash inner(QCryptographicHash::Sha256), outer(QCryptographicHash::Sha256);
    // The padded keys are computed once and reused by every HMAC round.
    auto hmac = [&](const QByteArray& msg) {
        inner.reset();
        inner.addData(ipad);
        inner.addData(msg);
        outer.reset();
        outer.addData(opad);
        outer.addData(inner.result());
        return outer.result();
    };
    QByteArray out;
    for (quint32 n = 1; out.size() < length; ++n) {
        QByteArray u = salt;
        // The 1-based block index is appended to the salt big-endian. Each block gives 32 bytes,
        // so a length of 40 takes two blocks, cut to 40.
        u.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
        u = hmac(u);
        QByteArray acc = u;
        // An iteration count below 1 skips this loop, which gives the same result as 1.
        for (int i = 1; i < iterations; ++i) {
            u = hmac(u);
            for (int j = 0; j < acc.size(); ++j)
                acc[j] = char(acc[j] ^ u[j]);
        }
        out += acc;
    }
    return out.left(length);
}

QString hashPassword(const QString& password, int iterations) {
    QByteArray salt(16, '\0');
    for (char& c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    const QByteArray h = pbkdf2Sha256(password.toUtf8(), salt, iterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(h.toBase64()));
}

bool verifyPassword(const QString& password, const QString& stored) {
    const QStringList p = stored.split(QLatin1Char('$'));
    if (p.size() != 4 || p[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = p[1].toInt(&ok);
    // The range 1 to 10,000,000 bounds the work that one stored string can demand.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(p[2].toLatin1());
    const QByteArray want = QByteArray::fromBase64(p[3].toLatin1());
    // An empty decoded hash is refused so that an empty comparison cannot succeed; an empty salt
    // is accepted.
    if (want.isEmpty())
        return false;
    const QByteArray got = pbkdf2Sha256(password.toUtf8(), salt, iterations, int(want.size()));
    // Every byte difference is ORed in with no early exit, so the time taken does not depend on
    // where the first mismatch lies.
    unsigned char diff = 0;
    for (int i = 0; i < want.size(); ++i)
        diff |= (unsigned char)(got[i] ^ want[i]);
    return diff == 0;
}

} // namespace tsl::platform
