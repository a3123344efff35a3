#pragma once
// The two database engines the program runs on.
#include <QString>

namespace tsl::platform {

enum class Engine { SQLite, PostgreSQL };
QString engineName(Engine e);   // "SQLite", "PostgreSQL"

} // namespace tsl::platform
