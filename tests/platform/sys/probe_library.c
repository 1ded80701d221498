/* Loaded by the library tests from the test program's folder. */
int txk_probe_answer(void) { return 42; }
