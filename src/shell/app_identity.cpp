/*
 * Gives the toolkit the organisation and application names that key the per-user settings.
 */
#include "shell/app_identity.h"

#include <QCoreApplication>

namespace tsl::shell {

void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tessaly"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessaly"));
}

} // namespace tsl::shell
