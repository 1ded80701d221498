// Binding of the sibling flash-timing library, loaded once per process.
#pragma once

// 0 when the library is bound (or already was); -516 when it cannot be loaded, after telling
// the operator.
int LoadTimingLibrary();
