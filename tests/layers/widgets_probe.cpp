// Compiled with a Qt Core library's include path by the layer tests: it must fail on the guard.
#include ZORVAL_PROBE_HEADER
