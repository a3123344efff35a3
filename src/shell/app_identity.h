#pragma once
// The program's names as the toolkit knows them: the organisation and
// application "Tessaly" of the per-user settings.

namespace tsl::shell {

// Sets the organisation and application names. No display name is set: the
// toolkit would append it to every window's caption, and the captions are
// the program's own as they stand.
void setApplicationIdentity();

} // namespace tsl::shell
