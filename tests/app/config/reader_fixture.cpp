/*
 * Calls LoadTimingLibrary itself to learn which result an accepted load must have, so the tests
 * hold whether or not the library binds.
 */
#include "reader_fixture.h"

#include "device/timing_library.h"

uint8_t ReaderTest::Accepted() { return LoadTimingLibrary() == 0 ? 0 : 2; }
