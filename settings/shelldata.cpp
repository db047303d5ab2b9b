#include "settings/shelldata.h"

// Allocated by the static initialiser, before main runs, and not cleared:
// GetSetUp fills every field during start-up. main deletes it after run().
ShellData* MyShellData = new ShellData;
