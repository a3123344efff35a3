#pragma once
// Rights decided from the user's level and the asset product's field
// security.
#include <QString>

namespace tsl::core {

// Whether a user of `level` may write the asset field I4241 (the default
// datasheet) under its field security `slevels`: an empty security lets
// levels 4 and 5; "1", "12", "123" let level 1 and above; "2", "23" level 2
// and above; "3" level 3 and above; any other text nobody.
bool mayUpdateI4241(double level, const QString& slevels);

} // namespace tsl::core
