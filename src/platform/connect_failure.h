#pragma once
// The causes of a connection that could not be made that a log-on names.
#include "platform/db_error.h"

namespace tsl::platform {

// What a connection that could not be made was, where more can be said
// than "refused" or "cannot be reached": an account the server does not let
// connect to this database (Kind::Refused; a laboratory's account on another
// laboratory's database), a database the server does not have, a data source
// that no data-source file defines (both Kind::Unreachable), an account
// retired by the System Manager (Kind::Refused; its own password given: a
// role that may not log in, a SQLite account kept retired). Told by the
// state the connection's error carries (42501, 3D000, IM002, 28000).
enum class ConnectFailure { Other, NoConnectRight, NoSuchDatabase, NoSuchDataSource, AccountRetired };
ConnectFailure connectFailureOf(const DbException& e);

} // namespace tsl::platform
