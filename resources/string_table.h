// The program's string table: every text shown to the operator that is loaded by number, and the
// messages of the error codes that the test steps store in a slot.
#pragma once

// The text of a string id; "" (never null) for an id that has no text.
const char* LoadResString(unsigned id);
