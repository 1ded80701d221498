#include "variant/build_switch.h"

const bool QCBuild = false;
