#pragma once
// The causes of a connection that could not be made that a log-on names.
#include "platform/db_error.h"

namespace tsl::platform {

// What a connection that could not be made was, where more can be said
// than "refused" or "cannot be reached": an account the server does not let
// connect to this database (Kind::Refused; a laboratory's account on another
// laboratory's database), a database the server does not have, a data source
// that no data-source file defines (both Kind::Unreachable). Told by the
// state the connection's error carries (42501, 3D000, IM002).
enum class ConnectFailure { Other, NoConnectRight, NoSuchDatabase, NoSuchDataSource };
ConnectFailure connectFailureOf(const DbException& e);

} // namespace tsl::platform
