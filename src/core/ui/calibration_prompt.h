#pragma once
// The prompt that leads the user to one calibration record of one asset: the
// asset prompt, then (unless the most recent one was asked for) the chooser
// of the asset's calibration dates.
#include <QString>

namespace tsl::core {

// Asks for an asset and one of its calibrations; the chosen record's ctag,
// or the empty text when none was chosen.
QString Prompt_for_CTAG();

} // namespace tsl::core
