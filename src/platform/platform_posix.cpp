// The platform interface on POSIX systems.
#include "platform/platform.h"
